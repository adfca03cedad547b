#include "plotting/AncWriter.h"

#include <sstream>

#include "WriterFixture.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"

namespace {

class AncTest : public WriterTest {
protected:
  void SetUp() override {
    WriterTest::SetUp();
    MachineType.set(1);
    PenDelay.set(250);
  }
};

TEST_F(AncTest, WritesModalCodesFeedsAndArcsAsTheMachineReadsThem) {
  ASSERT_TRUE(MccOpen(3000, 1600));
  EXPECT_EQ(LineSetup(), "1016:26");
  MccPenUp();
  MccSendPoint({100, 200}, 50);
  MccPenDown();
  MccSendPoint({300, 200}, 50);
  MccSendArc({300, 400}, {300, 300}, 1, 50);
  MccSendPoint({500, 400}, 50);
  MccSendCircle({500, 450}, 50);
  MccSendPoint({600, 400}, 10);
  MccKnifeOn(); // the knife is not in use: nothing
  MccClose();
  std::string nul(3, '\0');
  EXPECT_EQ(sent, "% time : 0\n"
                  "G01F1000\n"
                  "M11\nG04H0.25\n"
                  "F3000\nG90\nG01X800.0Y100.0\n"
                  "M10\nG04H0.25\n"
                  "X800.0Y300.0\n"
                  "G91\nG03X-200.0Y0.0I-100.0J0.0F750\n"
                  "F3000\nG90\nG01X600.0Y500.0\n"
                  "G03I-50.0J0.0F600\n"
                  "G01X600.0Y600.0\n"
                  "M30\n%\n" +
                      nul + "\n" + nul + "\n");
  EXPECT_TRUE(uitest::ShownMessages().empty());
  Point2D p;
  MccGetPenLoc(p);
  EXPECT_NEAR(p.x, 600, 1e-9);
  EXPECT_NEAR(p.y, 400, 1e-9);
}

TEST_F(AncTest, MirrorOffsetAndMachineCodesFollowTheirSettings) {
  FabricWidthMirror.set(1); // fabric-width mirror
  AncXOffset250.set(1);
  KnifeActiveFlag.set(1);
  RotaryDelay.set(4);
  VacuumOption.set(1);
  WriteComments.set(1);
  ComPortIndex.set(3);
  ASSERT_TRUE(MccOpen(3000, 1600));
  EXPECT_EQ(UartSelectedPort, Com2Base);
  sent.clear();
  MccSendPoint({100, 200}, 0);
  MccKnifeOn();
  MccKnifeOff();
  MccVacuumOn();
  MccVacuumOff();
  MccClampsOff();
  MccClampsOn();
  MccGrippersOn();
  MccGrippersOff();
  MccStop();
  MccSetSpeed(1.5);
  MccPause(0);
  MccLabel("panel 7");
  EXPECT_EQ(sent, "G90\nG01X200.0Y350.0\n"
                  "M12\nG04H0.00\nM13\nG04H0.00\n"
                  "M16\nG04H5.00\nM17\n"
                  "M12\nM13\nM14\nM15\nM00\nE1.50\n%panel 7\n");
  Point2D p;
  MccGetPenLoc(p);
  EXPECT_NEAR(p.x, 100, 1e-9);
  EXPECT_NEAR(p.y, 200, 1e-9);
}

TEST_F(AncTest, PointsJustOffTheTableAreRefusedWithTheirPosition) {
  struct Case {
    double across; // machine X
    bool accepted;
  } cases[] = {{1601, true}, {1601.01, false}, {-1, true}, {-1.01, false}};
  for (const Case& c : cases) {
    uitest::ResetModalDriver();
    ASSERT_TRUE(MccOpen(3000, 1600));
    sent.clear();
    if (!c.accepted) {
      uitest::AnswerMessage("found line outside table size :");
      uitest::AnswerMessage("x,y ");
    }
    MccSendPoint({100, 1000 - c.across}, 0);
    EXPECT_EQ(sent.find("G01X") != std::string::npos, c.accepted) << c.across;
    if (!c.accepted) {
      std::vector<std::string> shown = uitest::ShownMessages();
      ASSERT_EQ(shown.size(), 2u);
      EXPECT_EQ(shown[1], "x,y " + FixedStr(1, c.across) + ", 100.0");
    }
  }
  // With the knife cutting, the table's size is the cutter's business.
  KnifeActiveFlag.set(1);
  uitest::ResetModalDriver();
  MccSendPoint({100, -5000}, 0);
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

TEST_F(AncTest, ArcsAndCirclesLeavingTheTableAreDropped) {
  ASSERT_TRUE(MccOpen(3000, 1600));
  MccSendPoint({50, 500}, 40); // machine (500, 50)
  sent.clear();
  // Clockwise, the half circle swings 50 mm past the table's start; anticlockwise it stays on.
  uitest::AnswerMessage("found arc outside table size :");
  uitest::AnswerMessage("x,y, Cx,Cy 300.0, 50.0, 400.0, 50.0");
  MccSendArc({50, 700}, {50, 600}, 0, 40);
  uitest::AnswerMessage("found circle outside table size :");
  uitest::AnswerMessage("Cx,Cy 400.0, 50.0");
  MccSendCircle({50, 600}, 40);
  EXPECT_EQ(sent, "");
  MccSendArc({50, 700}, {50, 600}, 1, 40);
  EXPECT_EQ(sent, "G91\nG03X-200.0Y0.0I-100.0J0.0F600\n");
}

TEST_F(AncTest, BlockOfLinesEndsJustPastItsLastPoint) {
  ASSERT_TRUE(MccOpen(3000, 1600));
  MccSendPoint({100, 900}, 20); // machine (100, 100)
  sent.clear();
  MccBeginBlock();
  MccSendPoint({200, 900}, 20); // (100, 200)
  MccSendPoint({200, 800}, 20); // (200, 200)
  EXPECT_EQ(sent, "");
  MccEndBlock();
  // The block's points are remembered as they come, so a block of lines moves by nothing.
  EXPECT_EQ(sent, "G59X0.0Y0.0\n"
                  "X100.0Y200.0\n"
                  "X200.0Y200.0\n"
                  "X200.1Y200.1\n");
  sent.clear();
  MccClose();
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

TEST_F(AncTest, LongLinesAndTheMemoryLimitAreEachReported) {
  ASSERT_TRUE(MccOpen(3000, 1600));
  uitest::AnswerMessage("Error 4");
  MccWriteLine(std::string(62, 'X'));
  MccWriteLine(std::string(61, 'X'));
  uitest::AnswerMessage("Exceeded 96K memory. Too large to plot!");
  for (int i = 0; i < 3000; ++i)
    MccWriteLine(std::string(40, 'Y'));
  EXPECT_EQ(uitest::ShownMessages().size(), 2u);
  EXPECT_GT(AncByteCount, 96000 + 40 * 41);
  // A new run may report it again.
  ASSERT_TRUE(MccOpen(3000, 1600));
  EXPECT_EQ(AncByteCount, 20);
  EXPECT_EQ(AncLimitReported, 0);
}

TEST_F(AncTest, NothingIsSentOnAScreenPlot) {
  for (int byFlag = 0; byFlag < 2; ++byFlag) {
    ScreenOnlyFlag = byFlag;
    ScreenPlotOnly.set(!byFlag);
    ASSERT_TRUE(MccOpen(3000, 1600));
    MccSendPoint({100, 200}, 50);
    MccClose();
    EXPECT_EQ(sent, "");
    EXPECT_GT(AncByteCount, 0);
  }
}

// A plotter that never empties the transmitter ends the job after the time-out, with a
// message, instead of holding the plot thread; the rest of the run sends nothing.
TEST_F(AncTest, APlotterThatTakesNoByteEndsTheJob) {
  fake->busyReadsPerByte = 1 << 30;
  PlotterReadyTimeout = 3;
  uitest::AnswerMessage(PlotterNotReadyText);
  ASSERT_TRUE(MccOpen(3000, 1600));
  MccSendPoint({100, 200}, 50);
  MccClose();
  EXPECT_EQ(sent, "%");
  EXPECT_EQ(JobStateWord(), 2);
  EXPECT_TRUE(PlotterGaveUp());
  uitest::AnswerMessage(PlotterNotReadyText); // a new run tries again
  ASSERT_TRUE(MccOpen(3000, 1600));
  EXPECT_EQ(uitest::ShownMessages().size(), 2u);
}

TEST_F(AncTest, TimedOutputWritesTheDataRegisterAndClearsTheModemControl) {
  AncTimedOutput.set(1);
  ASSERT_TRUE(MccOpen(3000, 1600));
  MccClose();
  EXPECT_EQ(sent.substr(0, 11), "% time : 0\n");
  EXPECT_EQ(ModemControl(), "0 ");
}

// The independent G-code reader decodes what we send for a nest into the nest's own path.
TEST_F(AncTest, AnIndependentReaderDecodesTheNestsPath) {
  // A panel as polylines and arcs, in table coordinates on a 0.1 mm grid.
  struct Step {
    char kind; // 'M' move, 'L' line, 'A' arc anticlockwise, 'C' arc clockwise
    Point2D to, centre;
  } steps[] = {{'M', {50, 60}, {}},
               {'L', {450, 60}, {}},
               {'A', {550, 160}, {450, 160}},
               {'L', {550, 400.3}, {}},
               {'C', {350.1, 600.2}, {350.1, 400.3}},
               {'L', {50, 600.2}, {}},
               {'L', {50, 60}, {}},
               {'M', {1200.5, 300}, {}},
               {'L', {1300.7, 310.9}, {}}};
  ASSERT_TRUE(MccOpen(3000, 1600));
  for (const Step& s : steps) {
    if (s.kind == 'M') MccPenUp();
    if (s.kind != 'M') MccPenDown();
    if (s.kind == 'A' || s.kind == 'C')
      MccSendArc(s.to, s.centre, s.kind == 'A', 80);
    else
      MccSendPoint(s.to, 80);
  }
  MccClose();
  int status = 0;
  std::string out = DecodeGcode(sent, Folder(), status);
  ASSERT_EQ(status, 0) << out;
  // Back from the machine's axes to the table's.
  auto table = [](double mx, double my) { return Point2D{my, 1000 - mx}; };
  std::istringstream lines(out);
  std::string kind;
  size_t next = 1;
  Point2D at = steps[0].to;
  int moves = 0;
  while (lines >> kind) {
    double ax, ay, bx, by, cx = 0, cy = 0;
    lines >> ax >> ay >> bx >> by;
    if (kind != "L") lines >> cx >> cy;
    Point2D a = table(ax, ay), b = table(bx, by);
    if (Distance2D(a, b) < 1e-9 && kind == "L") continue; // the feed set at the start
    if (next < std::size(steps) && steps[next].kind == 'M' &&
        Distance2D(b, steps[next].to) < 0.01) {
      at = b;
      ++next;
      ++moves;
      continue;
    }
    if (Distance2D(b, steps[0].to) < 0.01 && next == 1) { // the first move from the origin
      at = b;
      continue;
    }
    ASSERT_LT(next, std::size(steps)) << out;
    const Step& s = steps[next];
    EXPECT_LT(Distance2D(a, at), 0.01) << next;
    EXPECT_LT(Distance2D(b, s.to), 0.01) << next;
    if (s.kind == 'A' || s.kind == 'C') {
      // The machine's axes turn the table a quarter round, which keeps the sense of turning.
      EXPECT_EQ(kind, std::string(1, s.kind)) << next;
      EXPECT_LT(Distance2D(table(cx, cy), s.centre), 0.01) << next;
    } else {
      EXPECT_EQ(kind, "L") << next;
    }
    at = b;
    ++next;
  }
  EXPECT_EQ(next, std::size(steps));
  EXPECT_EQ(moves, 1);
}

} // namespace
