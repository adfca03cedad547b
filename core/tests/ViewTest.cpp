/*
 * Checks how a view maps world points to the screen and back, how it zooms, fits and snaps, and
 * how its display list records, grows, copies and redraws. Tests of the bare transform use a view
 * without a canvas, while drawing tests paint on a small canvas and read its pixels. The mouse
 * position and two mode switches are program-wide values that the view functions read, so the
 * fixture resets them before and after its tests. Where a call is expected to show a message, its
 * answer is set up first. Random points come from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/Messages.h"
#include "core/Polygons.h"
#include "core/View.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"

namespace {

// Resets the view unit's program-wide settings around each test.
class ViewTest : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    // Frees the list a test has left in the fixture's view. Views that a test declares for itself
    // are not covered and need their own KillDisplayList.
    KillDisplayList(&view);
    Reset();
  }
  // These values outlive a test: a mouse point or a centred box left set would change the zoom
  // results of whichever test runs next.
  static void Reset() {
    LastMousePoint = IntPoint{};
    CentredZoomBox = false;
    NestTwoDocuments = false;
  }
  ViewRec view;
};

// Returns the screen point by value, so that a conversion can stand inside an expectation or be
// passed straight on to ScreenToWorld.
IntPoint Screen(const ViewRec& v, Point2D p) {
  IntPoint s;
  WorldToScreen(&v, p, s);
  return s;
}

// The limits lie two inside the 32-bit range: 2147483646 still fits an int32_t, yet comes back as
// 2147483645. Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Infinity takes the limit
// and a NaN gives 0.
TEST(ViewClamp, RoundsTiesToEvenWithinTheScreenLimits) {
  struct Case {
    double value;
    int32_t screen;
  } cases[] = {{1e12, 2147483645},
               {-1e12, -2147483645},
               {2147483646.0, 2147483645},
               {-2147483647.0, -2147483645},
               {0.5, 0},
               {1.5, 2},
               {2.5, 2},
               {-0.5, 0},
               {-1.5, -2},
               {2147483644.5, 2147483644},
               {3.49, 3},
               {std::numeric_limits<double>::infinity(), 2147483645},
               {std::nan(""), 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ClampToScreen(c.value), c.screen) << c.value;

  ViewRec v;
  InitView(nullptr, v);
  // The same limit has to hold through WorldToScreen, not just in the bare clamp.
  EXPECT_EQ(Screen(v, {1e12, 0}).x, 2147483645);
}

TEST_F(ViewTest, WorldScreenRoundTrips) {
  InitView(nullptr, view);
  // With scale 2 and origin 100, world (10, 20) lands on x = 100 + 2 * 10 = 120 and y = 100 - 2 *
  // 20 = 60.
  view.a11 = view.a22 = 2;
  view.originX = view.originY = 100;
  IntPoint s = Screen(view, {10, 20});
  EXPECT_EQ(s.x, 120);
  EXPECT_EQ(s.y, 60); // world y points up the screen
  Point2D w;
  ScreenToWorld(&view, s, w);
  // Rounding to whole pixels loses up to half a pixel, which at scale 2 is 0.25 world units.
  EXPECT_NEAR(w.x, 10, 0.25);
  EXPECT_NEAR(w.y, 20, 0.25);

  // Rotated by 30 degrees at scale 3; points come back to within half a pixel.
  view.rotated = 1;
  double c = 3 * std::cos(M_PI / 6), sn = 3 * std::sin(M_PI / 6);
  view.a11 = c, view.a12 = -sn, view.a21 = sn, view.a22 = c;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-500, 500);
  for (int i = 0; i < 50; ++i) {
    Point2D p{u(rng), u(rng)};
    ScreenToWorld(&view, Screen(view, p), w);
    // Each screen coordinate may be half a pixel off, so the distance is at most 0.5 * sqrt(2)
    // pixels; divided by the scale of 3 that is about 0.236 world units.
    EXPECT_LE(std::hypot(w.x - p.x, w.y - p.y), 0.5 / 3 * std::sqrt(2.0));
  }
  // Unrotated, the off-diagonal terms do not count and are cleared on the way back.
  view.rotated = 0;
  // ScreenToWorld writes to the view it is given: a12 and a21 still hold the rotated values here
  // and must be zero after the call.
  ScreenToWorld(&view, IntPoint{100, 100}, w);
  EXPECT_EQ(view.a12, 0);
  EXPECT_EQ(view.a21, 0);
  // A singular view gives the zero point.
  view.a11 = 0;
  // Starts from a nonzero point, so the zeros below prove that the function wrote its result
  // instead of leaving it alone.
  w = Point2D{5, 5};
  ScreenToWorld(&view, IntPoint{3, 4}, w);
  EXPECT_EQ(w.x, 0);
  EXPECT_EQ(w.y, 0);
}

TEST_F(ViewTest, ThreeDimensionalViews) {
  // A third angle of 90 degrees is a quarter turn in the x-y plane, which puts -1 and 1 off the
  // diagonal. The scale of 1000 is kept apart from the matrix, whose terms stay between -1 and 1.
  SetViewAngles(view, 0, 0, 90);
  EXPECT_EQ(view.scale, 1000);
  EXPECT_NEAR(view.a11, 0, 1e-15);
  EXPECT_NEAR(view.a12, -1, 1e-15);
  EXPECT_NEAR(view.a21, 1, 1e-15);
  EXPECT_NEAR(view.a22, 0, 1e-15);
  EXPECT_NEAR(view.a33, 1, 1e-15);

  // Any angles give a rotation: orthonormal rows.
  SetViewAngles(view, 30, -20, 65);
  double m[3][3] = {{view.a11, view.a12, view.a13},
                    {view.a21, view.a22, view.a23},
                    {view.a31, view.a32, view.a33}};
  // The dot product of a row with itself must be 1 and with another row 0; i == j supplies just
  // that expected value.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(m[i][0] * m[j][0] + m[i][1] * m[j][1] + m[i][2] * m[j][2], i == j, 1e-12);
  // The second angle alone sets a13: for -20 degrees it is sin 20, about 0.342.
  EXPECT_NEAR(view.a13, -std::sin(-20 * M_PI / 180), 1e-15);

  // Projected points of the plane z = 0 come back through the 2-D inverse.
  view.rotated = 1;
  view.originX = 400, view.originY = 300;
  for (double k : {0.0, 1.0}) {
    // The factor builds up over the passes, from 50 in the first to 2500 in the second, so the
    // inverse is tried at two sizes.
    view.a11 *= 50, view.a12 *= 50, view.a21 *= 50, view.a22 *= 50, view.a13 *= 50;
    view.a23 *= 50;
    Point3D p{3.2 + k, -1.7, 0};
    IntPoint s;
    WorldToScreen3D(&view, p, s);
    // With z = 0 the a13 term drops out of the projection, and this is why a 2-D inverse can
    // recover the point at all.
    EXPECT_EQ(s.x, ClampToScreen(400 + view.a11 * p.x + view.a12 * p.y));
    Point2D w;
    ScreenToWorld(&view, s, w);
    // Half a pixel is 0.01 units at scale 50; the wider tolerance leaves room for the tilt of the
    // plane, which stretches the error.
    EXPECT_NEAR(w.x, p.x, 0.02);
    EXPECT_NEAR(w.y, p.y, 0.02);
  }
}

TEST_F(ViewTest, ZoomStepKeepsTheMousePoint) {
  InitView(nullptr, view);
  view.a11 = view.a22 = 2;
  view.originX = 50, view.originY = 400;
  LastMousePoint = IntPoint{300, 200};
  Point2D under;
  // Has to be read before the zoom, which changes the mapping. Screen (300, 200) is world (125,
  // 100) here, and at scale 2.4 it stays put when the origin moves to (0, 440).
  ScreenToWorld(&view, LastMousePoint, under);
  ZoomStep(&view, 1);
  EXPECT_NEAR(view.a11, 2.4, 1e-12);
  Point2D still;
  ScreenToWorld(&view, LastMousePoint, still);
  EXPECT_NEAR(still.x, under.x, 1e-9);
  EXPECT_NEAR(still.y, under.y, 1e-9);
  ZoomStep(&view, -1);
  // A step in multiplies by 1.2 and a step out by 0.8, so 2 becomes 2.4 and then 1.92. A step of 0
  // leaves the scale alone.
  EXPECT_NEAR(view.a11, 2 * 0.96, 1e-12); // in and out is not the identity
  ZoomStep(&view, 0);
  EXPECT_NEAR(view.a11, 2 * 0.96, 1e-12);
}

TEST_F(ViewTest, ZoomToBox) {
  IntRect window{0, 0, 800, 600};
  InitView(nullptr, view);
  LastMousePoint = IntPoint{300, 250};
  Point2D topLeft, bottomRight;
  // The corners are kept as world points, since their screen positions move with the zoom and are
  // what the checks below look at.
  ScreenToWorld(&view, IntPoint{100, 100}, topLeft);
  ScreenToWorld(&view, IntPoint{300, 250}, bottomRight);
  // The box runs from the given corner to LastMousePoint, 200 by 150 pixels. It has the window's 4
  // to 3 shape, so both directions ask for the same factor of 4 and the corners land on the
  // window's edges.
  ASSERT_TRUE(ZoomToBox(&view, window, IntPoint{100, 100}, true, IntPoint{}));
  EXPECT_NEAR(view.a11, 4, 1e-12); // 200 px of box fill 800 px
  EXPECT_EQ(Screen(view, topLeft).x, 0);
  EXPECT_EQ(Screen(view, bottomRight).x, 800);
  EXPECT_EQ(Screen(view, Point2D{(topLeft.x + bottomRight.x) / 2, 0}).x, 400);
  EXPECT_EQ(Screen(view, Point2D{0, (topLeft.y + bottomRight.y) / 2}).y, 300);

  // Narrower than 6 px: refused, the view untouched.
  ViewRec before = view;
  // The box is 5 pixels wide but 200 high: one short side is enough to refuse it.
  LastMousePoint = IntPoint{105, 300};
  EXPECT_FALSE(ZoomToBox(&view, window, IntPoint{100, 100}, true, IntPoint{}));
  EXPECT_EQ(std::memcmp(&before, &view, sizeof view), 0);

  // Centred on the first corner: the dragged corner is mirrored through it.
  InitView(nullptr, view);
  // A nonzero depth term marks the view as three-dimensional; it must then grow by the same factor
  // as a11, from 1 to 4.
  view.a13 = 1;
  CentredZoomBox = true;
  LastMousePoint = IntPoint{300, 250};
  // Mirroring the dragged corner (300, 250) through the centre (200, 175) gives (100, 100), so
  // this is the box of the first case again and the factor is 4.
  ASSERT_TRUE(ZoomToBox(&view, window, IntPoint{300, 250}, false, IntPoint{200, 175}));
  EXPECT_NEAR(view.a11, 4, 1e-12);
  EXPECT_NEAR(view.a13, 4, 1e-12); // not a 2-D view: the depth terms follow
}

// The side that is shorter for the rectangle's 4 to 3 shape grows to match and keeps its sign:
// (10, -300) becomes (400, -300). A side of zero grows in the positive direction, and (1, 1) stays
// because 4/3 of a pixel rounds to 1.
TEST(ViewAspect, KeepBoxAspect) {
  IntRect rect{0, 0, 800, 600};
  struct Case {
    IntPoint other, expected;
  } cases[] = {{{400, 10}, {400, 300}},      {{10, -300}, {400, -300}}, {{-400, 10}, {-400, 300}},
               {{-100, -300}, {-400, -300}}, {{400, 0}, {400, 300}},    {{1, 1}, {1, 1}}};
  for (const Case& c : cases) {
    IntPoint p = c.other;
    KeepBoxAspect(IntPoint{0, 0}, rect, p);
    EXPECT_EQ(p.x, c.expected.x) << c.other.x << ", " << c.other.y;
    EXPECT_EQ(p.y, c.expected.y) << c.other.x << ", " << c.other.y;
  }
}

TEST_F(ViewTest, ZoomToFitKeepsEveryPointInside) {
  InitView(nullptr, view);
  // Room for 10 items with 500 points to come, so the list has to grow while it is filled.
  ASSERT_TRUE(NewDisplayList(&view, 10, true));
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> x(-3000, 9000), y(-50, 700);
  for (int i = 0; i < 500; ++i)
    AddDisplayPoint(&view, {x(rng), y(rng)}, i > 0);
  // One rectangle is wide and starts at zero, the other is tall and set off from the corner, so a
  // lost offset would show. The second fit starts from the view the first one left.
  for (IntRect rect : {IntRect{0, 0, 800, 600}, IntRect{100, 50, 300, 900}}) {
    ZoomToFit(&view, rect);
    // The fit changes the view, so the stored screen points are out of date until
    // TransformDisplayList has run; the bounds are read after that.
    EXPECT_EQ(view.displayList->transformed, 0);
    TransformDisplayList(&view);
    IntRect bounds;
    ASSERT_TRUE(GetDisplayListBounds(&view, bounds));
    EXPECT_GE(bounds.Left, rect.Left + 5);
    EXPECT_LE(bounds.Right, rect.Right - 5);
    EXPECT_GE(bounds.Top, rect.Top + 5);
    EXPECT_LE(bounds.Bottom, rect.Bottom - 5);
    // The limiting direction fills the rectangle.
    bool fillsX = bounds.Left == rect.Left + 5 && bounds.Right == rect.Right - 5;
    // One scale serves both directions, so the fit need reach both 5-pixel margins in just one of
    // them.
    bool fillsY = bounds.Top == rect.Top + 5 && bounds.Bottom == rect.Bottom - 5;
    EXPECT_TRUE(fillsX || fillsY);
  }
  // Nothing to fit in a single point.
  ASSERT_TRUE(NewDisplayList(&view, 1, true));
  // A single point has no width or height from which a scale could be worked out, so the old scale
  // must stay.
  AddDisplayPoint(&view, {5, 5}, false);
  ViewRec before = view;
  ZoomToFit(&view, IntRect{0, 0, 800, 600});
  EXPECT_EQ(view.a11, before.a11);
}

TEST_F(ViewTest, SnapToPoints) {
  InitView(nullptr, view);
  view.originY = 1000; // world y = 1000 - screen y
  // The world values are deliberately unrelated to the screen positions, so the check on w.x can
  // tell a snapped point's own world value from a converted screen point.
  std::vector<SnapPoint> pts = {{{1, 1}, {107, 300}}, {{2, 2}, {200, 508}}, {{3, 3}, {93, 800}}};
  struct Case {
    IntPoint at;
    IntPoint snapped;
    // The screen position of the point that gave x, and of the one that gave y. The two axes snap
    // independently, and -1000 stands for no snap on that axis.
    IntPoint vertical, horizontal;
  } cases[] = {
      // 7 px snaps, 8 px does not.
      {{100, 501}, {107, 508}, {107, 300}, {200, 508}},
      {{100, 500}, {107, 500}, {107, 300}, {-1000, -1000}},
      {{199, 515}, {200, 508}, {200, 508}, {-1000, -1000}}, // one point for both axes
      {{150, 400}, {150, 400}, {-1000, -1000}, {-1000, -1000}},
      // Equal |dx| (7): the smaller |dy| wins.
      {{100, 690}, {93, 690}, {93, 800}, {-1000, -1000}},
  };
  // At (100, 501) the points at x = 107 and x = 93 are both 7 pixels away; the first is 201 pixels
  // off in y and the second 299, so 107 wins. In y, 508 is 7 away and snaps too.
  for (const Case& c : cases) {
    IntPoint s = c.at;
    SnapGuides g;
    Point2D w;
    SnapToPoints(pts.data(), 3, &view, IntRect{0, 0, 800, 600}, g, w, s);
    EXPECT_EQ(s.x, c.snapped.x) << c.at.x << "," << c.at.y;
    EXPECT_EQ(s.y, c.snapped.y) << c.at.x << "," << c.at.y;
    EXPECT_EQ(g.vertical.x, c.vertical.x) << c.at.x << "," << c.at.y;
    EXPECT_EQ(g.horizontal.y, c.horizontal.y) << c.at.x << "," << c.at.y;
    // The world x comes from the snapped point, or from the screen point when none snapped.
    double worldX = c.at.x;
    // Looks up the snapped point by its screen position. The -1000 of an empty guide matches none
    // of the points, which leaves the cursor's own x, equal to world x in this view.
    for (const SnapPoint& p : pts)
      if (p.screen.x == g.vertical.x && p.screen.y == g.vertical.y) worldX = p.world.x;
    EXPECT_EQ(w.x, worldX) << c.at.x << "," << c.at.y;
  }
  // Two documents: points outside the area are skipped, except the last two.
  NestTwoDocuments = true;
  std::vector<SnapPoint> four = {
      {{1, 1}, {105, 900}}, {{2, 2}, {400, 400}}, {{3, 3}, {500, 950}}, {{4, 4}, {600, 960}}};
  IntPoint s{100, 955};
  SnapGuides g;
  Point2D w;
  // The first point is 5 pixels away in x but lies below the area, so x stays 100. The last two
  // are also below it and still count: both are 5 pixels off in y, and 950 wins because its point
  // is nearer in x.
  SnapToPoints(four.data(), 4, &view, IntRect{0, 0, 800, 800}, g, w, s);
  EXPECT_EQ(s.x, 100);
  EXPECT_EQ(s.y, 950);
}

TEST_F(ViewTest, DrawArcSegmentCounts) {
  InitView(nullptr, view);
  ASSERT_TRUE(NewDisplayList(&view, 0, true));
  struct Case {
    double radius, a1, a2;
    int32_t points;
  } cases[] = {{100, 0, 90, 22}, {100, 350, 10, 72}, {1, 0, 90, 11}, {300, 0, 360, 128}};
  for (const Case& c : cases) {
    // Empties the list without freeing it, so that each arc starts at item 0.
    view.displayList->count = 0;
    DrawArc(&view, Point2D{5, 5}, c.radius, c.a1, c.a2);
    const DisplayList& list = *view.displayList;
    ASSERT_EQ(list.count, c.points) << c.a1 << " to " << c.a2;
    // The first point moves the pen and the next draws; otherwise the arc would be joined to
    // whatever came before it.
    EXPECT_EQ(list.items[0].isLine, 0);
    EXPECT_EQ(list.items[1].isLine, 1);
    for (int32_t i = 0; i < list.count; ++i) {
      const Point3D& p = list.items[i].world;
      EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), c.radius, 1e-9);
    }
    const Point3D& last = list.items[list.count - 1].world;
    // The last point has to lie on the end angle itself, however the arc was divided.
    EXPECT_NEAR(last.x, 5 + c.radius * std::cos(c.a2 * M_PI / 180), 1e-9);
  }
  // 350 to 10 degrees: the short way, through 0 degrees.
  DisplayList& list = *view.displayList;
  list.count = 0;
  DrawArc(&view, Point2D{0, 0}, 100, 350, 10);
  // Within 10 degrees of zero the smallest x is 100 * cos 10, about 98.5. The long way round would
  // pass through x = -100.
  for (int32_t i = 0; i < list.count; ++i)
    EXPECT_GT(list.items[i].world.x, 98);
  uitest::AnswerMessage("1 in DrawArc");
  DrawArc(nullptr, Point2D{}, 1, 0, 90);
}

// The highest position is the maximum less the page plus one: 100 - 10 + 1 = 91, so 95 is cut to
// 91 and 91 itself is allowed. A code that is not applied leaves both the bar and the caller's
// position as they were.
TEST(ViewScrollBar, SetScrollBarPos) {
  struct Case {
    int code, position;
    bool applied;
    int result;
  } cases[] = {{0, 10, true, 10}, {1, 5, false, 5},   {4, 5, true, 5},    {2, 95, true, 91},
               {3, 90, true, 90}, {5, 20, false, 20}, {8, 20, false, 20}, {4, 91, true, 91}};
  for (const Case& c : cases) {
    ScrollBarState bar{0, 100, 10, 5};
    int position = c.position;
    EXPECT_EQ(SetScrollBarPos(bar, c.code, position), c.applied) << c.code << " " << c.position;
    EXPECT_EQ(position, c.result);
    EXPECT_EQ(bar.Position, c.applied ? c.result : 5);
  }
}

TEST_F(ViewTest, DisplayListRecordsAndRedraws) {
  platform::Canvas canvas(200, 200);
  InitView(&canvas, view);
  view.originY = 200;

  // Without a list the pen moves at once.
  canvas.SetPenColor(0x0000FF);
  DrawTo2D(&view, {10, 190}, false);
  DrawTo2D(&view, {60, 190}, true);
  // The pen position is remembered in screen units: world y 190 is 200 - 190 = 10.
  EXPECT_EQ(view.lastX, 60);
  EXPECT_EQ(view.lastY, 10);
  EXPECT_EQ(canvas.Pixel(30, 10), 0x0000FFu);

  ASSERT_TRUE(NewDisplayList(&view, 1, true));
  canvas.SetPenColor(0x00FF00);
  DrawTo2D(&view, {10, 100}, false);
  DrawTo2D(&view, {100, 100}, true);
  // Each item stores the pen colour at the time it is recorded, so this change must not touch the
  // line already in the list.
  canvas.SetPenColor(0xFF0000);
  DrawTo2D(&view, {100, 20}, true);
  const DisplayList& list = *view.displayList;
  ASSERT_EQ(list.count, 3);
  EXPECT_GE(list.capacity, 3);
  EXPECT_EQ(list.items[1].color, 0x00FF00u);
  EXPECT_EQ(canvas.Pixel(50, 100), 0xFFFFFFu); // recorded, not drawn
  IntRect bounds;
  // The bounds are refused until the screen points have been computed, which DrawDisplayList does
  // as part of drawing.
  EXPECT_FALSE(GetDisplayListBounds(&view, bounds));
  DrawDisplayList(&view);
  EXPECT_EQ(canvas.Pixel(50, 100), 0x00FF00u);
  EXPECT_EQ(canvas.Pixel(100, 150), 0xFF0000u);
  ASSERT_TRUE(GetDisplayListBounds(&view, bounds));
  // The points fall on (10, 100), (100, 100) and (100, 180), because world y 20 is screen y 180.
  EXPECT_EQ(bounds.Left, 10);
  EXPECT_EQ(bounds.Top, 100);
  EXPECT_EQ(bounds.Right, 100);
  EXPECT_EQ(bounds.Bottom, 180);

  // A copy goes only to a view without a list.
  ViewRec other;
  InitView(&canvas, other);
  ASSERT_TRUE(copysurface(&view, &other));
  EXPECT_EQ(other.displayList->count, 3);
  EXPECT_EQ(other.displayList->items[2].world.y, 20);
  // The copy has an item block of its own, so either view can be killed without taking the other's
  // items.
  EXPECT_NE(other.displayList->items, list.items);
  uitest::AnswerMessage("2 in copysurface", platform::mrOk);
  // The target still holds the first copy and is refused. It is killed before the next case, so
  // that there the empty source is the sole reason to refuse.
  EXPECT_FALSE(copysurface(&view, &other));
  KillDisplayList(&other);
  EXPECT_EQ(other.displayList, nullptr);
  ViewRec none;
  uitest::AnswerMessage("1 in copysurface", platform::mrOk);
  EXPECT_FALSE(copysurface(&none, &other));

  ViewRec blind;
  // Neither a canvas nor a list: there is nowhere for the line to go, and both drawing functions
  // must report it.
  InitView(nullptr, blind);
  uitest::AnswerMessage("2 in ForceDrawTo2D");
  ForceDrawTo2D(&blind, {1, 1}, true);
  uitest::AnswerMessage("2 in ForceDrawTo3D");
  ForceDrawTo3D(&blind, {1, 1, 1}, true);
}

TEST_F(ViewTest, DisplayListStopsAtItsLimit) {
  InitView(nullptr, view);
  ASSERT_TRUE(NewDisplayList(&view, 2000000, false)); // cut to the limit
  EXPECT_EQ(view.displayList->capacity, MaxDisplayItems);
  ASSERT_TRUE(NewDisplayList(&view, MaxDisplayItems - 50, false));
  // The first 30 points fill the capacity, then the list has to grow by less than a full step. The
  // 80th point, with x = 79, takes the last place and the remaining 20 are dropped.
  view.displayList->count = MaxDisplayItems - 80; // as if filled: 80 more fit
  for (int i = 0; i < 100; ++i)
    AddDisplayPoint3D(&view, {double(i), 0, 0}, true);
  EXPECT_EQ(view.displayList->count, MaxDisplayItems);
  EXPECT_EQ(view.displayList->capacity, MaxDisplayItems);
  EXPECT_EQ(view.displayList->items[MaxDisplayItems - 1].world.x, 79);
}

TEST_F(ViewTest, ARunOfPointsGivesTheItemsOfSinglePoints) {
  // From no items, an empty list, a list of one item and one near its limit, in runs that
  // each grow it more than once: items, growth and the limit as point by point.
  platform::Canvas canvas(10, 10);
  canvas.SetPenColor(0x123456);
  canvas.SetPenStyle(platform::PenStyle::Dot);
  std::vector<std::pair<Point2D, bool>> points;
  for (int i = 0; i < 300; ++i)
    points.push_back({{i * 0.5, -i * 0.25}, i % 3 != 0});
  // The capacity equals the start count, so the first added point already forces growth. From the
  // last start 250 points fit and 50 are dropped.
  for (int32_t start : {0, 1, MaxDisplayItems - 250}) {
    ViewRec one, run;
    InitView(&canvas, one);
    InitView(&canvas, run);
    ASSERT_TRUE(NewDisplayList(&one, start, true));
    ASSERT_TRUE(NewDisplayList(&run, start, true));
    one.displayList->count = run.displayList->count = start;
    // Set by hand to show what a run does to the flag: the empty first piece must treat it just as
    // adding no points does.
    one.displayList->transformed = run.displayList->transformed = 1;
    int32_t from = 0;
    for (int32_t piece : {0, 7, 93, 200}) {
      for (int32_t i = from; i < from + piece; ++i)
        AddDisplayPoint(&one, points[i].first, points[i].second);
      {
        // The inner block ends the run, destructor included, before the two lists are compared.
        DisplayRun items(&run);
        for (int32_t i = from; i < from + piece; ++i)
          items.To(points[i].first, points[i].second);
      }
      from += piece;
      const DisplayList &a = *one.displayList, &b = *run.displayList;
      ASSERT_EQ(a.count, b.count) << start;
      ASSERT_EQ(a.capacity, b.capacity) << start;
      EXPECT_EQ(a.blockSize, b.blockSize);
      EXPECT_EQ(a.transformed, b.transformed) << start << " after " << from;
      // Starts at the first item the test added: the counts were set by hand, so the items before
      // it were never filled.
      for (int32_t i = start; i < a.count; ++i) {
        const DisplayItem &x = a.items[i], &y = b.items[i];
        ASSERT_TRUE(x.isLine == y.isLine && x.color == y.color && x.penStyle == y.penStyle &&
                    x.x == y.x && x.y == y.y && x.world.x == y.world.x && x.world.y == y.world.y &&
                    x.world.z == y.world.z)
            << start << " item " << i;
      }
    }
    EXPECT_EQ(one.displayList->count, std::min(start + 300, MaxDisplayItems));
    KillDisplayList(&one);
    KillDisplayList(&run);
  }
}

// Every cursor drawn twice leaves the picture as it was, and the pen, brush and clip as the
// cursor leaves them.
TEST_F(ViewTest, DragCursorsDrawnTwiceVanish) {
  platform::Canvas canvas(400, 300);
  // A filled block and a slanted line give the cursors different colours to cross, which a plain
  // background would not.
  canvas.SetBrushColor(0x3366CC);
  canvas.FillRect({50, 40, 250, 200});
  canvas.SetPenColor(0x00AA00);
  canvas.MoveTo(0, 150);
  canvas.LineTo(400, 10);
  IntPolygon* polygon = NewPolygon(5);
  for (IntPoint p : {IntPoint{20, 20}, IntPoint{120, 30}, IntPoint{90, 120}})
    AddPolygonPoint(p, polygon);
  // A deep copy, as the canvas is drawn on from here on.
  const QImage original = platform::CanvasImage(canvas).copy();
  for (bool centred : {false, true}) {
    CentredZoomBox = centred;
    for (int mode : {2, 20, 4, 10, 6, 7, 8, 11, 12, 13, 1, 99}) {
      IntPoint a{120, 90}, b{260, 170};
      DrawDragCursor(canvas, {10, 10, 390, 290}, false, mode, polygon, a, b);
      // Without this check a mode that draws nothing would pass the comparison after the second
      // call.
      EXPECT_NE(platform::CanvasImage(canvas), original) << "mode " << mode;
      DrawDragCursor(canvas, {10, 10, 390, 290}, false, mode, polygon, a, b);
      const QImage& now = platform::CanvasImage(canvas);
      // Must stop the test on a mismatch, since the comparison below reads that many bytes from
      // both pictures.
      ASSERT_EQ(now.sizeInBytes(), original.sizeInBytes());
      EXPECT_EQ(std::memcmp(now.constBits(), original.constBits(), now.sizeInBytes()), 0)
          << "mode " << mode << (centred ? " centred" : "");
      EXPECT_EQ(canvas.GetPenMode(), platform::PenMode::Copy);
      EXPECT_EQ(canvas.GetBrushStyle(), platform::BrushStyle::Solid);
    }
  }
  // The clip holds: nothing is drawn outside it.
  canvas.ClearClip();
  // Straight above the cursor point and outside the clip, whose top edge is at 100. Both pixels
  // are read before the cursor is drawn.
  uint32_t outside = canvas.Pixel(150, 50);
  uint32_t inside = canvas.Pixel(150, 150);
  DrawDragCursor(canvas, {100, 100, 200, 200}, false, 4, nullptr, IntPoint{150, 150}, {});
  EXPECT_EQ(canvas.Pixel(150, 50), outside);
  EXPECT_NE(canvas.Pixel(150, 150), inside);
  DrawDragCursor(canvas, {100, 100, 200, 200}, false, 4, nullptr, IntPoint{150, 150}, {});
  // With the contrast flag: a copy pen in the brush's contrast colour.
  DrawDragCursor(canvas, {0, 0, 400, 300}, true, 8, nullptr, IntPoint{150, 20}, {});
  // The pixel lies on the row of the cursor point, 150 pixels to its right. The brush colour is
  // still the one set at the top of the test.
  EXPECT_EQ(canvas.Pixel(300, 20), ContrastColor(0x3366CC, false));
  KillPolygon(polygon);
}

} // namespace
