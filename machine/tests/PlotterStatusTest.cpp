/*
 * Runs the plotter status window and the motors-hold window against simulated boards and simulated
 * time. For the status tests, Show starts the board, opens the port, scripts an answer for the
 * modal window and lets idle passes send queries and take in replies, then returns the rows as
 * last decided. Tests script the reply to each query code or frame and compare text, colour and
 * visibility. Machine type, port index and debug flag are global settings, so they are set before
 * the window opens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/PlotterStatus.h"
#include "machine/setup/PlotterStatusForm.h"
#include "machine/tests/sim/QuerySim.h"
#include "platform/clock/Clock.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace {

// This is the port number; ComPortIndex and OpenCommPort count from zero and take one less.
constexpr int SimCom = 41;

struct Status : ::testing::Test {
  // Read before a test changes the generation, and written back in TearDown.
  uint8_t savedGeneration = PlexoCanGeneration;
  void SetUp() override {
    uitest::ResetModalDriver();
    ComPortIndex.set(SimCom - 1);
    QuintarUSB.set(0);
    ScreenOnlyFlag = 0;
    SetDebugOn(false);
    ClearStaging();
  }
  void TearDown() override {
    CloseCommPort();
    PlexoCanGeneration = savedGeneration;
    SetDebugOn(false);
    ClearStaging();
  }
  // Shows the status window against the board, lets the idle event come `passes` times
  // (0.11 s apart), keeps what the window showed and closes it with Ok.
  PlotterStatusView Show(sim::BoardSim& board, int passes) {
    board.Start();
    sim::VirtualClock clock(board);
    EXPECT_TRUE(OpenCommPort(SimCom - 1));
    PlotterStatusView seen;
    std::vector<std::string> labels;
    // The answer is registered first because ShowPlotterStatus does not return until the window
    // has closed.
    uitest::Answer(
        [&](platform::Form&) {
          Tqelpiclim& form = qelpiclim();
          uitest::RunIdleUntilClosed(form, passes, 11);
          // View and labels are both taken before the click on Ok, so they belong to the same pass
          // and can be compared afterwards.
          seen = form.view;
          for (QLabel* l : form.values)
            labels.push_back(platform::FromQString(l->text()));
          form.Ok->click();
        },
        "Tqelpiclim");
    ShowPlotterStatus();
    CloseCommPort();
    board.Stop();
    // The labels show what the passes decided.
    for (size_t i = 0; i < labels.size(); ++i)
      EXPECT_EQ(seen.rows[i].text, labels[i]) << i;
    return seen;
  }
};

struct Line {
  const char* text;
  uint32_t colour;
};
constexpr uint32_t Green = StatusOnColour;
constexpr uint32_t Red = StatusOffColour;

void ExpectRow(const PlotterStatusView& view, int row, Line want) {
  SCOPED_TRACE(row);
  EXPECT_EQ(want.text, view.rows[size_t(row)].text);
  EXPECT_EQ(want.colour, view.rows[size_t(row)].colour);
}

} // namespace

TEST(StatusTemperatureFilter, SerialReadingsAndTheShowingRule) {
  struct Case {
    int reading, degrees;
  } cases[] = {{35, -6}, {209, 79}, {210, 80}, {120, 36}};
  for (const auto& c : cases)
    EXPECT_EQ(c.degrees, SerialCutterTemperature(c.reading)) << c.reading;
  // The raw reading comes as low byte and high byte: 300 is 44 and 1, as 1 * 256 + 44.
  EXPECT_NEAR(96 - 34.7 * 3.3 * 300 / 1024, PlexoCanTemperature(300 & 0xFF, 300 >> 8), 1e-9);

  StatusTemperatureFilter f;
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(f.Add(20, 0.75)) << "shown before the sixth sample";
  EXPECT_TRUE(f.Add(20, 0.75));
  EXPECT_DOUBLE_EQ(20, f.shown);
  EXPECT_FALSE(f.Add(21, 0.75)); // mean 20.17: within the step
  for (int i = 0; i < 10; ++i)
    f.Add(30, 0.75);
  // Only the latest ten samples are kept, so ten readings of 30 push out the earlier ones and the
  // mean is exactly 30.
  EXPECT_EQ(10u, f.samples.size());
  EXPECT_DOUBLE_EQ(30, f.Mean());
}

TEST_F(Status, SerialBoardRowsFromTheFirstReplies) {
  // A reply of 0 to the first queries redraws every row, as "off" in red where 0 is off.
  struct Case {
    uint8_t type;
    // These are the raw reply bytes to queries 25 to 28, in that order.
    uint8_t xy, z, knife, stop;
    Line xyRow, zRow, knifeRow, stopRow;
  } cases[] = {
      {13, 0, 0, 0, 0, {"off", Red}, {"off", Red}, {"down", Red}, {"on", Green}},
      {14, 0, 0, 0, 0, {"off", Red}, {"off", Red}, {"down", Red}, {"off", Red}},
      {14, 1, 2, 1, 1, {"on", Green}, {"on", Green}, {"up", Green}, {"on", Green}},
      {11, 1, 0, 1, 1, {"on", Green}, {"off", Red}, {"up", Green}, {"off", Red}},
  };
  // The stop button reads the other way round on some types: a reply of 0 means "on" for type 13
  // but "off" for type 14, and a reply of 1 means "off" for type 11. For the Z limit any scripted
  // value other than 0, here 2, counts as "on".
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    uitest::ResetModalDriver();
    MachineType.set(c.type);
    ClearStaging();
    sim::QueryBoardSim board(SimCom);
    board.replies[25].replies = {{c.xy}};
    board.replies[26].replies = {{c.z}};
    board.replies[27].replies = {{c.knife}};
    board.replies[28].replies = {{c.stop}};
    PlotterStatusView v = Show(board, 5); // two checksums go by
    ExpectRow(v, StatusXyLimits, c.xyRow);
    ExpectRow(v, StatusZLimit, c.zRow);
    ExpectRow(v, StatusKnife, c.knifeRow);
    ExpectRow(v, StatusStopButton, c.stopRow);
    EXPECT_FALSE(v.rows[StatusTemperature].visible);
    EXPECT_FALSE(v.rows[StatusOther1].visible);
    EXPECT_EQ(0, board.ChecksumErrors());
    // Only the first round has a fixed content to check. How many queries follow depends on the
    // number of passes.
    const std::vector<int> codes = board.Codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ((std::vector<int>{25, 26, 27, 28}),
              std::vector<int>(codes.begin(), codes.begin() + 4));
  }
}

TEST_F(Status, CutterTemperatureShowsTheMeanFromTheSixthKeptSample) {
  MachineType.set(17);
  SetDebugOn(true); // the auxiliary rows too
  sim::QueryBoardSim board(SimCom);
  // Type 17 talks without checksums, so the simulated board must not expect them.
  board.checksums = false;
  // 210 reads 80 degrees and is dropped; the next readings are 36 degrees.
  board.replies[75].replies = {{210}, {120}};
  board.replies[82].replies = {{1}};
  board.replies[83].replies = {{0}};
  for (int code : {25, 26, 27, 28})
    board.replies[code].replies = {{0}};
  // A request and a reading every two passes: 1 dropped and 5 kept readings by pass 12.
  PlotterStatusView early = Show(board, 12);
  // Five kept readings are one short of the six the filter wants, so the row is visible but still
  // blank.
  EXPECT_EQ("", early.rows[StatusTemperature].text);
  EXPECT_TRUE(early.rows[StatusTemperature].visible);
  ExpectRow(early, StatusOther1, {"off", Red});
  ExpectRow(early, StatusOther2, {"on", Green});
  EXPECT_TRUE(early.rows[StatusOther2].visible);
  EXPECT_FALSE(early.rows[StatusOther3].visible);

  uitest::ResetModalDriver();
  sim::QueryBoardSim again(SimCom);
  again.checksums = false;
  again.replies = board.replies;
  // Scripted anew so that the second window also starts with the reading that is dropped.
  again.replies[75].replies = {{210}, {120}};
  // Two more passes bring the sixth kept reading, and the mean of six times 36 is shown.
  PlotterStatusView later = Show(again, 14);
  EXPECT_EQ("36", later.rows[StatusTemperature].text);
}

TEST_F(Status, PlexoCanLimitsAndTemperatureWithOneDecimal) {
  MachineType.set(22);
  PlexoCanGeneration = 2;
  sim::QueryBoardSim board(SimCom);
  board.frames = true;
  // 300 counts: 0.967 V, 62.452 degrees.
  board.frameReplies[{30, 0, 75}].replies = {{2, 30, 300 & 0xFF, 2, 30, 300 >> 8}};
  board.frameReplies[{30, 0, 25}].replies = {{2, 30, 0}};
  board.frameReplies[{30, 0, 26}].replies = {{2, 30, 1}};
  PlotterStatusView v = Show(board, 14);
  ExpectRow(v, StatusXyLimits, {"off", Red});
  ExpectRow(v, StatusZLimit, {"on", Green});
  // 62.452 rounded to one decimal.
  EXPECT_EQ("62.5", v.rows[StatusTemperature].text);
  // The board is asked nothing else.
  for (const auto& f : board.Frames())
    EXPECT_TRUE(f[3] == 73 || f[3] == 75 || f[3] == 25 || f[3] == 26);
}

TEST_F(Status, CarriageDriveLimitBitsAndEncoderCounts) {
  struct Case {
    uint8_t type;
    bool encoderRows;
  } cases[] = {{24, true}, {23, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    uitest::ResetModalDriver();
    MachineType.set(c.type);
    sim::QueryBoardSim board(SimCom);
    board.frames = true;
    board.frameReplies[{30, 13, 3}].replies = {{2, 35, 0x01}};
    board.frameReplies[{30, 13, 1}].replies = {{2, 33, 0x00}};
    board.frameReplies[{30, 13, 2}].replies = {{2, 34, 0x09}};
    // x: 70,000 counts, no fault; y: -2, fault; z: a short reply.
    board.frameReplies[{30, 21, 2}].replies = {{7, 34, 0x70, 0x11, 0x01, 0x00, 0x00, 0}};
    // The four bytes after the 33 are a signed count, low byte first, so FE FF FF FF is -2. The 01
    // behind them is the fault that turns the row red.
    board.frameReplies[{30, 21, 1}].replies = {{7, 33, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0}};
    board.frameReplies[{30, 21, 3}].replies = {{2, 35, 0}};
    PlotterStatusView v = Show(board, 2);
    ExpectRow(v, StatusKnife, {"on", Green});
    ExpectRow(v, StatusXyLimits, {"off", Red});
    ExpectRow(v, StatusZLimit, {"on", Green});
    ExpectRow(v, StatusStopButton, {"on", Green});
    // 70 11 01 00 read from the low byte up is 0x11170, which is 70,000.
    ExpectRow(v, StatusOther1, {"70000", Green});
    ExpectRow(v, StatusOther2, {"-2", Red});
    // The short reply carries no full count, so the row stays blank instead of showing a wrong
    // number.
    EXPECT_EQ("", v.rows[StatusOther3].text);
    // Both types fill the encoder rows with the same text, and only type 24 shows them.
    EXPECT_EQ(c.encoderRows, v.rows[StatusOther1].visible);
    EXPECT_EQ(c.encoderRows, v.rows[StatusOther3].visible);
  }
}

TEST_F(Status, MotorsHoldClosesAfterAMinuteUnlessDiagnosticsAreOn) {
  struct Case {
    bool diagnostics;
    int passes;
    bool open;
  } cases[] = {{false, 60, true}, {false, 61, false}, {true, 200, true}};
  // With the clock frozen, time moves only by what each idle pass adds, so the limit can be hit to
  // the pass.
  platform::FreezeClockForTest(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passes);
    uitest::ResetModalDriver();
    SetDebugOn(c.diagnostics);
    int outer = 0;
    platform::IdleHandler saved = platform::SetIdleHandler([&outer](bool&) { ++outer; });
    bool stillOpen = false;
    uitest::Answer(
        [&](platform::Form& f) {
          // Each pass counts as 100 hundredths, one second: after 60 the window is still open, and
          // the 61st goes past the minute and closes it.
          uitest::RunIdleUntilClosed(f, c.passes, 100);
          stillOpen = f.ModalResult() == platform::mrNone;
          // A window that is still open has to be released here, or ShowMotorsHold would not
          // return.
          if (stillOpen) MotorHold().Release->click();
        },
        "TMotorHold");
    ShowMotorsHold();
    EXPECT_EQ(c.open, stillOpen);
    EXPECT_EQ("Motors should now be holding", platform::FromQString(MotorHold().Label1->text()));
    // The handler that was there before is back.
    bool done = true;
    platform::RunIdleHandler(done);
    // Exactly one call, the one just made, also proves that the outer handler did not run while
    // the window was open.
    EXPECT_EQ(1, outer);
    platform::SetIdleHandler(std::move(saved));
  }
  platform::FreezeClockForTest(false);
}
