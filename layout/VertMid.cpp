/*
 * Runs the dialog of a vertical-middle group, lays that group's panels from leech to luff, and
 * lays the foot panels under a mitre. MakeVertMidGroup calls the group pass for key 1, 2 and so on
 * for as long as the pass reports more. A pass has its group record edited on a copy, takes back
 * the two division tables, and then builds panel after panel, using the previous panel's top row
 * for the next bottom row. The interfaces' walk positions, the luff's cursor and the current panel
 * are shared state, so the order of the calls matters. MakeMitreFootPanels works apart from the
 * dialog and lays its seams without a fit.
 */
#include "layout/VertMid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "layout/Chain.h"
#include "layout/Develop.h"
#include "layout/Fit.h"
#include "layout/Generators.h"
#include "layout/Interfaces.h"
#include "layout/LayoutBuild.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

namespace {

// The last point's length field is taken as the whole length, so the list must carry running
// lengths. An empty curve has length 0.
double CurveLength(const InterfaceCurve& c) {
  const DataPointList& l = c.points;
  return l.count > 0 ? l.points[l.count - 1].length : 0;
}

// Panel counts are kept in fields that also hold fractions, so they are rounded to the nearest
// whole number and not cut off: 6.9999 counts as 7.
int Rounded(double x) {
  return static_cast<int>(std::lround(x));
}

} // namespace

// g.number includes the spikes, which are held in shelfFoot: a number of 8 with 2 spikes shows as
// 6.
int ShownUpperNumber(const PanelGroupRec& g) {
  return Rounded(g.number) - g.shelfFoot;
}

// Takes the count without spikes and adds them back before storing. CopyToSecondSide comes last
// because it has to see the new number.
void SetUpperNumber(PanelGroupRec& g, int shown) {
  g.number = shown + g.shelfFoot;
  CopyToSecondSide(g);
}

// Changes the spikes while the shown upper number stays the same. With number 8, 2 old spikes and
// a lower number of 5, asking for 5 spikes gives min(5, 3) = 3, and number becomes 3 + 6 = 9.
void SetSpikes(PanelGroupRec& g, int spikes) {
  const int lower = Rounded(g.ratioB);
  // Below 2 the upper limit in the clamp would be negative, and std::clamp needs a limit that is
  // not under its lower one.
  if (lower < 2) return;
  const int a = std::clamp(spikes, 0, std::min(5, lower - 2));
  // The old shelfFoot is still needed here to take the old spikes out, so it may be overwritten
  // only afterwards.
  g.number = a + (Rounded(g.number) - g.shelfFoot);
  g.shelfFoot = static_cast<int16_t>(a);
}

// ratioB holds the lower panel count. The spikes are left out of the copy, since they belong to
// the upper edge alone.
void SailCopyToSecondSide(PanelGroupRec& g) {
  if (g.option) g.ratioB = ShownUpperNumber(g);
}

void VertMidDivisions(VertMidDialog& d) {
  const PanelGroupRec& g = d.group;
  // Starts again from the uncut edges at each call, so repeated calls don't cut an edge that is
  // already cut.
  d.upperUsed = d.upper;
  d.lowerUsed = d.lower;
  if (g.option) {
    CutEdge(d.upperUsed, g.positionB, true);
    CutEdge(d.lowerUsed, g.positionC, true);
  }
  // The walks are restarted after the cut and before the division, because the copied curves bring
  // along whatever walk state their sources had.
  InitInterfaceWalk(d.upperUsed, -1);
  InitInterfaceWalk(d.lowerUsed, -1);
  // A count of zero or less is divided as one panel.
  const int upperShown = std::max(1, ShownUpperNumber(g));
  const int lower = std::max(1, Rounded(g.ratioB));
  if (d.upperUsed.points.count >= 2)
    edgeCalc(d.upperUsed, g.shelfFoot, d.upperTable, g.positionA, g.ratioA,
             upperShown + g.shelfFoot);
  // The lower edge has no spikes, so it passes 0 for both their count and their position.
  if (d.lowerUsed.points.count >= 2) edgeCalc(d.lowerUsed, 0, d.lowerTable, 0, g.ratioC, lower);
  const double lu = CurveLength(d.upperUsed), ll = CurveLength(d.lowerUsed);
  // The widths use the count without spikes. The luff width is worked out from the leech width, so
  // the leech one must come first.
  d.upperLeech = FirstPanelWidth(g.ratioA, upperShown, lu);
  d.upperLuff = LastPanelWidth(g.ratioA, upperShown, d.upperLeech, lu);
  d.lowerLeech = FirstPanelWidth(g.ratioC, lower, ll);
  d.lowerLuff = LastPanelWidth(g.ratioC, lower, d.lowerLeech, ll);
}

// Adds up the widths of entries 2 to index and stores the sum as a share of the cut upper edge.
// With widths of 100 and 100 on an edge of 800, index 3 gives positionA = 0.25. Index 1 adds
// nothing and returns false with the record unchanged; an index past the table stops at its last
// entry.
bool VertMidSpikeAt(VertMidDialog& d, int index) {
  double sum = 0;
  for (int i = 2; i <= std::min<int>(index, d.upperTable.count); ++i)
    sum += std::max(0.0, d.upperTable.entries[i - 1].width);
  const double length = CurveLength(d.upperUsed);
  if (sum <= 0.001 || length <= 0) return false;
  d.group.positionA = sum / length;
  VertMidDivisions(d);
  return true;
}

bool SailEditVertMid(PanelGroupRec* groupRec, InterfaceCurve* upperCurve,
                     InterfaceCurve* lowerCurve, EdgeDivisionTable* upperTable,
                     EdgeDivisionTable* lowerTable) {
  return EditVertMidPrepared(groupRec, upperCurve, lowerCurve, upperTable, lowerTable, nullptr);
}

bool EditVertMidPrepared(PanelGroupRec* groupRec, InterfaceCurve* upperCurve,
                         InterfaceCurve* lowerCurve, EdgeDivisionTable* upperTable,
                         EdgeDivisionTable* lowerTable, void (*prepare)(VertMidDialog&)) {
  // A missing argument counts as a cancelled dialog: false, with nothing written.
  if (!groupRec || !upperCurve || !lowerCurve || !upperTable || !lowerTable) return false;
  PanelGroupRec& group = *groupRec;
  InterfaceCurve& upper = *upperCurve;
  InterfaceCurve& lower = *lowerCurve;
  auto d = std::make_unique<VertMidDialog>();
  d->group = group;
  // There are three orientations, 0 to 2, one for each orient button of the form; a larger stored
  // value falls back to 0.
  if (d->group.orientation > 2) d->group.orientation = 0;
  d->upper = upper;
  d->lower = lower;
  // Must precede the divisions, which read the lower number that this call may change.
  CopyToSecondSide(d->group);
  VertMidDivisions(*d);
  d->shapeBothSides = ShapeBothSides.get();
  // Runs after the divisions so that the caller can read or replace their results; nothing here
  // recomputes them before the dialog opens.
  if (prepare) prepare(*d);
  bool changed = false;
  const bool ok = CurrentLayoutDialogs().VertMid(*d, changed);
  if (ok) {
    WriteGroupBack(group, d->group);
    ShapeBothSides.set(d->shapeBothSides);
    if (changed) PanelLayout.status.modified = 1;
    // The group is read back after the write and divided again, so the tables handed out match the
    // record as stored and not merely as edited.
    d->group = group;
    VertMidDivisions(*d);
    *upperTable = d->upperTable;
    *lowerTable = d->lowerTable;
  }
  // Done after a cancel too: the caller's curves come back with restarted walks either way, while
  // its group and tables are written only on OK.
  InitInterfaceWalk(upper, -1);
  InitInterfaceWalk(lower, -1);
  return ok;
}

// ---- The group pass.

namespace {

struct VertTables {
  EdgeDivisionTable upper, lower;
};

// Takes a 1-based index and clamps it to the table: in a table of 7 entries, index 9 gives the
// seventh. An empty table gives its first slot, so the reference stays inside the array.
const EdgeDivisionEntry& Entry(const EdgeDivisionTable& t, int i) {
  return t.entries[std::clamp(i, 1, std::max<int>(t.count, 1)) - 1];
}

// The 6-point run-out of a panel's top row back along the lower interface to its bottom
// row's end.
void LowerRunOut(Panel3D* p, const InterfaceCurve& lower, const SurfacePoint& division) {
  // Checked before any point is written; if it fails, the panel simply stays without a run-out.
  if (!PanelRowsFit(p, p->bottomCount, 21, "MakeVertMidGroup")) return;
  const SurfacePoint end = BottomPt(p, p->bottomLast).surface;
  // Points 16 to 20 divide the way in u into sixths: from 0.4 to 1.0 they lie at 0.5, 0.6, 0.7,
  // 0.8 and 0.9. The fixed 15 relies on a top row of 15 points.
  for (int k = 1; k <= 5; ++k) {
    SurfacePoint r;
    int at = 0;
    LineInterpInterData(lower.points, false, false, r, at,
                        division.u + (end.u - division.u) * k / 6.0);
    TopPt(p, 15 + k).surface = r;
  }
  TopPt(p, 21).surface = end;
  // Only topCount grows. topLast stays at the end of the seam proper, which is how the run-out is
  // told apart from it.
  p->topCount = 21;
}

} // namespace

bool VertMidGroupPassWith(const VertMidPassRules& rules, int32_t key, uint8_t s,
                          InterfaceCurve& upper, InterfaceCurve& lower,
                          const GroupEdgePoints* edgePoints, double upperAllowance,
                          double lowerAllowance, uint8_t closeAtLuff, bool& more) {
  const int rows = rules.rowPoints;
  PanelGroupRec* g = GetPanelGroup(KindVertical, s, key, 1, 2);
  auto t = std::make_unique<VertTables>();
  more = false;
  (void)edgePoints;
  // After a cancel the existing panels stay. The stored group still decides whether another
  // follows, so a later group can be reached past a cancelled one.
  if (!EditVertMid(g, &upper, &lower, &t->upper, &t->lower)) {
    more = g->endMode && g->option;
    return FindPanel(KindVertical, s, key) != nullptr;
  }
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  DeletePanels(KindVertical, s, -key);
  Layout.interfaces[4].points.count = 0;
  InterfaceCurve& luff = Layout.luffCurve;
  // The upper interface's first point is its luff end. Panels beyond the upper count are stepped
  // off along the luff, so the luff curve is set up from that point first.
  FindInterfacePt(upper.points.points[0], true, -1, luff);
  const int upperNumber = std::max(1, Rounded(g->number));
  const int lowerNumber = std::max(1, Rounded(g->ratioB));
  if (lowerNumber > upperNumber)
    for (int i = t->upper.count + 1; i <= std::min(lowerNumber + 1, EdgeDivisionSize); ++i)
      t->upper.entries[i - 1] = t->upper.entries[std::max<int>(t->upper.count, 1) - 1];
  // A later group carries on from the panel of the group before it; if there is none, its first
  // panel starts on the leech like the very first.
  Panel3D* previous = key > 1 ? FindPanel(KindVertical, s, key - 1) : nullptr;
  // The lower width of panel upperNumber, reused as the step along the luff for the panels after
  // it. With counts 4 and 6 it is the width in lower entry 5, and panels 5 and 6 both use it.
  const double luffStep = Entry(t->lower, upperNumber + 1).width;
  FitState& fit = PanelLayout.fit;
  const bool veryFirstGroup = key == 1;
  for (int tt = 1; tt <= lowerNumber && tt <= MaxGeneratedPanels; ++tt) {
    Panel3D* p = NewPanel(30, *g);
    p->allowances[AllowLeftOuter] = p->allowances[AllowLeftRunOutOuter] = upperAllowance;
    p->allowances[AllowRightOuter] = lowerAllowance;
    if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = g->seamWidth;
    const bool veryFirst = tt == 1 && veryFirstGroup;
    if (veryFirst) {
      p->splitBottomSeam = 1;
      Turnover(p, EdgeLeech, AllowBottomOuter, AllowBottomInner);
    }
    p->topFirst = 1;
    p->topLast = p->topCount = rows;
    // Entry 1 is the start of the edge at the leech, so panel tt ends at entry tt + 1. Beyond the
    // upper table's end, Entry keeps giving its last division.
    const EdgeDivisionEntry& up = Entry(t->upper, tt + 1);
    const EdgeDivisionEntry& down = Entry(t->lower, tt + 1);
    if (veryFirst || !previous) {
      p->bottomFirst = 1;
      p->bottomLast = p->bottomCount = rows;
      BottomRowOnLeech(upper.points.points[upper.points.count - 1].v,
                       lower.points.points[lower.points.count - 1].v);
    } else if (!rules.leadIn || up.width <= 0 || tt > upperNumber) {
      getTopPts(previous);
      // Counts only the seam part of the previous top row, 15 - 1 + 1 = 15 points; its run-out
      // beyond topLast is not included.
      p->bottomLast = previous->topLast - previous->topFirst + 1;
    } else {
      JoinBottomToPrevTop(up.seam, upper, previous);
    }
    // Comes after the bottom row is laid, because the run-out ends at that row's last point.
    if (!veryFirst && rules.leadIn) LowerRunOut(p, lower, down.seam);
    SurfacePoint top1 = up.seam;
    // The upper interface is used up, so the seam starts on the luff instead. The luff cursor is
    // moved on after the point is found, so that the next such panel steps from there.
    if (tt > upperNumber) {
      p->orientation = 0;
      TopPtFromEdgeLength(luff, 1, luffStep);
      UpdateCurveCursor(luff);
      top1 = TopPt(p, 1).surface;
      p->hollows = 1;
      if (tt > upperNumber + 0.999) Turnover(p, EdgeLuff, AllowLeftOuter, AllowLeftInner);
    }
    // An upper interface of no length (the ring of a tent with no radius) divides into one
    // point: the seam is laid from above its lower end instead.
    if (rules.pointUpperEdge && tt <= upperNumber && CurveLength(upper) < 0.01) {
      // b refers to the panel's own bottom point, so the move is made in place. After u is
      // changed, the point in space has to be worked out again from (u, v).
      SurfacePoint& b = BottomPt(p, 1).surface;
      b.u += 0.2;
      GetSurfacePoint(b.point, b.u, b.v);
      top1.u = down.seam.u;
      GetSurfacePoint(top1.point, top1.u, top1.v);
    }
    if (rules.radialTopRow)
      RadialTopRow(top1, down.seam);
    else
      SpreadTopRowUV(top1, down.seam);
    // Panels that start on the luff have no upper division, so they get no wanted width there.
    if (tt <= upperNumber) p->desiredEdgeA = up.width;
    p->desiredEdgeB = down.width;
    EvenTriangleOrder();
    const bool last = tt == lowerNumber;
    uint8_t stopped = 0;
    // A panel that ends on the luff keeps the end it was given: the fit's end move would
    // take its bottom row's luff end to the head, which only a vertical-cut panel reaches.
    if (!(last && closeAtLuff && !g->option)) FitPanelLoop(fit, nullptr, stopped);
    previous = CurrentPanel();
    if (tt > upperNumber) previous->endMode = 3;
    // A stop ends the pass with more still false: the luff is not closed and no further group
    // follows. On the last panel it is ignored, so the closing below still runs.
    if (stopped && !last) return true;
  }
  // The luff is left open here, since the next group continues from this last panel.
  if (g->endMode && g->option) {
    more = true;
    return true;
  }
  Panel3D* p = CurrentPanel();
  Turnover(p, EdgeLuff, AllowTopOuter, AllowTopInner);
  if (closeAtLuff) {
    const SurfacePoint upLuff = upper.points.points[0], lowLuff = lower.points.points[0];
    // Both counts are whole, so this takes in equal counts and a difference of one: 5 and 6 close
    // on a vertical row, 4 and 6 do not. Setting topCount back to the row size drops the run-out.
    if (std::abs(upperNumber - lowerNumber) < 1.0001) {
      p->topCount = p->topLast = rows;
      VerticalTopRow(lowLuff.u, upLuff.v, lowLuff.v);
    } else if (rules.verticalClose) {
      VerticalTopRow(lowLuff.u, BottomPt(p, p->bottomFirst).surface.v, lowLuff.v);
    } else {
      SetTopRowToPoint(lowLuff.u, lowLuff.v);
    }
  }
  return true;
}

bool SailVertMidGroupPass(int32_t key, uint8_t s, InterfaceCurve& upper, InterfaceCurve& lower,
                          const GroupEdgePoints* edgePoints, double upperAllowance,
                          double lowerAllowance, uint8_t closeAtLuff, bool& more) {
  // Default rules: 15 points a row, lead-ins, straight top rows, and a close on the luff point
  // when the counts differ by more than one.
  return VertMidGroupPassWith(VertMidPassRules{}, key, s, upper, lower, edgePoints, upperAllowance,
                              lowerAllowance, closeAtLuff, more);
}

bool VertMidGroupPassClosedVertical(int32_t key, uint8_t s, InterfaceCurve& upper,
                                    InterfaceCurve& lower, const GroupEdgePoints* edgePoints,
                                    double upperAllowance, double lowerAllowance,
                                    uint8_t closeAtLuff, bool& more) {
  VertMidPassRules rules;
  rules.verticalClose = true;
  return VertMidGroupPassWith(rules, key, s, upper, lower, edgePoints, upperAllowance,
                              lowerAllowance, closeAtLuff, more);
}

bool MakeVertMidGroup(InterfaceCurve& upper, InterfaceCurve& lower,
                      const GroupEdgePoints* edgePoints, double upperAllowance,
                      double lowerAllowance, uint8_t subtype, uint8_t closeAtLuff) {
  if (upper.points.count < 2 || lower.points.count < 2) {
    ShowMsg("1 in MakeVertMidGroup");
    return false;
  }
  InitInterfaceWalk(upper, -1);
  InitInterfaceWalk(lower, -1);
  bool result = false;
  for (int k = 1; k <= MaxGeneratedPanels; ++k) {
    bool more = false;
    const bool made = VertMidGroupPass(k, subtype, upper, lower, edgePoints, upperAllowance,
                                       lowerAllowance, closeAtLuff, more);
    // Only the first group decides the result; a later one that is cancelled or fails just ends
    // the loop.
    if (k == 1) result = made;
    if (!made || !more) break;
  }
  return result;
}

// ---- Mitre foot panels.

void GetFirstMitrePanel(const Panel3D* cross) {
  Panel3D* p = CurrentPanel();
  if (!cross) {
    ShowMsg("1 in GetFirstMitrePanel");
    return;
  }
  if (!p) return;
  const DataPointList& mitre = Layout.interfaces[0].points;
  const int first = p->bottomFirst, last = p->bottomLast;
  BottomPt(p, first).surface = TopPt(cross, cross->topFirst).surface;
  BottomPt(p, last).surface = TopPt(cross, cross->topLast).surface;
  const SurfacePoint a = BottomPt(p, first).surface, b = BottomPt(p, last).surface;
  // When the row starts in the mitre's last segment, or the mitre has fewer than two points, the
  // points are spread straight between the ends instead of being looked up along the mitre by u.
  const bool straight = mitre.count < 2 || a.u >= mitre.points[mitre.count - 2].u;
  for (int i = first + 1; i < last; ++i) {
    // With first 1 and last 15, point 8 lies at e = 7/14 = 0.5. The loop has no turns unless last
    // is at least first + 2, so the divisor is never 0.
    const double e = double(i - first) / (last - first);
    SurfacePoint& r = BottomPt(p, i).surface;
    if (straight) {
      InterpSurfacePoint(a, b, 0, e, r);
    } else {
      int k = 0;
      LineInterpInterData(mitre, false, false, r, k, a.u + e * (b.u - a.u));
    }
  }
}

namespace {

// The points from a back to b along the mitre (by u) or, off it, straight on the surface; the
// luff part of a run that leaves the mitre goes by the mitre's luff end.
// Returns the 1-based index of the mitre's luff end in `out` when the lead-in turns the
// corner there, else 0.
int LeadIn(const DataPointList& mitre, const SurfacePoint& a, const SurfacePoint& b,
           std::vector<SurfacePoint>& out) {
  const SurfacePoint luffEnd = mitre.points[0];
  // u near 0 is the luff, so only points clear of it count as lying on the mitre.
  auto onMitre = [](const SurfacePoint& s) { return s.u > 0.001; };
  auto along = [&](const SurfacePoint& x, const SurfacePoint& y) {
    // Six points at 0/6 to 5/6. The end itself is left out because the next run, or the previous
    // top row the caller appends, begins with it.
    for (int k = 0; k < 6; ++k) {
      SurfacePoint r;
      const double e = k / 6.0;
      if (onMitre(x) || onMitre(y)) {
        int at = 0;
        LineInterpInterData(mitre, false, false, r, at, x.u + e * (y.u - x.u));
      } else {
        InterpSurfacePoint(x, y, 0, e, r);
      }
      out.push_back(r);
    }
  };
  if (!onMitre(a) && onMitre(b)) {
    along(a, luffEnd);
    // The first run adds 6 points, so the corner is point 7 and the two runs make 12.
    const int corner = static_cast<int>(out.size()) + 1;
    along(luffEnd, b);
    return corner;
  }
  along(a, b);
  return 0;
}

// The lead-in's triangles all hang from top point 1 (the lead-in turns a corner at the
// mitre's luff end that a merged order would cut across); the rest is merged evenly.
void LeadInFirstOrder(Panel3D* p, int lead) {
  // Steps, not points. With 21 bottom points, a lead of 6 and 15 top points, 14 steps remain on
  // each row and the order has 6 + 28 = 34 entries.
  const int bottom = p->bottomCount - 1 - lead, top = p->topCount - 1;
  int k = 1;
  for (int i = 0; i < lead; ++i)
    TriangleStep(p, k++) = 1;
  int b = 0, t = 0;
  while (b < bottom || t < top) {
    // The row that is behind its share goes next.
    const bool bottomNext = t >= top || (b < bottom && double(b) / bottom <= double(t) / top);
    // 1 steps along the bottom row and 2 along the top. With equal counts the two alternate,
    // bottom first; once one row is used up, the other takes the remaining steps.
    TriangleStep(p, k++) = bottomNext ? 1 : 2;
    (bottomNext ? b : t)++;
  }
}

} // namespace

void MakeMitreFootPanels(double mitreAllowance) {
  InterfaceCurve& mitre = Layout.interfaces[0];
  InterfaceCurve& foot = Layout.footCurve;
  if (foot.points.count == 0) BuildFootSeam(false, foot.points);
  if (mitre.points.count < 2 || foot.points.count < 2) return;
  const Point3D head = SurfacePointAt(0, 1).point;
  Point3D reference = SurfacePointAt(1, 0).point;
  // The common point of the planes that cut the foot. It lies above the foot's u = 1 end by
  // mitreUpLuff times the head's distance from the origin: 0.1 with 10000 raises it by 1000.
  reference.y += Layout.mitre.mitreUpLuff * Length3D(head);

  PanelGroupRec* g = GetPanelGroup(KindVertical, 2, 1, 4, 0);
  PanelGroupRec* crossGroup = nullptr;
  if (FindPanelGroup(KindCrossCut, 6, 1, crossGroup)) {
    // The foot panels take the cross-cut group's fabric and seam, if there is one, so that both
    // sides of the mitre use the same widths.
    g->fabricWidth = crossGroup->fabricWidth;
    g->seamWidth = crossGroup->seamWidth;
  }
  g->subtype = 6;
  DeletePanels(KindRadialClew, 2, 0);
  DeletePanels(KindVertical, 5, 0);
  Layout.interfaces[4].points.count = 0;
  InterfaceCurve& luff = Layout.luffCurve;
  GetSurfaceLine(15, 1, true, 0, 0, 0, mitre.points.points[0].v, luff.points);
  luff.points.count = std::min<int16_t>(luff.points.count, 15);
  Layout.interfaces[4].points = luff.points;
  InitInterfaceWalk(luff, -1);

  // The seams of the cross-cut panels, from the lowest up, end on the mitre: the foot seams
  // start there; further forward they start one fabric width apart down the luff.
  std::vector<Panel3D*> cross;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->kind == KindCrossCut || p->kind == KindFanCut) cross.push_back(p);
  if (cross.empty()) {
    ShowMsg("1 in GetFirstMitrePanel");
    return;
  }
  // At least 1, so the walk down the luff still advances when the seam is as wide as the fabric.
  const double width = std::max(g->fabricWidth - g->seamWidth, 1.0);
  // Stands in for the top row before the first panel: just the mitre's last point and the surface
  // point (1, 0).
  std::vector<SurfacePoint> previousTop = {mitre.points.points[mitre.points.count - 1],
                                           SurfacePointAt(1, 0)};
  size_t walk = 1;
  bool onLuff = false;
  for (int t = 1; t <= MaxGeneratedPanels; ++t) {
    SurfacePoint a;
    // Once a seam has started on the luff, the later ones do too; onLuff is not cleared again.
    if (!onLuff && walk < cross.size() &&
        TopPt(cross[walk], cross[walk]->topFirst).surface.u > 0.001) {
      a = TopPt(cross[walk], cross[walk]->topFirst).surface;
      ++walk;
    } else {
      onLuff = true;
      // When no further full width fits on the luff, the start becomes (0, 0), which the test
      // below takes as the tack.
      if (InterfaceLengthToUVPt(luff, false, a, width))
        UpdateCurveCursor(luff);
      else
        a = SurfacePointAt(0, 0);
    }
    SurfacePoint f;
    // A new copy for each seam, so that the search leaves the shared foot curve as it was.
    InterfaceCurve crossing = foot;
    const bool crossed = FindCurvePlaneIntersect(crossing, reference, a.point, f);
    const bool atTack = !crossed || f.u <= 1e-6 || a.v <= 1e-6;
    std::vector<SurfacePoint> bottom;
    const int corner = LeadIn(mitre.points, a, previousTop.front(), bottom);
    const int lead = static_cast<int>(bottom.size());
    // Where the lead-in turns the corner at the mitre's luff end, its part along the mitre is
    // the seam with the lowest cross-cut panel, not a run-out: a run-out is laid straight in
    // the flat, and across the corner it would cut the panel short.
    const int first = corner > 0 ? corner : lead + 1;
    bottom.insert(bottom.end(), previousTop.begin(), previousTop.end());
    // Normally 12 + 15 = 27 bottom points at most, which 30 holds; the size is raised if the rows
    // ever get longer.
    Panel3D* p = NewPanel(std::max<int>(30, bottom.size() + 1), *g);
    p->allowances[AllowLeftOuter] = p->allowances[AllowLeftRunOutOuter] = mitreAllowance;
    p->allowances[AllowRightOuter] = PanelLayout.turnovers.footOuter;
    if (t == 1) p->allowances[AllowBottomOuter] = mitreAllowance;
    if (onLuff) {
      Turnover(p, EdgeLuff, AllowLeftOuter, AllowLeftInner);
      p->hollows = 1;
    }
    p->endMode = onLuff ? 0 : 4;
    p->orientation = t == 1 ? 2 : 0;
    const int n = static_cast<int>(bottom.size());
    for (int i = 1; i <= n; ++i)
      BottomPt(p, i).surface = bottom[i - 1];
    p->bottomFirst = first;
    p->bottomLast = p->bottomCount = n;
    p->bottomInherited = 1;
    p->topFirst = 1;
    p->topLast = p->topCount = 15;
    p->desiredEdgeA = p->desiredEdgeB = 0;
    // The closing panel: its whole top row is drawn into the tack, and the loop ends with it.
    if (atTack) {
      Turnover(p, EdgeFoot, AllowTopOuter, AllowTopInner);
      p->orientation = 0;
      SetTopRowToPoint(0, 0);
      break;
    }
    // The foot seams run straight on the surface from their two ends: no fit moves them.
    SpreadTopRowUV(a, f);
    // Needs the final counts of both rows, and has to be set before FlattenPanel uses the
    // triangles.
    LeadInFirstOrder(p, lead);
    FlattenPanel(p);
    FinishPanel(FitState{}, p);
    p = CurrentPanel();
    // The finished top row becomes the end of the next bottom row, and the next lead-in runs to
    // its first point.
    previousTop.clear();
    for (int i = p->topFirst; i <= p->topLast; ++i)
      previousTop.push_back(TopPt(p, i).surface);
  }
}
