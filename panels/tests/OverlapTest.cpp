/*
 * Checks when panels in the nest count as overlapping, when they stick out past the fabric width,
 * how far a panel can slide before it meets another, and whether a point lies inside a closed
 * outline. The fixture sets the global gap, fabric width and nesting preference, and its helpers
 * build panels and append them to the global NestList that the tests work on. The checks that
 * report to the user open a message box, so a test that expects one queues the answer through
 * uitest first and compares the texts shown afterwards.
 */
#include "panels/OverLap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Panel2D.h"
#include "core/PrefPlot.h"
#include "panels/Envelopes.h"
#include "platform/testing/ModalDriver.h"

namespace {

using Ring = std::vector<Point2D>;

class OverlapTest : public ::testing::Test {
protected:
  // The gap of 10 puts a compaction envelope 5 outside the cut line, and many coordinates below
  // are chosen around that 5. These preferences are globals that tests change, so they are set
  // again before each test, ahead of the first envelope computed.
  void SetUp() override {
    PanelGap.set(10);
    FabricWidth.set(1000);
    PanelsInPanels.set(0);
  }
  // NestList is global: panels left in it would take part in the next test's searches.
  void TearDown() override { KillPanelList(NestList); }
  // A panel of straight sides through the corners (panel coordinates), placed at origin and
  // appended to the nest.
  Panel2D* AddPanel(const Ring& corners, Point2D origin, int number, const char* name = nullptr,
                    int16_t kind = OrdinaryPanel) {
    Panel2D* panel = NewPanel2D();
    panel->panelKind = kind;
    panel->origin = origin;
    panel->panelNumber = static_cast<uint16_t>(number);
    if (name) panel->name = new std::string(name);
    Curve* last = nullptr;
    // A blue panel is an open line through its corners, so the closing side back to the first
    // corner is left out: two corners give one curve, while a square's four corners give four.
    size_t n = kind == BluePanel ? corners.size() - 1 : corners.size();
    for (size_t i = 0; i < n; ++i) {
      Curve* side = NewStraightLineCurve(corners[i], corners[(i + 1) % corners.size()]);
      if (last)
        InsertCurveAfter(side, last);
      else
        panel->firstCurve = side;
      last = side;
    }
    AddPanelToList(panel, false);
    // Must follow the last inserted curve, since the envelopes are made from the panel's sides.
    // The tests read panel->box and compare envelopes straight afterwards.
    UpdatePanelEnvelopes(panel, 0);
    return panel;
  }
  Panel2D* AddSquare(double size, Point2D origin, int number, const char* name = nullptr) {
    return AddPanel({{0, 0}, {size, 0}, {size, size}, {0, size}}, origin, number, name);
  }
};

// Both boxes end at x 105: 100 + 5 for a and 110 - 5 for b. Sharing an edge is not an overlap.
TEST_F(OverlapTest, PanelsWhoseCompactionBoxesTouchDoNotOverlap) {
  Panel2D* a = AddSquare(100, {0, 0}, 1);
  Panel2D* b = AddSquare(100, {110, 20}, 2);
  EXPECT_DOUBLE_EQ(a->box.xMax, b->box.xMin);
  Panel2D* found = nullptr;
  EXPECT_FALSE(FindOverlappingPanel(a, NestList, false, found));
  EXPECT_EQ(nullptr, found);
  EXPECT_FALSE(CheckPanelOverlaps());
  EXPECT_TRUE(uitest::Shown().empty());

  // Inside the gap the compaction envelopes cross, the cut lines still do not.
  MovePanel(b, -4, 0);
  // b now starts at 106. The envelopes reach 105 and 101 and so cross, while 6 still separates the
  // cut lines.
  EXPECT_FALSE(PanelsOverlap(a, b, false));
  EXPECT_TRUE(PanelsOverlap(a, b, true));
  EXPECT_TRUE(PanelsOverlap(b, a, true));
  MovePanel(b, -10, 0);
  // b now starts at 96, 4 inside a, so the cut lines themselves cross.
  EXPECT_TRUE(PanelsOverlap(a, b, false));
  EXPECT_TRUE(FindOverlappingPanel(a, NestList, false, found));
  EXPECT_EQ(b, found);
}

TEST_F(OverlapTest, APanelInsideAnotherOverlapsUnlessThatIsAllowed) {
  struct Case {
    bool smallFirst;
    uint8_t allowed;
    bool overlap;
  } cases[] = {{true, 0, true}, {false, 0, true}, {true, 1, false}, {false, 1, false}};
  for (const Case& c : cases) {
    PanelsInPanels.set(c.allowed);
    if (c.smallFirst) AddSquare(50, {100, 100}, 1);
    AddSquare(300, {0, 0}, 2);
    if (!c.smallFirst) AddSquare(50, {100, 100}, 1);
    Panel2D* found = nullptr;
    // The outlines of nested panels do not cross, so the pair test says no in all four cases.
    // Containment is decided in FindOverlappingPanel, which must see it whether the small panel is
    // the one searched for or the one found.
    EXPECT_FALSE(PanelsOverlap(NestList, NestList->next, false));
    EXPECT_EQ(c.overlap, FindOverlappingPanel(NestList, NestList->next, false, found))
        << c.smallFirst << " " << int(c.allowed);
    // The loop takes the first two panels of the list as its pair, so each case has to start from
    // an empty nest.
    KillPanelList(NestList);
  }
}

// Panels 1 and 2 overlap furthest to the left, but 3A and 4B stand earlier in the list. A search
// that works through positions along the fabric must still report by list order.
TEST_F(OverlapTest, OnlyTheFirstOverlappingPairInListOrderIsReported) {
  AddSquare(100, {1000, 0}, 3, "A");
  AddSquare(100, {1050, 50}, 4, "B");
  AddSquare(100, {0, 0}, 1);
  AddSquare(100, {50, 50}, 2);
  AddSquare(100, {2000, 0}, 5);
  AddSquare(100, {2050, 50}, 6);
  uitest::AnswerMessage("overlap", platform::mrOk);
  EXPECT_TRUE(CheckPanelOverlaps());
  EXPECT_EQ(std::vector<std::string>{"Panels 3A & 4B overlap"}, uitest::ShownMessages());
}

// The sweep over the panels' boxes reports what the walk of each panel against all those after
// it reports, on nests of scattered, touching and nested squares.
TEST_F(OverlapTest, TheSweepReportsTheFirstPairOfTheWalk) {
  // The fixed seed makes the nests the same on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    PanelsInPanels.set(round % 3 == 0);
    const int count = 20 + round * 15;
    for (int i = 0; i < count; ++i) {
      double size = 20 + rng() % 80;
      Point2D at{static_cast<double>(rng() % 12000), static_cast<double>(rng() % 900)};
      AddSquare(size, at, i + 1);
      // The small square spans from 1/3 to 7/12 of the large one's side, so it lies wholly inside:
      // a size of 60 gives 20 to 35. Whether that counts as an overlap depends on the preference
      // set for the round.
      if (rng() % 25 == 0) AddSquare(size / 4, {at.x + size / 3, at.y + size / 3}, 1000 + i);
    }
    std::string expected;
    // The reference result: searching only the panels after p meets each pair once, and the loop
    // stops at the first hit.
    for (Panel2D* p = NestList; p && expected.empty(); p = p->next) {
      Panel2D* other = nullptr;
      if (FindOverlappingPanel(p, p->next, false, other))
        expected = "Panels " + GetPanelLabel(p) + " & " + GetPanelLabel(other) + " overlap";
    }
    // An answer is queued only if the walk found a pair. With the full text as the expected
    // message, a different pair would not match, and the pending count shows that the answer was
    // used.
    if (!expected.empty()) uitest::AnswerMessage(expected, platform::mrOk);
    EXPECT_EQ(!expected.empty(), CheckPanelOverlaps());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    uitest::ResetModalDriver();
    KillPanelList(NestList);
  }
  PanelsInPanels.set(0);
}

// A crossing far along a curve of thousands of points is still found when the whole curve
// lies in the region gathered.
TEST_F(OverlapTest, ACrossingBeyondThreeThousandSegmentsOfOneCurveIsFound) {
  // AddPanel would make one curve per side, so the bottom edge is built by hand as a single curve
  // of 4001 points, one unit apart.
  Panel2D* a = NewPanel2D();
  Curve* bottom = newCurvePtr(LineCurveType, 0, 0, 1, 4001, 0, 0, 0, nullptr);
  for (int i = 0; i <= 4000; ++i)
    AddPtToLineCurve(bottom->line, {static_cast<double>(i), 0}, true);
  bottom->endPoint = {4000, 0};
  GlobalToLocalArray(bottom);
  a->firstCurve = bottom;
  Curve* last = bottom;
  for (auto [p, q] : {std::pair<Point2D, Point2D>{{4000, 0}, {4000, 100}},
                      {{4000, 100}, {0, 100}},
                      {{0, 100}, {0, 0}}}) {
    Curve* side = NewStraightLineCurve(p, q);
    InsertCurveAfter(side, last);
    last = side;
  }
  AddPanelToList(a, false);
  a->panelNumber = 1;
  UpdatePanelEnvelopes(a, 0);
  // Its box covers all of a's bottom edge; it crosses that edge only at x 3400 and 3600.
  Panel2D* b = AddPanel({{-10, -50},
                         {4010, -50},
                         {4010, -20},
                         {3600, -20},
                         {3600, 20},
                         {3400, 20},
                         {3400, -20},
                         {-10, -20}},
                        {0, 0}, 2);
  // Each of the two checks brings up this message once on the long curve, so its answer is queued
  // before each. The count of pending answers at the end confirms it.
  uitest::AnswerMessage("2 in NewLineSegments", platform::mrOk);
  EXPECT_TRUE(PanelsOverlap(a, b, false));
  uitest::AnswerMessage("2 in NewLineSegments", platform::mrOk);
  uitest::AnswerMessage("Panels 1 & 2 overlap", platform::mrOk);
  EXPECT_TRUE(CheckPanelOverlaps());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST_F(OverlapTest, BluePanelsAreTestedByTheirBandsAgainstOthersAndByTheirDrawingsTogether) {
  Panel2D* a = AddSquare(100, {0, 0}, 1);
  // A drawn line is kept half a gap clear of other panels' cut lines, whichever comes first.
  Panel2D* near = AddPanel({{0, 20}, {0, 80}}, {103, 0}, 2, nullptr, BluePanel);
  Panel2D* clear = AddPanel({{0, 20}, {0, 80}}, {112, 0}, 3, nullptr, BluePanel);
  EXPECT_TRUE(PanelsOverlap(a, near, false));
  EXPECT_TRUE(PanelsOverlap(near, a, false));
  EXPECT_FALSE(PanelsOverlap(a, clear, false));
  // Two drawings only overlap where their lines cross, however close their bands come.
  EXPECT_FALSE(PanelsOverlap(near, clear, false));
  // Runs from x 100 to 120 at y 50 and so crosses near's line at (103, 50).
  Panel2D* across = AddPanel({{0, 0}, {20, 0}}, {100, 50}, 4, nullptr, BluePanel);
  EXPECT_TRUE(PanelsOverlap(near, across, false));
  Panel2D* found = nullptr;
  EXPECT_TRUE(FindOverlappingPanel(a, a->next, false, found));
  EXPECT_EQ(near, found);
}

// The upper limit is tested with a panel 99 high: from 901.9 it reaches 1000.9 and passes, from
// 902.1 it reaches 1001.1 and is reported.
TEST_F(OverlapTest, PanelsMoreThanAMillimetreOffTheFabricAreReported) {
  struct Case {
    double y;
    bool outside;
  } cases[] = {{-0.9, false}, {-1.1, true}, {901.9, false}, {902.1, true}};
  for (const Case& c : cases) {
    uitest::ResetModalDriver();
    // This panel lies right on the edge at y 0 and is not reported, although its compaction
    // envelope goes below 0: the gap does not count here.
    AddSquare(100, {0, 0}, 1);
    AddSquare(99, {200, c.y}, 7);
    if (c.outside) uitest::AnswerMessage("outside", platform::mrOk);
    EXPECT_EQ(c.outside, CheckFabricWidth()) << c.y;
    if (c.outside) {
      EXPECT_EQ(
          std::vector<std::string>{"Panel 7 is outside fabric width\nThe fabric's width is set "
                                   "in Fabric > Width."},
          uitest::ShownMessages());
    }
    KillPanelList(NestList);
  }
}

// All eleven panels are off the fabric, but only seven are named. The length is tested after a
// label is added, so the label that passes the limit is still listed.
TEST_F(OverlapTest, ALongListOfPanelsOffTheFabricEndsWithEtc) {
  for (int i = 1; i <= 11; ++i)
    AddSquare(100, {i * 200.0, -50}, i, "-mainsail-head");
  uitest::AnswerMessage("outside", platform::mrOk);
  EXPECT_TRUE(CheckFabricWidth());
  // Six labels make 96 characters with their commas; the seventh passes 99.
  std::string list;
  for (int i = 1; i <= 7; ++i)
    list += std::to_string(i) + "-mainsail-head,";
  EXPECT_EQ(std::vector<std::string>{"Panels " + list +
                                     "etc are outside fabric width\nThe fabric's width is set in "
                                     "Fabric > Width."},
            uitest::ShownMessages());
}

// Panel 2 covers x 200 to 300 and y 50 to 150. In the diagonal case the corner (100, 0) meets its
// left side at (200, 100), 100 along each axis.
TEST_F(OverlapTest, APanelSlidesUntilItAlmostTouchesTheNextOne) {
  Panel2D* a = AddSquare(100, {0, 0}, 1);
  AddSquare(100, {200, 50}, 2);
  struct Case {
    Point2D to;
    bool compaction;
    double distance;
  } cases[] = {
      {{500, 0}, false, 100},                    // face to face
      {{500, 0}, true, 90},                      // keeping the gap
      {{400, 400}, false, 100 * std::sqrt(2.0)}, // a corner onto a side, diagonally
      {{0, -500}, false, 0},                     // nothing in the way
      {{10, 0}, false, 0},                       // nothing within the move
  };
  for (const Case& c : cases) {
    Point2D d;
    GetSlideVector({0, 0}, c.to, a, d, c.compaction);
    // The slide stops 0.0001 short of contact, so that the panels do not touch. A distance of 0
    // stands for no obstacle, where the vector stays exactly zero.
    double along = c.distance == 0 ? 0 : c.distance - 0.0001;
    double len = Length2D(c.to);
    EXPECT_NEAR(along * c.to.x / len, d.x, 1e-9) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(along * c.to.y / len, d.y, 1e-9) << c.to.x << "," << c.to.y;
  }
  // Starting from 1, 1 shows that the result is overwritten even for a move of only 0.0005.
  Point2D d{1, 1};
  GetSlideVector({5, 5}, {5, 5.0005}, a, d, false);
  EXPECT_EQ(0, d.x);
  EXPECT_EQ(0, d.y);
}

// The last two points lie half a millionth outside a side, where rounding must not turn them into
// inside points. The curves belong to no panel, so the test frees them itself.
TEST(PointInside, TheBoundaryIsNotInside) {
  Curve* head = nullptr;
  Curve* last = nullptr;
  const Ring square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (size_t i = 0; i < 4; ++i) {
    Curve* c = newCurvePtr(LineCurveType, 0, 0, 1, 2, 0, 0, 0, nullptr);
    AddPtToLineCurve(c->line, square[i], true);
    AddPtToLineCurve(c->line, square[(i + 1) % 4], true);
    if (last)
      InsertCurveAfter(c, last);
    else
      head = c;
    last = c;
  }
  struct Case {
    Point2D p;
    bool inside;
  } cases[] = {{{50, 50}, true},         {{99.99, 50}, true}, {{150, 50}, false},
               {{100, 50}, false},       {{0, 0}, false},     {{100.0000005, 50}, false},
               {{-0.0000005, 30}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.inside, PointInsideCurves(c.p, head, 0)) << c.p.x << "," << c.p.y;
  KillCurveList(head);
}

} // namespace
