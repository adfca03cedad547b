/*
 * Keeps a working copy of a hypar, draws its plan and turns clicks and keys into a selection.
 * HyparDia is shared by all of it: OpenHyparSketch fills it, the edit field routines give out
 * pointers into its record W, and the caller refits after writing through them. PaintHypar fits
 * the view to the plan and leaves that fit in HyparDia.view, where HyparMouseSelect needs it, so a
 * paint must come before the first click.
 */
#include "dorava/HyparDimDia.h"

#include <cmath>
#include <cstdlib>

#include "core/maths.h"
#include "platform/ui/Canvas.h"

HyparDiaState HyparDia;

namespace {

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t ButtonFace = 0xF0F0F0;
constexpr int RingRadius = 8;

// The plan position of pole i (1 to 4); pole 1 stands at the origin.
Point2D PolePlan(const DoravaRecord& R, int i) {
  switch (i) {
  case 2:
    return R.Pole2;
  case 3:
    return R.Pole3;
  case 4:
    return R.Pole4;
  default:
    return {0, 0};
  }
}

Point2D Plan(const Point3D& p) {
  return {p.x, p.y};
}

bool PoleMode(int mode) {
  return mode == HyparHeight || mode == HyparLink || mode == HyparXY;
}

// Side k (1 to 4, from pole k to the next) of the plan on from where the pen is, bowed into
// the roof by the side's hollow as the panels' ends are cut: a parabola over the plan chord,
// SideHollow x the chord deep at its middle; one line when the side is straight.
void SketchSide(ViewRec* v, const DoravaRecord& R, int k) {
  constexpr int steps = 16;
  // The remainder closes the ring: side 4 runs from pole 4 to pole 4 % 4 + 1 = 1.
  const Point2D a = PolePlan(R, k), b = PolePlan(R, k % HyparPoleCount + 1);
  const double hollow = R.poles[k - 1].SideHollow;
  if (hollow < 1e-6) {
    DrawTo2D(v, b, true);
    return;
  }
  // The mean of the four poles serves only to tell which side of the chord is the inside.
  Point2D centre{0, 0};
  for (int i = 1; i <= HyparPoleCount; ++i) {
    centre.x += PolePlan(R, i).x / HyparPoleCount;
    centre.y += PolePlan(R, i).y / HyparPoleCount;
  }
  const double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
  // Two poles on one spot give no direction to bow in, and the division below would be by zero.
  // The pen already stands at the end point, so nothing needs drawing.
  if (chord <= 0) return;
  Point2D in{-dy / chord, dx / chord};
  // A negative dot product means that the normal points away from the centre, so it is turned
  // round.
  if (in.x * (centre.x - a.x) + in.y * (centre.y - a.y) < 0) in = {-in.x, -in.y};
  for (int j = 1; j <= steps; ++j) {
    // The factor 4f(1 - f) is 1 at the middle and 0 at the ends. With a hollow of 0.1 and a chord
    // of 5000 the depth is 375 at a quarter and 500 at the middle. At the last step it is 0, so
    // the side ends exactly on the next pole.
    const double f = double(j) / steps, depth = 4 * hollow * chord * f * (1 - f);
    DrawTo2D(v, {a.x + f * dx + depth * in.x, a.y + f * dy + depth * in.y}, true);
  }
}

platform::ScreenRect ScreenRectOf(const IntRect& r) {
  return {r.Left, r.Top, r.Right + 1, r.Bottom + 1};
}

} // namespace

void SetHyparClipRegion(const IntRect& shape) {
  HyparDia.drawRect = shape;
  ShrinkRect(HyparDia.drawRect, 1);
}

void OpenHyparSketch(const DoravaRecord& design, int mode, platform::Canvas* canvas,
                     const IntRect& shape) {
  HyparDiaState& d = HyparDia;
  SetHyparClipRegion(shape);
  d.W = design;
  // The copy counts as invalid until the caller has run FitHypar. A paint before that would show
  // "Invalid Dimensions".
  d.valid = false;
  d.HyparMode = mode;
  d.HyparIndex = 1;
  // Only the copy is turned into a hypar; the design passed in stays as it was.
  if (d.W.ShapeKind != DoravaHypar) {
    d.W.ShapeKind = DoravaHypar;
    SetupShape(d.W);
  }
  d.canvas = canvas;
  KillDisplayList(&d.view);
  InitView(canvas, d.view);
}

// Call this after a change of mode and before HyparEditField, which has no field for index 0
// outside the Length mode.
void SetHyparEditLabel() {
  if (HyparDia.HyparIndex == 0 && HyparDia.HyparMode != HyparLength) HyparDia.HyparIndex = 1;
}

std::string HyparEditCaption(int mode) {
  switch (mode) {
  case HyparLength:
    return "Length between top of poles";
  case HyparHeight:
    return "Relative height of pole";
  case HyparHollow:
    return "Hollow";
  default:
    // The (x, y) mode hides the label with this caption on it.
    return "Length of Link";
  }
}

// The result points into d, so writing through it changes the working copy at once. A null value
// means that there is nothing to edit.
HyparField HyparEditField(HyparDiaState& d) {
  const int i = d.HyparIndex;
  // The diagonal has to be handled before the range check, which turns index 0 away to keep
  // poles[i - 1] within the array.
  if (d.HyparMode == HyparLength && i == 0) return {&d.W.Diagonal, 0, 1, 1000000, false};
  if (i < 1 || i > HyparPoleCount) return {};
  PoleRec& pole = d.W.poles[i - 1];
  switch (d.HyparMode) {
  case HyparLength:
    return {&pole.SideLength, 0, 1, 1000000, false};
  case HyparHeight:
    return {&pole.TopHeight, 0, 0, 1000000, false};
  case HyparHollow:
    return {&pole.SideHollow, pole.SideLength, 0, 100, true};
  case HyparLink:
    return {&pole.Link, 0, 0, 1000000, false};
  default:
    return {};
  }
}

// The ranges keep the plan from folding over: pole 2 has y of at least 1, pole 4 has y of at most
// -1, and pole 3 stays at y = 0 between them. For pole 1 the caller's fixedOrigin must live as
// long as the returned fields are used.
HyparPoleFields HyparPositionFields(HyparDiaState& d, Point2D& fixedOrigin) {
  switch (d.HyparIndex) {
  case 2:
    return {{&d.W.Pole2.x, 0, 0, 100000, false}, {&d.W.Pole2.y, 0, 1, 100000, false}};
  case 3:
    return {{&d.W.Pole3.x, 0, 0, 100000, false}, {&d.W.Pole3.y, 0, 0, 0, false}};
  case 4:
    return {{&d.W.Pole4.x, 0, 0, 100000, false}, {&d.W.Pole4.y, 0, -100000, -1, false}};
  default:
    fixedOrigin = {0, 0};
    return {{&fixedOrigin.x, 0, 0, 0, false}, {&fixedOrigin.y, 0, 0, 0, false}};
  }
}

void PaintHypar() {
  HyparDiaState& d = HyparDia;
  platform::Canvas* c = d.canvas;
  if (!c) return;
  SetupShape(d.W);
  // An earlier clip would otherwise limit the fill of the background.
  c->ClearClip();
  c->SetBrushStyle(platform::BrushStyle::Solid);
  c->SetBrushColor(ButtonFace);
  c->FillRect(ScreenRectOf(d.drawRect));
  c->SetBrushColor(White);
  c->SetClipRect(ScreenRectOf(d.drawRect));
  c->SetPenMode(platform::PenMode::Copy);
  c->SetPenStyle(platform::PenStyle::Solid);
  c->SetPenColor(White);
  const uint32_t C = ContrastColor(White, true);
  if (!d.valid) {
    c->SetFontColor(C);
    c->TextOut(d.drawRect.Left, d.drawRect.Top + 10, "Invalid Dimensions");
  }

  ViewRec* v = &d.view;
  NewDisplayList(v, 100, true);
  const bool sideSelection = d.HyparMode == HyparLength || d.HyparMode == HyparHollow;
  // The selected item is marked by a colour one step off C, too close to tell by eye. The drawing
  // loop below recognises C + 1 and widens the pen to 4.
  auto pen = [&](int item) { c->SetPenColor(sideSelection && item == d.HyparIndex ? C + 1 : C); };
  const Point2D origin{0, 0};
  DrawTo2D(v, origin, false);
  for (int k = 1; k <= HyparPoleCount; ++k) {
    pen(k);
    SketchSide(v, d.W, k);
  }
  if (d.HyparMode == HyparLength) {
    // Side 4 has brought the pen back to the origin, so the diagonal to pole 3 needs no move
    // first.
    pen(0);
    DrawTo2D(v, d.W.Pole3, true);
  }
  if (d.HyparMode == HyparLink)
    for (int i = 0; i < HyparPoleCount; ++i) {
      c->SetPenColor(i + 1 == d.HyparIndex ? C + 1 : C);
      DrawTo2D(v, Plan(d.W.PoleTops[i]), false);
      DrawTo2D(v, Plan(d.W.Corners[i]), true);
    }

  IntRect fit = d.drawRect;
  ShrinkRect(fit, 4);
  // The fit needs the whole list in plan coordinates, so it comes before the items are transformed
  // to pixels.
  ZoomToFit(v, fit);
  TransformDisplayList(v);
  const DisplayList* list = v->displayList;
  for (int32_t k = 0; list && k < list->count; ++k) {
    const DisplayItem& item = list->items[k];
    if (!item.isLine) {
      c->MoveTo(item.x, item.y);
      continue;
    }
    c->SetPenColor(item.color);
    c->SetPenWidth(item.color == C + 1 ? 4 : 1);
    c->LineTo(item.x, item.y);
  }

  if (PoleMode(d.HyparMode)) {
    IntPoint at;
    // The ring is placed with the view just fitted. It is drawn directly and not through the list,
    // so its radius stays 8 pixels at any scale.
    WorldToScreen(v, PolePlan(d.W, d.HyparIndex), at);
    c->SetPenColor(C);
    c->SetPenWidth(4);
    c->Ellipse(at.x - RingRadius, at.y - RingRadius, at.x + RingRadius, at.y + RingRadius);
  }
  KillDisplayList(v);
  c->SetPenWidth(1);
  c->ClearClip();
}

// Sides are measured to the segment from A to B, poles to A alone, since item i starts at pole i.
// Distances are squared: a click 3 and 4 away from a pole measures 25. On a tie the earlier
// candidate stays.
void PickHyparItem(int item, const Point2D& A, const Point2D& B, const Point2D& Q, double& best) {
  HyparDiaState& d = HyparDia;
  double measure;
  if (d.HyparMode == HyparLength || d.HyparMode == HyparHollow) {
    SegmentDistanceSq2D(A, B, Q, measure);
  } else {
    if (item == 0) return;
    measure = (Q.x - A.x) * (Q.x - A.x) + (Q.y - A.y) * (Q.y - A.y);
  }
  if (measure < best) {
    d.HyparIndex = item;
    best = measure;
  }
}

void HyparMouseSelect(const IntPoint& at) {
  HyparDiaState& d = HyparDia;
  Point2D Q;
  ScreenToWorld(&d.view, at, Q);
  // The limit is squared too, so a click more than about 31,600 mm from all candidates leaves the
  // selection as it was.
  double best = 1e9;
  const Point2D origin{0, 0};
  // The diagonal has no hollow and is not offered there. In the pole modes PickHyparItem itself
  // turns item 0 away.
  if (d.HyparMode != HyparHollow) PickHyparItem(0, origin, d.W.Pole3, Q, best);
  PickHyparItem(1, origin, d.W.Pole2, Q, best);
  PickHyparItem(2, d.W.Pole2, d.W.Pole3, Q, best);
  PickHyparItem(3, d.W.Pole3, d.W.Pole4, Q, best);
  PickHyparItem(4, d.W.Pole4, origin, Q, best);
}

void HyparArrowStep(bool right) {
  int& i = HyparDia.HyparIndex;
  // Right from 4 wraps to 1. From the diagonal, index 0, Right gives 1 and Left gives 4.
  if (right) {
    ++i;
    if (i > HyparPoleCount) i = 1;
  } else {
    --i;
    if (i <= 0) i = HyparPoleCount;
  }
}
