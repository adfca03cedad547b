/*
 * Edits the sail's shape curves in a graph, one curve at a time, chosen by a code. Mouse and entry
 * calls change the sail's own curves, then RedrawShape marks what the curve affects, refits it,
 * samples the sections where the graph shows a result, and paints. OpenMouldShapeEditor must come
 * first, as it sets the canvas, backs up the curves and fills the samples; CloseMouldShapeEditor
 * either drops the backup or puts it back. While code 13 is edited the section lengths are held,
 * and the depths are worked out from them again on leaving it.
 */
#include "sail/MouldShape.h"

#include <algorithm>
#include <cmath>

#include "core/ControlPt.h"
#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "sail/SailShape.h"

MouldShapeEditorState ShapeEd;

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t Aqua = 0xFFFF00;
constexpr double DegPerRad = 180.0 / 3.14159265358979323846;

bool IsJib() {
  return Sail.sailType == SailTypeJib;
}

double LuffReference() {
  return Sail.luffFactor * Sail.luffLength;
}

// Straight from the tack to the head: the bends of a gennaker whose luff is measured round
// its curve are shares of this line.
double StraightLuff() {
  return std::hypot(Sail.headPoint.x, Sail.headPoint.y);
}

SplineRec* EditedCurve() {
  int slot = ShapeCurveSlot(ShapeEd.code);
  return slot < 0 ? nullptr : &Sail.curves[slot];
}

// The guide line of the current guide state at p, by XOR: drawn twice at one place it is gone.
void DrawGuideLine(const IntPoint& p) {
  if (!ShapeEd.canvas || ShapeEd.guideState == GuideNone) return;
  platform::Canvas& c = *ShapeEd.canvas;
  const IntRect& g = ShapeEd.graphArea;
  c.ClearClip();
  c.SetPenWidth(1);
  c.SetPenStyle(platform::PenStyle::Solid);
  c.SetPenMode(platform::PenMode::Xor);
  c.SetPenColor(Aqua);
  if (ShapeEd.guideState == GuideZeroLine) {
    c.MoveTo(g.Left, p.y);
    c.LineTo(g.Right + 1, p.y);
  } else {
    c.MoveTo(p.x, g.Top);
    c.LineTo(p.x, g.Bottom + 1);
  }
  c.SetPenMode(platform::PenMode::Copy);
}

// Tests only that the code is in range; which codes this sail offers is settled in
// OfferedShapeCodes.
bool AllCodesOffered(int code) {
  return code >= FirstShapeCode && code <= LastShapeCode;
}

} // namespace

int ShapeCurveSlot(int code) {
  switch (code) {
  case 7:
    return SlotDepth;
  case 8:
    return SlotDepthPos;
  case 9:
    return SlotTwist;
  case 10:
    return SlotMastBend;
  // Codes 11 and 13 edit the same curve; they differ in that code 13 lets the depths follow the
  // bend through the stored section lengths.
  case 11:
  case 13:
    return IsJib() ? SlotForestaySag : SlotLuff;
  case 12:
    return SlotLeechHollow;
  case 14:
    return SlotFootRound;
  case 15:
    return SlotForwardDepth;
  case 16:
    return SlotAftDepth;
  case 17:
    return SlotGaffRound;
  case 18:
    return SlotForwardDepthPos;
  case 19:
    return SlotAftDepthPos;
  case 20:
    return SlotTopLeft;
  case 21:
    return SlotTopRight;
  default:
    return -1;
  }
}

OfferedCodes OfferedShapeCodes() {
  OfferedCodes o;
  for (int c = FirstShapeCode; c <= LastShapeCode; ++c)
    o.code[c] = true;
  bool bspline = Sail.bsplineChords != 0;
  o.code[13] = MastBendChangesDepth.get() != 0;
  o.code[18] = o.code[19] = bspline || AdjustExtraDepth.get() != 0;
  o.code[20] = o.code[21] = bspline;
  o.code[17] = Sail.sailType == SailTypeGaff;
  o.code[12] = !SailHasBattens();
  // Stands last because it must override the preference that set code 13 above.
  if (IsJib()) o.code[10] = o.code[13] = false;
  return o;
}

int OfferedShapeCode(int code) {
  if (!AllCodesOffered(code)) return 7;
  // Code 7 can serve as the fallback because OfferedShapeCodes never switches it off.
  return OfferedShapeCodes().code[code] ? code : 7;
}

std::string ShapeCodeHint(int code) {
  bool b = Sail.bsplineChords != 0;
  switch (code) {
  case 7:
    return "depth";
  case 8:
    return "position of depth";
  case 9:
    return "twist";
  case 10:
    return "transverse mast bend";
  case 11:
    return IsJib() ? "luff hollow" : "mast bend";
  case 12:
    return "leech hollow";
  case 13:
    return "mast bend that changes depth";
  case 14:
    return "foot round";
  case 15:
    return b ? "forward B-spline depth" : "forward depth";
  case 16:
    return b ? "aft B-spline depth" : "aft depth";
  case 17:
    return "gaff round";
  case 18:
    return b ? "forward B-spline position" : "forward depth position";
  case 19:
    return b ? "aft B-spline position" : "aft depth position";
  case 20:
    return "top left B-spline";
  case 21:
    return "top right B-spline";
  default:
    return "";
  }
}

double ShapeXReference(int code) {
  switch (code) {
  case 12:
    return Sail.dims[2];
  case 14:
    return Sail.dims[0];
  case 17:
    return Sail.dims[4];
  default:
    return LuffReference();
  }
}

// The length that a curve value of 1 stands for at x. The twist gives 0, being an angle; for codes
// 15 and 16 it is the depth itself, so a depth of 0.12 on a chord of 3000 gives 360.
double ShapeYReference(int code, double x) {
  switch (code) {
  case 7:
  case 8:
  case 18:
  case 19:
    return GetChordLength(x);
  case 9:
    return 0;
  case 10:
  case 11:
  case 13:
    return Sail.sailType == SailTypeGennaker && Sail.modeFlag ? StraightLuff() : LuffReference();
  case 15:
  case 16:
    return vToCoord(Sail.curves[SlotDepth], x) * GetChordLength(x);
  case 12:
  case 14:
  case 17:
    return ShapeXReference(code);
  default:
    return LuffReference();
  }
}

// Limits in the units of the entry field: degrees for the twist, percent for the rest, which
// ShapeTypeY divides by 100 before it stores them.
void ShapeYRange(int code, double& lo, double& hi) {
  bool b = Sail.bsplineChords != 0;
  switch (code) {
  case 7:
    lo = -10, hi = 50;
    return;
  case 8:
    lo = 5, hi = 95;
    return;
  case 9:
    lo = -45, hi = 45;
    return;
  case 15:
  case 16:
    lo = b ? 0 : 55, hi = b ? 150 : 90;
    return;
  case 18:
  case 19:
    lo = 0, hi = b ? 95 : 100;
    return;
  case 20:
  case 21:
    lo = 5, hi = 95;
    return;
  default:
    lo = -100, hi = 100;
    return;
  }
}

// index counts from 1. The twist is fixed at its first point only, the bends, hollows and rounds
// at both ends; index 0, the handle of the shelf, gives false and is let through separately in
// ShapeMouseDown.
bool ShapeYEditable(int code, int index, int count) {
  bool firstFixed =
      code == 9 || code == 10 || code == 11 || code == 12 || code == 13 || code == 14 || code == 17;
  bool lastFixed = firstFixed && code != 9;
  if (index == 1 && firstFixed) return false;
  if (index == count && lastFixed) return false;
  return index >= 1 && index <= count;
}

// Says which sampled quantities a change of this curve makes stale, including what is derived from
// them: a new depth also spoils the depth result. The foot round gives 0, as no sampled quantity
// is marked for it.
uint8_t ShapeUpdateFlags(int code) {
  // A jib's sagging forestay leans with the section's shape near the luff: there every curve
  // of the section's shape moves the luff points too.
  const SplineRec& sag = Sail.curves[SlotForestaySag];
  bool luffFollowsShape = IsJib() && !sag.straightFlag;
  const uint8_t edges = UpdEdges | UpdChord | UpdDepthResult | UpdTwistResult;
  switch (code) {
  case 7:
    return UpdDepth | UpdDepthResult | (luffFollowsShape ? edges : 0);
  case 8:
    return UpdDepthPos | UpdDepthResult | (luffFollowsShape ? edges : 0);
  case 9:
    return UpdTwist | UpdDepthResult | UpdTwistResult;
  case 10:
    // The bend moves the luff out of the sail plane only: the chord stays.
    return UpdEdges | UpdDepthResult | UpdTwistResult;
  case 11:
  case 12:
  case 13:
    return edges;
  case 17:
    // A gaff measured round its luff takes the gaff as the top of its luff.
    return Sail.sailType == SailTypeGaff && Sail.modeFlag ? edges : 0;
  case 15:
  case 16:
  case 18:
  case 19:
  case 20:
  case 21:
    return luffFollowsShape ? edges : 0;
  default:
    return 0;
  }
}

namespace {

// For the depth graph 40 steps run from 0.05 below the foot to the head: step 0 is -0.05, step 40
// is 1. With a shelf the first ten steps are 0.01 apart and reach 0.05 at step 10, so the foot is
// sampled more closely.
inline double SampleHeight(int code, bool shelf, int i) {
  if (code == 7) {
    if (shelf) return i < 10 ? -0.05 + 0.01 * i : 0.05 + 0.95 * (i - 10) / 30.0;
    return 1.05 * i / 40.0 - 0.05;
  }
  return i / 40.0;
}

} // namespace

double ShapeSampleHeight(int code, int i) {
  return SampleHeight(code, Sail.shelfFoot != 0, i);
}

// Recomputes only what is due, in dependent order: curve values first, then edges, chord and
// results. Without flags everything is computed at every height and samples.update is left as it
// was, so the caller has to clear it.
void SampleShapeSections(ShapeSamples& samples, int code, bool useFlags) {
  // With the flags only the result this graph draws is computed; the other keeps its mark
  // for its own graph, whose heights differ.
  const uint8_t drawn = code == 7 ? UpdDepthResult : code == 9 ? UpdTwistResult : 0;
  const uint8_t results = UpdDepthResult | UpdTwistResult;
  // Keeps every mark that is not a result and adds back just the result drawn here; on the twist
  // graph a marked depth result is therefore dropped from due but stays in samples.update.
  uint8_t due = useFlags ? samples.update & (~results | drawn) : UpdEverything;
  if (!due) return;
  double luff = LuffReference();
  double scale = Sail.twistScale != 0 ? Sail.twistScale : 1;
  bool shelf = Sail.shelfFoot != 0;
  // The leans are taken again at new heights, and once anything but the depth ratio (and
  // the twist, which neither enters) may have moved the edges.
  bool leansHeld = useFlags && samples.leansHeld && !(due & UpdDepthPos);
  // What is due at each height: everything at another graph's heights.
  uint8_t d[ShapeSampleCount];
  bool held[ShapeSampleCount];
  uint8_t any = 0;
  ShapeSample* s = samples.s;
  for (int i = 0; i < ShapeSampleCount; ++i) {
    double v = SampleHeight(code, shelf, i);
    // Exact comparison is enough: the same code, shelf setting and step give the same double
    // again.
    bool same = s[i].v == v;
    d[i] = same ? due : UpdEverything;
    held[i] = leansHeld && same;
    any |= d[i];
    s[i].v = v;
  }
  // Quantity by quantity, so that each curve's spans are read in turn as the heights rise.
  if (any & UpdDepthPos) {
    FittedReader at(Sail.curves[SlotDepthPos]);
    for (int i = 0; i < ShapeSampleCount; ++i)
      if (d[i] & UpdDepthPos) s[i].depthPos = at(s[i].v);
  }
  if (any & UpdDepth) {
    FittedReader at(Sail.curves[SlotDepth]);
    for (int i = 0; i < ShapeSampleCount; ++i)
      if (d[i] & UpdDepth) s[i].depth = at(s[i].v);
  }
  if (any & UpdTwist) {
    FittedReader at(Sail.curves[SlotTwist]);
    for (int i = 0; i < ShapeSampleCount; ++i) {
      if (!(d[i] & UpdTwist)) continue;
      double t = at(s[i].v) / scale;
      s[i].sinTwist = std::sin(t);
      s[i].cosTwist = std::cos(t);
    }
  }
  if (any & UpdEdges) {
    bool jib = IsJib();
    for (int i = 0; i < ShapeSampleCount; ++i) {
      if (!(d[i] & UpdEdges)) continue;
      ShapeSample& e = s[i];
      // The depth ratio is the one of this redraw, from above.
      if (held[i] && e.lean.leans) {
        // With a held lean only the luff point is moved for the new depth; the lean and the leech
        // point keep their former values.
        e.luff = LeanedLuffPoint(e.lean, e.depth);
      } else {
        // Only a jib's luff leans; the others go the sail model's way alone.
        e.lean = jib ? GetLuffLean(e.v) : LuffLean{};
        e.luff = e.lean.leans ? LeanedLuffPoint(e.lean, e.depth) : GetLuffPoint(e.v);
        e.leech = GetLeechPoint(e.v);
      }
    }
  }
  if (any & (UpdChord | UpdEdges)) {
    for (int i = 0; i < ShapeSampleCount; ++i)
      if (d[i] & (UpdChord | UpdEdges))
        s[i].chord = std::hypot(s[i].leech.x - s[i].luff.x, s[i].leech.y - s[i].luff.y);
  }
  if (luff > 0 && (any & UpdDepthResult)) {
    for (int i = 0; i < ShapeSampleCount; ++i) {
      if (!(d[i] & UpdDepthResult)) continue;
      ShapeSample& e = s[i];
      // Offset at the deepest point as a share of the luff: the luff point's own offset, the depth
      // turned by the twist, and the part of the chord ahead of it swung out by the twist. With a
      // depth of 0.1, a chord of 3000, no twist, luff z 0 and a luff of 10000 it is 300/10000 =
      // 0.03.
      double depth = e.depth * e.chord;
      double x = e.depthPos * (e.leech.x - e.luff.x);
      e.depthResult = {e.v, (e.luff.z + depth * e.cosTwist + x * e.sinTwist) / luff};
    }
  }
  if (luff > 0 && (any & UpdTwistResult)) {
    for (int i = 0; i < ShapeSampleCount; ++i) {
      if (!(d[i] & UpdTwistResult)) continue;
      ShapeSample& e = s[i];
      // The same offset taken at the leech, where the whole chord width counts and the depth is
      // nil.
      e.twistResult = {e.v, (e.luff.z + (e.leech.x - e.luff.x) * e.sinTwist) / luff};
    }
  }
  // Each graph clears only the result it drew; the other keeps its mark for its own turn.
  uint8_t cleared = UpdDepthPos | UpdDepth | UpdTwist | UpdEdges | UpdChord | drawn;
  samples.update = useFlags ? samples.update & ~cleared : samples.update;
  if (due & UpdEdges) samples.leansHeld = true;
}

void MarkShapeUpdate(ShapeSamples& samples, int code) {
  uint8_t flags = ShapeUpdateFlags(code);
  // The depth curve's own change moves the luff points by their leans; any other change of
  // the edges may move the leans.
  if (code != 7 && (flags & UpdEdges)) samples.leansHeld = false;
  // Marks add up until a sampling clears them, so a change made while another graph is shown is
  // not lost.
  samples.update |= flags;
}

// Walks the line until the distance from the origin stops falling and returns that place. From (1,
// -1) to (1, 1) d is (0, 2) and t = 2/4, which gives (1, 0). A negative t is held to 0, the
// segment's start; if the distance falls to the end, the last point is returned.
Point2D NearestFromOrigin(const Point2D* line, int n) {
  if (n < 1) return {};
  for (int k = 0; k + 1 < n; ++k) {
    Point2D d = Subtract2D(line[k], line[k + 1]); // towards the next point
    double l2 = Dot2D(d, d);
    if (l2 <= 0) continue;
    double t = -Dot2D(line[k], d) / l2;
    if (t >= 1) continue; // still coming nearer
    t = std::max(0.0, t);
    return {line[k].x + t * d.x, line[k].y + t * d.y};
  }
  return line[n - 1];
}

void BackupMould(MouldBackup& b) {
  // An earlier backup is freed first, otherwise its splines would be overwritten and lost.
  if (b.held) FreeMouldBackup(b);
  for (int i = 0; i < MouldCurveCount; ++i)
    CopySpline(Sail.curves[i], b.curves[i]);
  b.shelfFoot = Sail.shelfFoot;
  b.held = true;
}

void RestoreMould(MouldBackup& b) {
  if (!b.held) return;
  for (int i = 0; i < MouldCurveCount; ++i) {
    // The backup's spline is handed over, not copied: the sail's own is released first, and the
    // backup is blanked afterwards so that a later free cannot release points the sail now uses.
    KillSpline(Sail.curves[i]);
    Sail.curves[i] = b.curves[i];
    b.curves[i] = SplineRec{};
  }
  Sail.shelfFoot = b.shelfFoot;
  b.held = false;
}

void FreeMouldBackup(MouldBackup& b) {
  if (!b.held) return;
  for (SplineRec& c : b.curves) {
    KillSpline(c);
    c = SplineRec{};
  }
  b.held = false;
}

std::vector<std::string> MouldRangeProblems() {
  std::vector<std::string> out;
  auto outside = [](int slot, double lo, double hi) {
    const SplineRec& c = Sail.curves[slot];
    for (int i = 0; i < c.count; ++i)
      if (c.points[i].y < lo || c.points[i].y > hi) return true;
    return false;
  };
  auto check = [&](int slot, double lo, double hi, const char* text) {
    if (outside(slot, lo, hi)) out.push_back(text);
  };
  if (Sail.bsplineChords) {
    check(SlotForwardDepthPos, 0, 0.95, "Forward depth Position is outside range");
    check(SlotAftDepthPos, 0, 0.95, "Aft depth Position is outside range");
    check(SlotTopLeft, 0.05, 0.95, "Top forward Bspline is outside range");
    check(SlotTopRight, 0.05, 0.95, "Top aft Bspline is outside range");
  } else {
    check(SlotForwardDepth, 0.51, 0.914, "Forward depth is outside range");
    check(SlotAftDepth, 0.51, 0.914, "Aft depth is outside range");
  }
  return out;
}

// One section length for each depth point, taken at that point's height. SelectCurve stores them
// on entering code 13, and DepthFromArcLengths turns them back into depths after the bend has
// changed.
std::vector<double> DepthPointArcLengths() {
  const SplineRec& d = Sail.curves[SlotDepth];
  std::vector<double> lengths(d.count);
  for (int i = 0; i < d.count; ++i)
    lengths[i] = GetSectionArcLength(d.points[i].x);
  return lengths;
}

void DepthFromArcLengths(const std::vector<double>& lengths) {
  SplineRec& d = Sail.curves[SlotDepth];
  // The depth curve is refitted only at the end: each search reads it at its own height,
  // where its point's value still holds until then.
  std::vector<double> depths(d.count);
  // The two lists may differ in length; points beyond the shorter one keep their depth.
  int n = std::min<int>(d.count, static_cast<int>(lengths.size()));
  for (int i = 0; i < n; ++i) {
    depths[i] = d.points[i].y;
    DepthForArcLength(depths[i], lengths[i], d.points[i].x);
  }
  for (int i = 0; i < n; ++i)
    d.points[i].y = depths[i];
  FitSpline(d);
}

// --- the editor -------------------------------------------------------------------------

Point3D& ShapeGraphSettings(int code) {
  // Stored in the sail for each code: x is the place of the zero line as a share of the height, y
  // the scale. Code 7 uses entry 0, code 21 entry 14.
  return Sail.reservedTriples[std::clamp(code - 7, 0, 15)];
}

namespace {

// The y scale (as SetGraphView takes it) at which the curve's points reach nine tenths of
// the room above and below the zero line; 0 for a curve without height. The curves are
// small fractions of their reference: scaled like x they would keep to a strip along the
// zero line however large the window.
double FillingAspect(int code, double width, double height, double zero) {
  const int slot = ShapeCurveSlot(code);
  if (slot < 0 || width <= 0 || height <= 0) return 0;
  const SplineRec& c = Sail.curves[slot];
  double top = 0, bottom = 0;
  for (int32_t i = 0; i < c.count; ++i) {
    top = std::max(top, c.points[i].y);
    bottom = std::min(bottom, c.points[i].y);
  }
  double aspect = 0;
  auto fit = [&](double room, double value) {
    if (value <= 1e-9 || room <= 0) return;
    // With the zero line at 0.5, height 400, width 800 and a top value of 0.1 the scale is 0.9 x
    // 200 / 80 = 2.25; the smaller of the two sides wins, so neither runs out of the graph.
    const double a = 0.9 * room / (width * value);
    aspect = aspect > 0 ? std::min(aspect, a) : a;
  };
  fit((1 - zero) * height, top);
  fit(zero * height, -bottom);
  return aspect;
}

} // namespace

void ApplyCurveView() {
  Point3D& g = ShapeGraphSettings(ShapeEd.code);
  if (g.y <= 0) g = {0, 1, 1};
  IntRect r = ShapeEd.graphArea;
  double width = std::max(1, r.Right - r.Left);
  double height = r.Bottom - r.Top;
  double aspect;
  switch (ShapeEd.code) {
  case 8:
  case 18:
  case 19:
  case 20:
  case 21:
    // These values run from 0 to 1, so 1 is made to reach the window's height less 30 pixels: 430
    // high and 800 wide gives 0.5.
    aspect = (height - 30) / width;
    break;
  case 15:
  case 16:
    // B-spline depths may go up to 1.5; times 0.6 that fills 0.9 of the same room.
    aspect = (Sail.bsplineChords ? 0.6 : 1.0) * (height - 30) / width;
    break;
  default: {
    const double filling = FillingAspect(ShapeEd.code, width, height - 30, g.x);
    aspect = filling > 0 ? g.y * filling : ShapeEd.code == 9 ? g.y / 3 : g.y;
    break;
  }
  }
  // The depth samples begin at -0.05, so the origin is moved right to make room for them.
  if (ShapeEd.code == 7) r.Left += static_cast<int32_t>(0.05 * width);
  SetGraphView(ShapeEd.graph, r, aspect, g.x);
}

void SetShapeScale(int position) {
  ShapeGraphSettings(ShapeEd.code).y = 1 - position / 10.0;
  ApplyCurveView();
  RedrawShape();
}

void SelectCurve(int code) {
  // The depths are settled before the code changes: the lengths belong to the bend just edited.
  // Their change is marked under code 7, the depth curve's own.
  if (ShapeEd.code == 13 && code != 13) {
    DepthFromArcLengths(ShapeEd.arcLengths);
    MarkShapeUpdate(ShapeEd.samples, 7);
  }
  int slot = ShapeCurveSlot(code);
  if (slot < 0) {
    ShowMsg("1 in UpdateRadios");
    return;
  }
  ShapeEd.code = code;
  ShapeEd.xReference = ShapeXReference(code);
  if (code == 13) ShapeEd.arcLengths = DepthPointArcLengths();
  EditedProfile = &Sail.curves[slot];
  ProfileKind = ProfileSpline;
  int n = GetControlPtCount();
  if (SelectedPt < 1) SelectedPt = 1;
  if (SelectedPt > n) SelectedPt = n;
  ApplyCurveView();
  RedrawShape();
}

void RedrawShape() {
  SplineRec* c = EditedCurve();
  if (!c) return;
  // Mark, fit, then sample: the sampling reads the fitted curve and recomputes only what is
  // marked.
  MarkShapeUpdate(ShapeEd.samples, ShapeEd.code);
  FitSpline(*c, ShapeEd.fitMemo);
  ViewRec* view = &ShapeEd.graph;
  CurveProfileToDisplayList(*c, false, false, SelectedPt, view);
  bool results = ShapeEd.code == 7 || ShapeEd.code == 9;
  if (results) {
    SampleShapeSections(ShapeEd.samples, ShapeEd.code, ShapeEd.useUpdateFlags);
    if (view->displayList) {
      DisplayRun run(view);
      if (ShapeEd.code == 7 && c->shelfFlag && c->count >= 2) {
        Point2D handle;
        GetZeroControlPt(handle);
        run.To(c->points[0], false);
        run.To(handle, true);
      }
      Point2D line[ShapeSampleCount];
      for (int i = 0; i < ShapeSampleCount; ++i) {
        const ShapeSample& s = ShapeEd.samples.s[i];
        line[i] = ShapeEd.code == 7 ? s.depthResult : s.twistResult;
        run.To(line[i], i > 0);
      }
      if (ShapeEd.code == 7) {
        run.To(Point2D{0, 0}, false);
        run.To(NearestFromOrigin(line, ShapeSampleCount), true);
      }
    }
  }
  if (!ShapeEd.canvas) return;
  platform::Canvas& canvas = *ShapeEd.canvas;
  // The graph and its strip start afresh: the former curve must not stay under the new one.
  const IntRect& g = ShapeEd.graphArea;
  canvas.ClearClip();
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(GraphFaceColour);
  canvas.FillRect({g.Left, g.Top, g.Right + 1, g.Bottom + 1});
  ClearGraph(); // the strip
  canvas.SetPenMode(platform::PenMode::Copy);
  canvas.SetPenColor(Black);
  DrawDisplayList(view);
  DrawControlPtMarker(true);
  // The clear took the guide away; it goes back where the mouse left it.
  if (ShapeEd.guideShown) DrawGuideLine(ShapeEd.guideAt);
}

void MoveShapeGuide(const IntPoint& p) {
  if (ShapeEd.guideState == GuideNone) return;
  if (ShapeEd.guideShown) DrawGuideLine(ShapeEd.guideAt);
  ShapeEd.guideAt = p;
  ShapeEd.guideShown = true;
  DrawGuideLine(p);
}

void EndShapeGuide() {
  // The line must be drawn over before the state is reset, because DrawGuideLine does nothing once
  // it is GuideNone.
  if (ShapeEd.guideShown) DrawGuideLine(ShapeEd.guideAt);
  ShapeEd.guideShown = false;
  ShapeEd.guideState = GuideNone;
}

void OpenMouldShapeEditor(platform::Canvas* canvas, const IntRect& graph, const IntRect& strip) {
  ShapeEd.canvas = canvas;
  ShapeEd.graphArea = graph;
  ShapeEd.stripArea = strip;
  ShapeEd.guideState = GuideNone;
  ShapeEd.guideShown = false;
  ShapeEd.dragging = false;
  ShapeEd.girthsUsed = false;
  ShapeEd.arcLengths.clear();
  ShapeEd.samples = ShapeSamples{};
  InitView(canvas, ShapeEd.graph);
  if (!ShapeEd.graph.displayList) NewDisplayList(&ShapeEd.graph, 280, true);
  ProfileKind = ProfileSpline;
  SelectedPt = 2;
  SelectMode = 1;
  MarkerRegion = {graph.Left, graph.Top, graph.Right + 1, graph.Bottom + 1};
  TickStripRegion = {strip.Left, strip.Top, strip.Right + 1, strip.Bottom + 1};
  BackupMould(ShapeEd.backup);
  int code = OfferedShapeCode(LastShapingCurve.get() + 7);
  // Set before SelectCurve, which would otherwise take a code 13 kept from the last session for a
  // curve being left and convert the lengths just cleared.
  ShapeEd.code = code;
  // Every quantity once, so that later redraws recompute only what their curve changes.
  SampleShapeSections(ShapeEd.samples, 7, false);
  ShapeEd.samples.update = 0;
  SelectCurve(code);
}

bool CloseMouldShapeEditor(bool ok) {
  EndShapeGuide();
  if (ShapeEd.dragging) CloseDragControlPt();
  ShapeEd.dragging = false;
  bool result;
  if (ok) {
    // The bend was edited last, so its depths are still owed; SelectCurve does this only when
    // another curve is chosen.
    if (ShapeEd.code == 13) DepthFromArcLengths(ShapeEd.arcLengths);
    FreeMouldBackup(ShapeEd.backup);
    Sail.docStatus.modified = 1;
    Sail.needsRecalc = 1;
    result = true;
  } else {
    RestoreMould(ShapeEd.backup);
    for (SplineRec& c : Sail.curves)
      FitSpline(c);
    result = ShapeEd.girthsUsed;
  }
  KillDisplayList(&ShapeEd.graph);
  LastShapingCurve.set(static_cast<int16_t>(ShapeEd.code - 7));
  EditedProfile = nullptr;
  GraphView = nullptr;
  return result;
}

// True only when a drag starts. While a guide for adding is up, the click adds a point and does
// nothing else; otherwise it selects the nearest point, and a click on nothing movable within 5
// pixels of the zero line takes hold of that line.
bool ShapeMouseDown(const IntPoint& p) {
  if (ShapeEd.dragging) return false;
  SplineRec* c = EditedCurve();
  if (!c) return false;
  if (ShapeEd.guideState == GuideAdd) {
    EndShapeGuide();
    if (!AddControlPt(p)) return false;
    RedrawShape();
    return false;
  }
  SelectNearestControlPt(p, true, true);
  IntPoint offset;
  bool editable = SelectedPt == 0 || ShapeYEditable(ShapeEd.code, SelectedPt, c->count);
  if (NearControlPt(p, offset) && editable) {
    ShapeEd.dragging = true;
    ShapeEd.dragOffset = offset;
    if (ShapeEd.scaleCheck) OpenDragControlPt();
    return true;
  }
  IntPoint zero;
  WorldToScreen(&ShapeEd.graph, Point2D{0, 0}, zero);
  RedrawShape();
  if (std::abs(p.y - zero.y) <= 5) {
    ShapeEd.guideState = GuideZeroLine;
    MoveShapeGuide(p);
  }
  return false;
}

void ShapeMouseMove(const IntPoint& p) {
  MoveShapeGuide(p);
  if (!ShapeEd.dragging) return;
  SplineRec* c = EditedCurve();
  if (!c) return;
  // Without the offset kept from the press the point would jump under the cursor at the first
  // move.
  IntPoint at{p.x - ShapeEd.dragOffset.x, p.y - ShapeEd.dragOffset.y};
  Point2D w;
  ScreenToWorld(&ShapeEd.graph, at, w);
  if (SelectedPt == 0) {
    double dx = w.x - c->points[0].x;
    // The handle sets a slope, not a height: 0.01 up over 0.05 along gives 0.2. At or left of the
    // first point there is no usable run, and the old slope stays.
    if (dx > 1e-4) c->shelfSlope = (w.y - c->points[0].y) / dx;
  } else if (ShapeEd.scaleCheck && c->count > 3) {
    ScaleControlPts(false, w.y);
  } else {
    int32_t i = SelectedPt;
    // Only inner points move sideways; the two ends keep their x. The index comes back from the
    // call before the height is written, so it goes to the point that was moved.
    if (ShapeEd.move2D && i > 1 && i < c->count) {
      if (MoveSplinePoint(*c, 0, i, w.x)) SelectedPt = i;
    }
    c->points[SelectedPt - 1].y = w.y;
  }
  RedrawShape();
}

void ShapeMouseUp(const IntPoint& p) {
  if (ShapeEd.guideState == GuideZeroLine) {
    EndShapeGuide();
    ShapeGraphSettings(ShapeEd.code).x = ScreenYToGraphValue(p.y);
    ApplyCurveView();
    RedrawShape();
    return;
  }
  if (!ShapeEd.dragging) return;
  ShapeEd.dragging = false;
  if (ShapeEd.scaleCheck) CloseDragControlPt();
}

double ShapeEntryY() {
  SplineRec* c = EditedCurve();
  if (!c || SelectedPt < 1 || SelectedPt > c->count) return 0;
  double y = c->points[SelectedPt - 1].y;
  return ShapeEd.code == 9 ? y * DegPerRad : y * 100;
}

bool ShapeTypeY(double entry) {
  SplineRec* c = EditedCurve();
  if (!c || SelectedPt < 1 || SelectedPt > c->count) return false;
  if (!ShapeYEditable(ShapeEd.code, SelectedPt, c->count)) return false;
  double lo, hi;
  ShapeYRange(ShapeEd.code, lo, hi);
  if (entry < lo || entry > hi) return false;
  // The inverse of ShapeEntryY: 45 degrees is stored as 0.785 radians, 12 percent as 0.12.
  double value = ShapeEd.code == 9 ? entry / DegPerRad : entry / 100;
  // Scaling leaves fixed ends alone; an end that may change is set like any point.
  bool endsFree =
      ShapeYEditable(ShapeEd.code, 1, c->count) && ShapeYEditable(ShapeEd.code, c->count, c->count);
  bool atEnd = SelectedPt == 1 || SelectedPt == c->count;
  if (!SetControlPtValue(c->points[SelectedPt - 1].x, value, false, false, atEnd || endsFree,
                         ShapeEd.scaleCheck))
    return false;
  RedrawShape();
  return true;
}

void StartAddGuide() {
  EndShapeGuide();
  ShapeEd.guideState = GuideAdd;
  MoveShapeGuide({0, 0});
}

bool ShapeDeletePoint() {
  SplineRec* c = EditedCurve();
  if (!c) return false;
  // Removing the middle one of three points leaves two, and a shelf needs three, so the shelf is
  // switched off first.
  if (ShapeEd.code == 7 && c->count == 3 && SelectedPt == 2 && Sail.shelfFoot) {
    Sail.shelfFoot = 0;
    c->shelfFlag = 0;
  }
  if (SelectedPt <= 1 || SelectedPt >= c->count) return false;
  bool done = DeleteControlPt();
  RedrawShape();
  return done;
}

bool SetHighlyShaped(bool on) {
  SplineRec& d = Sail.curves[SlotDepth];
  if (on && d.count < 3) {
    ShowMsg("need one extra point");
    return false;
  }
  Sail.shelfFoot = on ? 1 : 0;
  d.shelfFlag = Sail.shelfFoot;
  // The handle goes with the shelf, so a selection on it passes to the first point.
  if (!on && SelectedPt == 0) SelectedPt = 1;
  RedrawShape();
  return on;
}
