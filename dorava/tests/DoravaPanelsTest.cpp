#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/PrefDisplay.h"
#include "core/View.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaPanels.h"
#include "dorava/tests/DoravaSetFixture.h"
#include "layout/Develop.h"
#include "layout/LayoutVariants.h"
#include "layout/PanelDisplay.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/RecordingView.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/Girths.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/VariantFlagsTestUtil.h"

using layouttest::Group;
using layouttest::RecordingView;
using layouttest::StripPanel;

namespace {

using DoravaPanels = doravatest::DoravaSet;

// Gives the end factor 0.5 to an end whose developed top point is 10 mm above the cloth's
// edge and whose bottom point is 10 mm below it.
void HalfwayEnd(RowPoint& top, RowPoint& bottom) {
  top.flat.y = 10;
  bottom.flat.y = -10;
}

TEST(DoravaVersions, FillsExactlyTheRoutinesFlaggedForTheDorava) {
  ProgramVariants set;
  FillDoravaVersions(set);
  const sailtest::VariantFlagMismatches m = sailtest::FlagMismatches(set, VariantDorava);
  EXPECT_EQ(std::vector<std::string>{}, m.filledUnflagged);
  EXPECT_EQ(std::vector<std::string>{}, m.flaggedEmpty);
}

TEST_F(DoravaPanels, CrossCutLuffEndSlidesBelowTheSailsFootLimit) {
  Panel3D* p = StripPanel({5, 5, 0.0, 0.4, 0, 1}, Group(KindCrossCut));
  HalfwayEnd(TopPt(p, 1), BottomPt(p, 1));
  FitState fit;
  fit.footLimitV = 0.3;
  int16_t stuck = 0;
  MoveluffPoint(fit, stuck);
  EXPECT_NEAR(0.2, TopPt(p, 1).surface.v, 1e-9);
  Point3D on;
  GetSurfacePoint(on, TopPt(p, 1).surface.u, TopPt(p, 1).surface.v);
  EXPECT_NEAR(0, Distance3D(on, TopPt(p, 1).surface.point), 1e-6);
}

TEST_F(DoravaPanels, VerticalLuffEndIsMovedAsOnTheLuffWhateverItsU) {
  Panel3D* p = StripPanel({2, 2, 0.6, 0.2, 0.5, 1}, Group(KindVertical));
  HalfwayEnd(TopPt(p, 1), BottomPt(p, 1));
  FitState fit;
  int16_t stuck = 0;
  MoveluffPoint(fit, stuck);
  const SurfacePoint& end = TopPt(p, 1).surface;
  // Up towards the bottom point's v, not along the foot towards its u.
  EXPECT_EQ(0.5, end.u);
  EXPECT_NEAR(0.4, end.v, 1e-9);
  Point3D on;
  GetSurfacePoint(on, end.u, end.v);
  EXPECT_NEAR(0, Distance3D(on, end.point), 1e-6);
}

TEST_F(DoravaPanels, LeechEndOfACrossCutPanelIsItsLastTopIndex) {
  Panel3D* p = StripPanel({5, 5, 0.0, 0.4, 0, 1}, Group(KindCrossCut));
  p->topLast = 4;
  HalfwayEnd(TopPt(p, 4), BottomPt(p, 5));
  const SurfacePoint beyond = TopPt(p, 5).surface;
  FitState fit;
  int16_t stuck = 0;
  MoveleechPoint(fit, stuck);
  EXPECT_NEAR(0.2, TopPt(p, 4).surface.v, 1e-6);
  EXPECT_EQ(beyond.v, TopPt(p, 5).surface.v);
  EXPECT_EQ(beyond.u, TopPt(p, 5).surface.u);
}

// A panel laid across the gore from the foot corner up fits to the cloth's edge with its
// ends on the luff and the leech; its top row's active range ends at its last index and the
// points beyond it are developed on the straight line on from the range's end.
TEST_F(DoravaPanels, CrossCutPanelFitsAndFinishesWithItsRowEndsStraight) {
  PanelGroupRec g = Group(KindCrossCut);
  g.fabricWidth = 200;
  Panel3D* p = StripPanel({9, 9, 0.3, 0.45, 0, 1}, g);
  p->quiet = 1;
  FitState fit;
  uint8_t stopped = 9;
  FitPanelLoop(fit, nullptr, stopped);
  EXPECT_EQ(0, stopped);
  EXPECT_LT(fit.error, 0.1);
  EXPECT_EQ(p->topLast, p->topEdgeEnd);
  EXPECT_NEAR(0, TopPt(p, p->topFirst).surface.u, 1e-6);
  EXPECT_NEAR(0, TopPt(p, 1).flat.y, 0.1);
  EXPECT_NEAR(0, TopPt(p, p->topLast).flat.y, 0.1);
  EXPECT_GT(TopPt(p, 5).surface.v, 0.3);
}

TEST_F(DoravaPanels, FinishingStraightensTheTopRowBeyondItsRange) {
  Panel3D* p = StripPanel({6, 6, 0.2, 0.4, 0, 1}, Group(KindCrossCut));
  FlattenPanel(p);
  p->topLast = 4;
  TopPt(p, 5).flat.y += 50;
  Panel3D* q = p;
  FinishPanel(FitState{}, q);
  EXPECT_EQ(4, p->topEdgeEnd);
  // The point between the range's end and the row's end is back on the line between them.
  const Point2D a = TopPt(p, 4).flat, b = TopPt(p, 6).flat, c = TopPt(p, 5).flat;
  const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  EXPECT_NEAR(0, cross / std::hypot(b.x - a.x, b.y - a.y), 1e-6);
}

TEST_F(DoravaPanels, FootTopRowLaysTheTopRowOnTheFoot) {
  struct Case {
    int topFirst, topLast; // the bottom row's range is 1 to 5
    std::vector<double> u; // of top points topFirst .. topLast
  };
  const std::vector<Case> cases = {
      {1, 5, {0, 0.1, 0.35, 0.6, 1}},
      {2, 4, {0, 0.5, 1}},
  };
  for (const Case& c : cases) {
    Panel3D* p = StripPanel({5, 5, 0.3, 0.6, 0, 1}, Group(KindTwist));
    // An uneven bottom row, so that "above its bottom point" and "even in u" differ.
    layouttest::SetRowPoint(BottomPt(p, 2), 0.1, 0.3);
    layouttest::SetRowPoint(BottomPt(p, 3), 0.35, 0.3);
    layouttest::SetRowPoint(BottomPt(p, 4), 0.6, 0.3);
    p->topFirst = c.topFirst;
    p->topLast = c.topLast;
    FootTopRow(FitState{});
    for (int i = c.topFirst; i <= c.topLast; ++i) {
      const SurfacePoint& t = TopPt(p, i).surface;
      EXPECT_NEAR(c.u[i - c.topFirst], t.u, 1e-12) << c.topFirst << " " << i;
      EXPECT_EQ(0, t.v);
      Point3D on;
      GetSurfacePoint(on, t.u, 0);
      EXPECT_NEAR(0, Distance3D(on, t.point), 1e-6);
    }
    // The foot panel is developed and stays so: it is drawn with the others.
    EXPECT_EQ(1, p->developed);
    EXPECT_EQ(p->topLast, p->topEdgeEnd);
  }
}

TEST_F(DoravaPanels, OffsetsReportGivesTheNewestPanelsSeamWidthInPlaceOfTheTurnovers) {
  Panel3D* older = StripPanel({4, 4, 0.2, 0.4, 0, 1}, Group(KindCrossCut));
  FlattenPanel(older);
  older->allowances[AllowBottomOuter] = 40;
  Panel3D* newest = StripPanel({4, 4, 0.4, 0.6, 0, 1}, Group(KindCrossCut));
  FlattenPanel(newest);
  newest->allowances[AllowBottomOuter] = 15;
  const int unit = LengthUnit.get();
  LengthUnit.set(0);
  std::vector<std::string> lines;
  FillOffsetsReport("gore.PGD", lines);
  LengthUnit.set(unit);
  ASSERT_GT(lines.size(), 7u);
  EXPECT_EQ("Mould file : gore.PGD", lines[2]);
  EXPECT_EQ("All units in MM", lines[4]);
  EXPECT_EQ("seam width :   15.0", lines[6]);
  for (const std::string& l : lines)
    EXPECT_EQ(std::string::npos, l.find("Turnovers")) << l;
}

void GiveRound(Panel3D* p, bool right, const Point3D& at) {
  RoundPoint* r = NewRoundPointArray(1);
  r[0].point = at;
  (right ? p->rightRound : p->leftRound) = r;
  (right ? p->rightRoundCount : p->leftRoundCount) = 1;
}

TEST_F(DoravaPanels, EndsFollowTheirRoundsAndTheNewestPanelHasNoTopSeam) {
  struct Case {
    uint8_t kind;
    bool left, right;
  };
  // Kinds whose ends the sail draws by other rules: a cross-cut panel starting at its first
  // top point, a radial-head one, a vertical one and twist seams without battens.
  const Case cases[] = {{KindCrossCut, true, false},
                        {KindRadialHead, false, true},
                        {KindVertical, true, true},
                        {KindTwist, false, false}};
  for (const Case& c : cases) {
    DisposeAllPanels();
    Panel3D* p = StripPanel({4, 4, 0.2, 0.5, 0.2, 0.8}, Group(c.kind));
    FlattenPanel(p);
    p->topEdgeEnd = p->topLast;
    const Point3D leftAt = SurfacePointAt(0.1, 0.35).point;
    const Point3D rightAt = SurfacePointAt(0.9, 0.35).point;
    if (c.left) GiveRound(p, false, leftAt);
    if (c.right) GiveRound(p, true, rightAt);
    Panel3D* newest = StripPanel({4, 4, 0.5, 0.7, 0.2, 0.8}, Group(c.kind));
    FlattenPanel(newest);
    Layout.leechCurve.points.mode = 0;
    RecordingView rec;
    drawpanel(&rec.view, p, 0);
    drawpanel(&rec.view, newest, 0);
    const std::string what = "kind " + std::to_string(c.kind);
    EXPECT_EQ(c.left, rec.Has(BottomPt(p, 1).surface.point, leftAt)) << what;
    EXPECT_EQ(c.left, rec.Has(leftAt, TopPt(p, 1).surface.point)) << what;
    EXPECT_EQ(c.right, rec.Has(rightAt, BottomPt(p, 4).surface.point)) << what;
    EXPECT_TRUE(rec.Has(TopPt(p, 2).surface.point, TopPt(p, 3).surface.point)) << what;
    EXPECT_FALSE(rec.Has(TopPt(newest, 2).surface.point, TopPt(newest, 3).surface.point)) << what;
  }
}

} // namespace
