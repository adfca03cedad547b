/*
 * Checks the steps that turn imported points into panels, each on small hand-made shapes with
 * known answers. Points gather in the global ImportRun, filled up to ImportRunCount, and a flush
 * turns that run into a line curve on the ImportCurves list. Arcs and circles on the list are
 * converted to the same kind of curve, and the panel builders then move the curves into panels on
 * NestList. As this state is global, the fixture clears it around each case, and a test that needs
 * a fresh import list partway through resets it itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefImport.h"
#include "core/PrefRecord.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/Separate.h"
#include "panels/tests/ImportTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

namespace {

// A curve without a point array gives an empty vector, so a size check reports it instead of a
// null pointer being read.
std::vector<Point2D> Points(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a ? std::vector<Point2D>(a->points, a->points + a->count) : std::vector<Point2D>{};
}

// The result is a snapshot of pointers that the list still owns. Take it again after a reset, a
// flush or a conversion, since each of these changes the list.
std::vector<Curve*> ImportList() {
  std::vector<Curve*> out;
  for (Curve* c = ImportCurves; c; c = c->next)
    out.push_back(c);
  return out;
}

void ExpectPoints(const Curve* c, const std::vector<Point2D>& expected, double tol = 1e-9) {
  auto pts = Points(c);
  // A wrong size ends this helper before the loop can index past the shorter array, but the
  // calling test carries on.
  ASSERT_EQ(pts.size(), expected.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_NEAR(pts[i].x, expected[i].x, tol) << i;
    EXPECT_NEAR(pts[i].y, expected[i].y, tol) << i;
  }
}

Curve* Line(const std::vector<Point2D>& pts, int32_t contour = 0) {
  return testsupport::PointLine(pts, {.curved = 1, .contour = contour});
}

// The square is four separate two-point curves, drawn anticlockwise from the lower left corner.
// Each starts exactly where the one before ends, so the panel builder has to join them into one
// outline itself.
void AddSquare(double x, double y, double side, int32_t contour = 0) {
  Point2D a{x, y}, b{x + side, y}, c{x + side, y + side}, d{x, y + side};
  for (auto [p, q] : {std::pair{a, b}, {b, c}, {c, d}, {d, a}})
    AddImportCurve(Line({p, q}, contour));
}

// Each case starts from the default preferences and no import work.
class ImportRunsTest : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultPrefs();
    ResetImportWork();
  }
  void TearDown() override {
    ResetImportWork();
    // Panels built by a case stay on the global NestList, and the next case would count them among
    // its own.
    KillPanelList(NestList);
  }
};

// In the first case (20, 0.05) lies 0.05 off the chord and goes, while 0.2 off in the second case
// stays. There (10, 0) still goes, being just under 0.1 from the chord that ends at (20, 0.2). The
// third case drops a point 0.4 off, because its chord is only 0.6 long.
TEST_F(ImportRunsTest, ThinningDropsPointsNearTheChord) {
  struct Case {
    std::vector<Point2D> in;
    std::vector<Point2D> out;
  } cases[] = {
      {{{0, 0}, {10, 0}, {20, 0.05}, {30, 0}}, {{0, 0}, {30, 0}}},
      {{{0, 0}, {10, 0}, {20, 0.2}, {30, 0}}, {{0, 0}, {20, 0.2}, {30, 0}}},
      // A chord shorter than 1 mm never deviates.
      {{{0, 0}, {0.3, 0.4}, {0.6, 0}}, {{0, 0}, {0.6, 0}}},
      {{{0, 0}, {5, 5}}, {{0, 0}, {5, 5}}},
  };
  for (const auto& c : cases) {
    // StartImportRun stores the first point, and the rest are written straight into the buffer, so
    // that no turn or heading check can split the run before it is thinned.
    StartImportRun(c.in[0]);
    for (size_t i = 1; i < c.in.size(); ++i)
      ImportRun[ImportRunCount++] = c.in[i];
    // The return value is the number of points dropped: 4 - 2 = 2 in the first case and 4 - 3 = 1
    // in the second. The kept points close up at the front of ImportRun.
    EXPECT_EQ(ThinImportRun(), static_cast<int32_t>(c.in.size() - c.out.size()));
    ASSERT_EQ(ImportRunCount, static_cast<int32_t>(c.out.size()));
    for (size_t i = 0; i < c.out.size(); ++i) {
      // Exact comparison is right here, because thinning keeps original points and computes no new
      // ones.
      EXPECT_EQ(ImportRun[i].x, c.out[i].x);
      EXPECT_EQ(ImportRun[i].y, c.out[i].y);
    }
  }
}

TEST_F(ImportRunsTest, RunsBreakAtSharpTurnsAndWhenHeadingBack) {
  // The 26.6-degree turn at (10, 0) is sharper than 10 degrees.
  StartImportRun({0, 0});
  // The repeated (10, 0) must add no point and count as no turn. The next point turns by atan(5 /
  // 10), about 26.6 degrees, so the run is flushed through the callback and a new one starts at
  // (10, 0), which both curves then share.
  for (Point2D p : {Point2D{10, 0}, {10, 0}, {20, 5}})
    AddRunPoint(
        p, 10, [](uint8_t s) { FlushImportRun(s); }, PenCut);
  // Only a break flushes by itself, so the last run needs this call to reach the list.
  FlushImportRun(PenCut);
  auto curves = ImportList();
  ASSERT_EQ(curves.size(), 2u);
  ExpectPoints(curves[0], {{0, 0}, {10, 0}});
  ExpectPoints(curves[1], {{10, 0}, {20, 5}});
  EXPECT_EQ(curves[0]->penStyle, PenCut);
  EXPECT_EQ(curves[0]->curveType, LineCurveType);
  ResetImportWork();

  // A circle of 7-degree steps: no single turn breaks it, but it may not head back.
  StartImportRun({100, 0});
  // The steps end at 51 * 7 = 357 degrees. With a break after every 91 degrees the curves end at
  // 91, 182, 273 and 357, which gives the four expected below.
  for (int k = 1; k <= 51; ++k) {
    double a = k * 7 * std::acos(-1.0) / 180;
    AddImportPoint({100 * std::cos(a), 100 * std::sin(a)}, PenPlot);
  }
  FlushImportRun(PenPlot);
  curves = ImportList();
  ASSERT_GE(curves.size(), 4u);
  for (Curve* c : curves) {
    auto pts = Points(c);
    // Both directions are subtracted the same way round, so the sign of their dot product shows
    // whether the curve's last segment heads back against its first.
    Point2D first = Subtract2D(pts[0], pts[1]);
    Point2D last = Subtract2D(pts[pts.size() - 2], pts.back());
    EXPECT_GE(Dot2D(first, last), 0);
  }
  // Each segment turns 7 degrees; the one from 91 to 98 degrees is the first whose direction
  // lies more than 90 degrees from the first segment's, so the first curve ends at 91.
  EXPECT_NEAR(Points(curves[0]).back().x, 100 * std::cos(91 * std::acos(-1.0) / 180), 1e-9);
  for (size_t i = 1; i < curves.size(); ++i) {
    // The break point is copied into both curves, so the ends match exactly and leave no gap to
    // close later.
    EXPECT_EQ(Points(curves[i - 1]).back().x, Points(curves[i]).front().x);
    EXPECT_EQ(Points(curves[i - 1]).back().y, Points(curves[i]).front().y);
  }
}

// A full run of 98 points has 96 turns of 0.86 degrees, about 82.5 in all, which stays under the
// 90 degrees that would break it for heading back. Only the full buffer splits it.
TEST_F(ImportRunsTest, LongRunsSplitAt98Points) {
  // Turns of 0.86 degrees, each point 0.11 mm off the chord of its neighbours: none thins.
  const double step = 0.015, radius = 1000;
  StartImportRun({radius, 0});
  for (int k = 1; k < 200; ++k)
    AddImportPoint({radius * std::cos(k * step), radius * std::sin(k * step)}, PenPlot);
  FlushImportRun(PenPlot);
  auto curves = ImportList();
  // The 200 points split as 0 to 97, 97 to 194 and 194 to 199. The two shared points bring the
  // sizes to 98 + 98 + 6 = 202.
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_EQ(Points(curves[0]).size(), 98u);
  EXPECT_EQ(Points(curves[1]).size(), 98u);
  EXPECT_EQ(Points(curves[2]).size(), 6u);
  EXPECT_EQ(Points(curves[0]).back().x, Points(curves[1]).front().x);
  EXPECT_EQ(Points(curves[1]).back().x, Points(curves[2]).front().x);
  ResetImportWork();

  // A straight run thins whenever it fills, so it stays one curve of its two ends.
  StartImportRun({0, 0});
  for (int k = 1; k <= 300; ++k)
    AddImportPoint({k * 1.0, 0}, PenPlot);
  FlushImportRun(PenPlot);
  curves = ImportList();
  ASSERT_EQ(curves.size(), 1u);
  ExpectPoints(curves[0], {{0, 0}, {300, 0}});
}

TEST_F(ImportRunsTest, CirclesAndArcsBecomePointRuns) {
  // The counts are for each half circle and grow with the radius: 29 points make 28 steps of about
  // 6.4 degrees, and 97 make 96 steps of 1.875.
  for (auto [radius, points] : {std::pair{50.0, 29u}, {1000.0, 97u}, {150.0, 44u}}) {
    Curve* circle = newCurvePtr(CircleCurveType, 0, PenCut, 0, 0, 0, 1, 0, nullptr);
    // A circle holds its centre in both end points, and the distances below are measured from
    // there.
    circle->startPoint = circle->endPoint = {10, 20};
    circle->setRadius(radius);
    AddImportCurve(circle);
    convertArcsToArrays(ImportCurves);
    auto curves = ImportList();
    ASSERT_EQ(curves.size(), 2u);
    for (int half = 0; half < 2; ++half) {
      auto pts = Points(curves[half]);
      ASSERT_EQ(pts.size(), points);
      EXPECT_EQ(curves[half]->penStyle, PenCut);
      EXPECT_EQ(curves[half]->outerSeam(), 0);
      // Both halves run from the right end of the diameter to the left, the upper one first, so
      // they do not follow each other head to tail.
      EXPECT_NEAR(pts.front().x, 10 + radius, 1e-9);
      EXPECT_NEAR(pts.back().x, 10 - radius, 1e-9);
      for (const auto& p : pts) {
        EXPECT_NEAR(std::hypot(p.x - 10, p.y - 20), radius, 1e-9);
        EXPECT_TRUE(half == 0 ? p.y >= 20 - 1e-9 : p.y <= 20 + 1e-9);
      }
    }
    ResetImportWork();
  }

  // A three-point arc spline from the HP-GL reader, in drawing coordinates.
  Curve* arc = newCurvePtr(SplineCurveType, 0, PenPlot, 0, 3, 1, 0, 0, nullptr);
  // The middle point (h, h), about (70.7, 70.7), puts all three points on a circle of radius 100
  // about the origin.
  double h = std::sqrt(0.5) * 100;
  for (Point2D p : {Point2D{100, 0}, {h, h}, {0, 100}})
    AddPtToLineCurve(arc->spline, p, true);
  arc->startPoint = {100, 0};
  arc->endPoint = {0, 100};
  AddImportCurve(arc);
  // This plain line must survive the conversion, and it shows that the links on both sides are
  // mended where the arc was replaced.
  AddImportCurve(Line({{0, 100}, {-50, 100}}));
  convertArcsToArrays(ImportCurves);
  auto curves = ImportList();
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0]->curveType, LineCurveType);
  EXPECT_EQ(curves[0]->next, curves[1]);
  EXPECT_EQ(curves[1]->prev, curves[0]);
  auto pts = Points(curves[0]);
  // More than three points shows that the arc was sampled along its length and not just copied
  // from its defining points.
  ASSERT_GT(pts.size(), 3u);
  EXPECT_NEAR(pts.front().x, 100, 1e-6);
  EXPECT_NEAR(pts.back().y, 100, 1e-6);
  for (const auto& p : pts)
    EXPECT_NEAR(std::hypot(p.x, p.y), 100, 0.01);
}

TEST_F(ImportRunsTest, FirstWaySeparatesSquaresAndCollectsLeftovers) {
  importSeparateShapes.set(1);
  importMaxGap.set(0.1);
  AddSquare(0, 0, 100);
  AddSquare(300, 0, 100);
  AddImportCurve(Line({{320, 50}, {380, 50}})); // inside the second square
  AddImportCurve(Line({{500, 50}, {600, 50}})); // outside both
  // The answer is queued before the build because the message comes up during that call.
  uitest::AnswerMessage("Some points were found outside closed panels (placed in blue panel)");
  // The result is true here, where a curve was left over, and false in the next test, where every
  // curve found a panel.
  EXPECT_TRUE(BuildPanelsV1("/data/DECK.IGL", 0));
  // The curves now belong to the panels, and TearDown frees them through NestList.
  EXPECT_EQ(ImportCurves, nullptr);
  auto panels = Panels();
  ASSERT_EQ(panels.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(panels[i]->panelKind, OrdinaryPanel);
    int outline = 0, inner = 0;
    for (Curve* c = panels[i]->firstCurve; c; c = c->next) {
      if (c->isOutline) {
        ++outline;
        EXPECT_EQ(c->contour, 0);
      } else {
        ++inner;
        EXPECT_EQ(c->contour, 1);
      }
    }
    EXPECT_GE(outline, 1);
    EXPECT_EQ(inner, i == 1 ? 1 : 0);
  }
  EXPECT_EQ(panels[2]->panelKind, BluePanel);
  EXPECT_EQ(panels[2]->colour, BluePanelColour);
  ASSERT_NE(panels[2]->firstCurve, nullptr);
  EXPECT_EQ(panels[2]->firstCurve->next, nullptr);
}

// The two pieces meet at (10, 50) and so form one contour. It goes into the panel uncut, keeping
// its start at x = -20 outside the outline, and nothing is left for a blue panel.
TEST_F(ImportRunsTest, FirstWayMovesAContourWholeWhenPartOfItIsInside) {
  importSeparateShapes.set(1);
  importMaxGap.set(0.1);
  importNameFromFile.set(1);
  AddSquare(0, 0, 100);
  // An internal line whose first piece starts outside the outline.
  AddImportCurve(Line({{-20, 50}, {10, 50}}));
  AddImportCurve(Line({{10, 50}, {50, 80}}));
  EXPECT_FALSE(BuildPanelsV1("/data/DECK.IGL", 0));
  auto panels = Panels();
  ASSERT_EQ(panels.size(), 1u);
  ASSERT_NE(panels[0]->name, nullptr);
  // The name is the file name without its directory and extension.
  EXPECT_EQ(*panels[0]->name, "DECK");
  std::vector<Curve*> inner;
  for (Curve* c = panels[0]->firstCurve; c; c = c->next)
    if (!c->isOutline) inner.push_back(c);
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0]->startPoint.x, -20);
  EXPECT_EQ(inner[1]->endPoint.y, 80);
  EXPECT_EQ(inner[0]->contour, inner[1]->contour);
}

TEST_F(ImportRunsTest, FirstWayWithoutSeparationMakesOneDrawingPanel) {
  importSeparateShapes.set(0);
  AddSquare(0, 0, 100);
  AddImportCurve(Line({{500, 50}, {600, 50}}));
  EXPECT_FALSE(BuildPanelsV1("X.IGL", 7));
  auto panels = Panels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0]->panelKind, BluePanel);
  // Kind and colour are separate: this panel has the blue kind but not the blue colour, which is
  // reserved for leftovers in the separating test.
  EXPECT_NE(panels[0]->colour, BluePanelColour);
  for (Curve* c = panels[0]->firstCurve; c; c = c->next) {
    EXPECT_EQ(c->isOutline, 0);
    EXPECT_EQ(c->outerSeam(), 0);
  }
}

TEST_F(ImportRunsTest, SecondWayThroughTheSharedSeparation) {
  AddSquare(0, 0, 100);
  AddSquare(300, 0, 100);
  AddImportCurve(Line({{20, 50}, {80, 50}}));
  BuildPanelsArgs args;
  args.separate = true;
  // Both flags start true so that the false values below prove the call sets them.
  bool blue = true, red = true;
  BuildPanelsV2(args, blue, red);
  EXPECT_FALSE(blue);
  EXPECT_FALSE(red);
  EXPECT_EQ(ImportCurves, nullptr);
  auto panels = Panels();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0]->panelKind, OrdinaryPanel);
}

// With a width of 5 the outline seam of 2 rises to 5, the 8 stays because the width is a minimum,
// and the inner curve keeps its 1. A width of 0 changes nothing. Panels count as new when they
// come after old in the list, and those in the blue or red colour are passed over.
TEST_F(ImportRunsTest, SeamWidthIsRaisedOnTheOutlinesOfNewPanelsOnly) {
  auto makePanel = [](int32_t colour) {
    Panel2D* p = NewPanel2D();
    p->colour = colour;
    Curve* a = Line({{0, 0}, {1, 0}});
    Curve* b = Line({{1, 0}, {0, 0}});
    Curve* inner = Line({{0, 0}, {0, 1}});
    a->isOutline = b->isOutline = 1;
    a->setOuterSeam(2);
    b->setOuterSeam(8);
    inner->setOuterSeam(1);
    a->next = b;
    b->prev = a;
    b->next = inner;
    inner->prev = b;
    p->firstCurve = a;
    AddPanelToList(p, false);
    return p;
  };
  Panel2D* old = makePanel(0x8000);
  Panel2D* fresh = makePanel(0x8000);
  Panel2D* blue = makePanel(BluePanelColour);
  Panel2D* red = makePanel(RedPanelColour);
  ApplyImportSeamWidth(old, 0);
  EXPECT_EQ(fresh->firstCurve->outerSeam(), 2);
  ApplyImportSeamWidth(old, 5);
  EXPECT_EQ(old->firstCurve->outerSeam(), 2);
  EXPECT_EQ(fresh->firstCurve->outerSeam(), 5);
  EXPECT_EQ(fresh->firstCurve->next->outerSeam(), 8);
  EXPECT_EQ(fresh->firstCurve->next->next->outerSeam(), 1);
  EXPECT_EQ(blue->firstCurve->outerSeam(), 2);
  EXPECT_EQ(red->firstCurve->outerSeam(), 2);
}

TEST_F(ImportRunsTest, NewPanelsTakeTheirLabel) {
  Panel2D* old = NewPanel2D();
  old->panelNumber = 3;
  AddPanelToList(old, false);
  for (int i = 0; i < 2; ++i) {
    Panel2D* p = NewPanel2D();
    p->panelNumber = 9;
    AddPanelToList(p, false);
  }
  struct Case {
    const char* label;
    PanelLabelStyle style;
    uint16_t number;
    const char* name; // nullptr: none
  } cases[] = {
      {"12", PanelLabelStyle::Number, 12, nullptr},
      {" 14 ", PanelLabelStyle::Number, 14, nullptr},
      {"abc", PanelLabelStyle::Number, 14, nullptr},
      {"70000", PanelLabelStyle::Number, 14, nullptr}, // no panel can hold it
      {"-5", PanelLabelStyle::Number, 14, nullptr},
      {"21MAIN", PanelLabelStyle::NumberAndName, 21, "MAIN"},
      {"JIB", PanelLabelStyle::NumberAndName, 21, "JIB"},
  };
  // The cases share the same panels and depend on their order: a label without a usable number
  // leaves the earlier one, so "abc" still shows 14 and "JIB" still shows 21.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    NumberNewPanels(old, c.label, c.style);
    EXPECT_EQ(old->panelNumber, 3);
    for (Panel2D* p = old->next; p; p = p->next) {
      EXPECT_EQ(p->panelNumber, c.number);
      // The name is compared only where the case gives one.
      if (c.name) {
        ASSERT_NE(p->name, nullptr);
        EXPECT_EQ(*p->name, c.name);
      }
    }
  }
}

TEST_F(ImportRunsTest, LargestClosedContourComesToTheFront) {
  Curve* list = nullptr;
  auto add = [&](Curve* c) {
    if (!list) {
      list = c;
    } else {
      // Curves go on at the end, so the winning contour starts out last and must really be moved.
      Curve* last = findLastCurve(list);
      last->next = c;
      c->prev = last;
    }
  };
  add(Line({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 0)); // closed, small
  add(Line({{0, 0}, {500, 0}, {500, 500}}, 1));      // open, large
  add(Line({{0, 0}, {100, 0}, {100, 100}}, 2));      // closed over two curves
  add(Line({{100, 100}, {0, 100}, {0, 0}}, 2));
  Curve* last = nullptr;
  int32_t contour = -1;
  // Contour 1 is the largest but open, so it cannot win. Contour 2 closes only when its two curves
  // are taken together, and its 100 by 100 square beats the small triangle of contour 0.
  ASSERT_TRUE(FrontLargestClosedContour(list, last, contour, 0.1));
  EXPECT_EQ(contour, 2);
  EXPECT_EQ(list->contour, 2);
  // On return, last is the final curve of the fronted contour, and the other contours follow it.
  EXPECT_EQ(list->next, last);
  EXPECT_EQ(last->next->contour, 0);
  // This list was never put on ImportCurves, so the fixture does not free it.
  KillCurveList(list);
}

} // namespace
