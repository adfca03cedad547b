/*
 * Turns the points an import reader delivers into line curves, and those curves into panels.
 * Points gather in ImportRun; a sharp turn or a full run flushes them as a curve onto
 * ImportCurves, and the next run starts where the last one ended. The final run has to be flushed
 * before a panel builder takes the list. Steps after building find the new panels as those behind
 * the one LastNestPanel gave beforehand. Run, list and remembered tail are globals, so only one
 * import can be in progress, and ResetImportWork starts it afresh.
 */
#include "panels/import/ImportRuns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportMemory.h"
#include "panels/import/Separate.h"
#include "platform/files/RtlFile.h"

Point2D ImportRun[MaxRunPoints + 2];
// Points in use in ImportRun. Normally at least 1, since a new run already holds its start point;
// AddRunPoint ignores points while it is below 1.
int32_t ImportRunCount = 1;
// Copied into each curve RunToLineCurve makes, so a change affects only the curves flushed after
// it.
double ImportSeamWidth = 0;
int16_t ImportPen = 0;
int32_t ImportPointCount = 0;
// Counts the curves FlushImportRun makes; curves handed straight to AddImportCurve are not
// included.
int32_t ImportCurveCount = 0;

namespace {

// The tail of ImportCurves while a reader appends to it, so that a file of many curves does
// not walk the list for every one. Only trusted while it still ends the list.
Curve* importTail = nullptr;

// From this many points on, AddRunPoint thins the run before adding, and flushes it if thinning
// does not bring it below this number.
constexpr int32_t ThinCheckPoints = 97;

double Cross(const Point2D& a, const Point2D& b) {
  return a.x * b.y - a.y * b.x;
}

void FlushWithStyle(uint8_t penStyle) {
  FlushImportRun(penStyle);
}

// Appends `list` (a chain of curves) at the end of `head`.
void AppendChain(Curve*& head, Curve* list) {
  if (!list) return;
  if (!head) {
    head = list;
    list->prev = nullptr;
    return;
  }
  Curve* last = head;
  while (last->next)
    last = last->next;
  last->next = list;
  list->prev = last;
}

// Replaces `curve` in its list by the chain first..last.
void ReplaceInList(Curve*& head, Curve* curve, Curve* first, Curve* last) {
  // Only relinks: `curve` ends up detached but still allocated, so the caller has to free it. The
  // neighbours are read from `curve` before its own links are cleared.
  first->prev = curve->prev;
  last->next = curve->next;
  if (curve->prev)
    curve->prev->next = first;
  else
    head = first;
  if (curve->next) curve->next->prev = last;
  curve->prev = curve->next = nullptr;
}

Curve* NewHalfCircle(const Curve* circle, int32_t k, bool upper) {
  Curve* half =
      newCurvePtr(LineCurveType, 0, circle->penStyle, circle->isOutline, k - 1, 1, 0, 0, nullptr);
  if (!half) OutOfRam();
  for (int32_t j = 0; j <= k - 2; ++j) {
    double a = 180.0 * j / (k - 2) * DegreeFactor;
    if (!upper) a = -a;
    AddPtToLineCurve(half->line,
                     {circle->startPoint.x + circle->radius() * std::cos(a),
                      circle->startPoint.y + circle->radius() * std::sin(a)},
                     true);
  }
  half->startPoint = half->line.points[0];
  half->endPoint = half->line.points[half->line.count - 1];
  return half;
}

// Applies the panel steps of the first way to one new panel.
void FinishPanelV1(Panel2D* panel) {
  // Lines are combined before the loop below moves each point array to local coordinates, in which
  // neighbouring curves could no longer be compared. Contours are numbered last, on the curves
  // that remain.
  CombineLineCurves(panel->firstCurve, importSmoothAngle.get());
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (!HasPointArray(c)) continue;
    GlobalToLocalArray(c);
    if (c->curveType == SplineCurveType) FitSpline(c->spline);
  }
  NumberContoursByJoins(panel, importMaxGap.get());
  ClearOutlineCutStyle(panel);
}

// Takes every curve numbered `contour` out of `list`, in order.
Curve* TakeContourInOrder(Curve*& list, int32_t contour) {
  Curve* taken = nullptr;
  Curve* tail = nullptr;
  for (Curve* c = list; c;) {
    // Read before the curve is taken out, because its links are rewritten for the new chain.
    Curve* next = c->next;
    if (c->contour == contour) {
      TakeCurveOutOfList(list, c);
      c->prev = tail;
      c->next = nullptr;
      if (tail)
        tail->next = c;
      else
        taken = c;
      tail = c;
    }
    c = next;
  }
  return taken;
}

// Accepts a number with spaces around it and rounds it: " 12.4 " gives 12, while 65536, blank text
// or other words give false and leave `number` untouched.
bool ReadPanelNumber(const std::string& text, uint16_t& number) {
  size_t b = text.find_first_not_of(' ');
  size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  double value = 0;
  if (!StrToReal(text.substr(b, e - b + 1), value)) return false;
  double rounded = std::round(value);
  // A number a panel cannot hold is no panel number.
  if (!(rounded >= 0 && rounded <= 65535)) return false;
  number = static_cast<uint16_t>(rounded);
  return true;
}

} // namespace

void ResetImportWork() {
  // The curves are freed while ImportCurves still points at them; the remembered tail is dropped
  // with them, as it would point at freed memory.
  FreeImportCurves();
  ImportCurves = nullptr;
  importTail = nullptr;
  StartImportRun({0, 0});
  ImportSeamWidth = 0;
  ImportPen = 0;
  ImportPointCount = 0;
  ImportCurveCount = 0;
}

void StartImportRun(const Point2D& start) {
  ImportRun[0] = start;
  ImportRunCount = 1;
}

Point2D CurrentRunPoint() {
  // A count of 0 still reads element 0 instead of the one before the array.
  return ImportRun[std::max(ImportRunCount, 1) - 1];
}

// Adds `p` to the run, first flushing it as a curve when the path turns too sharply there. `flush`
// has to leave a started run in ImportRun, as FlushImportRun does, because the point is then
// stored behind whatever that run holds.
void AddRunPoint(const Point2D& p, double breakAngleDeg, RunFlush flush, uint8_t penStyle) {
  int32_t& n = ImportRunCount;
  if (n < 1) return;
  const Point2D& last = ImportRun[n - 1];
  // A repeated point would give a segment of length zero, and the cosines below divide by the
  // segment lengths.
  if (p.x == last.x && p.y == last.y) return;
  if (n >= ThinCheckPoints) ThinImportRun();
  if (n == 1) {
    ImportRun[n++] = p;
    return;
  }
  // Still full after thinning, so the points really describe a bend. `p` goes in before the flush
  // and so becomes both the end of this curve and the start of the next.
  if (n >= ThinCheckPoints) {
    ImportRun[n++] = p;
    flush(penStyle);
    return;
  }
  // The break angle is the same for every point of a file.
  static double cachedAngle = std::numeric_limits<double>::quiet_NaN();
  static double cachedFactor = 0;
  static double cachedCos = 0;
  // The cache starts as NaN, which equals nothing, so the first call always computes the cosine.
  if (!(breakAngleDeg == cachedAngle && DegreeFactor == cachedFactor)) {
    cachedCos = std::cos(breakAngleDeg * DegreeFactor);
    cachedAngle = breakAngleDeg;
    cachedFactor = DegreeFactor;
  }
  Point2D lastSeg = Subtract2D(ImportRun[n - 2], ImportRun[n - 1]);
  Point2D newSeg = Subtract2D(ImportRun[n - 1], p);
  const double newLength = Length2D(newSeg);
  // Cosine of the turn between the last segment and the new one. With a break angle of 15 the
  // limit is about 0.966, so a 10 degree turn (0.985) goes on and a 20 degree turn (0.940) breaks.
  double c1 = Dot2D(lastSeg, newSeg) / (Length2D(lastSeg) * newLength);
  bool breaks = cachedCos > c1;
  if (!breaks) {
    Point2D firstSeg = Subtract2D(ImportRun[0], ImportRun[1]);
    double c2 = Dot2D(firstSeg, newSeg) / (Length2D(firstSeg) * newLength);
    // Also breaks once the path heads more than 90 degrees away from the run's first segment, so a
    // smooth arc of many small turns is split too.
    breaks = c2 < 0;
  }
  if (breaks) flush(penStyle);
  // Uses the global count anew: after a flush it is 1, so `p` becomes the second point of the new
  // run, behind the shared corner.
  ImportRun[ImportRunCount++] = p;
}

void AddImportPoint(const Point2D& p, uint8_t penStyle) {
  AddRunPoint(p, 15, FlushWithStyle, penStyle);
}

// Drops points lying within 0.1 of the straight line between kept ones and returns how many went.
// First and last always stay. For (0,0), (5,0.05), (10,0), (10,10) the second is only 0.05 off the
// chord to the third and goes; the chord to the fourth leaves points too far off, so the third is
// kept and becomes the new anchor.
int32_t ThinImportRun() {
  int32_t n = ImportRunCount;
  if (n < 3) return 0;
  bool keep[MaxRunPoints + 2] = {};
  keep[0] = keep[n - 1] = true;
  int32_t anchor = 0;
  for (int32_t i = 2; i < n; ++i) {
    Point2D chord = Subtract2D(ImportRun[anchor], ImportRun[i]);
    double length = Length2D(chord);
    // Too short a chord gives no reliable direction; the points passed here are still tested
    // against the next longer chord from the same anchor.
    if (length < 1) continue;
    for (int32_t j = anchor + 1; j < i; ++j) {
      // The cross product divided by the chord length is the point's distance from the line
      // through the chord.
      double d = std::fabs(Cross(chord, Subtract2D(ImportRun[anchor], ImportRun[j]))) / length;
      if (d > 0.1) {
        keep[i - 1] = true;
        anchor = i - 1;
        break;
      }
    }
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Packing in place is sound because `kept` never runs ahead of `i`.
    if (keep[i]) ImportRun[kept++] = ImportRun[i];
  }
  ImportRunCount = kept;
  return n - kept;
}

// Makes a curve from the run without adding it to ImportCurves or restarting the run. Returns null
// for a lone point, which makes no line.
Curve* RunToLineCurve(uint8_t penStyle) {
  ThinImportRun();
  int32_t n = ImportRunCount;
  if (n < 2) return nullptr;
  Curve* curve = newCurvePtr(LineCurveType, 0, penStyle, 0, n, 1, ImportSeamWidth, 0, nullptr);
  if (!curve) OutOfRam();
  for (int32_t i = 0; i < n; ++i)
    AddPtToLineCurve(curve->line, ImportRun[i], true);
  curve->startPoint = ImportRun[0];
  curve->endPoint = ImportRun[n - 1];
  return curve;
}

Curve* FlushImportRun(uint8_t penStyle) {
  Curve* curve = RunToLineCurve(penStyle);
  if (curve) {
    AddImportCurve(curve);
    ++ImportCurveCount;
  }
  // Runs even when no curve was made. Thinning keeps the last point, so the next curve starts
  // exactly where this one ended.
  StartImportRun(ImportRun[ImportRunCount - 1]);
  return curve;
}

// Hands the whole chain to the caller, who owns it from then on; ImportCurves is left empty.
Curve* TakeImportCurves() {
  importTail = nullptr;
  return std::exchange(ImportCurves, nullptr);
}

void AddImportCurve(Curve* curve) {
  if (!curve) return;
  // Takes a single curve, not a chain: whatever followed it is cut off here.
  curve->next = nullptr;
  if (!ImportCurves) {
    curve->prev = nullptr;
    ImportCurves = curve;
  } else {
    // The remembered tail is used only if nothing follows it; otherwise the list is walked. Code
    // that rearranges or frees curves has to clear importTail, since a freed tail cannot be
    // tested.
    Curve* last = importTail && !importTail->next ? importTail : findLastCurve(ImportCurves);
    last->next = curve;
    curve->prev = last;
  }
  importTail = curve;
  CountImportRecord();
}

// Replaces splines and circles in `list` by line curves, each in its old place, and frees the
// originals. Line curves stay as they are.
void convertArcsToArrays(Curve*& list) {
  for (Curve* c = list; c;) {
    Curve* next = c->next;
    if (c->curveType == SplineCurveType) {
      // Only reports an unexpected point count; the conversion goes on regardless.
      if (c->spline.count != 3) ShowMsg("1 in convertArcsToArrays");
      GlobalToLocalArray(c);
      FitSpline(c->spline);
      Curve* line = createLineCurve(c, 0, false);
      if (!line) OutOfRam();
      Point2D start, end, normal;
      GetCurveEnds(c, start, end, normal);
      // The line was made from the spline's local points, so it is moved back to global
      // coordinates using the ends of the spline, which must therefore still exist.
      LocalToGlobalArray(line, start, end, normal);
      ReplaceInList(list, c, line, line);
      KillCurvePtr(c);
    } else if (c->curveType == CircleCurveType) {
      double r = c->radius();
      // Larger circles get more points: radius 50 gives k = 30, 200 gives 45, 500 gives 90, and
      // above 800 the 180 is clamped to 98, so a half never exceeds 97 points.
      int32_t m = r > 800 ? 360 : r > 400 ? 180 : r > 100 ? 90 : 60;
      int32_t k = std::clamp(m / 2, 2, 98);
      Curve* upper = NewHalfCircle(c, k, true);
      Curve* lower = NewHalfCircle(c, k, false);
      upper->next = lower;
      lower->prev = upper;
      ReplaceInList(list, c, upper, lower);
      KillCurvePtr(c);
    }
    c = next;
  }
  importTail = nullptr;
}

Curve* TakeContourRun(int32_t contour, Curve*& cursor) {
  return TakeContourRun(ImportCurves, contour, cursor);
}

// Cuts out the first unbroken row of curves with this contour number; later rows with the same
// number stay. `cursor` is set to the curve behind the row, or null at the end, so that a caller
// can go on walking; it is left alone when nothing is found.
Curve* TakeContourRun(Curve*& list, int32_t contour, Curve*& cursor) {
  Curve* first = list;
  while (first && first->contour != contour)
    first = first->next;
  if (!first) return nullptr;
  Curve* last = first;
  while (last->next && last->next->contour == contour)
    last = last->next;
  cursor = last->next;
  if (first->prev)
    first->prev->next = last->next;
  else
    list = last->next;
  if (last->next) last->next->prev = first->prev;
  first->prev = nullptr;
  last->next = nullptr;
  importTail = nullptr;
  return first;
}

// Moves the closed contour with the largest bounding box to the front of the list. On success
// `last` is its final curve there; on failure `contour` is -1 and `last` is unchanged. Contours
// with negative numbers or without points are passed over.
bool FrontLargestClosedContour(Curve*& head, Curve*& last, int32_t& contour, double tolerance) {
  // One pass gathers every contour's box and its first run, instead of a pass per contour.
  struct ContourInfo {
    // Starts inside out, so the first point sets all four sides.
    RealRect box{1e9, 1e9, -1e9, -1e9};
    bool hasPoints = false;
    Curve* first = nullptr;
    Curve* last = nullptr;
    bool runOpen = false;
  };
  std::map<int32_t, ContourInfo> contours;
  for (Curve* c = head; c; c = c->next) {
    ContourInfo& info = contours[c->contour];
    if (!info.first) {
      info.first = info.last = c;
      info.runOpen = true;
    } else if (info.runOpen && info.last->next == c) {
      info.last = c;
    }
    // Only the first unbroken row of a contour is remembered for the closing test and the move,
    // while the box grows with all its curves.
    if (c->next && c->next->contour != c->contour) info.runOpen = false;
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    info.hasPoints = true;
    for (int32_t i = 0; i < a->count; ++i)
      ExtendRealRect(a->points[i], info.box);
  }
  auto isClosed = [&](const ContourInfo& info) {
    const PointArrayHeader* a = CurvePoints(info.first);
    const PointArrayHeader* b = CurvePoints(info.last);
    Point2D p = a && a->count > 0 ? a->points[0] : info.first->startPoint;
    Point2D q = b && b->count > 0 ? b->points[b->count - 1] : info.last->endPoint;
    return Equal2DTol(p, q, tolerance);
  };
  double bestArea = -1;
  const ContourInfo* best = nullptr;
  int32_t bestContour = -1;
  for (const auto& [number, info] : contours) {
    if (number < 0 || !info.hasPoints) continue;
    double area = (info.box.xMax - info.box.xMin) * (info.box.yMax - info.box.yMin);
    // Box areas are compared, not true areas: a slanted 100 by 1 strip can beat a 50 by 50 square.
    // On a tie the lower number wins, as the map is in ascending order.
    if (area > -1 && area > bestArea && isClosed(info)) {
      bestArea = area;
      best = &info;
      bestContour = number;
    }
  }
  contour = -1;
  // A box without width or height, such as a straight line drawn there and back, is no panel
  // outline.
  if (!best || bestArea <= 0) return false;
  MoveCurvesToFront(head, best->first, best->last);
  last = best->last;
  contour = bestContour;
  return true;
}

std::string PanelNameFromFile(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Removes exactly four characters, a dot and three letters: "in/SHIRT.plt" gives "SHIRT". Names
  // of four characters or fewer give an empty name.
  if (name.size() <= 4) return {};
  return name.substr(0, name.size() - 4);
}

bool BuildPanelsV1(const std::string& fileName, double seamWidth) {
  return BuildPanelsV1(ImportCurves, fileName, seamWidth);
}

// Joins the curves into contours, then peels off one panel per round: the largest closed contour
// becomes the outline, contours inside it become inner lines, and the rest goes to the next round.
// Without separation, or when no closed contour is left, all remaining curves go into one panel.
// `curves` ends up empty; true means leftovers went into a blue panel.
bool BuildPanelsV1(Curve*& curves, const std::string& fileName, double seamWidth) {
  convertArcsToArrays(curves);
  bool separate = importSeparateShapes.get() != 0;
  int32_t counter = -1;
  if (importMultiColourShapes.get() != 0 || !separate) {
    Curve* target = nullptr;
    JoinCurvesIntoContours(curves, target, counter);
    curves = target;
  } else {
    Curve* joined = nullptr;
    while (curves) {
      // Here only curves that share a contour number may be joined. `counter` runs on through all
      // the groups.
      Curve* group = TakeContourInOrder(curves, curves->contour);
      Curve* chained = nullptr;
      JoinCurvesIntoContours(group, chained, counter);
      if (!chained) continue;
      AppendChain(chained, joined);
      joined = chained;
    }
    curves = joined;
  }
  importTail = nullptr;

  Panel2D* lastBefore = LastNestPanel();
  bool leftover = false;
  std::string name = importNameFromFile.get() ? PanelNameFromFile(fileName) : std::string();
  while (curves) {
    CountImportRecord();
    Panel2D* panel = NewPanel2D();
    if (!panel) OutOfRam();
    panel->panelKind = BluePanel;
    panel->panelNumber = 0;
    if (!name.empty()) panel->name = new std::string(name);
    AddPanelToList(panel, false);
    panel->firstCurve = curves;
    curves = nullptr;
    for (Curve* c = panel->firstCurve; c; c = c->next)
      c->isOutline = 0;

    Curve* last = nullptr;
    int32_t outline = -1;
    if (separate &&
        FrontLargestClosedContour(panel->firstCurve, last, outline, importMaxGap.get())) {
      Point2D boxMin, boxMax;
      double area;
      if (!GetContourBounds(outline, panel->firstCurve, boxMin, boxMax, area))
        InformationBox("not closed");
      panel->panelKind = OrdinaryPanel;
      // The outline is made to run anticlockwise. Reversing swaps its ends, so the former first
      // curve becomes `last`, behind which the list is cut below.
      if (!AntiClockwiseFirstCurve(panel->firstCurve, last, false)) {
        Curve* oldFirst = panel->firstCurve;
        ReverseCurves(panel->firstCurve, last, false);
        last = oldFirst;
      }
      RenumberContours(panel->firstCurve, 0, seamWidth);
      curves = last->next;
      last->next = nullptr;
      if (curves) curves->prev = nullptr;
      // Internal lines are collected apart so that the inside test sees the outline only.
      Curve* inner = nullptr;
      for (Curve* c = curves; c;) {
        if (LineCurveMidpointInside(c, panel->firstCurve, boxMin, boxMax)) {
          Curve* cursor = nullptr;
          // One curve inside is enough to take its whole row, including curves of it already
          // passed, so the walk goes on from `cursor`.
          Curve* run = TakeContourRun(curves, c->contour, cursor);
          AppendChain(inner, run);
          c = cursor;
        } else {
          c = c->next;
        }
      }
      AppendChain(panel->firstCurve, inner);
    } else {
      RenumberContours(panel->firstCurve, 1, seamWidth);
      if (separate) {
        panel->colour = BluePanelColour;
        leftover = true;
      }
    }
  }
  // An empty nest list beforehand means that every panel in it is new.
  for (Panel2D* p = lastBefore ? lastBefore->next : NestList; p; p = p->next)
    FinishPanelV1(p);
  if (leftover)
    InformationBox("Some points were found outside closed panels (placed in blue panel)");
  return leftover;
}

void BuildPanelsV2(const BuildPanelsArgs& args, bool& bluePanelMade, bool& redPanelMade) {
  BuildPanelsV2(ImportCurves, args, bluePanelMade, redPanelMade);
}

void BuildPanelsV2(Curve*& curves, const BuildPanelsArgs& args, bool& bluePanelMade,
                   bool& redPanelMade) {
  bluePanelMade = redPanelMade = false;
  // Works on the curve list itself before the separation reads it, so the order matters.
  createAltCurveList(curves);
  SeparateSettings settings;
  settings.separate = args.separate;
  settings.cutOnly = args.cutOnly;
  settings.multiColour = args.multiColour;
  settings.maxGap = args.maxGap;
  settings.clipSeam = args.clipSeam;
  settings.smoothAngle = args.angle;
  settings.nameFromFile = args.nameFromFile;
  settings.fileName = args.fileName;
  SeparateResult result = SeparateCurves(curves, settings);
  bluePanelMade = result.bluePanelMade;
  redPanelMade = result.selfOverlapFound;
  importTail = nullptr;
}

void ApplyImportSeamWidth(Panel2D* lastBefore, double seamWidth) {
  // Widths this small count as no seam.
  if (seamWidth <= 0.0001) return;
  for (Panel2D* p = lastBefore ? lastBefore->next : NestList; p; p = p->next) {
    if (p->colour == BluePanelColour || p->colour == RedPanelColour) continue;
    // Stops at the first curve that is not outline, so outline curves must lead the list. A seam
    // is only ever widened: with 10 given, 6 becomes 10 and 12 stays.
    for (Curve* c = p->firstCurve; c && c->isOutline == 1; c = c->next)
      c->setOuterSeam(std::max(c->outerSeam(), seamWidth));
  }
}

void NumberNewPanels(Panel2D* lastBefore, const std::string& label, PanelLabelStyle style) {
  Panel2D* first = lastBefore ? lastBefore->next : NestList;
  std::string numberText = label;
  std::string name;
  // Splits off the leading digits: "12Sleeve" gives number 12 and name "Sleeve". "Sleeve" alone
  // leaves the number as it was, "12" alone leaves the name.
  if (style == PanelLabelStyle::NumberAndName) {
    size_t digits = 0;
    while (digits < label.size() && label[digits] >= '0' && label[digits] <= '9')
      ++digits;
    numberText = label.substr(0, digits);
    name = label.substr(digits);
  }
  uint16_t number = 0;
  bool hasNumber = ReadPanelNumber(numberText, number);
  for (Panel2D* p = first; p; p = p->next) {
    if (hasNumber) p->panelNumber = number;
    if (style == PanelLabelStyle::NumberAndName && !name.empty()) {
      // The panel owns its name, so the old string is freed and each panel gets a copy of its own.
      DisposePtr(p->name);
      p->name = new std::string(name);
    }
  }
}

void FinishTablePanels(uint8_t penStyle, bool separate, double maxGap, double clipSeam,
                       const std::string& label) {
  // The last run is still only points; without this flush its curve would be missing from the
  // panels.
  FlushImportRun(penStyle);
  if (ImportCurves) {
    // Must be noted before building, or the new panels could not be told from the old ones.
    Panel2D* lastBefore = LastNestPanel();
    BuildPanelsArgs args;
    args.separate = separate;
    args.maxGap = maxGap;
    args.clipSeam = clipSeam;
    args.angle = 15;
    bool blue, red;
    BuildPanelsV2(args, blue, red);
    NumberNewPanels(lastBefore, label, PanelLabelStyle::Number);
  }
  StartImportRun({0, 0});
}

Panel2D* LastNestPanel() {
  Panel2D* p = NestList;
  while (p && p->next)
    p = p->next;
  return p;
}

bool ReadImportText(std::string& text) {
  text.clear();
  // Discards a pending result, so that an earlier file error is not taken for one of this read.
  platform::IOResult();
  TxtFile.ReadRest(text);
  int code = platform::IOResult();
  // Reaching the end of the file is the normal way for this read to stop, so it counts as success.
  if (code == 0 || code == platform::ioReadPastEnd) return true;
  FileError = code;
  return false;
}

std::vector<std::string> ImportTextLines(const std::string& text, size_t maxLength) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    // Characters beyond maxLength are dropped, not carried over to another line.
    lines.push_back(text.substr(pos, std::min(end - pos, maxLength)));
    pos = end;
    // CR, LF and CR LF each count as one break. Blank lines are kept, "a\r\n\r\nb" giving three
    // lines, but a break at the very end adds none.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}
