#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "nesting/Compact.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/OverLap.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

namespace {

// A strip 1000 mm wide, no panel gap, 1 mm spacing along it.
class CompactTest : public ::testing::Test {
protected:
  void SetUp() override {
    FabricWidth.set(1000);
    PanelGap.set(0);
    Fabric1078.set(1);
    FabricStartMode.set(0);
    NestList = nullptr;
    NestDirtyRect = EmptyRect;
  }
  void TearDown() override {
    KillPanelList(NestList);
    NestDirtyRect = EmptyRect;
  }

  // Straight sides through the corners in order, counter-clockwise, in sheet millimetres.
  static Panel2D* Polygon(const std::vector<Point2D>& corners, int32_t group = 0) {
    Panel2D* panel = testsupport::PolygonPanel(corners);
    panel->group = group;
    return testsupport::AddToNest(panel);
  }
  static Panel2D* Rect(double x, double y, double w, double h, int32_t group = 0) {
    return Polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, group);
  }
};

constexpr double Eps = 1e-9;

TEST_F(CompactTest, APushStopsAtTheFabricEdgesOrAfterItsLongestStep) {
  struct Case {
    bool along;
    bool forward;
    double y; // the panel's near side; it is 200 long and 100 wide, starting at x = 100
    bool moved;
    double xMin, yMin; // where its box ends
  } cases[] = {
      {true, true, 100, true, 100 + 300 - 0.0002, 100},
      {true, false, 100, true, 0, 100},
      {false, true, 850, true, 100, 900},
      {false, false, 100, true, 100, 0},
      {false, true, 899.999, false, 100, 899.999},
      {false, false, 0.001, false, 100, 0.001},
  };
  for (const Case& c : cases) {
    Panel2D* p = Rect(100, c.y, 200, 100);
    EXPECT_EQ(c.moved, PushPanel(p, c.along, c.forward)) << c.along << c.forward << c.y;
    EXPECT_NEAR(c.xMin, p->box.xMin, Eps) << c.along << c.forward << c.y;
    EXPECT_NEAR(c.yMin, p->box.yMin, Eps) << c.along << c.forward << c.y;
    KillPanelList(NestList);
  }
}

TEST_F(CompactTest, APushStopsJustShortOfTheNextPanelWhicheverSideReaches) {
  // The diamond's tip lies between the rectangle's corners: only its own ray finds the
  // contact.
  Panel2D* a = Rect(100, 100, 200, 100);
  Panel2D* diamond = Polygon({{400, 150}, {450, 100}, {500, 150}, {450, 200}});
  ASSERT_TRUE(PushPanel(a, true, true));
  EXPECT_NEAR(400 - 0.0002, a->box.xMax, Eps);
  EXPECT_FALSE(PanelsOverlap(a, diamond, true));
  EXPECT_FALSE(PushPanel(a, true, true)); // already in contact

  // Across the fabric the same way, the rectangle's corner against the diamond's side.
  Panel2D* b = Rect(450, 300, 100, 100);
  ASSERT_TRUE(PushPanel(b, false, false));
  EXPECT_NEAR(200 + 0.0002, b->box.yMin, 1e-6);
}

TEST_F(CompactTest, APanelAlreadyOverlappingItsNeighbourIsPushedThroughIt) {
  Panel2D* a = Rect(100, 100, 200, 100);
  Rect(250, 120, 100, 50);
  ASSERT_TRUE(PushPanel(a, true, true));
  EXPECT_NEAR(400 - 0.0002, a->box.xMin, Eps);
}

TEST_F(CompactTest, AGroupIsPushedAsOneUntilAnyMemberTouches) {
  Panel2D* low = Rect(100, 100, 100, 100, 7);
  Panel2D* high = Rect(100, 400, 100, 100, 7);
  Rect(260, 420, 50, 50); // in front of the upper member only
  ASSERT_TRUE(PushPanel(low, true, true));
  EXPECT_NEAR(260 - 0.0002, high->box.xMax, Eps);
  EXPECT_NEAR(160 - 0.0002, low->box.xMin, Eps);
  EXPECT_FALSE(RectEquals(NestDirtyRect, EmptyRect)); // the window redraws where they were and are
}

TEST_F(CompactTest, CompactingPlacesPanelsByTheirLeftmostPointsAndNumbersThem) {
  Panel2D* second = Rect(1000, 100, 200, 100);
  Panel2D* first = Rect(500, 150, 200, 100);
  Panel2D* apart = Rect(800, 600, 100, 100); // in a band of its own
  CompactAllLeft(NestList);
  EXPECT_NEAR(0.0002 + 1, first->box.xMin, Eps);
  EXPECT_NEAR(first->box.xMax + 1, second->box.xMin, Eps);
  EXPECT_NEAR(0.0002 + 1, apart->box.xMin, Eps);
  EXPECT_EQ(1, first->compactOrder);
  EXPECT_EQ(2, apart->compactOrder);
  EXPECT_EQ(3, second->compactOrder);
  EXPECT_NEAR(150, first->box.yMin, Eps); // across the fabric nothing moves

  // A second run keeps the places.
  CompactAllLeft(NestList);
  EXPECT_NEAR(first->box.xMax + 1, second->box.xMin, Eps);
}

TEST_F(CompactTest, EarlierNumbersComeFirstUnlessAnUnplacedPanelLiesFurtherLeft) {
  Panel2D* a = Rect(500, 100, 100, 100);
  Panel2D* b = Rect(200, 100, 100, 100);
  Panel2D* u = Rect(300, 100, 100, 100);
  a->compactOrder = 4; // gaps close: a 1, b 2
  b->compactOrder = 9;
  CompactAllLeft(NestList);
  // u lies left of a, the first numbered panel, so it comes first; b keeps its number's
  // place after a although it lies further left.
  EXPECT_EQ(1, u->compactOrder);
  EXPECT_EQ(2, a->compactOrder);
  EXPECT_EQ(3, b->compactOrder);
  EXPECT_NEAR(1.0002, u->box.xMin, Eps);
  EXPECT_NEAR(u->box.xMax + 1, a->box.xMin, Eps);
  EXPECT_NEAR(a->box.xMax + 1, b->box.xMin, Eps);
}

TEST_F(CompactTest, AGroupIsPlacedWholeWithConsecutiveNumbers) {
  Panel2D* g1 = Rect(600, 100, 200, 100, 3);
  Panel2D* s = Rect(700, 350, 200, 100);
  Panel2D* g2 = Rect(900, 300, 200, 100, 3);
  CompactAllLeft(NestList);
  EXPECT_NEAR(1.0002, g1->box.xMin, Eps);
  EXPECT_NEAR(301.0002, g2->box.xMin, Eps);
  EXPECT_EQ(1, g1->compactOrder);
  EXPECT_EQ(2, g2->compactOrder);
  EXPECT_EQ(3, s->compactOrder);
  EXPECT_NEAR(g2->box.xMax + 1, s->box.xMin, Eps);
}

TEST_F(CompactTest, PanelsBeforeTheFirstKeepTheirPlaces) {
  Panel2D* kept = Rect(100, 100, 200, 100);
  Panel2D* added = Rect(1000000, 120, 100, 100);
  CompactAllLeft(added);
  EXPECT_NEAR(100, kept->box.xMin, Eps);
  EXPECT_EQ(0, kept->compactOrder);
  EXPECT_NEAR(301, added->box.xMin, Eps);
}

TEST_F(CompactTest, CompactionKeepsPanelsOffTheFabricStart) {
  // The start cuts off (0, 400) - (800, 0) at the near edge, or (0, 400) - (800, 1000) at the
  // far edge.
  struct Case {
    int16_t mode;
    double y;
    double xMin;
  } cases[] = {
      {1, 0, 801},      // its corner on the fabric edge meets the marker's point there
      {1, 200, 401},    // the slanted edge at y = 200 lies at x = 400
      {1, 500, 1.0002}, // above the cut
      {2, 900, 801},    // far edge
      {2, 300, 1.0002}, // below it
      {0, 0, 1.0002},   // no start
  };
  FabricStartAcross.set(800);
  FabricStartUp.set(400);
  for (const Case& c : cases) {
    FabricStartMode.set(c.mode);
    Panel2D* p = Rect(2000, c.y, 100, 100);
    CompactAllLeft(NestList);
    EXPECT_NEAR(c.xMin, p->box.xMin, 1e-6) << c.mode << " " << c.y;
    KillPanelList(NestList);
  }
}

TEST_F(CompactTest, TheLeastSpacingIsKeptWithoutGapOrSpacing) {
  Fabric1078.set(0);
  Panel2D* a = Rect(100, 100, 100, 100);
  Panel2D* b = Rect(300, 100, 100, 100);
  CompactAllLeft(NestList);
  EXPECT_NEAR(0.0012, a->box.xMin, Eps);
  EXPECT_NEAR(a->box.xMax + 0.001, b->box.xMin, Eps);
}

// The compaction envelopes of the nest, for a failing case.
void WriteNestSvg(const std::string& name) {
  std::ofstream out(uitest::TestOutputDir() + "/" + name);
  out << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-10 -1010 4000 1020'>\n";
  for (const Panel2D* p = NestList; p; p = p->next)
    for (const Curve* c = p->compactList; c; c = c->next) {
      const PointArrayHeader* a = CurvePoints(c);
      if (!a) continue;
      out << "<polyline fill='none' stroke='black' points='";
      for (int32_t i = 0; i < a->count; ++i)
        out << a->points[i].x << "," << -a->points[i].y << " ";
      out << "'/>\n";
    }
  out << "</svg>\n";
}

TEST_F(CompactTest, CompactedNestsNeverOverlapAndStayOnTheFabric) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> size(40, 300), along(0, 3000), unit(0, 1);
    for (int i = 0; i < 14; ++i) {
      const double w = size(random), h = size(random);
      const double x = along(random), y = unit(random) * (1000 - h);
      switch (i % 3) {
      case 0:
        Rect(x, y, w, h, i == 3 || i == 9 ? 9 : 0);
        break;
      case 1:
        Polygon({{x, y + h / 2}, {x + w / 2, y}, {x + w, y + h / 2}, {x + w / 2, y + h}});
        break;
      default:
        Polygon({{x, y}, {x + w, y + unit(random) * h}, {x + unit(random) * w, y + h}});
      }
    }
    FabricStartMode.set(static_cast<int16_t>(seed % 3));
    FabricStartAcross.set(500);
    FabricStartUp.set(300);
    CompactAllLeft(NestList);
    bool clean = true;
    for (const Panel2D* a = NestList; a; a = a->next) {
      EXPECT_GE(a->box.xMin, 0) << seed;
      for (const Panel2D* b = a->next; b; b = b->next)
        if (PanelsOverlap(a, b, true)) {
          clean = false;
          ADD_FAILURE() << "seed " << seed << ": panels at x " << a->box.xMin << " and "
                        << b->box.xMin << " overlap";
        }
    }
    if (!clean) WriteNestSvg("compact-seed-" + std::to_string(seed) + ".svg");
    KillPanelList(NestList);
  }
}

} // namespace
