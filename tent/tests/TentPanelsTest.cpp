#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "layout/Develop.h"
#include "layout/Fit.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/RecordingView.h"
#include "sail/Girths.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/VariantFlagsTestUtil.h"
#include "tent/TentPanels.h"
#include "tent/tests/TentSetFixture.h"

using layouttest::Group;
using layouttest::RecordingView;
using layouttest::StripPanel;

namespace {

using TentPanels = tenttest::TentSet;

TEST(ZeraVersions, FillsExactlyTheRoutinesFlaggedForTheTent) {
  ProgramVariants set;
  FillZeraVersions(set);
  const sailtest::VariantFlagMismatches m = sailtest::FlagMismatches(set, VariantZera);
  EXPECT_EQ(std::vector<std::string>{}, m.filledUnflagged);
  EXPECT_EQ(std::vector<std::string>{}, m.flaggedEmpty);
}

// A vertical panel from the ring down to the ground: its bottom row at u = 0.3, its top row
// at u = 0.1, both from v = 1 (first) to v = 0 (last).
Panel3D* VerticalPanel(int points = 5) {
  Panel3D* p = NewPanel(points, Group(KindVertical));
  p->bottomCount = p->bottomLast = p->topCount = p->topLast = points;
  for (int i = 1; i <= points; ++i) {
    const double v = 1 - double(i - 1) / (points - 1);
    layouttest::SetRowPoint(BottomPt(p, i), 0.3, v);
    layouttest::SetRowPoint(TopPt(p, i), 0.1, v);
  }
  EvenTriangleOrder();
  return p;
}

TEST_F(TentPanels, VerticalLuffEndStaysAndLeechEndStopsAtTheCentreLine) {
  Panel3D* p = VerticalPanel();
  // The end factor 0.5 at both ends.
  for (int i : {1, p->topLast}) {
    TopPt(p, i).flat.y = 10;
    BottomPt(p, i).flat.y = -10;
  }
  const SurfacePoint luff = TopPt(p, 1).surface;
  FitState fit;
  int16_t stuck = 0;
  MoveluffPoint(fit, stuck);
  EXPECT_EQ(luff.u, TopPt(p, 1).surface.u);
  EXPECT_EQ(luff.v, TopPt(p, 1).surface.v);
  // Halfway towards a bottom end at u = -0.4 is below 0: held at 0, stalled, once a pass.
  SurfacePoint& end = TopPt(p, p->topLast).surface;
  layouttest::SetRowPoint(BottomPt(p, p->bottomLast), -0.4, 0);
  for (int16_t pass = 1; pass <= 2; ++pass) {
    MoveleechPoint(fit, stuck);
    EXPECT_EQ(0, end.u);
    EXPECT_EQ(pass, stuck);
  }
  // A move that stays above 0 clears the count.
  end.u = 0.5;
  MoveleechPoint(fit, stuck);
  EXPECT_NEAR(0.05, end.u, 1e-12);
  EXPECT_EQ(0, stuck);
  Point3D on;
  GetSurfacePoint(on, end.u, end.v);
  EXPECT_NEAR(0, Distance3D(on, end.point), 1e-6);
}

// The kinds of the current panel at each pass the installed set runs.
struct PassLog {
  std::vector<uint8_t> kinds;
};
ProgramVariants RecordingPasses(PassLog& log) {
  ProgramVariants set = tenttest::TentVersions();
  set.engine.FitPanelPass = [&log](FitState& fit, SplineRec* shape, uint8_t& stopped, double& error,
                                   double tolerance) {
    log.kinds.push_back(CurrentPanel()->kind);
    TentFitPanelPass(fit, shape, stopped, error, tolerance);
  };
  return set;
}

TEST_F(TentPanels, ShapeBothSidesRefitsAVerticalTopSeamInsteadOfThePass) {
  for (const bool shapeBoth : {true, false}) {
    SCOPED_TRACE(shapeBoth);
    DisposeAllPanels();
    ShapeBothSides.set(shapeBoth);
    PassLog log;
    const ProgramVariants old = InstallProgramVariants(RecordingPasses(log));
    Panel3D* p = VerticalPanel(21);
    p->quiet = 1;
    // The middle of the row off the seam line, which a refit puts back on it.
    layouttest::SetRowPoint(TopPt(p, 11), 0.25, TopPt(p, 11).surface.v);
    const SurfacePoint first = TopPt(p, 1).surface, last = TopPt(p, 21).surface;
    FitState fit;
    uint8_t stopped = 9;
    FitPanelLoop(fit, nullptr, stopped);
    InstallProgramVariants(old);
    const bool verticalPassed =
        std::find(log.kinds.begin(), log.kinds.end(), KindVertical) != log.kinds.end();
    EXPECT_EQ(!shapeBoth, verticalPassed);
    ASSERT_EQ(p, CurrentPanel());
    if (shapeBoth) {
      // Only the seam line's strip was fitted; the row's ends stay where they were.
      EXPECT_FALSE(log.kinds.empty());
      EXPECT_EQ(0, stopped);
      EXPECT_EQ(1, fit.passes);
      EXPECT_EQ(first.u, TopPt(p, 1).surface.u);
      EXPECT_EQ(last.u, TopPt(p, 21).surface.u);
      EXPECT_LT(TopPt(p, 11).surface.u, 0.2);
      EXPECT_TRUE(p->developed);
    }
  }
}

TEST_F(TentPanels, SeamLineIsFittedOnceMoreAtStripOffsetATenth) {
  int loops = 0;
  ProgramVariants counting = tenttest::TentVersions();
  counting.engine.FitPanelLoop = [&loops](FitState& fit, SplineRec* shape, uint8_t& stopped) {
    ++loops;
    TentFitPanelLoop(fit, shape, stopped);
  };
  const ProgramVariants old = InstallProgramVariants(counting);
  const SurfacePoint a = SurfacePointAt(-0.5, 0.2), b = SurfacePointAt(0.5, 0.2);
  FitState fit;
  DataPointList tent, sail;
  SeamLineBetween(fit, a, b, nullptr, tent, 0, KindAcrossStrip, 8);
  const int tentLoops = loops;
  EXPECT_EQ(0.1, fit.stripOffsetFactor);
  loops = 0;
  FitState sailFit;
  SailSeamLineBetween(sailFit, a, b, nullptr, sail, 0, KindAcrossStrip, 8);
  InstallProgramVariants(old);
  EXPECT_EQ(1, sailFit.stripOffsetFactor);
  EXPECT_EQ(loops + 1, tentLoops);
  ASSERT_EQ(8, tent.count);
  EXPECT_EQ(nullptr, CurrentPanel());
  EXPECT_EQ(a.u, tent.points[0].u);
}

TEST_F(TentPanels, LeftEndOnlyForRadialHeadPanelsAndEveryTopSeamDrawn) {
  struct Case {
    uint8_t kind;
    bool left;
  };
  for (const Case c : {Case{KindCrossCut, false}, Case{KindRadialHead, true}}) {
    DisposeAllPanels();
    Panel3D* p = StripPanel({4, 4, 0.2, 0.5, -0.5, 0}, Group(c.kind));
    FlattenPanel(p);
    p->topFirst = 2;
    RecordingView rec;
    drawpanel(&rec.view, p, 0);
    EXPECT_EQ(c.left, rec.Has(TopPt(p, 1).surface.point, TopPt(p, 2).surface.point)) << int(c.kind);
    // The row ends on the centre line (u = 0), where the sail leaves the seam out.
    EXPECT_TRUE(rec.Has(TopPt(p, 3).surface.point, TopPt(p, 4).surface.point)) << int(c.kind);
  }
}

} // namespace
