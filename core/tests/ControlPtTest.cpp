#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "core/ControlPt.h"
#include "core/ControlPtForms.h"
#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"

using platform::mrCancel;
using platform::mrNo;
using platform::mrYes;

namespace {

// The graph is 400 x 330 px with aspect 1 and offset 0.5: x 0..1 over 0..400 px, values
// 400 px per unit upwards from the value 0 line at y = 160.
constexpr IntRect Rect{0, 0, 400, 330};

// Screen (0,160) (100,140) (200,40) (300,140) (400,160): the middle point stands high, so
// the nearest point by distance and by x differ beside it.
const std::initializer_list<Point2D> Hill = {
    {0, 0}, {0.25, 0.05}, {0.5, 0.3}, {0.75, 0.05}, {1, 0}};

class ControlPtTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitView(&canvas, view);
    SetGraphView(view, Rect, 1, 0.5);
    MarkerRegion = {0, 0, 400, 330};
    TickStripRegion = {0, 0, 400, 10};
    SelectMode = 1;
    SelectedPt = -1;
  }
  void TearDown() override {
    CloseDragControlPt();
    KillDisplayList(&view);
    KillSpline(spline);
    FreePointArray(line);
    EditedProfile = nullptr;
    ProfileKind = ProfileSpline;
    SelectedPt = -1;
    SelectMode = 1;
    GraphView = nullptr;
    GraphRect = IntRect{};
    MarkerRegion = TickStripRegion = platform::ScreenRect{};
    SetDebugOn(false);
  }

  void EditSpline(std::initializer_list<Point2D> pts, int capacity = 0, bool shelf = false) {
    int n = static_cast<int>(pts.size());
    NewSpline(n, capacity > n ? capacity : n, spline, 0);
    int i = 0;
    for (const Point2D& p : pts)
      spline.points[i++] = p;
    spline.shelfFlag = shelf ? 1 : 0;
    FitSpline(spline);
    EditedProfile = &spline;
    ProfileKind = ProfileSpline;
  }
  void EditLine(std::initializer_list<Point2D> pts, int32_t kind = ProfileLine) {
    int n = static_cast<int>(pts.size());
    NewLine(n, n, line, 0);
    int i = 0;
    for (const Point2D& p : pts)
      line.points[i++] = p;
    EditedProfile = &line;
    ProfileKind = kind;
  }
  std::vector<Point2D> Points() const {
    return std::vector<Point2D>(EditedProfile->points,
                                EditedProfile->points + EditedProfile->count);
  }
  static void ExpectPoints(const std::vector<Point2D>& expected) {
    ASSERT_EQ(GetControlPtCount(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(GetControlPts()[i].x, expected[i].x, 1e-12) << "point " << i + 1;
      EXPECT_NEAR(GetControlPts()[i].y, expected[i].y, 1e-12) << "point " << i + 1;
    }
  }
  IntPoint At(const Point2D& p) {
    IntPoint s;
    WorldToScreen(&view, p, s);
    return s;
  }

  platform::Canvas canvas{400, 330};
  ViewRec view;
  SplineRec spline;
  LineArray line;
};

TEST_F(ControlPtTest, GraphViewPutsTheValueZeroLineBetweenTheMargins) {
  struct Case {
    double aspect, offset, originY, a22;
  } cases[] = {{1, 0, 310, 400}, {1, 1, 10, 400}, {0.5, 0.5, 160, 200}, {2, 0.25, 235, 800}};
  for (const Case& c : cases) {
    ViewRec v;
    v.rotated = 1;
    v.a12 = 3;
    SetGraphView(v, Rect, c.aspect, c.offset);
    EXPECT_EQ(GraphView, &v);
    EXPECT_DOUBLE_EQ(v.originY, c.originY) << c.offset;
    EXPECT_DOUBLE_EQ(v.a22, c.a22);
    EXPECT_EQ(v.a11, 400);
    EXPECT_EQ(v.scale, 400);
    EXPECT_EQ(v.originX, 0);
    EXPECT_EQ(v.rotated, 0);
    EXPECT_EQ(v.a12, 0);
    // The stored offset of a base line at that height gives the same view back.
    EXPECT_NEAR(ScreenYToGraphValue(static_cast<int>(c.originY)), c.offset, 1e-12);
  }
  EXPECT_EQ(ScreenYToGraphValue(400), 0);
  EXPECT_EQ(ScreenYToGraphValue(-50), 1);
  GraphRect = IntRect{0, 0, 400, 30}; // no room between the margins
  EXPECT_EQ(ScreenYToGraphValue(5), 0);
}

TEST_F(ControlPtTest, SelectNearestByDistanceOrByXWithinTheAllowedPoints) {
  EditSpline(Hill);
  struct Case {
    IntPoint at;
    bool byDistance, withEnds;
    int32_t mode, expected;
  } cases[] = {
      {{160, 140}, true, false, 1, 2},  // point 2 is 60 px away, point 3 107 px
      {{160, 140}, false, false, 1, 3}, // by x point 3 is nearer
      {{160, 325}, true, false, 1, 3},  // below the bottom margin only x counts
      {{150, 200}, false, false, 1, 2}, // equally far in x: the first wins
      {{10, 158}, true, false, 1, 2},   // the ends are not candidates
      {{10, 158}, true, true, 1, 1},
      {{395, 160}, true, true, 1, 5},
      {{395, 160}, true, false, 1, 4},
      {{240, 100}, true, false, 2, 3}, // segment midpoints (50,150) (150,90) (250,90) (350,150)
      {{390, 160}, true, false, 2, 4},
  };
  for (const Case& c : cases) {
    SelectMode = c.mode;
    SelectedPt = -1;
    EXPECT_TRUE(SelectNearestControlPt(c.at, c.byDistance, c.withEnds));
    EXPECT_EQ(SelectedPt, c.expected) << c.at.x << "," << c.at.y;
    EXPECT_FALSE(SelectNearestControlPt(c.at, c.byDistance, c.withEnds)) << "unchanged";
  }
}

TEST_F(ControlPtTest, TheStartHandleOfAShelfIsChosenAlongItsTangentOnly) {
  EditSpline({{0, 0}, {0.2, 0.1}, {0.6, 0.15}, {1, 0}}, 0, true);
  spline.shelfSlope = 1.2;
  // 1.2 times the second value above the first point, along the slope: (0.1, 0.12).
  Point2D handle = GetControlPt(0);
  EXPECT_NEAR(handle.x, 0.1, 1e-12);
  EXPECT_NEAR(handle.y, 0.12, 1e-12);
  IntPoint h = At(handle); // (40, 112); the first point is at (0, 160)
  ASSERT_EQ(h.x, 40);
  ASSERT_EQ(h.y, 112);
  EXPECT_TRUE(SelectNearestControlPt({22, 138}, true, true));
  EXPECT_EQ(SelectedPt, 0);
  EXPECT_TRUE(SelectNearestControlPt({3, 157}, true, true)); // too near the first point
  EXPECT_EQ(SelectedPt, 1);
  EXPECT_TRUE(SelectNearestControlPt({31, 112}, true, true)); // 7 px off the tangent
  EXPECT_NE(SelectedPt, 0);
  // Without the shelf there is no handle.
  spline.shelfFlag = 0;
  EXPECT_TRUE(SelectNearestControlPt({22, 138}, true, true));
  EXPECT_NE(SelectedPt, 0);
}

TEST_F(ControlPtTest, SelectNextWrapsAroundTheAllowedRange) {
  EditSpline(Hill);
  struct Case {
    bool shelf;
    int32_t from;
    bool forward, withFirst, withLast;
    int32_t expected;
  } cases[] = {
      {false, 4, true, false, false, 2}, {false, 2, false, false, false, 4},
      {false, 3, true, false, false, 4}, {false, 5, true, true, true, 1},
      {false, 1, false, true, true, 5},  {false, -1, true, false, false, 2},
      {true, 5, true, true, true, 0},    {true, 0, false, true, true, 5},
      {true, 1, false, true, false, 0},  {true, 2, false, false, true, 5},
  };
  for (const Case& c : cases) {
    spline.shelfFlag = c.shelf ? 1 : 0;
    SelectedPt = c.from;
    EXPECT_TRUE(SelectNextControlPt(c.forward, c.withFirst, c.withLast));
    EXPECT_EQ(SelectedPt, c.expected) << "from " << c.from << (c.shelf ? " shelf" : "");
  }
  KillSpline(spline);
  EditSpline({{0, 0}, {1, 0}});
  SelectedPt = 1;
  EXPECT_FALSE(SelectNextControlPt(true, false, false)); // no inner point to go to
  EXPECT_EQ(SelectedPt, 1);
}

TEST_F(ControlPtTest, NearTheMarkerWithinNinePixels) {
  EditSpline(Hill);
  IntPoint offset;
  EXPECT_FALSE(NearControlPt({200, 40}, offset)); // nothing selected
  SelectedPt = 3;                                 // at (200, 40)
  EXPECT_TRUE(NearControlPt({209, 31}, offset));
  EXPECT_EQ(offset.x, 9);
  EXPECT_EQ(offset.y, -9);
  EXPECT_FALSE(NearControlPt({210, 40}, offset));
  EXPECT_FALSE(NearControlPt({200, 50}, offset));
  IntPoint s;
  ASSERT_TRUE(ControlPtToScreen(s));
  EXPECT_EQ(s.x, 200);
  EXPECT_EQ(s.y, 40);
  SelectMode = 2; // the marker sits halfway to point 4, at (250, 90)
  EXPECT_TRUE(NearControlPt({250, 90}, offset));
  EXPECT_FALSE(NearControlPt({200, 40}, offset));
}

TEST_F(ControlPtTest, DragSlidesAPointAlongTheSplineKeepingOrderAndSpacing) {
  EditSpline(Hill);
  double along = vToCoord(spline, 0.6);
  SelectedPt = 3;
  ASSERT_TRUE(DragControlPt({240, 0}, false));
  ExpectPoints({{0, 0}, {0.25, 0.05}, {0.6, along}, {0.75, 0.05}, {1, 0}});

  std::vector<Point2D> before = Points();
  ASSERT_FALSE(DragControlPt({298, 0}, false)); // x 0.745: within 0.01 of point 4
  ExpectPoints(before);

  // Past a neighbour the point takes its place in the order and the selection follows it.
  FitSpline(spline);
  double past = vToCoord(spline, 0.7);
  SelectedPt = 2;
  ASSERT_TRUE(DragControlPt({280, 0}, false));
  EXPECT_EQ(SelectedPt, 3);
  ExpectPoints({{0, 0}, {0.6, along}, {0.7, past}, {0.75, 0.05}, {1, 0}});
}

TEST_F(ControlPtTest, DragRefusesTheLastPointTheHandleAndAFixedFirstPoint) {
  EditSpline(Hill, 0, true);
  std::vector<Point2D> before = Points();
  for (int32_t selected : {5, 0, 1, -1}) {
    SelectedPt = selected;
    EXPECT_FALSE(DragControlPt({120, 0}, false)) << selected;
    if (selected != 1) {
      EXPECT_FALSE(DragControlPt({120, 0}, true)) << selected;
    }
  }
  ExpectPoints(before);
}

TEST_F(ControlPtTest, AMovableFirstPointStaysBetweenMinus005AndZero) {
  // Line values stay as they are, so the negative start value shows the clamp to 0.
  EditLine({{0, -0.1}, {0.25, 0.05}, {0.5, 0.3}, {1, 0.1}});
  struct Case {
    int screenX;
    double x;
  } cases[] = {{120, 0}, {-80, -0.05}, {-8, -0.02}};
  for (const Case& c : cases) {
    SelectedPt = 1;
    ASSERT_TRUE(DragControlPt({c.screenX, 0}, true)) << c.screenX;
    EXPECT_NEAR(GetControlPt(1).x, c.x, 1e-12) << c.screenX;
    EXPECT_EQ(GetControlPt(1).y, 0);
  }
  // With a second point close to 0 the first stays 0.01 before it, within the limits.
  line.points[1].x = 0.03;
  SelectedPt = 1;
  ASSERT_TRUE(DragControlPt({100, 0}, true));
  EXPECT_NEAR(GetControlPt(1).x, 0, 1e-12);
  line.points[1].x = 0.005;
  ASSERT_TRUE(DragControlPt({100, 0}, true));
  EXPECT_NEAR(GetControlPt(1).x, -0.005, 1e-12);
  // An inner line point takes the x and keeps its value.
  SelectedPt = 3;
  ASSERT_TRUE(DragControlPt({280, 0}, false));
  EXPECT_NEAR(GetControlPt(3).x, 0.7, 1e-12);
  EXPECT_EQ(GetControlPt(3).y, 0.3);
}

TEST_F(ControlPtTest, AddTakesTheSplineValueAndRefusesANearPoint) {
  EditSpline(Hill);
  EXPECT_FALSE(AddControlPt({202, 0})); // x 0.505, next to point 3
  EXPECT_EQ(GetControlPtCount(), 5);
  EXPECT_TRUE(uitest::Shown().empty());

  double value = vToCoord(spline, 0.375);
  ASSERT_TRUE(AddControlPt({150, 0})); // a full profile grows by 10 points
  EXPECT_EQ(SelectedPt, 3);
  EXPECT_EQ(spline.capacity, 15);
  EXPECT_GE(spline.coefBytes, static_cast<int32_t>(15 * sizeof(SplineSegment)));
  ExpectPoints({{0, 0}, {0.25, 0.05}, {0.375, value}, {0.5, 0.3}, {0.75, 0.05}, {1, 0}});
  FitSpline(spline); // the grown coefficient array takes the longer fit
  EXPECT_NEAR(vToCoord(spline, 0.375), value, 1e-12);
}

TEST_F(ControlPtTest, AddToALineInterpolatesItsNeighbours) {
  EditLine(Hill);
  ASSERT_TRUE(AddControlPt({150, 0}));
  EXPECT_EQ(SelectedPt, 3);
  EXPECT_EQ(line.capacity, 15);
  EXPECT_NEAR(GetControlPt(3).x, 0.375, 1e-12);
  EXPECT_NEAR(GetControlPt(3).y, 0.175, 1e-12);
  // Neighbours less than 0.001 apart give no slope: the point keeps its left neighbour's.
  FreePointArray(line);
  EditLine({{0, 0}, {0.4996, 0.2}, {0.5004, 0.4}, {1, 0}});
  ASSERT_TRUE(AddControlPt({200, 0}));
  EXPECT_EQ(SelectedPt, 3);
  EXPECT_EQ(GetControlPt(3).y, 0.2);
}

TEST_F(ControlPtTest, AddOutsideAsksAndOnlyYesAddsIt) {
  EditLine({{0.1, 0.2}, {0.5, 0.3}, {1, 0.1}});
  struct Case {
    int screenX;
    int answer;
    bool added;
    int32_t index;
  } cases[] = {{440, mrNo, false, 0}, {440, mrYes, true, 4}, {0, mrYes, true, 1}};
  for (const Case& c : cases) {
    uitest::ResetModalDriver();
    int32_t count = GetControlPtCount();
    uitest::AnswerMessage("Add outside?", c.answer);
    EXPECT_EQ(AddControlPt({c.screenX, 0}), c.added) << c.screenX;
    ASSERT_EQ(uitest::ShownMessages(), std::vector<std::string>{"Add outside?"});
    EXPECT_EQ(GetControlPtCount(), count + (c.added ? 1 : 0));
    if (c.added) {
      EXPECT_EQ(SelectedPt, c.index);
      EXPECT_NEAR(GetControlPt(c.index).x, c.screenX / 400.0, 1e-12);
    }
  }
  // A spline profile is asked too, but keeps its ends.
  KillSpline(spline);
  EditSpline(Hill);
  uitest::ResetModalDriver();
  uitest::AnswerMessage("Add outside?", mrYes);
  EXPECT_FALSE(AddControlPt({440, 0}));
  EXPECT_EQ(uitest::ShownMessages().size(), 1u);
  EXPECT_EQ(GetControlPtCount(), 5);
}

TEST_F(ControlPtTest, AddToAFullProfileOfAnotherKindIsReported) {
  EditLine(Hill);
  ProfileKind = 3;
  uitest::AnswerMessage("1 in AddControlPt", mrCancel);
  EXPECT_FALSE(AddControlPt({150, 0}));
  EXPECT_EQ(GetControlPtCount(), 5);
}

TEST_F(ControlPtTest, DeleteRefusesTheHandleTheEndsAndATwoPointProfile) {
  EditSpline(Hill, 0, true);
  std::vector<Point2D> before = Points();
  for (int32_t selected : {0, 1, 5, -1, 6}) {
    SelectedPt = selected;
    EXPECT_FALSE(DeleteControlPt()) << selected;
  }
  ExpectPoints(before);
  SelectedPt = 3;
  ASSERT_TRUE(DeleteControlPt());
  ExpectPoints({{0, 0}, {0.25, 0.05}, {0.75, 0.05}, {1, 0}});
  EditLine({{0, 0}, {1, 0.5}});
  SelectedPt = 2;
  EXPECT_FALSE(DeleteControlPt());
  EXPECT_EQ(GetControlPtCount(), 2);
}

// Arc profiles keep their arc records where spline profiles keep break flags; the point
// edits must not shift those records as flags while the diagnostics are on.
TEST_F(ControlPtTest, EditingAnArcProfileWithDiagnosticsLeavesItsArcRecordsWhole) {
  NewSpline(4, 8, spline, 0);
  const Point2D pts[] = {{0, 0}, {0.3, 0.18}, {0.7, 0.18}, {1, 0}};
  std::memcpy(spline.points, pts, sizeof pts);
  NewSplineExtra(spline, static_cast<int32_t>(8 * sizeof(SplineSegment)));
  // One circle, above its centre, close to the one through (0,0), (0.5,0.25) and (1,0); its
  // centre is off the round number so that every byte of the records counts.
  const double cx = 0.5 + 1e-3 / 3, cy = -0.375, r = 0.625;
  auto onArc = [&](double x) { return cy + std::sqrt(r * r - (x - cx) * (x - cx)); };
  SplineSegment* arcs = ArcSegments(spline);
  for (int i = 0; i < 8; ++i)
    arcs[i].arc = ArcCoefs{cx, cy, r, 0.1 * i, -0.2 * i, 0};
  const std::vector<uint8_t> records = *spline.extra;
  EditedProfile = &spline;
  ProfileKind = ProfileArcs;
  SetDebugOn(true);

  ASSERT_TRUE(AddControlPt({200, 0}));
  EXPECT_EQ(SelectedPt, 3);
  EXPECT_NEAR(GetControlPt(3).y, onArc(0.5), 1e-12);
  SelectedPt = 2;
  ASSERT_TRUE(DragControlPt({340, 0}, false)); // past two points
  EXPECT_EQ(SelectedPt, 4);
  EXPECT_NEAR(GetControlPt(4).y, onArc(0.85), 1e-12);
  ASSERT_TRUE(DeleteControlPt());
  EXPECT_EQ(GetControlPtCount(), 4);
  EXPECT_EQ(std::memcmp(spline.extra->data(), records.data(), records.size()), 0);
}

TEST_F(ControlPtTest, ScaleFromTheSavedCopyWithOrWithoutTheEnds) {
  EditLine({{0, 0.1}, {0.25, 0.05}, {0.5, 0.3}, {0.75, 0.05}, {1, 0.2}});
  SelectedPt = 3;
  OpenDragControlPt();
  ASSERT_NE(SavedPts, nullptr);
  for (int repeat = 0; repeat < 2; ++repeat) { // from the copy: nothing compounds
    ScaleControlPts(false, 0.6);
    ExpectPoints({{0, 0.1}, {0.25, 0.1}, {0.5, 0.6}, {0.75, 0.1}, {1, 0.2}});
  }
  ScaleControlPts(true, 0.6);
  ExpectPoints({{0, 0.2}, {0.25, 0.1}, {0.5, 0.6}, {0.75, 0.1}, {1, 0.4}});

  uitest::AnswerMessage("1 in OpenDragControlPt", mrCancel);
  OpenDragControlPt(); // a copy still open is reported and taken afresh
  EXPECT_EQ(SavedPts[0].y, 0.2);
  CloseDragControlPt();
  EXPECT_EQ(SavedPts, nullptr);

  // Nothing without a copy, or when the saved value is within 0.0001 of 0.
  std::vector<Point2D> before = Points();
  ScaleControlPts(true, 5);
  line.points[1].y = 0.0001;
  before[1].y = 0.0001;
  SelectedPt = 2;
  OpenDragControlPt();
  ScaleControlPts(true, 5);
  ExpectPoints(before);
}

TEST_F(ControlPtTest, TypedValuesAtTheEndsFollowTheirFlags) {
  struct Case {
    int32_t selected;
    double x, value;
    bool setX, allowEnds, withEnds, accepted;
  } cases[] = {
      {5, 1, 0.5, true, false, true, false},    {5, 1.1, 0.5, true, true, false, true},
      {5, 1, 0.5, false, true, false, false},   {5, 1, 0.5, false, false, true, true},
      {1, 0.02, 0.5, false, true, true, false}, {1, 0.00002, 0.5, true, true, true, false},
      {1, -0.03, 0.5, true, true, false, true}, {1, 0, 0.5, false, false, true, true},
      {3, 0.4, 0.5, false, false, false, true},
  };
  for (const Case& c : cases) {
    KillSpline(spline);
    FreePointArray(line);
    EditLine(Hill);
    SelectedPt = c.selected;
    std::vector<Point2D> before = Points();
    EXPECT_EQ(SetControlPtValue(c.x, c.value, c.setX, c.allowEnds, c.withEnds, false), c.accepted)
        << c.selected << " x " << c.x;
    if (c.accepted) before[c.selected - 1] = Point2D{c.x, c.value};
    ExpectPoints(before);
  }
}

TEST_F(ControlPtTest, TypedXOnASplineKeepsTheSpacingAndTakesTheSplineValue) {
  EditSpline(Hill, 0, true);
  SelectedPt = 0; // the handle's typed x is the shelf's slope
  EXPECT_TRUE(SetControlPtValue(2.5, 9, true, false, false, false));
  EXPECT_EQ(spline.shelfSlope, 2.5);

  spline.shelfFlag = 0;
  FitSpline(spline);
  std::vector<Point2D> before = Points();
  SelectedPt = 3;
  EXPECT_FALSE(SetControlPtValue(0.745, 0.5, true, false, false, false));
  EXPECT_FALSE(SetControlPtValue(1.2, 0.5, true, false, false, false));
  ExpectPoints(before);
  double along = vToCoord(spline, 0.6);
  EXPECT_TRUE(SetControlPtValue(0.6, 0.9, true, false, false, false));
  ExpectPoints({{0, 0}, {0.25, 0.05}, {0.6, along}, {0.75, 0.05}, {1, 0}});
}

TEST_F(ControlPtTest, TypedValueWithScaleScalesAllOrSetsAZeroPointAlone) {
  EditLine({{0, 0.1}, {0.25, 0}, {0.5, 0.3}, {0.75, 0.05}, {1, 0.2}});
  SelectedPt = 3;
  ASSERT_TRUE(SetControlPtValue(0.5, 0.6, false, false, false, true));
  ExpectPoints({{0, 0.1}, {0.25, 0}, {0.5, 0.6}, {0.75, 0.1}, {1, 0.2}});
  EXPECT_EQ(SavedPts, nullptr);
  SelectedPt = 2;
  ASSERT_TRUE(SetControlPtValue(0.25, 0.4, false, false, false, true));
  ExpectPoints({{0, 0.1}, {0.25, 0.4}, {0.5, 0.6}, {0.75, 0.1}, {1, 0.2}});
}

struct Item {
  bool line;
  double x, y;
};

std::vector<Item> Items(const ViewRec& v) {
  std::vector<Item> items;
  for (int32_t i = 0; i < v.displayList->count; ++i) {
    const DisplayItem& d = v.displayList->items[i];
    items.push_back({d.isLine != 0, d.world.x, d.world.y});
  }
  return items;
}

TEST_F(ControlPtTest, AStraightProfileIsDrawnClosedWithItsMarks) {
  EditLine({{0, 0.1}, {0.5, 0.005}, {1, 0.2}});
  CurveProfileToDisplayList(line, false, 2, &view);
  const double t = 3.0 / 400; // 3 px in values
  // The first point is marked from the base line; the selected point lies 2 px from it and
  // gets a tick across it; the last and first values are joined down to the base line.
  std::vector<Item> expected = {{false, 0, 0.1}, {false, 0, 0},       {true, 0, 0.1},
                                {false, 0, 0.1}, {true, 0.5, 0.005},  {false, 0.5, t},
                                {true, 0.5, -t}, {false, 0.5, 0.005}, {true, 1, 0.2},
                                {true, 1, 0},    {false, 0, 0},       {true, 0, 0.1}};
  std::vector<Item> items = Items(view);
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].line, expected[i].line) << i;
    EXPECT_NEAR(items[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(items[i].y, expected[i].y, 1e-12) << i;
  }
  // With ticks every point but the last is marked; a value 3 px off the line has a mark up.
  line.points[1].y = 0.0076;
  CurveProfileToDisplayList(line, true, -1, &view);
  items = Items(view);
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items[5].y, 0);
  EXPECT_EQ(items[6].y, 0.0076);
}

TEST_F(ControlPtTest, SplineSpansAreSampledFortyStepsPerUnitAndTheShelfInSeven) {
  EditSpline({{0, 0}, {0.2, 0.1}, {0.6, 0.15}, {0.62, 0.12}, {1, 0}}, 0, true);
  struct Case {
    bool straight;
    size_t items;
  } cases[] = {
      // move, first mark (3), 6 shelf samples; 15, 0 (2 steps at least: 1 sample) and 14
      // samples after the lines to points 2, 3 and 4; the line to point 5.
      {false, 1 + 3 + 6 + 1 + 15 + 1 + 1 + 1 + 14 + 1},
      {true, 1 + 3 + 1 + 1 + 1 + 1},
  };
  for (const Case& c : cases) {
    CurveProfileToDisplayList(spline, false, c.straight, -1, &view);
    std::vector<Item> items = Items(view);
    EXPECT_EQ(items.size(), c.items);
    for (const Item& it : items) {
      EXPECT_TRUE(it.line || it.x == 0);
      if (it.x > 0 && it.x < 1) {
        EXPECT_NEAR(it.y, vToCoord(spline, it.x), 1e-12) << it.x;
      }
    }
  }
}

TEST_F(ControlPtTest, SampledSpansGiveTheValuesOfVToCoord) {
  // Curves of 2 to 60 points, evenly and unevenly spaced, with a shelf, with points closer
  // than a step, one out of order: each sample between the points is the spline's value to
  // the last bit, so that the graph is the one a reading point by point would draw.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int curve = 0; curve < 200; ++curve) {
    int n = 2 + curve % 59;
    std::vector<Point2D> pts(n);
    for (int i = 0; i < n; ++i) {
      double x = curve % 2 ? double(i) / (n - 1) : (i + 0.8 * unit(random)) / n;
      pts[i] = {i == 0 ? -0.05 * unit(random) : x, unit(random) - 0.3};
    }
    pts[n - 1].x = 1;
    if (curve % 13 == 6 && n > 4) std::swap(pts[2].x, pts[3].x);
    KillSpline(spline);
    NewSpline(n, n, spline, 0);
    std::copy(pts.begin(), pts.end(), spline.points);
    spline.shelfFlag = n >= 3 && curve % 3 == 0;
    spline.shelfSlope = 1.5;
    FitSpline(spline);
    CurveProfileToDisplayList(spline, curve % 4 == 0, false, 1 + curve % n, &view);
    int samples = 0;
    for (const Item& it : Items(view)) {
      bool atPoint =
          std::any_of(pts.begin(), pts.end(), [&](const Point2D& p) { return p.x == it.x; });
      if (atPoint) continue;
      ++samples;
      double want = vToCoord(spline, it.x);
      ASSERT_EQ(std::memcmp(&it.y, &want, sizeof want), 0)
          << "curve " << curve << " of " << n << " at " << it.x;
    }
    // Out of order, a sample may fall on a point and is not told apart.
    EXPECT_GE(samples, curve % 13 == 6 ? n / 2 : n - 1) << "curve " << curve;
  }
}

// Pixels of the colour within rMin..rMax of the centre; `outside` counts the others.
int CountPixels(const platform::Canvas& c, uint32_t colour, double cx, double cy, double rMin,
                double rMax, int& outside) {
  int inside = 0;
  outside = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (c.Pixel(x, y) == colour) {
        double r = std::hypot(x - cx, y - cy);
        (r >= rMin && r <= rMax ? inside : outside)++;
      }
  return inside;
}

TEST_F(ControlPtTest, TheMarkerIsACircleOrATickThatErasesItself) {
  EditSpline(Hill);
  const QImage blank = platform::CanvasImage(canvas).copy();
  DrawControlPtMarker(true); // nothing selected
  EXPECT_EQ(platform::CanvasImage(canvas), blank);

  SelectedPt = 3; // at (200, 40)
  canvas.SetPenColor(0x123456);
  DrawControlPtMarker(true);
  int outside = 0;
  EXPECT_GT(CountPixels(canvas, HighlightMarkerColour, 199.5, 39.5, 9, 11, outside), 40);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(canvas.PenColor(), 0x123456u);
  EXPECT_FALSE(canvas.HasClip());
  DrawControlPtMarker(false);
  EXPECT_EQ(CountPixels(canvas, HighlightMarkerColour, 200, 40, 0, 1000, outside), 0);
  EXPECT_GT(CountPixels(canvas, Pref9825.get(), 199.5, 39.5, 9, 11, outside), 40);

  // Mode 0: a tick in the strip at the top, above the point; without highlight it is gone.
  SelectMode = 0;
  ClearGraph();
  EXPECT_EQ(canvas.Pixel(5, 5), GraphFaceColour);
  EXPECT_EQ(canvas.Pixel(5, 10), 0xFFFFFFu);
  const QImage strip = platform::CanvasImage(canvas).copy();
  DrawControlPtMarker(true);
  EXPECT_EQ(canvas.Pixel(200, 0), HighlightMarkerColour);
  EXPECT_EQ(canvas.Pixel(200, 9), HighlightMarkerColour);
  EXPECT_EQ(canvas.Pixel(200, 10), 0xFFFFFFu);
  DrawControlPtMarker(false);
  EXPECT_EQ(platform::CanvasImage(canvas), strip);
}

TEST_F(ControlPtTest, KeepGraphInRectShiftsTheLowestThenTheHighestPoint) {
  struct Case {
    double offset, low, high, originY;
    bool moved;
  } cases[] = {
      {0.5, -0.1, 0.3, 160, false}, // (200, 200) .. (200, 40): inside
      {0, -0.1, 0.2, 270, true},    // lowest at 350 comes up to 310
      {0.5, 0.1, 0.5, 210, true},   // highest at -40 comes down to 10
      {0.5, -0.5, 0.5, 210, true},  // too tall: the highest wins
      {0.5, 0.8, 0.9, 310, true},   // the base line itself stays within the margins
  };
  for (const Case& c : cases) {
    FreePointArray(line);
    EditLine({{0, 0}, {0.3, c.low}, {0.6, c.high}, {1, 0}});
    SetGraphView(view, Rect, 1, c.offset);
    EXPECT_EQ(KeepGraphInRect(), c.moved) << c.low << " " << c.high;
    EXPECT_DOUBLE_EQ(view.originY, c.originY) << c.low << " " << c.high;
  }
}

// The graph as a host embeds it, driven by the mouse and the keys.
class ProfileGraphTest : public ControlPtTest {
protected:
  void SetUp() override {
    ControlPtTest::SetUp();
    graph.resize(400, 330);
  }
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(x, y), QPointF(x, y), button, held, mods);
    QApplication::sendEvent(&graph, &event);
  }
  TprofileGraph graph;
};

TEST_F(ProfileGraphTest, SelectDragAndReleaseRefitTheSpline) {
  EditSpline(Hill);
  graph.StartEditing(&spline, ProfileSpline, 1, 0.5, 4);
  EXPECT_EQ(GraphView, &graph.view);
  EXPECT_EQ(graph.canvas.Pixel(200, 40), 0u); // the profile passes through point 3
  EXPECT_EQ(graph.grab().toImage().convertToFormat(QImage::Format_RGB32),
            platform::CanvasImage(graph.canvas).convertToFormat(QImage::Format_RGB32));

  int changes = 0;
  graph.onChange = [&] { ++changes; };
  Mouse(QEvent::MouseButtonPress, 103, 143); // picks point 2 and grabs it 3 px off
  EXPECT_EQ(SelectedPt, 2);
  EXPECT_NE(SavedPts, nullptr);
  Mouse(QEvent::MouseMove, 123, 143);
  Mouse(QEvent::MouseButtonRelease, 123, 143);
  EXPECT_EQ(SavedPts, nullptr);
  EXPECT_EQ(changes, 1);
  EXPECT_NEAR(GetControlPt(2).x, 0.3, 1e-12);
  EXPECT_NEAR(vToCoord(spline, 0.3), GetControlPt(2).y, 1e-12); // refitted through it

  Mouse(QEvent::MouseButtonPress, 399, 160); // the last point may not be picked
  Mouse(QEvent::MouseButtonRelease, 399, 160);
  EXPECT_EQ(SelectedPt, 4);
  uitest::PressKey(&graph, Qt::Key_Right);
  EXPECT_EQ(SelectedPt, 2);
  uitest::PressKey(&graph, Qt::Key_Delete);
  EXPECT_EQ(GetControlPtCount(), 4);
  EXPECT_EQ(changes, 2);
}

TEST_F(ProfileGraphTest, RightClickAddsAndShiftDragScales) {
  EditLine({{0.1, 0.2}, {0.5, 0.3}, {1, 0.1}});
  graph.StartEditing(&line, ProfileLine, 1, 0.5);
  uitest::AnswerMessage("Add outside?", mrNo);
  Mouse(QEvent::MouseButtonPress, 440, 100, Qt::RightButton);
  EXPECT_EQ(GetControlPtCount(), 3);
  uitest::AnswerMessage("Add outside?", mrYes);
  Mouse(QEvent::MouseButtonPress, 0, 100, Qt::RightButton);
  EXPECT_EQ(GetControlPtCount(), 4);
  EXPECT_EQ(SelectedPt, 1);
  Mouse(QEvent::MouseButtonPress, 300, 100, Qt::RightButton); // x 0.75: no question
  EXPECT_EQ(SelectedPt, 4);
  EXPECT_NEAR(GetControlPt(4).y, 0.2, 1e-12);

  Mouse(QEvent::MouseButtonPress, 10, 0, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseMove, 10, 0, Qt::LeftButton, Qt::ShiftModifier); // value 0.4: twice
  Mouse(QEvent::MouseButtonRelease, 10, 0);
  ExpectPoints({{0, 0.2}, {0.1, 0.4}, {0.5, 0.6}, {0.75, 0.4}, {1, 0.1}});
  EXPECT_EQ(SavedPts, nullptr);
  EXPECT_TRUE(graph.TypeValue(0.75, 0.5, false, false));
  EXPECT_EQ(GetControlPt(4).y, 0.5);
}

} // namespace
