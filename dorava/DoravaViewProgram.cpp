/*
 * Builds the description by which the shared design window runs the dorava: documents, menus, view
 * routines and closing step. InstallDoravaWindow hands it to InstallDesignProgram and then links
 * the layout command, after which control comes back here through the stored function pointers and
 * lambdas. The commands work on shared globals, chiefly Dorava for the shape, PanelLayout for the
 * panels and DesignView for what is on screen. A change of dimensions has a set order: the panels
 * are erased, the shape is set up, the view is prepared and only then is it drawn.
 */
#include "dorava/DoravaViewProgram.h"

#include "core/DisplayPrefs.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitsDia.h"
#include "core/View.h"
#include "design/ColourDia.h"
#include "design/DesignMenus.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "design/ProblemReport.h"
#include "design/Splash.h"
#include "design/boatcover/BoatCover.h"
#include "design/pattern/PatternDialogs.h"
#include "design/pattern/PatternRegions.h"
#include "design/pattern/PatternWindow.h"
#include "dorava/DoravaDimDia.h"
#include "dorava/DoravaDocument.h"
#include "dorava/DoravaLayout.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaView.h"
#include "dorava/HyparDimDia.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/PanelOffsets.h"
#include "layout/PanelsToNest.h"
#include "panels/Envelopes.h"
#include "panels/NestFileDialog.h"
#include "platform/ui/Canvas.h"
#include "sail/ProgramVariants.h"

const char* const DoravaProgramName = "Dorava/Hypar";

namespace {

// The host's hook may be unset, and then the request is simply dropped.
void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

DesignMenu MouldMenu() {
  DesignMenu m;
  m.name = "Mould1";
  m.caption = "Mould";
  m.items.push_back(MenuItem("Dimensions1", "Hypar", HyparDimensionsCommand, "Ctrl+D"));
  m.items.push_back(MenuItem("Area1", "Dorava", DoravaDimensionsCommand));
  DesignMenuItem separator = MenuSeparator("N1");
  // The line has the same condition as the poles item below it. Without it, a shape other than a
  // hypar would leave a separator with nothing under it at the end of the menu.
  separator.state = [] {
    MenuItemState s;
    s.visible = Dorava.ShapeKind == DoravaHypar;
    return s;
  };
  m.items.push_back(separator);
  DesignMenuItem poles = MenuItem("ShowHidePoles1", "Show/Hide Poles", ShowHidePolesCommand);
  poles.state = PolesItemState;
  m.items.push_back(poles);
  return m;
}

DesignMenu PanelMenu() {
  return designmenus::PanelMenu(DoravaLayoutDocument(), NewDoravaLayoutCommand);
}

DesignMenu WindowMenu() {
  DesignMenu m;
  m.name = "Window1";
  m.caption = "Window";
  DesignMenuItem panels = MenuItem(
      "Panels1", "Panels", [] { ShowPanelOffsets(true); }, "Ctrl+A");
  panels.state = designmenus::WithPanels();
  DesignMenuItem colours =
      MenuItem("ColourPanels1", "Colour Panels", designmenus::ColourLayoutPanels);
  colours.state = designmenus::WithPanels();
  DesignMenuItem pattern = MenuItem("Grisveld1", "Grisveld", [] { RunPatternWindow(); });
  pattern.state = designmenus::WithPanels();
  // Nesting has no state function, unlike the three items before it, so it does not depend on the
  // layout having panels.
  m.items = {panels, colours, pattern,
             MenuItem(
                 "Nesting1", "Nesting", [] { NestingCommand(); }, "Ctrl+N")};
  return m;
}

DesignMenu PrintMenu() {
  DesignMenu m;
  m.name = "Print1";
  m.caption = "Print";
  DesignMenuItem offsets = MenuItem("Offsets1", "Offsets", [] {
    // An untitled design has no file name worth printing, so the report is headed "not named"
    // instead.
    ShowOffsetsReport(DoravaStatus.untitled ? "not named" : DoravaFileName());
  });
  offsets.state = designmenus::WithPanels();
  m.items = {offsets, MenuItem("Screen1", "Screen", [] {
               if (DesignWindowHost.printScreen) DesignWindowHost.printScreen();
             })};
  return m;
}

DesignMenu AboutMenu() {
  DesignMenu m;
  m.name = "About1";
  m.caption = "About";
  m.items.push_back(
      MenuItem("AboutAbout", "About", [] { ShowVivoraZivezDia(DoravaProgramName, true, 3); }));
  m.items.push_back(MenuSeparator("N2"));
  m.items.push_back(MenuItem("BugReport", "Bug Report", RunBugReportCommand));
  return m;
}

// What the program frees once every question of the close was answered.
void FreeDoravaDocuments() {
  DisposeAllPanels();
  FreePanelGroups();
  ClearInterfaces();
  KillPanelList(NestList);
  FreeBSplineBasis();
  KillCutList();
  FreePatternNest();
  KillAllRegions();
}

} // namespace

// The description is built anew on each call, and several copies are in use at once: the documents
// list, the File menu, the report and the opening step. They stay in agreement because status and
// comment are returned as references to the globals, not stored in the copy.
DesignDocument DoravaDesignDocument() {
  DesignDocument d;
  d.kind = "dorava";
  d.question = "save mould : ";
  d.extensions = {".PGD"};
  d.openFilter = DoravaFileFilter;
  d.saveFilter = DoravaFileFilter;
  d.defaultExt = "pgd";
  d.openDialog = "OpenSail";
  d.saveDialog = "SaveSail";
  d.untitledName = DoravaUntitledName;
  d.pathSlot = DoravaPathKind;
  // The return type must be spelled out as a reference. A plain lambda would return a copy, and
  // flags set by the window would never reach DoravaStatus.
  d.status = []() -> DocStatus& { return DoravaStatus; };
  d.read = ReadDoravaFile;
  d.write = WriteDoravaFile;
  d.opened = DoravaOpened;
  // Save As can change the name, so the title is set again from the path just written, without its
  // folder.
  d.saved = [](const std::string& path) { SetWindowTitle(NamePart(path)); };
  // The comment windows beside the dialogs read the files' comments as design files.
  designmenus::DesignFileComments(d, ".PGD", []() -> std::string& { return Dorava.comment; });
  return d;
}

DesignShell DoravaWindowProgram() {
  DesignShell p;
  p.name = DoravaProgramName;
  p.captionPrefix = DesignCaptionPrefix;
  p.reportKind = 4;
  p.report.writeDesign = WriteReportDorava;
  p.report.readDesign = ReadReportDorava;
  p.report.readLayout = ReadDoravaLayout;
  p.report.patches = false;
  // After a report is read, the view is brought back by the same step that follows an ordinary
  // open, given the document's current name.
  p.report.restoreView = [] { DoravaOpened(DocumentName(DoravaDesignDocument())); };
  p.documents = {DoravaDesignDocument(), designmenus::NestsDocument(), DoravaLayoutDocument(),
                 designmenus::AskOnlyDocument("pattern", AskSavePattern),
                 designmenus::AskOnlyDocument("triangulation", AskSaveTriangulation)};
  p.menus = {designmenus::FileMenu(DoravaDesignDocument(), NewDoravaDesign),
             MouldMenu(),
             PanelMenu(),
             WindowMenu(),
             DesignViewMenu({"viewmenu", "Animate2", "showToolbox", "Lighting", "NextView1",
                             "next View", "showHideScrolls"}),
             PrintMenu(),
             AboutMenu()};
  // These menus are moved onto the end of the list, so they come after About.
  for (DesignMenu& m : DrawingAreaMenus("Lighting2"))
    p.menus.push_back(std::move(m));
  DesignViewRoutines& v = p.view;
  v.drawDesign = DoravaDrawDesign;
  v.rebuildView = DoravaRebuildView;
  v.erasePanels = DoravaErasePanels;
  v.readViewAngles = DoravaReadViewAngles;
  v.getSailSurface = DoravaGetSailSurface;
  // The window passes three arguments that the dorava's grid routine has no use for, so the lambda
  // drops them.
  v.getGridSurface = [](int, int, double) { DoravaGetGridSurface(); };
  v.getRenderSurface = DoravaGetRenderSurface;
  v.renderView3D = DoravaRenderView3D;
  p.statusBar = {StatusBarPanel{}};
  p.lightAzimuth = 0;
  p.lightElevation = -150;
  p.turnDragReversed = false;
  p.rotationAxis = &DoravaRotationAxis;
  // The sail program's window takes the full height.
  p.windowInsetY = 50;
  p.bitBtn1Click = DoravaBitBtn1Click;
  p.closed = FreeDoravaDocuments;
  // With no start file the document is opened by way of OpenDocument, otherwise the named file is
  // read directly. DesignView.ready goes up whether or not that worked, and before the fallback
  // runs. When nothing was read, the default dorava is shown in place of a design.
  p.openAtShow = [](const std::string& startFile) {
    const DesignDocument doc = DoravaDesignDocument();
    const bool read = startFile.empty() ? OpenDocument(doc) : OpenDocumentFile(doc, startFile);
    DesignView.ready = true;
    if (!read) ShowDefaultDorava();
  };
  return p;
}

DesignDocument DoravaLayoutDocument() {
  // The layout document of the design window in the dorava's own file: the same question,
  // status and comment, another extension, path slot and reader.
  DesignDocument d = LayoutDocument();
  // Any name the dialog gives is tried: the reader says what it makes of it.
  d.extensions = {};
  d.openFilter = "panel layouts (*.PCN)|*.PCN";
  d.saveFilter = "panel layout (*.PCN)|*.PCN";
  d.defaultExt = "pcn";
  d.untitledName = "untitled.pcn";
  d.pathSlot = DoravaLayoutPathKind;
  d.openStart = nullptr;
  d.prepareOpen = designmenus::OpenComments(".PCN");
  // The hypar keeps its lower half's seams negated: only the dorava's reader takes them.
  d.read = [](const std::string& path) { return ReadLayoutDocument(path, ReadDoravaLayout); };
  // The path is ignored: the reader has already filled PanelLayout, and all that is left is to lay
  // it on the shape.
  d.opened = [](const std::string&) { ApplyLayout(); };
  return d;
}

void InstallDoravaWindow() {
  InstallDesignProgram(DoravaWindowProgram());
  // What the layout command asks of the window.
  LinkLayoutWindowToDesignView(DoravaLayoutLink());
}

void NewDoravaLayoutCommand() {
  ClearDocStatus(PanelLayout.status);
  // Both flags are set after the clear so that they stand whatever it resets. The new layout thus
  // counts as unsaved work without a file name.
  PanelLayout.status.modified = 1;
  PanelLayout.status.untitled = 1;
  ApplyLayout();
}

void HyparDimensionsCommand() {
  if (ShowHyparDimensions()) {
    // The flag is down while the panels are gone and the shape and view are being rebuilt, and
    // goes up again just before RedrawView.
    DesignView.ready = false;
    DoravaErasePanels();
    SetupShape(Dorava);
    PrepareView(true);
    DesignView.ready = true;
    RedrawView();
  }
  // This is reached after Cancel too, so the command leaves the flag up on both paths.
  DesignView.ready = true;
}

void DoravaDimensionsCommand() {
  // Cancel leaves here before anything is erased, so the panels survive. After OK they go first,
  // as they were laid on the old shape.
  if (!ShowDoravaDimensions()) return;
  DoravaErasePanels();
  SetupShape(Dorava);
  PrepareView(true);
  Repaint();
}

void ShowHidePolesCommand() {
  ShowHyparPoles.set(ShowHyparPoles.get() ? 0 : 1);
  // The old list was drawn with the previous setting. It is freed and the kind set to DisplayNone
  // before the rebuild, so that nothing of it is taken for a current drawing.
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
  DoravaRebuildView();
  Repaint();
}

MenuItemState PolesItemState() {
  MenuItemState s;
  s.visible = Dorava.ShapeKind == DoravaHypar;
  // The caption names what a click will do, not the present state: while the poles are shown it
  // reads "Hide Poles".
  s.caption = ShowHyparPoles.get() ? "Hide Poles" : "Show Poles";
  return s;
}

void DoravaBitBtn1Click() {
  // The scroll bar's position holds the rotation, so it must be zeroed before PrepareView fits the
  // view.
  DesignView.hScroll.Position = 0;
  PrepareView(true);
  Repaint();
  if (DesignView.focusOffBars) DesignView.focusOffBars();
}
