/*
 * Covers the sail with rows of panels between two edge curves, working from the head, the leech or
 * a given curve until the foot, the tack or a set count is reached. In the cross-cut, vertical and
 * middle-group loops a new panel takes the previous panel's top row as its bottom row, has its top
 * ends moved one cloth width on along the curves, is fitted, and then sets the curves' walk
 * positions from its fitted ends for the next panel. Twist panels instead take their corners from
 * a linked list of seams given as fractions of luff and leech length. The helpers act on the
 * current panel, so a panel must be created before its rows are laid, and read again after a fit.
 * The curves in Layout and the fit state in PanelLayout are shared, so the flags a run sets there
 * have to be cleared when it ends.
 */
#include "layout/Generators.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/Messages.h"
#include "layout/Chain.h"
#include "layout/Develop.h"
#include "layout/Fit.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelEnds.h"
#include "sail/Battens.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/Girths.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

namespace {

Point3D SurfaceAt(double u, double v) {
  Point3D p;
  GetSurfacePoint(p, u, v);
  return p;
}

// A vector shorter than 1e-12 is left as it is, which avoids a division by zero; the caller then
// does not get the length it asked for.
void ScaleTo(Point3D& d, double length) {
  double l = Length3D(d);
  if (l > 1e-12) Scale3D(d, length / l);
}

// A negative `inner` means the panel has no inner slot to set, so that index must be tested before
// it is used.
void SetAllowances(Panel3D* p, int outer, int inner, double outerValue, double innerValue) {
  p->allowances[outer] = outerValue;
  if (inner >= 0) p->allowances[inner] = innerValue;
}

// With the gaff corner this close to v = 1, the line v = 1 runs along the gaff from the throat at
// u = 0 to u = 1. The generators then treat the gaff as an edge with the head's own turnover.
bool GaffHeadSeparate() {
  return IsGaffSail() && GetGaffCornerV() > 0.99;
}

// ---- Cross-cut.

struct HeadSeamGeometry {
  // `w` is the net step from seam to seam, the fabric width less the seam width. The two rotations
  // are in degrees, and `middle` is the line on which steps are measured while successive seams
  // stay nearly parallel.
  InterfaceCurve middle;
  Point3D head, aftHead, clew;
  double w = 0;
  bool fan = false;
  double rotateFoot = 0, rotateHead = 0;
};

// The seam direction at a point: the base turned clockwise by the rotation for its height.
Point3D SeamDirection(const HeadSeamGeometry& g, const Point3D& base, const Point3D& at) {
  // The rotation runs linearly with height: with 0 degrees at the foot and 10 at the head, a point
  // at half the head's height gets 5. A head at y = 0 would divide by zero, so the foot's rotation
  // is used there. The turn is in x and y alone; z and the vector's length stay as they were.
  const double t = std::fabs(g.head.y) > 1e-12 ? at.y / g.head.y : 0;
  const double a = ((1 - t) * g.rotateFoot + t * g.rotateHead) * M_PI / 180;
  Point3D d = base;
  d.x = base.x * std::cos(a) + base.y * std::sin(a);
  d.y = -base.x * std::sin(a) + base.y * std::cos(a);
  return d;
}

// Fan-cut: the base runs between the leech crossings of two planes one base apart.
void FanBase(const HeadSeamGeometry& g, const Point3D& s, Point3D& base) {
  InterfaceCurve& leech = Layout.leechCurve;
  // Without two leech points there is nothing to cross, and the caller's base stays in use.
  if (leech.points.count < 2) return;
  SurfacePoint a, b;
  FindCurvePlaneIntersect(leech, base, s, a);
  FindCurvePlaneIntersect(leech, base, Add3D(s, base), b);
  if (b.point.y <= a.point.y) return;
  base = Subtract3D(a.point, b.point);
  ScaleTo(base, g.w);
}

} // namespace

// Both tables are indexed by `edge`, so their order must match the enum: luff, leech, foot, head.
// `outer` and `inner` name the panel's allowance slots, not widths, which lets one edge's turnover
// go on whichever side of the panel lies there: the head's goes on the bottom of a cross-cut panel
// but on the left run-out of a vertical one.
void Turnover(Panel3D* p, TurnoverEdge edge, int outer, int inner) {
  const TurnoverSettings& t = PanelLayout.turnovers;
  const double o[] = {t.luffOuter, t.leechOuter, t.footOuter, t.headOuter};
  const double i[] = {t.luffInnerInUse, t.leechInnerInUse, t.footInnerInUse, t.headInnerInUse};
  SetAllowances(p, outer, inner, o[edge], i[edge]);
}

// Shows the message and nothing else; the caller still has to leave its loop and clear its fit
// state.
void CapMessage(const char* generator) {
  ShowMsg(std::string(generator) + ": stopped after " + std::to_string(MaxGeneratedPanels) +
          " panels");
}

// Finds where the topmost seam must lie so that a later one falls on the reference seam. It steps
// net widths from the reference point on the luff toward the head and counts them into
// group.number. The last seam still below the head gives `luffDistance`, which is the straight
// distance from the head to that seam on the luff. GetCross uses this as the width of its first
// panel, so the remaining number - 1 full widths lead back to the reference seam.
bool HeadSeam(PanelGroupRec& group, double referenceSeam, double& luffDistance) {
  HeadSeamGeometry g;
  const bool gaff = IsGaffSail();
  GetSurfaceLine(15, 1, true, gaff ? 1 : 0.5, 0, gaff ? 1 : 0.5, 1, g.middle.points);
  g.head = SurfaceAt(gaff ? 1 : 0, 1);
  g.aftHead = SurfaceAt(1, 1);
  g.clew = SurfaceAt(1, 0);
  g.w = group.fabricWidth - group.seamWidth;
  g.fan = group.kind == KindFanCut;
  g.rotateFoot = group.rotateFoot;
  // angleLimit carries the head's rotation with 30 added: 30 means no turn at the head, 32 means 2
  // degrees.
  g.rotateHead = group.angleLimit - 30;
  SurfacePoint ref;
  int k = 0;
  LineInterpInterData(Layout.luffCurve.points, true, false, ref, k, referenceSeam);
  Point3D s = ref.point;
  // The stepping relies on Subtract3D(a, b) being the vector from a to b, so that the base points
  // from the clew up to the head and adding it climbs the sail.
  Point3D base = Subtract3D(g.clew, g.fan ? g.aftHead : g.head);
  ScaleTo(base, g.w);
  if (g.fan) FanBase(g, s, base);
  Point3D d = SeamDirection(g, base, s);
  int n = 1;
  for (;;) {
    if (g.fan) FanBase(g, s, d);
    ScaleTo(d, g.w);
    const Point3D t = Add3D(s, d);
    const Point3D d2 = SeamDirection(g, g.fan ? d : base, t);
    InterfaceCurve* line = &g.middle;
    // Both vectors have length w, so this is the sine of the angle between two successive seam
    // directions; 0.005 is about 0.3 degrees. When the seams are not parallel, the step is
    // measured on the edge where the panel is widest: the luff for a clockwise turn, the leech for
    // the other. Measured in the middle, the wide end would need more cloth than the roll has.
    const double turn = Cross3D(d, d2).z / (g.w * g.w);
    if (turn < -0.005 && Layout.luffCurve.points.count >= 2) line = &Layout.luffCurve;
    if (turn > 0.005 && Layout.leechCurve.points.count >= 2) line = &Layout.leechCurve;
    SurfacePoint x1, x2;
    FindCurvePlaneIntersect(*line, d, s, x1);
    FindCurvePlaneIntersect(*line, d2, t, x2);
    const double dz = x2.point.z - x1.point.z;
    // The cloth also has to cover the change in depth between the two crossings, so the step is
    // shortened. With w = 100 and dz = 10 the factor is 100 / sqrt(10100), about 0.995, giving a
    // step of 99.5.
    Scale3D(d, g.w / std::sqrt(g.w * g.w + dz * dz));
    const Point3D next = Add3D(x1.point, d);
    d = d2;
    // The walk goes on while the next seam is still below the head, measured along the seam
    // normal. The limit of 100 ends it when the steps make no headway.
    if (Dot3D(d, Subtract3D(next, g.head)) > 0 && n < 100) {
      s = next;
      ++n;
    } else {
      break;
    }
  }
  group.number = n;
  // The topmost seam passed the test against `head`, but the aft end of the head may lie lower
  // along the normal. A seam that would cut through the head's width is refused here, after
  // group.number has been set.
  if (Dot3D(d, Subtract3D(s, g.aftHead)) < 0) {
    ShowMsg("head seam intersects headboard");
    return false;
  }
  SurfacePoint x;
  // If the seam plane does not meet the luff, the walk's own point serves as the seam's luff end.
  if (!FindCurveInterDataPlaneIntersect(Layout.luffCurve.points, d, s, x)) x.point = s;
  luffDistance = Distance3D(g.head, x.point);
  return true;
}

namespace {

PanelGroupRec* CrossGroup(bool mitre) {
  PanelGroupRec* g = nullptr;
  if (FindPanelGroup(KindCrossCut, mitre ? 6 : 0, 1, g)) return g;
  return GetPanelGroup(KindCrossCut, mitre ? 6 : 0, 1, 0, 2);
}

// The twist-seam and at-foot checks of one cross-cut panel; true when the run goes on.
bool CrossPanelAbove(const Panel3D* p, const FitState& fit) {
  // footLimitV is 0 on a plain run and the v of the mitre's luff end on a mitre run, so the luff
  // is measured against the line the panels really end on. The leech is compared with 0 in both
  // cases.
  const bool luffAbove = TopPt(p, 1).surface.v > fit.footLimitV;
  const bool leechAbove = TopPt(p, p->topCount).surface.v > 0;
  if (!luffAbove && !leechAbove) return false;
  // Once one end has reached the foot on an earlier panel, only the other can still gain cloth.
  // When that one is down as well, false makes GetCross leave its loop and lay the closing foot
  // panel.
  if (fit.luffEndAtFoot && !leechAbove) return false;
  if (fit.leechEndAtFoot && !luffAbove) return false;
  return true;
}

// The state outlives the run. A footLimitV left over from a mitre would make a later plain run
// take its luff end as being at the foot too early.
void EndCrossRun(FitState& fit) {
  fit.luffEndAtFoot = fit.leechEndAtFoot = 0;
  fit.footLimitV = 0;
}

// The last panel laid along the foot (or the mitre), with the foot's allowances.
void CrossFootPanel(FitState& fit, bool mitre) {
  FinishFootPanel(fit, false);
  Panel3D* p = CurrentPanel();
  if (!p) return;
  if (mitre) {
    p->allowances[AllowTopOuter] = Layout.mitre.mitreTopSeam ? Layout.mitre.mitreSeamWidth : 0;
    p->allowances[AllowTopInner] = 0;
  } else {
    Turnover(p, EdgeFoot, AllowTopOuter, AllowTopInner);
  }
  p->orientation = 0;
  FinishPanel(fit, p);
}

// A top-row end one length further along its curve; a walk that runs off the curve's end
// stops there (the tack or the clew) instead of leaving the end where the new panel had it.
void EndAlong(InterfaceCurve& curve, int i, double length) {
  if (TopPtFromEdgeLength(curve, i, length) || curve.points.count < 1) return;
  // A walk with negative direction goes down the list and ends at index 0; otherwise it ends at
  // the last point.
  const int end = curve.direction < 0 ? 0 : curve.points.count - 1;
  TopPt(CurrentPanel(), i).surface = curve.points.points[end];
}

// The previous panel's top row, from its first to its last index, as the current panel's
// bottom row; the count it took.
int InheritTopRow(Panel3D* p, const Panel3D* previous, const char* routine) {
  // Just the active range is taken, renumbered from 1: a previous row active from 3 to 21 becomes
  // points 1 to 19. The callers give the new top row the returned count, so that both rows have as
  // many points and the rungs match.
  int n = previous->topLast - previous->topFirst + 1;
  if (!PanelRowsFit(p, n, n, routine)) n = std::min(n, PanelCapacity(p));
  for (int i = 1; i <= n; ++i)
    BottomPt(p, i) = TopPt(previous, previous->topFirst + i - 1);
  p->bottomFirst = 1;
  p->bottomCount = p->bottomLast = n;
  p->bottomInherited = 1;
  return n;
}

// The current panel's two top-row ends one width further along their curves, fitted with
// those two points alone; the fitted panel and its ends.
Panel3D* FitEndsOneWidthOn(InterfaceCurve& first, InterfaceCurve& last, double width, FitState& fit,
                           uint8_t& stopped, SurfacePoint& a, SurfacePoint& b) {
  // The bottom ends must already be in place. This first fit serves to find where the two ends
  // come to lie; the callers keep `a` and `b`, lay the full rows between them and fit again from
  // that better start.
  EndAlong(first, 1, width);
  EndAlong(last, 2, width);
  EvenTriangleOrder();
  FitPanelLoop(fit, nullptr, stopped);
  Panel3D* p = CurrentPanel();
  a = TopPt(p, 1).surface;
  b = TopPt(p, p->topLast).surface;
  return p;
}

// The first two bottom points of a panel whose rows are not laid yet: the previous panel's
// top-row ends.
void BottomEndsFromPrevious(Panel3D* p, const Panel3D* previous) {
  BottomPt(p, 1) = TopPt(previous, previous->topFirst);
  BottomPt(p, 2) = TopPt(previous, previous->topLast);
}

// The mitre: interface 1 as the seam line from the luff to just above the clew, on the
// bisector of the clew angle; false when the foot or the luff cannot carry it.
bool LayMitreLine(SurfacePoint& luffEnd, SurfacePoint& clewEnd) {
  const DataPointList& foot = Layout.footCurve.points;
  if (foot.count < 2 || Layout.luffCurve.points.count < 2) return false;
  DataPointList leech;
  // The line starts at the clew and runs to u = 1, v = 1 on a gaff sail, but to u = 0, v = 1 on
  // others, so there it crosses the sail and is not the leech curve.
  GetSurfaceLine(17, 0, true, 1, 0, IsGaffSail() ? 1 : 0, 1, leech);
  const double footLength = foot.points[foot.count - 1].length;
  double sum = 0;
  int i = 1;
  while (i < leech.count - 1 && sum <= footLength / 2) {
    sum += Distance3D(leech.points[i - 1].point, leech.points[i].point);
    ++i;
  }
  int reached = i;
  if (sum > footLength && reached > 1) --reached;
  const Point3D p1 = leech.points[reached - 1].point;
  clewEnd = SurfacePointAt(1, 0.0001);
  Point3D toTack = Subtract3D(clewEnd.point, foot.points[0].point);
  ScaleTo(toTack, sum);
  // p2 lies `sum` from the clew toward the tack, and p1 lies up the other line. With both about
  // equally far from the clew, the vector between them is normal to the bisector of the clew
  // angle, so the plane through the clew with that normal contains the bisector.
  const Point3D p2 = Add3D(clewEnd.point, toTack);
  // The crossing is searched from the tack up; a tack on the far side of the plane is met
  // with the normal turned round.
  SurfacePoint x;
  Point3D normal = Subtract3D(p1, p2);
  if (!FindCurveInterDataPlaneIntersect(Layout.luffCurve.points, normal, clewEnd.point, x)) {
    Negate3D(normal);
    if (!FindCurveInterDataPlaneIntersect(Layout.luffCurve.points, normal, clewEnd.point, x))
      return false;
  }
  // mitreUpLuff is a difference in v, not a length; GetCross adds the same value to the reference
  // seam.
  luffEnd = SurfacePointAt(x.u, x.v + Layout.mitre.mitreUpLuff);
  // The strip gets a fit state of its own, so that fitting the mitre leaves the flags of the panel
  // run alone.
  FitState strip;
  SeamLineBetween(strip, luffEnd, clewEnd, nullptr, Layout.interfaces[0].points, 2, KindAcrossStrip,
                  21);
  return Layout.interfaces[0].points.count >= 2;
}

} // namespace

// Lays the cross-cut panels from the head down. The result does not say that panels were made:
// cancelling the dialog and failing to lay the mitre line also return true. False means that the
// head seam was refused or that a twist-seam run went below the foot.
bool GetCross(uint8_t& withShelfFoot, bool mitre) {
  PanelGroupRec* group = CrossGroup(mitre);
  withShelfFoot = group->shelfFoot ? 1 : 0;
  // The dialog edits a copy, so cancelling leaves the group's settings as they were.
  PanelGroupRec copy = *group;
  OpenCrossDialog(copy, mitre);
  bool changed = false;
  if (!CurrentLayoutDialogs().Cross(
          copy, FindPanel(KindCrossCut, 0, 1) || FindPanel(KindFanCut, 0, 1), mitre, changed))
    return true;
  AcceptCrossDialog(*group, copy, mitre, changed);
  withShelfFoot = group->shelfFoot ? 1 : 0;
  PanelGroupRec& g = *group;

  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  // The old panels go before HeadSeam is tried, so a refused head seam leaves the sail without
  // panels.
  DisposeAllPanels();
  InterfaceCurve& luff = Layout.luffCurve;
  InterfaceCurve& leech = Layout.leechCurve;
  double refDistance = 0;
  const double ref = g.referenceSeam + (mitre ? Layout.mitre.mitreUpLuff : 0);
  if (!HeadSeam(g, ref, refDistance)) return false;
  if (mitre) g.number = 10000;
  // The edge curves are numbered from the foot up; direction -1 starts both walks at the head and
  // takes them down toward the tack and the clew.
  InitInterfaceWalk(luff, -1);
  InitInterfaceWalk(leech, -1);

  // An empty foot curve is how a twist-seam run shows that no foot seam takes part; the tests on
  // foot.count below then leave the top rows off it.
  Layout.footCurve.points.count = 0;
  const bool twist = !mitre && g.twistSeams;
  if (!twist) {
    BuildFootSeam(g.shelfFoot != 0, Layout.footCurve.points);
    if (Layout.footCurve.points.count != 21) ShowMsg("1 in GetCross");
    // Replaces the count from HeadSeam, so that the run goes on until CrossPanelAbove finds the
    // foot reached. A twist-seam run keeps the count and stops at the reference seam.
    g.number = 10000;
  }

  FitState& fit = PanelLayout.fit;
  DataPointList savedFoot;
  SurfacePoint mitreLuff, mitreClew;
  if (mitre) {
    if (!LayMitreLine(mitreLuff, mitreClew)) {
      ShowMsg("1 in GetCross");
      return true;
    }
    savedFoot = Layout.footCurve.points;
    // For the length of the run the mitre stands in as the foot curve, so code that reads the foot
    // meets the mitre instead. The real foot is put back after the closing panel.
    Layout.footCurve.points = Layout.interfaces[0].points;
    // Luff points below the mitre's end are moved onto it, so a walk down the luff cannot pass the
    // mitre.
    DataPointList& l = luff.points;
    for (int i = 0; i < l.count; ++i)
      if (l.points[i].v < mitreLuff.v) l.points[i] = mitreLuff;
    fit.footLimitV = mitreLuff.v;
    if (mitreLuff.u > 0.0001)
      ShowMsg("mitre seam has gone above gaff. It must be below gaff for a low aspect ratio "
              "gaff sail.");
  }
  fit.luffEndAtFoot = fit.leechEndAtFoot = 0;
  const DataPointList& foot = Layout.footCurve.points;
  bool result = true;
  Panel3D* previous = nullptr;
  for (int k = 1;; ++k) {
    if (k > MaxGeneratedPanels) {
      CapMessage("GetCross");
      EndCrossRun(fit);
      return true;
    }
    Panel3D* p = NewPanel(24, g);
    p->hollows = 1;
    Turnover(p, EdgeLuff, AllowLeftOuter, AllowLeftInner);
    Turnover(p, EdgeLuff, AllowLeftRunOutOuter, AllowLeftRunOutInner);
    Turnover(p, EdgeLeech, AllowRightOuter, AllowRightInner);
    if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = g.seamWidth;
    // The first panel has the head as its bottom edge and the width found by HeadSeam; later
    // panels advance by the full fabric width. Subtype 1 marks it while it is being laid and is
    // replaced after its fit.
    if (k == 1) {
      Turnover(p, EdgeHead, AllowBottomOuter, AllowBottomInner);
      p->subtype = 1;
      HeadBottomRow();
      EndAlong(luff, 1, refDistance);
      EndAlong(leech, 2, refDistance);
    } else {
      BottomEndsFromPrevious(p, previous);
      // An end that is already at the foot stays on the previous panel's point, and the panel
      // narrows to nothing on that side.
      if (fit.luffEndAtFoot)
        TopPt(p, 1) = TopPt(previous, previous->topFirst);
      else
        EndAlong(luff, 1, g.fabricWidth);
      if (fit.leechEndAtFoot)
        TopPt(p, 2) = TopPt(previous, previous->topLast);
      else
        EndAlong(leech, 2, g.fabricWidth);
    }
    uint8_t stopped = 0;
    // A first fit with just the two end points finds their places before the full rows are laid
    // between them. It is left out once an end is at the foot, as that end no longer moves.
    if (fit.onePass && !fit.luffEndAtFoot && !fit.leechEndAtFoot) {
      EvenTriangleOrder();
      FitPanelLoop(fit, nullptr, stopped);
    }
    const SurfacePoint a = TopPt(p, 1).surface, b = TopPt(p, 2).surface;
    int n = 21;
    if (k == 1) {
      p->bottomCount = p->bottomLast = n;
      HeadBottomRow();
    } else {
      n = InheritTopRow(p, previous, "GetCross");
      if (fit.luffEndAtFoot && n == 2) p->orientation = 0;
    }
    p->topFirst = 1;
    p->topCount = p->topLast = n;
    SpreadTopRowUV(a, b);
    if (mitre && k >= 2 && fit.luffEndAtFoot) TopPt(p, 1) = TopPt(previous, previous->topFirst);
    // The check needs the row counts and the spread ends set above. Leaving here keeps this
    // unfinished panel as the current one, and CrossFootPanel turns it into the closing panel.
    if (!CrossPanelAbove(p, fit)) break;
    const bool luffAbove = TopPt(p, 1).surface.v > fit.footLimitV && !fit.luffEndAtFoot;
    const bool leechAbove = TopPt(p, n).surface.v > 0;
    if (luffAbove) {
      ParallelTopRow();
      if (!leechAbove && foot.count > 0)
        for (int i = 3; i < n && i <= foot.count; ++i)
          TopPt(p, i).surface = foot.points[i - 1];
    } else if (foot.count > 0) {
      // With the luff end down, the row is matched to the foot from the clew backwards. For 21
      // foot points and a row of 19, top point 18 takes foot point 20, so the points next to the
      // leech coincide even though the row is shorter.
      for (int i = n - 1; i >= 2; --i) {
        const int f = i + foot.count - n;
        if (f >= 1 && f <= foot.count) TopPt(p, i).surface = foot.points[f - 1];
      }
    }
    EvenTriangleOrder();
    FitPanelLoop(fit, nullptr, stopped);
    p = CurrentPanel();
    if (GaffHeadSeparate()) {
      Turnover(p, EdgeHead, AllowLeftRunOutOuter, AllowLeftRunOutInner);
      if (TopPt(p, 1).surface.v > 0.9999) Turnover(p, EdgeHead, AllowLeftOuter, AllowLeftInner);
    }
    bool failed = false;
    if (twist && (TopPt(p, 1).surface.v <= 0 || TopPt(p, p->topCount).surface.v <= 0)) {
      ShowMsg("Cross-cut panel went below foot.  Increase \"Ref. Seam\" or deselect \"Twist "
              "Seams\".");
      result = false;
      failed = true;
    }
    // The fit has moved the ends, so the walks are set to where they really are. Without this the
    // next width would be measured from the places first guessed, and the error would grow from
    // panel to panel.
    FindInterfacePt(TopPt(p, 1).surface, true, -1, luff);
    FindInterfacePt(TopPt(p, p->topCount).surface, true, -1, leech);
    if (k == 1) p->subtype = mitre ? 6 : 0;
    // This exit is taken by a completed twist-seam run as well as by a stuck or failed fit. No
    // foot panel is laid then; that happens solely when the loop is left by the check above.
    if (k >= g.number || stopped || failed) {
      EndCrossRun(fit);
      return result;
    }
    previous = p;
  }
  // The mitre ends a hair above the clew: the last panel's top row ends there before the
  // panel is laid along the mitre and developed, so that its flat top is as long as the run-out
  // of the mitre panel sewn to it.
  if (Panel3D* last = CurrentPanel(); mitre && last) TopPt(last, last->topLast).surface = mitreClew;
  CrossFootPanel(fit, mitre);
  EndCrossRun(fit);
  if (mitre) {
    if (Panel3D* last = CurrentPanel()) last->topStraight = 1;
    Layout.footCurve.points = savedFoot;
  }
  return true;
}

// ---- Twist seams.

void OrderAllSeams() {
  TwistSeam*& head = PanelLayout.twistSeams;
  if (!head) return;
  // The head node stands for the upper limit and stays first.
  TwistSeam* sorted = head;
  // Moves the highest remaining luff value to the tail again and again, so seams at 0.3, 0.7, 0.5
  // come out as 0.7, 0.5, 0.3. Nodes are relinked, not copied, so pointers to seams stay valid.
  // Seams with equal luff values keep their order.
  TwistSeam* rest = head->next;
  sorted->next = nullptr;
  TwistSeam* tail = sorted;
  while (rest) {
    // `best` points at the link leading to the chosen node, not at the node, so that the first
    // node of `rest` is unlinked in the same way as the others.
    TwistSeam** best = &rest;
    for (TwistSeam** q = &rest; *q; q = &(*q)->next)
      if ((*q)->luff > (*best)->luff) best = q;
    TwistSeam* node = *best;
    *best = node->next;
    node->next = nullptr;
    tail->next = node;
    tail = node;
  }
}

// The head node cannot be deleted, since it stands for the upper limit. A seam that is not in the
// list is reported and not freed.
void DeleteTwistSeam(TwistSeam* seam) {
  TwistSeam* head = PanelLayout.twistSeams;
  if (!seam || seam == head) return;
  for (TwistSeam* q = head; q; q = q->next)
    if (q->next == seam) {
      q->next = seam->next;
      delete seam;
      return;
    }
  ShowMsg("1 in DeleteTwistSeam");
}

// The new seam lies midway to the next one, or midway to the foot (fraction 0) after the last:
// after a last seam at 0.6 it gets 0.3. The list owns it, and DeleteTwistSeam frees it.
TwistSeam* AddTwistSeamAfter(TwistSeam* current) {
  if (!current) return nullptr;
  TwistSeam* s = NewTwistSeam();
  if (current->next) {
    s->luff = (current->luff + current->next->luff) / 2;
    s->leech = (current->leech + current->next->leech) / 2;
  } else {
    s->luff = current->luff / 2;
    s->leech = current->leech / 2;
  }
  s->orientation = current->orientation;
  s->next = current->next;
  current->next = s;
  return s;
}

void SpaceTwistSeamsEvenly() {
  int n = 0;
  for (TwistSeam* q = PanelLayout.twistSeams; q; q = q->next)
    ++n;
  int k = 0;
  // Four nodes get 1, 0.75, 0.5 and 0.25. The foot at 0 has no node of its own, which is why the
  // division is by n and not by n - 1.
  for (TwistSeam* q = PanelLayout.twistSeams; q; q = q->next, ++k)
    q->luff = q->leech = double(n - k) / n;
}

void PlaceSeamsAtBattens(double offset) {
  TwistSeam*& head = PanelLayout.twistSeams;
  if (!head) head = NewTwistSeam();
  // The list is cut back to its head before the leech is checked, so the earlier seams are gone
  // even when the function stops with its message.
  while (head->next)
    DeleteTwistSeam(head->next);
  InterfaceCurve& leech = Layout.leechCurve;
  const DataPointList& list = leech.points;
  const double leechLength = list.count > 0 ? list.points[list.count - 1].length : 0;
  if (leechLength < 1e-5) {
    ShowMsg("1 in PlaceSeamsAtBattens");
    return;
  }
  const bool back = IsGaffSail() || Sail.roachFromBackOfHead;
  Point3D reference = Subtract3D(SurfacePointAt(1, 0).point, SurfacePointAt(back ? 1 : 0, 1).point);
  // The offset is a length and the seams are fractions, hence the division; without a positive
  // dimension no shift is made.
  const double shift = Sail.dims[2] > 0 ? offset / Sail.dims[2] : 0;
  TwistSeam* current = head;
  // Battens count from 1 at the bottom, so going down from the highest adds the seams in the
  // descending order the list needs. The midpoint values given by AddTwistSeamAfter are
  // overwritten below; what remains from it is the orientation.
  for (int i = std::min<int>(Sail.battenCount, MaxBattens); i >= 1; --i) {
    const BattenRec& b = Sail.battens[i];
    current = AddTwistSeamAfter(current);
    SurfacePoint at;
    // With NoBattenRoach the leech curve is cut by a plane through the batten's leech point.
    // Otherwise the curve's point i is taken as the end of batten i, held to the last point of the
    // list.
    if (NoBattenRoach()) {
      FindCurvePlaneIntersect(leech, reference, b.leechPoint, at);
    } else {
      at = list.points[std::min<int>(i, list.count - 1)];
    }
    current->leech = at.length / leechLength - shift;
    Point2D inner;
    double luffV = 0;
    BattenAngleToLuffPos(Layout.luffCurve.points, i, {b.leechPoint.x, b.leechPoint.y}, inner,
                         luffV);
    current->luff = std::max(luffV, 0.001) - shift;
  }
}

namespace {

SurfacePoint AlongFromStart(InterfaceCurve& curve, double fraction, double usable) {
  SurfacePoint r;
  const DataPointList& l = curve.points;
  if (l.count < 1) return r;
  // The walk is restarted, so a position held in this curve by another routine is lost. If the
  // length cannot be walked, the point is interpolated between the curve's two ends by the
  // fraction; an empty curve gives a default point.
  InitInterfaceWalk(curve, 1);
  if (l.count >= 2 && InterfaceLengthToUVPt(curve, false, r, fraction * usable)) return r;
  InterpSurfacePoint(l.points[0], l.points[l.count - 1], 1, fraction, r);
  return r;
}

} // namespace

void TwistSeamEnds(const TwistSeam& seam, double luffLength, double leechLength,
                   SurfacePoint& luffEnd, SurfacePoint& leechEnd) {
  luffEnd = AlongFromStart(Layout.luffCurve, seam.luff, luffLength);
  leechEnd = AlongFromStart(Layout.leechCurve, seam.leech, leechLength);
}

// The caller's `ends` turns a seam into its two screen points, which keeps the drawing scale out
// of this search. The first of equally near seams wins, and an empty list gives nullptr.
TwistSeam*
NearestTwistSeam(IntPoint click,
                 const std::function<void(const TwistSeam&, IntPoint&, IntPoint&)>& ends) {
  TwistSeam* best = nullptr;
  double bestDistance = 1e9;
  const Point2D c{double(click.x), double(click.y)};
  for (TwistSeam* s = PanelLayout.twistSeams; s; s = s->next) {
    IntPoint a, b;
    ends(*s, a, b);
    double d = 0;
    SegmentDistanceSq2D({double(a.x), double(a.y)}, {double(b.x), double(b.y)}, c, d);
    if (d < bestDistance) {
      best = s;
      bestDistance = d;
    }
  }
  return best;
}

bool TwistLeechFractionAccepted(double fraction) {
  // The 1e-12 lets a value through that misses a limit by rounding alone. A NaN fails both
  // comparisons and is refused.
  return fraction >= MinTwistLeechFraction - 1e-12 && fraction <= 1 + 1e-12;
}

Panel3D* LowestCrossPanel() {
  Panel3D* p = FindPanel(KindCrossCut, 0, 1);
  return p ? p : FindPanel(KindFanCut, 0, 1);
}

bool TwistEdgeInput(const Panel3D* lowest, TwistDialogInput& in) {
  const DataPointList& luff = Layout.luffCurve.points;
  const DataPointList& leech = Layout.leechCurve.points;
  if (luff.count < 2 || leech.count < 2) return false;
  // Without a cross-cut panel the whole curves count. With one, both lengths end at its top row's
  // ends, so a fraction of 1 on a twist seam means the lower edge of the cloth already laid. On
  // false `in` is left unchanged.
  int kLuff = luff.count - 1, kLeech = leech.count - 1;
  SurfacePoint luffTop = luff.points[luff.count - 1];
  SurfacePoint leechTop = leech.points[leech.count - 1];
  if (lowest) {
    LineInterpInterData(luff, true, false, luffTop, kLuff,
                        TopPt(lowest, lowest->topFirst).surface.v);
    LineInterpInterData(leech, true, false, leechTop, kLeech,
                        TopPt(lowest, lowest->topLast).surface.v);
  }
  double luffLength = 0, leechLength = 0;
  GetGirthLength(luff, 1, kLuff, luff.points[0].point, luffTop.point, luffLength);
  GetGirthLength(leech, 1, kLeech, leech.points[0].point, leechTop.point, leechLength);
  in = {kLuff, kLeech, luffTop, leechTop, luffLength, leechLength};
  return true;
}

bool RunTwistWindow(const TwistDialogInput& in) {
  bool changed = false;
  // Cancelling returns before the old twist panels are deleted, so they survive it.
  if (!ShowTwistSeams(in, changed)) return false;
  if (changed) PanelLayout.status.modified = 1;
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  DeletePanels(KindTwist, 0, 1);
  return true;
}

Panel3D* NewTwistPanel(PanelGroupRec& group, const TwistSeam& seam, const Panel3D* previous,
                       int entries) {
  // NewPanel is handed the group and not the seam, so the seam's orientation has to be stored in
  // the group first. The group keeps that of the last panel made.
  group.orientation = seam.orientation;
  Panel3D* p = NewPanel(entries, group);
  p->hollows = 1;
  // With a cross-cut or twist panel above, the bottom edge is a seam and gets no head turnover.
  if (!previous) Turnover(p, EdgeHead, AllowBottomOuter, AllowBottomInner);
  Turnover(p, EdgeLuff, AllowLeftOuter, AllowLeftInner);
  Turnover(p, EdgeLeech, AllowRightOuter, AllowRightInner);
  return p;
}

void TwistSeamCorners(const TwistSeam* lower, const TwistDialogInput& in, SurfacePoint& a,
                      SurfacePoint& b) {
  InterfaceCurve& luff = Layout.luffCurve;
  InterfaceCurve& leech = Layout.leechCurve;
  // Without a lower seam the panel ends at the first points of the two curves, the tack and the
  // clew. Otherwise the walks restart at the foot, because the fractions are measured from there.
  a = luff.points.points[0];
  b = leech.points.points[0];
  if (!lower) return;
  InitInterfaceWalk(luff, 1);
  InitInterfaceWalk(leech, 1);
  if (!InterfaceLengthToUVPt(luff, false, a, lower->luff * in.luffLength))
    ShowMsg("1 in getTwistseam");
  if (!InterfaceLengthToUVPt(leech, false, b, lower->leech * in.leechLength))
    ShowMsg("2 in getTwistseam");
}

void TwistRows(Panel3D* p, const Panel3D* previous, int points) {
  p->bottomFirst = p->topFirst = 1;
  p->bottomLast = p->bottomCount = p->topLast = p->topCount = points;
  if (!previous) {
    HeadBottomRow();
    return;
  }
  // The bottom row cannot be longer than the row above it or than the panel's capacity, and the
  // top row is then cut to match: with 21 points asked for and 19 above, both rows get 19. The top
  // row keeps at least its two ends.
  const int last = std::min(previous->topLast, PanelCapacity(p));
  for (int i = 1; i <= last; ++i)
    BottomPt(p, i) = TopPt(previous, i);
  p->bottomLast = p->bottomCount = last;
  p->bottomInherited = 1;
  p->topLast = p->topCount = std::max(2, std::min(points, last));
}

namespace {

PanelGroupRec* TwistGroup(const Panel3D* lowestCross) {
  PanelGroupRec* g = GetPanelGroup(KindTwist, 0, 1, 1, 2);
  const uint8_t code = Layout.layoutCode;
  // A width is borrowed from the first group in the list unless that is this very group; for
  // layout codes 0 and 18 the fabric width is set to 10000 instead. The test on the cross-cut
  // panel comes last, so that its allowance, when not 0, decides the seam width over the borrowed
  // one.
  if (code != 0 && code != 18 && PanelLayout.groups && PanelLayout.groups != g) {
    g->fabricWidth = PanelLayout.groups->fabricWidth;
    g->seamWidth = PanelLayout.groups->seamWidth;
  } else if (code == 0 || code == 18) {
    g->fabricWidth = 10000;
  }
  if (lowestCross && lowestCross->allowances[AllowBottomOuter] != 0)
    g->seamWidth = lowestCross->allowances[AllowBottomOuter];
  return g;
}

void ShelfFoot(const Panel3D* above) {
  DataPointList& foot = Layout.footCurve.points;
  if (foot.count == 0) BuildFootSeam(true, foot);
  if (foot.count < 2) return;
  PanelGroupRec* temp = NewPanelGroup(KindTwist, 0, 1, 0, 2);
  temp->seamWidth = above ? above->allowances[AllowBottomOuter] : 0;
  Panel3D* p = NewPanel(23, *temp);
  p->allowances[AllowTopOuter] = PanelLayout.turnovers.footOuter;
  const int n = std::min<int>(foot.count, PanelCapacity(p));
  p->bottomFirst = p->topFirst = 1;
  p->bottomLast = p->bottomCount = p->topLast = p->topCount = n;
  SplineRec* round = GetFootRoundCurve();
  const double x0 = foot.points[0].point.x;
  const double d = foot.points[n - 1].point.x - x0;
  // The panel joins the foot seam to its outline in the plane z = 0, bowed out by the foot round.
  // The curve is read and scaled in fractions of the foot's length d: with d = 4000 and a value of
  // 0.05 at mid-foot, z becomes -200 there. A d of 0 skips this and with it the division.
  for (int i = 1; i <= n; ++i) {
    BottomPt(p, i).surface = foot.points[i - 1];
    SurfacePoint t = foot.points[i - 1];
    t.point.z = 0;
    if (round && d != 0) t.point.z = -d * vToCoord(*round, (t.point.x - x0) / d);
    TopPt(p, i).surface = t;
  }
  EvenTriangleOrder();
  // Both rows are final, so the panel is developed without a fit.
  FlattenPanel(p);
  FinishPanel(PanelLayout.fit, p);
  if (p) p->topStraight = 0;
  DisposePanelGroup(temp);
}

} // namespace

void SailgetTwistseam(uint8_t finishAtFoot, uint8_t withShelfFoot) {
  Panel3D* lowest = LowestCrossPanel();
  // Once either end of the lowest cross-cut panel is at the foot there is no room for twist
  // panels, and just the shelf foot is made.
  if (lowest && (TopPt(lowest, lowest->topFirst).surface.v <= 0 ||
                 TopPt(lowest, lowest->topLast).surface.v <= 0)) {
    if (withShelfFoot) ShelfFoot(lowest);
    return;
  }
  if (!PanelLayout.twistSeams) PanelLayout.twistSeams = NewTwistSeam();
  PanelGroupRec* group = TwistGroup(lowest);
  if (!lowest) {
    PanelGroupRec copy = *group;
    bool changed = false;
    if (CurrentLayoutDialogs().Widths("horizontal", copy, changed)) {
      WriteGroupBack(*group, copy);
      if (changed) PanelLayout.status.modified = 1;
      DeletePanels(KindTwist, 0, 1);
    }
  }
  TwistDialogInput in;
  if (!TwistEdgeInput(lowest, in)) return;
  if (!RunTwistWindow(in)) return;
  // Looked up after the window has deleted the old twist panels, so that the new run hangs on the
  // cross-cut or fan panel above it.
  Panel3D* previous = LowestCrossPanel();
  FitState& fit = PanelLayout.fit;
  int made = 0;
  // One panel is made per node, between that node and the next, and the last one reaches the foot.
  // Seams at 1, 0.6 and 0.3 give panels from 1 to 0.6, 0.6 to 0.3 and 0.3 to 0.
  for (TwistSeam* node = PanelLayout.twistSeams; node; node = node->next) {
    if (++made > MaxGeneratedPanels) {
      CapMessage("getTwistseam");
      break;
    }
    TwistSeam* lower = node->next;
    Panel3D* p = NewTwistPanel(*group, *node, previous, 23);
    if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = group->seamWidth;
    if (!lower && !withShelfFoot) Turnover(p, EdgeFoot, AllowTopOuter, AllowTopInner);
    SurfacePoint a, b;
    TwistSeamCorners(lower, in, a, b);
    TwistRows(p, previous, 21);
    SpreadTopRowUV(a, b);
    ParallelTopRow();
    EvenTriangleOrder();
    uint8_t stopped = 0;
    if (!lower && finishAtFoot) {
      // The exact corners are put back after the row was shaped, so that the closing panel ends at
      // the tack and the clew.
      TopPt(p, 1).surface = a;
      TopPt(p, p->topLast).surface = b;
      if (withShelfFoot && Layout.footCurve.points.count == 0)
        BuildFootSeam(true, Layout.footCurve.points);
      FinishFootPanel(fit, false);
    } else {
      FitPanelLoop(fit, nullptr, stopped);
    }
    previous = CurrentPanel();
    if (stopped) break;
  }
  if (withShelfFoot) ShelfFoot(CurrentPanel());
}

// ---- Vertical-cut.

namespace {

// The point on the gaff `length` along it from `fromU` toward the throat; past the throat,
// the throat, with what is left of the length in `rest`.
SurfacePoint GaffPointTowardThroat(double fromU, double length, double& rest) {
  // The curved gaff is measured as up to 400 chords, interpolating inside the chord where the
  // length runs out. With 300 left to the throat and a length of 500, the throat is returned and
  // `rest` is 200. The test for span > 0 keeps a chord of no length out of the division.
  constexpr int Steps = 400;
  SurfacePoint before = SurfacePointAt(fromU, 1);
  rest = length;
  for (int i = 1; i <= Steps; ++i) {
    const double u = fromU * (1 - double(i) / Steps);
    const SurfacePoint next = SurfacePointAt(u, 1);
    const double span = Distance3D(before.point, next.point);
    if (span >= rest && span > 0) {
      const double t = rest / span;
      rest = 0;
      return SurfacePointAt(before.u + (u - before.u) * t, 1);
    }
    rest -= span;
    before = next;
  }
  return SurfacePointAt(0, 1);
}

} // namespace

// Lays the panels from the leech toward the luff, the first top point running down the luff (or
// along the gaff) and the last one along the foot from the clew. The loop goes on until a fit
// reports stopped or the cap is reached; the current panel is then closed with its whole top row
// at the tack.
void MakeVerticalPanels() {
  PanelGroupRec* group = GetPanelGroup(KindVertical, 0, 1, 0, 0);
  PanelGroupRec copy = *group;
  bool changed = false;
  if (!CurrentLayoutDialogs().Widths("vertical", copy, changed)) return;
  WriteGroupBack(*group, copy);
  if (changed) PanelLayout.status.modified = 1;
  const PanelGroupRec& g = *group;
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  DisposeAllPanels();
  InterfaceCurve& luff = Layout.luffCurve;
  InterfaceCurve& foot = Layout.footCurve;
  if (foot.points.count == 0) BuildFootSeam(false, foot.points);
  // The panels' ends on the foot are laid along this seam: it is kept on the sail.
  KeepFootSeamOnSail(foot.points);
  InitInterfaceWalk(luff, -1);
  InitInterfaceWalk(foot, -1);
  FitState& fit = PanelLayout.fit;
  Panel3D* previous = nullptr;
  for (int k = 1;; ++k) {
    if (k > MaxGeneratedPanels) {
      CapMessage("MakeVerticalPanels");
      break;
    }
    Panel3D* p = NewPanel(41, g);
    p->hollows = 1;
    if (k == 1) {
      Turnover(p, EdgeLeech, AllowBottomOuter, AllowBottomInner);
      p->splitBottomSeam = 1;
    }
    if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = g.seamWidth;
    Turnover(p, EdgeLuff, AllowLeftOuter, AllowLeftInner);
    Turnover(p, EdgeHead, AllowLeftRunOutOuter, AllowLeftRunOutInner);
    Turnover(p, EdgeFoot, AllowRightOuter, AllowRightInner);
    if (k == 1) {
      BottomRowOnLeech(1, 0);
    } else {
      BottomEndsFromPrevious(p, previous);
    }
    uint8_t stopped = 0;
    SurfacePoint a, b;
    const SurfacePoint& below = BottomPt(p, 1).surface;
    if (k > 1 && GaffHeadSeparate() && below.v > 0.9999 && below.u > 1e-6) {
      // The panel before ends on the gaff: this one's top meets the gaff a width nearer the
      // throat, or runs on down the luff by what is left of the width past it, so that the
      // panels divide the gaff between them.
      double rest = 0;
      const SurfacePoint onGaff = GaffPointTowardThroat(below.u, g.fabricWidth, rest);
      if (rest > 0)
        EndAlong(luff, 1, rest);
      else
        TopPt(p, 1).surface = onGaff;
      EndAlong(foot, 2, g.fabricWidth);
      EvenTriangleOrder();
      FitPanelLoop(fit, nullptr, stopped);
      p = CurrentPanel();
      a = TopPt(p, 1).surface;
      b = TopPt(p, p->topLast).surface;
    } else {
      p = FitEndsOneWidthOn(luff, foot, g.fabricWidth, fit, stopped, a, b);
    }
    // The points before bottomFirst belong to the run-out at the head; the active row starts here.
    p->bottomFirst = 2;
    if (k == 1) {
      // The row runs out under the head from the luff to the leech: on a head of some width
      // it keeps points along the head, so that the run-out follows the head's camber. On a
      // gaff of its own it runs along the gaff from where the panel's top meets it (the
      // throat when the top ends on the luff below it).
      const double from = GaffHeadSeparate() && a.v > 0.9999 ? a.u : 0;
      const SurfacePoint luffHead = SurfacePointAt(from, 1), leechHead = SurfacePointAt(1, 1);
      // Both choices leave 19 active points on the leech: 7 to 25 with the points along the head,
      // 2 to 20 without. With `from` at 0 the six extra points lie at u = 0, 1/6 and so on to 5/6.
      const int headPoints =
          (!IsGaffSail() || GaffHeadSeparate()) && Distance3D(luffHead.point, leechHead.point) > 1
              ? 7
              : 2;
      p->bottomFirst = headPoints;
      p->bottomCount = p->bottomLast = 18 + headPoints;
      if (headPoints > 2)
        for (int i = 1; i < headPoints; ++i)
          BottomPt(p, i).surface =
              SurfacePointAt(from + (1 - from) * (i - 1) / (headPoints - 1), 1);
      BottomRowOnLeech(1, 0);
    } else {
      // The previous row moves up one place to make room for the run-out point, which starts as a
      // copy of the row's first point. A top row of 20 thus becomes a bottom row of 21, active
      // from 2.
      const int n = std::min(previous->topCount + 1, PanelCapacity(p));
      BottomPt(p, 1) = TopPt(previous, 1);
      for (int i = 2; i <= n; ++i)
        BottomPt(p, i) = TopPt(previous, i - 1);
      p->bottomCount = p->bottomLast = n;
      p->bottomInherited = 1;
    }
    p->topFirst = 1;
    p->topCount = p->topLast = 20;
    SpreadTopRowUV(a, b);
    EvenTriangleOrder();
    if (!stopped) FitPanelLoop(fit, nullptr, stopped);
    p = CurrentPanel();
    if (GaffHeadSeparate() && TopPt(p, 1).surface.v > 0.9999)
      Turnover(p, EdgeHead, AllowLeftOuter, AllowLeftInner);
    // The next widths are measured from the fitted ends, not from the first estimates.
    FindInterfacePt(TopPt(p, 1).surface, true, -1, luff);
    FindInterfacePt(TopPt(p, p->topLast).surface, false, -1, foot);
    previous = p;
    if (stopped) break;
  }
  Panel3D* p = CurrentPanel();
  if (!p) return;
  // When the last panel's active row starts on the gaff, its run-out point is put at the throat,
  // so the panel's edge turns the corner there before going down the luff.
  if (IsGaffSail() && BottomPt(p, p->bottomFirst).surface.u > 1e-6)
    BottomPt(p, 1).surface = SurfacePointAt(0, 1);
  // The top row is fixed at the tack, leaving nothing to fit; the panel is just developed and
  // finished.
  SetTopRowToPoint(0, 0);
  EvenTriangleOrder();
  FlattenPanel(p);
  FinishPanel(fit, p);
  // The ends the gaff divides between the panels (the last of them round the throat and down
  // the luff) follow the gaff and the luff instead of their chords; the ends on the luff alone
  // keep to the luff's hollows.
  if (GaffHeadSeparate())
    for (Panel3D* q = PanelLayout.panels; q; q = q->next) {
      const SurfacePoint& corner = BottomPt(q, 1).surface;
      if (corner.v > 0.9999 && corner.u > 1e-6) FollowEdgeEnds(q, MembraneEdges{{0}, {1}});
    }
}

// ---- Cross-cut middle group.

bool CrossMidCountAccepted(double count) {
  // The limits apply to the rounded count: 0.5 passes as 1 and 80.4 as 80, while 80.5 is refused.
  // The finite test comes first because lround has no defined result for NaN or infinity.
  return std::isfinite(count) && std::lround(count) >= 1 && std::lround(count) <= 80;
}

// Lays the given curve along the current panel's bottom row. When the row's last index equals the
// curve's count the points are copied one to one; otherwise they are spaced evenly by length, so
// point 6 of a row from 1 to 11 lies halfway. The two ends are the curve's own end points in both
// cases.
void getTopCross(InterfaceCurve& curve) {
  Panel3D* p = CurrentPanel();
  const DataPointList& list = curve.points;
  if (!p || list.count < 2) return;
  InitInterfaceWalk(curve, 1);
  const int first = p->bottomFirst, last = p->bottomLast;
  BottomPt(p, first).surface = list.points[0];
  double length = list.points[list.count - 1].length;
  for (int i = first + 1; i < last; ++i) {
    if (last == list.count) {
      BottomPt(p, i).surface = list.points[i - 1];
      continue;
    }
    // The length is counted from the start of the curve for each point, so the walk has to go back
    // there first.
    InitInterfaceWalk(curve, 1);
    SurfacePoint r;
    if (!InterfaceLengthToUVPt(curve, false, r, length * (i - first) / (last - first)))
      ShowMsg("1 in getTopCross");
    BottomPt(p, i).surface = r;
  }
  BottomPt(p, last).surface = list.points[list.count - 1];
}

bool OpenCrossMidGroup(bool squareFromLuff, PanelGroupRec*& group, bool& existed) {
  group = GetPanelGroup(KindCrossCut, 0, 1, 0, 2);
  group->orientation = squareFromLuff ? 2 : 0;
  // Noted before the deletions below, since the caller returns it when the dialog is cancelled or
  // the count refused: true then says that earlier panels are still in place.
  existed = FindPanel(KindCrossCut, 0, 1) || FindPanel(KindFanCut, 0, 1);
  PanelGroupRec copy = *group;
  bool changed = false;
  if (!CurrentLayoutDialogs().CrossMid(copy, changed)) return false;
  if (!CrossMidCountAccepted(copy.number)) {
    ShowMsg(RealToStr(0, copy.number) + " outside range 1 to 80");
    return false;
  }
  WriteGroupBack(*group, copy);
  if (changed) PanelLayout.status.modified = 1;
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  DeletePanels(KindCrossCut, 0, 1);
  DeletePanels(KindFanCut, 0, 1);
  DeletePanels(KindRadialClew, 5, 1);
  DeletePanels(KindRadialTack, 5, 1);
  Layout.interfaces[4].points.count = 0;
  return true;
}

// Lays a set number of panels down from interface 0 and stores the last top row in interface 1 as
// the group's lower edge. That edge is also written when a fit stops early or the cap ends the
// run.
bool MakeCrossMidGroup(bool squareFromLuff, double seamAbove) {
  PanelGroupRec* group = nullptr;
  bool existed = false;
  if (!OpenCrossMidGroup(squareFromLuff, group, existed)) return existed;
  const PanelGroupRec& g = *group;
  InterfaceCurve& upper = Layout.interfaces[0];
  InterfaceCurve& luff = Layout.luffCurve;
  InterfaceCurve& leech = Layout.leechCurve;
  const int n1 = upper.points.count;
  if (n1 < 2) return false;
  // The walks start at the ends of the upper curve instead of the head, so the first width is
  // measured from there.
  FindInterfacePt(upper.points.points[0], true, -1, luff);
  FindInterfacePt(upper.points.points[n1 - 1], true, -1, leech);
  const long total = std::lround(g.number);
  FitState& fit = PanelLayout.fit;
  Panel3D* previous = nullptr;
  for (long i = 0; i < MaxGeneratedPanels; ++i) {
    // A row of n1 points doubled by DoubleTopRow needs 2 * n1 - 1 places, 41 for 21 points.
    Panel3D* p = NewPanel(2 * n1 - 1, g);
    p->hollows = 1;
    Turnover(p, EdgeLuff, AllowLeftOuter, AllowLeftInner);
    Turnover(p, EdgeLeech, AllowRightOuter, AllowRightInner);
    if (i == 0) {
      p->splitBottomSeam = 1;
      p->allowances[AllowBottomOuter] = seamAbove;
    }
    // The last panel's top edge is not a seam inside this group, so the both-sides seam allowance
    // is left off it.
    if (SeamsOnBothSides() && i + 1 != total) p->allowances[AllowTopOuter] = g.seamWidth;
    if (i == 0) {
      getTopCross(upper);
    } else {
      BottomEndsFromPrevious(p, previous);
    }
    uint8_t stopped = 0;
    SurfacePoint a, b;
    p = FitEndsOneWidthOn(luff, leech, g.fabricWidth, fit, stopped, a, b);
    int n = n1;
    if (i == 0) {
      p->bottomCount = p->bottomLast = n;
      // The curve is laid a second time now that the row has n1 points: the last index equals the
      // curve's count and its points are copied as they are.
      getTopCross(upper);
    } else {
      n = InheritTopRow(p, previous, "MakeCrossMidGroup");
    }
    p->topFirst = 1;
    p->topCount = p->topLast = n;
    SpreadTopRowUV(a, b);
    EvenTriangleOrder();
    if (!stopped) FitPanelLoop(fit, nullptr, stopped);
    p = CurrentPanel();
    FindInterfacePt(TopPt(p, 1).surface, true, -1, luff);
    FindInterfacePt(TopPt(p, p->topLast).surface, true, -1, leech);
    if (stopped || i + 1 >= total) {
      TopRowToCurve(p, Layout.interfaces[1].points);
      return true;
    }
    previous = p;
  }
  CapMessage("MakeCrossMidGroup");
  if (CurrentPanel()) TopRowToCurve(CurrentPanel(), Layout.interfaces[1].points);
  return true;
}
