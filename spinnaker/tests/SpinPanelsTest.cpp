#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "layout/Develop.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/PanelDisplay.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/CorvellVersions.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinPanelDrawing.h"
#include "spinnaker/SpinPanels.h"
#include "spinnaker/SpinReflect.h"
#include "spinnaker/tests/CorvellSet.h"

using sailtest::MessageLog;

namespace {

// The entries the spinnaker's panel construction fills, each of them flagged for it in the
// list; nothing else is filled.
TEST(CorvellVersions, FillsOnlyEntriesTheListGivesTheSpinnaker) {
  ProgramVariants set;
  FillCorvellLayoutVersions(set);
  std::set<std::string> filled;
#define LOFT_ANY(group, name, programs)                                                            \
  if (set.group.name) {                                                                            \
    filled.insert(#name);                                                                          \
    EXPECT_NE(0, (programs)&VariantCorvell) << #name;                                              \
  }
#define LOFT_ENGINE(name, signature, programs) LOFT_ANY(engine, name, programs)
#define LOFT_DRAWING(name, signature, programs) LOFT_ANY(drawing, name, programs)
#define LOFT_REPORTS(name, signature, programs) LOFT_ANY(reports, name, programs)
#define LOFT_NEST(name, signature, programs) LOFT_ANY(nest, name, programs)
#include "sail/ProgramVariantList.h"
#undef LOFT_ENGINE
#undef LOFT_DRAWING
#undef LOFT_REPORTS
#undef LOFT_NEST
#undef LOFT_ANY
  EXPECT_EQ(
      (std::set<std::string>{
          "OrientByRightEnd",     "DesiredAngle",     "PlaceFlatPanel",    "MoveluffPoint",
          "MoveleechPoint",       "FitPanelPass",     "FitPanelLoop",      "FinishPanel",
          "SeamLineBetween",      "getTwoTopPts",     "getTopPts",         "HeadBottomRow",
          "RemoveInflexions",     "drawpanel",        "DrawPanelInView",   "DrawPanelNumber",
          "DrawDataCurve",        "DrawInterfaces",   "FillPanel",         "LocatePointsInPanel",
          "MakeClewSubGroup",     "VertMidGroupPass", "SelectPanelLayout", "RunPanelPrefDia",
          "EditTurnovers",        "EditOffsetPrefs",  "GetPanelOffsets",   "DrawPanelOffsetOutline",
          "ShowPanelOffsetValues"}),
      filled);
}

// The spinnaker's set and model, the centre line and the edge as the luff and leech curves.
class SpinPanels : public ::testing::Test {
protected:
  void SetUp() override {
    // The line repeats its end; the curves keep one of it.
    GetSurfaceLine(21, 1, true, 0, 0, 0, 1, Layout.luffCurve.points);
    GetSurfaceLine(21, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
    --Layout.luffCurve.points.count;
    --Layout.leechCurve.points.count;
  }

  static PanelGroupRec Group(uint8_t kind, int32_t key = 1, uint8_t endMode = 0,
                             uint8_t orientation = 0) {
    PanelGroupRec g;
    g.kind = kind;
    g.key = key;
    g.endMode = endMode;
    g.orientation = orientation;
    return g;
  }
  static void Set(RowPoint& r, double u, double v) {
    r.surface.u = u;
    r.surface.v = v;
    GetSurfacePoint(r.surface.point, u, v);
  }
  // Both rows across the half at constant v, n points each.
  static Panel3D* Rows(const PanelGroupRec& g, int n, double vBottom, double vTop) {
    Panel3D* p = NewPanel(n, g);
    p->bottomCount = p->bottomLast = p->topCount = p->topLast = n;
    for (int i = 1; i <= n; ++i) {
      Set(BottomPt(p, i), double(i - 1) / (n - 1), vBottom);
      Set(TopPt(p, i), double(i - 1) / (n - 1), vTop);
    }
    EvenTriangleOrder();
    return p;
  }

  spintest::CorvellSet corvell;
};

TEST_F(SpinPanels, HeadBottomRowSpansBothHalvesInTheHeadPoint) {
  Panel3D* p = Rows(Group(KindCrossCut), 5, 0.9, 0.95);
  HeadBottomRow();
  Point3D head;
  GetSurfacePoint(head, 0, 1);
  const double u[] = {-1, -0.5, 0, 0.5, 1};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(u[i - 1], BottomPt(p, i).surface.u) << i;
    EXPECT_EQ(1, BottomPt(p, i).surface.v);
    EXPECT_NEAR(0, Distance3D(head, BottomPt(p, i).surface.point), 1e-6) << i;
  }
}

// A reflected cross-cut row of 13 points gives a half cross-cut panel its edge half from the
// centre line; a fan panel takes the whole row.
TEST_F(SpinPanels, TopPointsCopiedFromAReflectedRow) {
  struct Case {
    uint8_t kind;
    int count, first;
  } cases[] = {{KindCrossCut, 7, 7}, {KindFanCut, 13, 1}};
  for (const Case& c : cases) {
    Panel3D* previous = Rows(Group(KindCrossCut), 13, 0.3, 0.4);
    for (int i = 1; i <= 13; ++i)
      Set(TopPt(previous, i), (i - 7) / 6.0, 0.4);
    Panel3D* p = Rows(Group(c.kind), 13, 0.4, 0.5);
    getTopPts(previous);
    EXPECT_EQ(c.count, p->bottomCount) << int(c.kind);
    EXPECT_EQ(c.count, p->bottomLast);
    EXPECT_EQ(1, p->bottomInherited);
    for (int i = 1; i <= c.count; ++i)
      EXPECT_EQ(TopPt(previous, c.first + i - 1).surface.u, BottomPt(p, i).surface.u) << i;
    DisposeAllPanels();
  }
  // Two points: from the centre line of a reflected row, else from its first top point.
  Panel3D* previous = Rows(Group(KindCrossCut), 13, 0.3, 0.4);
  Panel3D* p = Rows(Group(KindRadialHead, 2), 3, 0.4, 0.5);
  getTwoTopPts(previous);
  EXPECT_EQ(TopPt(previous, 7).surface.u, BottomPt(p, 1).surface.u);
  EXPECT_EQ(TopPt(previous, 13).surface.u, BottomPt(p, 2).surface.u);
}

// With no panel to copy from, the message is shown and the current panel stays as it is.
TEST_F(SpinPanels, NoPreviousPanelLeavesTheRowAlone) {
  MessageLog log;
  Panel3D* p = Rows(Group(KindCrossCut), 5, 0.3, 0.4);
  const std::vector<PanelEntry> before = p->entries;
  const int count = p->bottomCount;
  getTopPts(nullptr);
  getTwoTopPts(nullptr);
  EXPECT_EQ((std::vector<std::string>{"2 in getTopPts", "2 in getTwoTopPts"}), log.texts());
  EXPECT_EQ(count, p->bottomCount);
  EXPECT_EQ(0, p->bottomInherited);
  for (int i = 1; i <= count; ++i)
    EXPECT_EQ(before[i - 1].bottom.surface.v, BottomPt(p, i).surface.v);
}

// An end extrapolated above the head stops there and counts; a move that stays below resets
// the count.
TEST_F(SpinPanels, EndMovesStopAtTheHead) {
  Panel3D* p = Rows(Group(KindCrossCut), 5, 0.6, 0.9);
  auto aim = [p](double topY, double bottomY) {
    TopPt(p, 1).flat.y = TopPt(p, 5).flat.y = topY;
    BottomPt(p, 1).flat.y = BottomPt(p, 5).flat.y = bottomY;
  };
  // d = -1: v = 0.9 + 0.3 = 1.2.
  aim(100, 200);
  int16_t stuck = 0;
  MoveluffPoint(PanelLayout.fit, stuck);
  EXPECT_EQ(1, stuck);
  EXPECT_EQ(1, TopPt(p, 1).surface.v);
  MoveleechPoint(PanelLayout.fit, stuck);
  EXPECT_EQ(2, stuck);
  EXPECT_NEAR(1, TopPt(p, 5).surface.v, 1e-9);
  // d = 0.5 from v 0.9 over the bottom at 0.6: 0.75, and the count starts again.
  Set(TopPt(p, 1), 0, 0.9);
  aim(-100, 100);
  MoveluffPoint(PanelLayout.fit, stuck);
  EXPECT_EQ(0, stuck);
  EXPECT_NEAR(0.75, TopPt(p, 1).surface.v, 1e-9);
}

TEST_F(SpinPanels, AVerticalPanelsLuffEndStaysOnTheCentreLineBranch) {
  Panel3D* p = Rows(Group(KindVertical, 1, 0), 2, 0.2, 0.5);
  Set(TopPt(p, 1), 0.3, 0.5);
  Set(BottomPt(p, 1), 0.3, 0.2);
  TopPt(p, 1).flat.y = -100;
  BottomPt(p, 1).flat.y = 100;
  Layout.layoutCode = 5;
  int16_t stuck = 0;
  MoveluffPoint(PanelLayout.fit, stuck);
  // Moved up the centre line by v (d = 0.5), its u kept.
  EXPECT_EQ(0.3, TopPt(p, 1).surface.u);
  EXPECT_NEAR(0.35, TopPt(p, 1).surface.v, 1e-9);
}

// The seam line's strip is laid 6, 11 and 21 points wide for n = 21, at once otherwise; the
// list runs from P1 to P2.
TEST_F(SpinPanels, SeamLineBuildsItsRowInSteps) {
  std::vector<int> seen;
  ProgramVariants counting = InstalledVariants();
  counting.engine.FitPanelLoop = [&seen](FitState& fit, SplineRec* shape, uint8_t& stopped) {
    seen.push_back(CurrentPanel()->topLast);
    SpinFitPanelLoop(fit, shape, stopped);
  };
  const ProgramVariants spinnaker = InstallProgramVariants(counting);
  struct Case {
    int n;
    std::vector<int> rows;
  } cases[] = {{21, {2, 6, 11, 21}}, {20, {2, 20}}};
  for (const Case& c : cases) {
    seen.clear();
    SurfacePoint a, b;
    a.v = b.v = 0.5;
    b.u = 1;
    GetSurfacePoint(a.point, a.u, a.v);
    GetSurfacePoint(b.point, b.u, b.v);
    DataPointList list;
    SeamLineBetween(PanelLayout.fit, a, b, nullptr, list, 2, KindAcrossStrip, c.n);
    EXPECT_EQ(c.rows, seen) << c.n;
    ASSERT_EQ(c.n, list.count);
    EXPECT_NEAR(0, Distance3D(a.point, list.points[0].point), 1e-6);
    EXPECT_NEAR(0, Distance3D(b.point, list.points[c.n - 1].point), 1e-6);
    EXPECT_EQ(nullptr, PanelLayout.panels); // the strip is gone
  }
  InstallProgramVariants(spinnaker);
}

// A cross-cut panel wider than what is left of the spinnaker above it: its ends run into the
// head, the fit stops, and in layout 1 the top row is the head point.
TEST_F(SpinPanels, APanelPastTheHeadEndsInTheHeadPoint) {
  MessageLog log;
  Layout.layoutCode = 1;
  PanelGroupRec g = Group(KindCrossCut);
  g.fabricWidth = 20000;
  Panel3D* p = Rows(g, 7, 0.9, 0.95);
  uint8_t stopped = 0;
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  EXPECT_EQ(1, stopped);
  Point3D head;
  GetSurfacePoint(head, 0, 1);
  for (int i = p->topFirst; i <= p->topLast; ++i) {
    EXPECT_EQ(1, TopPt(p, i).surface.v) << i;
    EXPECT_NEAR(0, Distance3D(head, TopPt(p, i).surface.point), 1e-6) << i;
  }
  EXPECT_EQ(p->topLast, p->topEdgeEnd); // finished
}

// The foot is no limit to a cross-cut panel: fitted on the foot it keeps its whole top row,
// and its luff end lies where the fit puts it, below the sail program's foot limit.
TEST_F(SpinPanels, APanelAtTheFootIsNotClipped) {
  MessageLog log;
  Layout.layoutCode = 3;
  GetSurfaceLine(21, 1, true, 0, 0, 1, 0, Layout.footCurve.points);
  --Layout.footCurve.points.count;
  PanelLayout.fit.footLimitV = 0.2;
  PanelGroupRec g = Group(KindCrossCut);
  g.fabricWidth = 900;
  Panel3D* p = Rows(g, 9, 0, 0.02);
  uint8_t stopped = 0;
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  EXPECT_EQ(0, stopped);
  EXPECT_LT(PanelLayout.fit.error, 0.1);
  EXPECT_EQ(1, p->topFirst);
  EXPECT_EQ(9, p->topLast);
  EXPECT_EQ(9, p->topCount);
  EXPECT_EQ(0, PanelLayout.fit.luffEndAtFoot);
  EXPECT_EQ(0, PanelLayout.fit.leechEndAtFoot);
  EXPECT_GT(TopPt(p, 1).surface.v, 0.02);
  EXPECT_LT(TopPt(p, 1).surface.v, 0.2);
}

// A radial head panel between two lines from the head: its inner points of both rows end on
// their rows' chords, or the pass gives up after 15 cycles; the first of its group keeps its
// bottom row.
TEST_F(SpinPanels, AHeadPanelIsFittedStraight) {
  auto headPanel = [this](int32_t key, double uBottom, double uTop) {
    Panel3D* p = NewPanel(7, Group(KindRadialHead, key, 1));
    p->bottomCount = p->bottomLast = p->topCount = p->topLast = 7;
    for (int i = 1; i <= 7; ++i) {
      const double v = 1 - 0.05 * (i - 1);
      Set(BottomPt(p, i), uBottom, v);
      Set(TopPt(p, i), uTop, v);
    }
    EvenTriangleOrder();
    return p;
  };
  for (bool first : {true, false}) {
    if (!first) headPanel(1, 0, 0.1);
    Panel3D* p = headPanel(1, 0.1, 0.3);
    const std::vector<PanelEntry> before = p->entries;
    double error = -1;
    StraightenPanelPass(error, 0.1);
    EXPECT_LT(error, 0.1) << first;
    FlattenPanel(p);
    for (bool top : {true, false}) {
      if (first && !top) break;
      top ? OrientByTop(p) : OrientByBottom(p);
      for (int i = 2; i <= 6; ++i)
        EXPECT_NEAR(0, (top ? TopPt(p, i) : BottomPt(p, i)).flat.y, 0.2) << first << top << i;
    }
    for (int i = 1; i <= 7 && first; ++i) {
      EXPECT_EQ(before[i - 1].bottom.surface.u, BottomPt(p, i).surface.u) << i;
      EXPECT_EQ(before[i - 1].bottom.surface.v, BottomPt(p, i).surface.v) << i;
    }
    DisposeAllPanels();
  }
}

// A half panel of n entries becomes 2n - 1 about its centre-line entry, in its place in the
// list; one the panel could not hold is refused and kept as it was.
TEST_F(SpinPanels, ReflectionMirrorsTheHalfAboutTheCentreLine) {
  MessageLog log;
  PanelGroupRec g = Group(KindCrossCut);
  g.fabricWidth = 1500;
  Panel3D* older = Rows(g, 5, 0.2, 0.25);
  Panel3D* p = Rows(g, 7, 0.3, 0.35);
  // An order that is not its own reverse: two bottom steps first.
  uint8_t half[12] = {1, 1, 2, 2, 1, 2, 1, 2, 1, 2, 1, 2};
  std::copy(half, half + 12, p->triangleOrder);
  const std::vector<PanelEntry> before = p->entries;
  ReflectSpin(g);
  ASSERT_EQ(p, CurrentPanel());
  EXPECT_EQ(older, p->next);
  ASSERT_EQ(13, p->topCount);
  EXPECT_EQ(13, p->bottomCount);
  EXPECT_EQ(13, p->topLast);
  EXPECT_EQ(13, p->bottomLast);
  EXPECT_EQ(2, p->orientation);
  EXPECT_EQ(1, p->developed);
  for (int k = 1; k <= 7; ++k) {
    const RowPoint& kept = TopPt(p, 6 + k);
    const RowPoint& mirror = TopPt(p, 8 - k);
    EXPECT_EQ(before[k - 1].top.surface.u, kept.surface.u) << k;
    EXPECT_EQ(-kept.surface.u, mirror.surface.u) << k;
    EXPECT_EQ(-kept.surface.point.x, mirror.surface.point.x) << k;
    EXPECT_EQ(kept.surface.point.y, mirror.surface.point.y) << k;
    EXPECT_EQ(kept.surface.v, mirror.surface.v) << k;
    EXPECT_EQ(-BottomPt(p, 6 + k).surface.point.x, BottomPt(p, 8 - k).surface.point.x) << k;
  }
  std::vector<int> order(p->triangleOrder, p->triangleOrder + 24);
  std::vector<int> expected(half, half + 12);
  expected.insert(expected.begin(), std::rbegin(half), std::rend(half));
  EXPECT_EQ(expected, order);

  EXPECT_TRUE(log.texts().empty());
  Panel3D* wide = Rows(g, 26, 0.4, 0.45);
  MessageLog refused;
  ReflectSpin(g);
  EXPECT_EQ((std::vector<std::string>{"1 in ReflectSpin"}), refused.texts());
  EXPECT_EQ(wide, CurrentPanel());
  EXPECT_EQ(26, wide->topCount);
  EXPECT_EQ(26u, wide->entries.size());
}

// Head panels laid one after the other from the edge: after the join neighbours share their
// seam's 3-D points, and the last one's top row lies on the centre line.
TEST_F(SpinPanels, HeadPanelsShareTheirSeams) {
  MessageLog log;
  double u = 1;
  for (int n = 1; n <= 3; ++n, u -= 0.3) {
    Panel3D* p = NewPanel(7, Group(KindRadialHead, 1, 1));
    p->bottomCount = p->bottomLast = p->topCount = p->topLast = 7;
    if (n == 1)
      SpinHeadFirstBottom(0.7);
    else
      getTopPts(p->next);
    for (int i = 1; i <= 7; ++i)
      Set(TopPt(p, i), u - 0.3, 1 - 0.05 * (i - 1));
    EvenTriangleOrder();
    FlattenPanel(p);
  }
  SpinHeadLastTop();
  JoinHeadPanels();
  Panel3D* last = CurrentPanel();
  for (int i = last->topFirst; i <= last->topLast; ++i)
    EXPECT_EQ(0, TopPt(last, i).surface.u) << i;
  int pairs = 0;
  for (Panel3D* p = last; p->next; p = p->next, ++pairs)
    for (int k = 1; k <= 7; ++k)
      EXPECT_TRUE(Same3D(BottomPt(p, k).surface.point, TopPt(p->next, k).surface.point)) << k;
  EXPECT_EQ(2, pairs);
  // The first panel's bottom row runs down the edge from the head.
  Panel3D* first = last->next->next;
  EXPECT_EQ(1, BottomPt(first, 1).surface.v);
  EXPECT_NEAR(0.7, BottomPt(first, 7).surface.v, 1e-12);
  EdgeDivisionTable table;
  ASSERT_TRUE(GetHeadGroupEdgePts(table));
  EXPECT_EQ(7, table.count); // the last top point, then two per panel
}

// A half panel is drawn a second time mirrored where the view draws at once; a full-width
// cross-cut panel once; a view that records draws it once and mirrors its list itself.
TEST_F(SpinPanels, HalfPanelsAreDrawnWithTheirMirror) {
  std::vector<double> drawn; // the view's a11 at each drawing
  ProgramVariants recording = InstalledVariants();
  recording.drawing.drawpanel = [&drawn](ViewRec* v, Panel3D* p, uint32_t flags) {
    drawn.push_back(v->a11);
    Spindrawpanel(v, p, flags);
  };
  const ProgramVariants spinnaker = InstallProgramVariants(recording);
  platform::Canvas canvas{200, 200};
  struct Case {
    uint8_t kind;
    bool recorded;
    std::vector<double> a11;
  } cases[] = {
      {KindFanCut, false, {0.5, -0.5}}, {KindCrossCut, false, {0.5}}, {KindFanCut, true, {0.5}}};
  for (const Case& c : cases) {
    ViewRec view;
    InitView(&canvas, view);
    view.a11 = view.a22 = 0.5;
    if (c.recorded) {
      ASSERT_TRUE(NewDisplayList(&view, 100, true));
    }
    Panel3D* p = Rows(Group(c.kind), 5, 0.3, 0.35);
    FlattenPanel(p);
    drawn.clear();
    DrawPanelInView(&view, p, PanelDrawTriangles);
    EXPECT_EQ(c.a11, drawn) << int(c.kind) << c.recorded;
    EXPECT_EQ(0.5, view.a11);
    KillDisplayList(&view);
  }
  InstallProgramVariants(spinnaker);
}

// The number is written on both halves, each centred on its own side of the centre line.
TEST_F(SpinPanels, ThePanelNumberIsWrittenTwice) {
  platform::Canvas canvas{400, 400};
  const uint32_t white = canvas.Pixel(0, 0);
  ViewRec view;
  InitView(&canvas, view);
  view.originX = 200;
  view.originY = 200;
  view.a11 = view.a22 = 0.02;
  Panel3D* p = Rows(Group(KindFanCut), 5, 0.3, 0.35);
  FlattenPanel(p);
  p->number = 8;
  DrawPanelNumber(&view, p, 0xFFFFFF);
  auto inked = [&canvas, white](int x0, int x1) {
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < 400; ++y)
        if (canvas.Pixel(x, y) != white) return true;
    return false;
  };
  EXPECT_TRUE(inked(0, 195));
  EXPECT_TRUE(inked(205, 400));
}

} // namespace
