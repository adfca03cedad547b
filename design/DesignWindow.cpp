#include "design/DesignWindow.h"

#include <cmath>
#include <cstdio>

#include "core/Comments.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/Spline.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/DocPaths.h"
#include "design/GL.h"
#include "design/boatcover/BoatCover.h"
#include "design/fibre/Membranes.h"
#include "design/patches/PatchWindow.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternRegions.h"
#include "design/pattern/PatternWindow.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutFile.h"
#include "panels/NestFileDialog.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Ui.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/StoredViews.h"

const char* const DesignCaptionPrefix = "Quintar                  ";
DesignWindowLink DesignWindowHost;
DesignWindowState DesignWindow;

namespace {

// The preference record's last-path slot of the panel-layout file.
constexpr int LayoutPathKind = 11;

bool defaultAfterFailedRead = false;

constexpr const char* SailOpenFilter = "Mainsails (*.MAN)|*.MAN|Headsails (*.JIB)|*.JIB"
                                       "|Gennakers (*.GEN)|*.GEN|Gaff (*.GAF)|*.GAF";
constexpr const char* LayoutFilter = "panel layout (*.CNF)|*.CNF";

std::string LayoutPath() {
  return DocPathSlot(LayoutPathKind).get();
}

void SetLayoutPath(const std::string& path) {
  DocPathSlot(LayoutPathKind).set(path);
}

bool LayoutExists() {
  return PanelLayout.groups != nullptr;
}

void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

void SetCaption(const std::string& caption) {
  DesignWindow.caption = caption;
  if (DesignWindowHost.setCaption) DesignWindowHost.setCaption(caption);
}

// The question of a document: Yes saves it, No goes on, Cancel stops the command.
// The comment window beside an Open dialog follows the selection.
void FollowComments(NestFileDialog& d) {
  d.onShow = [](NestFileDialog&) { ShowOpenComment(true); };
  d.onSelectionChange = [](NestFileDialog& dialog) {
    OpenCommentSelect(dialog.fileName, CommentKind(dialog.fileName));
  };
  d.onClose = [](NestFileDialog& dialog) { CloseOpenComment(CommentKind(dialog.fileName)); };
}

bool ValidSailExtension(const std::string& ext) {
  return ext == ".MAN" || ext == ".JIB" || ext == ".GEN" || ext == ".GAF";
}

// The build draws in 2-D; the render mode comes back at the end whatever happened.
class RenderModeOff {
public:
  RenderModeOff() : kept_(DesignView.renderMode) { DesignView.renderMode = false; }
  ~RenderModeOff() { DesignView.renderMode = kept_; }
  RenderModeOff(const RenderModeOff&) = delete;
  RenderModeOff& operator=(const RenderModeOff&) = delete;

private:
  bool kept_;
};

double CornerAngleAlong(const Point3D& c, double u1, double v1, double u2, double v2) {
  double sum = 0;
  Point3D a, b;
  GetSailSurfacePoint(a, u1, v1);
  for (int k = 1; k <= 4; ++k) {
    const double t = k / 4.0;
    GetSailSurfacePoint(b, u1 + t * (u2 - u1), v1 + t * (v2 - v1));
    sum += AngleBetween3D(c, a, b);
    a = b;
  }
  return sum;
}

} // namespace

void SetWindowTitle(const std::string& name) {
  SetCaption(DesignCaptionPrefix + name);
}

// ---- The documents.

bool AskSaveSail() {
  const std::string name = Sail.docStatus.untitled ? "untitled" : NamePart(SailFileName);
  return AskSave("save sail : " + name, Sail.docStatus,
                 [] { return Sail.docStatus.untitled ? SaveSailAs() : SaveSailFile(); });
}

bool AskSaveLayout() {
  const DocStatus& s = PanelLayout.status;
  const std::string name = s.untitled ? "untitled" : NamePart(LayoutPath());
  return AskSave("save panel layout : " + name, s,
                 [] { return PanelLayout.status.untitled ? SaveLayoutAs() : SaveLayoutFile(); });
}

void AskKeepPatches() {
  if (!Patches.Exists()) return;
  const platform::ScreenPoint mouse = platform::MousePos();
  if (MessageBoxAt("Keep the same patches", false, true, 7, mouse.y, mouse.x) == platform::mrNo)
    FreePatches();
}

bool NewSailCommand(const std::string& ext) {
  ResetMessagePlacement();
  if (!AskSaveSail()) return false;
  if (!NewSail(ext)) return false;
  ErasePanels();
  PrepareSailModel();
  AskKeepPatches();
  ClearViewData();
  Sail.needsRecalc = 1;
  SetCaption(NamePart(SailFileName));
  PrepareView(true);
  RebuildPatches();
  RedrawView();
  return true;
}

OpenDialogStart SailOpenStart(const std::string& path) {
  OpenDialogStart s = StoredFileStart(path);
  const std::string ext = UpperFileExt(path);
  s.filterIndex = ext == ".MAN" ? 1 : ext == ".JIB" ? 2 : ext == ".GEN" ? 3 : 4;
  return s;
}

bool OpenSailDialog() {
  NestFileDialog d;
  d.name = "OpenSail";
  d.title = "Open";
  d.filter = SailOpenFilter;
  d.mustExist = true;
  const OpenDialogStart start = SailOpenStart(SailFileName);
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  d.filterIndex = start.filterIndex;
  FollowComments(d);
  if (!RunNestFileDialog(d)) return false;
  return OpenSailFile(d.fileName);
}

bool OpenSailFile(const std::string& path) {
  if (!ValidSailExtension(UpperFileExt(path))) {
    ShowMsg("invalid extension : " + path);
    return false;
  }
  if (!ResetFileChecked(path, false)) return false;
  DesignView.ready = false;
  ErasePanels();
  FreeSailCurves();
  Sail.docStatus.untitled = 0;
  Sail.docStatus.modified = 0;
  Sail.needsRecalc = 1;
  // The reader names the file in its messages and the sail takes its type from the name.
  SailFileName = path;
  const bool read = ReadSail();
  CloseBinFile();
  if (read) {
    DesignView.vScroll.Position = Sail.viewPositions[0];
    DesignView.hScroll.Position = Sail.viewPositions[1];
    DesignView.tScroll.Position = Sail.viewPositions[2];
    AskKeepPatches();
    SailFileName = path;
    PrepareSailModel();
    ClearViewData();
    PrepareView(true);
    RebuildPatches();
    SetWindowTitle(NamePart(path));
    Repaint();
  } else {
    FreeSailCurves();
    NewDefaultSail();
    PrepareSailModel();
    RecalcSailShape();
    SetWindowTitle("untitled" + UpperFileExt(SailFileName));
    defaultAfterFailedRead = true;
  }
  DesignView.ready = true;
  return read;
}

void OpenSailCommand() {
  ResetMessagePlacement();
  if (!AskSaveSail()) return;
  OpenSailDialog();
}

bool SaveSailFile() {
  if (!RewriteFileChecked(SailFileName, false)) return false;
  const bool written = WriteSail();
  CloseBinFile();
  // A sail that did not reach the disk whole stays modified, so the close still asks.
  if (!written || FileError != 0) return false;
  Sail.docStatus.modified = 0;
  Sail.docStatus.untitled = 0;
  SetWindowTitle(NamePart(SailFileName));
  return true;
}

bool SaveSailAs() {
  const std::string ext = UpperFileExt(SailFileName);
  NestFileDialog d;
  d.name = "SaveSail";
  d.title = "Save As";
  d.filter = "Quintar (*" + ext + ")|*" + ext;
  d.defaultExt = ext.empty() ? "" : ext.substr(1);
  d.save = true;
  d.overwritePrompt = true;
  const OpenDialogStart start = SaveAsStart(SailFileName, Sail.docStatus.untitled, "untitled");
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  d.onShow = [](NestFileDialog&) { ShowSaveComment(AddLineFeeds(Sail.comment)); };
  d.onClose = [](NestFileDialog&) { Sail.comment = StripLineFeeds(CloseSaveComment()); };
  if (!RunNestFileDialog(d)) return false;
  SailFileName = d.fileName;
  return SaveSailFile();
}

void SaveSailCommand() {
  if (Sail.docStatus.untitled)
    SaveSailAs();
  else
    SaveSailFile();
}

bool SaveLayoutFile() {
  const std::string path = LayoutPath();
  if (!RewriteFileChecked(path, false)) return false;
  WriteConfig();
  CloseBinFile();
  if (FileError != 0) {
    ShowMsg("panel layout not saved : " + path);
    return false;
  }
  PanelLayout.status.modified = 0;
  PanelLayout.status.untitled = 0;
  return true;
}

bool SaveLayoutAs() {
  NestFileDialog d;
  d.name = "SaveConfig";
  d.title = "Save As";
  d.filter = LayoutFilter;
  d.defaultExt = "CNF";
  d.save = true;
  d.overwritePrompt = true;
  const OpenDialogStart start =
      SaveAsStart(LayoutPath(), PanelLayout.status.untitled, "untitled.cnf");
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  d.onShow = [](NestFileDialog&) { ShowSaveComment(AddLineFeeds(PanelLayout.turnovers.comment)); };
  d.onClose = [](NestFileDialog&) {
    PanelLayout.turnovers.comment = StripLineFeeds(CloseSaveComment());
  };
  if (!RunNestFileDialog(d)) return false;
  SetLayoutPath(d.fileName);
  return SaveLayoutFile();
}

void SaveLayoutCommand() {
  if (PanelLayout.status.untitled)
    SaveLayoutAs();
  else
    SaveLayoutFile();
}

void OpenLayoutCommand() {
  ResetMessagePlacement();
  if (!AskSaveLayout()) return;
  NestFileDialog d;
  d.name = "OpenConfig";
  d.title = "Open";
  d.filter = LayoutFilter;
  d.mustExist = true;
  const OpenDialogStart start = SailOpenStart(LayoutPath());
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  FollowComments(d);
  if (!RunNestFileDialog(d)) return;
  OpenLayoutFile(d.fileName);
}

bool OpenLayoutFile(const std::string& path) {
  if (UpperFileExt(path) != ".CNF") {
    ShowMsg("invalid extension : " + path);
    return false;
  }
  // The layout and its path change only with a file read whole; the reader keeps the
  // layout otherwise.
  bool read = false;
  if (ResetFileChecked(path, false)) {
    read = ReadConfig();
    CloseBinFile();
  }
  if (!read) {
    ShowMsg("panel layout not opened : " + path + " - the previous layout is kept");
    return false;
  }
  SetLayoutPath(path);
  PanelLayout.status.untitled = 0;
  PanelLayout.status.modified = 0;
  ApplyPanelLayout(Layout.layoutCode);
  LayoutCodePref.set(Layout.layoutCode);
  return true;
}

void NewLayoutCommand() {
  if (!SelectPanelLayout()) return;
  ClearDocStatus(PanelLayout.status);
  PanelLayout.status.modified = 1;
  PanelLayout.status.untitled = 1;
  ApplyPanelLayout(static_cast<uint8_t>(LayoutCodePref.get()));
}

// ---- The design.

void RecalculateDesign() {
  ErasePanels();
  RecalcSailShape();
  PrepareView(true);
  RedrawView();
}

void ApplyPanelLayout(uint8_t code) {
  if (!EditTurnovers()) return;
  RenderModeOff off;
  if (Sail.needsRecalc) {
    RecalculateDesign();
    if (Sail.needsRecalc) return;
  }
  DesignViewState& d = DesignView;
  SelectViewButton(ViewDeveloped);
  ClearViewData();
  PrepareView(true);
  RedrawView();
  BuildPanelLayout(code);
  const bool panels = PanelLayoutHasPanels();
  d.panelButtonsEnabled = panels;
  ShowViewIcons(d.visible || d.mouldIconVisible, panels);
  if (!panels) {
    if (d.current == ViewPanels || d.current == ViewDeveloped)
      SelectViewButton(d.lastViewGrid ? ViewGrid : ViewMould);
  } else {
    SelectViewButton(d.lastPanelDeveloped ? ViewDeveloped : ViewPanels);
  }
  PrepareView(true);
  Repaint();
}

double MouldArea() {
  if (Sail.needsRecalc) RecalculateDesign();
  // The grid frees the display list first; the view keeps its rotation and fit, so that the
  // picture is drawn again as it was.
  GetGridSurface(15, 15, 0);
  const int chords = Sail.shelfFoot ? 20 : 15;
  double area = 0;
  for (int i = 0; i < chords; ++i)
    for (int j = 0; j < 15; ++j) {
      Point3D a, b, c, e;
      if (!GetGridPoint(15, j, i, a) || !GetGridPoint(15, j, i + 1, b) ||
          !GetGridPoint(15, j + 1, i, c))
        continue;
      area += TriangleArea3D(a, b, c);
      if (GetGridPoint(15, j + 1, i + 1, e)) area += TriangleArea3D(e, b, c);
    }
  SplineRec* foot = GetSailFootRound();
  if (foot && foot->count > 1) area += Sail.dims[0] * Sail.dims[0] * SplineMeanValue(*foot);
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
  PrepareView(false);
  return area / 1e6;
}

std::string MouldAreaText(double squareMetres) {
  constexpr double FeetPerMetre = 3937.0 / 1200.0;
  char text[128];
  std::snprintf(text, sizeof text, "mould area = %.2f sq.m , %.2f sq.ft", squareMetres,
                squareMetres * FeetPerMetre * FeetPerMetre);
  return text;
}

void AreaCommand() {
  ShowMsg(MouldAreaText(MouldArea()));
}

CornerAngles SailCornerAngles() {
  CornerAngles a;
  SplineRec* foot = GetSailFootRound();
  auto round = [foot](double x) { return foot && foot->count > 1 ? vToCoord(*foot, x) : 0.0; };
  Point3D c;
  GetSailSurfacePoint(c, 0, 0);
  a.tack = CornerAngleAlong(c, 0, 0.1, 0.1, 0) + std::atan(round(0.1) / 0.1);
  GetSailSurfacePoint(c, 1, 0);
  a.clew = CornerAngleAlong(c, 0.9, 0, 1, 0.1) + std::atan(round(0.9) / 0.1);
  Point3D h0, l0, h1, l1;
  GetSailSurfacePoint(h0, 0, 1);
  GetSailSurfacePoint(l0, 0, 0.9);
  for (int k = 1; k <= 5; ++k) {
    GetSailSurfacePoint(h1, k / 5.0, 1);
    GetSailSurfacePoint(l1, k / 5.0, 0.9);
    a.head += AngleBetween3D(h0, l0, l1) - AngleBetween3D(l1, h0, h1);
    h0 = h1;
    l0 = l1;
  }
  return a;
}

// ---- The menus.

MenuStates MenuOpening(const std::string& menu) {
  MenuStates s;
  const bool panels = PanelLayoutHasPanels();
  const bool render = DesignView.renderMode;
  if (menu == "File1") {
    s["Save"].enabled = Sail.docStatus.modified != 0;
    s["Aero1"].enabled = true;
  } else if (menu == "Mould1") {
    s["Rescale1"].enabled = Sail.needsRecalc != 0;
  } else if (menu == "Panel1") {
    s["Save1"].enabled = LayoutExists() && PanelLayout.status.modified;
    s["SaveAs1"].enabled = LayoutExists();
    s["Eyelets1"].enabled = panels;
    s["DisplayPanelNumbers"].enabled = panels;
    s["DisplayPanelNumbers"].caption = ShowPanelNumbers.get() ? "Hide numbers" : "Show numbers";
    s["panelSave3D"].enabled = panels;
    s["panelSave3D"].visible = DebugOn();
  } else if (menu == "Window1") {
    for (const char* item : {"Panels1", "Patches1", "ColourPanels1", "Grisveld1", "Lumbrisk1"})
      s[item].enabled = panels;
    s["Nesting1"].enabled = true;
  } else if (menu == "Viewmenu") {
    s["ToolBox"].enabled = render;
    s["ToolBox"].checked = DesignView.lightWindowWanted;
    s["lightFrom"].enabled = render;
    s["ShowHideScrolls"].caption = ScrollBarsHidden.get() ? "show scrollbars" : "hide scrollbars";
  } else if (menu == "Print1") {
    s["Offsets1"].enabled = panels;
  } else if (menu == "PopupMenu1") {
    s["Lighting"].enabled = render;
    s["showToolbox2"].enabled = render;
    const char* const views[] = {"View1", "View21", "View31", "View41", "View51"};
    for (int n = 1; n <= 5; ++n) {
      const StoredViewItem item = UpdateStoredViewItem(n);
      s[views[n - 1]].enabled = item.enabled;
      s[views[n - 1]].checked = item.checked;
    }
  }
  return s;
}

// ---- The window's life.

void InitDesignProgram() {
  DesignView.zoomState = 0;
  SetDrawClip();
  FreeSailCurves();
  InitSailCurves();
  InvalidateSailShape();
  InitPanelLayout();
  // The build draws its panels, and the eyelet window copies its picture, from the window's
  // own view.
  PanelLayout.mainView = &DesignView.view;
  ClearDocStatus(Sail.docStatus);
  ClearDocStatus(PanelLayout.status);
}

void DesignFormCreate() {
  const platform::ScreenRect area = platform::WorkArea();
  if (DesignWindowHost.place)
    DesignWindowHost.place(area.left + 100, area.top, area.Width() - 200, area.Height());
  DesignViews.lightAzimuth = 0;
  DesignViews.lightElevation = -150;
  InitView3D();
  SelectViewButton(ViewMould);
  DesignView.ready = true;
}

void DesignFormShow(bool glContext, const std::string& startFile) {
  // No sail exists before the first Open: nothing is drawn until one does.
  DesignView.ready = false;
  SetRotationRanges();
  DesignView.lastViewGrid = GridViewAtStart.get() != 0;
  SelectViewButton(DesignView.lastViewGrid ? ViewGrid : ViewMould);
  if (!glContext) DesignView.renderMode = false;
  WindowColour.set(GetBackgroundColor());
  defaultAfterFailedRead = false;
  const bool read = startFile.empty() ? OpenSailDialog() : OpenSailFile(startFile);
  // A failed read has already put a default sail in place.
  if (!read && !defaultAfterFailedRead) {
    FreeSailCurves();
    NewDefaultSail();
    PrepareSailModel();
    RecalcSailShape();
    SetWindowTitle("untitled" + UpperFileExt(SailFileName));
  }
  Sail.needsRecalc = 1;
  View3D.axisFlag = SailRotationAxis.get();
  DesignView.ready = true;
  PrepareView(true);
}

bool DesignFormClose() {
  ResetMessagePlacement();
  if (!AskSaveSail()) return false;
  if (DesignWindowHost.askSaveNests && !DesignWindowHost.askSaveNests()) return false;
  if (!AskSaveLayout()) return false;
  if (!AskSavePatches()) return false;
  if (!AskSavePattern()) return false;
  if (!AskSaveMembranes()) return false;
  if (!AskSaveTriangulation()) return false;
  DesignView.ready = false;
  DesignView.pendingRedraw = 0;
  if (DesignWindowHost.releaseView) DesignWindowHost.releaseView();
  SailRotationAxis.set(View3D.axisFlag);
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
  InitPanelLayout();
  ClearInterfaces();
  FreeSailCurves();
  FreePatches();
  KillPanelList(NestList);
  KillCutList();
  FreePatternNest();
  KillAllRegions();
  DisposeBoundary(Pattern.sailOutline);
  LastSavedTime.set(platform::NowAsDateTime());
  ReadWritePrefsFile(false);
  return true;
}
