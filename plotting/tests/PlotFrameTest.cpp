/*
 * Checks how segments given to PlotTo become items in the global pen and cut lists, and how frames
 * map to output files. BeginFrame starts a frame, KnifeZoneOn sends what follows to the knife, and
 * PlotTo moves with 0 or draws with 1. On the way a segment may be clipped, split, handed to the
 * pen or marked with a drawing direction. The lists are shared state, so tests that plot several
 * cases empty them in between.
 */
#include <filesystem>
#include <string>

#include "PlotFixture.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "plotting/PlotFrame.h"

namespace {

class PlotFrameTest : public PlotFixture {
protected:
  // The join list is detached, not freed, so that a test can build its own. TearDown must free the
  // test's nodes before putting the old head back, or KillCutList would free the kept list
  // instead.
  void SetUp() override {
    PlotFixture::SetUp();
    FabricWidth.set(1000);
    PenLift.set(0);
    RotaryKnifeLift.set(0);
    KnifeActiveFlag.set(1);
    PenOffsetX.set(0);
    PenOffsetY.set(0);
    OutwardPlotting.set(0);
    keptJoins = CutList;
    CutList = nullptr;
    keptAll = AllJoins;
    keptTan = AngleLimitTan;
  }
  void TearDown() override {
    KillCutList();
    CutList = keptJoins;
    AllJoins = keptAll;
    AngleLimitTan = keptTan;
    PlotFixture::TearDown();
  }
  // Every item of both lists as "P" or "C", kind and target x, in the order made.
  static std::string Items() {
    // All pen items come before all cut items, whatever order the two were made in. Each entry
    // ends with a space, which the expected strings include.
    std::string s;
    for (auto [list, tag] : {std::pair{PlotPenList, "P"}, std::pair{PlotCutList, "C"}})
      for (PlotItem* p = list; p; p = p->next)
        s += std::string(tag) + (p->kind == PlotKindMove ? "m" : "l") +
             std::to_string(int(std::lround(p->target.x))) + " ";
    return s;
  }
  JoinNode* keptJoins = nullptr;
  uint8_t keptAll = 0;
  double keptTan = 0;
};

TEST_F(PlotFrameTest, CutsLiftToThePenOverTableJoins) {
  AllJoins = 1;
  AngleLimitTan = 100;
  struct Case {
    std::vector<double> joins; // positions, tolerance 5
    Point2D a, p;
    const char* expect;
  };
  // A join at 50 with tolerance 5 gives the stretch from 45 to 55 to the pen. A cut from 0 to 100
  // therefore becomes knife 0 to 45, pen 45 to 55 and knife 55 to 100, while one from 47 to 53 is
  // drawn wholly by the pen.
  const Case cases[] = {
      {{50}, {47, 0}, {53, 100}, "Pm47 Pl53 "},
      {{50}, {0, 0}, {50, 10}, "Pm45 Pl50 Cm0 Cl45 "},
      {{50}, {50, 0}, {100, 10}, "Pm50 Pl55 Cm55 Cl100 "},
      {{50}, {0, 0}, {100, 10}, "Pm45 Pl55 Cm0 Cl45 Cm55 Cl100 "},
      // every join the segment crosses lifts the knife, not only the first
      {{80, 50}, {0, 0}, {100, 10}, "Pm45 Pl55 Pm75 Pl85 Cm0 Cl45 Cm55 Cl75 Cm85 Cl100 "},
  };
  for (const Case& c : cases) {
    KillCutList();
    for (double pos : c.joins)
      CutList = new JoinNode{1, pos, 5, CutList};
    BeginFrame(1, 1, "", 0, 1000);
    KnifeZoneOn();
    PlotTo(c.a, 0);
    PlotTo(c.p, 1);
    EXPECT_EQ(c.expect, Items()) << c.a.x << " to " << c.p.x;
    KillPlotList(PlotPenList);
    KillPlotList(PlotCutList);
  }
}

// With a width of 1000 and a distance of 100, the bands lie below 100 and above 900. Rule 1 means
// drawn from the other end, 0 drawn as given, and 2 is what a line touching neither band gets.
TEST_F(PlotFrameTest, OutwardPlottingTurnsCutsTowardsTheEdges) {
  OutwardPlotting.set(1);
  OutwardDistance.set(100);
  BeginFrame(1, 1, "", 0, 1000);
  KnifeZoneOn();
  // rising out of the lower band: drawn from its other end
  PlotTo({10, 50}, 0);
  PlotTo({10, 300}, 1);
  EXPECT_EQ(1, PlotCutList->next->directionRule);
  KillPlotList(PlotCutList);
  // from the lower band to the upper one: split at the middle, each half cut outward
  BeginFrame(1, 1, "", 0, 1000);
  KnifeZoneOn();
  PlotTo({20, 50}, 0);
  PlotTo({20, 950}, 1);
  std::vector<std::pair<double, int>> got;
  for (PlotItem* p = PlotCutList; p; p = p->next)
    if (p->kind == PlotKindLine) got.push_back({p->target.y, p->directionRule});
  // The first half, 50 to 500, is reversed and the second, 500 to 950, is kept, so both run away
  // from the middle.
  EXPECT_EQ((std::vector<std::pair<double, int>>{{500, 1}, {950, 0}}), got);
  KillPlotList(PlotCutList);
  // a distance over half the width shrinks to 0.4 of it: y = 450 is then in no band
  OutwardDistance.set(600);
  BeginFrame(1, 1, "", 0, 1000);
  KnifeZoneOn();
  PlotTo({30, 450}, 0);
  PlotTo({30, 500}, 1);
  EXPECT_EQ(2, PlotCutList->next->directionRule);
  PlotTo({30, 390}, 1); // into the lower band (below 400)
  EXPECT_EQ(0, PlotCutList->next->next->directionRule);
}

TEST_F(PlotFrameTest, PenOffsetShiftsKnifeLinesByFamily) {
  PenOffsetX.set(7);
  PenOffsetY.set(3);
  EdgeShift.set(2);
  struct Case {
    int type;
    uint8_t negX;
    double x;
  };
  // The x offset of 7 is added for type 6, subtracted for type 13 unless NegativeXOption is set,
  // and ignored for type 9. In y, types 6 and 13 give 50 + 3 + 2 = 55; type 9 gets only the edge
  // shift, 52.
  const Case cases[] = {{6, 0, 117}, {13, 0, 103}, {13, 1, 117}, {9, 0, 110}};
  for (const Case& c : cases) {
    MachineType.set(c.type);
    NegativeXOption.set(c.negX);
    BeginFrame(1, 1, "", 0, 1000);
    PlotKnifeMode = 1;
    Point2D q = PlotOutputPoint({110, 50});
    EXPECT_EQ(c.x, q.x) << c.type;
    EXPECT_EQ(c.type == 9 ? 52 : 55, q.y) << c.type;
  }
  PlotKnifeMode = 0;
  EXPECT_EQ(52, PlotOutputPoint({110, 50}).y);
}

// A lift of 20 on a width of 1000 leaves about 20 to 980 for drawing. A line wholly outside that
// adds no item, not even its move; one that runs out of it is cut off at 980.01.
TEST_F(PlotFrameTest, LiftZonesClipLinesAtTheFabricEdges) {
  PenLift.set(20);
  BeginFrame(1, 1, "", 0, 1000);
  PlotTo({10, 5}, 0);
  PlotTo({100, 5}, 1); // wholly in the lift zone
  EXPECT_EQ(nullptr, PlotPenList);
  PlotTo({100, 500}, 0);
  PlotTo({100, 995}, 1);
  ASSERT_NE(nullptr, PlotPenList);
  EXPECT_NEAR(980.01, PlotPenList->next->target.y, 1e-9);
}

TEST_F(PlotFrameTest, FileMachinesWriteOneFilePerFrame) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(uitest::TestOutputDir()) / "frames";
  fs::create_directories(dir);
  DocPathSlot(18).set((dir / "JOB").string());
  MachineType.set(8);
  // The fourth frame would start at this end, so BeginFrame refuses it and no file JOB-4 is made.
  PlotFrameWindow.rangeEnd = 3000;
  EXPECT_TRUE(BeginFrame(1, 1, "", 0, 1000));
  EXPECT_TRUE(BeginFrame(0, 2, "", 1000, 2000));
  EXPECT_TRUE(BeginFrame(0, 3, "", 2000, 3000));
  EXPECT_FALSE(BeginFrame(0, 4, "", 3000, 4000));
  for (int n = 1; n <= 3; ++n)
    EXPECT_TRUE(fs::exists(dir / ("JOB-" + std::to_string(n) + ".UC"))) << n;
  EXPECT_FALSE(fs::exists(dir / "JOB-4.UC"));
  std::string rec = Take();
  EXPECT_NE(std::string::npos, rec.find("StartFrameFile"));
  EXPECT_NE(std::string::npos, rec.find("EndFrameFile"));
  EXPECT_EQ("LMark-1.DXF", FrameFileName("LMark", 1, 10));
}

} // namespace
