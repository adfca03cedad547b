#include <gtest/gtest.h>

#include <cmath>

#include "nesting/autonest/AutoNestFreeSpace.h"
#include "nesting/autonest/AutoNestScore.h"
#include "nesting/tests/AutoNestFixture.h"

namespace {

// A shape through absolute points (closing point added), normalised.
EnvData* Shape(const std::vector<Point2D>& pts, bool freeSpace = false, intptr_t source = 9) {
  EnvData* e = NewAutoEnvData(static_cast<int>(pts.size()) + 1, 1);
  e->envCount = static_cast<int>(pts.size()) + 1;
  e->isFreeSpace = freeSpace ? 1 : 0;
  for (size_t i = 0; i <= pts.size(); ++i) {
    e->Pt[i + 1].x = pts[i % pts.size()].x;
    e->Pt[i + 1].y = pts[i % pts.size()].y;
    e->Pt[i + 1].eFromPanel = source;
  }
  NormaliseEnv(e);
  return e;
}

using AutoNestShapes = AutoNestFixture;

TEST_F(AutoNestShapes, RectangleEnvelopeAndInsetGrowBySpacingAndGap) {
  Panel2D* p = Rect(0, 0, 1000, 500);
  int64_t kept = 0, dropped = 0;
  EnvData* s = GetDataFromPanel(p, kept, dropped);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(static_cast<double>(AutoRun.spacing), 4, 1e-12);
  EXPECT_NEAR(static_cast<double>(s->rectWidth), 1004, 1e-6);
  EXPECT_NEAR(static_cast<double>(s->rectHeight), 504, 1e-6);
  EXPECT_NEAR(static_cast<double>(s->rectOrgX), -2, 1e-6);
  EXPECT_NEAR(static_cast<double>(s->area), 1004.0 * 504, 1e-3);
  ASSERT_EQ(s->insets.size(), 1u);
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const Point2D& q : s->insets[0].pts) {
    x0 = std::min(x0, q.x + static_cast<double>(s->rectOrgX));
    x1 = std::max(x1, q.x + static_cast<double>(s->rectOrgX));
    y0 = std::min(y0, q.y + static_cast<double>(s->rectOrgY));
    y1 = std::max(y1, q.y + static_cast<double>(s->rectOrgY));
  }
  EXPECT_NEAR(x0, -0.99, 1e-6);
  EXPECT_NEAR(x1, 1000.99, 1e-6);
  EXPECT_NEAR(y0, -0.99, 1e-6);
  EXPECT_NEAR(y1, 500.99, 1e-6);
  // Counter-clockwise from the lowest vertex, with the closing copy.
  EXPECT_EQ(s->envCount, 5);
  EXPECT_EQ(s->subLowestiNode, 1);
}

TEST_F(AutoNestShapes, ShortEdgesAreDroppedOnNormalising) {
  struct Case {
    double step;
    int count;
  } cases[] = {{0.005, 5}, {0.02, 6}};
  for (const Case& c : cases) {
    EnvData* s = Shape({{0, 0}, {100, 0}, {100, c.step}, {100, 50}, {0, 50}});
    EXPECT_EQ(s->envCount, c.count) << c.step;
    EXPECT_EQ(s->Pt[s->envCount].x, s->Pt[1].x);
    EXPECT_EQ(s->Pt[s->envCount].y, s->Pt[1].y);
    delete s;
  }
}

TEST_F(AutoNestShapes, NarrowNotchIsBridgedWideNotchStays) {
  // A U open at the top: the notch between the arms is 3 mm or 60 mm wide.
  struct Case {
    double notch;
    bool bridged;
  } cases[] = {{3, true}, {60, false}};
  for (const Case& c : cases) {
    double a = 200, w = 2 * a + c.notch;
    Panel2D* p = Polygon({{0, 0},
                          {w, 0},
                          {w, 300},
                          {a + c.notch, 300},
                          {a + c.notch, 100},
                          {a, 100},
                          {a, 300},
                          {0, 300}});
    int64_t kept = 0, dropped = 0;
    EnvData* s = GetDataFromPanel(p, kept, dropped);
    ASSERT_NE(s, nullptr);
    // Bridged: the envelope's area is its box's.
    double boxArea = static_cast<double>(s->rectWidth * s->rectHeight);
    EXPECT_EQ(std::fabs(static_cast<double>(s->area) - boxArea) < 1, c.bridged) << c.notch;
  }
}

TEST_F(AutoNestShapes, TightBendsTakeTheEnvelopeInToTheInnerOutline) {
  // A 36-sided polygon whose chords over two sides cut just across the corners of the outline
  // grown by half the gap: the envelope comes in to those corners and stays outside that
  // outline. Where the chords cut deep into it (apothem 1000) the envelope keeps every
  // corner of the outer outline.
  struct Case {
    double apothem;
    bool touchesInner;
  } cases[] = {{64, true}, {1000, false}};
  for (const Case& c : cases) {
    std::vector<Point2D> corners;
    const double step = 2 * M_PI / 36, r = c.apothem / std::cos(step / 2);
    for (int k = 0; k < 36; ++k)
      corners.push_back({2000 + r * std::cos(k * step), 2000 + r * std::sin(k * step)});
    Panel2D* p = Polygon(corners);
    int64_t kept = 0, dropped = 0;
    EnvData* s = GetDataFromPanel(p, kept, dropped);
    ASSERT_NE(s, nullptr);
    // Distance from each vertex to the outline's nearest side (the sides' lines at the
    // apothem, their corners at the circumradius).
    int inner = 0;
    for (int i = 1; i < s->envCount; ++i) {
      double x = static_cast<double>(s->AbsX(i)) - 2000, y = static_cast<double>(s->AbsY(i)) - 2000;
      double a = std::atan2(y, x), side = std::round(a / step - 0.5) + 0.5;
      double along = std::hypot(x, y) * std::cos(a - side * step) - c.apothem;
      EXPECT_GT(along, 1 - 1e-6) << i; // never inside half the gap
      if (std::fabs(along - 1) < 1e-6) ++inner;
    }
    EXPECT_EQ(inner > 0, c.touchesInner) << c.apothem << " " << inner;
  }
}

TEST_F(AutoNestShapes, ConcavePanelGetsAnInternalPointInsideIt) {
  // A thin C whose centroid lies in its opening.
  EnvData* s =
      Shape({{0, 0}, {300, 0}, {300, 20}, {20, 20}, {20, 280}, {300, 280}, {300, 300}, {0, 300}});
  CalcInternalPoint(s);
  bool on = false;
  int code = 0;
  EXPECT_FALSE(autoPtInPolygon(s, false, on, code, s->cy, s->cx));
  EXPECT_TRUE(autoPtInPolygon(s, false, on, code, s->iy, s->ix));
  EXPECT_FALSE(on);
  delete s;
}

TEST_F(AutoNestShapes, AreaAndCentroidOfAnL) {
  // 200 x 100 and 100 x 100 above its left half: area 30,000.
  EnvData* s = Shape({{10, 20}, {210, 20}, {210, 120}, {110, 120}, {110, 220}, {10, 220}});
  EXPECT_NEAR(static_cast<double>(s->area), 30000, 1e-9);
  // Centroid: (20000 * (100, 50) + 10000 * (50, 150)) / 30000, relative to (10, 20).
  EXPECT_NEAR(static_cast<double>(s->cx), 250.0 / 3, 1e-9);
  EXPECT_NEAR(static_cast<double>(s->cy), 250.0 / 3, 1e-9);
  delete s;
}

TEST_F(AutoNestShapes, PointInPolygonCases) {
  EnvData* s = Shape({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
  struct Case {
    double x, y;
    bool inside;
    bool onBoundary;
    int code;
  } cases[] = {
      {50, 25, true, false, 5},        {150, 25, false, false, 5}, {0, 0, true, true, 1},
      {100, 20, true, true, 2},        {50, 50, true, true, 4},    {50, 50.000005, true, true, 4},
      {100.000005, 20, true, true, 3}, {50, 60, false, false, 5},  {0, 20, true, true, 2},
  };
  for (const Case& c : cases) {
    bool on = false;
    int code = 0;
    // A boundary point answers with the caller's choice: true here.
    EXPECT_EQ(autoPtInPolygon(s, true, on, code, c.y, c.x), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(on, c.onBoundary) << c.x << "," << c.y;
    EXPECT_EQ(code, c.code) << c.x << "," << c.y;
    if (c.onBoundary) {
      EXPECT_FALSE(autoPtInPolygon(s, false, on, code, c.y, c.x));
    }
  }
  delete s;
}

TEST_F(AutoNestShapes, OverlapTestOfAFinishedNest) {
  Panel2D* a = Rect(0, 0, 100, 100);
  Panel2D* b = Rect(500, 0, 100, 100);
  int64_t k = 0, d = 0;
  GetDataFromPanel(a, k, d);
  GetDataFromPanel(b, k, d);
  Gene genes[2];
  genes[0].rotatedList = GetAllRotatedFromPanel(a);
  genes[1].rotatedList = GetAllRotatedFromPanel(b);
  for (Gene& g : genes) {
    g.chosenRotated = g.rotatedList;
    g.placed = 1;
  }
  AutoReal w = genes[0].rotatedList->globalrectWidth; // 104: envelopes grown by 2
  struct Case {
    AutoReal x2, y1;
    bool reject;
  } cases[] = {
      {w, 0, false},          // envelopes touching
      {w - 2, 0, false},      // insets 0.02 apart
      {w - 2.02L, 0, true},   // insets touching
      {w - 10, 0, true},      // plain overlap
      {300, -0.0005L, false}, // a hair below the strip edge
      {300, -0.002L, true},   // off the strip
  };
  for (const Case& c : cases) {
    genes[0].originX = 0;
    genes[0].originY = c.y1;
    genes[1].originX = c.x2;
    genes[1].originY = 0;
    EXPECT_EQ(TestOverlaps(genes, 2), c.reject) << static_cast<double>(c.x2);
  }
  for (Gene& g : genes)
    KillRotatedList(g.rotatedList);
}

TEST_F(AutoNestShapes, TurnedAndGroupVariantsPutTheirPanelsBack) {
  // Each variant is placed at a chosen origin and applied; the panels' envelopes must land
  // exactly where the variant's shapes are, less half the spacing across.
  Panel2D* single = Rect(0, 0, 300, 200);
  Panel2D* g1 = Rect(1000, 0, 100, 50, 7);
  Panel2D* g2 = Rect(1150, 30, 80, 40, 7);
  search.panels = NestList;
  search.pairPanels = false;
  ASSERT_TRUE(BuildAutoNestGenes(search));
  ASSERT_EQ(search.geneCount, 2);
  for (int variant = 0; variant < 2; ++variant) {
    std::vector<Gene> genes = search.population[0].genes;
    std::vector<std::pair<Panel2D*, RealRect>> wanted;
    AutoReal x = 100;
    for (Gene& g : genes) {
      Rotated* v = variant ? g.rotatedList->nextRotated : g.rotatedList;
      ASSERT_NE(v, nullptr);
      g.chosenRotated = v;
      g.placed = 1;
      g.placeKind = 1;
      g.originX = x;
      g.originY = 10;
      MoveRotatedTo(v, x, 10);
      for (EnvData* s = v->firstGroupedData; s; s = s->next) {
        RealRect box;
        box.xMin = static_cast<double>(s->rectOrgX + 2);
        box.yMin = static_cast<double>(s->rectOrgY + 2 - AutoRun.spacing / 2);
        wanted.push_back({s->panel, box});
      }
      x += v->globalrectWidth + 50;
    }
    search.bestGenes = genes;
    ApplyBestNest(search);
    for (const auto& e : wanted) {
      EXPECT_NEAR(e.first->envelopeBox.xMin, e.second.xMin, 0.05)
          << variant << " panel " << e.first->panelNumber;
      EXPECT_NEAR(e.first->envelopeBox.yMin, e.second.yMin, 0.05) << variant;
    }
    EXPECT_EQ(single->autoTurned, variant);
    EXPECT_EQ(g1->autoTurned, variant);
    EXPECT_EQ(g2->autoTurned, variant);
  }
}

TEST_F(AutoNestShapes, SpikeGoesOnlyBelowTheThreshold) {
  // A spike 400 long whose sides open by 20 at its root.
  struct Case {
    double threshold;
    bool removed;
  } cases[] = {{30, true}, {5, false}};
  for (const Case& c : cases) {
    // Clockwise, as free space runs.
    EnvData* s =
        Shape({{0, 0}, {0, 200}, {200, 200}, {200, 120}, {600, 110}, {200, 100}, {200, 0}}, true);
    int before = s->envCount;
    RemoveAnySpikes(s, c.threshold);
    EXPECT_EQ(s->envCount < before, c.removed) << c.threshold;
    CalcAreaCentroid(s);
    EXPECT_NEAR(static_cast<double>(s->area), c.removed ? 40000 : 44000, 400) << c.threshold;
    delete s;
  }
}

} // namespace
