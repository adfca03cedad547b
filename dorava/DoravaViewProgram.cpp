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
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "design/Splash.h"
#include "design/boatcover/BoatCover.h"
#include "design/pattern/PatternRegions.h"
#include "design/pattern/PatternWindow.h"
#include "dorava/DoravaDimDia.h"
#include "dorava/DoravaDocument.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaView.h"
#include "dorava/HyparDimDia.h"
#include "layout/DesignPanel.h"
#include "panels/Envelopes.h"
#include "panels/NestFileDialog.h"

const char* const DoravaProgramName = "Dorava/Hypar";

namespace {

void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

MenuItemState Enabled(bool on) {
  MenuItemState s;
  s.enabled = on;
  return s;
}

DesignMenuItem Item(std::string name, std::string caption, std::function<void()> handler,
                    std::string shortcut = {}) {
  DesignMenuItem i;
  i.name = std::move(name);
  i.caption = std::move(caption);
  i.handler = std::move(handler);
  i.shortcut = std::move(shortcut);
  return i;
}

// An item of a command that this program does not offer yet.
DesignMenuItem Unbuilt(std::string name, std::string caption, std::string shortcut = {}) {
  DesignMenuItem i = Item(std::move(name), std::move(caption), {}, std::move(shortcut));
  i.state = [] { return Enabled(false); };
  return i;
}

bool RenderMode() {
  return DesignView.renderMode;
}

DesignMenu FileMenu() {
  DesignMenu m;
  m.name = "File1";
  m.caption = "File";
  const DesignDocument doc = DoravaDesignDocument();
  m.items.push_back(Item("New2", "New", [doc] {
    ResetMessagePlacement();
    if (!AskSave(doc)) return;
    NewDoravaDesign();
  }));
  m.items.push_back(Item(
      "Open", "Open",
      [doc] {
        ResetMessagePlacement();
        if (AskSave(doc)) OpenDocument(doc);
        DesignView.ready = true;
      },
      "Ctrl+O"));
  DesignMenuItem save = Item(
      "Save", "Save", [doc] { SaveDocument(doc); }, "Ctrl+S");
  save.state = [] { return Enabled(DoravaStatus.modified != 0); };
  m.items.push_back(save);
  m.items.push_back(Item("SaveAs", "Save As...", [doc] { SaveDocumentAs(doc); }));
  m.items.push_back(Item(
      "Zoom1", "Zoom",
      [] {
        if (DesignWindowHost.clientMouse) Zoom1Click(DesignWindowHost.clientMouse());
      },
      "F4"));
  m.items.push_back(Item(
      "Unzoom1", "Unzoom", [] { unzoom1Click(); }, "F5"));
  m.items.push_back(Item("Units", "Units", [] { RunUntilSaved(ShowUnitsDialog); }));
  m.items.push_back(Item("colorPref", "Preferences", [] {
    if (!RunColorPrefDialog("left color", "right color")) return;
    DesignView.ready = false;
    SetRotationRanges();
    KillDisplayList(&DesignView.view);
    DesignView.displayKind = DisplayNone;
    PrepareView(true);
    DesignView.ready = true;
    Repaint();
  }));
  m.items.push_back(Item(
      "Quit", "Quit",
      [] {
        if (DesignWindowHost.close) DesignWindowHost.close();
      },
      "Ctrl+Q"));
  return m;
}

DesignMenu MouldMenu() {
  DesignMenu m;
  m.name = "Mould1";
  m.caption = "Mould";
  m.items.push_back(Item("Dimensions1", "Hypar", HyparDimensionsCommand, "Ctrl+D"));
  m.items.push_back(Item("Area1", "Dorava", DoravaDimensionsCommand));
  DesignMenuItem separator = Item("N1", "", {});
  separator.separator = true;
  separator.state = [] {
    MenuItemState s;
    s.visible = Dorava.ShapeKind == DoravaHypar;
    return s;
  };
  m.items.push_back(separator);
  DesignMenuItem poles = Item("ShowHidePoles1", "Show/Hide Poles", ShowHidePolesCommand);
  poles.state = PolesItemState;
  m.items.push_back(poles);
  return m;
}

DesignMenu PanelMenu() {
  DesignMenu m;
  m.name = "Panel1";
  m.caption = "Panel";
  m.items = {Unbuilt("New1", "New", "Ctrl+P"),
             Unbuilt("Open1", "Open", "Ctrl+W"),
             Unbuilt("Save1", "Save"),
             Unbuilt("SaveAs1", "Save As..."),
             Unbuilt("Preferences1", "Preferences"),
             Unbuilt("DisplayPanelNumbers", "show numbers")};
  return m;
}

DesignMenu WindowMenu() {
  DesignMenu m;
  m.name = "Window1";
  m.caption = "Window";
  m.items = {Unbuilt("Panels1", "Panels", "Ctrl+A"), Unbuilt("ColourPanels1", "Colour Panels"),
             Unbuilt("Grisveld1", "Grisveld"), Unbuilt("Nesting1", "Nesting", "Ctrl+N")};
  return m;
}

DesignMenu ViewMenu() {
  DesignMenu m;
  m.name = "viewmenu";
  m.caption = "View";
  m.needsGL = true;
  m.items.push_back(Item(
      "Animate2", "Animate", [] { AnimateClick(); }, "F1"));
  DesignMenuItem toolbox = Item("showToolbox", "toolbox", [] { ToolBoxClick(); });
  toolbox.checkable = true;
  toolbox.state = [] {
    MenuItemState s = Enabled(RenderMode());
    s.checked = DesignView.lightWindowWanted;
    return s;
  };
  m.items.push_back(toolbox);
  DesignMenuItem light = Item("Lighting", "light from", [] { lightFromClick(); });
  light.state = [] { return Enabled(RenderMode()); };
  m.items.push_back(light);
  m.items.push_back(Item(
      "NextView1", "next View", [] { nextViewClick(); }, "F2"));
  DesignMenuItem scrolls =
      Item("showHideScrolls", "showHideScrolls", [] { ShowHideScrollsClick(); });
  scrolls.state = [] {
    MenuItemState s;
    s.caption = ScrollBarsHidden.get() ? "show scrollbars" : "hide scrollbars";
    return s;
  };
  m.items.push_back(scrolls);
  return m;
}

DesignMenu PrintMenu() {
  DesignMenu m;
  m.name = "Print1";
  m.caption = "Print";
  m.items = {Unbuilt("Offsets1", "Offsets"), Unbuilt("Screen1", "Screen")};
  return m;
}

DesignMenu AboutMenu() {
  DesignMenu m;
  m.name = "About1";
  m.caption = "About";
  m.items.push_back(
      Item("AboutAbout", "About", [] { ShowVivoraZivezDia(DoravaProgramName, true, 3); }));
  DesignMenuItem separator = Item("N2", "", {});
  separator.separator = true;
  m.items.push_back(separator);
  m.items.push_back(Unbuilt("BugReport", "Bug Report"));
  return m;
}

DesignMenu PopupMenu() {
  DesignMenu m;
  m.name = "PopupMenu1";
  m.inMenuBar = false;
  m.popup = true;
  DesignMenuItem light = Item("Lighting2", "Light from", [] { lightFromClick(); });
  light.state = [] { return Enabled(RenderMode()); };
  m.items.push_back(light);
  DesignMenuItem toolbox = Item("showToolbox2", "toolbox", [] { ToolBoxClick(); });
  toolbox.state = [] { return Enabled(RenderMode()); };
  m.items.push_back(toolbox);
  m.items.push_back(Item("animate3", "animate", [] { AnimateClick(); }));
  const char* const recall[] = {"View1", "View21", "View31", "View41", "View51"};
  const char* const captions[] = {"View 1", "View 2", "View 3", "View 4", "View 5"};
  for (int n = 1; n <= 5; ++n) {
    DesignMenuItem view = Item(recall[n - 1], captions[n - 1], [n] { RecallStoredView(n); });
    view.checkable = true;
    view.state = [n] {
      const StoredViewItem v = UpdateStoredViewItem(n);
      MenuItemState s = Enabled(v.enabled);
      s.checked = v.checked;
      return s;
    };
    m.items.push_back(view);
  }
  DesignMenuItem store = Item("StoreView1", "Store View", {});
  store.submenu = "StoreView";
  m.items.push_back(store);
  return m;
}

DesignMenu StoreViewMenu() {
  DesignMenu m;
  m.name = "StoreView";
  m.caption = "Store View";
  m.inMenuBar = false;
  const char* const store[] = {"View11", "View22", "View32", "View42", "View52"};
  const char* const captions[] = {"View 1", "View 2", "View 3", "View 4", "View 5"};
  for (int n = 1; n <= 5; ++n)
    // The views are kept in the design's file: storing one marks the design modified.
    m.items.push_back(Item(store[n - 1], captions[n - 1], [n] { StoreView(n); }));
  return m;
}

DesignDocument NestsDocument() {
  DesignDocument d;
  d.kind = "nests";
  d.askSave = [] { return DesignWindowHost.askSaveNests ? DesignWindowHost.askSaveNests() : true; };
  return d;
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

DesignDocument AskOnlyDocument(std::string kind, bool (*ask)()) {
  DesignDocument d;
  d.kind = std::move(kind);
  d.askSave = ask;
  return d;
}

} // namespace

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
  d.status = []() -> DocStatus& { return DoravaStatus; };
  d.read = ReadDoravaFile;
  d.write = WriteDoravaFile;
  d.opened = DoravaOpened;
  d.saved = [](const std::string& path) { SetWindowTitle(NamePart(path)); };
  // The comment windows beside the dialogs read the files' comments as design files.
  d.prepareOpen = [](NestFileDialog& dialog) {
    dialog.onShow = [](NestFileDialog&) { ShowOpenComment(true); };
    dialog.onSelectionChange = [](NestFileDialog& f) { OpenCommentSelect(f.fileName, ".PGD"); };
    dialog.onClose = [](NestFileDialog& f) {
      OpenCommentSelect(f.fileName, ".PGD");
      CloseOpenComment(".PGD");
    };
  };
  d.prepareSave = [](NestFileDialog& dialog) {
    dialog.onShow = [](NestFileDialog&) { ShowSaveComment(AddLineFeeds(Dorava.comment)); };
    dialog.onClose = [](NestFileDialog&) {
      Dorava.comment = StripLineFeeds(CloseSaveComment()).substr(0, 255);
    };
  };
  return d;
}

DesignShell DoravaWindowProgram() {
  DesignShell p;
  p.name = DoravaProgramName;
  p.captionPrefix = DesignCaptionPrefix;
  p.reportKind = 4;
  p.documents = {DoravaDesignDocument(), NestsDocument(),
                 AskOnlyDocument("pattern", AskSavePattern),
                 AskOnlyDocument("triangulation", AskSaveTriangulation)};
  p.menus = {FileMenu(),  MouldMenu(), PanelMenu(), WindowMenu(),   ViewMenu(),
             PrintMenu(), AboutMenu(), PopupMenu(), StoreViewMenu()};
  DesignViewRoutines& v = p.view;
  v.drawDesign = DoravaDrawDesign;
  v.rebuildView = DoravaRebuildView;
  v.erasePanels = DoravaErasePanels;
  v.readViewAngles = DoravaReadViewAngles;
  v.getSailSurface = DoravaGetSailSurface;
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
  p.openAtShow = [](const std::string& startFile) {
    const DesignDocument doc = DoravaDesignDocument();
    const bool read = startFile.empty() ? OpenDocument(doc) : OpenDocumentFile(doc, startFile);
    DesignView.ready = true;
    if (!read) ShowDefaultDorava();
  };
  return p;
}

void InstallDoravaWindow() {
  InstallDesignProgram(DoravaWindowProgram());
}

void HyparDimensionsCommand() {
  if (ShowHyparDimensions()) {
    DesignView.ready = false;
    DoravaErasePanels();
    SetupShape(Dorava);
    PrepareView(true);
    DesignView.ready = true;
    RedrawView();
  }
  DesignView.ready = true;
}

void DoravaDimensionsCommand() {
  if (!ShowDoravaDimensions()) return;
  DoravaErasePanels();
  SetupShape(Dorava);
  PrepareView(true);
  Repaint();
}

void ShowHidePolesCommand() {
  ShowHyparPoles.set(ShowHyparPoles.get() ? 0 : 1);
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
  DoravaRebuildView();
  Repaint();
}

MenuItemState PolesItemState() {
  MenuItemState s;
  s.visible = Dorava.ShapeKind == DoravaHypar;
  s.caption = ShowHyparPoles.get() ? "Hide Poles" : "Show Poles";
  return s;
}

void DoravaBitBtn1Click() {
  DesignView.hScroll.Position = 0;
  PrepareView(true);
  Repaint();
  if (DesignView.focusOffBars) DesignView.focusOffBars();
}
