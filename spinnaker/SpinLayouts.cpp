/*
 * Handles the choice of a spinnaker layout, places the horizontal interfaces across it and lays
 * its cross-cut panels. The dialogs come from one installed set and edit copies, so the layout
 * settings and panel groups are written only after OK. Each builder then makes its panels in a
 * loop: the bottom row comes from a starting curve or from the previous panel, the top row is
 * placed along the edges and fitted, and the curve walks move on to the new top row. The builders
 * share the walk positions held in the layout's curves and the current panel, so the order of
 * steps inside a loop matters.
 */
#include "spinnaker/SpinLayouts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/Messages.h"
#include "layout/Chain.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/Fit.h"
#include "layout/Generators.h"
#include "layout/Interfaces.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelDisplay.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/Girths.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/SpinReflect.h"

const SpinLayoutButton SpinLayoutButtons[SpinLayoutButtonCount] = {
    {1, "SpeedButton1", "cross-cut"},  {12, "SpeedButton2", ""}, {3, "SpeedButton3", ""},
    {5, "SpeedButton4", "tri-radial"}, {7, "SpeedButton5", ""},  {9, "SpeedButton6", ""},
    {15, "SpeedButton7", "fan-cut"},   {16, "SpeedButton8", ""}, {17, "SpeedButton9", ""},
    {13, "SpeedButton10", ""},
};

namespace {

// Not owned: nothing here deletes a set, so whoever installs one keeps it alive while it is
// installed and can put back the one returned.
SpinLayoutDialogs* installed = nullptr;

// Until the program's start-up installs the forms, a dialog asked for says so, as the layout
// engine's own do, instead of passing for a Cancel.
bool Unanswered(const char* dialog) {
  ShowMsg(std::string("0 in layout dialog ") + dialog);
  return false;
}

// Gives the row in the table, not the code: code 5 gives 3, and a code without a button gives -1.
int ButtonOf(int code) {
  for (int i = 0; i < SpinLayoutButtonCount; ++i)
    if (SpinLayoutButtons[i].code == code) return i;
  return -1;
}

} // namespace

SpinLayoutDialogs* CurrentSpinLayoutDialogs() {
  return installed;
}

SpinLayoutDialogs* InstallSpinLayoutDialogs(SpinLayoutDialogs* dialogs) {
  SpinLayoutDialogs* old = installed;
  installed = dialogs;
  return old;
}

// A stored code of 2, for example, matches no row, so 7 is stored in its place and row 4 is
// returned.
int OpenSpinLayoutChoice() {
  const int button = ButtonOf(LayoutCodePref.get());
  if (button >= 0) return button;
  LayoutCodePref.set(7);
  return ButtonOf(7);
}

// A button out of range leaves both `code` and the stored preference untouched.
bool AcceptSpinLayoutChoice(int button, uint8_t& code) {
  if (button < 0 || button >= SpinLayoutButtonCount) return false;
  code = SpinLayoutButtons[button].code;
  LayoutCodePref.set(code);
  return true;
}

// The opening button is worked out before the dialog set is looked up, so an unknown stored code
// is replaced by 7 even if the user then cancels.
bool SelectSpinLayout(uint8_t& code) {
  int button = OpenSpinLayoutChoice();
  SpinLayoutDialogs* d = CurrentSpinLayoutDialogs();
  if (!d) return Unanswered("Chooser");
  if (!d->Chooser(button)) return false;
  return AcceptSpinLayoutChoice(button, code);
}

// Settings are indexed from 0, so `interfaceNumber - 2` is the interface before this one. With
// interface 1 at 0.4, interface 2 may start at 0.42; numbers outside 2 to 4 get the plain 0.1.
double SinterHLowerLimit(int interfaceNumber) {
  if (interfaceNumber <= 1 || interfaceNumber > 4) return 0.1;
  return 1.05 * Layout.settings[interfaceNumber - 2].luffPosition;
}

// Both ends are inclusive. Rounding to whole millionths keeps floating-point noise from refusing a
// value typed exactly at the limit, such as 0.42 against 1.05 * 0.4.
bool SinterHPositionAccepted(double position, double lowerLimit) {
  // Compared as the dialog shows them, in percent to the fourth decimal.
  const double p = std::round(position * 1e6), lo = std::round(lowerLimit * 1e6);
  return p >= lo && p <= std::round(SinterHMaxPosition * 1e6);
}

bool SinterH(InterfaceCurve& curve, InterfaceSettings& settings, double& seamAbove,
             double& seamBelow, double lowerLimit, uint8_t stripMode) {
  SinterHValues copy{settings.luffPosition, settings.seamWidth};
  bool changed = false;
  SpinLayoutDialogs* d = CurrentSpinLayoutDialogs();
  if (!d) return Unanswered("InterH");
  if (!d->InterH(copy, lowerLimit, changed)) return false;
  settings.luffPosition = copy.luffPosition;
  settings.seamWidth = copy.seamWidth;
  if (changed) PanelLayout.status.modified = 1;
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  // If the panels that depend on this interface can't be removed by its number, the radial clew
  // and tack panels of subtype 5 are removed instead and the case is reported.
  if (!DeleteInterfacePanels(InterfaceNumber(settings))) {
    DeletePanels(KindRadialClew, 5, 0);
    DeletePanels(KindRadialTack, 5, 0);
    ShowMsg("10 in SinterH");
  }
  // The walk runs backwards from the edge's last point, which is the head, so the position is
  // measured downwards: 0.5 on an edge of 9000 mm is 4500 mm below the head. The last point's
  // stored length serves as the length of the whole edge.
  InterfaceCurve& edge = Layout.leechCurve;
  InitInterfaceWalk(edge, -1);
  InitInterfaceWalk(Layout.luffCurve, -1);
  const DataPointList& l = edge.points;
  const double length = l.count > 0 ? l.points[l.count - 1].length : 0;
  SurfacePoint e = l.count > 0 ? l.points[l.count - 1] : SurfacePointAt(1, 1);
  if (!InterfaceLengthToUVPt(edge, false, e, settings.luffPosition * length))
    ShowMsg("1 in GetHInterface");
  // The seam's centre end takes the v of the edge point, so both ends lie at the same height on
  // the surface grid.
  const SurfacePoint c = SurfacePointAt(0, e.v);
  SeamLineBetween(PanelLayout.fit, c, e, nullptr, curve.points, stripMode, KindAcrossStrip, 21);
  if (PanelLayout.mainView) DrawDataCurve(PanelLayout.mainView, true, curve.points);
  if (SeamsOnBothSides()) {
    seamAbove = seamBelow = settings.seamWidth;
  } else {
    // InterfaceSeams takes the seam below first, the reverse of this function's own parameter
    // order.
    InterfaceSeams(settings, seamBelow, seamAbove);
  }
  return true;
}

// The last width is derived from the first, so the first must be computed before it.
void ComputeGradedEdges(double ratio, double number, double length, double& first, double& last) {
  first = FirstPanelWidth(ratio, number, length);
  last = LastPanelWidth(ratio, number, first, length);
}

// The number is judged after its fraction is dropped: 30.9 counts as 30 and passes, 0.9 counts as
// 0 and fails. A number that is not finite also becomes 0 and is refused. The ratio gets a margin
// of 1e-9 so that its exact limits pass.
bool SpinGradedAccepted(const PanelGroupRec& g) {
  const long n = std::isfinite(g.number) ? std::lround(std::trunc(g.number)) : 0;
  return n >= 1 && n <= SpinCrossNumberMax && std::isfinite(g.ratioA) &&
         g.ratioA >= SpinCrossRatioMin - 1e-9 && g.ratioA <= SpinCrossRatioMax + 1e-9 &&
         std::isfinite(g.seamWidth) && g.seamWidth >= 0 && g.seamWidth <= SpinCrossSeamMax;
}

bool SpinFabricAccepted(const PanelGroupRec& g) {
  return std::isfinite(g.fabricWidth) && g.fabricWidth >= SpinFabricMin &&
         g.fabricWidth <= SpinFabricMax && std::isfinite(g.seamWidth) && g.seamWidth >= 0 &&
         g.seamWidth <= SinterHMaxSeam;
}

// ---- The cross-cut builders.

namespace {

// Reads the running length stored in the last point, so the curve must have been built with
// lengths; an empty curve gives 0.
double SpinCurveLength(const InterfaceCurve& c) {
  return c.points.count > 0 ? c.points.points[c.points.count - 1].length : 0;
}

// The sides of a panel on the half: the edge carries the leech turnover; the centre line the
// luff turnover, or for a panel to be reflected the leech's too, since both its sides are then
// edges.
void SideAllowances(Panel3D* p, bool halfPanel) {
  Turnover(p, EdgeLeech, AllowRightOuter, AllowRightInner);
  if (halfPanel)
    Turnover(p, EdgeLuff, AllowLeftOuter, -1);
  else
    Turnover(p, EdgeLeech, AllowLeftOuter, AllowLeftInner);
}

void FirstPanelAllowance(Panel3D* p, bool halfPanel, double firstAllowance) {
  p->splitBottomSeam = 1; // the first panel's flag
  p->allowances[AllowBottomOuter] = firstAllowance;
  if (!halfPanel) p->allowances[AllowBottomInner] = PanelLayout.turnovers.footInnerInUse;
}

// The row's counts and last indices follow the bottom row's last index.
void RowsFollowBottom(Panel3D* p) {
  // `bottomLast` must be set before this is called. With 20 there, both rows run from 1 to 20.
  p->topFirst = 1;
  p->bottomCount = p->bottomLast;
  p->topCount = p->topLast = p->bottomLast;
}

// A top point a length along the curve from its walk position; one that runs off the curve's
// end stops there.
void TopAlong(InterfaceCurve& curve, int i, double length) {
  if (TopPtFromEdgeLength(curve, i, length) || curve.points.count < 1) return;
  // A backward walk runs out at point 0, a forward one at the last point.
  const int end = curve.direction < 0 ? 0 : curve.points.count - 1;
  TopPt(CurrentPanel(), i).surface = curve.points.points[end];
}

// The walks go on from the built panel's top row: its centre end (index `centre`) on the
// centre-line curve, its edge end on the edge.
void WalkOnFrom(const Panel3D* p, int centre, InterfaceCurve& line, InterfaceCurve& edge) {
  // The next panel's TopAlong measures from these walk positions. Without this step its width
  // would be counted from the bottom of the panel just built.
  FindInterfacePt(TopPt(p, centre).surface, true, line.direction, line);
  FindInterfacePt(TopPt(p, p->topLast).surface, true, edge.direction, edge);
}

// The group's panels carry its key, a hand-laid one none: a builder run again replaces both.
void DeleteCrossAndFanPanels(uint8_t subtype) {
  // Both kinds are removed, so changing between half and full-width panels leaves none of the
  // other sort behind.
  for (uint8_t kind : {KindCrossCut, KindFanCut}) {
    DeletePanels(kind, subtype, 0);
    DeletePanels(kind, subtype, -1);
  }
}

bool NoDialogs(const char* name) {
  ShowMsg(std::string("0 in layout dialog ") + name);
  return false;
}

} // namespace

// Works upwards from `start`: each panel's top edge point is one fabric width along the leech from
// the previous one, and the loop ends when the fit reports the last panel.
bool BuildSpinCrossCut(bool halfPanels, InterfaceCurve& start, double firstAllowance) {
  PanelGroupRec* g = GetPanelGroup(halfPanels ? KindFanCut : KindCrossCut, 0, 1, 0, 0);
  InterfaceCurve& i5 = Layout.interfaces[4];
  InterfaceCurve& luff = Layout.luffCurve;
  InterfaceCurve& leech = Layout.leechCurve;
  InitInterfaceWalk(i5, 1);
  InitInterfaceWalk(leech, 1);
  PanelGroupRec copy = *g;
  bool changed = false;
  SpinLayoutDialogs* d = CurrentSpinLayoutDialogs();
  if (!d) return NoDialogs("Fabric");
  if (!d->Fabric(copy, changed)) return false;
  if (changed) PanelLayout.status.modified = 1;
  g->fabricWidth = copy.fabricWidth;
  g->seamWidth = copy.seamWidth;
  const DataPointList& s = start.points;
  // A start curve of fewer than two points lays nothing; the widths from the dialog are already
  // stored, and the existing panels stay because the deletion comes later.
  if (s.count < 2) return true;
  InitInterfaceWalk(luff, 1);
  FindInterfacePt(s.points[0], true, 1, luff);
  // Puts the leech walk at the edge end of the start curve, from where the first fabric width is
  // measured.
  FindInterfacePt(s.points[s.count - 1], true, 1, leech);
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  DeleteCrossAndFanPanels(0);
  FitState& fit = PanelLayout.fit;
  Panel3D* previous = nullptr;
  for (int i = 1; i <= MaxGeneratedPanels; ++i) {
    // A half row has 20 points; the reflected panel needs 2 * 20 - 1 = 39, since the two halves
    // share the centre point.
    Panel3D* p = NewPanel(halfPanels ? 20 : 39, *g);
    SideAllowances(p, halfPanels);
    if (i == 1) FirstPanelAllowance(p, halfPanels, firstAllowance);
    if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = g->seamWidth;
    p->bottomFirst = 1;
    if (i == 1) {
      p->bottomLast = 20;
      getTopCross(start);
    } else {
      getTopPts(previous);
    }
    RowsFollowBottom(p);
    TopAlong(leech, p->topLast, g->fabricWidth);
    // The centre end is first put 0.1 in v above the bottom row and held at the head: from 0.95 it
    // goes to 1, not 1.05.
    TopPt(p, 1).surface = SurfacePointAt(0, std::min(BottomPt(p, 1).surface.v + 0.1, 1.0));
    SpreadTopRowUV(TopPt(p, 1).surface, TopPt(p, p->topLast).surface);
    EvenTriangleOrder();
    uint8_t last = 0;
    FitPanelLoop(fit, nullptr, last);
    // The fit works on the current panel, so the pointer is fetched again before its rows are
    // read.
    p = CurrentPanel();
    WalkOnFrom(p, 1, i5, leech);
    if (!halfPanels) ReflectSpin(*g);
    // Taken after the reflection, so the next bottom row starts from whichever panel is then
    // current.
    previous = CurrentPanel();
    if (last) return true;
  }
  // Reached only when the panel limit runs out before the fit reports a last panel; the panels
  // already laid remain.
  CapMessage("BuildSpinCrossCut");
  return true;
}

// The seam positions are all worked out beforehand on interface 5, and each panel then spans two
// neighbouring divisions, so the grading is fixed before the first fit.
bool GetMidCrossSpinPanels(bool halfPanels, double firstAllowance) {
  PanelGroupRec* g = GetPanelGroup(halfPanels ? KindFanCut : KindCrossCut, 1, 1, 0, 0);
  g->fabricWidth = SpinGradedFabricWidth; // the widths are the group's own, not the roll's
  InterfaceCurve& i5 = Layout.interfaces[4];
  InterfaceCurve& leech = Layout.leechCurve;
  InitInterfaceWalk(i5, 1);
  InitInterfaceWalk(leech, -1);
  PanelGroupRec copy = *g;
  bool changed = false;
  SpinLayoutDialogs* d = CurrentSpinLayoutDialogs();
  if (!d) return NoDialogs("Graded");
  if (!d->Graded(copy, SpinCurveLength(i5), changed)) return false;
  if (changed) PanelLayout.status.modified = 1;
  WriteGroupBack(*g, copy);
  // The fraction is dropped and at least one panel is laid: 7.8 gives 7, and 0 gives 1.
  const long total = std::max(1L, std::lround(std::trunc(g->number)));
  auto seams = std::make_unique<EdgeDivisionTable>();
  edgeCalc(i5, 0, *seams, 0, g->ratioA, double(total));
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  DeleteCrossAndFanPanels(1);
  // Panel i uses entries i - 1 and i, so five panels need six entries.
  if (seams->count < total + 1) return true;
  const uint8_t code = Layout.layoutCode;
  // Codes 1 and 15 have no interface above the group and begin at the head with a row of 21
  // points. The others begin at interface 1 and take over its number of points, which then holds
  // for every row down to the foot.
  const bool fromHead = code == 1 || code == 15;
  InterfaceCurve& i1 = Layout.interfaces[0];
  int n = 21;
  if (!fromHead) {
    if (i1.points.count < 2) return true;
    FindInterfacePt(i1.points.points[i1.points.count - 1], true, leech.direction, leech);
    n = i1.points.count;
  }
  const DataPointList& foot = Layout.footCurve.points;
  FitState& fit = PanelLayout.fit;
  Panel3D* previous = nullptr;
  for (long i = 1; i <= total; ++i) {
    Panel3D* p = NewPanel(halfPanels ? n : 2 * n - 1, *g);
    SideAllowances(p, halfPanels);
    if (i == 1) FirstPanelAllowance(p, halfPanels, firstAllowance);
    if (SeamsOnBothSides()) p->allowances[AllowTopOuter] = g->seamWidth;
    p->bottomFirst = 1;
    if (i == 1) {
      p->bottomLast = n;
      if (fromHead)
        HeadBottomRow();
      else
        getTopCross(i1);
    } else {
      getTopPts(previous);
    }
    RowsFollowBottom(p);
    const SurfacePoint& here = seams->entries[i - 1].seam;
    const SurfacePoint& next = seams->entries[i].seam;
    // The leech end advances by the straight distance between the two centre divisions, which
    // gives the panel the same nominal width at its edge as at its centre.
    TopAlong(leech, p->topLast, Distance3D(here.point, next.point));
    SpreadTopRowUV(next, TopPt(p, p->topLast).surface);
    EvenTriangleOrder();
    bool last = i == total;
    if (last) {
      if (p->topCount != foot.count) DebugWarn("1 in GetMidCrossSpinPanels");
      // The last top row is the foot curve itself, copied point by point and flattened without a
      // fit. The loop stops at the shorter of the two, so differing counts can't read beyond the
      // curve.
      for (int k = 1; k <= std::min<int>(p->topCount, foot.count); ++k)
        TopPt(p, k).surface = foot.points[k - 1];
      FlattenPanel(p);
    } else {
      uint8_t stopped = 0;
      FitPanelLoop(fit, nullptr, stopped);
      last = stopped != 0;
      p = CurrentPanel();
    }
    // `last` is also set when the fit stops early, so the foot turnover then goes to that panel
    // and the loop ends there.
    if (last) Turnover(p, EdgeFoot, AllowTopOuter, AllowTopInner);
    WalkOnFrom(p, 1, i5, leech);
    if (!halfPanels) ReflectSpin(*g);
    previous = CurrentPanel();
    if (last) break;
  }
  return true;
}

bool BuildSpinCrossMid(InterfaceCurve& lower, bool squareFromLuff, double firstAllowance) {
  PanelGroupRec* g = nullptr;
  bool existed = false;
  if (!OpenCrossMidGroup(squareFromLuff, g, existed)) return existed;
  InterfaceCurve& i1 = Layout.interfaces[0];
  InterfaceCurve& luff = Layout.luffCurve;
  InterfaceCurve& leech = Layout.leechCurve;
  const int n = i1.points.count;
  // The row will be mirrored to 2 * n - 1 points, which must fit in a panel's table; nothing is
  // laid otherwise.
  if (n < 2 || 2 * n - 1 > MaxPanelEntries) return false;
  FindInterfacePt(i1.points.points[0], true, luff.direction, luff);
  FindInterfacePt(i1.points.points[n - 1], true, leech.direction, leech);
  // Rounded to the nearest whole number, unlike the graded group: 4.6 gives 5 here.
  const long total = std::lround(g->number);
  FitState& fit = PanelLayout.fit;
  Panel3D* previous = nullptr;
  for (long i = 1; i <= MaxGeneratedPanels; ++i) {
    Panel3D* p = NewPanel(2 * n - 1, *g);
    p->hollows = 1;
    Turnover(p, EdgeLeech, AllowRightOuter, AllowRightInner);
    Turnover(p, EdgeLeech, AllowLeftOuter, AllowLeftInner);
    if (i == 1) {
      p->splitBottomSeam = 1;
      p->allowances[AllowBottomOuter] = firstAllowance;
    }
    // The planned last panel gets no seam on top, because that row is moved onto `lower`.
    if (SeamsOnBothSides() && i != total) p->allowances[AllowTopOuter] = g->seamWidth;
    // The panel's two ends first, fitted alone, then the whole rows between them.
    if (i == 1)
      getTopCross(i1);
    else
      getTwoTopPts(previous);
    p->topFirst = 1;
    p->topLast = p->topCount = 2;
    TopAlong(luff, 1, g->fabricWidth);
    TopAlong(leech, 2, g->fabricWidth);
    EvenTriangleOrder();
    uint8_t stopped = 0;
    FitPanelLoop(fit, nullptr, stopped);
    p = CurrentPanel();
    // Copies, not references: the rows are refilled just below, and these two fitted ends are what
    // the full top row is then spread between.
    const SurfacePoint a = TopPt(p, 1).surface, b = TopPt(p, p->topLast).surface;
    p->bottomFirst = 1;
    if (i == 1) {
      p->bottomLast = n;
      getTopCross(i1);
    } else {
      getTopPts(previous);
    }
    RowsFollowBottom(p);
    SpreadTopRowUV(a, b);
    EvenTriangleOrder();
    // Once the fit of the two ends has stopped, the full rows are kept as spread and the panel
    // counts as the last.
    if (!stopped) FitPanelLoop(fit, nullptr, stopped);
    p = CurrentPanel();
    // With a total of 0 the first panel is already the last, so one panel is laid.
    const bool last = stopped || i >= total;
    if (last) TopRowToCurve(p, lower.points);
    WalkOnFrom(p, 1, luff, leech);
    ReflectSpin(*g, true);
    previous = CurrentPanel();
    if (last) return true;
  }
  CapMessage("BuildSpinCrossMid");
  return true;
}
