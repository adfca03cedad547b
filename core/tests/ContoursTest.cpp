#include "core/Contours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "core/PrefRecord.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

namespace {

// A line curve over global points, chord ends set from them.
Curve* Line(const std::vector<Point2D>& pts, int32_t contour = 0) {
  return testsupport::PointLine(pts, {.contour = contour});
}

Curve* Chain(const std::vector<Curve*>& curves) {
  Curve* last = nullptr;
  for (Curve* c : curves) {
    c->prev = last;
    c->next = nullptr;
    if (last) last->next = c;
    last = c;
  }
  return curves.empty() ? nullptr : curves.front();
}

std::vector<Curve*> Items(Curve* head) {
  std::vector<Curve*> out;
  for (Curve* c = head; c; c = c->next)
    out.push_back(c);
  return out;
}

Point2D First(const Curve* c) {
  return c->line.points[0];
}
Point2D Last(const Curve* c) {
  return c->line.points[c->line.count - 1];
}

// The square (0,0)-(10,10), anticlockwise, one curve per side.
std::vector<Curve*> Square(double x = 0, double y = 0, double size = 10, int32_t contour = 0) {
  const Point2D p[4] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
  std::vector<Curve*> sides;
  for (int i = 0; i < 4; ++i)
    sides.push_back(Line({p[i], p[(i + 1) % 4]}, contour));
  return sides;
}

// The signed area of the points of a list of curves in list order; negative clockwise.
double ChainArea(Curve* head) {
  std::vector<Point2D> pts;
  for (Curve* c = head; c; c = c->next)
    for (int32_t i = 0; i < c->line.count; ++i)
      pts.push_back(c->line.points[i]);
  double a = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point2D& p = pts[i];
    const Point2D& q = pts[(i + 1) % pts.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// Each curve starts where the one before it ends, and the last ends at the first's start.
bool ClosesEndToStart(Curve* head, double tol) {
  for (Curve* c = head; c; c = c->next) {
    Curve* n = c->next ? c->next : head;
    if (!Equal2DTol(Last(c), First(n), tol)) return false;
  }
  return true;
}

TEST(ContoursTest, NumberingAndRenumbering) {
  std::vector<Curve*> c = {Line({{0, 0}, {1, 0}}, 5), Line({{1, 0}, {1, 1}}, 5),
                           Line({{5, 5}, {6, 5}}, 7), Line({{6, 5}, {6, 6}}, 7),
                           Line({{9, 9}, {8, 8}}, 5)};
  Curve* head = Chain(c);
  c[0]->setOuterSeam(2);
  c[1]->setOuterSeam(20);
  c[2]->setOuterSeam(4);
  c[2]->isOutline = 1;
  RenumberContours(head, 0, 10);
  const int32_t numbers[] = {0, 0, 1, 1, 2};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c[i]->contour, numbers[i]);
    EXPECT_EQ(c[i]->isOutline, i < 2 ? 1 : 0);
    EXPECT_EQ(c[i]->outerSeam(), i == 0 ? 10 : i == 1 ? 20 : 0);
  }
  RenumberContours(head, 3, 10);
  EXPECT_EQ(c[0]->contour, 3);
  EXPECT_EQ(c[4]->contour, 5);
  EXPECT_EQ(c[0]->isOutline, 0);

  Panel2D panel;
  panel.firstCurve = head;
  const int32_t scattered[] = {9, 3, 3, 7, 9};
  for (int i = 0; i < 5; ++i)
    c[i]->contour = scattered[i];
  EXPECT_EQ(NextContourNumber(&panel), 10);
  CompactContourNumbers(&panel);
  const int32_t compact[] = {3, 1, 1, 2, 3};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(c[i]->contour, compact[i]);
  for (Curve* k : c)
    k->contour = 0;
  EXPECT_EQ(NextContourNumber(&panel), 1);
  KillCurveList(panel.firstCurve);
}

TEST(ContoursTest, ClosedRunsOuterContourAndTurning) {
  std::vector<Curve*> outer = Square(0, 0, 100, 0);
  std::vector<Curve*> inner = Square(10, 10, 20, 1);
  std::vector<Curve*> all = outer;
  all.insert(all.end(), inner.begin(), inner.end());
  all.push_back(Line({{50, 50}, {60, 60}}, 2));
  Curve* head = Chain(all);

  Curve *first, *last;
  EXPECT_TRUE(IsContourClosed(head, 1, 0.00001, first, last));
  EXPECT_EQ(first, inner[0]);
  EXPECT_EQ(last, inner[3]);
  EXPECT_FALSE(IsContourClosed(head, 2, 0.00001, first, last));
  EXPECT_FALSE(IsContourClosed(head, -1, 0.00001, first, last));
  EXPECT_FALSE(IsContourClosed(head, 8, 0.00001, first, last));

  Point2D min, max;
  double area;
  EXPECT_TRUE(GetContourBounds(1, head, min, max, area));
  EXPECT_EQ(min.x, 10);
  EXPECT_EQ(max.y, 30);
  EXPECT_EQ(area, 400);
  EXPECT_FALSE(GetContourBounds(4, head, min, max, area));
  int32_t number = -1;
  EXPECT_TRUE(FindOuterContour(head, number));
  EXPECT_EQ(number, 0);

  // Turning: anticlockwise by points and by ends, clockwise once reversed.
  EXPECT_TRUE(AntiClockwiseFirstCurve(outer[0], outer[3], false));
  EXPECT_TRUE(AntiClockwiseFirstCurve(outer[0], outer[3], true));
  Curve* run = head;
  ReverseCurves(run, outer[3], false);
  EXPECT_EQ(run, outer[3]);
  EXPECT_EQ(outer[0]->next, inner[0]);
  EXPECT_EQ(inner[0]->prev, outer[0]);
  EXPECT_TRUE(Equal2D(Last(outer[3]), {0, 100}));
  EXPECT_TRUE(Equal2D(First(outer[2]), {0, 100}));
  EXPECT_FALSE(AntiClockwiseFirstCurve(run, outer[0], false));
  KillCurveList(run);

  // Two equal squares side by side: neither is the outer one.
  std::vector<Curve*> a = Square(0, 0, 10, 0), b = Square(20, 0, 10, 1);
  a.insert(a.end(), b.begin(), b.end());
  head = Chain(a);
  EXPECT_FALSE(FindOuterContour(head, number));
  KillCurveList(head);

  SetDebugOn(true);
  uitest::AnswerMessage("1 in AntiClockwiseFirstCurve");
  std::vector<Curve*> s = Square();
  head = Chain(s);
  EXPECT_FALSE(AntiClockwiseFirstCurve(head, nullptr, false));
  uitest::AnswerMessage("2 in AntiClockwiseFirstCurve");
  EXPECT_FALSE(AntiClockwiseFirstCurve(s[2], s[1], false));
  SetDebugOn(false);
  KillCurveList(head);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

// The turns of a closed run added one by one, each by its arc tangent, as the turning tests
// used to: the whole-turn count must give the same sum.
double PlainTurnSum(const std::vector<Point2D>& dirs) {
  double sum = 0;
  for (size_t i = 0; i < dirs.size(); ++i) {
    const Point2D& a = dirs[i];
    const Point2D& b = dirs[(i + 1) % dirs.size()];
    double len = Length2D(a) * Length2D(b);
    if (len == 0) continue;
    double cos = Dot2D(a, b) / len;
    double sin = (a.x * b.y - a.y * b.x) / len;
    if (std::fabs(cos) < 1e-6) {
      sum += sin < 0 ? -90 : 90;
      continue;
    }
    double deg = std::atan2(sin, cos) / DegreeFactor;
    sum += deg <= -180 ? 180 : deg;
  }
  return sum;
}

TEST(ContoursTest, ClosedTurnSumCountsWholeTurnsAsTheArcTangentsAddUp) {
  const double tiny = 1e-300;
  const std::vector<std::vector<Point2D>> runs = {
      {},
      {{1, 0}},
      {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, // anticlockwise square
      {{0, -1}, {-1, 0}, {0, 1}, {1, 0}}, // clockwise
      {{1, 0}, {-1, 0}},                  // there and straight back
      {{1, 0}, {-1, -tiny}},              // back, its arc tangent -180
      {{1, tiny}, {-1, 0}, {1, -tiny}, {-1, 0}},
      {{1, 1e-7}, {-1, 1e-7}, {1, 0}}, // back across the axis
      {{1, 0}, {1e-7, 1}, {-1, -1}},   // within a millionth of a right angle
      {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}, // twice round
      {{3, 0}, {-1, 2}, {-1, -2}, {3, 0}, {-1, 2}, {-1, -2}},               // a figure eight
      {{1, 0}, {0, 0}, {0, 1}, {-1, 0}}, // a direction of no length
      {{1, 0}, {NAN, 1}, {-1, 0}},       // not a number
  };
  for (size_t k = 0; k < runs.size(); ++k) {
    double plain = PlainTurnSum(runs[k]);
    double counted = ClosedTurnSum(runs[k].data(), runs[k].size());
    if (std::isnan(plain))
      EXPECT_TRUE(std::isnan(counted)) << "run " << k;
    else
      EXPECT_NEAR(counted, plain, 1e-9) << "run " << k;
  }
  // Random polygons, stars and scribbles, with straight-back and right-angle turns mixed in.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-100, 100);
  for (int trial = 0; trial < 2000; ++trial) {
    size_t n = 2 + rng() % 40;
    std::vector<Point2D> dirs;
    for (size_t i = 0; i < n; ++i) {
      Point2D d{coord(rng), coord(rng)};
      switch (rng() % 6) {
      case 0:
        if (!dirs.empty()) d = {-dirs.back().x, -dirs.back().y};
        break;
      case 1:
        if (!dirs.empty()) d = {-dirs.back().y, dirs.back().x};
        break;
      case 2:
        d.y = 0;
        break;
      default:
        break;
      }
      if (Length2D(d) < 0.01) d = {1, 0};
      dirs.push_back(d);
    }
    EXPECT_NEAR(ClosedTurnSum(dirs.data(), dirs.size()), PlainTurnSum(dirs), 1e-6)
        << "trial " << trial;
  }
}

TEST(ContoursTest, ReversingChordLocalCurvesKeepsTheirShape) {
  Curve* c = Line({{0, 0}, {3, 2}, {10, 0}});
  GlobalToLocalArray(c);
  Curve* head = c;
  ReverseCurves(head, c, true);
  EXPECT_TRUE(Equal2D(c->startPoint, {10, 0}));
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  LocalToGlobalArray(c, s, e, n);
  EXPECT_NEAR(c->line.points[1].x, 3, 1e-12);
  EXPECT_NEAR(c->line.points[1].y, 2, 1e-12);
  KillCurvePtr(c);
}

class ChainingTest : public ::testing::Test {
protected:
  void TearDown() override { ImportMaxGap.set(saved); }
  prefs::RealField ImportMaxGap{10376};
  double saved = ImportMaxGap.get();
};

TEST_F(ChainingTest, NearestEndsChainWithinTheGap) {
  for (double gap : {0.1, 0.2}) {
    SCOPED_TRACE(gap);
    ImportMaxGap.set(gap);
    Curve* source = Chain({Line({{0, 0}, {10, 0}}), Line({{20, 0}, {10.1, 0.05}})});
    Curve* target = nullptr;
    int32_t counter = 4;
    JoinCurvesIntoContours(source, target, counter);
    EXPECT_EQ(source, nullptr);
    std::vector<Curve*> got = Items(target);
    ASSERT_EQ(got.size(), 2u);
    if (gap > 0.15) {
      EXPECT_EQ(counter, 5);
      EXPECT_EQ(got[1]->contour, 5);
      // The second curve was turned round to continue the first.
      EXPECT_TRUE(Equal2D(First(got[1]), {10.1, 0.05}));
      EXPECT_TRUE(Equal2D(got[1]->startPoint, {10.1, 0.05}));
    } else {
      EXPECT_EQ(counter, 6);
      EXPECT_NE(got[0]->contour, got[1]->contour);
    }
    KillCurveList(target);
  }

  // A square in any order and direction comes out as one contour numbered 0, end to start.
  std::vector<Curve*> s = Square();
  std::swap(s[0], s[2]);
  ReversePointOrder(s[1], false);
  ReversePointOrder(s[3], false);
  Curve* source = Chain(s);
  Curve* target = nullptr;
  ChainByNearestEnds(source, target);
  EXPECT_EQ(Items(target).size(), 4u);
  for (Curve* c : Items(target))
    EXPECT_EQ(c->contour, 0);
  EXPECT_TRUE(ClosesEndToStart(target, 1e-9));
  KillCurveList(target);
}

// The chaining done the plain way: a scan of the whole list for every step.
void ReferenceJoin(Curve*& source, Curve*& target, int32_t& counter, double tolerance) {
  auto unlink = [&](Curve* c) {
    (c->prev ? c->prev->next : source) = c->next;
    if (c->next) c->next->prev = c->prev;
    c->prev = c->next = nullptr;
  };
  Curve* tail = nullptr;
  while (source) {
    Curve* c = source;
    unlink(c);
    c->contour = ++counter;
    if (tail)
      InsertCurveAfter(c, tail);
    else
      target = c;
    Curve* chainFirst = c;
    Curve* chainLast = c;
    Curve* found;
    while (FindNearestEnd(source, Last(chainLast), true, tolerance, found)) {
      unlink(found);
      found->contour = counter;
      InsertCurveAfter(found, chainLast);
      chainLast = found;
    }
    while (FindNearestEnd(source, First(chainFirst), false, tolerance, found)) {
      unlink(found);
      found->contour = counter;
      found->next = chainFirst;
      found->prev = chainFirst->prev;
      (chainFirst->prev ? chainFirst->prev->next : target) = found;
      chainFirst->prev = found;
      chainFirst = found;
    }
    tail = chainLast;
  }
}

bool ReferenceOuterContour(const Curve* list, int32_t& contour) {
  double best = -1;
  double xMin = 1e9, yMin = 1e9, xMax = -1e9, yMax = -1e9;
  Point2D min, max;
  double area;
  for (int32_t n = 0; GetContourBounds(n, list, min, max, area); ++n) {
    if (area > best) {
      best = area;
      contour = n;
    }
    xMin = std::min(xMin, min.x);
    yMin = std::min(yMin, min.y);
    xMax = std::max(xMax, max.x);
    yMax = std::max(yMax, max.y);
  }
  return best >= 0 && best > 0.95 * (xMax - xMin) * (yMax - yMin);
}

// Random tangles on a coarse lattice, so that equal distances, ends within 0.0001 and ends
// just beyond the gap all occur: the chaining must pick the very curves, in the very order
// and direction, that the plain scan picks.
TEST_F(ChainingTest, ChainingMatchesThePlainScanOnRandomTangles) {
  std::mt19937 random(7);
  for (double gap : {0.00005, 0.1, 0.35, 3.0}) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(::testing::Message() << "gap " << gap << " round " << round);
      std::uniform_int_distribution<int> coord(0, round % 2 ? 12 : 60);
      std::uniform_int_distribution<int> jitter(-3, 3);
      auto point = [&] {
        return Point2D{coord(random) * 0.1 + jitter(random) * 0.00004,
                       coord(random) * 0.1 + jitter(random) * 0.00004};
      };
      int n = 1 + static_cast<int>(random() % 120);
      std::vector<Curve*> a, b;
      for (int i = 0; i < n; ++i) {
        std::vector<Point2D> pts{point(), point()};
        if (random() % 3 == 0) pts.insert(pts.begin() + 1, point());
        a.push_back(Line(pts));
        b.push_back(Line(pts));
      }
      Curve* fastSource = Chain(a);
      Curve* plainSource = Chain(b);
      Curve *fast = nullptr, *plain = nullptr;
      int32_t fastCounter = 2, plainCounter = 2;
      ImportMaxGap.set(gap);
      if (round % 4 == 3) {
        // Its numbering starts at 0 on its own.
        ChainByNearestEnds(fastSource, fast);
        plainCounter = -1;
        ReferenceJoin(plainSource, plain, plainCounter, 0.1);
        fastCounter = plainCounter;
      } else {
        JoinCurvesIntoContours(fastSource, fast, fastCounter);
        ReferenceJoin(plainSource, plain, plainCounter, ImportMaxGap.get());
      }
      EXPECT_EQ(fastCounter, plainCounter);
      std::vector<Curve*> got = Items(fast), want = Items(plain);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i]->line.count, want[i]->line.count) << i;
        EXPECT_EQ(got[i]->contour, want[i]->contour) << i;
        for (int32_t k = 0; k < got[i]->line.count; ++k)
          EXPECT_TRUE(Equal2D(got[i]->line.points[k], want[i]->line.points[k])) << i;
        EXPECT_TRUE(Equal2D(got[i]->startPoint, want[i]->startPoint)) << i;
      }
      int32_t fastOuter = -7, plainOuter = -7;
      EXPECT_EQ(FindOuterContour(fast, fastOuter), ReferenceOuterContour(plain, plainOuter));
      EXPECT_EQ(fastOuter, plainOuter);
      KillCurveList(fast);
      KillCurveList(plain);
    }
  }
}

TEST(ContoursTest, CombiningSmoothRunsOfLines) {
  auto run = [](int n, Point2D from, Point2D step) {
    std::vector<Point2D> pts;
    for (int i = 0; i < n; ++i)
      pts.push_back({from.x + i * step.x, from.y + i * step.y});
    return pts;
  };
  struct Case {
    const char* name;
    int na, nb;
    Point2D bStep;
    int32_t bContour;
    size_t curvesLeft;
  };
  const Case cases[] = {
      {"straight on", 3, 4, {1, 0}, 0, 1},          {"98 together", 49, 49, {1, 0}, 0, 1},
      {"100 together", 50, 50, {1, 0}, 0, 2},       {"turns 5 degrees", 3, 3, {1, 0.0875}, 0, 1},
      {"turns 20 degrees", 3, 3, {1, 0.364}, 0, 2}, {"other contour", 3, 3, {1, 0}, 1, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<Point2D> a = run(k.na, {0, 0}, {1, 0});
    std::vector<Point2D> b = run(k.nb, a.back(), k.bStep);
    Curve* ca = Line(a, 0);
    Curve* cb = Line(b, k.bContour);
    cb->setOuterSeam(7);
    Curve* head = Chain({ca, cb});
    CombineLineCurves(head, 10);
    ASSERT_EQ(Items(head).size(), k.curvesLeft);
    if (k.curvesLeft == 1) {
      EXPECT_EQ(head->line.count, k.na + k.nb - 1);
      EXPECT_EQ(head->outerSeam(), 7);
      EXPECT_TRUE(Equal2D(Last(head), b.back()));
    }
    KillCurveList(head);
  }

  // The outline's first curve joins its last when the outline closes smoothly.
  Curve* first = Line({{0, 0}, {10, 0}});
  Curve* corner = Line({{10, 0}, {10, 10}, {-10, 10}, {-10, 0}});
  Curve* last = Line({{-10, 0}, {-5, 0}, {0, 0}});
  Curve* inner = Line({{2, 2}, {3, 3}}, 1);
  first->isOutline = corner->isOutline = last->isOutline = 1;
  Curve* head = Chain({first, corner, last, inner});
  CombineLineCurves(head, 10);
  ASSERT_EQ(head, corner);
  EXPECT_EQ(Items(head).size(), 3u);
  EXPECT_EQ(last->line.count, 4);
  EXPECT_TRUE(Equal2D(Last(last), {10, 0}));
  EXPECT_EQ(last->next, inner);
  KillCurveList(head);
}

TEST(ContoursTest, InsideTests) {
  // A U: a notch from the top between x = 10 and 20 down to y = 10.
  Curve* u =
      Line({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 0}});
  u->isOutline = 1;
  struct Case {
    Point2D p;
    bool inside;
  };
  const Case cases[] = {
      {{5, 5}, true},   {{25, 25}, true},  {{15, 5}, true},  {{15, 20}, false},   {{15, 30}, false},
      {{40, 5}, false}, {{-1, 15}, false}, {{30, 15}, true}, {{0.0001, 0}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.p.x << ", " << k.p.y);
    EXPECT_EQ(NewInsidePanel(u, k.p), k.inside);
    EXPECT_EQ(PointInsideOutline(u, k.p), k.inside);
  }
  Curve* across = Line({{12, 5}, {18, 5}, {18, 20}});
  EXPECT_TRUE(LineCurveMidpointInside(across, u, {0, 0}, {30, 30}));
  EXPECT_FALSE(LineCurveMidpointInside(across, u, {0, 12}, {30, 30}));
  u->isOutline = 0;
  EXPECT_FALSE(PointInsideOutline(u, {5, 5}));
  KillCurvePtr(across);

  Curve* cross = newCurvePtr(CrossCurveType, 0, 0, 0, 0, 0, 0, 0, nullptr);
  uitest::AnswerMessage("1 in NewInsidePanel");
  EXPECT_FALSE(NewInsidePanel(cross, {1, 1}));
  KillCurvePtr(cross);
  KillCurvePtr(u);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

TEST(ContoursTest, HpglCurvesBecomeAPanel) {
  prefs::RealField smooth{1800};
  double savedSmooth = smooth.get();
  smooth.set(10);
  // A clockwise square at (100, 200) in pieces, out of order, and a line inside it.
  std::vector<Curve*> s = Square(100, 200, 50);
  for (Curve* c : s)
    ReversePointOrder(c, false);
  Curve* slash = Line({{110, 210}, {120, 220}});
  Curve* curves = Chain({slash, s[2], s[0], s[3], s[1]});
  Panel2D panel;
  panel.panelKind = BluePanel;
  orderHPCurves(curves, &panel, 0, 6);
  std::vector<Curve*> got = Items(panel.firstCurve);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(panel.panelKind, OrdinaryPanel);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i]->contour, 0);
    EXPECT_EQ(got[i]->isOutline, 1);
    EXPECT_EQ(got[i]->outerSeam(), 6);
    EXPECT_TRUE(Equal2D(got[i]->line.points[0], {0, 0}));
    EXPECT_TRUE(Equal2D(got[i]->endPoint, got[(i + 1) % 4]->startPoint));
  }
  EXPECT_EQ(got[4], slash);
  EXPECT_EQ(got[4]->contour, 1);
  EXPECT_EQ(got[4]->isOutline, 0);
  EXPECT_TRUE(Equal2D(slash->startPoint, {10, 10}));
  // Moved to the origin and turned anticlockwise.
  double minX = 1e9, minY = 1e9, turn = 0;
  for (int i = 0; i < 4; ++i) {
    minX = std::min(minX, got[i]->startPoint.x);
    minY = std::min(minY, got[i]->startPoint.y);
    turn += got[i]->startPoint.x * got[i]->endPoint.y - got[i]->endPoint.x * got[i]->startPoint.y;
  }
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(minY, 0);
  EXPECT_GT(turn, 0);
  KillCurveList(panel.firstCurve);

  uitest::AnswerMessage("1 in orderHPCurves");
  orderHPCurves(nullptr, nullptr, 0, 0);
  smooth.set(savedSmooth);
}

struct Traced {
  ClosedShape* shapes = nullptr;
  Curve* target = nullptr;
  Curve* dropped = nullptr;
  int32_t counter = -1;
  ~Traced() {
    KillClosedShapeList(shapes);
    KillCurveList(target);
    KillCurveList(dropped);
  }
  std::vector<ClosedShape*> Shapes() const {
    std::vector<ClosedShape*> out;
    for (ClosedShape* s = shapes; s; s = s->next)
      out.push_back(s);
    return out;
  }
};

TEST(KivClosedTest, ASquareInAnyOrderIsOneClockwiseShape) {
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::vector<Curve*> s = Square(0, 0, 10);
    std::shuffle(s.begin(), s.end(), rng);
    for (Curve* c : s)
      if (rng() % 2) ReversePointOrder(c, false);
    Curve* curves = Chain(s);
    Traced t;
    kivClosed(curves, false, t.shapes, 0.1, t.target, t.counter, &t.dropped);
    EXPECT_EQ(curves, nullptr);
    EXPECT_EQ(t.target, nullptr);
    ASSERT_EQ(t.Shapes().size(), 1u);
    ClosedShape* shape = t.shapes;
    EXPECT_EQ(shape->selfOverlap, 0);
    EXPECT_EQ(Items(shape->curves).size(), 4u);
    for (Curve* c : Items(shape->curves))
      EXPECT_EQ(c->contour, 0);
    EXPECT_TRUE(ClosesEndToStart(shape->curves, 1e-12));
    EXPECT_LT(ChainArea(shape->curves), 0);
    EXPECT_EQ(t.counter, 0);
  }
}

TEST(KivClosedTest, FiguresThatAreNoSimpleLoop) {
  {
    // A figure of eight drawn as one loop through a crossing without a shared point.
    Curve* curves = Chain({Line({{0, 0}, {10, 10}}), Line({{10, 10}, {10, 0}}),
                           Line({{10, 0}, {0, 10}}), Line({{0, 10}, {0, 0}})});
    Traced t;
    kivClosed(curves, false, t.shapes, 0.1, t.target, t.counter, &t.dropped);
    ASSERT_EQ(t.Shapes().size(), 1u);
    EXPECT_EQ(t.shapes->selfOverlap, 1);
    EXPECT_EQ(Items(t.shapes->curves).size(), 4u);
  }
  {
    // A closed circle polyline alone shapes nothing and leaves the target; an open chain
    // and a gap wider than the tolerance stay there with a number each.
    std::vector<Point2D> ring;
    for (int i = 0; i <= 36; ++i)
      ring.push_back({50 * std::cos(i * M_PI / 18), 50 * std::sin(i * M_PI / 18)});
    Curve* circle = Line(ring);
    Curve* a = Line({{100, 0}, {110, 0}});
    Curve* b = Line({{120, 5}, {110.05, 0.04}});
    Curve* far = Line({{110.2, 0}, {130, 0}});
    Curve* curves = Chain({circle, a, b, far});
    Traced t;
    kivClosed(curves, false, t.shapes, 0.1, t.target, t.counter, &t.dropped);
    EXPECT_EQ(t.shapes, nullptr);
    EXPECT_EQ(t.dropped, circle);
    EXPECT_EQ(circle->next, nullptr);
    std::vector<Curve*> rest = Items(t.target);
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(a->contour, b->contour);
    EXPECT_EQ(a->next, b);
    EXPECT_TRUE(Equal2D(First(b), {110.05, 0.04}));
    EXPECT_NE(far->contour, a->contour);
  }
  {
    // Only cut curves take part when asked: a plotted square is left alone.
    Curve* curves = Chain(Square());
    Traced t;
    kivClosed(curves, true, t.shapes, 0.1, t.target, t.counter);
    EXPECT_EQ(t.shapes, nullptr);
    EXPECT_EQ(Items(t.target).size(), 4u);
    EXPECT_EQ(t.counter, 3);
  }
}

// Two squares that touch at a corner: whichever way the tracing first goes round them, each
// comes back as a clockwise shape of its own.
TEST(KivClosedTest, SquaresTouchingAtACornerAreTwoShapes) {
  std::mt19937 rng(11);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    std::vector<Curve*> s = Square(0, 0, 10), b = Square(10, 10, 10);
    s.insert(s.end(), b.begin(), b.end());
    std::shuffle(s.begin(), s.end(), rng);
    for (Curve* c : s)
      if (rng() % 2) ReversePointOrder(c, false);
    Curve* curves = Chain(s);
    Traced t;
    kivClosed(curves, false, t.shapes, 0.1, t.target, t.counter, &t.dropped);
    EXPECT_EQ(t.target, nullptr);
    ASSERT_EQ(t.Shapes().size(), 2u);
    for (ClosedShape* shape : t.Shapes()) {
      EXPECT_EQ(shape->selfOverlap, 0);
      EXPECT_EQ(Items(shape->curves).size(), 4u);
      EXPECT_TRUE(ClosesEndToStart(shape->curves, 1e-12));
      EXPECT_NEAR(ChainArea(shape->curves), -100, 1e-9);
    }
  }
}

// A star-shaped polygon round its centre: simple by construction.
std::vector<Point2D> RandomPolygon(std::mt19937& rng, Point2D centre) {
  std::uniform_int_distribution<int> count(3, 30);
  std::uniform_real_distribution<double> radius(40, 100);
  int n = count(rng);
  std::vector<double> angles;
  std::uniform_real_distribution<double> turn(0, 2 * M_PI);
  while (static_cast<int>(angles.size()) < n) {
    double a = turn(rng);
    bool apart = true;
    for (double b : angles)
      apart = apart && std::fabs(std::remainder(a - b, 2 * M_PI)) > 0.05;
    if (apart) angles.push_back(a);
  }
  std::sort(angles.begin(), angles.end());
  // A gap of half a turn or more would leave the centre outside and let edges cross.
  double gap = angles.front() + 2 * M_PI - angles.back();
  for (size_t i = 1; i < angles.size(); ++i)
    gap = std::max(gap, angles[i] - angles[i - 1]);
  if (gap >= M_PI * 0.95) return RandomPolygon(rng, centre);
  std::vector<Point2D> pts;
  for (double a : angles) {
    double r = radius(rng);
    pts.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  return pts;
}

void WriteSvg(const std::string& name, const std::vector<std::vector<Point2D>>& polygons,
              const Traced& t) {
  std::ofstream svg(uitest::TestOutputDir() + "/" + name + ".svg");
  svg << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-200 -200 1400 1400'>\n";
  for (const auto& poly : polygons) {
    svg << "<polygon fill='none' stroke='grey' stroke-width='3' points='";
    for (const Point2D& p : poly)
      svg << p.x << "," << p.y << " ";
    svg << "'/>\n";
  }
  const char* colours[] = {"red", "blue", "green", "orange", "purple"};
  int k = 0;
  for (ClosedShape* s : t.Shapes()) {
    for (Curve* c = s->curves; c; c = c->next) {
      svg << "<polyline fill='none' stroke='" << colours[k % 5] << "' points='";
      for (int32_t i = 0; i < c->line.count; ++i)
        svg << c->line.points[i].x << "," << c->line.points[i].y << " ";
      svg << "'/>\n";
    }
    ++k;
  }
  for (Curve* c = t.target; c; c = c->next) {
    svg << "<polyline fill='none' stroke='black' stroke-dasharray='4' points='";
    for (int32_t i = 0; i < c->line.count; ++i)
      svg << c->line.points[i].x << "," << c->line.points[i].y << " ";
    svg << "'/>\n";
  }
  svg << "</svg>\n";
}

// Random simple polygons cut into pieces, shuffled together and turned at random, come
// back as one closed clockwise shape each, made of exactly their own pieces.
TEST(KivClosedTest, RandomSimplePolygonsComeBackAsOneShapeEach) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::vector<Point2D>> polygons;
    std::vector<Curve*> pieces;
    std::map<Curve*, int> owner;
    int count = 1 + static_cast<int>(rng() % 5);
    for (int k = 0; k < count; ++k) {
      std::vector<Point2D> poly =
          RandomPolygon(rng, {100.0 + 300 * (k % 3), 100.0 + 300 * (k / 3)});
      polygons.push_back(poly);
      // Split the closed outline, with points inserted along edges, into runs of 2 to 5
      // points.
      std::vector<Point2D> ring;
      for (size_t i = 0; i < poly.size(); ++i) {
        const Point2D& p = poly[i];
        const Point2D& q = poly[(i + 1) % poly.size()];
        ring.push_back(p);
        if (rng() % 3 == 0) ring.push_back(Interpolate2D(p, q, 0.3 + 0.4 * (rng() % 100) / 100.0));
      }
      ring.push_back(ring.front());
      size_t at = 0;
      while (at + 1 < ring.size()) {
        // A piece that closes in itself shapes nothing: every outline has two at least.
        size_t len = std::min<size_t>(1 + rng() % 4, ring.size() - 1 - at);
        if (at == 0) len = std::min(len, ring.size() - 2);
        Curve* c = Line(std::vector<Point2D>(ring.begin() + at, ring.begin() + at + len + 1));
        if (rng() % 2) ReversePointOrder(c, false);
        owner[c] = k;
        pieces.push_back(c);
        at += len;
      }
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    size_t total = pieces.size();
    Curve* curves = Chain(pieces);
    Traced t;
    kivClosed(curves, false, t.shapes, 0.1, t.target, t.counter, &t.dropped);

    bool ok = t.target == nullptr && t.dropped == nullptr && curves == nullptr &&
              static_cast<int>(t.Shapes().size()) == count;
    std::set<int> seen;
    size_t traced = 0;
    for (ClosedShape* s : t.Shapes()) {
      std::vector<Curve*> items = Items(s->curves);
      traced += items.size();
      int k = owner[items.front()];
      for (Curve* c : items)
        ok = ok && owner[c] == k && c->contour == items.front()->contour;
      ok = ok && seen.insert(k).second && s->selfOverlap == 0 &&
           ClosesEndToStart(s->curves, 1e-9) && ChainArea(s->curves) < 0;
    }
    ok = ok && traced == total;
    if (!ok) {
      std::cerr << "target " << Items(t.target).size() << " dropped " << Items(t.dropped).size()
                << " shapes " << t.Shapes().size() << " of " << count << " traced " << traced
                << " of " << total << "\n";
      for (ClosedShape* s : t.Shapes())
        std::cerr << " shape " << Items(s->curves).size() << " overlap " << int(s->selfOverlap)
                  << " closes " << ClosesEndToStart(s->curves, 1e-9) << " area "
                  << ChainArea(s->curves) << "\n";
    }
    if (!ok) WriteSvg("kivClosed-round-" + std::to_string(round), polygons, t);
    EXPECT_TRUE(ok) << "see " << uitest::TestOutputDir();
  }
}

} // namespace

namespace {

// What a tracing made of the curves, by their places in the list it was given: each shape's
// curves with the point each now starts at, the target and the dropped curves likewise,
// and the contour numbers.
struct Placed {
  int place;
  double x, y;
  bool operator==(const Placed&) const = default;
};

struct TraceRecord {
  std::vector<std::vector<Placed>> shapes;
  std::vector<int> overlaps;
  std::vector<Placed> target, dropped;
  std::vector<int32_t> contours;
  int32_t counter = 0;
  bool operator==(const TraceRecord&) const = default;
};

TraceRecord Record(const std::vector<Curve*>& order, const Traced& t) {
  std::map<const Curve*, int> place;
  for (size_t i = 0; i < order.size(); ++i)
    place[order[i]] = static_cast<int>(i);
  auto run = [&](Curve* head) {
    std::vector<Placed> out;
    for (Curve* c : Items(head))
      out.push_back({place.at(c), First(c).x, First(c).y});
    return out;
  };
  TraceRecord r;
  for (ClosedShape* s : t.Shapes()) {
    r.shapes.push_back(run(s->curves));
    r.overlaps.push_back(s->selfOverlap);
  }
  r.target = run(t.target);
  r.dropped = run(t.dropped);
  for (Curve* c : order)
    r.contours.push_back(c->contour);
  r.counter = t.counter;
  return r;
}

} // namespace

// Tangles whose ends sit close to the tolerance and to one another - shared corners,
// branches, gaps just over and under the reach, curves closing in themselves, all of them
// far out at times, a few far apart at others - traced
// with the grid of ends and with plain walks over every curve: the same shapes, order,
// directions and numbers.
TEST(KivClosedTest, GridSearchesMatchThePlainScanOnRandomTangles) {
  std::mt19937 rng(515);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const double tolerance = round % 3 == 0 ? 0.1 : round % 3 == 1 ? 0.35 : 0.02;
    std::uniform_real_distribution<double> jitter(-0.6 * tolerance, 0.6 * tolerance);
    std::uniform_int_distribution<int> node(0, 5);
    // Far out every end falls in the grid's outermost cell, which is then crowded.
    const double far = round % 4 == 3 ? 1e9 : 0;
    auto corner = [&](int i, int j) {
      // Corners near cell boundaries of both grids that a reach could straddle.
      return Point2D{far + i * 0.2 + jitter(rng), far + j * 0.2 + jitter(rng)};
    };
    std::vector<Curve*> curves;
    int n = 5 + static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) {
      int i = node(rng), j = node(rng);
      std::vector<Point2D> pts{corner(i, j)};
      int steps = 1 + static_cast<int>(rng() % 3);
      for (int s = 0; s < steps; ++s) {
        i = std::clamp(i + static_cast<int>(rng() % 3) - 1, 0, 5);
        j = std::clamp(j + static_cast<int>(rng() % 3) - 1, 0, 5);
        pts.push_back(corner(i, j));
      }
      if (rng() % 9 == 0) pts.push_back(pts.front());
      curves.push_back(Line(pts));
    }
    // A few curves far off the tangle spread the grid over more columns than it has ends.
    if (round % 4 == 2)
      for (int k = 0; k < 3; ++k) {
        Point2D p{5e6 * (k - 1) + jitter(rng), 0.2 * k};
        curves.insert(curves.begin() + static_cast<long>(rng() % curves.size()),
                      Line({p, {p.x + 0.15, p.y + jitter(rng)}}));
      }
    Curve* grid = Chain(curves);
    Curve* plain = DuplicateCurveList(grid, nullptr);
    std::vector<Curve*> gridOrder = Items(grid), plainOrder = Items(plain);
    bool cutOnly = round % 5 == 4;
    if (cutOnly)
      for (size_t k = 0; k < gridOrder.size(); ++k)
        if (k % 3) gridOrder[k]->penStyle = plainOrder[k]->penStyle = PenCut;
    Traced a, b;
    kivClosed(grid, cutOnly, a.shapes, tolerance, a.target, a.counter, &a.dropped);
    kivClosedByScan(plain, cutOnly, b.shapes, tolerance, b.target, b.counter, &b.dropped);
    EXPECT_TRUE(Record(gridOrder, a) == Record(plainOrder, b));
  }
}

namespace {

// Everything a tracing leaves in the curves, by their places in the list it was given.
struct CurveState {
  int place;
  std::vector<Point2D> points;
  int32_t contour;
  uint8_t available;
  bool operator==(const CurveState& o) const {
    if (place != o.place || contour != o.contour || available != o.available ||
        points.size() != o.points.size())
      return false;
    for (size_t i = 0; i < points.size(); ++i)
      if (!Equal2D(points[i], o.points[i])) return false;
    return true;
  }
};

struct FullRecord {
  std::vector<std::vector<CurveState>> shapes;
  std::vector<int> overlaps;
  std::vector<CurveState> target, dropped;
  int32_t counter = 0;
  bool operator==(const FullRecord&) const = default;
};

FullRecord FullRecordOf(const std::vector<Curve*>& order, const Traced& t) {
  std::map<const Curve*, int> place;
  for (size_t i = 0; i < order.size(); ++i)
    place[order[i]] = static_cast<int>(i);
  auto run = [&](Curve* head) {
    std::vector<CurveState> out;
    if (head) {
      EXPECT_EQ(head->prev, nullptr);
    }
    for (Curve* c = head; c; c = c->next) {
      if (c->next) {
        EXPECT_EQ(c->next->prev, c);
      }
      out.push_back({place.count(c) ? place.at(c) : -1,
                     std::vector<Point2D>(c->line.points, c->line.points + c->line.count),
                     c->contour, c->available});
    }
    return out;
  };
  FullRecord r;
  for (ClosedShape* s : t.Shapes()) {
    r.shapes.push_back(run(s->curves));
    r.overlaps.push_back(s->selfOverlap);
  }
  r.target = run(t.target);
  r.dropped = run(t.dropped);
  r.counter = t.counter;
  return r;
}

} // namespace

// Drawings of many small tangles - shapes, branches, gaps just over and under the reach,
// figures of eight, curves closing in themselves - some apart, some run into one another,
// their curves shuffled together so that the groups that meet interleave in the list: traced
// on one thread, on several and by plain walks over every curve, the same in every respect.
// In the last round a few pieces lie far off, so that the ends span far more cells than
// there are ends.
TEST(KivClosedTest, SharedOutTracingMatchesOneThreadAndThePlainScan) {
  std::mt19937 rng(8128);
  for (int round = 0; round < 7; ++round) {
    SCOPED_TRACE(round);
    const double tolerance = round % 3 == 1 ? 0.3 : 0.1;
    std::uniform_real_distribution<double> jitter(-0.6 * tolerance, 0.6 * tolerance);
    const double far = round == 5 ? 1e9 : 0;
    std::vector<Curve*> curves;
    for (int cluster = 0; cluster < 240; ++cluster) {
      // Most clusters stand apart; every seventh sits on its neighbour's edge.
      Point2D at{far + 3.0 * (cluster % 80) - (cluster % 7 == 0 ? 1.9 : 0),
                 far + 3.0 * (cluster / 80)};
      auto corner = [&](int i, int j) {
        return Point2D{at.x + i * 0.3 + jitter(rng), at.y + j * 0.3 + jitter(rng)};
      };
      int kind = static_cast<int>(rng() % 4);
      if (kind == 0) {
        // A polygon in pieces, a few of them turned.
        int sides = 3 + static_cast<int>(rng() % 5);
        std::vector<Point2D> ring;
        for (int s = 0; s < sides; ++s) {
          double a = 2 * M_PI * s / sides;
          ring.push_back({at.x + 1 + std::cos(a), at.y + 1 + std::sin(a)});
        }
        for (int s = 0; s < sides; ++s) {
          Curve* c = Line({ring[s], ring[(s + 1) % sides]});
          if (rng() % 2) ReversePointOrder(c, false);
          curves.push_back(c);
        }
      } else if (kind == 1) {
        // A figure of eight, and a ring that closes in itself.
        Point2D o{at.x + 0.5, at.y + 0.5};
        curves.push_back(Line({o, {o.x + 1, o.y + 1}}));
        curves.push_back(Line({{o.x + 1, o.y + 1}, {o.x + 1, o.y}}));
        curves.push_back(Line({{o.x + 1, o.y}, {o.x, o.y + 1}}));
        curves.push_back(Line({{o.x, o.y + 1}, o}));
        curves.push_back(Line({{o.x + 2, o.y}, {o.x + 2.3, o.y + 0.4}, {o.x + 2, o.y + 0.02}}));
      } else {
        // A tangle on a lattice of corners.
        int n = 4 + static_cast<int>(rng() % 20);
        for (int k = 0; k < n; ++k) {
          int i = static_cast<int>(rng() % 6), j = static_cast<int>(rng() % 6);
          std::vector<Point2D> pts{corner(i, j)};
          int steps = 1 + static_cast<int>(rng() % 3);
          for (int s = 0; s < steps; ++s) {
            i = std::clamp(i + static_cast<int>(rng() % 3) - 1, 0, 5);
            j = std::clamp(j + static_cast<int>(rng() % 3) - 1, 0, 5);
            pts.push_back(corner(i, j));
          }
          if (rng() % 9 == 0) pts.push_back(pts.front());
          curves.push_back(Line(pts));
        }
      }
    }
    if (round == 6)
      for (int k = 0; k < 4; ++k) {
        Point2D p{4e6 * (k - 2), 1e6 * (k % 2)};
        curves.push_back(Line({p, {p.x + 0.2, p.y + 0.05}}));
        curves.push_back(Line({{p.x + 0.2, p.y + 0.05}, {p.x, p.y + 0.3}}));
      }
    std::shuffle(curves.begin(), curves.end(), rng);
    bool cutOnly = round == 4;
    if (cutOnly)
      for (size_t k = 0; k < curves.size(); ++k)
        if (k % 4) curves[k]->penStyle = PenCut;
    Curve* original = Chain(curves);
    struct Run {
      int workers; // 0: the plain scan
      bool arrays; // the lists handed over and back as arrays too
      Curve* list;
      std::vector<Curve*> order;
      Traced t;
    };
    const std::pair<int, bool> kinds[] = {{1, false}, {8, false}, {3, false}, {0, false},
                                          {1, true},  {8, true},  {3, true}};
    std::vector<Run> runs(std::size(kinds));
    for (size_t r = 0; r < runs.size(); ++r) {
      Run& run = runs[r];
      run.workers = kinds[r].first;
      run.arrays = kinds[r].second;
      run.list = DuplicateCurveList(original, nullptr);
      run.order = Items(run.list);
      // What the lists held before is kept where it was.
      run.t.counter = round % 2 ? 4 : -1;
      if (round % 2) {
        run.t.target = Chain({Line({{-50, 0}, {-40, 0}}), Line({{-30, 0}, {-29, 5}, {-30, 0.05}})});
        run.t.dropped = Line({{-60, 0}, {-55, 1}});
        run.t.shapes = new ClosedShape();
      }
      if (run.arrays) {
        parallel::SetWorkers(run.workers);
        KivOrders orders;
        orders.source = run.order;
        kivClosed(run.list, cutOnly, run.t.shapes, tolerance, run.t.target, run.t.counter,
                  &run.t.dropped, &orders);
        EXPECT_TRUE(orders.target == Items(run.t.target));
        EXPECT_TRUE(orders.dropped == Items(run.t.dropped));
      } else if (run.workers) {
        parallel::SetWorkers(run.workers);
        kivClosed(run.list, cutOnly, run.t.shapes, tolerance, run.t.target, run.t.counter,
                  &run.t.dropped);
      } else {
        kivClosedByScan(run.list, cutOnly, run.t.shapes, tolerance, run.t.target, run.t.counter,
                        &run.t.dropped);
      }
      EXPECT_EQ(run.list, nullptr);
    }
    parallel::SetWorkers(0);
    FullRecord one = FullRecordOf(runs[0].order, runs[0].t);
    EXPECT_GT(one.shapes.size(), 20u);
    EXPECT_FALSE(one.dropped.empty());
    for (size_t r = 1; r < runs.size(); ++r) {
      SCOPED_TRACE(std::to_string(runs[r].workers) +
                   (runs[r].arrays ? " workers, arrays" : " workers"));
      EXPECT_TRUE(FullRecordOf(runs[r].order, runs[r].t) == one);
    }
    KillCurveList(original);
  }
}
