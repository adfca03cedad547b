#include "dorava/DoravaLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/maths.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaPanels.h"
#include "dorava/TurnFabricDia.h"
#include "layout/Chain.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/Generators.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutFile.h"
#include "layout/PanelEnds.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/Girths.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/Quadratics.h"

namespace {

// Each panel's rows: 20 points in 22 entries.
constexpr int TwistRowPoints = 20;
constexpr int TwistPanelEntries = 22;

PanelGroupRec* TwistGroup(const Panel3D* lowestCross) {
  PanelGroupRec* found = nullptr;
  const bool existed = FindPanelGroup(KindTwist, 0, 1, found);
  PanelGroupRec* g = GetPanelGroup(KindTwist, 0, 1, 1, 2);
  if (Layout.layoutCode == 0) {
    // A group the layout already holds (read from its file, or laid before) keeps the widths
    // the sailmaker gave it; only a new one starts on the wide roll.
    if (!existed) g->fabricWidth = 10000;
  } else if (PanelLayout.groups && PanelLayout.groups != g) {
    g->fabricWidth = PanelLayout.groups->fabricWidth;
    g->seamWidth = PanelLayout.groups->seamWidth;
  }
  if (lowestCross && lowestCross->allowances[AllowBottomOuter] != 0)
    g->seamWidth = lowestCross->allowances[AllowBottomOuter];
  return g;
}

} // namespace

void DoravagetTwistseam(uint8_t lastIsFoot, uint8_t) {
  Panel3D* lowest = LowestCrossPanel();
  if (!PanelLayout.twistSeams) PanelLayout.twistSeams = NewTwistSeam();
  PanelGroupRec* group = TwistGroup(lowest);
  if (!lowest) {
    PanelGroupRec copy = *group;
    if (ShowFabricCheck(copy)) {
      WriteGroupBack(*group, copy);
      DeletePanels(KindTwist, 0, 1);
    }
  }
  TwistDialogInput in;
  if (!TwistEdgeInput(lowest, in)) return;
  if (!RunTwistWindow(in)) return;
  Panel3D* previous = LowestCrossPanel();
  FitState& fit = PanelLayout.fit;
  int made = 0;
  for (TwistSeam* node = PanelLayout.twistSeams; node; node = node->next) {
    if (++made > MaxGeneratedPanels) {
      CapMessage("getTwistseam");
      break;
    }
    TwistSeam* lower = node->next;
    Panel3D* p = NewTwistPanel(*group, *node, previous, TwistPanelEntries);
    if (!lower) Turnover(p, EdgeFoot, AllowTopOuter, AllowTopInner);
    SurfacePoint a, b;
    TwistSeamCorners(lower, in, a, b);
    TwistRows(p, previous, TwistRowPoints);
    SpreadTopRowUV(a, b);
    ParallelTopRow();
    EvenTriangleOrder();
    uint8_t stopped = 0;
    if (!lower && lastIsFoot) {
      FootTopRow(fit);
    } else {
      FitPanelLoop(fit, nullptr, stopped);
    }
    previous = CurrentPanel();
    if (stopped) break;
  }
}

void NegateTwistLuff() {
  for (TwistSeam* s = PanelLayout.twistSeams; s; s = s->next)
    s->luff = -s->luff;
}

// ---- Hollows.

void AppendStripRow(const SurfacePoint& A, const SurfacePoint& B) {
  Panel3D* strip = CurrentPanel();
  if (!strip) return;
  int n = strip->bottomCount;
  if (n < PanelCapacity(strip)) ++n;
  strip->bottomCount = strip->topCount = strip->bottomLast = strip->topLast = n;
  BottomPt(strip, n).surface = A;
  TopPt(strip, n).surface = B;
}

void SetSideRowPoint(Panel3D* P, int k, const SideCut& cut) {
  Panel3D* Q = P ? P->next : nullptr;
  if (!Q) return;
  BottomPt(P, k).flat = cut.bottomFlat;
  BottomPt(P, k).surface.point = cut.point;
  TopPt(Q, k).flat = cut.topFlat;
  TopPt(Q, k).surface.point = cut.point;
}

void CutRowAtSide(Panel3D* P, bool luffSide, double d) {
  Panel3D* Q = P ? P->next : nullptr;
  if (!Q) return;
  const int step = luffSide ? 1 : -1;
  const int end = luffSide ? P->bottomFirst : P->bottomLast;
  const int other = luffSide ? P->bottomLast : P->bottomFirst;
  double sum = 0, segment = 0;
  int i = end;
  while (i != other) {
    i += step;
    segment = Distance2D(BottomPt(P, i - step).flat, BottomPt(P, i).flat);
    sum += segment;
    if (sum > d) break;
  }
  if (sum <= d) return;
  const double f = (d - (sum - segment)) / segment;
  const int from = i - step;
  SideCut cut;
  cut.bottomFlat = Interpolate2D(BottomPt(P, from).flat, BottomPt(P, i).flat, f);
  cut.topFlat = Interpolate2D(TopPt(Q, from).flat, TopPt(Q, i).flat, f);
  cut.point = Interpolate3D(BottomPt(P, from).surface.point, BottomPt(P, i).surface.point, f);
  for (int k = end; k != i; k += step)
    SetSideRowPoint(P, k, cut);
}

double HollowRadius(double hollow, double chord) {
  if (hollow < 1e-6) return 1000000;
  return (hollow * hollow + 0.25) * chord / (2 * hollow);
}

namespace {

// The side end of a row and its neighbour one step inward.
void SideEnd(Panel3D* p, bool top, bool luffSide, SurfacePoint& end, SurfacePoint& inward) {
  const int first = top ? p->topFirst : p->bottomFirst;
  const int last = top ? p->topLast : p->bottomLast;
  auto at = [&](int i) -> const SurfacePoint& {
    return top ? TopPt(p, i).surface : BottomPt(p, i).surface;
  };
  end = at(luffSide ? first : last);
  inward = at(luffSide ? first + 1 : last - 1);
}

void SideRound(Panel3D* p, bool luffSide, double radius) {
  if (luffSide)
    AddPanelEndRound(p, TopPt(p, p->topFirst), BottomPt(p, p->bottomFirst), false, radius);
  else
    AddPanelEndRound(p, TopPt(p, p->topLast), BottomPt(p, p->bottomLast), true, radius);
}

} // namespace

void AddHollow(bool luffSide, Panel3D* stop, double hollow) {
  Panel3D* first = PanelLayout.panels;
  if (first == stop) return;
  std::vector<Panel3D*> run;
  for (Panel3D* p = first; p && p != stop; p = p->next)
    run.push_back(p);
  // One strip row along each seam of the run, its top seam included: the strip takes as many
  // rows as the run has seams, so every seam is cut from its own row.
  const int rows = static_cast<int>(run.size()) + 1;
  const int32_t created = PanelLayout.panelsCreated;
  PanelGroupRec* group = NewPanelGroup(KindRadialHead, 0, 0, 0, 0);
  Panel3D* strip = NewPanel(std::min(rows, MaxPanelEntries), *group);
  if (PanelCapacity(strip) < rows) strip->entries.resize(rows);
  PanelLayout.panelsCreated = created;
  strip->bottomCount = strip->topCount = strip->bottomLast = strip->topLast = 0;
  SurfacePoint a, b;
  SideEnd(first, true, luffSide, a, b);
  AppendStripRow(a, b);
  for (Panel3D* p : run) {
    SideEnd(p, false, luffSide, a, b);
    AppendStripRow(a, b);
  }
  const std::vector<uint8_t> steps = EvenTriangleSteps(strip->topCount, strip->bottomCount);
  FlattenPanelBySteps(strip, steps.data(), static_cast<int>(steps.size()));
  OrientByBottom(strip);
  const Point2D origin = BottomPt(strip, 1).flat;
  ShiftFlatPanelX(strip, -origin.x);
  ShiftFlatPanelY(strip, -origin.y);
  const Point2D r = BottomPt(strip, 1).flat, s = BottomPt(strip, strip->bottomLast).flat;
  const double chord = s.x - r.x;
  const double radius = HollowRadius(hollow, chord);
  for (size_t j = 0; j + 1 < run.size(); ++j) {
    const int k = static_cast<int>(j) + 2;
    const Point2D A = BottomPt(strip, k).flat, B = TopPt(strip, k).flat;
    // The hollow lies on the membrane's side of the chord.
    const double side = (s.x - r.x) * (B.y - r.y) - (s.y - r.y) * (B.x - r.x);
    const double depth = (side < 0 ? 1 : -1) * hollow * chord;
    double t = 0;
    if (IntersectLineParabola2D(A, B, r, s, depth, t)) {
      CutRowAtSide(run[j], luffSide, Distance2D(A, B) * t);
      SideRound(run[j], luffSide, radius);
    } else {
      ShowMsg("Can not add hollow");
    }
  }
  SideRound(run.back(), luffSide, radius);
  PanelLayout.panels = strip->next;
  DisposePanel(strip);
  DisposePanelGroup(group);
}

// ---- The build.

namespace {} // namespace

TwistSeam* SplitPoint() {
  TwistSeam* split = nullptr;
  for (TwistSeam* s = PanelLayout.twistSeams; s; s = s->next)
    if (s->luff < 0) split = s;
  return split;
}

TwistSeam* LastSeam(TwistSeam* s) {
  while (s && s->next)
    s = s->next;
  return s;
}

namespace {

void Line(uint8_t mode, double uA, double vA, double uB, double vB, InterfaceCurve& curve) {
  GetDoravaGirthArray(15, mode, true, uA, vA, uB, vB, curve.points);
}

void MarkNewestTopStraight() {
  if (PanelLayout.panels) PanelLayout.panels->topStraight = 1;
}

// What the gore's surface is made of: the model that evaluates its points and the derived
// geometry of the design those points are evaluated from.
struct GoreShape {
  const DesignModel* model = nullptr;
  std::array<double, 25> values{};
  bool operator==(const GoreShape&) const = default;
};

GoreShape CurrentGoreShape() {
  const DoravaRecord& R = Dorava;
  const QuadThroughRec& c = R.SectionCurve;
  return {&CurrentDesignModel(),
          {double(R.ShapeKind),
           R.HeadPoint.x,
           R.HeadPoint.y,
           R.HeadPoint.z,
           R.TackPoint.x,
           R.TackPoint.y,
           R.TackPoint.z,
           R.ApexPoint.x,
           R.ApexPoint.y,
           R.ApexPoint.z,
           R.SagHeight,
           c.ax,
           c.bx,
           c.x0,
           c.ay,
           c.by,
           c.y0,
           R.TackProfile.q[0],
           R.TackProfile.q[1],
           R.TackProfile.q[2],
           R.HeadProfile.q[0],
           R.HeadProfile.q[1],
           R.HeadProfile.q[2],
           R.LevelCos,
           R.LevelSin}};
}

// The membrane's area in square millimetres: its surface over a grid of 40 by 40 cells. The
// grid's surface points take most of a gore's build, so the area is kept until the shape it
// was measured on changes.
double MembraneArea() {
  static GoreShape measured;
  static double area = 0;
  const GoreShape shape = CurrentGoreShape();
  if (measured.model && shape == measured) return area;
  constexpr int Cells = 40;
  std::vector<Point3D> grid((Cells + 1) * (Cells + 1));
  for (int i = 0; i <= Cells; ++i)
    for (int j = 0; j <= Cells; ++j)
      GetSurfacePoint(grid[static_cast<size_t>(i * (Cells + 1) + j)], double(i) / Cells,
                      double(j) / Cells);
  auto at = [&grid](int i, int j) { return grid[static_cast<size_t>(i * (Cells + 1) + j)]; };
  area = 0;
  for (int i = 0; i < Cells; ++i)
    for (int j = 0; j < Cells; ++j)
      area += TriangleArea3D(at(i, j), at(i + 1, j), at(i, j + 1)) +
              TriangleArea3D(at(i + 1, j + 1), at(i, j + 1), at(i + 1, j));
  measured = shape;
  return area;
}

// Panels that follow the gore's edges over more curvature than their seams allow are cut
// with too little or too much cloth: the sailmaker is told, and what to change.
void SayWhenGoreClothIsOff() {
  double cloth = 0;
  int panels = 0;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    cloth += PanelClothArea(p);
    ++panels;
  }
  const double membrane = MembraneArea();
  if (panels == 0 || membrane <= 0) return;
  const double off = (cloth - membrane) / membrane;
  if (std::fabs(off) <= GoreClothTolerance) return;
  char text[400];
  std::snprintf(text, sizeof text,
                "The gore's %d panel%s %.1f %% %s cloth than its membrane (%.3f against "
                "%.3f sq.m): so few seams cannot follow this much curvature. Add seams in the "
                "Twist seams window (Add or Evenly) and lay the panels again.",
                panels, panels == 1 ? " has" : "s have", std::fabs(off) * 100,
                off < 0 ? "less" : "more", cloth / 1e6, membrane / 1e6);
  ShowMsg(text);
}

void BuildGore() {
  Line(0, 1, 0, 1, 1, Layout.leechCurve);
  Line(1, 0, 0, 0, 1, Layout.luffCurve);
  // The gore's two hips, the leech and the foot, take the same turnover.
  PanelLayout.turnovers.footOuter = PanelLayout.turnovers.leechOuter;
  getTwistseam(true, 0);
  // Without hollows the gore's panels end on its luff and leech as the membrane does.
  FollowEdgeEndsOfAll(MembraneEdges{{0, 1}, {0, 1}});
  SayWhenGoreClothIsOff();
}

void BuildHypar(TwistSeam*& upper, TwistSeam*& lower) {
  TurnoverSettings& t = PanelLayout.turnovers;
  const double foot = t.footOuter;
  t.footOuter = 0;
  // The upper half, from the middle (v 0.5) to pole 2's corner.
  Line(0, 1, 0.5, 1, 1, Layout.leechCurve);
  Line(1, 0, 0.5, 0, 1, Layout.luffCurve);
  PanelLayout.twistSeams = upper;
  getTwistseam(false, 0);
  upper = PanelLayout.twistSeams;
  // Without an upper half (its window cancelled) the lower half would start from the head
  // row at pole 2's corner and run across the whole hypar: it is not laid either.
  if (!PanelLayout.panels) {
    t.footOuter = foot;
    return;
  }
  MarkNewestTopStraight();
  AddHollow(true, nullptr, Dorava.poles[0].SideHollow);
  AddHollow(false, nullptr, Dorava.poles[1].SideHollow);
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    p->kind = KindCrossCut;
  if (PanelLayout.groups) PanelLayout.groups->kind = KindCrossCut;
  Layout.layoutCode = 1;
  // The lower half, from pole 4's corner to the middle; its edges' modes are swapped.
  Line(0, 0, 0, 0, 0.5, Layout.luffCurve);
  Line(1, 1, 0, 1, 0.5, Layout.leechCurve);
  PanelLayout.twistSeams = lower;
  NegateTwistLuff();
  Panel3D* stop = PanelLayout.panels;
  getTwistseam(true, 0);
  AddHollow(true, stop, Dorava.poles[3].SideHollow);
  AddHollow(false, stop, Dorava.poles[2].SideHollow);
  MarkNewestTopStraight();
  Layout.layoutCode = 0;
  t.footOuter = foot;
  NegateTwistLuff();
  lower = PanelLayout.twistSeams;
  // The top of the lowest panel is never narrower than 0.15 mm in developed x.
  if (Panel3D* p = PanelLayout.panels) {
    RowPoint& f = TopPt(p, p->topFirst);
    const RowPoint& l = TopPt(p, p->topLast);
    if (std::fabs(f.flat.x - l.flat.x) < 0.1) {
      f.flat.x = l.flat.x - 0.15;
      f.surface.point.x = l.surface.point.x - 0.15;
    }
  }
}

} // namespace

void BuildDoravaLayout() {
  Layout.layoutCode = 0;
  // The seam list is cut at the split point for the build and joined again afterwards, so a
  // seam the window adds or deletes in either half is where the list expects it.
  TwistSeam* split = SplitPoint();
  TwistSeam* lower = split ? PanelLayout.twistSeams : nullptr;
  TwistSeam* upper = split ? split->next : PanelLayout.twistSeams;
  if (split) split->next = nullptr;
  DisposeAllPanels();
  if (Dorava.ShapeKind == DoravaGore) {
    PanelLayout.twistSeams = upper;
    BuildGore();
    upper = PanelLayout.twistSeams;
  } else {
    BuildHypar(upper, lower);
  }
  if (TwistSeam* last = LastSeam(lower)) {
    last->next = upper;
    PanelLayout.twistSeams = lower;
  } else {
    PanelLayout.twistSeams = upper;
  }
  NumberPanels();
  ApplyGroupColours();
  CalcPanelNormals();
}

DoravaLayoutWindow& DoravaLayoutLink() {
  static DoravaLayoutWindow link;
  return link;
}

void LinkLayoutWindowToDesignView(DoravaLayoutWindow& w) {
  w.renderMode = [] { return DesignView.renderMode; };
  w.setRenderMode = [](bool on) { DesignView.renderMode = on; };
  w.clearToInterfaces = [] {
    if (platform::Canvas* c = DesignView.windowCanvas) {
      c->SetBrushColor(GetBackgroundColor());
      c->FillRect(platform::ScreenRect{DesignView.drawRect.Left, DesignView.drawRect.Top,
                                       DesignView.drawRect.Right, DesignView.drawRect.Bottom});
    }
    DrawInterfaces(&DesignView.view);
  };
  w.pressViewButton = [](int button) { SelectViewButton(static_cast<uint8_t>(button)); };
  w.pressedViewButton = [] { return int{DesignView.current}; };
  w.dropDisplayList = [] {
    KillDisplayList(&DesignView.view);
    DesignView.displayKind = DisplayNone;
  };
  w.prepareView = [](bool fit) { PrepareView(fit); };
  w.redrawView = [] { RedrawView(); };
  w.showPanelButtons = [](bool panels) {
    DesignView.panelButtonsEnabled = panels;
    ShowViewIcons(DesignView.visible || DesignView.mouldIconVisible, panels);
  };
  w.repaint = [] {
    if (DesignWindowHost.repaint) DesignWindowHost.repaint();
  };
}

namespace {

template <class F, class... A> void Call(const F& f, A... args) {
  if (f) f(args...);
}

} // namespace

void ApplyLayout() {
  if (!FitHypar(Dorava, true)) {
    ShowMsg("Invalid Dimensions");
    return;
  }
  if (!ShowDoravaTurnovers()) return;
  BuildInLayoutWindow(DoravaLayoutLink(), BuildDoravaLayout);
}

void BuildInLayoutWindow(const DoravaLayoutWindow& w, void (*build)()) {
  const bool render = w.renderMode ? w.renderMode() : false;
  Call(w.setRenderMode, false);
  Call(w.clearToInterfaces);
  Call(w.pressViewButton, int(ViewButtonConstruction));
  Call(w.dropDisplayList);
  Call(w.prepareView, true);
  // The bare design is shown while the panels are laid.
  Panel3D* panels = PanelLayout.panels;
  PanelLayout.panels = nullptr;
  Call(w.redrawView);
  PanelLayout.panels = panels;
  const uint8_t removeInflexions = RemoveInflexionsPref.get();
  RemoveInflexionsPref.set(0);
  build();
  RemoveInflexionsPref.set(removeInflexions);
  const bool any = PanelLayout.panels != nullptr;
  Call(w.showPanelButtons, any);
  if (!any) {
    const int pressed = w.pressedViewButton ? w.pressedViewButton() : 0;
    if (pressed == ViewButtonPanels || pressed == ViewButtonConstruction)
      Call(w.pressViewButton, int(GridViewAtStart.get() ? ViewButtonGrid : ViewButtonMould));
  } else {
    Call(w.pressViewButton,
         int(ConstructionViewAfterLayout.get() ? ViewButtonConstruction : ViewButtonPanels));
  }
  Call(w.prepareView, true);
  Call(w.repaint);
  Call(w.setRenderMode, render);
}

bool ReadDoravaLayout() {
  return ReadConfig(-1);
}
