/*
 * Drives the pattern window: mouse and tool buttons, opening and saving, painting and printing,
 * all on two shared globals, the window state and the pattern model. A tool button arms a state,
 * mouse down starts a drag, moving updates just the cursor point, and mouse up changes the model
 * and returns to idle. Picking four corners runs beside this under a flag of its own, with a saved
 * record to fall back on. Edits rebuild the regions where needed, set the modified flag and ask
 * the host for a repaint, which arrives through PaintPatternWindow.
 */
#include "design/pattern/PatternWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/UnitsDia.h"
#include "design/ColourDia.h"
#include "design/DesignWindow.h"
#include "design/DocPaths.h"
#include "design/Splash.h"
#include "design/pattern/PatternDialogs.h"
#include "design/pattern/PatternDraw.h"
#include "design/pattern/PatternFile.h"
#include "design/pattern/PatternIntake.h"
#include "design/pattern/PatternNest.h"
#include "design/pattern/PatternStrips.h"
#include "layout/PanelsToNest.h"
#include "panels/NestDraw.h"
#include "panels/NestFileDialog.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Ui.h"
#include "sail/ProgramVariants.h"

PatternWindowState PatternWindow;

namespace {

// How near, in pixels, a click must come to a strip border or an interface line.
constexpr double BorderReach = 4;
constexpr double InterfaceReach = 5;
constexpr int PickSquare = 8;
// Which corner each of the four picks names: corners 2, 4, 1 and 3 (0-based slots).
constexpr int PickCorner[4] = {1, 3, 0, 2};

PatternWindowState& W() {
  return PatternWindow;
}

// The host's callbacks may be empty, so both are tested here and the rest of the code can call
// these two freely.
void Repaint() {
  if (W().link.repaint) W().link.repaint();
}

void Refresh() {
  if (W().link.refresh) W().link.refresh();
}

void SetCaption(const std::string& caption) {
  W().caption = caption;
  Refresh();
}

void Modified() {
  W().status.modified = 1;
}

// The values are whole pixels in spite of the type, since the conversion goes through an IntPoint.
// Its signature lets it be handed to PickEnd and FindKeyPt as their projection.
Point2D ToScreen(const Point2D& world) {
  IntPoint s;
  WorldToScreen(&W().view, world, s);
  return Point2D{static_cast<double>(s.x), static_cast<double>(s.y)};
}

IntPoint ToScreenPoint(const Point2D& world) {
  IntPoint s;
  WorldToScreen(&W().view, world, s);
  return s;
}

Point2D ToWorld(const IntPoint& screen) {
  Point2D world;
  ScreenToWorld(&W().view, screen, world);
  return world;
}

Point2D AsPoint(const IntPoint& p) {
  return Point2D{static_cast<double>(p.x), static_cast<double>(p.y)};
}

bool IsLeafRegion(const PatternRegion* r) {
  return !r->firstChild && !r->secondChild;
}

// Split regions stay in the list beside their halves, so they are skipped and a half answers
// instead. The first match in list order wins; a point outside every leaf gives null.
PatternRegion* LeafAt(const Point2D& world) {
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (IsLeafRegion(r) && r->boundary && PointInBoundary(world, r->boundary)) return r;
  return nullptr;
}

// The pixel distance of p from the segment a-b, and where along it the foot falls (0 at a,
// 1 at b).
double SegmentDistance(const Point2D& p, const Point2D& a, const Point2D& b, double& t) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // A segment of no length gives 0, so the distance is then measured to a.
  t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  // Only the distance uses the clamped value; t goes back unclamped so that a caller can reject
  // feet beyond the ends. For a at (0, 0), b at (10, 0) and p at (13, 4), t is 1.3 and the
  // distance 5, measured to b.
  const double u = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + u * dx), p.y - (a.y + u * dy));
}

// The cross-cut seam nearest to a screen point: the bottom of every panel but the first, as
// the segment between its outline's first curve's ends. 0 when there is none.
int NearestSeam(const Point2D& p, double& distance, Point2D& a, Point2D& b) {
  // Panels are counted from 1, so the result can be compared directly with a stripKey. When it is
  // 0, a and b are left untouched.
  int k = 0, best = 0;
  distance = 1e300;
  for (const Panel2D* panel = Pattern.crossCutPanels; panel; panel = panel->next) {
    ++k;
    if (k == 1 || !panel->firstCurve) continue;
    // The pattern's panels hold their lines in global coordinates, point by point.
    const std::vector<Point2D> points = StoredPointsOfCurve(panel->firstCurve);
    const bool stored = points.size() >= 2;
    const Point2D sa = ToScreen(stored ? points.front() : panel->firstCurve->startPoint);
    const Point2D sb = ToScreen(stored ? points.back() : panel->firstCurve->endPoint);
    double t = 0;
    const double d = SegmentDistance(p, sa, sb, t);
    // With equal distances the lower seam is kept.
    if (d < distance) {
      distance = d;
      best = k;
      a = sa;
      b = sb;
    }
  }
  return best;
}

IntPoint Rounded(const Point2D& p) {
  return IntPoint{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
}

// A seam is a border only if some strip begins at it; a seam inside a strip of several panels
// finds no strip and the click passes on to the next kind of target.
bool PickStripBorder(const IntPoint& p) {
  PatternWindowState& w = W();
  double distance = 0;
  Point2D a, b;
  const int k = NearestSeam(AsPoint(p), distance, a, b);
  if (k == 0) return false;
  PatternRegion* strip = FindStripByKey(k);
  if (!strip || distance >= BorderReach) return false;
  w.dragStrip = strip;
  // Far beyond both ends, so that the rubber line crosses the whole sail.
  w.borderA = Rounded({b.x + 10 * (a.x - b.x), b.y + 10 * (a.y - b.y)});
  // For ends at x 100 and 200 the line runs from -800 to 1100, nine lengths past each end.
  w.borderB = Rounded({a.x + 10 * (b.x - a.x), a.y + 10 * (b.y - a.y)});
  // Drawing the drag uses just the height difference between cursor and anchor, so equal points
  // start the line on the seam itself.
  w.anchor = p;
  w.cursor = p;
  w.state = PatternBorderDrag;
  Repaint();
  return true;
}

// Tests the straight line between the first and last point of each line of kind 1. Returns false,
// with the selection unchanged, when none is near enough, so that the click can go on to the
// regions.
bool PickInterface(const IntPoint& p) {
  PatternWindowState& w = W();
  PatternRegion* found = nullptr;
  for (PatternRegion* r = Pattern.regions; r && !found; r = r->next) {
    const InterfaceLine* line = r->interfaceLine;
    if (!line || line->kind != 1 || line->count < 2) continue;
    double t = 0;
    const double d =
        SegmentDistance(AsPoint(p), ToScreen(line->points.front().p),
                        ToScreen(line->points[static_cast<size_t>(line->count - 1)].p), t);
    // The test on t keeps clicks off the extension of a line, even where its end point is within
    // reach.
    if (t >= 0 && t <= 1 && d <= InterfaceReach) found = r;
  }
  if (!found) return false;
  // A region and an interface line are never left selected together by a click; PickRegion clears
  // the other one likewise. PatternDelete tells the cases apart by this.
  Pattern.selectedRegion = nullptr;
  // A double click is a second click on what is already selected, within the time limit. The first
  // click only selects.
  if (found == Pattern.selectedInterface &&
      platform::ClockHundredths() - w.lastClick < PatternDoubleClickTime) {
    Repaint();
    if (RunInterfaceDialog(found)) {
      Rebuild();
      Modified();
    }
  } else {
    Pattern.selectedInterface = found;
  }
  Repaint();
  w.lastClick = platform::ClockHundredths();
  return true;
}

// A click outside all leaves keeps the selection as it is.
void PickRegion(const IntPoint& p) {
  PatternWindowState& w = W();
  PatternRegion* leaf = LeafAt(ToWorld(p));
  if (!leaf) return;
  Pattern.selectedInterface = nullptr;
  if (leaf == Pattern.selectedRegion &&
      platform::ClockHundredths() - w.lastClick < PatternDoubleClickTime) {
    // A region without a fill has nothing to set.
    if (leaf->pattern && RunRegionDialog(leaf)) {
      Rebuild();
      Modified();
    }
  } else {
    Pattern.selectedRegion = leaf;
  }
  Repaint();
  w.lastClick = platform::ClockHundredths();
}

void RestorePickedRecord(PatternRegion* r) {
  PatternWindowState& w = W();
  if (!r || !r->pattern) return;
  // The saved copy has no piece list, so the live pointer is carried across the assignment;
  // without this the record would lose its pieces.
  PatternBoundary* pieces = r->pattern->pieces;
  *r->pattern = w.savedRecord;
  r->pattern->pieces = pieces;
}

// Picking ends once the region it began on is no longer the one selected.
PatternRegion* pickRegion = nullptr;

// Takes one of the four corner picks. Each goes into the live record at once, and the fourth
// settles the matter: either the corners are put in order, widened by ModifyPattern and kept, or
// the record falls back to its saved values.
void PickCornerAt(const IntPoint& p) {
  PatternWindowState& w = W();
  PatternRegion* r = Pattern.selectedRegion;
  if (!r || r != pickRegion || !r->boundary || !r->pattern) return;
  // Boundary points are numbered from 1, which leaves 0 for no key point near the click; such a
  // click does not use up a pick.
  const int i = FindKeyPt(ToScreen, r->boundary, AsPoint(p));
  if (i == 0) return;
  w.pickIndex[w.picks] = i;
  r->pattern->corners[PickCorner[w.picks]] = r->boundary->at(i).key;
  ++w.picks;
  Repaint();
  if (w.picks < 4) return;
  int direction = 1;
  bool swap = false;
  if (CheckPatternCorners(r->boundary, w.pickIndex[0], w.pickIndex[1], w.pickIndex[2],
                          w.pickIndex[3], direction, swap)) {
    // Keys 11, 12, 13, 14 picked in turn fill the slots as 13, 11, 14, 12. A swap makes that 14,
    // 11, 13, 12, and a direction of -1 then turns it into 11, 14, 12, 13.
    int32_t* c = r->pattern->corners;
    if (swap) std::swap(c[0], c[2]);
    if (direction == -1) {
      std::swap(c[0], c[1]);
      std::swap(c[2], c[3]);
    }
    // The arguments are references into the record, in the order corner 2, 4, 3, 1, so the call
    // may change the corners just stored.
    ModifyPattern(r->boundary, c[1], c[3], c[2], c[0]);
    Rebuild();
    Modified();
    // Has to come before PatternClearPicks, which puts the old record back as long as this flag is
    // set and picks were made.
    w.cornerPick = false; // the corners are kept
    PatternClearPicks();
    Repaint();
    return;
  }
  // Ending the picks puts the record back as it was.
  PatternClearPicks();
  ShowMsg("failed");
  Repaint();
}

// Compares addresses and never looks into the region, so it can be asked about one that has been
// disposed of.
bool InRegionList(const PatternRegion* region) {
  for (const PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r == region) return true;
  return false;
}

void DrawPickedCorners(platform::Canvas& canvas) {
  const PatternWindowState& w = W();
  const PatternRegion* r = Pattern.selectedRegion;
  if (!w.cornerPick || !r || !r->boundary) return;
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(0);
  for (int n = 0; n < w.picks; ++n) {
    // The indices were taken at pick time; the range test covers a boundary that has since become
    // shorter.
    if (w.pickIndex[n] < 1 || w.pickIndex[n] > r->boundary->count) continue;
    const IntPoint s = ToScreenPoint(r->boundary->at(w.pickIndex[n]).p);
    canvas.FillRect(
        {s.x - PickSquare / 2, s.y - PickSquare / 2, s.x + PickSquare / 2, s.y + PickSquare / 2});
  }
}

void DrawRubber(platform::Canvas& canvas) {
  const PatternWindowState& w = W();
  const platform::ScreenRect clip{w.drawRect.Left, w.drawRect.Top, w.drawRect.Right,
                                  w.drawRect.Bottom};
  switch (w.state) {
  case PatternZoomArmed:
    DrawDragCursor(canvas, clip, false, 0, nullptr, w.cursor, w.cursor);
    break;
  case PatternZoomBox:
    // The centred box is drawn about its second point.
    if (CentredZoomBox)
      DrawDragCursor(canvas, clip, false, 2, nullptr, w.cursor, w.anchor);
    else
      DrawDragCursor(canvas, clip, false, 2, nullptr, w.anchor, w.cursor);
    break;
  case PatternSplitDrag:
  case PatternEndDrag:
    DrawDragCursor(canvas, clip, false, 11, nullptr, w.cursor, w.anchor);
    break;
  case PatternBorderDrag: {
    // The border moves parallel to itself, up or down only; sideways movement of the mouse has no
    // effect on the line.
    const int dy = w.cursor.y - w.anchor.y;
    DrawDragCursor(canvas, clip, false, 11, nullptr, {w.borderB.x, w.borderB.y + dy},
                   {w.borderA.x, w.borderA.y + dy});
    break;
  }
  default:
    break;
  }
  canvas.ClearClip();
}

// Follows first children down from the head of the list. With no regions the selection becomes
// null.
void SelectFirstLeaf() {
  PatternRegion* r = Pattern.regions;
  while (r && r->firstChild)
    r = r->firstChild;
  Pattern.selectedRegion = r;
  Pattern.selectedInterface = nullptr;
}

void InstallIntakeHooks() {
  PatternWindowClearPicks = PatternClearPicks;
  PatternWindowFitView = PatternFitView;
}

// A pattern that is not the stored file's contents: a save must ask for a name.
void BecomeUntitled() {
  W().status.untitled = 1;
  W().status.modified = 1;
  SetCaption("untitled");
}

} // namespace

void PatternFormCreate() {
  PatternWindowState& w = W();
  KillAllRegions();
  DisposeBoundary(Pattern.sailOutline);
  KillPanelList(Pattern.crossCutPanels);
  Pattern.panelSeamWidth = DefaultPatternSeamWidth;
  Pattern.defaultDivideSeamWidth = DefaultPatternSeamWidth;
  Pattern.maxPatOrder = 0;
  ClearDocStatus(w.status);
  ClearDocStatus(w.crossCutStatus);
  w.status.untitled = 1;
  w.state = PatternIdle;
  w.anchor = IntPoint{0, 0};
  w.cursor = IntPoint{0, 0};
  // Puts the last click far enough back that the first real one cannot pass for a double click.
  w.lastClick = platform::ClockHundredths() - PatternLongAgo;
  w.painting = true;
  w.unzoomVisible = false;
  w.patternDown = w.cutDown = w.numberDown = false;
  w.dragStrip = nullptr;
  PatternClearPicks();
  InstallIntakeHooks();
}

void PatternResize(int width, int height) {
  PatternWindowState& w = W();
  // The lower limit of 2 keeps the rectangle from collapsing at tiny sizes. A width of 100 gives 1
  // to 99, and the fitted drawing stays a further 20 inside.
  w.drawRect = IntRect{1, 1, std::max(width - 1, 2), std::max(height - 1, 2)};
  w.fitRect = w.drawRect;
  ShrinkRect(w.fitRect, 20);
  // A hidden window only notes its rectangles; the later fit reads them.
  if (!w.visible) return;
  ZoomToFit(&w.view, w.fitRect);
  // Pieces cache their polygons in pixels, so every change of scale has to drop them or they would
  // be drawn at the old size.
  DropPieceScreenPolygons();
  Repaint();
}

void PatternFitView() {
  PatternWindowState& w = W();
  const PatternBoundary* outline = Pattern.sailOutline;
  if (outline && outline->count > 0) {
    // The outline's box stands for it in the list: fitting needs only its extent.
    NewDisplayList(&w.view, PatternDisplayItems, true);
    const RealRect& b = outline->bounds;
    AddDisplayPoint(&w.view, {b.xMin, b.yMin}, false);
    AddDisplayPoint(&w.view, {b.xMax, b.yMin}, true);
    AddDisplayPoint(&w.view, {b.xMax, b.yMax}, true);
    AddDisplayPoint(&w.view, {b.xMin, b.yMax}, true);
  }
  ZoomToFit(&w.view, w.fitRect);
  DropPieceScreenPolygons();
}

// Ends corner picking from whatever state it is in. The restore must come first, as it depends on
// the flag, the count and the region that are reset after it.
void PatternClearPicks() {
  PatternWindowState& w = W();
  // Picks given up half-way must not leave the record with some corners changed. The region
  // may have gone meanwhile (a file or report read), so it is looked for first.
  if (w.cornerPick && w.picks > 0 && InRegionList(pickRegion)) RestorePickedRecord(pickRegion);
  w.cornerPick = false;
  w.picks = 0;
  std::fill(std::begin(w.pickIndex), std::end(w.pickIndex), 0);
  w.patternDown = false;
  pickRegion = nullptr;
  Refresh();
}

bool PatternFormClose() {
  PatternWindowState& w = W();
  // Both questions are put before anything is changed, so a refusal of either leaves the window
  // open and working.
  if (!AskSavePattern()) return false;
  if (DesignWindowHost.askSaveNests && !DesignWindowHost.askSaveNests()) return false;
  w.painting = false;
  KillDisplayList(&w.view);
  w.visible = false;
  return true;
}

std::string PatternFilePath() {
  return DocPathSlot(PatternPathKind).get();
}

void SetPatternFilePath(const std::string& path) {
  DocPathSlot(PatternPathKind).set(path);
}

std::string PatternCaption() {
  return W().status.untitled ? "untitled" : NamePart(PatternFilePath());
}

std::string PatternPrintName() {
  return W().status.untitled ? "untitled" : PatternFilePath();
}

// ---- The document.

const DesignDocument& PatternDocument() {
  static const DesignDocument doc = [] {
    DesignDocument d;
    d.kind = "pattern";
    d.question = "save pattern : ";
    d.extensions = {".PTN"};
    d.openFilter = PatternFilter;
    d.saveFilter = PatternFilter;
    d.defaultExt = "ptn";
    d.openDialog = "OpenPattern";
    d.saveDialog = "SavePattern";
    d.untitledName = "untitled.ptn";
    d.pathSlot = PatternPathKind;
    // Returns the live status by reference, so the shared document code reads and sets this
    // window's own flags.
    d.status = []() -> DocStatus& { return W().status; };
    d.prepareOpen = [](NestFileDialog& dialog) {
      dialog.onShow = [](NestFileDialog&) { ShowOpenComment(true); };
      dialog.onSelectionChange = [](NestFileDialog& shown) {
        OpenCommentSelect(shown.fileName, ".PTN");
      };
      dialog.onClose = [](NestFileDialog&) { CloseOpenComment(".PTN"); };
    };
    d.prepareSave = [](NestFileDialog& dialog) {
      dialog.onShow = [](NestFileDialog&) { ShowSaveComment(AddLineFeeds(Pattern.comment)); };
      dialog.onClose = [](NestFileDialog&) {
        // Line feeds go before the cut, so they do not use up the 255 characters.
        Pattern.comment = StripLineFeeds(CloseSaveComment()).substr(0, 255);
      };
    };
    // The stored name and the saved state belong to the file only once it was read whole and
    // fits this sail: otherwise the next Save would put another pattern over it.
    d.read = [](const std::string& path) {
      // If the file cannot be opened, the pattern in hand stays as it was. Past this point a
      // failure replaces it.
      if (!ResetFileChecked(path, false)) return false;
      // Picks are given up while the old regions still exist, so that a half-changed record can be
      // found and restored.
      PatternClearPicks();
      const bool read = ReadPattern();
      CloseBinFile();
      bool fitted = false;
      if (read) {
        // The strips need their boundaries from this sail before the regions within them can be
        // rebuilt.
        fitted = FitStrips();
        if (fitted) RebuildRegions();
      }
      if (fitted) return true;
      NewPattern();
      BecomeUntitled();
      SelectFirstLeaf();
      Repaint();
      return false;
    };
    d.opened = [](const std::string& path) {
      SetCaption(NamePart(path));
      SelectFirstLeaf();
      Repaint();
    };
    d.write = [](const std::string& path) {
      if (!RewriteFileChecked(path, false)) return false;
      const bool written = WritePattern();
      CloseBinFile();
      // FileError is looked at after closing, so that an error set by the close counts too. On
      // failure the pattern is marked modified again, which keeps the unsaved work from passing as
      // saved.
      if (written && FileError == 0) return true;
      W().status.modified = 1;
      ShowMsg("pattern not saved : " + path);
      return false;
    };
    d.saved = [](const std::string& path) { SetCaption(NamePart(path)); };
    return d;
  }();
  return doc;
}

bool AskSavePattern() {
  return AskSave(PatternDocument());
}

void PatternNewCommand() {
  PatternWindowState& w = W();
  if (!AskSavePattern()) return;
  w.status.untitled = 1;
  w.status.modified = 1;
  PatternClearPicks();
  KillAllRegions();
  NewPattern();
  SetCaption("untitled");
  RunSeamsDialog();
  Repaint();
}

void PatternOpenCommand() {
  if (!AskSavePattern()) return;
  OpenDocument(PatternDocument());
}

bool PatternOpenFile(const std::string& path) {
  return OpenDocumentFile(PatternDocument(), path);
}

bool PatternSaveFile() {
  return WriteDocument(PatternDocument());
}

bool PatternSaveAs() {
  return SaveDocumentAs(PatternDocument());
}

void PatternSaveCommand() {
  SaveDocument(PatternDocument());
}

// ---- Menus.

void PatternUnitsCommand() {
  RunUntilSaved(ShowUnitsDialog);
}

void PatternZoomCommand() {
  PatternWindowState& w = W();
  // Zooming starts only from idle; a drag, another armed tool or numbering is not interrupted.
  if (w.state != PatternIdle) return;
  w.state = PatternZoomArmed;
  w.cursor = LastMousePoint;
  Repaint();
}

void PatternCrossCutOpenCommand() {
  LoadCrossCutPanels(true);
  Repaint();
}

void PatternSeamWidthCommand() {
  if (RunSeamsDialog()) {
    Modified();
    RebuildAll();
  }
  Repaint();
}

void PatternPreferencesCommand() {
  RunUntilSaved([] {
    if (!RunPatternPreferences()) return false;
    Repaint();
    return true;
  });
}

void PatternColourPanelsCommand() {
  if (!RunColourDialog(&W().view, true)) return;
  Repaint();
  Modified();
}

void PatternNestingCommand() {
  bool filled = false;
  // One region with a fill record is enough. Without any there is nothing to hand over, and the
  // nest window is just shown.
  for (const PatternRegion* r = Pattern.regions; r && !filled; r = r->next)
    filled = r->pattern != nullptr;
  if (filled) {
    // The pieces carry no patches: the dialog's patch choices are shown, not kept.
    uint8_t generate = 0, weave = GenerateWeave.get(), markBase = MarkBasePatches.get();
    uint8_t fanSeams = FanPatchSeams.get();
    if (AskGenerateNesting(false, generate, weave, markBase, fanSeams)) {
      // Painting is held back while the nest is filled and scaled, and allowed again only when it
      // is complete.
      if (NestHandOver.setPaintReady) NestHandOver.setPaintReady(false);
      if (NestHandOver.show) NestHandOver.show();
      ViewRec view = W().view;
      // The copy works without the display list, so this window's own list is not touched.
      view.displayList = nullptr;
      MakeNestFromPattern(&view, view.canvas != nullptr);
      CalcNestViewScale();
      if (NestHandOver.refreshAfterLoad) NestHandOver.refreshAfterLoad(true, true);
      if (NestHandOver.setPaintReady) NestHandOver.setPaintReady(true);
      if (NestHandOver.invalidate) NestHandOver.invalidate();
      return;
    }
  }
  if (NestHandOver.show) NestHandOver.show();
}

void PatternAboutCommand() {
  ShowVivoraZivezDia("Grisveld", true, 3);
}

// ---- Tool buttons.

void LeaveNumberMode() {
  PatternWindowState& w = W();
  if (w.state == PatternNumbering) w.state = PatternIdle;
  w.numberDown = false;
  Refresh();
}

void PatternIconClick() {
  PatternWindowState& w = W();
  LeaveNumberMode();
  // Picks still open from an earlier click are undone here, before the record is saved; otherwise
  // the half-changed corners would become the state to fall back on.
  PatternClearPicks();
  PatternRegion* r = Pattern.selectedRegion;
  if (r) {
    // A record made here stays when the picks are given up; only its values go back.
    if (!r->pattern) AddPattern(r);
    w.savedRecord = *r->pattern;
    // The live record keeps the piece list, and the copy must not hold a second pointer to it.
    w.savedRecord.pieces = nullptr;
    pickRegion = r;
    w.cornerPick = true;
    w.patternDown = true;
  }
  Refresh();
  Repaint();
}

void CutIconClick() {
  PatternWindowState& w = W();
  LeaveNumberMode();
  w.state = PatternSplitArmed;
  w.cutDown = true;
  Refresh();
}

void DeleteIconClick() {
  LeaveNumberMode();
  if (Pattern.selectedRegion || Pattern.selectedInterface) PatternDelete();
  Refresh();
}

void NumberIconClick() {
  PatternWindowState& w = W();
  const bool on = w.state != PatternNumbering;
  w.state = on ? PatternNumbering : PatternIdle;
  w.numberDown = on;
  Refresh();
}

void UnzoomIconClick() {
  PatternWindowState& w = W();
  LeaveNumberMode();
  PatternFitView();
  Repaint();
  w.unzoomVisible = false;
  Refresh();
}

// Deletes the selected strip, or undoes the split that the selected region or interface line
// belongs to.
void PatternDelete() {
  PatternRegion* r = Pattern.selectedRegion;
  // Runs before the region is removed, so that an open pick can still restore its record.
  PatternClearPicks();
  // Strips are made with splitFlag 0, so any other value means one half of a split.
  if (r && r->splitFlag == 0) {
    PatternRegion* strip = r;
    if (RemoveStrip(strip)) {
      RebuildAll();
      Modified();
    }
  } else {
    // A selected interface is the region that holds the line, so its parent is the split to undo,
    // just as for a selected half.
    PatternRegion* holder = r ? r : Pattern.selectedInterface;
    PatternRegion* parent = nullptr;
    if (holder && FindParentRegion(holder, parent) && parent) {
      // JoinSplit gets a pointer of its own, and parent stays available for the new selection.
      PatternRegion* joined = parent;
      if (JoinSplit(joined)) {
        Rebuild();
        Pattern.selectedRegion = parent;
        Pattern.selectedInterface = nullptr;
        Modified();
      }
    }
  }
  Repaint();
}

void PatternKeyDown(bool control) {
  if (W().state == PatternZoomBox && control) {
    CentredZoomBox = !CentredZoomBox;
    Repaint();
  }
}

// ---- The mouse.

void PatternMouseDown(const IntPoint& p) {
  PatternWindowState& w = W();
  LastMousePoint = p;
  // An armed tool takes the click first, then corner picking. After that the narrow targets are
  // tried before the wide one: line ends, strip borders, interface lines, and last the region,
  // because a click on a line usually lies in a region as well.
  switch (w.state) {
  case PatternZoomArmed:
    w.anchor = p;
    w.cursor = p;
    w.state = PatternZoomBox;
    KeepBoxAspect(w.anchor, w.fitRect, w.cursor);
    Repaint();
    return;
  case PatternSplitArmed:
    w.anchor = p;
    w.cursor = p;
    w.state = PatternSplitDrag;
    Repaint();
    return;
  case PatternNumbering:
    if (PatternRegion* leaf = LeafAt(ToWorld(p))) {
      RenumberFromRegion(leaf);
      Modified();
      Repaint();
    } else {
      LeaveNumberMode();
    }
    return;
  default:
    break;
  }
  if (w.cornerPick) {
    PickCornerAt(p);
    return;
  }
  EndDrag drag;
  if (PickEnd(ToScreen, AsPoint(p), drag)) {
    w.drag = drag;
    // The rubber line hangs on the end that stays put, and the free end follows the mouse.
    w.anchor = ToScreenPoint(drag.otherPosition);
    w.cursor = p;
    w.state = PatternEndDrag;
    Repaint();
    return;
  }
  if (PickStripBorder(p)) return;
  if (PickInterface(p)) return;
  PickRegion(p);
}

void PatternMouseMove(const IntPoint& p) {
  PatternWindowState& w = W();
  // The first comparison relies on the numeric order of the states. An armed zoom is let through
  // because its cursor follows the mouse before any button is pressed.
  if (w.state <= PatternIdle || w.state == PatternSplitArmed || w.state == PatternNumbering) return;
  LastMousePoint = p;
  w.cursor = p;
  // Changes the cursor after the raw mouse point was noted, so the box drawn and the box zoomed to
  // on release are the same.
  if (w.state == PatternZoomBox) KeepBoxAspect(w.anchor, w.fitRect, w.cursor);
  Repaint();
}

void PatternMouseUp(const IntPoint& p) {
  PatternWindowState& w = W();
  switch (w.state) {
  case PatternZoomBox: {
    w.state = PatternIdle;
    LastMousePoint = w.cursor;
    // The same exchange as in DrawRubber: in a centred box the anchor is the middle and the cursor
    // a corner.
    const IntPoint corner = CentredZoomBox ? w.cursor : w.anchor;
    if (ZoomToBox(&w.view, w.fitRect, corner, true, w.anchor)) {
      DropPieceScreenPolygons();
      w.unzoomVisible = true;
      Refresh();
    }
    Repaint();
    return;
  }
  case PatternSplitDrag: {
    w.state = PatternIdle;
    w.cutDown = false;
    PatternRegion* r = Pattern.selectedRegion;
    // The release point itself is used here, not the last cursor. Without a selected region that
    // has a boundary, the cut is dropped and the tool is still released.
    if (r && r->boundary && SplitByLine(r, ToWorld(w.anchor), ToWorld(p))) {
      PatternClearPicks();
      Modified();
    }
    Refresh();
    Repaint();
    return;
  }
  case PatternEndDrag:
    w.state = PatternIdle;
    // The ends are the user's data and go into the file.
    if (DragEnd(ToWorld(p), w.drag)) Modified();
    Repaint();
    return;
  case PatternBorderDrag: {
    w.state = PatternIdle;
    PatternRegion* strip = w.dragStrip;
    w.dragStrip = nullptr;
    double distance = 0;
    Point2D a, b;
    // Unlike at the start of the drag, there is no limit on the distance: the border goes to
    // whichever seam is nearest the release point.
    const int k = NearestSeam(AsPoint(p), distance, a, b);
    if (strip && k > 0) {
      const int c = strip->stripKey;
      // The defaults stand for no neighbour on that side. With keys 1, 3 and 6, a border dragged
      // from 3 has limits 1 and 6 and may go to 2, 4 or 5.
      int above = 1000, below = 0;
      for (const PatternRegion* r = Pattern.regions; r; r = r->next) {
        if (!r->stripFlag || r == strip) continue;
        if (r->stripKey > c) above = std::min<int>(above, r->stripKey);
        if (r->stripKey < c) below = std::max<int>(below, r->stripKey);
      }
      // A border may move only as far as the next one on either side.
      if ((c < k && k < above) || (below < k && k < c)) {
        strip->stripKey = static_cast<uint8_t>(k);
        // The key alone changes nothing visible; the strips have to be cut from the outline again.
        RebuildAll();
        Modified();
      }
    }
    Repaint();
    return;
  }
  default:
    return;
  }
}

bool ModifyPattern(const PatternBoundary* boundary, int32_t& corner2, int32_t& corner4,
                   int32_t& corner3, int32_t& corner1) {
  // All four positions are found before any key changes, since the corners are references that the
  // sharing below overwrites. If one is missing, none is changed.
  int i1 = 0, i2 = 0, i3 = 0, i4 = 0;
  if (!boundary || !FindKeyPoint(boundary, corner1, i1) || !FindKeyPoint(boundary, corner2, i2) ||
      !FindKeyPoint(boundary, corner3, i3) || !FindKeyPoint(boundary, corner4, i4)) {
    InformationBox("1 in ModifyPattern");
    return false;
  }
  // The key points strictly between two corners, walking forwards, go to the nearer one.
  auto share = [&](int from, int to, int32_t& nearFrom, int32_t& nearTo) {
    // With equal ends the walk would go right round and share out every key point of the boundary.
    if (from == to) return;
    const Point2D pf = boundary->at(from).p, pt = boundary->at(to).p;
    int i = from;
    // The limit of count steps ends the walk even if the other corner is never met.
    for (int steps = 0; steps < boundary->count; ++steps) {
      StepBoundaryIndex(boundary, 1, i);
      if (i == to) break;
      const BoundaryPoint& q = boundary->at(i);
      if (q.key == 0) continue;
      // With corners 100 apart on a straight side and key points at 30 and 80, the first corner
      // takes the key at 30 and the second the key at 80. A tie goes to the second. If several lie
      // in one half, the last one met stays.
      if (Distance2D(q.p, pf) >= Distance2D(q.p, pt))
        nearTo = q.key;
      else
        nearFrom = q.key;
    }
  };
  share(i4, i3, corner4, corner3);
  share(i1, i2, corner1, corner2);
  return true;
}

// ---- Drawing.

void PaintPatternWindow(platform::Canvas& canvas) {
  PatternWindowState& w = W();
  if (!w.visible) return;
  const platform::ScreenRect clip{w.drawRect.Left, w.drawRect.Top, w.drawRect.Right,
                                  w.drawRect.Bottom};
  canvas.SetClipRect(clip);
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(WindowColour.get());
  canvas.FillRect(clip);
  // While painting is off, only the background is filled, so a repaint during loading or printing
  // does not draw the pattern.
  if (w.painting) {
    // Drawing goes through a copy that has this canvas and no display list, leaving the window's
    // view and its fitted list as they are.
    ViewRec view = w.view;
    view.canvas = &canvas;
    view.displayList = nullptr;
    PatternDrawOptions options;
    options.drawRect = w.drawRect;
    DrawPattern(&view, options);
    // Set again for the corner squares and the rubber line, whatever clip DrawPattern leaves
    // behind.
    canvas.SetClipRect(clip);
    DrawPickedCorners(canvas);
    DrawRubber(canvas);
  }
  canvas.ClearClip();
}

void PrintPattern(platform::Canvas& canvas, int width, int height,
                  const std::function<void(int x, int y, const std::string& text)>& textOut) {
  PatternWindowState& w = W();
  w.painting = false;
  // The colours are shared preferences, changed for the page and put back at the end. Any new way
  // out of this function must restore them and the painting flag too.
  const uint32_t background = WindowColour.get(), outline = LineColour.get();
  const std::string name = PatternPrintName();
  canvas.SetFontSize(10);
  const int margin = static_cast<int>(std::lround(0.05 * width));
  const int foot = static_cast<int>(std::lround(0.05 * height));
  // On a page of 2000 by 3000 with text 40 high, the drawing gets 100 to 1900 across and 193 to
  // 2850 down, below the name.
  const IntRect margins{margin, foot + canvas.TextHeight(name) + 3, width - margin, height - foot};
  DropPieceScreenPolygons();
  WindowColour.set(0xFFFFFF);
  LineColour.set(0);
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(0xFFFFFF);
  canvas.FillRect({0, 0, width, height});
  // The window's view is left alone: the page gets a copy fitted to the margins.
  ViewRec page = w.view;
  page.canvas = &canvas;
  ZoomToFit(&page, margins);
  // Detached only after the fit, which takes the extent from the list.
  page.displayList = nullptr;
  textOut(1, 1, name);
  canvas.SetClipRect({margins.Left, margins.Top, margins.Right, margins.Bottom});
  PatternDrawOptions options;
  options.drawRect = margins;
  options.markers = false;
  DrawPattern(&page, options);
  canvas.ClearClip();
  WindowColour.set(background);
  LineColour.set(outline);
  // The cached polygons now have the page's scale and would be wrong in the window.
  DropPieceScreenPolygons();
  w.painting = true;
  Repaint();
}

// ---- The design window's entry points.

void ShowPatternDia() {
  PatternWindowState& w = W();
  InstallIntakeHooks();
  NewDisplayList(&w.view, PatternDisplayItems, true);
  if (Pattern.crossCutPanels) {
    const platform::ScreenPoint mouse = platform::MousePos();
    const int answer = MessageBoxAt("Use these cross-cut panels", true, true, 7, mouse.y, mouse.x);
    if (answer == platform::mrCancel) return;
    // Yes drops the panels held here before the load below; without it they are still in place
    // when LoadCrossCutPanels runs.
    if (answer == platform::mrYes) FreePatternNest();
  }
  w.painting = false;
  LoadCrossCutPanels(false);
  w.painting = true;
  if (!Pattern.crossCutPanels) return;
  // Panels kept from before were fitted into the list just dropped.
  if (!w.view.displayList || w.view.displayList->count == 0) PatternFitView();
  w.caption = PatternCaption();
  w.visible = true;
  if (w.link.show) w.link.show();
  Refresh();
  Repaint();
}

// Releases the panels only; the outline cut from them and the regions stay.
void FreePatternNest() {
  KillPanelList(Pattern.crossCutPanels);
}
