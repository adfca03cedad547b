#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Units.h"
#include "layout/Develop.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/tests/LayoutTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::Group;
using layouttest::StripPanel;
using sailtest::MessageLog;

namespace {

// Installs a set for the life of a test and puts the old one back.
class InstalledSet {
public:
  explicit InstalledSet(const ProgramVariants& set) : old_(InstallProgramVariants(set)) {}
  ~InstalledSet() { InstallProgramVariants(old_); }

private:
  ProgramVariants old_;
};

// The sail set with FinishPanel counting its calls.
struct CountedFinish {
  int calls = 0;
  ProgramVariants set = InstalledVariants();
  CountedFinish() {
    set.engine.FinishPanel = [this](const FitState& fit, Panel3D*& p) {
      ++calls;
      SailFinishPanel(fit, p);
    };
  }
};

// A cross-cut panel on the foot of a plane sail, its top row a first guess, the plane's edges
// as the luff and leech curves, no turnovers.
Panel3D* FootPanel(double fabricWidth = 914, double seam = 20, int points = 8) {
  layouttest::ModelEdges(21);
  PanelLayout.turnovers.luffOuter = PanelLayout.turnovers.leechOuter = 0;
  PanelGroupRec g = Group(KindCrossCut);
  g.fabricWidth = fabricWidth;
  g.seamWidth = seam;
  return StripPanel({points, points, 0.1, 0.2, 0, 1}, g);
}

TEST(FitPanelLoop, AFlatSailsPanelTakesTheRollWidth) {
  MessageLog log;
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  Panel3D* p = FootPanel();
  uint8_t stopped = 1;
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  EXPECT_EQ(0, stopped);
  EXPECT_LT(PanelLayout.fit.error, 0.1);
  for (int i = p->topFirst; i <= p->topLast; ++i) {
    EXPECT_NEAR(0, TopPt(p, i).flat.y, 0.1) << i;
    EXPECT_NEAR(914 - 20, BottomPt(p, i).flat.y - TopPt(p, i).flat.y, 0.1) << i;
    EXPECT_NEAR(914 - 20, Distance3D(TopPt(p, i).surface.point, BottomPt(p, i).surface.point), 0.1);
  }
  // The ends stayed on the luff and the leech.
  EXPECT_EQ(0, TopPt(p, 1).surface.u);
  EXPECT_EQ(1, TopPt(p, p->topCount).surface.u);
  EXPECT_EQ(p->topCount, p->topEdgeEnd); // finished
  EXPECT_TRUE(log.texts().empty());
}

TEST(FitPanelLoop, APanelOfTheJibConverges) {
  MessageLog log;
  sailtest::DefaultSailOfType(SailTypeJib);
  Panel3D* p = FootPanel(1200, 25, 10);
  uint8_t stopped = 1;
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  EXPECT_EQ(0, stopped);
  EXPECT_LT(PanelLayout.fit.error, 0.1);
  for (int i = p->topFirst; i <= p->topLast; ++i)
    EXPECT_NEAR(0, TopPt(p, i).flat.y, 0.1) << i;
  EXPECT_LT(layouttest::WorstSideError(p), 1e-9);
}

TEST(FitPanelLoop, OnePassModeRunsOnePassAndNoFollowUp) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  CountedFinish counted;
  InstalledSet installed(counted.set);
  FootPanel();
  PanelLayout.fit.onePass = 1;
  uint8_t stopped = 0;
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  EXPECT_EQ(1, PanelLayout.fit.passes);
  EXPECT_GE(PanelLayout.fit.iterations, 3);
  EXPECT_LE(PanelLayout.fit.iterations, 12);
  EXPECT_EQ(0, counted.calls);
}

TEST(FitPanelLoop, ATwoPointTopRowIsNotFinished) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  CountedFinish counted;
  InstalledSet installed(counted.set);
  FootPanel(914, 20, 2);
  uint8_t stopped = 0;
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  // Tolerance 2.0: close enough after the first pass.
  EXPECT_EQ(1, PanelLayout.fit.passes);
  EXPECT_LT(PanelLayout.fit.error, 2.0);
  EXPECT_EQ(0, counted.calls);
}

TEST(FitPanelPass, RunsThreeToTwelveIterations) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  FootPanel();
  uint8_t stopped = 0;
  double error = 0;
  FitState& fit = PanelLayout.fit;
  // From the guess, 300 mm short of the roll: the tolerance is met within the pass (on the
  // plane the rung's ratio step is exact, so the least number of iterations may do).
  FitPanelPass(fit, nullptr, stopped, error, 0.1);
  EXPECT_GE(fit.iterations, 3);
  EXPECT_LE(fit.iterations, 12);
  EXPECT_LT(error, 0.1);
  // Already fitted: the least number of iterations still runs.
  fit.iterations = 0;
  FitPanelPass(fit, nullptr, stopped, error, 0.1);
  EXPECT_EQ(3, fit.iterations);
  // A tolerance nothing meets: the most.
  fit.iterations = 0;
  FitPanelPass(fit, nullptr, stopped, error, 0);
  EXPECT_EQ(12, fit.iterations);
}

// Ends that never move (end mode 1) keep the fit from its tolerance.
Panel3D* UnfittablePanel(uint8_t quiet) {
  layouttest::ModelEdges(21);
  PanelGroupRec g = Group(KindCrossCut, 0, 1, 1);
  Panel3D* p = StripPanel({6, 6, 0.1, 0.2, 0, 1}, g);
  p->quiet = quiet;
  return p;
}

TEST(FitPanelLoop, AFitThatNoLongerGainsIsFinishedAfterItsFifthPassAndSaysWhy) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  Panel3D* p = UnfittablePanel(0);
  p->number = 4;
  uitest::AnswerMessage("off the edge of the cloth");
  uint8_t stopped = 0;
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  EXPECT_EQ(5, PanelLayout.fit.passes);
  EXPECT_GT(PanelLayout.fit.error, 0.1);
  std::vector<std::string> shown = uitest::ShownMessages();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(0u, shown[0].find("panel 4 stays " + LengthToText(PanelLayout.fit.error, 0) +
                              " off the edge of the cloth\n"))
      << shown[0];
  EXPECT_NE(std::string::npos, shown[0].find("no longer gains")) << shown[0];
}

// Passes whose errors the test gives: each a fraction of the one before.
struct ScriptedPasses {
  double error, ratio;
  ProgramVariants old;
  ScriptedPasses(double first, double r) : error(first / r), ratio(r) {
    ProgramVariants set = InstalledVariants();
    set.engine.FitPanelPass = [this](FitState&, SplineRec*, uint8_t& stopped, double& e, double) {
      stopped = 0;
      e = error *= ratio;
    };
    old = InstallProgramVariants(set);
  }
  ~ScriptedPasses() { InstallProgramVariants(old); }
};

TEST(FitPanelLoop, AFitThatStillGainsRunsOnAndAsksOnlyAfterItsTwelfthPass) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  UnfittablePanel(0);
  uint8_t stopped = 0;
  {
    // Halved and more at every pass: the tolerance is met at the ninth, unasked.
    ScriptedPasses passes(100, 0.4);
    FitPanelLoop(PanelLayout.fit, nullptr, stopped);
    EXPECT_EQ(9, PanelLayout.fit.passes);
    EXPECT_TRUE(uitest::ShownMessages().empty());
  }
  ScriptedPasses passes(1e6, 0.49);
  uitest::AnswerMessage("progress = ", platform::mrOk);
  uitest::AnswerMessage("progress = ", platform::mrCancel);
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  EXPECT_EQ(13, PanelLayout.fit.passes);
  std::vector<std::string> shown = uitest::ShownMessages();
  ASSERT_EQ(2u, shown.size());
  // One decimal and the unit straight after it.
  std::string expected = "progress = " + RealToStr(1, PanelLayout.fit.error) + "mm";
  EXPECT_EQ(expected, shown[1]);
  EXPECT_EQ(shown[1].size() - 4, shown[1].find('.'));
}

TEST(FitPanelLoop, AQuietPanelStopsAfterItsFifthPassWithoutAsking) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  UnfittablePanel(1);
  uint8_t stopped = 0;
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  EXPECT_EQ(5, PanelLayout.fit.passes);
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

TEST(FitSteps, FactorsAreHeldToTheirRanges) {
  struct Case {
    const char* what;
    double value, expected;
  } cases[] = {
      {"secant 3", SecantFactor(3, 2, 0), 1.5},   {"secant 0.25", SecantFactor(1, -3, 0), 0.5},
      {"secant 1.2", SecantFactor(6, 1, 0), 1.2}, {"ratio 0.2", RatioFactor(1, 0, 0.8), 0.7},
      {"ratio 2", RatioFactor(2, 1, 0), 1.3},     {"ratio 1.1", RatioFactor(11, 1, 0), 1.1},
      {"end 0.8", EndFactor(-8, 2), 0.7},         {"end 2", EndFactor(20, 10), 0.7},
      {"end -3", EndFactor(30, 40), -1},          {"end level", EndFactor(5, 5), 0},
      {"end 0.5", EndFactor(-5, 5), 0.5},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(c.expected, c.value) << c.what;
  // The secant takes a move only where its hold would change nothing: not after a move that
  // covered a third of the way (3), overshot to the far side (0.25) or moved nothing.
  EXPECT_FALSE(SecantInRange(3, 2, 0));
  EXPECT_FALSE(SecantInRange(1, -3, 0));
  EXPECT_FALSE(SecantInRange(1, 1, 0));
  EXPECT_TRUE(SecantInRange(6, 1, 0));
  EXPECT_TRUE(SecantInRange(3, 1, 0));  // 1.5, the range's end
  EXPECT_TRUE(SecantInRange(1, -1, 0)); // 0.5
}

TEST(FitVariants, TheSharedPassReachesTheInstalledMoveluffPoint) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  Panel3D* p = FootPanel();
  const double v0 = TopPt(p, 1).surface.v;
  uint8_t stopped = 0;
  double error = 0;
  {
    ProgramVariants standIn = InstalledVariants();
    int calls = 0;
    standIn.engine.MoveluffPoint = [&calls](const FitState&, int16_t& stuck) {
      ++calls;
      stuck = 0;
    };
    InstalledSet installed(standIn);
    FitPanelPass(PanelLayout.fit, nullptr, stopped, error, 0.1);
    EXPECT_EQ(PanelLayout.fit.iterations, calls);
    EXPECT_EQ(v0, TopPt(p, 1).surface.v);
  }
  // With none installed the sail's own moves the luff end up to the roll's width.
  FitPanelPass(PanelLayout.fit, nullptr, stopped, error, 0.1);
  EXPECT_GT(TopPt(p, 1).surface.v, v0);
}

TEST(SeamLineBetween, TwentyOnePointsAreBuiltInThreeSteps) {
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  Panel3D* before = NewPanel(2, Group(KindCrossCut));
  std::vector<int> counts;
  ProgramVariants recording = InstalledVariants();
  recording.engine.FitPanelLoop = [&counts](FitState& fit, SplineRec* shape, uint8_t& stopped) {
    counts.push_back(CurrentPanel()->topCount);
    SailFitPanelLoop(fit, shape, stopped);
  };
  InstalledSet installed(recording);
  SurfacePoint a, b;
  a.u = 0.1;
  a.v = 0.3;
  b.u = 0.9;
  b.v = 0.5;
  GetSurfacePoint(a.point, a.u, a.v);
  GetSurfacePoint(b.point, b.u, b.v);
  DataPointList list;
  SeamLineBetween(PanelLayout.fit, a, b, nullptr, list, 2, KindAcrossStrip, 21);
  EXPECT_EQ((std::vector<int>{2, 6, 11, 21}), counts);
  EXPECT_EQ(before, CurrentPanel());
  EXPECT_EQ(nullptr, before->next);
  ASSERT_EQ(21, list.count);
  EXPECT_NEAR(a.u, list.points[0].u, 1e-12);
  EXPECT_NEAR(b.v, list.points[20].v, 1e-12);
  // On the plane the seam is the straight line between its ends.
  for (int i = 0; i < 21; ++i) {
    double t = i / 20.0;
    EXPECT_NEAR(a.u + t * (b.u - a.u), list.points[i].u, 1e-6) << i;
    EXPECT_NEAR(a.v + t * (b.v - a.v), list.points[i].v, 1e-6) << i;
  }
  // Any other count: the row is spread once at that count.
  counts.clear();
  SeamLineBetween(PanelLayout.fit, a, b, nullptr, list, 2, KindAcrossStrip, 9);
  EXPECT_EQ((std::vector<int>{2, 9}), counts);
  EXPECT_EQ(9, list.count);
}

TEST(RowCapacity, GrowingRowsAreRefusedWhenThePanelIsFull) {
  MessageLog log;
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  // Doubling 26 top points needs 51 entries.
  Panel3D* p = StripPanel({26, 26, 0.1, 0.2, 0, 1, 50}, Group(KindAcrossStrip));
  EXPECT_FALSE(DoubleTopRow());
  EXPECT_EQ(26, p->topCount);
  ASSERT_EQ(1u, log.texts().size());
  EXPECT_NE(std::string::npos, log.texts()[0].find("in DoubleTopRow"));
  // 25 fit.
  log.Clear();
  Panel3D* q = StripPanel({25, 25, 0.1, 0.2, 0, 1, 50}, Group(KindAcrossStrip));
  EXPECT_TRUE(DoubleTopRow());
  EXPECT_EQ(49, q->topCount);
  EXPECT_TRUE(log.texts().empty());

  // The foot follow-ups add an entry to each row.
  GetSurfaceLine(20, 1, true, 0, 0, 1, 0, Layout.footCurve.points);
  for (auto clip : {ClipFootFirstPoint, ClipFootLastPoint}) {
    log.Clear();
    Panel3D* full = StripPanel({30, 30, 0.0, 0.1, 0, 1}, Group(KindCrossCut));
    EXPECT_FALSE(clip());
    EXPECT_EQ(30, full->bottomCount);
    EXPECT_EQ(30, full->topCount);
    EXPECT_EQ(1u, log.texts().size());
    Panel3D* room = StripPanel({20, 20, 0.0, 0.1, 0, 1, 21}, Group(KindCrossCut));
    EXPECT_TRUE(clip());
    EXPECT_EQ(21, room->bottomCount);
    EXPECT_EQ(21, room->topCount);
  }
}

TEST(TopRowBuilders, SpreadFollowAndSpace) {
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  Panel3D* p = StripPanel({5, 5, 0.1, 0.2, 0, 1}, Group(KindVertical, 1));
  SurfacePoint a, b;
  a.u = 0.2;
  a.v = 0.4;
  b.u = 0.6;
  b.v = 0.8;
  SpreadTopRowUV(a, b);
  EXPECT_NEAR(0.4, TopPt(p, 3).surface.u, 1e-12);
  EXPECT_NEAR(0.6, TopPt(p, 3).surface.v, 1e-12);
  EXPECT_NEAR(600, TopPt(p, 3).surface.point.y, 1e-9);
  // Bunched inner points go back to equal arc lengths.
  layouttest::SetRowPoint(TopPt(p, 2), 0.21, 0.41);
  layouttest::SetRowPoint(TopPt(p, 3), 0.22, 0.42);
  SailSpaceTopRowEvenly(false);
  EXPECT_NEAR(0.3, TopPt(p, 2).surface.u, 1e-9);
  EXPECT_NEAR(0.5, TopPt(p, 4).surface.u, 1e-9);
  EXPECT_NEAR(0.7, TopPt(p, 4).surface.v, 1e-9);
  // Cross-cut panels keep their row.
  Panel3D* cross = StripPanel({5, 5, 0.1, 0.2, 0, 1}, Group(KindCrossCut));
  layouttest::SetRowPoint(TopPt(cross, 2), 0.01, 0.2);
  SailSpaceTopRowEvenly(false);
  EXPECT_EQ(0.01, TopPt(cross, 2).surface.u);
  // A radial head row follows its bottom row's bend.
  Panel3D* head = StripPanel({5, 5, 0.1, 0.2, 0, 1}, Group(KindRadialHead));
  layouttest::SetRowPoint(BottomPt(head, 3), 0.5, 0.15);
  FollowBottomTopRow(a, b);
  EXPECT_NEAR(0.4, TopPt(head, 3).surface.u, 1e-12);
  EXPECT_NEAR(0.65, TopPt(head, 3).surface.v, 1e-12);
  EXPECT_NEAR(0.8, TopPt(head, 5).surface.v, 1e-12);
}

} // namespace

namespace {

// A vertical panel from the head (top first) to the foot (top last): its head end slides
// along the head, its foot end along the foot curve, until it takes the roll's width.
TEST(FitPanelLoop, AVerticalPanelOfAFlatSailTakesTheRollWidth) {
  MessageLog log;
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(21);
  GetSurfaceLine(20, 1, true, 0, 0, 1, 0, Layout.footCurve.points);
  PanelGroupRec g = Group(KindVertical, 1);
  g.fabricWidth = 914;
  g.seamWidth = 20;
  const int n = 9;
  Panel3D* p = NewPanel(n, g);
  p->bottomCount = p->bottomLast = p->topCount = p->topLast = n;
  for (int i = 1; i <= n; ++i) {
    double v = 1 - double(i - 1) / (n - 1);
    layouttest::SetRowPoint(BottomPt(p, i), 0.2, v);
    layouttest::SetRowPoint(TopPt(p, i), 0.3, v);
  }
  EvenTriangleOrder();
  uint8_t stopped = 0;
  FitPanelLoop(PanelLayout.fit, nullptr, stopped);
  EXPECT_EQ(0, stopped);
  EXPECT_LT(PanelLayout.fit.error, 0.1);
  for (int i = 1; i <= n; ++i)
    EXPECT_NEAR(0.2 + 894.0 / 3000, TopPt(p, i).surface.u, 0.1 / 3000) << i;
  EXPECT_NEAR(1, TopPt(p, 1).surface.v, 1e-9);
  EXPECT_NEAR(0, TopPt(p, n).surface.v, 1e-9);
  EXPECT_EQ(0, p->hollows);
  EXPECT_TRUE(log.texts().empty()) << log.texts()[0];
}

} // namespace

namespace {

TEST(EndMoves, WhichKindsMoveAndWhichAreReported) {
  MessageLog log;
  sailtest::PlaneModel plane(3000, 6000);
  sailtest::BoundModel bound(plane);
  layouttest::ModelEdges(21);
  struct Case {
    uint8_t kind, orientation;
    bool luffMoves, leechMoves;
  } cases[] = {
      {KindCrossCut, 0, true, true},      {KindRadialHead, 0, false, true},
      {KindRadialClew, 0, true, false},   {KindRadialTack, 0, false, true},
      {KindAcrossStrip, 2, false, false}, {KindAcrossStrip, 6, true, false},
      {KindAcrossStrip, 3, false, true},  {KindVertical, 0, true, true},
      {KindUpStrip, 0, false, false},     {KindTwist, 0, false, false},
  };
  for (const Case& c : cases) {
    Panel3D* p = StripPanel({4, 4, 0.1, 0.2, 0.1, 0.9}, Group(c.kind, 0, 1, 0, c.orientation));
    // Each end short of the roll's edge and off its rung's bottom point in u.
    for (int i = 1; i <= 4; ++i) {
      layouttest::SetRowPoint(TopPt(p, i), 0.2 + 0.2 * (i - 1), 0.2);
      TopPt(p, i).flat.y = -100;
      BottomPt(p, i).flat.y = 500;
    }
    const int luffIndex = c.kind <= KindFanCut ? 1 : p->topFirst;
    const SurfacePoint luff = TopPt(p, luffIndex).surface, leech = TopPt(p, p->topLast).surface;
    int16_t stuck = 0;
    SailMoveluffPoint(PanelLayout.fit, stuck);
    SailMoveleechPoint(PanelLayout.fit, stuck);
    auto moved = [](const SurfacePoint& a, const SurfacePoint& b) {
      return a.u != b.u || a.v != b.v;
    };
    EXPECT_EQ(c.luffMoves, moved(luff, TopPt(p, luffIndex).surface)) << int(c.kind);
    EXPECT_EQ(c.leechMoves, moved(leech, TopPt(p, p->topLast).surface)) << int(c.kind);
  }
  // The up strips and twist panels have no leech move.
  EXPECT_EQ(std::vector<std::string>(2, "1 in MoveleechPoint"), log.texts());
  log.Clear();
  StripPanel({4, 4, 0.1, 0.2}, Group(9));
  int16_t stuck = 0;
  SailMoveluffPoint(PanelLayout.fit, stuck);
  GetGeo(1, 1);
  EXPECT_EQ((std::vector<std::string>{"1 in MoveluffPoint", "1 in GetGeo top side"}), log.texts());
}

} // namespace

namespace {

// The top row runs down through the foot at u 0.18; its first point goes onto the foot
// there, where its developed point meets the roll's edge.
TEST(ClipFootFirstPoint, TheLuffEndGoesOntoTheFootAtTheRollsEdge) {
  MessageLog log;
  sailtest::PlaneModel plane(1000, 1000);
  sailtest::BoundModel bound(plane);
  GetSurfaceLine(21, 1, true, 0, 0, 1, 0, Layout.footCurve.points); // u every 0.05
  Panel3D* p = StripPanel({6, 6, 0.6, 0.6, 0, 1, 8}, Group(KindCrossCut));
  for (int i = 1; i <= 6; ++i) {
    double u = 0.2 * (i - 1);
    layouttest::SetRowPoint(TopPt(p, i), u, 0.5 * (u - 0.18));
  }
  FlattenPanel(p);
  OrientByTop(p);
  ShiftFlatPanelY(p, -TopPt(p, 1).flat.y);
  ASSERT_TRUE(ClipFootFirstPoint());
  EXPECT_EQ(2, p->topFirst);
  EXPECT_EQ(7, p->topCount);
  EXPECT_EQ(7, p->bottomCount);
  const RowPoint& t = TopPt(p, 2);
  EXPECT_NEAR(0, t.surface.v, 1e-12);
  EXPECT_NEAR(0.18, t.surface.u, 1e-6);
  EXPECT_NEAR(0, t.flat.y, 1e-6);
  EXPECT_TRUE(log.texts().empty());
}

} // namespace
