#include "spinnaker/SpinLayoutBuild.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "layout/Chain.h"
#include "layout/DesignPanel.h"
#include "layout/Finish.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelEnds.h"
#include "layout/Radial.h"
#include "layout/VertMid.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/SpinLayouts.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinPanels.h"
#include "spinnaker/SpinReflect.h"

SpinLayoutWindowLink SpinLayoutWindow;

namespace {

template <class F, class... A> void RunLink(const F& f, A... args) {
  if (f) f(args...);
}

void PressView(uint8_t button) {
  if (SpinLayoutWindow.pressViewButton)
    SpinLayoutWindow.pressViewButton(button);
  else
    SelectViewButton(button);
}

void DropDisplayList() {
  KillDisplayList(&DesignView.view);
  DesignView.displayKind = DisplayNone;
}

// The grid or the mould, as the start-with-the-grid setting says, when a panel view is down.
void LeavePanelViews() {
  if (DesignView.current == ViewPanels || DesignView.current == SpinConstructionView)
    PressView(DesignView.lastViewGrid ? ViewGrid : ViewMould);
}

// A surface line of n points without the end the line repeats.
void SpinLineOf(int n, double u1, double v1, double u2, double v2, DataPointList& list) {
  GetSurfaceLine(n, 1, true, u1, v1, u2, v2, list);
  if (list.count > n) list.count = static_cast<int16_t>(n);
}

void FootCurve() {
  if (Layout.footCurve.points.count > 0) return;
  DataPointList& f = Layout.footCurve.points;
  BuildFootSeam(false, f);
  // The seam's fit may leave a point a hair below the foot, off the cloth: it is held on it.
  for (int k = 0; k < f.count; ++k) {
    SurfacePoint& q = f.points[k];
    if (q.v < 0) {
      q.v = 0;
      GetSurfacePoint(q.point, q.u, q.v);
    }
    if (k > 0) q.length = f.points[k - 1].length + Distance3D(f.points[k - 1].point, q.point);
  }
  DropDisplayList();
}

double FootV() {
  const DataPointList& f = Layout.footCurve.points;
  return f.count > 0 ? f.points[0].v : 0;
}

// Interface 5: the centre line from interface k's centre end (k = 0: from the head) down to
// the foot curve's.
void Interface5From(int k) {
  DataPointList& i5 = Layout.interfaces[4].points;
  if (k == 0) {
    SpinLineOf(25, 0, 1, 0, FootV(), i5);
    return;
  }
  const DataPointList& upper = Layout.interfaces[k - 1].points;
  const double v = upper.count > 0 ? upper.points[0].v : 1;
  SpinLineOf(10, 0, v, 0, FootV(), i5);
}

struct Seams {
  double above[5] = {}, below[5] = {};
};

bool SpinInterface(int k, double limit, uint8_t mode, Seams& s) {
  return SinterH(Layout.interfaces[k - 1], Layout.settings[k - 1], s.above[k - 1], s.below[k - 1],
                 limit, mode);
}

double LowerLimit(int k) {
  return 1.05 * Layout.settings[k - 2].luffPosition;
}

void ClewGroups(int k, double allowance, const GroupEdgePoints* edgePoints) {
  InterfaceCurve& lower = Layout.interfaces[k - 1];
  if (!MakeClewGroup(lower, edgePoints, allowance)) return;
  MakeClewSubGroup(lower, 0, allowance, PanelLayout.turnovers.luffOuter, 0);
  EndClewPanelsAtLeech();
}

bool VertMid(int k, const Seams& s) {
  return MakeVertMidGroup(Layout.interfaces[k - 2], Layout.interfaces[k - 1], nullptr,
                          s.below[k - 2], s.above[k - 1], static_cast<uint8_t>(k), 1);
}

// Codes 7, 9 and 13: the head group below interface 1, then `middles` vertical-middle groups
// each down to the next interface, then the clew groups at the lowest.
void VerticalMiddles(int middles, Seams& s) {
  if (!SpinInterface(1, 0.1, 4, s)) return;
  if (!MakeSpinHeadGroup(s.above[0])) return;
  for (int k = 2; k <= middles + 1; ++k) {
    if (!SpinInterface(k, LowerLimit(k), 4, s)) return;
    if (!VertMid(k, s)) return;
  }
  const int lowest = middles + 1;
  FootCurve();
  Interface5From(lowest);
  ClewGroups(lowest, s.below[lowest - 1], nullptr);
}

void SpinCodeSteps(uint8_t code) {
  Seams s;
  InterfaceCurve& foot = Layout.footCurve;
  const double footTurnover = PanelLayout.turnovers.footOuter;
  switch (code) {
  case 1:
  case 15:
    FootCurve();
    Interface5From(0);
    BuildSpinCrossCut(code == 15, foot, footTurnover);
    if (code == 1) Layout.interfaces[4].points.count = 0;
    break;
  case 12:
    if (!SpinInterface(1, 0.1, 4, s) || !MakeSpinHeadGroup(s.above[0])) break;
    FootCurve();
    Interface5From(1);
    GetMidCrossSpinPanels(false, s.below[0]);
    SewHeadGroupToRow(Layout.interfaces[0].points);
    Layout.interfaces[4].points.count = 0;
    break;
  case 3: {
    if (!SpinInterface(1, 0.1, 4, s) || !MakeSpinHeadGroup(s.above[0])) break;
    GroupEdgePoints head;
    if (!GetGroupEdgePts(KindRadialHead, 0, head)) break;
    FootCurve();
    Interface5From(1);
    ClewGroups(1, s.below[0], &head);
    break;
  }
  case 5:
    if (!SpinInterface(1, 0.1, 4, s) || !MakeSpinHeadGroup(s.above[0])) break;
    if (!BuildSpinCrossMid(Layout.interfaces[1], true, s.below[0])) break;
    SewHeadGroupToRow(Layout.interfaces[0].points);
    FootCurve();
    Interface5From(2);
    ClewGroups(2, std::max(s.above[0], s.below[0]), nullptr);
    break;
  case 7:
    VerticalMiddles(1, s);
    break;
  case 9:
    VerticalMiddles(2, s);
    break;
  case 13:
    VerticalMiddles(3, s);
    break;
  case 16:
    if (!SpinInterface(1, 0.1, 5, s)) break;
    FootCurve();
    Interface5From(1);
    BuildSpinCrossCut(true, Layout.interfaces[0], s.above[0]);
    if (MakeClewGroup(Layout.interfaces[0], nullptr, s.below[0]))
      MakeClewSubGroup(Layout.interfaces[0], 0, s.below[0], PanelLayout.turnovers.luffOuter, 0);
    Interface5From(0);
    break;
  case 17:
    if (!SpinInterface(1, 0.1, 4, s)) break;
    FootCurve();
    Interface5From(1);
    BuildSpinCrossCut(false, Layout.interfaces[0], s.above[0]);
    Interface5From(1);
    ClewGroups(1, s.below[0], nullptr);
    break;
  default:
    ShowMsg("configuration not available");
    break;
  }
}

// The distance the foot seam starts from the foot centre, below it positive.
void SetLengthOffset() {
  const DataPointList& f = Layout.footCurve.points;
  if (f.count < 1) {
    SpinState.lengthOffset = 0;
    return;
  }
  const SurfacePoint centre = SurfacePointAt(0, 0);
  const Point3D& first = f.points[0].point;
  const double d = Distance3D(centre.point, first);
  SpinState.lengthOffset = first.y > centre.point.y ? -d : d;
}

// The setting that narrows a too-wide panel, in the words of the spinnaker's dialog that
// made it.
const char* SpinWidthAdvice(const Panel3D* p) {
  switch (p->kind) {
  case KindCrossCut:
  case KindFanCut:
    if (p->subtype == 1)
      return "A graded cross-cut panel is wider than the roll: raise \"Number\" in the "
             "\"Cross-cut\" dialog of the panels below the head.";
    return "A cross-cut panel is wider than the roll: lower \"Fabric Width\" in the "
           "\"Cross-cut\" dialog.";
  case KindVertical:
    return "A vertical panel is wider than the roll: raise \"Number\" in the \"Vertical "
           "middle\" dialog, or lower its \"Fabric width\".";
  default:
    return "A radial panel is wider than the roll: raise \"Number\" in its group's dialog "
           "(\"head\" or \"clew\"), or lower its \"Fabric width\".";
  }
}

// The roll the layout is cut from: the fabric width of its first group that is cut to one.
double LayoutRollWidth() {
  for (const PanelGroupRec* g = PanelLayout.groups; g; g = g->next)
    if (g->fabricWidth < SpinGradedFabricWidth) return g->fabricWidth;
  return PanelGroupRec{}.fabricWidth;
}

// Graded cross-cut panels take their widths from their number, not from the roll, yet are
// cut from it: each is measured against the roll, its own width record left as it is.
void CheckGradedPanels() {
  const double roll = LayoutRollWidth();
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if ((p->kind != KindCrossCut && p->kind != KindFanCut) || p->subtype != 1) continue;
    const double own = p->fabricWidth;
    p->fabricWidth = roll;
    CheckPanelLimits(p);
    p->limitsChecked = 0;
    p->fabricWidth = own;
  }
}

} // namespace

void BuildSpinLayout(uint8_t code) {
  if (code != Layout.layoutCode) {
    DisposeAllPanels();
    FreePanelGroups();
    ClearInterfaces();
    Layout.layoutCode = code;
  }
  DeletePanelMarks(AllMarkKinds);
  // A panel past the roll's width or off its edge is said once, with the others, by number.
  DeferPanelLimits deferred;
  if (Layout.luffCurve.points.count == 0) SpinLineOf(15, 0, 0, 0, 1, Layout.luffCurve.points);
  if (Layout.leechCurve.points.count == 0) SpinLineOf(25, 1, 0, 1, 1, Layout.leechCurve.points);
  RunLink(SpinLayoutWindow.fillBackground);
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  SpinCodeSteps(code);
  // The ends on the edges (both edges of a panel built across the centre line), on the foot
  // and up to the head follow the spinnaker's curve there.
  FollowEdgeEndsOfAll(MembraneEdges{{-1, 1}, {0, 1}});
  SetLengthOffset();
  MarkAllPatchPlies();
  NumberPanels();
  ApplyGroupColours();
  CalcPanelNormals();
  CheckGradedPanels();
  ReportPanelLimits(SpinWidthAdvice);
}

bool ApplyLayout(uint8_t code) {
  if (!EditTurnovers()) return false;
  DesignViewState& d = DesignView;
  const bool render = d.renderMode;
  d.renderMode = false;
  if (SpinState.rescaleNeeded) RunLink(SpinLayoutWindow.rescaleDesign);
  if (!SpinState.rescaleNeeded) {
    RunLink(SpinLayoutWindow.fillBackground);
    PressView(SpinConstructionView);
    DropDisplayList();
    const DesignViewRoutines& view = CurrentDesignProgram().view;
    RunLink(view.prepareView, true);
    RunLink(view.redrawView);
    BuildSpinLayout(code);
    const bool panels = PanelLayout.panels != nullptr;
    d.panelButtonsEnabled = panels;
    ShowViewIcons(true, panels);
    if (!panels)
      LeavePanelViews();
    else
      PressView(d.lastPanelDeveloped ? SpinConstructionView : uint8_t(ViewPanels));
    RunLink(view.prepareView, true);
    RunLink(DesignWindowHost.repaint);
  }
  d.renderMode = render;
  return true;
}

bool NewSpinLayoutCommand() {
  if (!SelectPanelLayout()) return false;
  const DocStatus before = PanelLayout.status;
  ClearDocStatus(PanelLayout.status);
  PanelLayout.status.modified = 1;
  PanelLayout.status.untitled = 1;
  if (ApplyLayout(static_cast<uint8_t>(LayoutCodePref.get()))) return true;
  // Cancelled in the turnovers: the layout, its panels and its name stay as they were.
  PanelLayout.status = before;
  return false;
}
