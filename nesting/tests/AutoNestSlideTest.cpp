#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "nesting/autonest/AutoNestCavity.h"
#include "nesting/autonest/AutoNestFreeSpace.h"
#include "nesting/autonest/AutoNestPair.h"
#include "nesting/autonest/AutoNestScore.h"
#include "nesting/autonest/AutoNestSlide.h"
#include "nesting/tests/AutoNestFixture.h"

namespace {

// A one-shape variant through absolute points, counter-clockwise, with its probes.
Rotated* Variant(const std::vector<Point2D>& pts, intptr_t source = 77) {
  EnvData* e = NewAutoEnvData(static_cast<int>(pts.size()) + 1, 7);
  e->envCount = static_cast<int>(pts.size()) + 1;
  for (size_t i = 0; i <= pts.size(); ++i) {
    e->Pt[i + 1].x = pts[i % pts.size()].x;
    e->Pt[i + 1].y = pts[i % pts.size()].y;
    e->Pt[i + 1].eFromPanel = source;
  }
  NormaliseEnv(e);
  newautoGetProximityLines(e);
  Rotated* r = NewAutoEnvRotated(7, false);
  r->firstGroupedData = e;
  CalcRotatedBounds(r);
  return r;
}

Rotated* RectVariant(double w, double h, intptr_t source = 77) {
  return Variant({{0, 0}, {w, 0}, {w, h}, {0, h}}, source);
}

// A free space whose outer polygon runs through the points (clockwise, closing added).
Rotated* FreeSpaceThrough(const std::vector<Point2D>& pts) {
  std::vector<Point2D> p = pts;
  p.push_back(pts.front());
  std::vector<intptr_t> ids;
  for (size_t i = 0; i < p.size(); ++i)
    ids.push_back(static_cast<intptr_t>(i + 1));
  Rotated* r = NewAutoEnvRotated(0, false);
  r->firstGroupedData = NewFreeSpacePolygon(p, ids);
  CalcRotatedBounds(r);
  return r;
}

std::vector<Point2D> Outer(Rotated* fs) {
  std::vector<Point2D> out;
  EnvData* L = fs->firstGroupedData;
  for (int i = 1; i <= L->envCount; ++i)
    out.push_back({static_cast<double>(L->AbsX(i)), static_cast<double>(L->AbsY(i))});
  return out;
}

class AutoNestSlide : public AutoNestFixture {
protected:
  void SetUp() override {
    AutoNestFixture::SetUp();
    AutoRun.stripWidth = 1000;
    SetAutoNestGap(2); // spacing 4: the strip is 1004 high
  }
};

TEST_F(AutoNestSlide, InitialFreeSpaceFollowsTheFabricStart) {
  struct Case {
    int mode;
    double d, h;
    std::vector<Point2D> pts;
  } cases[] = {
      {0, 0, 0, {{3000, 0}, {1e-5, 0}, {0, 1004}, {3000, 1004}, {3000, 0}}},
      {1, 100, 300, {{3000, 0}, {100.00002, 0}, {1e-5, 300}, {0, 1004}, {3000, 1004}, {3000, 0}}},
      {2, 100, 300, {{3000, 0}, {0, 0}, {1e-5, 300}, {100.00002, 1004}, {3000, 1004}, {3000, 0}}},
      {1, 100, 999.95, {{3000, 0}, {1e-5, 0}, {0, 1004}, {3000, 1004}, {3000, 0}}},
  };
  for (const Case& c : cases) {
    AutoRun.fabricStartMode = c.mode;
    AutoRun.startStep = c.d;
    AutoRun.startStepHeight = c.h;
    Rotated* fs = NewFreeSpace(1000);
    auto got = Outer(fs);
    ASSERT_EQ(got.size(), c.pts.size()) << c.mode;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.pts[i].x, 1e-9) << c.mode << " vertex " << i;
      EXPECT_NEAR(got[i].y, c.pts[i].y, 1e-9) << c.mode << " vertex " << i;
    }
    KillRotatedList(fs);
  }
}

TEST_F(AutoNestSlide, ARectangleSlidesIntoTheCornerThenUpTheStartEdge) {
  Rotated* fs = NewFreeSpace(1000);
  Rotated* a = RectVariant(600, 300);
  CompactState st;
  AutoStart(fs, a, st);
  EXPECT_NEAR(static_cast<double>(a->globalOriginX), 3000 - 5 - 600, 1e-9);
  FixedSide fixed = OuterFixedSide(fs);
  // One step reaches the start edge; the next climbs it to the upper edge.
  EXPECT_FALSE(NextAutoCompact(fixed, a, st));
  EXPECT_NEAR(static_cast<double>(a->globalOriginX), 1e-5, 1e-6);
  EXPECT_NEAR(static_cast<double>(a->globalOriginY), 0, 1e-9);
  FindTouching(fixed, a, st.touching);
  EXPECT_TRUE(PositionWedged(st.touching, a));
  EXPECT_TRUE(PositionWedged(st.atPosition, a, &st.followedSource));
  EXPECT_FALSE(NextAutoCompact(fixed, a, st));
  EXPECT_NEAR(static_cast<double>(a->globalOriginY), 704, 1e-6);
  KillRotatedList(a);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, ContactsAndParallelEdges) {
  Rotated* fs = FreeSpaceThrough({{3000, 0}, {0, 0}, {0, 1000}, {3000, 1000}});
  Rotated* a = RectVariant(100, 100);
  FixedSide fixed = OuterFixedSide(fs);
  // Along the lower edge: that edge is parallel and never a contact; the start edge is.
  MoveRotatedTo(a, 500, 0);
  EXPECT_NEAR(static_cast<double>(ContactDistance(fixed, a, -1, 0, 1000)), 500, 1e-9);
  MoveRotatedTo(a, 500, 1e-8L);
  EXPECT_NEAR(static_cast<double>(ContactDistance(fixed, a, 1, 0, 1000)), 1000, 1e-9);
  // Corner on corner gives a contact each way; a corner on an edge one.
  MoveRotatedTo(a, 0, 0);
  std::vector<AutoContact> touching;
  FindTouching(fixed, a, touching);
  int vertexOnFixed = 0, fixedOnVertex = 0;
  for (const AutoContact& c : touching) {
    bool onFixed = c.edgeData == fs->firstGroupedData;
    if (std::fabs(static_cast<double>(c.vertexData->AbsX(c.iLine))) < 1e-9 &&
        std::fabs(static_cast<double>(c.vertexData->AbsY(c.iLine))) < 1e-9)
      (onFixed ? vertexOnFixed : fixedOnVertex)++;
  }
  EXPECT_GE(vertexOnFixed, 1);
  EXPECT_GE(fixedOnVertex, 1);
  // Moving into the corner is blocked; along either edge is free.
  EXPECT_FALSE(DirectionFeasible(touching, a, -1, 0));
  EXPECT_FALSE(DirectionFeasible(touching, a, 0, -1));
  EXPECT_TRUE(DirectionFeasible(touching, a, 0, 1));
  EXPECT_TRUE(DirectionFeasible(touching, a, 1, 0));
  KillRotatedList(a);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, ADeadEndEndsTheSlideWhereItIs) {
  // A slot open to the right, sliding in along its floor. Exactly as high as the variant,
  // the upper corner meets the slot's end where the roof leads straight back: among the
  // nearest contacts that is a dead end, so the step fails and the variant stays where the
  // step began. A higher slot lets it reach the end and turn up.
  struct Case {
    double height;
    bool stops;
    double x;
  } cases[] = {{100, true, 3000 - 5 - 100}, {150, false, 0}};
  for (const Case& c : cases) {
    Rotated* fs = FreeSpaceThrough({{3000, 0}, {0, 0}, {0, c.height}, {3000, c.height}});
    Rotated* a = RectVariant(100, 100);
    CompactState st;
    AutoStart(fs, a, st);
    FixedSide fixed = OuterFixedSide(fs);
    EXPECT_EQ(NextAutoCompact(fixed, a, st), c.stops) << c.height;
    EXPECT_NEAR(static_cast<double>(a->globalOriginX), c.x, 1e-9) << c.height;
    EXPECT_NEAR(static_cast<double>(a->globalOriginY), 0, 1e-9) << c.height;
    KillRotatedList(a);
    KillRotatedList(fs);
  }
}

TEST_F(AutoNestSlide, AStepsOwnContactsDecideWhetherItsPositionIsWedged) {
  // A channel exactly as high as the variant; where its floor ends the floor steps down
  // (floor and step from one source, the ceiling from another). Sliding in, the variant's
  // corner reaches the floor's end and its top lies along the ceiling. Everything it
  // touches there counts two sources, but the step met only the floor's end, which it now
  // slides past: a free slide, not a wedged position.
  Rotated* fs = NewAutoEnvRotated(0, false);
  fs->firstGroupedData = NewFreeSpacePolygon(
      {{3000, 0}, {500, 0}, {500, -100}, {0, -100}, {0, 100}, {3000, 100}, {3000, 0}},
      {1, 1, 1, 4, 5, 6, 1});
  CalcRotatedBounds(fs);
  Rotated* a = RectVariant(100, 100);
  CompactState st;
  AutoStart(fs, a, st);
  FixedSide fixed = OuterFixedSide(fs);
  ASSERT_FALSE(NextAutoCompact(fixed, a, st));
  EXPECT_NEAR(static_cast<double>(a->globalOriginX), 500, 1e-9);
  FindTouching(fixed, a, st.touching);
  EXPECT_TRUE(PositionWedged(st.touching, a));
  EXPECT_FALSE(PositionWedged(st.atPosition, a, &st.followedSource));
  AutoMinLeft best;
  AutoRun.lengthLimit = 1e30L;
  EXPECT_GE(
      static_cast<double>(ScorePosition(fs, a, 1, false, st.atPosition, best, &st.followedSource)),
      1e8);
  KillRotatedList(a);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, ProbesOfALongRectangle) {
  Rotated* a = RectVariant(1000, 400);
  EnvData* s = a->firstGroupedData;
  AutoReal H, spacing, step;
  ProbeParameters(s, H, spacing, step);
  EXPECT_EQ(static_cast<double>(H), 400);
  EXPECT_EQ(static_cast<double>(spacing), 200);
  EXPECT_EQ(static_cast<double>(step), 15);
  int edge = 0, corner = 0;
  for (const ProxLine& l : s->prox) {
    double len = std::hypot(static_cast<double>(l.x2 - l.x1), static_cast<double>(l.y2 - l.y1));
    EXPECT_NEAR(len, 400, 1e-9);
    if (l.kind == 0) {
      ++edge;
      double w = static_cast<double>(l.weight);
      EXPECT_NEAR(w, 400.0 * 200 / 3, 1e-6);
    } else {
      ++corner;
      EXPECT_NEAR(static_cast<double>(l.weight), 400.0 * 400 * (M_PI / 2 / 7) / 4, 1e-6);
    }
  }
  EXPECT_EQ(edge, 5 + 5 + 2 + 2);
  EXPECT_EQ(corner, 4 * 7);
  // A panel of 9,000,000 mm2 gets probes every 300.
  Rotated* big = RectVariant(3000, 3000);
  ProbeParameters(big->firstGroupedData, H, spacing, step);
  EXPECT_NEAR(static_cast<double>(spacing), 300, 1e-9);
  KillRotatedList(big);
  KillRotatedList(a);
}

TEST_F(AutoNestSlide, ScoreFormulas) {
  struct Term {
    int kind;
    double c, expected;
  } terms[] = {{0, 1, 1.8786797},
               {1, 1, 1.114382},
               {0, 0, 0},
               {0, 0.5, 0.5 * (0.5 * (0.5 - 2.1213203) + 3)}};
  for (const Term& t : terms)
    EXPECT_NEAR(static_cast<double>(ProbeTerm(t.kind, 1, t.c)), t.expected, 1e-6);
  Rotated* fs = NewFreeSpace(1000);
  Rotated* a = RectVariant(100, 100, 77);
  FixedSide fixed = OuterFixedSide(fs);
  std::vector<AutoContact> touching;
  AutoReal fx = fs->globalOriginX;
  struct Case {
    AutoReal x, y, limit;
    bool last;
    AutoReal expected; // < 0: the snugness sum plus the pull
  } cases[] = {
      {500, 0, 1e30L, false, 1e8L + 0.1L * (550 - fx)},          // on the lower edge only
      {1e-5L, 0, 1e30L, false, -1},                              // wedged in the corner
      {500, 0, 550, false, 500 + 1e8L + 50 + 0.1L * (550 - fx)}, // past the length limit
      {500, 0, 1e30L, true, 550},                                // last gene: centroid x alone
  };
  for (const Case& c : cases) {
    MoveRotatedTo(a, c.x, c.y);
    FindTouching(fixed, a, touching);
    AutoRun.lengthLimit = c.limit;
    AutoMinLeft best;
    AutoReal score = ScorePosition(fs, a, 1, c.last, touching, best);
    if (c.expected >= 0) {
      EXPECT_NEAR(static_cast<double>(score), static_cast<double>(c.expected), 1e-6);
    } else {
      AutoReal snug = autoCalcProximity(fs, a);
      EXPECT_LT(static_cast<double>(snug), 1e8);
      EXPECT_NEAR(static_cast<double>(score), static_cast<double>(snug + 0.1L * (c.x + 50 - fx)),
                  1e-6);
    }
    EXPECT_EQ(best.chosen, a);
    EXPECT_EQ(best.goodContact, score < 1e8L && !c.last);
  }
  KillRotatedList(a);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, OnlyALowerScoreWinsAndEdgeEndsNearAnotherSourceWedge) {
  Rotated* fs = NewFreeSpace(1000);
  Rotated* a = RectVariant(100, 100);
  Rotated* b = RectVariant(100, 100);
  FixedSide fixed = OuterFixedSide(fs);
  std::vector<AutoContact> touching;
  AutoRun.lengthLimit = 1e30L;
  // Free slides on the lower edge score 1e8 plus the pull: 5 mm further left is 0.5 lower,
  // and that must win; the same score again keeps the earlier variant.
  AutoMinLeft best;
  MoveRotatedTo(a, 500, 0);
  FindTouching(fixed, a, touching);
  AutoReal first = ScorePosition(fs, a, 1, false, touching, best);
  MoveRotatedTo(b, 495, 0);
  FindTouching(fixed, b, touching);
  AutoReal second = ScorePosition(fs, b, 1, false, touching, best);
  EXPECT_NEAR(static_cast<double>(first - second), 0.5, 1e-6);
  EXPECT_EQ(best.chosen, b);
  EXPECT_EQ(best.x, 495);
  MoveRotatedTo(a, 495, 0);
  FindTouching(fixed, a, touching);
  ScorePosition(fs, a, 1, false, touching, best);
  EXPECT_EQ(best.chosen, b);

  // One contact on the start edge (vertex 2 up to vertex 3, about 1004 long; the vertices
  // before and after it come from the strip's other edges): near either end by the edge's
  // parameter the position is wedged, even where that is farther than 1e-4 mm along it.
  EnvData* L = fs->firstGroupedData;
  ASSERT_NEAR(static_cast<double>(L->AbsX(2)), 0, 1e-4);
  ASSERT_GT(L->Pt[2].lDiff, 1000);
  ASSERT_NE(L->Pt[1].eFromPanel, L->Pt[2].eFromPanel);
  ASSERT_NE(L->Pt[3].eFromPanel, L->Pt[2].eFromPanel);
  struct Case {
    AutoReal lambda;
    bool wedged;
  } cases[] = {{5e-5L, true}, {0.5L, false}, {0.99995L, true}, {2e-4L, false}};
  for (const Case& c : cases) {
    AutoContact contact;
    contact.lambda = c.lambda;
    contact.iNode = 2;
    contact.iLine = 1;
    contact.edgeData = L;
    contact.vertexData = a->firstGroupedData;
    EXPECT_EQ(PositionWedged({contact}, a), c.wedged) << static_cast<double>(c.lambda);
  }
  KillRotatedList(a);
  KillRotatedList(b);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, NoProbeMeetsTheClosingEdgeOfAnyFreeSpaceShape) {
  // An obstacle (a shape left in the free space) as well as the outer polygon: a probe
  // across the middle of its closing edge runs free, one across its first edge is stopped
  // half way. Both the single probe and the sum over a variant's probes.
  Rotated* fs = FreeSpaceThrough({{3000, 0}, {0, 0}, {0, 1000}, {3000, 1000}});
  Rotated* box = RectVariant(100, 100, 60);
  EnvData* obstacle = box->firstGroupedData;
  box->firstGroupedData = nullptr;
  KillRotatedList(box);
  obstacle->rectOrgX = 1000;
  obstacle->rectOrgY = 400;
  fs->firstGroupedData->next = obstacle;
  CalcRotatedBounds(fs);
  Rotated* a = RectVariant(10, 10);
  MoveRotatedTo(a, 2000, 100);
  struct Case {
    const char* what;
    int edge;
    double c;
  } cases[] = {{"closing edge", obstacle->envCount - 1, 1}, {"first edge", 1, 0.5}};
  for (const Case& c : cases) {
    const EnvPoint& e = obstacle->Pt[c.edge];
    AutoReal mx = obstacle->AbsX(c.edge) + e.xDiff / 2, my = obstacle->AbsY(c.edge) + e.yDiff / 2;
    AutoReal nx = e.yDiff / e.lDiff * 10, ny = -e.xDiff / e.lDiff * 10; // outward, 10 long
    AutoReal x1 = mx + nx, y1 = my + ny, x2 = mx - nx, y2 = my - ny;
    EXPECT_NEAR(static_cast<double>(CalcProxLeft(fs, x1, y1, x2, y2)), c.c, 1e-12) << c.what;
    EnvData* s = a->firstGroupedData;
    ProxLine l;
    l.x1 = x1 - s->rectOrgX, l.y1 = y1 - s->rectOrgY, l.x2 = x2 - s->rectOrgX,
    l.y2 = y2 - s->rectOrgY;
    l.kind = 1;
    l.weight = 3;
    s->prox = {l};
    EXPECT_NEAR(static_cast<double>(autoCalcProximity(fs, a)),
                static_cast<double>(ProbeTerm(1, 3, c.c)), 1e-12)
        << c.what;
  }
  KillRotatedList(a);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, OnePlacedRectangleGivesTheOuterPolygon) {
  Rotated* fs = NewFreeSpace(1000);
  Rotated* a = RectVariant(600, 300, 55);
  MoveRotatedTo(a, 1e-5L, 0);
  std::vector<Rotated*> cavities;
  AutoFinishLeft(fs, a, cavities, 1000);
  EXPECT_TRUE(cavities.empty());
  std::vector<Point2D> want{{4600, 0}, {600, 0},     {600, 300}, {1e-5, 300},
                            {0, 1004}, {4600, 1004}, {4600, 0}};
  auto got = Outer(fs);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << i;
  }
  KillRotatedList(a);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, TouchingTheProfileTwiceClosesAPocket) {
  // Two blocks on the lower edge leave a gap; a bar laid over both closes it.
  Rotated* fs = NewFreeSpace(1000);
  Rotated* b1 = RectVariant(200, 300, 51);
  Rotated* b2 = RectVariant(200, 300, 52);
  MoveRotatedTo(b1, 1e-5L, 0);
  std::vector<Rotated*> cavities;
  AutoFinishLeft(fs, b1, cavities, 1000);
  MoveRotatedTo(b2, 400, 0);
  AutoFinishLeft(fs, b2, cavities, 1000);
  ASSERT_TRUE(cavities.empty());
  Rotated* bar = RectVariant(600, 100, 53);
  MoveRotatedTo(bar, 0, 300);
  AutoFinishLeft(fs, bar, cavities, 1000);
  ASSERT_EQ(cavities.size(), 1u);
  EXPECT_NEAR(static_cast<double>(cavities[0]->firstGroupedData->area), 200.0 * 300, 1);
  for (Rotated*& c : cavities)
    KillRotatedList(c);
  // A bar that only meets a corner leaves no pocket worth keeping.
  Rotated* cap = RectVariant(100, 100, 54);
  MoveRotatedTo(cap, 600, 0);
  AutoFinishLeft(fs, cap, cavities, 1000);
  EXPECT_TRUE(cavities.empty());
  for (Rotated* r : {b1, b2, bar, cap})
    KillRotatedList(r);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, APocketKeepsWhatLayInItInTheWay) {
  // A group's second shape touched nothing when placed and stays in the free space as an
  // obstacle; the pocket later closed round it must keep it, or the pocket's filling
  // would put a panel on top of it.
  Rotated* fs = NewFreeSpace(1000);
  Rotated* group = RectVariant(200, 300, 51);
  Rotated* loose = RectVariant(50, 50, 51);
  group->firstGroupedData->next = loose->firstGroupedData;
  loose->firstGroupedData = nullptr;
  KillRotatedList(loose);
  group->firstGroupedData->next->rectOrgX = 300;
  group->firstGroupedData->next->rectOrgY = 50;
  group->firstGroupedData->rectOrgX = 1e-5L;
  CalcRotatedBounds(group);
  std::vector<Rotated*> cavities;
  AutoFinishLeft(fs, group, cavities, 1000);
  ASSERT_NE(fs->firstGroupedData->next, nullptr);
  Rotated* block = RectVariant(200, 300, 52);
  MoveRotatedTo(block, 400, 0);
  AutoFinishLeft(fs, block, cavities, 1000);
  Rotated* bar = RectVariant(600, 100, 53);
  MoveRotatedTo(bar, 0, 300);
  AutoFinishLeft(fs, bar, cavities, 1000);
  ASSERT_EQ(cavities.size(), 1u);
  const EnvData* kept = cavities[0]->firstGroupedData->next;
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->isFreeSpace);
  EXPECT_NEAR(static_cast<double>(kept->rectOrgX), 300, 1e-9);
  Rotated* small = RectVariant(150, 100);
  MoveRotatedTo(small, 220, 20); // over the obstacle
  EXPECT_FALSE(NewAutoPolygonInPolygon(small, cavities[0]));
  MoveRotatedTo(small, 220, 150); // above it
  EXPECT_TRUE(NewAutoPolygonInPolygon(small, cavities[0]));
  for (Rotated*& c : cavities)
    KillRotatedList(c);
  for (Rotated* r : {group, block, bar, small})
    KillRotatedList(r);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, ContainmentAlongAWholeEdgeAndByAHair) {
  Rotated* fs = FreeSpaceThrough({{1000, 0}, {0, 0}, {0, 500}, {1000, 500}});
  Rotated* a = RectVariant(200, 100);
  struct Case {
    AutoReal x, y;
    bool inside;
  } cases[] = {{0, 0, true},       {300, 0, true},       {300, 400, true},
               {-1e-4L, 0, false}, {300, -1e-4L, false}, {300, 400.0001L, false}};
  for (const Case& c : cases) {
    MoveRotatedTo(a, c.x, c.y);
    EXPECT_EQ(NewAutoPolygonInPolygon(a, fs), c.inside)
        << static_cast<double>(c.x) << "," << static_cast<double>(c.y);
  }
  KillRotatedList(a);
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, APocketBehindANarrowGapTakesTheShapeByACornerStart) {
  // A 300 x 300 pocket at the lower left, its mouth on the right narrowed to 100 by a
  // 100 x 200 block on the lower edge: the slide from the right passes over the block.
  Rotated* fs = FreeSpaceThrough(
      {{3000, 0}, {400, 0}, {400, 200}, {300, 200}, {300, 0}, {0, 0}, {0, 300}, {3000, 300}});
  Rotated* a = RectVariant(250, 150);
  AutoMinLeft best;
  CompactState st;
  AutoStart(fs, a, st);
  FixedSide fixed = OuterFixedSide(fs);
  // The slide from the right passes above the block and never enters below it.
  for (int i = 0; i < 50; ++i)
    if (NextAutoCompact(fixed, a, st)) break;
  for (EnvData* s = fs->firstGroupedData; s; s = s->next)
    for (int i = 1; i <= s->envCount; ++i)
      s->Pt[i].cavityMark = 1;
  EXPECT_TRUE(AutoLeftMostUnclosedCavitys(fs, a, true, false, best, 2));
  ASSERT_EQ(best.chosen, a);
  MoveRotatedTo(a, best.x, best.y);
  EXPECT_TRUE(NewAutoPolygonInPolygon(a, fs));
  EXPECT_LT(static_cast<double>(best.x), 300);
  EXPECT_EQ(best.kind, 2);
  KillRotatedList(a);
  KillRotatedList(fs);
}

} // namespace

namespace {

TEST_F(AutoNestSlide, PocketWalksCountOnlyContactsMetFromTheFreeSide) {
  // Moving down onto the strip's floor, whose left end is the strip's lower left corner.
  // Shapes that already reach through the boundary must not be stopped by the contacts
  // their own crossing edges make, but only inside a pocket walk.
  Rotated* fs = FreeSpaceThrough({{3000, 0}, {0, 0}, {0, 1000}, {3000, 1000}});
  FixedSide fixed = OuterFixedSide(fs);
  struct Case {
    const char* what;
    std::vector<Point2D> pts;
    double plain, inPocket;
  } cases[] = {
      {"clear of the floor", {{100, 20}, {200, 20}, {200, 50}, {100, 50}}, 20, 20},
      {"through the floor, vertex on edge",
       {{100, -10}, {200, -10}, {200, 50}, {100, 50}},
       50,
       100},
      {"apex into the corner through the wall", {{0, 50}, {50, 100}, {-50, 100}}, 50, 100},
      {"square into the corner", {{0, 50}, {100, 50}, {100, 150}, {0, 150}}, 50, 50},
  };
  for (const Case& c : cases) {
    Rotated* a = Variant(c.pts);
    EXPECT_NEAR(static_cast<double>(ContactDistance(fixed, a, 0, -1, 100)), c.plain, 1e-9)
        << c.what;
    EXPECT_NEAR(static_cast<double>(ContactDistance(fixed, a, 0, -1, 100, true)), c.inPocket, 1e-9)
        << c.what;
    KillRotatedList(a);
  }
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, ACornerStartSlidesAlongItsEdgeUntilTheShapeIsInside) {
  // A 300 high strip with a 100 x 40 bump on its floor next to the start edge: a square set
  // into the lower left corner overlaps the bump and slides up the start edge to the top.
  Rotated* fs = FreeSpaceThrough(
      {{3000, 0}, {150, 0}, {150, 40}, {50, 40}, {50, 0}, {0, 0}, {0, 300}, {3000, 300}});
  EnvData* f = fs->firstGroupedData;
  int corner = 0;
  for (int i = 1; i < f->envCount; ++i)
    if (std::fabs(f->AbsX(i)) < 1e-9L && std::fabs(f->AbsY(i)) < 1e-9L) corner = i;
  ASSERT_GT(corner, 0);
  FixedSide fixed = WholeFixedSide(fs);
  struct Case {
    double height;
    bool started;
    double y;
  } cases[] = {{100, true, 200}, {300, false, 0}};
  for (const Case& c : cases) {
    Rotated* a = RectVariant(100, c.height);
    EnvData* m = a->firstGroupedData;
    int lowerLeft = 0;
    for (int i = 1; i < m->envCount; ++i)
      if (std::fabs(m->Pt[i].x) < 1e-9L && std::fabs(m->Pt[i].y) < 1e-9L) lowerLeft = i;
    ASSERT_GT(lowerLeft, 0);
    AutoMinLeft best;
    CompactState st;
    EXPECT_EQ(TestStartRightIsNode(fs, fixed, f, corner, a, m, lowerLeft, false, st, best, 2),
              c.started)
        << c.height;
    if (c.started) {
      EXPECT_NEAR(static_cast<double>(a->globalOriginX), 0, 1e-9);
      EXPECT_NEAR(static_cast<double>(a->globalOriginY), c.y, 1e-9);
      EXPECT_TRUE(NewAutoPolygonInPolygon(a, fs));
      EXPECT_EQ(best.chosen, a);
      EXPECT_NEAR(static_cast<double>(best.y), c.y, 1e-9);
    }
    KillRotatedList(a);
  }
  KillRotatedList(fs);
}

TEST_F(AutoNestSlide, ACornerStartChoosesAndStopsAsAStepDoes) {
  // Corner starts moving along the corner's edge, decided by the contacts they meet there.
  // A channel as high as the variant with a low ridge on its floor (floor and ridge one
  // source, the ceiling another): the start slides in along the floor to the ridge, whose
  // slope turns the move furthest right and is followed; it met only the floor's source, so
  // the position scores as a free slide though the top lies along the ceiling. A column exactly as
  // wide as the variant: at its top one of the nearest contacts leads straight back down, so the
  // start is hemmed in there and stays on the corner's edge.
  struct Case {
    const char* what;
    std::vector<Point2D> pts;
    std::vector<intptr_t> ids;
    Point2D corner, variantCorner;
    double x, y;
    bool freeSlide, followsCorner;
  } cases[] = {
      {"channel",
       {{3000, 0}, {600, 0}, {550, 20}, {500, 0}, {0, 0}, {0, 100}, {3000, 100}, {3000, 0}},
       {1, 1, 1, 1, 1, 5, 6, 1},
       {3000, 0},
       {100, 0},
       600,
       0,
       true,
       false},
      {"column",
       {{3000, 0}, {0, 0}, {0, 300}, {100, 300}, {100, 100}, {3000, 100}, {3000, 0}},
       {1, 2, 3, 4, 5, 6, 1},
       {0, 0},
       {0, 0},
       0,
       200,
       false,
       true},
  };
  AutoRun.lengthLimit = 1e30L;
  for (const Case& c : cases) {
    Rotated* fs = NewAutoEnvRotated(0, false);
    fs->firstGroupedData = NewFreeSpacePolygon(c.pts, c.ids);
    CalcRotatedBounds(fs);
    EnvData* f = fs->firstGroupedData;
    Rotated* a = RectVariant(100, 100);
    EnvData* m = a->firstGroupedData;
    int v = 0, j = 0;
    for (int i = 1; i < f->envCount; ++i)
      if (std::fabs(f->AbsX(i) - c.corner.x) < 1e-9L && std::fabs(f->AbsY(i) - c.corner.y) < 1e-9L)
        v = i;
    for (int i = 1; i < m->envCount; ++i)
      if (std::fabs(m->Pt[i].x - c.variantCorner.x) < 1e-9L &&
          std::fabs(m->Pt[i].y - c.variantCorner.y) < 1e-9L)
        j = i;
    ASSERT_TRUE(v > 0 && j > 0) << c.what;
    AutoMinLeft best;
    CompactState st;
    EXPECT_TRUE(TestStartRightIsNode(fs, WholeFixedSide(fs), f, v, a, m, j, false, st, best, 2))
        << c.what;
    EXPECT_NEAR(static_cast<double>(a->globalOriginX), c.x, 1e-9) << c.what;
    EXPECT_NEAR(static_cast<double>(a->globalOriginY), c.y, 1e-9) << c.what;
    EXPECT_EQ(best.chosen, a) << c.what;
    EXPECT_EQ(best.iMinMu >= 1e8L, c.freeSlide)
        << c.what << " " << static_cast<double>(best.iMinMu);
    EXPECT_EQ(st.lineSide == f && st.rememberiNode == v, c.followsCorner) << c.what;
    KillRotatedList(a);
    KillRotatedList(fs);
  }
}

} // namespace

namespace {

// A free space whose profile zigzags up the strip through n random points.
TEST_F(AutoNestSlide, APairWalkStartsAlongTheEdgeTheCrossProductPicks) {
  // m's top vertex on f's bottom vertex. With e_f f's edge from there and e_m m's edge from
  // its top, the walk follows e_f when e_f x e_m < 0 and -e_m when it is > 0: the other one
  // runs into a shape. Parallel edges (x = 0) lie along one line, and both run the same way.
  const std::vector<Point2D> diamond50{{50, 0}, {100, 50}, {50, 100}, {0, 50}};
  const std::vector<Point2D> diamond30{{30, 0}, {60, 30}, {30, 60}, {0, 30}};
  struct Case {
    const char* name;
    std::vector<Point2D> f, m;
    bool alongF;
  } cases[] = {
      {"steep m under a diamond (x < 0)", diamond50, {{0, 0}, {40, 0}, {20, 40}}, true},
      {"diamond under a steep f (x > 0)", {{50, 0}, {70, 40}, {30, 40}}, diamond30, false},
      {"small diamond under a large one (x = 0)", diamond50, diamond30, true},
      {"large diamond under a small one (x = 0)", diamond30, diamond50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rotated* f = Variant(c.f, 1);
    Rotated* m = Variant(c.m, 2);
    FixedSide fixed;
    fixed.shapes.push_back(f->firstGroupedData);
    CompactState st;
    StartPairWalk(fixed, m, st);
    EnvData* F = f->firstGroupedData;
    EnvData* M = m->firstGroupedData;
    EXPECT_NEAR(static_cast<double>(M->AbsX(M->subHighestiNode) - F->AbsX(F->subLowestiNode)), 0,
                1e-9);
    EXPECT_NEAR(static_cast<double>(M->AbsY(M->subHighestiNode) - F->AbsY(F->subLowestiNode)), 0,
                1e-9);
    EXPECT_EQ(st.lineSide == F, c.alongF);
    // Every case runs up and to the right at 45 degrees.
    ASSERT_GT(static_cast<double>(st.compactDirLength), 0);
    AutoReal ux = st.dirX / st.compactDirLength, uy = st.dirY / st.compactDirLength;
    EXPECT_NEAR(static_cast<double>(ux), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(static_cast<double>(uy), std::sqrt(0.5), 1e-9);
    EXPECT_TRUE(DirectionFeasible(st.touching, m, ux, uy));
    KillRotatedList(f);
    KillRotatedList(m);
  }
}

Rotated* JaggedFreeSpace(int n, uint32_t& seed) {
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  std::vector<Point2D> p{{9000, 0}};
  for (int i = 0; i < n; ++i) {
    double y = 1004.0 * i / (n - 1);
    p.push_back({800 + 250 * std::sin(y / 70) + 120 * rnd(), y});
  }
  p.push_back({9000, 1004});
  p.push_back(p.front());
  std::vector<intptr_t> ids;
  for (size_t i = 0; i < p.size(); ++i)
    ids.push_back(static_cast<intptr_t>(i / 5 + 1));
  Rotated* r = NewAutoEnvRotated(0, false);
  r->firstGroupedData = NewFreeSpacePolygon(p, ids);
  CalcRotatedBounds(r);
  return r;
}

} // namespace

TEST_F(AutoNestSlide, TheEdgeGridAnswersAsTheFullScan) {
  uint32_t seed = 7;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  Rotated* probe = Variant({{0, 0}, {70, 10}, {90, 80}, {30, 120}, {-10, 60}});
  for (int n : {AutoNestGridFrom, 300, 700}) {
    Rotated* fs = JaggedFreeSpace(n, seed);
    EnvData* L = fs->firstGroupedData;
    ASSERT_GE(L->envCount, AutoNestGridFrom);
    // Every edge and vertex whose box meets a random box is among the candidates.
    std::vector<int> edges, vertices;
    for (int q = 0; q < 300; ++q) {
      AutoReal x0 = 1200 * rnd() - 100, y0 = 1100 * rnd() - 50;
      AutoReal x1 = x0 + 400 * rnd() * rnd(), y1 = y0 + 300 * rnd() * rnd();
      bool e = EnvEdgesNear(L, x0, x1, y0, y1, edges);
      bool v = EnvVerticesNear(L, x0, x1, y0, y1, vertices);
      for (int j = 1; j < L->envCount; ++j) {
        const EnvPoint& p = L->Pt[j];
        AutoReal qx = p.x + p.xDiff, qy = p.y + p.yDiff;
        bool meets = std::max(p.x, qx) >= x0 && std::min(p.x, qx) <= x1 &&
                     std::max(p.y, qy) >= y0 && std::min(p.y, qy) <= y1;
        if (meets && e) {
          EXPECT_TRUE(std::binary_search(edges.begin(), edges.end(), j)) << j;
        }
        bool in = p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
        if (in && v) {
          EXPECT_TRUE(std::binary_search(vertices.begin(), vertices.end(), j)) << j;
        }
      }
      if (e) {
        EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
      }
    }
    // The slide's questions get the same answers, to the last bit, from random positions
    // right of the profile and in every direction, inside pockets or not.
    FixedSide fixed = OuterFixedSide(fs);
    std::vector<AutoContact> withGrid, scanned;
    for (int q = 0; q < 150; ++q) {
      MoveRotatedTo(probe, 900 + 500 * rnd(), 880 * rnd());
      AutoReal a = 2 * 3.14159265358979L * rnd();
      AutoReal ux = std::cos(a), uy = std::sin(a);
      bool cavity = q % 3 == 0;
      AutoNestEdgeGrid = true;
      AutoReal t1 = ContactDistance(fixed, probe, ux, uy, 1500, cavity);
      AutoNestEdgeGrid = false;
      AutoReal t2 = ContactDistance(fixed, probe, ux, uy, 1500, cavity);
      EXPECT_EQ(t1, t2);
      ShiftBy(probe, ux * t1, uy * t1);
      AutoNestEdgeGrid = true;
      FindTouching(fixed, probe, withGrid);
      bool in1 = NewAutoPolygonInPolygon(probe, fs);
      AutoReal snug1 = autoCalcProximity(fs, probe);
      AutoNestEdgeGrid = false;
      FindTouching(fixed, probe, scanned);
      bool in2 = NewAutoPolygonInPolygon(probe, fs);
      AutoReal snug2 = autoCalcProximity(fs, probe);
      ASSERT_EQ(withGrid.size(), scanned.size());
      for (size_t k = 0; k < scanned.size(); ++k) {
        EXPECT_EQ(withGrid[k].iNode, scanned[k].iNode);
        EXPECT_EQ(withGrid[k].iLine, scanned[k].iLine);
        EXPECT_EQ(withGrid[k].lambda, scanned[k].lambda);
        EXPECT_EQ(withGrid[k].edgeData, scanned[k].edgeData);
      }
      EXPECT_EQ(in1, in2);
      EXPECT_EQ(snug1, snug2);
    }
    AutoNestEdgeGrid = true;
    KillRotatedList(fs);
  }
  KillRotatedList(probe);
}

TEST_F(AutoNestSlide, APolygonWhosePointsMoveAnswersFromThemAfresh) {
  uint32_t seed = 11;
  Rotated* fs = JaggedFreeSpace(AutoNestGridFrom, seed);
  EnvData* L = fs->firstGroupedData;
  std::vector<int> vertices;
  // Vertex 30 moves far right; once its edges are recomputed the grid follows it.
  EnvVerticesNear(L, 0, 2000, 0, 1100, vertices); // builds the grid
  AutoReal x = 5000 - L->rectOrgX, y = L->Pt[30].y;
  L->Pt[30].x = x;
  CalcEdges(L);
  bool listed = EnvVerticesNear(L, x - 1, x + 1, y - 1, y + 1, vertices);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(std::find(vertices.begin(), vertices.end(), 30) != vertices.end());
  KillRotatedList(fs);
}
