/*
 * Runs the design window's work behind its form: reading and writing sails and panel layouts,
 * building a layout, measuring the mould, and the window's start and close. The sail and the
 * layout are each described by a DesignDocument whose callbacks the shared open and save routines
 * run, so most commands here just pass such a record on. State is shared through the globals Sail,
 * PanelLayout and DesignView. DesignView.ready is off while a sail is being replaced and comes on
 * once there is one to draw, and Sail.needsRecalc makes the layout build and the area recalculate
 * the shape first.
 */
#include "design/DesignWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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
#include "design/patches/PatchWindow.h"
#include "design/patches/Patches.h"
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

// The byte the installed program keeps its rotation axis in.
const prefs::ByteField& RotationAxisSetting() {
  // A program without a byte of its own falls back to the sail's. DesignFormShow reads and
  // DesignFormClose writes through this one choice, so both use the same byte.
  const prefs::ByteField* own = CurrentDesignProgram().rotationAxis;
  return own ? *own : SailRotationAxis;
}

// The preference record's last-path slot of the panel-layout file.
constexpr int LayoutPathKind = 11;

// Set by ReadSailFile once it has put a default sail in place, and cleared and tested by
// OpenFirstSail, which would otherwise make a second one.
bool defaultAfterFailedRead = false;

// SailOpenStart counts on the order of these four filters for its filter index.
constexpr const char* SailOpenFilter = "Mainsails (*.MAN)|*.MAN|Headsails (*.JIB)|*.JIB"
                                       "|Gennakers (*.GEN)|*.GEN|Gaff (*.GAF)|*.GAF";
// The preference record's last-path slot of the sail files.
constexpr int SailPathKind = 0;

// With no sail to start from (a start without a file) the Open dialog offers every kind the
// program reads in one filter, before the four single ones, so no sail of the user's is
// hidden; the kind of the settings' last sail comes first in it.
std::string AllSailsFilter() {
  const std::vector<std::string>& kinds = SailDocument().extensions;
  const std::string last = UpperFileExt(DocPathSlot(SailPathKind).get());
  std::vector<std::string> order;
  // With a last sail of type .JIB the order becomes .JIB, .MAN, .GEN, .GAF, and the patterns
  // "*.JIB;*.MAN;*.GEN;*.GAF". A last path of an unknown or empty type leaves the program's own
  // order.
  if (std::find(kinds.begin(), kinds.end(), last) != kinds.end()) order.push_back(last);
  for (const std::string& k : kinds)
    if (k != last) order.push_back(k);
  std::string caption, patterns;
  for (const std::string& k : order) {
    caption += (caption.empty() ? "*" : " *") + k;
    patterns += (patterns.empty() ? "*" : ";*") + k;
  }
  return "Sails (" + caption + ")|" + patterns + "|" + SailOpenFilter;
}
constexpr const char* LayoutFilter = "panel layout (*.CNF)|*.CNF";

void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

// The comment window beside an Open dialog follows the selection.
void FollowComments(NestFileDialog& d) {
  d.onShow = [](NestFileDialog&) { ShowOpenComment(true); };
  d.onSelectionChange = [](NestFileDialog& dialog) {
    OpenCommentSelect(dialog.fileName, CommentKind(dialog.fileName));
  };
  d.onClose = [](NestFileDialog& dialog) { CloseOpenComment(CommentKind(dialog.fileName)); };
}

// A failed read leaves a default sail, untitled, of the chosen type.
bool ReadSailFile(const std::string& path) {
  // A file that is refused here returns before anything is touched, so the present sail stays.
  // From the next line on the old sail is being taken down and a failure has to end in a default
  // one.
  if (!ResetFileChecked(path, false)) return false;
  DesignView.ready = false;
  ErasePanels();
  FreeSailCurves();
  Sail.docStatus.untitled = 0;
  Sail.docStatus.modified = 0;
  Sail.needsRecalc = 1;
  // Set before ReadSail because the reader depends on the name. After a failed read its extension
  // also goes into the title, as in "untitled.JIB".
  SailFileName = path;
  const bool read = ReadSail();
  CloseBinFile();
  // The view is still not ready at this point; the document's opened step turns it on after the
  // model and view are prepared.
  if (read) return true;
  FreeSailCurves();
  NewDefaultSail();
  PrepareSailModel();
  RecalcSailShape();
  SetWindowTitle("untitled" + UpperFileExt(SailFileName));
  defaultAfterFailedRead = true;
  DesignView.ready = true;
  return false;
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

// Sums the angles seen from c along a path from (u1, v1) to (u2, v2) on the surface, taken in four
// steps. Short steps follow the curve of the cloth, where a single angle between the end points
// would miss it. Each end point becomes the next step's start.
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

void SetWindowCaption(const std::string& caption) {
  DesignWindow.caption = caption;
  if (DesignWindowHost.setCaption) DesignWindowHost.setCaption(caption);
}

void SetWindowTitle(const std::string& name) {
  SetWindowCaption(CurrentDesignProgram().captionPrefix + name);
}

void SetStatusText(int panel, const std::string& text) {
  std::vector<std::string>& texts = DesignWindow.statusTexts;
  const int panels = static_cast<int>(CurrentDesignProgram().statusBar.size());
  // Past this test the resize below makes room for every panel of the program, so the index is in
  // range. The text is kept in the state even when no host shows it.
  if (panel < 0 || panel >= panels) return;
  if (static_cast<int>(texts.size()) < panels) texts.resize(panels);
  texts[panel] = text;
  if (DesignWindowHost.setStatusText) DesignWindowHost.setStatusText(panel, text);
}

// ---- The documents.

const DesignDocument& SailDocument() {
  // Built once, at the first call. The callbacks capture nothing and read the globals when they
  // run, so the one record serves whichever sail is current.
  static const DesignDocument doc = [] {
    DesignDocument d;
    d.kind = "sail";
    d.question = "save sail : ";
    d.extensions = {".MAN", ".JIB", ".GEN", ".GAF"};
    d.openFilter = SailOpenFilter;
    d.openDialog = "OpenSail";
    d.saveDialog = "SaveSail";
    d.path = [] { return SailFileName; };
    // The reader names the file in its messages and the sail takes its type from the name.
    d.setPath = [](const std::string& path) { SailFileName = path; };
    d.status = []() -> DocStatus& { return Sail.docStatus; };
    d.openStart = SailOpenStart;
    d.prepareOpen = [](NestFileDialog& dialog) {
      FollowComments(dialog);
      // Calling SailDocument() inside its own record works because this runs after the static is
      // built; a call during the building would enter the same initialisation again.
      const std::vector<std::string>& kinds = SailDocument().extensions;
      const std::string ext = UpperFileExt(SailFileName);
      if (std::find(kinds.begin(), kinds.end(), ext) != kinds.end()) return;
      dialog.filter = AllSailsFilter();
      // Filter indexes count from 1, so this picks the combined filter that AllSailsFilter puts
      // first.
      dialog.filterIndex = 1;
    };
    // A sail is saved as the type it is.
    d.prepareSave = [](NestFileDialog& dialog) {
      const std::string ext = UpperFileExt(SailFileName);
      dialog.filter = "Quintar (*" + ext + ")|*" + ext;
      // For ".JIB" the default extension is "JIB". The empty case is split off because substr(1)
      // throws on an empty string.
      dialog.defaultExt = ext.empty() ? "" : ext.substr(1);
      dialog.onShow = [](NestFileDialog&) { ShowSaveComment(AddLineFeeds(Sail.comment)); };
      dialog.onClose = [](NestFileDialog&) { Sail.comment = StripLineFeeds(CloseSaveComment()); };
    };
    d.read = ReadSailFile;
    d.opened = [](const std::string& path) {
      // The bars take the positions kept with the sail before PrepareView runs. The patches
      // question also comes ahead of the model, and RebuildPatches follows it, so patches that are
      // kept are rebuilt on the new sail.
      DesignView.vScroll.Position = Sail.viewPositions[0];
      DesignView.hScroll.Position = Sail.viewPositions[1];
      DesignView.tScroll.Position = Sail.viewPositions[2];
      AskKeepPatches();
      PrepareSailModel();
      ClearViewData();
      PrepareView(true);
      RebuildPatches();
      SetWindowTitle(NamePart(path));
      Repaint();
      DesignView.ready = true;
    };
    d.write = [](const std::string& path) {
      if (!RewriteFileChecked(path, false)) return false;
      const bool written = WriteSail();
      CloseBinFile();
      // FileError is tested after the close, so an error raised while closing also counts as a
      // failed write.
      return written && FileError == 0;
    };
    d.saved = [](const std::string& path) { SetWindowTitle(NamePart(path)); };
    return d;
  }();
  return doc;
}

DesignDocument LayoutFileDocument(const LayoutFileKind& kind) {
  DesignDocument d;
  d.kind = "panel layout";
  d.question = "save panel layout : ";
  d.extensions = {kind.extension};
  d.openFilter = kind.openFilter;
  d.saveFilter = kind.saveFilter;
  d.defaultExt = kind.defaultExt;
  d.openDialog = "OpenConfig";
  d.saveDialog = "SaveConfig";
  d.untitledName = kind.untitledName;
  d.pathSlot = kind.pathSlot;
  // Status and comment come from the one global PanelLayout, so records made for different file
  // kinds still describe the same layout in memory.
  d.status = []() -> DocStatus& { return PanelLayout.status; };
  d.prepareOpen = FollowComments;
  d.prepareSave = [](NestFileDialog& dialog) {
    dialog.onShow = [](NestFileDialog&) {
      ShowSaveComment(AddLineFeeds(PanelLayout.turnovers.comment));
    };
    dialog.onClose = [](NestFileDialog&) {
      PanelLayout.turnovers.comment = StripLineFeeds(CloseSaveComment());
    };
  };
  // The layout and its path change only with a file read whole; the reader keeps the
  // layout otherwise.
  d.read = [](const std::string& path) {
    return ReadLayoutDocument(path, [] { return ReadConfig(); });
  };
  d.opened = kind.opened;
  d.write = WriteLayoutDocument;
  return d;
}

const DesignDocument& LayoutDocument() {
  static const DesignDocument doc = [] {
    LayoutFileKind k;
    k.extension = ".CNF";
    k.openFilter = LayoutFilter;
    k.saveFilter = LayoutFilter;
    k.defaultExt = "CNF";
    k.untitledName = "untitled.cnf";
    k.pathSlot = LayoutPathKind;
    k.opened = [](const std::string&) {
      ApplyPanelLayout(Layout.layoutCode);
      // The code read from the file also becomes the preference, from which NewLayoutCommand takes
      // the code it builds.
      LayoutCodePref.set(Layout.layoutCode);
    };
    DesignDocument d = LayoutFileDocument(k);
    d.openStart = SailOpenStart;
    return d;
  }();
  return doc;
}

// The layout and its path change only with a file read whole; the reader keeps the layout
// otherwise.
bool ReadLayoutDocument(const std::string& path, const std::function<bool()>& reader) {
  bool read = false;
  if (ResetFileChecked(path, false)) {
    read = reader();
    CloseBinFile();
  }
  if (!read) ShowMsg("panel layout not opened : " + path + " - the previous layout is kept");
  return read;
}

bool WriteLayoutDocument(const std::string& path) {
  if (!RewriteFileChecked(path, false)) return false;
  // WriteConfig's outcome is judged by FileError, and after the close, as for the sail.
  WriteConfig();
  CloseBinFile();
  if (FileError == 0) return true;
  ShowMsg("panel layout not saved : " + path);
  return false;
}

bool AskSaveSail() {
  return AskSave(SailDocument());
}

bool AskSaveLayout() {
  return AskSave(LayoutDocument());
}

void AskKeepPatches() {
  if (!Patches.Exists()) return;
  const platform::ScreenPoint mouse = platform::MousePos();
  // Any answer other than No keeps the patches. The box takes the mouse's y before its x.
  if (MessageBoxAt("Keep the same patches", false, true, 7, mouse.y, mouse.x) == platform::mrNo)
    FreePatches();
}

bool NewSailCommand(const std::string& ext) {
  ResetMessagePlacement();
  if (!AskSaveSail()) return false;
  if (!NewSail(ext)) return false;
  // Both refusals above return before the panels are erased. The patches question waits until the
  // new sail's model is prepared, and RebuildPatches comes after the view.
  ErasePanels();
  PrepareSailModel();
  AskKeepPatches();
  ClearViewData();
  Sail.needsRecalc = 1;
  SetWindowCaption(NamePart(SailFileName));
  PrepareView(true);
  RebuildPatches();
  RedrawView();
  return true;
}

OpenDialogStart SailOpenStart(const std::string& path) {
  OpenDialogStart s = StoredFileStart(path);
  const std::string ext = UpperFileExt(path);
  // The index follows SailOpenFilter's order: ".JIB" gives 2, and an extension that is none of the
  // first three, an empty one included, gives 4.
  s.filterIndex = ext == ".MAN" ? 1 : ext == ".JIB" ? 2 : ext == ".GEN" ? 3 : 4;
  return s;
}

bool OpenSailDialog() {
  return OpenDocument(SailDocument());
}

bool OpenSailFile(const std::string& path) {
  return OpenDocumentFile(SailDocument(), path);
}

void OpenSailCommand() {
  ResetMessagePlacement();
  if (!AskSaveSail()) return;
  OpenSailDialog();
}

bool SaveSailFile() {
  return WriteDocument(SailDocument());
}

bool SaveSailAs() {
  return SaveDocumentAs(SailDocument());
}

void SaveSailCommand() {
  SaveDocument(SailDocument());
}

bool SaveLayoutFile() {
  return WriteDocument(LayoutDocument());
}

bool SaveLayoutAs() {
  return SaveDocumentAs(LayoutDocument());
}

void SaveLayoutCommand() {
  SaveDocument(LayoutDocument());
}

void OpenLayoutCommand() {
  ResetMessagePlacement();
  if (!AskSaveLayout()) return;
  OpenDocument(LayoutDocument());
}

bool OpenLayoutFile(const std::string& path) {
  return OpenDocumentFile(LayoutDocument(), path);
}

void NewLayoutCommand() {
  if (!SelectPanelLayout()) return;
  // Clearing has to come first, since it would wipe the two marks set below. They make the new
  // layout an unsaved document without a file.
  ClearDocStatus(PanelLayout.status);
  PanelLayout.status.modified = 1;
  PanelLayout.status.untitled = 1;
  ApplyPanelLayout(static_cast<uint8_t>(LayoutCodePref.get()));
}

// ---- The design.

void RecalculateDesign() {
  // The panels were derived from the old shape, so they go before it is recalculated.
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
    // A flag still set after the recalculation means there is no valid shape, and no layout is
    // built on it.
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
    // Without panels the two panel views have nothing to show, so the view falls back to the grid
    // or the mould, whichever was used last.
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
  // A shelf foot adds five more strips, 15 to 19, beyond the usual 15.
  const int chords = Sail.shelfFoot ? 20 : 15;
  double area = 0;
  for (int i = 0; i < chords; ++i)
    for (int j = 0; j < 15; ++j) {
      Point3D a, b, c, e;
      if (!GetGridPoint(15, j, i, a) || !GetGridPoint(15, j, i + 1, b) ||
          !GetGridPoint(15, j + 1, i, c))
        continue;
      // Each cell is split into the triangles a-b-c and e-b-c. A cell lacking a, b or c is
      // skipped, while one lacking just e still counts with its first triangle.
      area += TriangleArea3D(a, b, c);
      if (GetGridPoint(15, j + 1, i + 1, e)) area += TriangleArea3D(e, b, c);
    }
  SplineRec* foot = GetSailFootRound();
  // The spline's values are fractions of dims[0], which therefore scales both length and height.
  // With dims[0] = 4000 and a mean of 0.02 this adds 320000, or 0.32 square metres after the
  // division by 1e6.
  if (foot && foot->count > 1) area += Sail.dims[0] * Sail.dims[0] * SplineMeanValue(*foot);
  // The list now holds the measuring grid. It is dropped and displayKind reset with it, so that
  // PrepareView does not take it for the view's own.
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
  PrepareView(false);
  return area / 1e6;
}

std::string MouldAreaText(double squareMetres) {
  // About 3.28083 feet, squared below because this is an area: 10 square metres print as 107.64
  // square feet.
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
  // Without a foot curve, or with fewer than two points in it, the round is 0 and adds nothing to
  // the angles.
  auto round = [foot](double x) { return foot && foot->count > 1 ? vToCoord(*foot, x) : 0.0; };
  Point3D c;
  GetSailSurfacePoint(c, 0, 0);
  // The round lies outside the surface, so its slope over the first tenth of the foot is added: a
  // round of 0.01 gives atan(0.1), about 0.1 radians. The clew does the same from 0.9 to 1.
  a.tack = CornerAngleAlong(c, 0, 0.1, 0.1, 0) + std::atan(round(0.1) / 0.1);
  GetSailSurfacePoint(c, 1, 0);
  a.clew = CornerAngleAlong(c, 0.9, 0, 1, 0.1) + std::atan(round(0.9) / 0.1);
  Point3D h0, l0, h1, l1;
  GetSailSurfacePoint(h0, 0, 1);
  GetSailSurfacePoint(l0, 0, 0.9);
  for (int k = 1; k <= 5; ++k) {
    GetSailSurfacePoint(h1, k / 5.0, 1);
    GetSailSurfacePoint(l1, k / 5.0, 0.9);
    // The head may have a width, so there is no single corner point to measure from. Each of five
    // strips adds how far its two sides turn towards each other; parallel sides give equal angles
    // and add 0.
    a.head += AngleBetween3D(h0, l0, l1) - AngleBetween3D(l1, h0, h1);
    h0 = h1;
    l0 = l1;
  }
  return a;
}

// ---- The menus.

MenuStates MenuOpening(const std::string& menu) {
  MenuStates s;
  for (const DesignMenu& m : CurrentDesignProgram().menus) {
    if (m.name != menu) continue;
    // Items without a rule are left out of the result, and an unknown menu name gives an empty
    // one.
    for (const DesignMenuItem& item : m.items)
      if (item.state) s[item.name] = item.state();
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
  // Cleared after the set-up steps, so that nothing they did counts as a change to save.
  ClearDocStatus(Sail.docStatus);
  ClearDocStatus(PanelLayout.status);
}

void OpenFirstSail(const std::string& startFile) {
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
  // Set after a good read as well, so the first layout build or area measurement recalculates the
  // shape.
  Sail.needsRecalc = 1;
}

void DesignFormCreate() {
  const platform::ScreenRect area = platform::WorkArea();
  const int inset = CurrentDesignProgram().windowInsetY;
  if (DesignWindowHost.place)
    DesignWindowHost.place(area.left + 100, area.top + inset, area.Width() - 200,
                           area.Height() - 2 * inset);
  DesignViews.lightAzimuth = CurrentDesignProgram().lightAzimuth;
  DesignViews.lightElevation = CurrentDesignProgram().lightElevation;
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
  // Render mode needs a GL context. A context that exists does not turn the mode on, it just
  // leaves the setting alone.
  if (!glContext) DesignView.renderMode = false;
  WindowColour.set(GetBackgroundColor());
  if (const auto& open = CurrentDesignProgram().openAtShow) open(startFile);
  View3D.axisFlag = RotationAxisSetting().get();
  DesignView.ready = true;
  PrepareView(true);
}

bool DesignFormClose() {
  ResetMessagePlacement();
  const DesignShell& program = CurrentDesignProgram();
  for (const DesignDocument& doc : program.documents)
    if (!AskSave(doc)) return false;
  // Redraws are stopped before the view is released and its display list freed, so that a late one
  // does not draw from them.
  DesignView.ready = false;
  DesignView.pendingRedraw = 0;
  if (DesignWindowHost.releaseView) DesignWindowHost.releaseView();
  RotationAxisSetting().set(View3D.axisFlag);
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
  if (program.closed) program.closed();
  LastSavedTime.set(platform::NowAsDateTime());
  // Comes last, so that the rotation axis, the save time and whatever the program's closed step
  // sets are already in the preference record.
  ReadWritePrefsFile(false);
  return true;
}
