/*
 * Describes the tent program to the shared design window as data: a document record, menus and a
 * table of view routines, handed over in one install call. Control comes back through the stored
 * function pointers and lambdas when the window opens, saves, draws, drags or closes. They work on
 * the tent's global record and status and on the shared view state, so the description itself
 * holds no tent. It is built anew at each call, which is why the document can be made again
 * wherever one is needed.
 */
#include "tent/TentViewProgram.h"

#include "core/FabricData.h"
#include "core/Panel2D.h"
#include "core/PrefDisplay.h"
#include "design/DesignMenus.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/ProblemReport.h"
#include "design/Splash.h"
#include "design/boatcover/BoatCover.h"
#include "dorava/DoravaView.h"
#include "dorava/DoravaViewProgram.h"
#include "layout/DesignPanel.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "tent/TentDimensions.h"
#include "tent/TentDocument.h"
#include "tent/TentLayoutDocument.h"
#include "tent/TentModel.h"
#include "tent/TentPanelCommands.h"
#include "tent/TentView.h"

const char* const TentProgramName = "Zera";

namespace {

DesignMenu MouldMenu() {
  DesignMenu m;
  m.name = "Mould1";
  m.caption = "Mould";
  m.items.push_back(MenuItem("Dimensions1", "Dimensions", TentDimensionsCommand));
  return m;
}

DesignMenu PrintMenu() {
  DesignMenu m;
  m.name = "Print1";
  m.caption = "Print";
  // The hook is looked up when the item is chosen, not when the menu is built, so it may be set
  // after the install; while it is empty the item does nothing.
  m.items = {TentOffsetsItem(), MenuItem("Screen1", "Screen", [] {
               if (DesignWindowHost.printScreen) DesignWindowHost.printScreen();
             })};
  return m;
}

DesignMenu AboutMenu() {
  DesignMenu m;
  m.name = "About1";
  m.caption = "About";
  m.items = {MenuItem("Spinnaker1", "About", [] { ShowVivoraZivezDia(TentProgramName, true, 3); }),
             MenuItem("BugReport", "Bug Report", RunBugReportCommand)};
  return m;
}

// What the program frees once every question of the close was answered.
void FreeTentDocuments() {
  DisposeAllPanels();
  FreePanelGroups();
  ClearInterfaces();
  KillPanelList(NestList);
  FreeBSplineBasis();
  KillCutList();
}

} // namespace

DesignDocument TentDesignDocument() {
  DesignDocument d;
  d.kind = "tent";
  d.question = "save tent : ";
  // Upper case and four characters with the dot, because the check on opening upper-cases a file's
  // extension and cuts it to four: "bay.tntx" passes as ".TNT".
  d.extensions = {".TNT"};
  d.openFilter = TentFileFilter;
  d.saveFilter = TentFileFilter;
  d.defaultExt = "tnt";
  d.openDialog = "OpenSail";
  d.saveDialog = "SaveSail";
  d.untitledName = TentUntitledName;
  d.pathSlot = TentPathKind;
  // Returns a reference, so the window reads and changes the one status record, not a copy taken
  // when the description was built.
  d.status = []() -> DocStatus& { return TentStatus; };
  d.read = ReadTentPath;
  d.write = WriteTentPath;
  d.opened = TentOpened;
  d.saved = [](const std::string& path) { SetWindowTitle(NamePart(path)); };
  designmenus::DesignFileComments(d, ".TNT", []() -> std::string& { return Tent.comment; });
  return d;
}

DesignShell TentWindowProgram() {
  DesignShell p;
  p.name = TentProgramName;
  p.captionPrefix = DesignCaptionPrefix;
  p.reportKind = 3;
  p.report = TentReportSections();
  p.report.restoreView = [] { TentOpened(DocumentName(TentDesignDocument())); };
  p.documents = {TentDesignDocument(), designmenus::NestsDocument(), TentLayoutDesignDocument(),
                 designmenus::AskOnlyDocument("triangulation", AskSaveTriangulation)};
  p.menus = {designmenus::FileMenu(TentDesignDocument(), NewTentDesign),
             MouldMenu(),
             TentPanelMenu(),
             TentWindowMenu(),
             DesignViewMenu({"viewmenu", "Animate2", "showToolbox", "Lighting", "NextView1",
                             "next view", "showHideScrolls"}),
             PrintMenu(),
             AboutMenu()};
  for (DesignMenu& m : DrawingAreaMenus("Lighting2"))
    p.menus.push_back(std::move(m));
  DesignViewRoutines& v = p.view;
  v.drawDesign = TentDrawDesign;
  // The panels go as the dorava's do: the view back on the mould or the grid, the render
  // surface and the layout's edge curves emptied.
  v.erasePanels = DoravaErasePanels;
  v.readViewAngles = TentReadViewAngles;
  v.getSailSurface = TentGetSailSurface;
  // The tent's grid has a fixed set of lines, so the three arguments of the shared signature are
  // dropped.
  v.getGridSurface = [](int, int, double) { TentGetGridSurface(); };
  v.getRenderSurface = TentGetRenderSurface;
  v.renderView3D = TentRenderView3D;
  p.statusBar = {StatusBarPanel{{}, 100, true}, StatusBarPanel{{}, 60}, StatusBarPanel{{}, 50}};
  p.lightAzimuth = 0;
  p.lightElevation = -120;
  p.turnDragReversed = false;
  p.rotationAxis = &TentDragAxis;
  p.windowInsetY = 50;
  // The bottom-right "0" resets only the horizontal rotation, as the dorava's does.
  p.bitBtn1Click = DoravaBitBtn1Click;
  p.closed = FreeTentDocuments;
  p.openAtShow = [](const std::string& startFile) {
    const DesignDocument doc = TentDesignDocument();
    const bool read = startFile.empty() ? OpenDocument(doc) : OpenDocumentFile(doc, startFile);
    // Set whether or not the read succeeded. A failed read then falls through to the default tent,
    // so the window does not open without one.
    DesignView.ready = true;
    if (!read) ShowDefaultTent();
  };
  return p;
}

void InstallTentWindow() {
  InstallDesignProgram(TentWindowProgram());
  // What the layout command asks of the window.
  LinkTentLayoutToWindow();
}

void TentDimensionsCommand() {
  PlaceTentDimDia();
  if (RunTentDimDia()) {
    // The order matters: the panels go first, the view is then prepared from the new dimensions,
    // and ready is true again before the redraw.
    DesignView.ready = false;
    ErasePanels();
    PrepareView(true);
    DesignView.ready = true;
    RedrawView();
  }
  // Reached after Cancel too, so ready is true on leaving whichever way the dialog ended.
  DesignView.ready = true;
}
