#include "spinnaker/SpinPatches.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Spline.h"
#include "core/View.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchOutline.h"
#include "design/patches/PatchWindow.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelLines.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"

namespace {

// The head's marks across both halves take fewer ends, so that the line (twice as many
// points less one) stays within what a mark line holds.
constexpr int HalfMarkEnds = 20;
constexpr int MarkEnds = 49;
constexpr int SmoothedSidePoints = 30;

double CurveLength(const InterfaceCurve& curve) {
  return curve.points.count > 0 ? curve.points.points[curve.points.count - 1].length : 0;
}

Point2D Mirror(const Point2D& p) {
  return {-p.x, p.y};
}

uint32_t PlyColour(uint8_t kind) {
  if (kind == RadialPly) return 0xFF0000;
  if (kind == FanPly) return 0x0000FF;
  return 0;
}

// The side refitted as a spline through its points and sampled again: the edge strip's
// points give a side with small kinks, which the symmetric outline would show twice.
Polyline2D SmoothSide(const Polyline2D& side) {
  if (side.size() < 3) return side;
  Curve* c =
      newCurvePtr(LineCurveType, 0, PenCut, 1, static_cast<int32_t>(side.size()), 0, 0, 0, nullptr);
  if (!c) return side;
  for (const Point2D& p : side)
    AddPtToLineCurve(c->line, p, true);
  GlobalToLocalArray(c);
  Curve* head = c;
  LineCurveToSplineCurve(head, c, 0);
  FitSpline(c->spline);
  ConvertToLineCurve(head, c, SmoothedSidePoints, false);
  Polyline2D out = side;
  if (const PointArrayHeader* a = CurvePoints(c); a && a->count >= 2) {
    Point2D start, end, normal;
    GetCurveEnds(c, start, end, normal);
    LocalToGlobalArray(c, start, end, normal);
    out.assign(a->points, a->points + a->count);
  }
  KillCurveList(head);
  return out;
}

bool IsHead(const PatchRec* rec) {
  return rec && rec->corner == HeadCorner;
}

} // namespace

bool HeadMarksBothHalves(uint8_t code) {
  return code == 15 || code == 16 || code == 17 || code == 1;
}

bool ClewMarksMirrored(uint8_t code) {
  return code == 15 || code == 12 || code == 1;
}

void SpinGetPatchDirection(PatchRec* rec, double& c, double& s, uint8_t& axisFlag) {
  c = 1;
  s = 0;
  axisFlag = 1;
  if (!rec) return;
  Point3D d = Subtract3D(rec->firstCorner3D, rec->firstEndPoint.point);
  switch (rec->corner) {
  case ClewCorner:
  case TackCorner: {
    d.y = 0;
    const double l = std::hypot(d.x, d.z);
    if (l <= 1e-6) return;
    c = rec->corner == ClewCorner ? -d.x / l : d.x / l;
    s = rec->corner == ClewCorner ? d.z / l : -d.z / l;
    return;
  }
  case HeadCorner: {
    // The head lies across the centre line: it is laid flat about the x axis.
    axisFlag = 0;
    d.x = 0;
    const double l = std::hypot(d.y, d.z);
    if (l <= 1e-6) return;
    c = -d.y / l;
    s = d.z / l;
    return;
  }
  default:
    return;
  }
}

void SpinGetPlyLines(PatchRec* rec, DataPointList& x, DataPointList& y, double scale) {
  SailGetPlyLines(rec, x, y, scale);
  if (!IsHead(rec) || x.count < 2) return;
  const int n = x.count - 2;
  x.points[n].v = 0.4 * x.points[0].v + 0.6 * x.points[n + 1].v;
  y.points[n].v = y.points[0].v;
}

void SpinMakeHeadPatchPly(PatchRec* rec, InterfaceCurve& second, double scale, double c, double s,
                          PlyOutline& outline) {
  // The first side is taken as long as the ply reaches down the centre line.
  Polyline2D side =
      HeadPlySecondSide(rec, second, scale, c, s, Distance2D(rec->firstCorner, rec->firstEnd));
  if (side.empty()) side = {rec->secondCorner, rec->secondEnd};
  const Point2D far = side.back();
  // Across the centre line the outline is the same side mirrored; below the head it closes
  // through the centre line as far down as the ply reaches along the edge.
  const Point2D centre{0, rec->secondCorner.y - rec->secondSize * scale * CurveLength(second)};
  side = SmoothSide(side);
  side.back() = far;
  outline.secondSide = side;
  outline.firstSide.clear();
  for (const Point2D& p : side)
    outline.firstSide.push_back(Mirror(p));
  outline.headLine = {rec->secondCorner, outline.firstSide.front()};
  outline.boundary = {Mirror(far), centre, far};
}

bool SpinPatchMarkLine(PatchRec* rec, int32_t k, std::vector<Point2D>& points, FlatProjection& view,
                       bool& bothHalves) {
  points.clear();
  const double scale = k == 1 ? 1.0 : rec->plyScale[k];
  double c = 1, s = 0;
  if (!SetPatchFrame(rec, scale, true, false, c, s)) return false;
  const uint8_t code = Layout.layoutCode;
  bothHalves = IsHead(rec) && HeadMarksBothHalves(code);
  const int m = bothHalves ? HalfMarkEnds : MarkEnds;
  PlyLine line;
  GetPlyLine(rec, line, 1);
  SetPlyBasis(rec, m);
  // The clew's line runs from its leech end but in the layouts whose clew marks run from the
  // foot.
  const bool fromLeech = rec->corner == ClewCorner && code != 15 && code != 1;
  points.reserve(2 * static_cast<size_t>(m) + 2);
  for (int j = 0; j <= m; ++j) {
    Point2D p;
    if (GetPlyEnds(rec, fromLeech ? m - j : j, m, p, line)) points.push_back(p);
  }
  if (bothHalves && !points.empty()) {
    // From the leech end on the modelled half over the centre line to its mirror image; the
    // centre end once.
    const size_t half = points.size();
    for (size_t i = 1; i < half; ++i)
      points.push_back(Mirror(points[i]));
    std::reverse(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(half));
  }
  view.axisFlag = !IsHead(rec);
  view.b = c;
  view.a = s;
  return true;
}

void SpinMarkPatchPly(PatchRec* rec, int32_t k) {
  if (!PanelLayout.panels || !rec) return;
  if (rec->corner == GaffCorner && !IsGaffSail()) return;
  std::vector<Point2D> points;
  FlatProjection view;
  bool both = false;
  if (!SpinPatchMarkLine(rec, k, points, view, both)) return;
  AddLineMarksToPanels(static_cast<int>(points.size()), points.data(), view,
                       PlyColour(rec->ply[k].kind), 0, both);
}

void SpinMarkPatchPlies(PatchRec* rec) {
  if (!rec) return;
  for (int k = 1; k <= std::min(rec->plyCount, MaxPlies); ++k)
    MarkPatchPly(rec, k);
  if (rec->corner == ClewCorner && ClewMarksMirrored(Layout.layoutCode)) MirrorPanelMarks();
}

void SpinMarkAllPatchPlies() {
  DeletePanelMarks(10);
  DeletePanelMarks(11);
  if (!Patches.Exists() || !PanelLayout.panels) return;
  const int16_t luffCount = Layout.luffCurve.points.count;
  BuildHeadEdge();
  for (uint8_t code : {ClewCorner, HeadCorner, GaffCorner}) {
    PatchRec* rec = Patches.ForCorner(code);
    if (PatchInUse(rec)) MarkPatchPlies(rec);
  }
  Layout.luffCurve.points.count = luffCount;
}

void MirrorPanelMarks() {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if ((p->kind != KindCrossCut && p->kind != KindFanCut) || !p->marks) continue;
    PanelMark* last = p->marks;
    while (last->next)
      last = last->next;
    // The flat panel's middle: halfway between the ends of its top row.
    const double xs = TopPt(p, p->topFirst).flat.x;
    const double xe = TopPt(p, p->topLast).flat.x;
    PanelMark* tail = last;
    for (PanelMark* m = p->marks;; m = m->next) {
      auto* copy = new (std::nothrow) PanelMark(*m);
      if (!copy) return;
      copy->point.x = -copy->point.x;
      copy->flat.x = (xe - xs) - copy->flat.x;
      copy->word1 = 1;
      copy->next = nullptr;
      tail->next = copy;
      tail = copy;
      if (m == last) break;
    }
  }
}

int32_t SpinFindPatchCorner(const ViewRec* view, IntPoint point) {
  if (!Patches.Exists()) return NoPatchCorner;
  struct Candidate {
    int32_t corner;
    const Point3D* at;
  };
  const PatchRec* head = Patches.Head();
  Candidate list[4] = {{ClewCorner, &Patches.Clew()->firstCorner3D},
                       {HeadCorner, &head->firstCorner3D},
                       {HeadCorner, &head->secondCorner3D},
                       {GaffCorner, &Patches.Gaff()->firstCorner3D}};
  const int count = IsGaffSail() ? 4 : 3;
  int32_t best = NoPatchCorner;
  double nearest = 10000;
  for (int i = 0; i < count; ++i) {
    IntPoint screen;
    WorldToScreen(view, Point2D{list[i].at->x, list[i].at->y}, screen);
    // Level with the corner on either half of the picture.
    const double dy = screen.y - point.y;
    if (dy * dy < nearest) {
      nearest = dy * dy;
      best = list[i].corner;
    }
  }
  return best;
}

void SpinConstrainPatches() {
  if (PatchRec* head = Patches.Head()) {
    const double leech = CurveLength(Layout.leechCurve);
    if (leech > 0) head->secondSize = head->firstSize * CurveLength(Layout.luffCurve) / leech;
    head->controlCount = 1;
    head->orientation = OrientLuff;
    head->curved = 1;
  }
  if (PatchRec* clew = Patches.Clew())
    if (clew->orientation != OrientLeech && clew->orientation != OrientOther)
      clew->orientation = OrientLeech;
}

void SpinDrawPatchPly(PatchRec* rec, int32_t k, std::vector<PatchDrawLine>& lines) {
  if (!IsHead(rec)) return SailDrawPatchPly(rec, k, lines);
  const PlyRec& ply = rec->ply[k];
  PlyOutline o;
  o.corner = rec->corner;
  o.boundary = PlyEnds(rec, rec->plyScale[k], PlyDrawSamples);
  if (ply.kind == FanPly) return DrawFanPlyOutline(rec, k, o, lines);
  PatchDrawLine mirrored{{}, PlyColour(ply.kind)};
  for (auto p = o.boundary.rbegin(); p != o.boundary.rend(); ++p)
    mirrored.points.push_back(Mirror(*p));
  lines.push_back(std::move(mirrored));
  lines.push_back({o.boundary, PlyColour(ply.kind)});
}

void SpinDrawFanPlyOutline(PatchRec* rec, int32_t k, PlyOutline& o,
                           std::vector<PatchDrawLine>& lines) {
  if (IsHead(rec) && o.boundary.size() > 1) {
    // The mirrored ends, the centre end not again, in front of the ends.
    Polyline2D both;
    both.reserve(2 * o.boundary.size());
    for (size_t i = o.boundary.size() - 1; i >= 1; --i)
      both.push_back(Mirror(o.boundary[i]));
    both.insert(both.end(), o.boundary.begin(), o.boundary.end());
    o.boundary = std::move(both);
  }
  SailDrawFanPlyOutline(rec, k, o, lines);
}

void SpinDrawPatchControlLine(platform::Canvas& canvas, PatchRec* rec) {
  if (!IsHead(rec)) SailDrawPatchControlLine(canvas, rec);
}

void SpinDrawPatchControlMarks(platform::Canvas& canvas, PatchRec* rec) {
  if (!IsHead(rec)) SailDrawPatchControlMarks(canvas, rec);
}

void SpinDrawPatchSketch(platform::Canvas& canvas) {
  SailDrawPatchSketch(canvas);
  ViewRec mirrored = PatchWindow.sketchView;
  mirrored.canvas = &canvas;
  mirrored.displayList = nullptr;
  mirrored.a11 = -mirrored.a11;
  mirrored.a21 = -mirrored.a21;
  DrawPanelMarks(&mirrored);
}
