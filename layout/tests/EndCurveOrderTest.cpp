// The cut line of a panel runs once round the panel: every end of every panel of a real
// layout, as the nest, the offsets window and the design view take it.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/View.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/Hollows.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutVariants.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelOffsets.h"
#include "layout/PanelsToNest.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/NestOutlines.h"
#include "layout/tests/PlanModel.h"
#include "layout/tests/ScriptedDialogs.h"
#include "sail/Battens.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, false>; // anticlockwise, open
using BMulti = bg::model::multi_polygon<BPolygon>;

// The points go in as an open ring, the way BPolygon declares it, so the caller passes no closing
// repeat. Direction is left as found: a caller whose points may run clockwise has to apply
// bg::correct itself.
BPolygon ToPolygon(const std::vector<Point2D>& pts) {
  BPolygon poly;
  for (const Point2D& p : pts)
    bg::append(poly.outer(), BPoint(p.x, p.y));
  return poly;
}

// Each point of the run lies farther along its chord than the one before: a run that turns
// back on itself cuts the cloth twice.
::testing::AssertionResult MonotoneAlongChord(const std::vector<Point3D>& run) {
  // Fewer than three points leave nothing between the ends that could turn back. An empty run
  // leaves here too, before front() and back() are read.
  if (run.size() < 3) return ::testing::AssertionSuccess();
  const Point3D& a = run.front();
  const Point3D& b = run.back();
  const Point3D d{b.x - a.x, b.y - a.y, b.z - a.z};
  const double len2 = d.x * d.x + d.y * d.y + d.z * d.z;
  // len2 is a squared length, so this refuses ends closer than 1e-6 and keeps the division below
  // away from zero.
  if (len2 < 1e-12) return ::testing::AssertionFailure() << "a run that ends where it starts";
  double last = 0;
  for (size_t i = 1; i < run.size(); ++i) {
    // Position as a fraction of the chord, 0 at its start and 1 at its end. On a chord from (0, 0)
    // to (10, 0) the point (4, 3) gives 40 / 100 = 0.4, so a sideways bulge does not count.
    const double t =
        ((run[i].x - a.x) * d.x + (run[i].y - a.y) * d.y + (run[i].z - a.z) * d.z) / len2;
    // Repeated points pass, since it takes a step back of at least 1e-9 to fail. The end point
    // sits at 1, so a run that overshoots it, say to 1.2, fails when it comes back.
    if (t <= last - 1e-9)
      return ::testing::AssertionFailure() << "point " << i << " of " << run.size()
                                           << " turns back (" << t << " after " << last << ")";
    last = t;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MonotoneAlongChord(const std::vector<Point2D>& run) {
  std::vector<Point3D> flat;
  for (const Point2D& q : run)
    flat.push_back({q.x, q.y, 0});
  return MonotoneAlongChord(flat);
}

// Draws into a display list and reads the world points back in drawing order, taking them as one
// continuous ring.
std::vector<Point2D> OffsetsOutline(const Panel3D* p) {
  ViewRec view;
  InitView(nullptr, view);
  NewDisplayList(&view, 400, true);
  DrawPanelOffsetOutline(&view, p, 1, false);
  std::vector<Point2D> pts;
  for (int i = 0; i < view.displayList->count; ++i) {
    const Point3D& w = view.displayList->items[i].world;
    const Point2D q{w.x, w.y};
    if (pts.empty() || Distance2D(pts.back(), q) > 1e-6) pts.push_back(q);
  }
  KillDisplayList(&view);
  // A ring drawn back to its start would hold that corner twice, which the open BPolygon does not
  // want. The size test also keeps front() and back() off an empty list.
  if (pts.size() > 1 && Distance2D(pts.front(), pts.back()) < 1e-6) pts.pop_back();
  return pts;
}

// The pen's path over the panel in the design view, as 3-D points.
std::vector<Point3D> DrawnPath(Panel3D* p) {
  // Unlike OffsetsOutline this keeps repeated points: the nest test takes the first leftRoundCount
  // + 2 items as the left end, and dropping one would shift that count.
  ViewRec view;
  InitView(nullptr, view);
  NewDisplayList(&view, 400, true);
  Saildrawpanel(&view, p, 0);
  std::vector<Point3D> pts;
  for (int i = 0; i < view.displayList->count; ++i)
    pts.push_back(view.displayList->items[i].world);
  KillDisplayList(&view);
  return pts;
}

// `build` is called from the test body, so listing the cases at registration lays out no sail.
struct LayoutCase {
  const char* name;
  std::function<void()> build;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

// Leaves the finished layout in the global PanelLayout. Battens go in before the panels are built,
// with the model prepared again after them, and the scripted answer accepts the cross-cut dialog
// with twistSeams cleared.
void CrossCut(uint8_t type, int battens) {
  sailtest::DefaultSailOfType(type);
  if (battens > 0) {
    InstallBattens(battens, false);
    PrepareSailModel();
  }
  layouttest::ScriptedDialogs dialogs;
  dialogs.cross = [](PanelGroupRec& g, bool, bool) {
    g.twistSeams = 0;
    return true;
  };
  BuildPanelLayout(1);
}

// The edge hollows give each end of a panel its round points from the top row's end to the
// bottom row's, the order the nest, the offsets window and the design view walk them in.
TEST(EdgeHollowRounds, BothEndsRunFromTheTopRowToTheBottomRow) {
  sailtest::MessageLog log;
  layouttest::PlanModel model(6000, 3000, 0);
  sailtest::BoundModel bound(model);
  Panel3D* p = layouttest::StripPanel({5, 5, 0.2, 0.4}, layouttest::Group(KindCrossCut));
  FlattenPanel(p);
  p->hollows = 1;
  Layout.layoutCode = 1;
  ApplyEdgeHollows();
  // Round points count from 0 and hold only what lies between the two row ends, so seven of them
  // make a run of nine points.
  auto run = [](const RowPoint& top, const RoundPoint* round, int count, const RowPoint& bottom) {
    std::vector<Point2D> pts{top.flat};
    for (int j = 0; j < count; ++j)
      pts.push_back(round[j].flat);
    pts.push_back(bottom.flat);
    return pts;
  };
  // These stop the test on any other count, because the 7 is used below as the number of array
  // items to read.
  ASSERT_EQ(7, p->leftRoundCount);
  ASSERT_EQ(7, p->rightRoundCount);
  EXPECT_TRUE(MonotoneAlongChord(run(TopPt(p, 1), p->leftRound, 7, BottomPt(p, 1))));
  EXPECT_TRUE(
      MonotoneAlongChord(run(TopPt(p, p->topLast), p->rightRound, 7, BottomPt(p, p->bottomLast))));
}

class EndCurveOrder : public ::testing::TestWithParam<LayoutCase> {};

// Walks the design panels and their nest panels side by side and holds three pictures of each pair
// against one another: the nest outline, the offsets outline and, where it is drawn, the left end
// in the design view.
TEST_P(EndCurveOrder, EveryNestPanelIsCutAlongASimpleOutline) {
  sailtest::MessageLog log;
  GetParam().build();
  std::vector<Panel3D*> design;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    design.push_back(p);
  ASSERT_GE(design.size(), 5u);
  SailMakeNestList(false, false, 1);
  std::vector<Panel2D*> nest;
  for (Panel2D* p = NestList; p; p = p->next)
    nest.push_back(p);
  // Panels are paired by position in the two lists, so unequal lengths would make design[k] the
  // wrong panel or run past the end.
  ASSERT_EQ(design.size(), nest.size());
  int drawnLeftEnds = 0;
  for (size_t k = 0; k < nest.size(); ++k) {
    Panel3D* d = design[k];
    SCOPED_TRACE("panel " + std::to_string(nest[k]->panelNumber) + ", left rounds " +
                 std::to_string(d->leftRoundCount) + ", right rounds " +
                 std::to_string(d->rightRoundCount));
    const std::vector<const Curve*> outline = layouttest::Outline(nest[k]);
    for (size_t i = 0; i < outline.size(); ++i)
      EXPECT_TRUE(MonotoneAlongChord(layouttest::GlobalPoints(outline[i])))
          << "outline curve " << i;
    // The nest outline is not corrected first, so is_valid also requires it to run anticlockwise.
    // The offsets outline may run either way and is turned by bg::correct before its check.
    const BPolygon cut = ToPolygon(layouttest::OutlinePolygon(nest[k]));
    std::string why;
    EXPECT_TRUE(bg::is_valid(cut, why)) << why;
    BPolygon offsets = ToPolygon(OffsetsOutline(d));
    bg::correct(offsets);
    EXPECT_TRUE(bg::is_valid(offsets, why)) << "offsets outline: " << why;
    // The design view draws the left end, where it draws it, from bottom point 1 through
    // the round to top point 1.
    const bool crossOrFan = d->kind == KindCrossCut || d->kind == KindFanCut;
    if (d->kind == KindRadialHead || (crossOrFan && d->topFirst > 1)) {
      ++drawnLeftEnds;
      const std::vector<Point3D> drawn = DrawnPath(d);
      // Keeps the iterator range below inside the path: with seven rounds the left end takes the
      // first nine points.
      ASSERT_GE(drawn.size(), d->leftRoundCount + 2u);
      const std::vector<Point3D> left(drawn.begin(), drawn.begin() + d->leftRoundCount + 2);
      EXPECT_TRUE(Same3D(BottomPt(d, 1).surface.point, left.front()));
      EXPECT_TRUE(Same3D(TopPt(d, 1).surface.point, left.back()));
      EXPECT_TRUE(MonotoneAlongChord(left)) << "drawn left end";
    }
    BMulti apart;
    // The symmetric difference is the area covered by just one of the two outlines, so a shifted
    // copy counts as well as a changed shape. On a panel of 2,000,000 square units up to 2,000 may
    // differ.
    bg::sym_difference(cut, offsets, apart);
    EXPECT_LT(bg::area(apart), 1e-3 * bg::area(cut)) << "the offsets outline is another shape";
  }
  // Without this a layout whose panels all skip the branch above would pass with no drawn end
  // checked.
  EXPECT_GT(drawnLeftEnds, 0);
}

// The case name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores; hence MainWithBattens in one word.
INSTANTIATE_TEST_SUITE_P(
    CrossCut, EndCurveOrder,
    ::testing::Values(LayoutCase{"Jib", [] { CrossCut(SailTypeJib, 0); }},
                      LayoutCase{"Main", [] { CrossCut(SailTypeMain, 0); }},
                      LayoutCase{"MainWithBattens", [] { CrossCut(SailTypeMain, 4); }},
                      LayoutCase{"Gaff", [] { CrossCut(SailTypeGaff, 0); }}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

} // namespace
