/*
 * Places each corner patch on the sail and works out where the inner boundaries of its plies run.
 * SetPatchFrame joins the steps: it finds the two edge curves and the corner points, walks along
 * each edge to the side's end, projects the points into a plane and may stretch the sides. The
 * results stay in the record, and the ply line, corner angle, orientation and cloth direction are
 * read from them, so a frame has to be set up first. The last turn is kept once for all records,
 * so finish one patch before framing another.
 */
#include "design/patches/PatchGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "core/Spline.h"
#include "core/View.h"
#include "layout/DesignPanel.h"
#include "layout/PanelLines.h"
#include "panels/Envelopes.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"

namespace {

// Colours (0xBBGGRR) of the ply kinds' marks.
constexpr uint32_t PlainPlyColour = 0x000000;
constexpr uint32_t FanPlyColour = 0x0000FF;
constexpr uint32_t RadialPlyColour = 0xFF0000;

constexpr int MarkSamples = 49;

// The flattening turn of the frame set up last, for the points the cloth direction takes
// from the edge curves.
struct FrameTurn {
  double c = 1;
  double s = 0;
  bool head = false;
} frame;

double CurveLength(const InterfaceCurve& curve) {
  return curve.points.count > 0 ? curve.points.points[curve.points.count - 1].length : 0;
}

// The head turns about the x axis and keeps x; the others turn about the vertical axis and keep y.
// The remaining depth is dropped, and c 1 with s 0 gives plain x, y.
Point2D Project(const Point3D& p, double c, double s, bool head) {
  return head ? Point2D{p.x, c * p.y - s * p.z} : Point2D{c * p.x - s * p.z, p.y};
}

bool IsHeadFrame(const PatchRec* rec) {
  return rec->corner == HeadCorner;
}

// `f` is not limited to 0..1: stretching a side passes a ratio above 1 to move its end beyond
// `to`.
Point2D Along(const Point2D& from, const Point2D& to, double f) {
  return {from.x + f * (to.x - from.x), from.y + f * (to.y - from.y)};
}

double Degrees(double radians) {
  return radians * 180 / M_PI;
}

double SideAngle(const Point2D& from, const Point2D& to) {
  return std::atan2(to.y - from.y, to.x - from.x);
}

// An angle difference in degrees brought into the corner's range: [0, 360), less 360 for
// the clew, whose second side lies clockwise from its first.
double CornerRange(const PatchRec* rec, double degrees) {
  // fmod keeps the sign, hence the step after it. Sides at 170 and -100 degrees differ by -270,
  // which becomes 90, or -270 again for the clew.
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360;
  if (rec->corner == ClewCorner) degrees -= 360;
  return degrees;
}

uint32_t PlyColour(uint8_t kind) {
  if (kind == RadialPly) return RadialPlyColour;
  if (kind == FanPly) return FanPlyColour;
  return PlainPlyColour;
}

} // namespace

bool InterfaceForPatch(const PatchRec* rec, InterfaceCurve*& first, InterfaceCurve*& second) {
  switch (rec->corner) {
  case ClewCorner:
    first = &Layout.footCurve;
    second = &Layout.leechCurve;
    return true;
  case TackCorner:
    first = &Layout.footCurve;
    second = &Layout.luffCurve;
    return true;
  case HeadCorner:
    // On a gaff sail the head is the peak, so its first side runs down the gaff; on other sails
    // gaffCurve holds the line across the head instead.
    first = IsGaffSail() ? &Layout.gaffCurve : &Layout.luffCurve;
    second = &Layout.leechCurve;
    return true;
  case GaffCorner:
    first = &Layout.luffCurve;
    second = &Layout.gaffCurve;
    return true;
  default:
    InformationBox("1 in InterfaceForPatch");
    return false;
  }
}

// Each sign tells from which end of its edge curve the side is walked: the tack starts both at
// their first points, the head both at their last, the clew and gaff corner one of each. The signs
// must match the curve order of InterfaceForPatch.
void SetPatchCorner(PatchRec* rec) {
  if (!rec) return;
  double u1 = 0, v1 = 0, u2 = 0, v2 = 0;
  int sign1 = -1, sign2 = 1;
  switch (rec->corner) {
  case TackCorner:
    sign1 = 1;
    break;
  case ClewCorner:
    u1 = u2 = 1;
    break;
  case GaffCorner:
    v1 = v2 = GetGaffCornerV();
    break;
  default: // the head: its two ends, or the peak of a gaff sail whose gaff reaches v 1
    sign2 = -1;
    v1 = v2 = 1;
    u2 = 1;
    u1 = IsGaffSail() && GetGaffCornerV() == 1.0 ? 1 : 0;
    break;
  }
  GetSurfacePoint(rec->firstCorner3D, u1, v1);
  GetSurfacePoint(rec->secondCorner3D, u2, v2);
  rec->firstSign = sign1;
  rec->secondSign = sign2;
  // Plain x, y for now; ProjectPatchCorner replaces these once the turn is known.
  rec->firstCorner = {rec->firstCorner3D.x, rec->firstCorner3D.y};
  rec->secondCorner = {rec->secondCorner3D.x, rec->secondCorner3D.y};
}

void patch(InterfaceCurve& curve, int direction, SurfacePoint& p, double fraction) {
  // Any other direction is reported and then reduced to its sign, with 0 counting as -1, so the
  // walk still starts from an end of the curve.
  if (direction != 1 && direction != -1) {
    ShowMsg("1 in patch");
    direction = direction > 0 ? 1 : -1;
  }
  InitInterfaceWalk(curve, direction);
  InterfaceLengthToUVPt(curve, false, p, fraction * CurveLength(curve));
}

// The turn comes from the horizontal part of the first side, so firstCorner3D and firstEndPoint
// must be set. For a tack with d.x 3 and d.z 4, l is 5, c 0.6 and s -0.8: the end then lies 5 from
// the corner along x with no depth left. The clew takes the opposite signs, which puts its end on
// the other side in x.
void SailGetPatchDirection(PatchRec* rec, double& c, double& s, uint8_t& axisFlag) {
  c = 1;
  s = 0;
  axisFlag = IsHeadFrame(rec) ? 0 : 1;
  if (rec->corner != TackCorner && rec->corner != ClewCorner) return;
  Point3D d = Subtract3D(rec->firstCorner3D, rec->firstEndPoint.point);
  d.y = 0;
  double l = std::hypot(d.x, d.z);
  // A side with no horizontal extent has no direction to turn to; the identity turn stays and the
  // division by zero is avoided.
  if (l <= 1e-6) return;
  if (rec->corner == TackCorner) {
    c = d.x / l;
    s = -d.z / l;
  } else {
    c = -d.x / l;
    s = d.z / l;
  }
}

void ProjectPatchCorner(PatchRec* rec, double c, double s) {
  bool head = IsHeadFrame(rec);
  rec->firstCorner = Project(rec->firstCorner3D, c, s, head);
  rec->secondCorner = Project(rec->secondCorner3D, c, s, head);
  rec->firstEnd = Project(rec->firstEndPoint.point, c, s, head);
  rec->secondEnd = Project(rec->secondEndPoint.point, c, s, head);
  // PatchClothDirection projects edge curve points with this turn, so that they lie in the same
  // plane as the record's corners and ends.
  frame = {c, s, head};
}

bool SetPatchFrame(PatchRec* rec, double scale, bool flatten, bool trueLengths, double& c,
                   double& s) {
  InterfaceCurve *first = nullptr, *second = nullptr;
  if (!rec || !InterfaceForPatch(rec, first, second)) return false;
  if (first->points.count < 1 || second->points.count < 1) {
    if (DebugOn()) ShowMsg(first->points.count < 1 ? "1 in GetPatch12" : "2 in GetPatch12");
    return false;
  }
  // The order matters: the walks need the signs set here, and the turn needs the first end that
  // the first walk finds.
  SetPatchCorner(rec);
  patch(*first, rec->firstSign, rec->firstEndPoint, rec->firstSize * scale);
  patch(*second, rec->secondSign, rec->secondEndPoint, rec->secondSize * scale);
  c = 1;
  s = 0;
  uint8_t axisFlag = 0;
  if (flatten) GetPatchDirection(rec, c, s, axisFlag);
  ProjectPatchCorner(rec, c, s);
  // Projection shortens a side that bends out of the plane. The end moves along its own direction
  // from the corner: a side 1000 long that projects to 800 is multiplied by 1.25. A side of almost
  // no length keeps its end.
  if (trueLengths) {
    auto stretch = [](const Point2D& corner, Point2D& end, double length) {
      double flat = Distance2D(corner, end);
      double r = flat > 1e-6 ? length / flat : 1;
      end = Along(corner, end, r);
    };
    stretch(rec->firstCorner, rec->firstEnd, rec->firstSize * scale * CurveLength(*first));
    stretch(rec->secondCorner, rec->secondEnd, rec->secondSize * scale * CurveLength(*second));
  }
  return true;
}

bool GetPatch12(PatchRec* rec, bool flatten) {
  double c = 1, s = 0;
  return SetPatchFrame(rec, 1, flatten, false, c, s);
}

namespace {

void BuildPlyLine(const PatchRec* rec, PlyLine& line, double scale) {
  const Point2D a = Along(rec->firstCorner, rec->firstEnd, scale);
  const Point2D b = Along(rec->secondCorner, rec->secondEnd, scale);
  const Point2D& o = rec->secondCorner;
  // The clamp keeps the two ends and the control points within the PlyLine arrays.
  int n = std::clamp(rec->controlCount, 0, MaxControlPoints);
  line.count = n + 2;
  line.t[0] = 0;
  line.p[0] = a;
  for (int k = 1; k <= n; ++k) {
    const Point2D& f = rec->control[k];
    line.t[k] = double(k) / (n + 1);
    // Control points are stored as shares of the two vectors from the second corner to the ply's
    // ends, and so scale with the ply. With o at 0,0, a at 100,0 and b at 0,200, a control of
    // 0.5,0.5 lands on 50,100. They are numbered from 1.
    line.p[k] = {o.x + f.x * (a.x - o.x) + f.y * (b.x - o.x),
                 o.y + f.x * (a.y - o.y) + f.y * (b.y - o.y)};
  }
  line.t[n + 1] = 1;
  line.p[n + 1] = b;
}

} // namespace

// The program's version decides the line; the geometry works with it as points.
void GetPlyLine(const PatchRec* rec, PlyLine& line, double scale) {
  DataPointList x, y;
  GetPlyLines(const_cast<PatchRec*>(rec), x, y, scale);
  // Only points present in both lists are used, and no more than the arrays hold.
  line.count = std::clamp<int>(std::min(x.count, y.count), 0, MaxPlyLinePoints);
  for (int i = 0; i < line.count; ++i) {
    line.t[i] = x.points[i].u;
    line.p[i] = {x.points[i].v, y.points[i].v};
  }
}

void SailGetPlyLines(PatchRec* rec, DataPointList& x, DataPointList& y, double scale) {
  PlyLine line;
  BuildPlyLine(rec, line, scale);
  x.count = y.count = static_cast<int16_t>(line.count);
  for (int i = 0; i < line.count; ++i) {
    x.points[i].u = y.points[i].u = line.t[i];
    x.points[i].v = line.p[i].x;
    y.points[i].v = line.p[i].y;
  }
}

void SetPlyBasis(const PatchRec* rec, int samples) {
  CalcBSplineBasis(std::clamp(rec->controlCount, 0, MaxControlPoints) + 2, samples);
}

// The first and last samples come straight from the line, so the boundary meets both sides exactly
// whatever the basis gives.
bool GetPlyEnds(const PatchRec* rec, int i, int n, Point2D& p, const PlyLine& line) {
  if (line.count < 2) return false;
  if (i <= 0) {
    p = line.p[0];
    return true;
  }
  if (i >= n) {
    p = line.p[line.count - 1];
    return true;
  }
  if (!rec->curved) {
    // With four points and n 49, samples 1 and 2 are the inner vertices, 3 to 48 give false and 49
    // is the end, so a caller that skips failures collects just the four vertices.
    if (i > line.count - 2) return false;
    p = line.p[i];
    return true;
  }
  // Basis rows start at 0 for sample 1, since sample 0 was answered above.
  const double* row = BSplineBasisRow(i - 1);
  if (!row) return false;
  p = SumWeightedPoints(line.p, line.count, row);
  return true;
}

double PatchCornerAngle(const PatchRec* rec) {
  double a1 = SideAngle(rec->firstCorner, rec->firstEnd);
  double a2 = SideAngle(rec->secondCorner, rec->secondEnd);
  return CornerRange(rec, Degrees(a2 - a1));
}

void GetPatchOrientPoint(const PatchRec* rec, Point2D& p) {
  // The handle stands at three quarters of the first side's length. With a side of 400, a corner
  // of 90 degrees and a fraction of 0.5, it lies 300 from the second corner, 45 degrees round from
  // the first side.
  double r = 0.75 * Distance2D(rec->firstCorner, rec->firstEnd);
  double t = SideAngle(rec->firstCorner, rec->firstEnd) +
             rec->orientFraction * PatchCornerAngle(rec) * M_PI / 180;
  p = {rec->secondCorner.x + r * std::cos(t), rec->secondCorner.y + r * std::sin(t)};
}

bool OrientFractionAt(const PatchRec* rec, const Point2D& p, double& fraction) {
  double corner = PatchCornerAngle(rec);
  if (std::fabs(corner) <= 0.01) return false;
  double turn =
      Degrees(SideAngle(rec->secondCorner, p) - SideAngle(rec->firstCorner, rec->firstEnd));
  turn = CornerRange(rec, turn);
  // A release on the second side itself is the whole corner angle, not none of it.
  if (std::fabs(turn - corner) > 180 && std::fabs(std::fabs(turn - corner) - 360) < 1e-6)
    turn = corner;
  // Both angles are negative for the clew, so the fraction comes out positive there too: -30 of
  // -90 gives a third.
  fraction = turn / corner;
  return true;
}

Point2D PatchClothDirection(const PatchRec* rec) {
  auto edge = [](const InterfaceCurve& curve, int i) {
    const DataPointList& l = curve.points;
    int k = i < 0 ? l.count - 1 : std::min<int>(i, l.count - 1);
    return l.count > 0 ? Project(l.points[std::max(k, 0)].point, frame.c, frame.s, frame.head)
                       : Point2D{};
  };
  // The second side is the starting choice: it already is the luff at the tack and the leech at
  // the clew and head, so those cases change nothing below.
  Point2D p = rec->secondCorner, q = rec->secondEnd;
  bool headFrame = rec->corner == HeadCorner || rec->corner == GaffCorner;
  switch (rec->orientation) {
  case OrientLuff:
    // The clew has no side on the luff, so the direction comes from the luff's first two points.
    if (rec->corner == ClewCorner) {
      p = edge(Layout.luffCurve, 0);
      q = edge(Layout.luffCurve, 1);
    } else if (headFrame) {
      p = rec->firstCorner;
      q = rec->firstEnd;
    }
    break;
  case OrientLeech:
    if (rec->corner == TackCorner) {
      p = edge(Layout.leechCurve, 0);
      q = edge(Layout.leechCurve, 1);
    }
    break;
  case OrientOther:
    GetPatchOrientPoint(rec, q);
    break;
  default:
    p = edge(Layout.leechCurve, 0);
    q = edge(Layout.leechCurve, -1);
    break;
  }
  // The panel's x runs along the cloth: x and y change places.
  Point2D d{q.y - p.y, q.x - p.x};
  double l = std::hypot(d.x, d.y);
  // Coinciding points, as from an edge curve with fewer than two points, give no direction; the
  // plies then get no turn.
  if (l < 0.001) return {1, 0};
  return {d.x / l, d.y / l};
}

void BuildHeadEdge(const DataPointList* kept) {
  double gaffV = GetGaffCornerV();
  if (kept)
    Layout.gaffCurve.points = *kept;
  else if (gaffV >= 1)
    GetSurfaceLine(10, 0, true, 0, 1, 1, 1, Layout.gaffCurve.points);
  else
    GetSurfaceLine(10, 1, true, 0, gaffV, 0, 1, Layout.gaffCurve.points);
  // This shortens the shared luff curve itself, so callers save its count beforehand and put it
  // back when done.
  if (IsGaffSail() && Layout.luffCurve.points.count > 10) Layout.luffCurve.points.count = 10;
}

bool PatchInUse(const PatchRec* rec) {
  if (!rec || rec->plyCount <= 0) return false;
  return rec->corner != GaffCorner || IsGaffSail();
}

int32_t SailFindPatchCorner(const ViewRec* view, IntPoint point) {
  if (!Patches.Exists()) return NoPatchCorner;
  struct Candidate {
    const PatchRec* rec;
    const Point3D* at;
  };
  const PatchRec* head = Patches.Head();
  Candidate list[5] = {{Patches.Tack(), &Patches.Tack()->firstCorner3D},
                       {Patches.Clew(), &Patches.Clew()->firstCorner3D},
                       {head, &head->firstCorner3D},
                       {head, &head->secondCorner3D},
                       {Patches.Gaff(), &Patches.Gaff()->firstCorner3D}};
  // The gaff corner is last in the list so that the shorter count leaves it out.
  int count = IsGaffSail() ? 5 : 4;
  int best = NoPatchCorner;
  double nearest = 10000;
  for (int i = 0; i < count; ++i) {
    IntPoint screen;
    WorldToScreen(view, Point2D{list[i].at->x, list[i].at->y}, screen);
    double dx = screen.x - point.x, dy = screen.y - point.y;
    double d2 = dx * dx + dy * dy;
    // Squared distances are compared, 10000 being 100 pixels. An offset of 60 and 80 gives exactly
    // 10000 and is not taken; on a tie the earlier entry stays.
    if (d2 < nearest) {
      nearest = d2;
      best = list[i].rec->corner;
    }
  }
  return best;
}

void SailMarkPatchPly(PatchRec* rec, int32_t k) {
  double c = 1, s = 0;
  if (!SetPatchFrame(rec, rec->plyScale[k], true, false, c, s)) return;
  PlyLine line;
  // The frame was already built at the ply's scale, so the line is taken at 1; passing the scale
  // again would shrink it twice.
  GetPlyLine(rec, line, 1);
  SetPlyBasis(rec, MarkSamples);
  Point2D points[MarkSamples + 1];
  int count = 0;
  for (int j = 0; j <= MarkSamples; ++j) {
    // The clew's boundary is sampled from its second side back to its first.
    int i = rec->corner == ClewCorner ? MarkSamples - j : j;
    Point2D p;
    if (GetPlyEnds(rec, i, MarkSamples, p, line)) points[count++] = p;
  }
  FlatProjection view;
  view.axisFlag = !IsHeadFrame(rec);
  view.b = c;
  view.a = s;
  AddLineMarksToPanels(count, points, view, PlyColour(rec->ply[k].kind), 0, false);
}

void SailMarkPatchPlies(PatchRec* rec) {
  for (int k = 1; k <= std::min(rec->plyCount, MaxPlies); ++k)
    MarkPatchPly(rec, k);
}

void SailMarkAllPatchPlies() {
  // Old marks go before the checks, so they disappear even when there is nothing to mark anew.
  DeletePanelMarks(10);
  DeletePanelMarks(11);
  if (!Patches.Exists() || !PanelLayout.panels) return;
  // BuildHeadEdge may cut the luff to 10 points; the count is restored after the last corner.
  int16_t luffCount = Layout.luffCurve.points.count;
  BuildHeadEdge();
  for (uint8_t code : {ClewCorner, TackCorner, HeadCorner, GaffCorner}) {
    PatchRec* rec = Patches.ForCorner(code);
    if (!PatchInUse(rec)) continue;
    MarkPatchPlies(rec);
  }
  Layout.luffCurve.points.count = luffCount;
}
