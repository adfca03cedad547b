/*
 * Describes the spinnaker program to the shared design window as one DesignShell: its documents,
 * menus, view routines, status bar and the callbacks for showing and closing. InstallCorvellWindow
 * hands this over and sets the hooks of the layout window; after that the code runs when a menu
 * item or hook is called. The commands work on the globals SpinState, DesignView and PanelLayout.
 * Those that change the design run a dialog first, stop if it is refused, and then bring the view
 * up to date.
 */
#include "spinnaker/CorvellViewProgram.h"

#include <string>
#include <utility>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/Units.h"
#include "core/View.h"
#include "design/DesignMenus.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "design/ProblemReport.h"
#include "design/Splash.h"
#include "design/boatcover/BoatCover.h"
#include "design/patches/PatchWindow.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternRegions.h"
#include "design/pattern/PatternWindow.h"
#include "layout/DesignPanel.h"
#include "layout/PanelOffsets.h"
#include "panels/Envelopes.h"
#include "panels/NestFileDialog.h"
#include "panels/NestList.h"
#include "platform/ui/Canvas.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/SpinChordsDia.h"
#include "spinnaker/SpinDimensDia.h"
#include "spinnaker/SpinDocument.h"
#include "spinnaker/SpinFlatten.h"
#include "spinnaker/SpinGirths.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinProblemReport.h"
#include "spinnaker/SpinReports.h"
#include "spinnaker/SpinShapeDia.h"
#include "spinnaker/SpinView.h"
#include "spinnaker/SpinWindowItems.h"

const char* const CorvellProgramName = "Spinnaker";

namespace {

// The hook may be unset, in which case nothing is repainted and the callers need no check of their
// own.
void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

DesignMenu MouldMenu() {
  DesignMenu m;
  m.name = "Mould1";
  m.caption = "Mould";
  m.items.push_back(MenuItem("Shaping1", "Shaping", SpinShapingCommand, "Ctrl+F"));
  m.items.push_back(MenuItem("Chords2", "Chords", SpinChordsCommand, "Ctrl+C"));
  m.items.push_back(MenuItem("Dimensions1", "Dimensions", SpinDimensionsCommand, "Ctrl+D"));
  DesignMenuItem rescale = MenuItem("Rescale1", "Rescale", RescaleDesign, "Ctrl+R");
  // The state is a function and not a fixed value, because rescaleNeeded changes long after the
  // menu has been built.
  rescale.state = [] { return EnabledState(SpinState.rescaleNeeded); };
  m.items.push_back(rescale);
  m.items.push_back(MenuItem("Area1", "Area", SpinAreaCommand));
  return m;
}

DesignMenu PanelMenu() {
  DesignMenu m;
  m.name = "Panel1";
  m.caption = "Panel";
  // The lambdas below capture this document by value: they are called after PanelMenu has
  // returned, when a reference would dangle.
  const DesignDocument layout = SpinLayoutDocument();
  const auto exists = [] { return PanelLayout.groups != nullptr; };
  m.items.push_back(MenuItem(
      "New1", "New", [] { NewSpinLayoutCommand(); }, "Ctrl+P"));
  m.items.push_back(MenuItem(
      "Open1", "Open",
      [layout] {
        ResetMessagePlacement();
        // Opening replaces the present layout, so it goes ahead only if AskSave allows it.
        if (AskSave(layout)) OpenDocument(layout);
      },
      "Ctrl+W"));
  DesignMenuItem save = MenuItem("Save1", "Save", [layout] { SaveDocument(layout); });
  // Save needs a layout with changes in it, whereas Save As needs only a layout.
  save.state = [exists] { return EnabledState(exists() && PanelLayout.status.modified); };
  m.items.push_back(save);
  DesignMenuItem saveAs = MenuItem("SaveAs1", "Save As...", [layout] { SaveDocumentAs(layout); });
  saveAs.state = [exists] { return EnabledState(exists()); };
  m.items.push_back(saveAs);
  m.items.push_back(MenuItem("Preferences1", "Preferences", [] {
    // The result tells RunUntilSaved whether the dialog was accepted; a refused one returns before
    // the repaint.
    RunUntilSaved([] {
      if (!RunPanelPrefDia()) return false;
      Repaint();
      return true;
    });
  }));
  m.items.push_back(PanelNumbersItem("Show numbers"));
  return m;
}

DesignMenu WindowMenu() {
  DesignMenu m;
  m.name = "Window1";
  m.caption = "Window";
  // Ctrl+C stays with Mould > Chords, the first in menu order.
  m.items = {MenuItem("Flatten1", "Flatten", ShowFlattened),
             MenuItem("Girths1", "Girths", SpinGirthsCommand, "Ctrl+G"),
             MenuItem(
                 "Panels1", "Panels", [] { ShowPanelOffsets(false); }, "Ctrl+A")};
  // back() is the Panels item only at this point, so the state has to be set before the loop adds
  // further items.
  m.items.back().state = [] { return EnabledState(PanelLayoutHasPanels()); };
  for (DesignMenuItem& i : SpinPatchAndNestItems())
    m.items.push_back(std::move(i));
  return m;
}

DesignMenu PrintMenu() {
  DesignMenu m;
  m.name = "Print1";
  m.caption = "Print";
  DesignMenuItem offsets = MenuItem("Offsets1", "Offsets", SpinOffsetsReportCommand);
  // Set before the list below is built, since the list takes a copy of offsets and would miss a
  // later change.
  offsets.state = [] { return EnabledState(PanelLayout.panels != nullptr); };
  m.items = {MenuItem("Dimensions2", "Dimensions", SpinDimensionsReportCommand), offsets,
             MenuItem("Screen1", "Screen", [] {
               if (DesignWindowHost.printScreen) DesignWindowHost.printScreen();
             })};
  return m;
}

DesignMenu AboutMenu() {
  DesignMenu m;
  m.name = "About1";
  m.caption = "About";
  m.items.push_back(
      MenuItem("Spinnaker1", "About", [] { ShowVivoraZivezDia(CorvellProgramName, true, 3); }));
  m.items.push_back(MenuSeparator("N2"));
  m.items.push_back(MenuItem("BugReport", "Bug Report", RunBugReportCommand));
  m.items.back().hint = "create bugger.dat file";
  return m;
}

// What the program frees once every question of the close was answered.
void FreeSpinDocuments() {
  DisposeAllPanels();
  FreePanelGroups();
  ClearInterfaces();
  FreePatches();
  KillPanelList(NestList);
  FreeBSplineBasis();
  KillCutList();
  FreePatternNest();
  KillAllRegions();
}

} // namespace

DesignShell CorvellWindowProgram() {
  DesignShell p;
  p.name = CorvellProgramName;
  p.captionPrefix = DesignCaptionPrefix;
  p.reportKind = SpinReportKind;
  p.report = SpinReportSections();
  p.documents = {
      SpinDesignDocument(), designmenus::NestsDocument(),
      SpinLayoutDocument(), PatchDocument(),
      PatternDocument(),    designmenus::AskOnlyDocument("triangulation", AskSaveTriangulation)};
  // The order of the menus also settles shortcuts: Ctrl+C belongs to the first menu that has it,
  // so Mould has to stay ahead of Window.
  p.menus = {designmenus::FileMenu(SpinDesignDocument(), NewSpinDesign,
                                   {"ColorPref", "luff color", "leech color"}),
             MouldMenu(),
             PanelMenu(),
             WindowMenu(),
             DesignViewMenu({"ViewMenu", "Animate", "toolbox", "lightFrom", "nextView", "next view",
                             "showhidescrolls"}),
             PrintMenu(),
             AboutMenu()};
  for (DesignMenu& m : DrawingAreaMenus("Lighting"))
    p.menus.push_back(std::move(m));
  DesignViewRoutines& v = p.view;
  v.redrawView = SpinRedrawView;
  v.drawDesign = SpinDrawDesign;
  v.rebuildView = SpinRebuildView;
  v.erasePanels = SpinErasePanels;
  v.readViewAngles = SpinReadViewAngles;
  v.getSailSurface = SpinGetSailSurface;
  // The view passes three arguments that the spinnaker's grid does not take, so the wrapper drops
  // them.
  v.getGridSurface = [](int, int, double) { SpinGetGridSurface(); };
  v.getRenderSurface = SpinGetRenderSurface;
  v.renderView3D = SpinRenderView3D;
  p.statusBar = {{"head angle =", 120}, {"", 90}, {" vertical girth =", 130}, {"", 130}, {"", 50}};
  p.lightAzimuth = 0;
  p.lightElevation = -80;
  p.turnDragReversed = true;
  p.rotationAxis = &SpinnakerRotationAxis;
  p.closed = FreeSpinDocuments;
  p.openAtShow = OpenFirstSpinnaker;
  return p;
}

// Installs the shell first and then fills in the layout window's hooks, through which layout code
// reaches this window.
void InstallCorvellWindow() {
  InstallDesignProgram(CorvellWindowProgram());
  SpinLayoutWindow.rescaleDesign = RescaleDesign;
  // The button and its picture shown pressed at once, as the window repaints them.
  SpinLayoutWindow.pressViewButton = [](uint8_t button) {
    SelectViewButton(button);
    if (DesignView.visible) Repaint();
  };
  SpinLayoutWindow.fillBackground = [] {
    // The canvas is fetched on each call and may be null, in which case there is nothing to fill.
    platform::Canvas* canvas = DesignView.windowCanvas;
    if (!canvas) return;
    const IntRect& r = DesignView.drawRect;
    canvas->SetBrushColor(GetBackgroundColor());
    canvas->FillRect(platform::ScreenRect{r.Left, r.Top, r.Right, r.Bottom});
  };
}

// Without a start file the user is asked for one through the open dialog. If that is cancelled,
// read is false and untitled is not set, so the default spinnaker is shown; after a failed read
// untitled is already set and the default is not put up twice.
void OpenFirstSpinnaker(const std::string& startFile) {
  const DesignDocument doc = SpinDesignDocument();
  const bool read = startFile.empty() ? OpenDocument(doc) : OpenDocumentFile(doc, startFile);
  DesignView.ready = true;
  // A failed read has put a default spinnaker in place already; a cancelled dialog has not.
  if (!read && !SpinState.docStatus.untitled) ShowDefaultSpinnaker();
}

void SpinShapingCommand() {
  if (!RunSpinShapeDia()) return;
  // Panels made for the old shape no longer fit the new one, so they go before the view is
  // rebuilt.
  SpinErasePanels();
  SpinRebuildView();
  Repaint();
  SpinState.docStatus.modified = 1;
}

// Works like the shaping command but leaves the panels in place. The design is marked as modified
// only after the dialog was accepted, so a cancelled one causes no question about saving.
void SpinChordsCommand() {
  if (!RunSpinChordsDia()) return;
  SpinRebuildView();
  Repaint();
  SpinState.docStatus.modified = 1;
}

void SpinAreaCommand() {
  // A pending rescale is done first; otherwise the area and girth would be measured on the old
  // size.
  if (SpinState.rescaleNeeded) RescaleDesign();
  const double area = GetMouldArea();
  const double girth = GetHalfGirth();
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
  PrepareView(false);
  ShowMsg(SpinAreaText(area, girth));
}

void SpinGirthsCommand() {
  if (SpinState.rescaleNeeded) RescaleDesign();
  PrepareView(true);
  // The surface is built only if PrepareView has left no display list.
  if (!DesignView.view.displayList) SpinGetSailSurface();
  double centreLength = 0, edgeLength = 0;
  SpinEdgeLengths(centreLength, edgeLength);
  // The dialog takes the edge length first, the reverse of the call above. Both are doubles, so
  // swapping them would still compile.
  if (!RunSpinGirthDia(edgeLength, centreLength)) return;
  DataPointList line;
  // Measuring also fills line, which is then shown together with the text of the length in the
  // chosen unit and decimals.
  const double girth = MeasureSpinGirth(line);
  std::string text;
  LengthToStr(LengthUnit.get(), Decimals.get(), 0, girth, text);
  ShowSpinGirth(line, text);
}

void SpinDimensionsCommand() {
  if (RunSpinDimensDia()) {
    // Marks the view as not ready while the panels are erased and the spinnaker is scaled, and as
    // ready again just before the redraw.
    DesignView.ready = false;
    SpinErasePanels();
    ScaleSpinnaker();
    ShowDesignStatus();
    PrepareView(true);
    DesignView.ready = true;
    RedrawView();
  }
  // Also reached when the dialog was refused, so the view ends up ready either way.
  DesignView.ready = true;
}
