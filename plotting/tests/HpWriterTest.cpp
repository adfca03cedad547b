#include "plotting/HpWriter.h"
#include "plotting/HpxWriter.h"

#include <unistd.h>

#include <chrono>
#include <optional>
#include <sstream>

#include "WriterFixture.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/tests/sim/BoardSim.h"
#include "plotting/AncWriter.h"

namespace {

class HpTest : public WriterTest {
protected:
  void SetUp() override {
    WriterTest::SetUp();
    MachineType.set(6);
    XScale.set(40);
    YScale.set(40);
    FrameFactor.set(1);
    TableLength.set(3000);
    MoveSpeed.set(500);
    PenSpeed.set(200);
    RotarySpeed.set(100);
    PenDelay.set(100);
    RotaryDelay.set(50);
  }
};

TEST_F(HpTest, PlotWithoutCutLinesNeverSelectsAPen) {
  ASSERT_TRUE(HpOpen(3000, 1600));
  EXPECT_EQ(LineSetup(), "1016:26");
  HpPenUp();
  HpSendPoint({4000, 2000});
  HpPenDown();
  HpSendPoint({8000, 2000});
  HpKnifeOn();
  HpSelectPen(1);
  HpSendCircle(400);
  HpFormFeed();
  HpClose();
  EXPECT_EQ(sent, "IN;\rFM3;\rFL120000;\rVU50,1;\rVS20,1;\rPW100,100,1;\r"
                  "PU;\rPA4000,2000;\rPD;\rPA8000,2000;\rCI400;\rFF;\r");
}

TEST_F(HpTest, CutLinesSelectThePenOnceAndThenTheKnife) {
  KnifeActiveFlag.set(1);
  WriteComments.set(1);
  ASSERT_TRUE(HpOpen(3000, 1600));
  HpPenUp();
  HpPenDown();
  HpPenUp();
  HpKnifeOn();
  HpKnifeOff();
  HpClose();
  EXPECT_EQ(sent, "%startTime : 0;\rIN;\rFM3;\rFL120000;\r"
                  "VU50,1;\rVS10,1;\rPW50,50,1;\rVU50,2;\rVS20,2;\rPW100,100,2;\r"
                  "SP2;\rPU;\rPD;\rPU;\rSP1;\rPD;\rPU;\r%end of program;\r");
}

TEST_F(HpTest, ArcSweepIsSignedByItsSense) {
  struct Case {
    uint8_t anticlockwise;
    Point2D end;
    const char* line;
  } cases[] = {{1, {0, 100}, "AA0,0,90.00000;\r"},
               {0, {0, 100}, "AA0,0,-270.00000;\r"},
               {1, {100, 0}, "AA0,0,0.00000;\r"},
               {0, {100, 0}, "AA0,0,-360.00000;\r"}};
  ASSERT_TRUE(HpOpen(3000, 1600));
  for (const Case& c : cases) {
    HpSendPoint({100, 0});
    sent.clear();
    HpSendArc(c.end, {0, 0}, c.anticlockwise);
    EXPECT_EQ(sent, c.line);
  }
}

TEST_F(HpTest, ScreenPlotMovesThePenOnlyInMemory) {
  ScreenPlotOnly.set(1);
  ASSERT_TRUE(HpOpen(3000, 1600));
  HpSendPoint({120, 340});
  EXPECT_EQ(sent, "");
  Point2D p;
  HpGetPenLoc(p);
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 340);
}

// hp2xx reads the whole plot of a nest without a complaint, and its picture spans the nest.
TEST_F(HpTest, Hp2xxRendersTheNestAtItsSize) {
  // Two panels in plotter units (40 per mm): a rectangle with a round end and a circle.
  ASSERT_TRUE(HpOpen(3000, 1600));
  HpPenUp();
  HpSendPoint({400, 400});
  HpPenDown();
  HpSendPoint({8400, 400});
  HpSendArc({8400, 4400}, {8400, 2400}, 1); // bulges to x = 10400
  HpSendPoint({400, 4400});
  HpSendPoint({400, 400});
  HpPenUp();
  HpSendPoint({14000, 2000});
  HpPenDown();
  HpSendCircle(1200); // y from 800 to 3200, x to 15200
  HpPenUp();
  HpFormFeed();
  HpClose();
  Hp2xxReading hp = ReadWithHp2xx(sent, Folder());
  ASSERT_EQ(hp.status, 0) << hp.log;
  ASSERT_EQ(hp.ranges, 1) << hp.log;
  EXPECT_EQ(hp.unexpected, 0) << hp.log;
  const RealRect& r = hp.range;
  EXPECT_NEAR(r.xMin, 400, 1);
  EXPECT_NEAR(r.yMin, 400, 1);
  EXPECT_NEAR(r.xMax, 15200, 1);
  EXPECT_NEAR(r.yMax, 4400, 1);
}

class HpxTest : public WriterTest {
protected:
  void SetUp() override {
    WriterTest::SetUp();
    MachineType.set(5);
    PenDelay.set(250);
    RotaryDelay.set(30);
  }
};

TEST_F(HpxTest, ToolsSpeedsAndArcsInTheDialect) {
  KnifeActiveFlag.set(1);
  ASSERT_TRUE(HpxOpen(2000, 1600));
  EXPECT_EQ(LineSetup(), "1016:3");
  HpxPenDown();
  HpxSendPoint({100, 50}, 100);
  HpxSendPoint({200, 50}, 100.05);
  HpxKnifeOn();
  HpxSendArc({300, 150}, {200, 150}, 1, 100, 100);
  HpxSendArc({400, 150}, {0, 0}, 0, 300000, 100);
  HpxSendCircle({450, 150}, 50, 20);
  HpxKnifeOff();
  HpxVacuumOn();
  HpxVacuumOff();
  HpxDelay(12.6);
  HpxHome();
  HpxTandrelHome();
  HpxSetSpeed(30);
  HpxClose();
  EXPECT_EQ(sent, "VS 1000;\r"
                  "!WT 0;\r!DO 0,1;\r!WT 250;\r"
                  "VS 100;\rPA 100,50;\rPA 200,50;\r"
                  "!WT 0;\r!DO 3,1;\r!WT 30;\r"
                  "AA 200,150,90.000;\r"
                  "PA 400,150;\r"
                  "VS 20;\rAR 50,0,360;\r"
                  "!WT 0;\r!DO 3,0;\r!WT 30;\r"
                  "!DO 4,1;\r!DO 4,0;\r!WT 13;\r!PA 0,0;\r!PG;\rVS 30;\r");
  EXPECT_EQ(ModemControl(), "0 ");
}

TEST_F(HpxTest, MirrorTurnsArcsAndPointsAcrossTheFabric) {
  FabricWidthMirror.set(1);
  YScale.set(2);
  FabricWidth.set(500); // mirrored y = 1000 - y
  ASSERT_TRUE(HpxOpen(2000, 1600));
  sent.clear();
  HpxSendPoint({100, 900}, 0);
  HpxSendArc({200, 800}, {100, 800}, 1, 100, 0);
  EXPECT_EQ(sent, "PA 100,100;\rAA 100,200,-270.000;\r");
  Point2D p;
  HpxGetPenLoc(p);
  EXPECT_EQ(p.y, 800);
}

TEST_F(HpxTest, PointsPastTheFrameAreRefused) {
  struct Case {
    double x;
    bool accepted;
  } cases[] = {{2001, true}, {2001.5, false}, {-1, true}, {-1.5, false}};
  for (const Case& c : cases) {
    uitest::ResetModalDriver();
    ASSERT_TRUE(HpxOpen(2000, 1600));
    sent.clear();
    if (!c.accepted) {
      uitest::AnswerMessage("found line outside table size :");
      uitest::AnswerMessage("x,y " + FixedStr(1, c.x) + ", 10.0");
    }
    HpxSendPoint({c.x, 10}, 0);
    EXPECT_EQ(sent.find("PA ") != std::string::npos, c.accepted) << c.x;
  }
}

// A plotter that never raises clear-to-send ends the job after the time-out instead of
// holding the plot thread for ever; a stop by the operator ends it at once, silently.
TEST_F(HpxTest, APlotterThatNeverTakesAByteEndsTheJob) {
  ASSERT_TRUE(HpxOpen(2000, 1600));
  sent.clear();
  fake->ctsOffReads = -1;
  PlotterReadyTimeout = 3;
  uitest::AnswerMessage(PlotterNotReadyText);
  HpxSendPoint({10, 10}, 50);
  HpxSendPoint({20, 10}, 50);
  EXPECT_EQ(sent, "");
  EXPECT_EQ(JobStateWord(), 2);
  EXPECT_TRUE(PlotterGaveUp());

  SetJobStateWord(0);
  fake->ctsOffReads = 0;
  ASSERT_TRUE(HpxOpen(2000, 1600));
  EXPECT_EQ(sent, "VS 1000;\r");
  fake->ctsOffReads = -1;
  PlotterReadyTimeout = 1 << 30;
  OperatorStopRequest = 1;
  HpxSendPoint({10, 10}, 50);
  EXPECT_EQ(JobStateWord(), 2);
  EXPECT_EQ(uitest::ShownMessages().size(), 1u);
}

// What a plotter on the master side of a pseudo-terminal has received within a second.
std::string Received(const sim::Pty& pty, size_t expected) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (got.size() < expected && std::chrono::steady_clock::now() < deadline) {
    char buf[256];
    ssize_t n = ::read(pty.master(), buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// The serial output through a real device: an HP-GL job, the device goes away and comes back
// (a USB adapter replugged: COM1 names the new device), a G-code job that reaches the new
// device; then the device goes away in the middle of a job, which ends with a message.
TEST_F(HpTest, EachJobOpensThePortAgainAndAFailedWriteEndsTheJob) {
  auto fakeUart = SetUartDevice(NewTermiosUart());
  {
    sim::Pty first;
    first.MapAsCom(1);
    ASSERT_TRUE(HpOpen(3000, 1600));
    HpPenUp();
    EXPECT_EQ(Received(first, 11).substr(0, 11), "IN;\rFM3;\rFL");
    HpClose();
  }
  std::optional<sim::Pty> second(std::in_place);
  second->MapAsCom(1);
  MachineType.set(1);
  ASSERT_TRUE(MccOpen(3000, 1600));
  MccClose();
  const std::string gcode = Received(*second, 9);
  EXPECT_EQ(gcode.substr(0, 9), "% time : ");
  EXPECT_EQ(0, JobStateWord());
  EXPECT_FALSE(PlotterGaveUp());

  // Unplugged while the job runs: the next write fails, is reported once, and ends the job.
  ASSERT_TRUE(MccOpen(3000, 1600));
  second.reset();
  uitest::AnswerMessage(PlotterWriteFailedText, platform::mrOk);
  MccWriteLine("G00X1Y1");
  MccWriteLine("G00X2Y2");
  EXPECT_EQ(2, JobStateWord());
  EXPECT_TRUE(PlotterGaveUp());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  SetUartDevice(std::move(fakeUart));
}

} // namespace
