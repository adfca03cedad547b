/*
 * Edits a sail's battens and roach curve on one canvas that carries two views: the sail's outline
 * with its battens, and a roach graph laid along the leech. The roach spline and Sail.battens
 * describe the same things twice, batten i lying on curve point i + 1, so an edit changes one,
 * brings the other into line, refits the spline and repaints. OpenBattenEditor comes first: it
 * saves what a cancel must restore and points the shared control-point globals at the roach.
 * CloseBattenEditor keeps or restores the sail and lets those globals go.
 */
#include "sail/BattenEditor.h"

#include <algorithm>
#include <cmath>

#include "core/ControlPt.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "sail/Battens.h"
#include "sail/DesignModel.h"
#include "sail/SailShape.h"

// The one state shared by the functions here, so only one editor can be open at a time.
BattenEditorState BattenEd;

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
// Red sits in the low byte of these colour values.
constexpr uint32_t Red = 0x0000FF;

SplineRec& Roach() {
  return Sail.curves[SlotRoach];
}

// An IntRect includes its right and bottom pixels and a ScreenRect does not: 0 to 99 becomes 0 to
// 100, 100 pixels wide.
platform::ScreenRect ScreenRectOf(const IntRect& r) {
  return {r.Left, r.Top, r.Right + 1, r.Bottom + 1};
}

uint32_t OutlineColour() {
  return WindowColour.get() == Black ? White : Black;
}

// Screen position of a sail-plane point in the sail view, unrounded.
Point2D SailScreen(const Point2D& p) {
  // Screen y grows downwards, hence the subtraction. The result stays unrounded because
  // SetRoachGraphView builds its axes from differences of such points.
  const ViewRec& v = BattenEd.sailView;
  if (v.rotated)
    return {v.originX + v.a11 * p.x + v.a12 * p.y, v.originY - (v.a21 * p.x + v.a22 * p.y)};
  return {v.originX + v.a11 * p.x, v.originY - v.a22 * p.y};
}

Point2D Plan(const Point3D& p) {
  return {p.x, p.y};
}

// Lays the graph over the sail view: (0, 0) falls on the clew, (1, 0) on the top of the straight
// leech, and y runs along the leech normal, stretched by the roach scale. The sail view must be
// fitted first. With the clew at screen (100, 400) and the top at (120, 100), a11 is 20 and a21 is
// 300, so (1, 0) comes out at (120, 100).
void SetRoachGraphView() {
  ViewRec& r = BattenEd.roachView;
  const Point2D top = StraightLeechPoint(1);
  Point2D s0 = SailScreen(Sail.clewPoint);
  Point2D s1 = SailScreen(top);
  Point2D n0 = SailScreen(Sail.clewPoint);
  Point2D n1 = SailScreen(Add2D(Sail.clewPoint, Sail.leechNormal));
  // A scale of zero or less would flatten or flip the graph, so 1 is used instead.
  double k = Sail.dims[10] > 0 ? Sail.dims[10] : 1;
  r.rotated = 1;
  r.originX = s0.x;
  r.originY = s0.y;
  r.a11 = s1.x - s0.x;
  r.a21 = -(s1.y - s0.y);
  r.a12 = k * (n1.x - n0.x);
  r.a22 = -k * (n1.y - n0.y);
  if (r.displayList) r.displayList->transformed = 0;
}

void ScreenOfRoach(const Point2D& world, IntPoint& s) {
  WorldToScreen(&BattenEd.roachView, world, s);
}

// The backstay in the roach graph's frame: from the clew moved aft by the clew clearance to
// the head moved aft by the head clearance, in the frame of the line clew to head.
void BackstayToRoachGraph(Point2D& a, Point2D& b) {
  // With the head at (0, 10), the clew at (0, 0) and clearances of 2 and 1, the line is 10 long
  // and the backstay runs from (0, 0.1) to (1, 0.2). If head and clew coincide, both ends stay at
  // zero.
  Point2D axis = Subtract2D(Sail.clewPoint, Sail.headPoint);
  double l = Length2D(axis);
  a = b = Point2D{};
  if (l <= 0) return;
  Point2D ux{axis.x / l, axis.y / l};
  Point2D uy{ux.y, -ux.x}; // aft of the line
  auto frame = [&](const Point2D& p) {
    Point2D d = Subtract2D(Sail.clewPoint, p);
    return Point2D{Dot2D(d, ux) / l, Dot2D(d, uy) / l};
  };
  a = frame(Point2D{Sail.clewPoint.x + Sail.backstayFromClew, Sail.clewPoint.y});
  b = frame(Point2D{Sail.headPoint.x + Sail.backstayFromHead, Sail.headPoint.y});
}

// The hollow outline of the roach curve, segment by segment through the middle points the
// hollows move.
void HollowOutlineToDisplayList() {
  ViewRec* v = &BattenEd.roachView;
  if (v->displayList) {
    v->displayList->count = 0;
    v->displayList->transformed = 0;
  } else if (!NewDisplayList(v, 100, true)) {
    return;
  }
  const SplineRec& r = Roach();
  DrawTo2D(v, Point2D{0, 0}, false);
  for (int32_t k = 1; k < r.count; ++k) {
    const Point2D& p = r.points[k - 1];
    const Point2D& q = r.points[k];
    double h = SegmentHollow(k);
    Point2D pq = Subtract2D(p, q);
    // The middle point is moved square to the segment by the hollow times its length: from (0, 0)
    // to (0.2, 0) with a hollow of 0.1 it is (0.1, 0.02).
    Point2D m{(p.x + q.x) / 2 + h * pq.y, (p.y + q.y) / 2 - h * pq.x};
    DrawTo2D(v, p, true);
    for (int s = 1; s <= 6; ++s) {
      double t = s / 7.0;
      // Weights of the parabola through p, m and q at t = 0, 1/2 and 1. They add up to 1, and at t
      // = 1/2 only m counts. Sevenths give six points between the ends.
      double w0 = (1 - t) * (1 - 2 * t), w1 = 4 * t * (1 - t), w2 = t * (2 * t - 1);
      DrawTo2D(v, Point2D{w0 * p.x + w1 * m.x + w2 * q.x, w0 * p.y + w1 * m.y + w2 * q.y}, true);
    }
    DrawTo2D(v, q, true);
  }
  if (r.count > 0) DrawTo2D(v, Point2D{r.points[r.count - 1].x, 0}, true);
  DrawTo2D(v, Point2D{0, 0}, true);
}

} // namespace

int32_t SelectedBatten() {
  if (BattenEd.hollowMode) return 0;
  // Point 1 is the clew end and the last point the top end; neither carries a batten, so both give
  // 0.
  int32_t b = SelectedPt - 1;
  return b >= 1 && b <= Sail.battenCount ? b : 0;
}

int32_t SelectedSegment() {
  if (!BattenEd.hollowMode) return 0;
  // Segment k runs from point k to point k + 1, so the last point starts none.
  return SelectedPt >= 1 && SelectedPt < Roach().count ? SelectedPt : 0;
}

// Segment k takes its hollow from batten k at its upper end. The segment above the top batten has
// none there and uses topHollow, as does any index outside the list. The reference lets callers
// write the value too.
double& SegmentHollow(int32_t k) {
  if (k >= 1 && k <= Sail.battenCount) return Sail.battens[k].hollow;
  return Sail.topHollow;
}

void OpenBattenEditor(platform::Canvas* canvas, const IntRect& area) {
  BattenEditorState& e = BattenEd;
  e.girthLines = IMSGirthLines{};
  e.girthsShown = false;
  e.interfacesEmptied = false;
  GetSurfaceLine(40, 1, true, 0, 0, 0, 1, e.luffLine);
  e.hollowMode = 0;
  e.mouseState = MouseIdle;
  e.bandDrawn = false;
  e.canvas = canvas;
  e.area = area;

  // The roach gets a copy of its own, since edits work on the sail's spline in place. Whatever an
  // earlier use left is freed first.
  KillSpline(e.savedRoach);
  CopySpline(Roach(), e.savedRoach);
  e.savedSmoothRoach = Sail.smoothRoach;
  std::copy(std::begin(Sail.battens), std::end(Sail.battens), std::begin(e.savedBattens));
  e.savedBattenCount = Sail.battenCount;
  e.savedTopHollow = Sail.topHollow;
  e.savedLeading = Sail;
  e.savedLeechCurve = Layout.leechCurve;
  e.savedLeechLine = leechLine;
  TakeBattenLeechLength();

  KillDisplayList(&e.sailView);
  KillDisplayList(&e.roachView);
  InitView(canvas, e.sailView);
  InitView(canvas, e.roachView);
  e.roachView.rotated = 1;
  EditedProfile = &Roach();
  ProfileKind = ProfileSpline;
  // Starts on the topmost batten; -1 means that nothing is selected.
  SelectedPt = Sail.battenCount > 0 ? Sail.battenCount + 1 : -1;
  SelectMode = 1;
  GraphView = &e.roachView;
  GraphRect = area;
  MarkerRegion = ScreenRectOf(area);
  // The sketch has to exist before the views are fitted to it.
  BuildBattenSketch();
  FitBattenViews();
  ResetFullLengthBattens();
  NewDisplayList(&e.roachView, 100, true);
}

// Ends the editing, keeping the changes or putting the saved sail back. The result is also true
// after a cancel if girths were shown or interfaces emptied in the meantime.
bool CloseBattenEditor(bool ok) {
  BattenEditorState& e = BattenEd;
  if (ok) {
    Sail.docStatus.modified = 1;
  } else {
    KillSpline(Roach());
    CopySpline(e.savedRoach, Roach());
    Sail.smoothRoach = e.savedSmoothRoach;
    std::copy(std::begin(e.savedBattens), std::end(e.savedBattens), std::begin(Sail.battens));
    Sail.battenCount = e.savedBattenCount;
    Sail.topHollow = e.savedTopHollow;
    // Everything before the mould curves comes back; the curves and battens are the
    // sail's own (the roach was put back above).
    SailRec leading = e.savedLeading;
    // The saved record's roach entry names a block freed above, so the sail's current curves are
    // carried over before the record is put back.
    for (int k = 0; k < MouldCurveCount; ++k)
      leading.curves[k] = Sail.curves[k];
    leading.battenCount = Sail.battenCount;
    std::copy(std::begin(Sail.battens), std::end(Sail.battens), std::begin(leading.battens));
    leading.docStatus = Sail.docStatus;
    leading.depthLimitHit = Sail.depthLimitHit;
    Sail = leading;
    Layout.leechCurve = e.savedLeechCurve;
    leechLine = e.savedLeechLine;
    // The leech the battens are measured along is the restored sail's again.
    TakeBattenLeechLength();
  }
  KillSpline(e.savedRoach);
  // The copy's curves name the sail's own blocks: it is not to be used again.
  e.savedLeading = SailRec{};
  CloseDragControlPt();
  KillDisplayList(&e.sailView);
  KillDisplayList(&e.roachView);
  // The shared pointers are cleared only if they still point here; another user may have set them
  // since.
  if (GraphView == &e.roachView) GraphView = nullptr;
  if (EditedProfile == &Roach()) EditedProfile = nullptr;
  e.canvas = nullptr;
  return ok || e.girthsShown || e.interfacesEmptied;
}

void BuildBattenSketch() {
  ViewRec* v = &BattenEd.sailView;
  if (!NewDisplayList(v, 206, true)) return;
  if (Sail.roachFromBackOfHead) {
    DrawTo2D(v, Sail.headPoint, false);
    DrawTo2D(v, Sail.clewPoint, true);
  }
  const DataPointList& luff = BattenEd.luffLine;
  if (luff.count > 0) {
    DrawTo2D(v, Plan(luff.points[luff.count - 1].point), false);
    DrawTo2D(v, Point2D{0, 0}, true);
  }
  DrawTo2D(v, Sail.clewPoint, false);
  // Points from 0 to 5/6; the end of the edge comes from the head or peak point below.
  for (int k = 0; k < 6; ++k) {
    Point2D p;
    GetSailPlanePoint(p, 0, k / 6.0);
    DrawTo2D(v, p, true);
  }
  // With this headboard the head point is left out: the outline runs to the peak and from there to
  // the headboard's back.
  bool headboard = Sail.sailType == SailTypeGaff && Sail.modeFlag;
  if (!headboard) DrawTo2D(v, Sail.headPoint, true);
  DrawTo2D(v, Sail.peakPoint, true);
  if (headboard) DrawTo2D(v, Sail.headboardBackPoint, true);
}

void FitBattenViews() {
  ViewRec& s = BattenEd.sailView;
  // Back to a plain one-to-one view, so that an earlier fit does not carry into the new one. The
  // graph is placed last because it is measured in the fitted view.
  s.originX = s.originY = 0;
  s.scale = 1;
  s.a11 = s.a22 = 1;
  s.a12 = s.a21 = 0;
  ZoomToFit(&s, BattenEd.area);
  SetRoachGraphView();
}

// Erasing redraws the line in the window's colour, and the line is worked out afresh from the
// current data. Callers must therefore erase before they change the curve or a batten, or the old
// line stays on screen. Red marks a batten for which BattenLine returns false.
void DrawBatten(int32_t i, bool erase) {
  platform::Canvas* c = BattenEd.canvas;
  if (!c || i < 1 || i > Sail.battenCount) return;
  Point2D leech, inner;
  bool reaches = BattenLine(i, leech, inner);
  c->SetPenMode(platform::PenMode::Copy);
  c->SetPenStyle(platform::PenStyle::Solid);
  c->SetPenColor(erase ? WindowColour.get() : (reaches ? Black : Red));
  ForceDrawTo2D(&BattenEd.sailView, leech, false);
  ForceDrawTo2D(&BattenEd.sailView, inner, true);
}

bool BattenLine(int32_t i, Point2D& leechEnd, Point2D& innerEnd) {
  // The drawn leech end follows the magnified roach, while the inner end is found from the leech
  // at scale 1, so magnifying does not shift it.
  leechEnd = RoachLeechPoint(i + 1, Sail.dims[10]);
  double luffV = 0.5;
  return BattenAngleToLuffPos(BattenEd.luffLine, i, RoachLeechPoint(i + 1, 1), innerEnd, luffV);
}

void DrawBattens(bool erase) {
  for (int32_t i = 1; i <= Sail.battenCount; ++i)
    DrawBatten(i, erase);
}

void DrawRoachGraph() {
  platform::Canvas* c = BattenEd.canvas;
  ViewRec* v = &BattenEd.roachView;
  if (!c) return;
  c->SetPenMode(platform::PenMode::Copy);
  c->SetPenStyle(platform::PenStyle::Solid);
  // The display list still holds the curve on screen; drawing it in the window's colour removes it
  // before the list is refilled.
  if (v->displayList && v->displayList->count > 0) {
    c->SetPenColor(WindowColour.get());
    DrawDisplayList(v);
  }
  c->SetPenColor(LineColour.get());
  if (BattenEd.hollowMode && !Sail.smoothRoach)
    HollowOutlineToDisplayList();
  else
    CurveProfileToDisplayList(Roach(), false, BattenDisplayMould.get() == 0, SelectedPt, v);
  Point2D a, b;
  BackstayToRoachGraph(a, b);
  // The backstay goes into the same list as the curve, so the next erase takes both. With no
  // clearance at either end it is not drawn.
  if (std::fabs(a.y) > 1e-5 || std::fabs(b.y) > 1e-5) {
    DrawTo2D(v, a, false);
    DrawTo2D(v, b, true);
  }
  DrawDisplayList(v);
  DrawControlPtMarker(true);
}

void PaintBattenEditor() {
  platform::Canvas* c = BattenEd.canvas;
  if (!c || !BattenEd.paintEnabled) return;
  c->SetBrushStyle(platform::BrushStyle::Solid);
  c->SetBrushColor(WindowColour.get());
  c->FillRect(ScreenRectOf(BattenEd.area));
  c->SetPenMode(platform::PenMode::Copy);
  c->SetPenStyle(platform::PenStyle::Solid);
  c->SetPenColor(OutlineColour());
  DrawDisplayList(&BattenEd.sailView);
  if (BattenEd.girthsShown) {
    c->SetPenColor(WindowColour.get() == White ? Black : White);
    for (int g : {MGM, MGU, MGL, MGT}) {
      if (!IMSGirthOn(g)) continue;
      ForceDrawTo2D(&BattenEd.sailView, Plan(BattenEd.girthLines.luff[g].point), false);
      ForceDrawTo2D(&BattenEd.sailView, Plan(BattenEd.girthLines.leech[g].point), true);
    }
  }
  DrawBattens(false);
  // The old curve was painted over with the rest.
  if (BattenEd.roachView.displayList) BattenEd.roachView.displayList->count = 0;
  DrawRoachGraph();
  // The fill has wiped the band. Left marked as drawn, the next inverting erase would draw it
  // instead.
  BattenEd.bandDrawn = false;
}

void DrawRubberBand(bool draw, const IntPoint& through) {
  platform::Canvas* c = BattenEd.canvas;
  if (!c) return;
  // Inverting the same line a second time restores the pixels, so the old ends are kept and must
  // not change while the band is shown.
  if (BattenEd.bandDrawn) {
    c->SetPenMode(platform::PenMode::Invert);
    c->MoveTo(BattenEd.bandFrom.x, BattenEd.bandFrom.y);
    c->LineTo(BattenEd.bandTo.x, BattenEd.bandTo.y);
    BattenEd.bandDrawn = false;
  }
  if (draw) {
    Point2D w;
    ScreenToWorld(&BattenEd.roachView, through, w);
    // From -10 to 10 in graph units, where 1 is the length of the leech, so the band crosses the
    // whole graph.
    ScreenOfRoach(Point2D{w.x, -10}, BattenEd.bandFrom);
    ScreenOfRoach(Point2D{w.x, 10}, BattenEd.bandTo);
    c->SetPenMode(platform::PenMode::Invert);
    c->MoveTo(BattenEd.bandFrom.x, BattenEd.bandFrom.y);
    c->LineTo(BattenEd.bandTo.x, BattenEd.bandTo.y);
    BattenEd.bandDrawn = true;
  }
  c->SetPenMode(platform::PenMode::Copy);
}

// Returns true when a batten was added or the selection changed. A press that merely starts a drag
// on the selected point returns false.
bool BattenMouseDown(const IntPoint& p, bool scaleChecked) {
  BattenEditorState& e = BattenEd;
  if (e.mouseState == MousePlacing) {
    DrawRubberBand(false, p);
    e.mouseState = MouseIdle;
    if (!AddControlPt(p)) return false;
    int32_t i = SelectedPt - 1;
    if (Sail.battenCount >= MaxBattens) {
      // The list is full: the point goes again.
      DeleteControlPt();
      FitSpline(Roach());
      return false;
    }
    // The record goes in first, so that batten i and point i + 1 match again when position and
    // roach are read from the curve.
    InsertBattenRecord(i);
    PositionFromCurve(SelectedPt);
    RoachFromCurve(SelectedPt);
    FitSpline(Roach());
    if (Sail.battens[i].fullLength) {
      Sail.battens[i].length = 0;
      FullLengthBattenLength(i);
    }
    PaintBattenEditor();
    return true;
  }
  if (Sail.battenCount < 1) return false;
  bool changed = SelectNearestControlPt(p, false, false);
  IntPoint offset;
  int32_t n = Roach().count;
  if (!e.hollowMode && NearControlPt(p, offset) && SelectedPt > 1 && SelectedPt < n) {
    // The distance between mouse and point is kept, so the point does not jump when the drag
    // begins.
    e.dragOffset = offset;
    if (scaleChecked) {
      // A fresh copy of the points: scaling works from the curve as it was at the press.
      CloseDragControlPt();
      OpenDragControlPt();
      e.mouseState = MouseDragAll;
    } else {
      e.mouseState = MouseDragOne;
    }
  }
  if (changed) PaintBattenEditor();
  return changed;
}

void BattenMouseMove(const IntPoint& p) {
  BattenEditorState& e = BattenEd;
  if (e.mouseState == MousePlacing) {
    DrawRubberBand(true, p);
    return;
  }
  if (e.mouseState != MouseDragOne && e.mouseState != MouseDragAll) return;
  Point2D w;
  ScreenToWorld(&e.roachView, IntPoint{p.x - e.dragOffset.x, p.y - e.dragOffset.y}, w);
  SplineRec& r = Roach();
  int32_t i = SelectedPt;
  if (i < 2 || i >= r.count) return;
  DrawBattens(true);
  if (e.mouseState == MouseDragOne) {
    // Only the roach follows the mouse; the place along the leech stays.
    r.points[i - 1].y = w.y;
  } else {
    // A point that started at about zero gives no ratio to scale the others by, so the erased
    // battens are drawn again and nothing changes.
    if (!SavedPts || std::fabs(SavedPts[i - 1].y) <= 1e-4) {
      DrawBattens(false);
      return;
    }
    ScaleControlPts(false, w.y);
  }
  FitSpline(r);
  DrawRoachGraph();
  DrawBattens(false);
}

bool BattenMouseUp(const IntPoint&) {
  BattenEditorState& e = BattenEd;
  if (e.mouseState == MouseIdle || e.mouseState == MousePlacing) return false;
  e.mouseState = MouseIdle;
  CloseDragControlPt();
  // During a drag only the curve moved; the batten records take over their roach here.
  RoachFromCurveAll();
  ResetFullLengthBattens();
  PaintBattenEditor();
  return true;
}

bool StartAddBatten(const IntPoint& bandAt) {
  if (Sail.battenCount >= MaxEditorBattens) return false;
  BattenEd.mouseState = MousePlacing;
  DrawRubberBand(true, bandAt);
  return true;
}

void EndPendingAdd() {
  if (BattenEd.mouseState != MousePlacing) return;
  DrawRubberBand(false, {});
  BattenEd.mouseState = MouseIdle;
}

bool DeleteSelectedBatten() {
  int32_t n = Roach().count;
  int32_t sel = SelectedPt;
  if (BattenEd.hollowMode || sel <= 1 || sel >= n) return false;
  DrawBattens(true);
  DeleteBattenRecord(sel - 1);
  BattenToRoachSpline();
  // Selects the batten below the deleted one, or the new lowest. Of four battens, deleting the
  // third (point 4) gives point 3, the second; deleting the first stays at point 2.
  int32_t next = std::min(std::max(sel - 1, 2), Sail.battenCount + 1);
  SelectedPt = Sail.battenCount > 0 ? next : -1;
  ResetFullLengthBattens();
  PaintBattenEditor();
  return true;
}

void StepSelection(bool upTheLeech) {
  int32_t n = Roach().count;
  // Fewer than three points are just the two ends, so there is no batten to step to.
  if (n < 3 && !BattenEd.hollowMode) return;
  if (BattenEd.hollowMode)
    SelectNextControlPt(upTheLeech, true, false);
  else
    SelectNextControlPt(upTheLeech, false, false);
  PaintBattenEditor();
}

void SetHollowMode(bool on) {
  if (on && Sail.battenCount < 1) return;
  BattenEd.hollowMode = on ? 1 : 0;
  SelectMode = on ? 2 : 1;
  // Segment 1 can be selected, but point 1 is the clew end without a batten, so the selection
  // moves to the first batten.
  if (!on && SelectedPt == 1) SelectedPt = 2;
  PaintBattenEditor();
}

void InstallEvenBattens(int32_t count, bool fullLength) {
  // Holds back full repaints while the list is replaced; the erase before it still draws.
  BattenEd.paintEnabled = 0;
  DrawBattens(true);
  InstallBattens(count, fullLength);
  BattenEd.paintEnabled = 1;
  SelectedPt = Sail.battenCount > 0 ? 2 : -1;
  ResetFullLengthBattens();
  PaintBattenEditor();
}

void SetRoachScale(int position) {
  // Position 0 is true scale and 5 shows the roach one and a half times as deep.
  double scale = position / 10.0 + 1;
  if (scale == Sail.dims[10]) return;
  Sail.dims[10] = scale;
  FitBattenViews();
  PaintBattenEditor();
}

void ResetFullLengthBattens() {
  // The stored lengths of all full-length battens are dropped, as any change of shape may alter
  // them; only the selected one is worked out again here.
  for (int32_t i = 1; i <= Sail.battenCount; ++i)
    if (Sail.battens[i].fullLength) Sail.battens[i].length = 0;
  int32_t b = SelectedPt - 1;
  if (b >= 1 && b <= Sail.battenCount && Sail.battens[b].fullLength) FullLengthBattenLength(b);
}

void EmptyLayoutInterfaces() {
  for (InterfaceCurve* c :
       {&Layout.gaffCurve, &Layout.luffCurve, &Layout.leechCurve, &Layout.footCurve})
    c->points.count = 0;
  for (InterfaceCurve& c : Layout.interfaces)
    c.points.count = 0;
  BattenEd.interfacesEmptied = true;
}

void SwitchRoachReference(bool toBack) {
  Sail.roachFromBackOfHead = toBack ? 1 : 0;
  // The order differs by direction: going to the back of the head, the roach is converted before
  // normals and head are rebuilt, and coming back, after it.
  if (toBack) ChangeRoachReference(true);
  UpdateEdgeNormals();
  BuildHeadAndPeak(Sail.dims[4]);
  if (!toBack) ChangeRoachReference(false);
  TakeBattenLeechLength();
  BuildBattenSketch();
  int32_t b = SelectedPt - 1;
  if (b >= 1 && b <= Sail.battenCount) RoachFromCurve(SelectedPt);
  FitSpline(Roach());
  FitBattenViews();
  PaintBattenEditor();
  ResetFullLengthBattens();
}

bool SetBattenLeechPos(double x) {
  int32_t old = SelectedBatten();
  // Nothing selected counts as accepted; false is kept for a refused position.
  if (old < 1) return true;
  DrawBattens(true);
  if (!SetControlPtValue(x, 0, true, false, false, false)) {
    DrawBattens(false);
    return false;
  }
  int32_t now = SelectedPt - 1;
  // Moving batten 1 past batten 3 shifts records 2 and 3 down to 1 and 2 and puts the moved one in
  // 3.
  if (now != old) {
    // The record goes with its point, so the list stays in order from the clew up.
    BattenRec moved = Sail.battens[old];
    if (now > old)
      std::copy(Sail.battens + old + 1, Sail.battens + now + 1, Sail.battens + old);
    else
      std::copy_backward(Sail.battens + now, Sail.battens + old, Sail.battens + old + 1);
    Sail.battens[now] = moved;
  }
  FitSpline(Roach());
  Sail.battens[now].leechPos = Roach().points[SelectedPt - 1].x;
  RoachFromCurve(SelectedPt);
  ResetFullLengthBattens();
  PaintBattenEditor();
  return true;
}

void SetBattenRoach(double roach, bool scaleAll) {
  int32_t b = SelectedBatten();
  if (b < 1) return;
  double length = BattenLeechLength();
  // The graph holds roach as a fraction of the leech: 200 on a leech of 10000 is 0.02.
  double y = length > 0 ? roach / length : 0;
  DrawBattens(true);
  if (scaleAll) {
    CloseDragControlPt();
    OpenDragControlPt();
    ScaleControlPts(false, y);
    CloseDragControlPt();
    FitSpline(Roach());
    RoachFromCurveAll();
  } else {
    Roach().points[SelectedPt - 1].y = y;
    FitSpline(Roach());
    // The entered value is stored as it is, not read back from the curve.
    Sail.battens[b].roach = roach;
  }
  ResetFullLengthBattens();
  PaintBattenEditor();
}

void SetBattenFullLength(bool on) {
  int32_t b = SelectedBatten();
  if (b < 1 || (Sail.battens[b].fullLength != 0) == on) return;
  DrawBatten(b, true);
  BattenRec& r = Sail.battens[b];
  r.fullLength = on ? 1 : 0;
  if (on) {
    // The batten starts out level in proportion, at the same fraction on luff and leech, before
    // its length is found.
    r.luffPos = r.leechPos;
    r.length = 0;
    FullLengthBattenLength(b);
  }
  PaintBattenEditor();
}

void SetBattenPosMode(uint8_t mode) {
  int32_t b = SelectedBatten();
  if (b < 1) return;
  // Erased while the old mode still gives the line that is on screen.
  DrawBatten(b, true);
  Sail.battens[b].posMode = mode;
  ResetFullLengthBattens();
  PaintBattenEditor();
}
