/*
 * Measures, draws and fits the spinnaker's half sections. The model's GetTriCircle and
 * TriCirclePoint give the curve, and its depth is the height of the centre over the full chord.
 * BuildChordSection and the fit leave that depth in the shared ChordDepth, from which
 * AskChordDepth takes its starting value, so the section should have been built before its depth
 * is asked for. The fit changes the caller's shape in place; undoing it is left to the window.
 */
#include "spinnaker/SpinChordsDia.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InfoBox.h"
#include "spinnaker/MirrorDisplay.h"
#include "spinnaker/SpinModel.h"

double ChordDepth = 0;

namespace {

// A curved section takes 15 items for the curve, chord and depth lines and 4 for the arc
// boundaries; mirroring doubles these 19 to 38.
constexpr int32_t SectionListItems = 44;
constexpr int CurveSteps = 12;
constexpr double MinR2 = 0.01, MaxR2 = 2;
constexpr int PlainNumber = 8;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Yellow = 0x00FFFF;

// A point of the section, with arc 1's centre at the origin: the model's construction scaled
// as TriCirclePoint gives it.
Point2D Scaled(const TriCircle& tc, const Point2D& raw) {
  return {raw.x / tc.a1, (raw.y - tc.r1) / tc.a1};
}

// From `from` along the radius towards `centre` to the chord line y = chordY; a level radius
// ends below the centre.
Point2D AlongRadiusToChord(const Point2D& from, const Point2D& centre, double chordY) {
  const double dy = centre.y - from.y;
  if (std::fabs(dy) <= 1e-7) return {centre.x, chordY};
  // The share of the way to the centre: from y 0.2 towards a centre at -0.6, a chord at -0.2 is
  // met at t = 0.5.
  const double t = (chordY - from.y) / dy;
  return {from.x + t * (centre.x - from.x), chordY};
}

double DepthWithR2(ChordShape shape, double turn, double R2, double ratio) {
  // The shape came by value, so a trial radius does not reach the caller's shape.
  shape.R2 = R2;
  shape.R3 = ratio * R2;
  return ChordSectionDepth(shape, turn);
}

// The sketch's outline: offsets (across, up) from the centre of its foot.
constexpr IntPoint SketchOutline[] = {{0, 0},   {15, 0},  {17, 10}, {19, 20}, {20, 30}, {20, 40},
                                      {19, 47}, {16, 55}, {10, 62}, {6, 66},  {0, 70}};
constexpr IntPoint MarkerTips[3] = {{15, 0}, {20, 35}, {3, 70}}; // foot, mid, head

} // namespace

ChordShape& ChordShapeOf(SpinnakerRecord& r, int section) {
  if (section == ChordHead) return r.headShape;
  if (section == ChordFoot) return r.footShape;
  return r.midShape;
}

double ChordTurnAngle(int section) {
  if (section == ChordFoot) return Spinnaker.FootEntry / 2 * DegreeFactor;
  return Spinnaker.derived.headTurn;
}

double ChordSectionDepth(const ChordShape& shape, double turn) {
  TriCircle tc;
  GetTriCircle(tc, shape, turn, 1);
  const Point2D C = TriCirclePoint(tc, 0), E = TriCirclePoint(tc, 1);
  // E.x is half the chord, hence the 2: a rise of 0.2 over E.x 0.8 is a depth of 0.125. A section
  // without width counts as depth 0.
  return E.x != 0 ? (C.y - E.y) / (2 * E.x) : 0;
}

void BuildChordSection(ViewRec* view, const ChordShape& shape, double turn) {
  NewDisplayList(view, SectionListItems, true);
  TriCircle tc;
  GetTriCircle(tc, shape, turn, 1);
  const Point2D C = TriCirclePoint(tc, 0), E = TriCirclePoint(tc, 1);
  ChordDepth = E.x != 0 ? (C.y - E.y) / (2 * E.x) : 0;
  // Taking E.y off puts the chord line at y = 0, where the window expects it when it places the
  // view.
  auto add = [&](const Point2D& p, bool line) { AddDisplayPoint(view, {p.x, p.y - E.y}, line); };
  add(C, false);
  for (int i = 1; i < CurveSteps; ++i)
    add(TriCirclePoint(tc, double(i) / CurveSteps), true);
  add(E, true);
  add({0, E.y}, true); // the chord line
  add(C, true);        // the depth line
  // A straight section has no arcs to divide.
  if (tc.a1 != 0) {
    const Point2D end1 = TriCirclePoint(tc, 2.0), end2 = TriCirclePoint(tc, 3.0);
    add(end1, false);
    add(AlongRadiusToChord(end1, Scaled(tc, {0, 0}), E.y), true);
    add(end2, false);
    add(AlongRadiusToChord(end2, Scaled(tc, tc.c2), E.y), true);
  }
  AddMirroredDisplayPoints(view, 1);
}

bool StepChordShape(int& section, bool up) {
  const int next = section + (up ? 1 : -1);
  if (next < ChordFoot || next > ChordHead) return false;
  section = next;
  return true;
}

int ChordSectionAtSketchHeight(int h) {
  // The section lines lie 10, 45 and 80 pixels up, matching the marker tips 0, 35 and 70 above a
  // foot drawn 10 above the bottom. So 63 and up is the head, 28 to 62 the mid section, and less
  // the foot.
  const int head = std::abs(h - 80), mid = std::abs(h - 45), foot = std::abs(h - 10);
  if (head < mid && head < foot) return ChordHead;
  return mid < foot ? ChordMid : ChordFoot;
}

double ChordL1Max(const SpinnakerRecord& r, const ChordShape& shape) {
  // With three sectors L1 may take what L2 leaves: L2 0.35 allows 65 %. With two, L2 gives way
  // instead. The tiny addition keeps rounding from refusing the exact limit.
  return r.ChordSectors ? 99 : (1 - shape.L2) * 100 + 0.000001;
}

double ChordL2Max(const ChordShape& shape) {
  return (1 - shape.L1) * 100 + 0.000001;
}

ChordDepthFit FitChordDepth(ChordShape& shape, double turn, double target) {
  // Fixed before the search, so that repeated steps cannot drift the ratio; an R2 of 0 has none,
  // and R3 then counts as 0.
  const double ratio = shape.R2 != 0 ? shape.R3 / shape.R2 : 0;
  auto f = [&](double R2) {
    ChordDepth = DepthWithR2(shape, turn, R2, ratio);
    return ChordDepth - target;
  };
  double R2 = shape.R2;
  double error = f(R2);
  for (int step = 0; step < 10 && std::fabs(error) > 0.0001; ++step) {
    // The change in depth for a step of 0.001, not yet divided by it. This probe also moves
    // ChordDepth, which is why f runs again at the R2 finally kept.
    const double slope = f(R2 + 0.001) - error;
    if (std::fabs(slope) < 1e-12) {
      // The depth no longer follows R2: no step leads anywhere, and dividing by the slope
      // would throw R2 to a limit or to no number at all.
      f(R2);
      const bool low = std::fabs(DepthWithR2(shape, turn, MinR2, ratio) - target) <
                       std::fabs(DepthWithR2(shape, turn, MaxR2, ratio) - target);
      return low ? ChordDepthFit::TooSmall : ChordDepthFit::TooLarge;
    }
    // An error of 0.02 with a change of 0.0002 per 0.001 lowers R2 by 0.1. The clamp holds a wild
    // step within the limits.
    R2 = std::clamp(R2 - error * 0.001 / slope, MinR2, MaxR2);
    shape.R2 = R2;
    shape.R3 = ratio * R2;
    error = f(R2);
  }
  if (shape.R2 <= MinR2) return ChordDepthFit::TooSmall;
  if (shape.R2 >= MaxR2) return ChordDepthFit::TooLarge;
  return ChordDepthFit::Reached;
}

std::string ChordDepthFitMessage(ChordDepthFit fit) {
  switch (fit) {
  case ChordDepthFit::TooSmall:
    return "depth is too small";
  case ChordDepthFit::TooLarge:
    return "depth is too large";
  case ChordDepthFit::Reached:
    break;
  }
  return {};
}

bool AskChordDepth(ChordShape& shape, double turn) {
  double percent = ChordDepth * 100;
  if (!AskReal("% Depth", "", 0, percent, 1, 100, PlainNumber)) return false;
  const std::string message = ChordDepthFitMessage(FitChordDepth(shape, turn, percent / 100));
  if (!message.empty()) platform::ShowInformationBox(message, false);
  // True even when a limit was reported, because the radii may have changed and the window must
  // show them.
  return true;
}

void DrawSketchMarker(platform::Canvas& c, const IntRect& sketch, int section, bool erase) {
  const int centre = sketch.Left + (sketch.Right - sketch.Left) / 2, foot = sketch.Bottom - 10;
  // The section indexes the table directly, so it must be 0 to 2.
  const IntPoint tip = MarkerTips[section];
  c.SetPenMode(platform::PenMode::Copy);
  c.SetPenColor(erase ? WindowColour.get() : Yellow);
  for (int side : {1, -1}) {
    auto line = [&](int x1, int y1, int x2, int y2) {
      c.MoveTo(centre + side * x1, foot - y1);
      c.LineTo(centre + side * x2, foot - y2);
    };
    line(0, tip.y, tip.x, tip.y);
    line(tip.x + 3, tip.y, tip.x + 15, tip.y);
    // Four upright strokes, longer the further out they stand, form an arrowhead pointing at the
    // sail.
    for (int i = 0; i <= 3; ++i)
      line(tip.x + 4 + i, tip.y + i + 1, tip.x + 4 + i, tip.y - i - 1);
  }
}

void DrawHeightSketch(platform::Canvas& c, const IntRect& sketch, int section) {
  c.SetClipRect({sketch.Left, sketch.Top, sketch.Right, sketch.Bottom});
  c.SetBrushColor(WindowColour.get());
  c.SetBrushStyle(platform::BrushStyle::Solid);
  c.FillRect({sketch.Left, sketch.Top, sketch.Right, sketch.Bottom});
  const int centre = sketch.Left + (sketch.Right - sketch.Left) / 2, foot = sketch.Bottom - 10;
  c.SetPenMode(platform::PenMode::Copy);
  c.SetPenColor(Black);
  for (int side : {1, -1}) {
    c.MoveTo(centre, foot);
    for (const IntPoint& p : SketchOutline)
      c.LineTo(centre + side * p.x, foot - p.y);
    c.MoveTo(centre, foot - 35);
    c.LineTo(centre + side * 20, foot - 35);
  }
  DrawSketchMarker(c, sketch, section, false);
  c.ClearClip();
}
