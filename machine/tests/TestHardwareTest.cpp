/*
 * Clicks through the hardware test dialog, the motor hold window and the status window that
 * follows, with a simulated board on the other end of the port, and compares what the board
 * received with expected bytes or frames. A typical test sets the machine type, starts a
 * simulator, opens the port under a virtual clock, queues the answers for windows and messages
 * before the click that raises them, and stops the simulator before reading its record. Settings
 * and dialogs are shared globals, so the fixture resets the ones it knows about and tests that
 * touch others restore them. One test needs no board and checks captions and visibility alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/PlexoAccel.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/PlotterStatusForm.h"
#include "machine/setup/TestHardware.h"
#include "machine/setup/TestHardwareForm.h"
#include "machine/tests/sim/Boards.h"
#include "machine/tests/sim/QuerySim.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"

namespace {

// The port's number counts from 1, whereas ComPortIndex and OpenCommPort take an index from 0,
// hence SimCom - 1 throughout.
constexpr int SimCom = 42;
using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct TestHardware : ::testing::Test {
  // Member initialisers run before SetUp, so these hold the values from before the test; TearDown
  // writes them back because tests assign the globals directly.
  uint8_t savedGeneration = PlexoCanGeneration;
  uint8_t savedMajor = ReportedFirmwareMajor, savedMinor = ReportedFirmwareMinor;
  void SetUp() override {
    uitest::ResetModalDriver();
    ComPortIndex.set(SimCom - 1);
    QuintarUSB.set(0);
    PneumaticPen.set(0);
    ScreenOnlyFlag = 0;
    SetDebugOn(false);
    ClearStaging();
    TestHardwareBusy = 0;
  }
  void TearDown() override {
    // Tests that open the port close it again themselves, so this is normally a second close; it
    // matters when a test ends early.
    CloseCommPort();
    PlexoCanGeneration = savedGeneration;
    ReportedFirmwareMajor = savedMajor;
    ReportedFirmwareMinor = savedMinor;
    SetDebugOn(false);
    ClearStaging();
  }
};

// The frame around a jog or a turn: Startup goes ahead of the movement bytes, End follows them,
// and StopQuery asks for the reply the simulator keeps under 28.
const Bytes Startup{0, 63, 0, 4, 150};
const Bytes End{0, 5};
const Bytes StopQuery{0, 28};

} // namespace

// Compares the complete stream per button, so a surplus byte fails as surely as a missing one. A
// turn asks for the stop button before it starts: with it pressed, StopQuery is the whole stream
// and no movement bytes follow. Type 11 sends 38 for "move X away", the code type 13 uses for
// "toward".
TEST_F(TestHardware, ControllerButtonsSendTheirBytes) {
  // The jog moves the axis its button names and turns the blade (2 steps a degree here).
  struct Case {
    // More than a label: the text selects the widget to click, and the words "stop pressed" also
    // queue the answer to the message that case raises.
    const char* button;
    uint8_t type;
    Bytes sent;
  } cases[] = {
      {"move X away", 13, Join({Startup, {0, 37, 0, 57}, End, StopQuery})},
      {"move X toward", 13, Join({Startup, {0, 38, 0, 57}, End, StopQuery})},
      {"move X away", 11, Join({Startup, {0, 38, 0, 57}, End, StopQuery})},
      {"move Y away", 13, Join({Startup, {0, 39, 0, 58}, End, StopQuery})},
      {"move Y toward", 13, Join({Startup, {0, 40, 0, 58}, End, StopQuery})},
      {"rotate clockwise", 13, Join({StopQuery, Startup, {0, 64, 180, 0x00}, End, StopQuery})},
      {"rotate anticlockwise", 13, Join({StopQuery, Startup, {0, 64, 180, 0x80}, End, StopQuery})},
      {"rotate clockwise, stop pressed", 14, StopQuery},
      {"pen down", 13, {0, 6, 30}},
      {"pen down", 19, {0, 2, 30}}, // pneumatic pen
      {"pen up", 13, {0, 7, 1}},
      {"knife down", 13, {0, 8, 1}},
      {"knife up", 13, {0, 9, 1}},
      {"fan on", 17, {0, 78}},
      {"fan off", 17, {0, 79}},
  };
  TTestHardDia& dia = TestHardDia();
  // The dialog object is shared between tests, so the path to the controller boards is chosen
  // explicitly instead of relying on what an earlier test left.
  dia.carriageDrives = false;
  for (const auto& c : cases) {
    const std::string name = c.button;
    SCOPED_TRACE(name + " " + std::to_string(c.type));
    uitest::ResetModalDriver();
    MachineType.set(c.type);
    // With 2 steps a degree a quarter turn is 90 × 2 = 180 steps, the 180 in the expected bytes.
    // The direction sits in the byte after it: 0x00 clockwise, 0x80 anticlockwise.
    BladeStepsPerDegree.set(2);
    PneumaticPen.set(c.type == 19);
    ClearStaging();
    sim::QueryBoardSim board(SimCom);
    // Has to come after MachineType is set: the call takes no argument, so its answer depends on
    // the current settings.
    board.checksums = IsSerialBoardFamily();
    // Types 13 and 14: 1 is released on 13 and pressed on 14.
    board.replies[28].replies = {{1}};
    board.Start();
    {
      // The inner block ends the clock before the board is stopped; the record is compared after
      // that, when no more bytes can arrive.
      sim::VirtualClock clock(board);
      ASSERT_TRUE(OpenCommPort(SimCom - 1));
      if (name.find("stop pressed") != std::string::npos) uitest::AnswerMessage("stop button down");
      // Names are matched whole except "rotate clockwise", which is matched as a prefix so that
      // the "stop pressed" case finds the same button. A name that matches nothing ends up at
      // FanOff, so a new case needs its own branch here.
      QPushButton* b = name == "move X away"                    ? dia.moveXaway
                       : name == "move X toward"                ? dia.moveXtoward
                       : name == "move Y away"                  ? dia.moveYaway
                       : name == "move Y toward"                ? dia.moveYtoward
                       : name.rfind("rotate clockwise", 0) == 0 ? dia.rotateclockwise
                       : name == "rotate anticlockwise"         ? dia.rotateAnti
                       : name == "pen down"                     ? dia.penDown
                       : name == "pen up"                       ? dia.penUp
                       : name == "knife down"                   ? dia.knifeDown
                       : name == "knife up"                     ? dia.knifeUp
                       : name == "fan on"                       ? dia.FanOn
                                                                : dia.FanOff;
      b->click();
      DelayHundredths(5); // the last bytes reach the board
      CloseCommPort();
    }
    board.Stop();
    EXPECT_EQ(c.sent, board.Commands());
    EXPECT_EQ(0, board.ChecksumErrors());
    // Zero pending answers proves that the queued message really appeared; a message that never
    // came would leave its answer in the queue.
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, TestHardwareBusy);
  }
}

// Splits the stream at the moment the hold window is open: before is what switches the motors on,
// after is what Release causes. Type 17 wraps the motor bytes in fan on (78) and fan off (79).
// Type 22 sends the same kind of commands as frames that begin with their length, as in 3, 30, 0,
// 78, and there the fan goes off before the motors do.
TEST_F(TestHardware, ControllerMotorsHoldAroundTheHoldWindow) {
  struct Case {
    uint8_t type;
    uint8_t generation;
    Bytes before, after;
  } cases[] = {
      {13, 0, {0, 4, 150}, {0, 5}},
      {17, 0, {0, 78, 0, 4, 150}, {0, 5, 0, 79}},
      {22, 2, {3, 30, 0, 78, 4, 30, 0, 4, 150}, {3, 30, 0, 79, 3, 30, 0, 5}},
      {22, 3, {3, 30, 0, 78, 7, 30, 0, 4, 9, 0, 200, 150}, {3, 30, 0, 79, 3, 30, 0, 5}},
  };
  for (const auto& c : cases) {
    // Makes one number of the two, so type 22 with generation 3 is traced as 223.
    SCOPED_TRACE(int(c.type) * 10 + c.generation);
    uitest::ResetModalDriver();
    MachineType.set(c.type);
    PlexoCanGeneration = c.generation;
    // The fixture does not save this flag, so it is kept here and put back after the board stops.
    // The 9 is a recognisable value: it turns up in the generation 3 motor frame, after 0, 4, and
    // is absent from the generation 2 one.
    const uint8_t savedFlag = PlexoCanFlag14;
    PlexoCanFlag14 = 9;
    ClearStaging();
    sim::QueryBoardSim board(SimCom);
    board.checksums = IsSerialBoardFamily();
    board.Start();
    size_t atHold = 0;
    {
      sim::VirtualClock clock(board);
      ASSERT_TRUE(OpenCommPort(SimCom - 1));
      // Queued before the click because the hold window is modal and the click does not return
      // until it closes. The callback first waits for bytes still on their way, then notes the
      // count, then releases; counting earlier would push late bytes into the second half. If the
      // window never opened, atHold would stay 0 and the comparison with before would fail.
      uitest::Answer(
          [&](platform::Form&) {
            DelayHundredths(5);
            atHold = board.Commands().size();
            MotorHold().Release->click();
          },
          "TMotorHold");
      TestHardDia().carriageDrives = false;
      TestHardDia().motorHold->click();
      DelayHundredths(5);
      CloseCommPort();
    }
    board.Stop();
    PlexoCanFlag14 = savedFlag;
    const Bytes got = board.Commands();
    EXPECT_EQ(c.before, Bytes(got.begin(), got.begin() + long(std::min(atHold, got.size()))));
    EXPECT_EQ(Join({c.before, c.after}), got);
  }
}

// Needs no simulator, as captions and visibility follow from the settings alone. The same reported
// version, 34 and 0, reads "0.34" on types 13 and 11 but "34.0" on types 17, 19 and 22, and type
// 22 adds its generation as mk1 or mk2.
TEST_F(TestHardware, ButtonsCaptionAndStatusRowsByMachine) {
  struct Case {
    uint8_t type;
    uint8_t generation;
    bool rotate, fan;
    const char* caption;
    const char* row1;
    bool stopRow, knifeRow;
  } cases[] = {
      {13, 0, true, false, "Test Hardware  0.34", "xy-limit switches", true, true},
      {11, 0, false, false, "Test Hardware  0.34", "y-limit switch", false, false},
      {17, 0, true, true, "Test Hardware  34.0", "xy-limit switches", true, false},
      {19, 0, false, false, "Test Hardware  34.0", "y-limit switch", false, false},
      {22, 1, false, false, "Test Hardware(mk1)  34.0", "y-limit switch", false, false},
      {22, 2, false, true, "Test Hardware(mk2)  34.0", "y-limit switch", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type) * 10 + c.generation);
    MachineType.set(c.type);
    PlexoCanGeneration = c.generation;
    ReportedFirmwareMajor = 34;
    ReportedFirmwareMinor = 0;
    SetDebugOn(true); // the encoder stays hidden on controller boards even so
    const TestHardwareButtons shown = TestHardwareButtonsFor(false);
    EXPECT_EQ(c.rotate, shown.rotate);
    // The knife buttons are expected to follow the rotate buttons, so one column of the table
    // serves both.
    EXPECT_EQ(c.rotate, shown.knife);
    EXPECT_FALSE(shown.encoder);
    EXPECT_EQ(c.fan, shown.fan);
    EXPECT_EQ(c.caption, TestHardwareCaption(false));
    PlotterStatusView v;
    PrepareStatusRowsAfterTest(v, false);
    EXPECT_EQ(c.row1, v.rows[StatusXyLimits].caption);
    EXPECT_EQ(c.stopRow, v.rows[StatusStopButton].visible);
    EXPECT_EQ(c.knifeRow, v.rows[StatusKnife].visible);
  }
  // The carriage drives: the cutter's seven rows, the plotter's two.
  MachineType.set(24);
  PlotterStatusView cut;
  PrepareStatusRowsAfterTest(cut, true);
  const char* names[] = {"y-limit",   "x-limit channel", "x-limit flat", "z-limit",
                         "x-encoder", "y-encoder",       "z-encoder"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(names[i], cut.rows[size_t(i)].caption);
  EXPECT_TRUE(TestHardwareButtonsFor(true).rotate);
  EXPECT_TRUE(TestHardwareButtonsFor(true).encoder);
  EXPECT_FALSE(TestHardwareButtonsFor(true).fan);
  MachineType.set(23);
  PlotterStatusView plot;
  PrepareStatusRowsAfterTest(plot, true);
  // The row constants are only slots here: on this machine the StatusZLimit slot carries the
  // x-limit switch, and on type 24 the StatusXyLimits slot carries y-limit.
  EXPECT_EQ("x-limit switch", plot.rows[StatusZLimit].caption);
  EXPECT_FALSE(plot.rows[StatusKnife].visible);
  EXPECT_FALSE(TestHardwareButtonsFor(true).rotate);
}

// Runs the whole session through ShowTestHardware, which opens the port, shows both windows one
// after the other and closes the port again. The answers are queued in the order the windows
// appear.
TEST_F(TestHardware, ControllerSessionThenTheStatusWindow) {
  MachineType.set(13);
  // Both settings start at the opposite of what the session needs, so the callback can see them
  // change: BackupPlot goes 1, 0 and back to 1, KnifeActiveFlag goes from 0 to 1.
  BackupPlot.set(1);
  KnifeActiveFlag.set(0);
  sim::SerialBoardSim board(SimCom);
  board.Start();
  {
    sim::VirtualClock clock(board);
    uitest::Answer(
        [&](platform::Form& f) {
          auto& dia = TestHardDia();
          EXPECT_EQ("Test Hardware  0.34", platform::FromQString(dia.windowTitle()));
          EXPECT_TRUE(dia.knifeDown->isVisibleTo(&dia));
          EXPECT_FALSE(dia.encoder->isVisibleTo(&dia));
          EXPECT_FALSE(dia.FanOn->isVisibleTo(&dia));
          EXPECT_EQ(0, BackupPlot.get()); // no backup of the nest during the test
          EXPECT_EQ(1, KnifeActiveFlag.get());
          dia.knifeDown->click();
          dia.Ok->click();
          EXPECT_EQ(platform::mrOk, f.ModalResult());
        },
        "TTestHardDia");
    uitest::Answer([](platform::Form&) { qelpiclim().Ok->click(); }, "Tqelpiclim");
    ShowTestHardware();
  }
  board.Stop();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(1, BackupPlot.get());
  EXPECT_EQ(nullptr, ComHandle());
  // The connection's configuration, the knife, then the close.
  const Bytes& s = board.stream;
  const Bytes knife{0, 8, 1};
  // Looks for the knife bytes anywhere in the stream, so the configuration sent ahead of them can
  // change without breaking this test.
  EXPECT_NE(s.end(), std::search(s.begin(), s.end(), knife.begin(), knife.end()));
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(50, s.back()); // 0, 50 (a checksum may stand between them)
}

// Checks the full frame sequence of a single-axis move. The first byte of a frame is the number of
// bytes after it.
TEST_F(TestHardware, CarriageTestMoveFrames) {
  MachineType.set(24);
  BuildCarrAccelTable();
  const int a2000 = carrSpeedToIndex(2000);
  struct Case {
    int32_t x, y, z;
    // Three 16-bit words for x, y and z, high byte first, with the top bit as the sign: 1000 is
    // 0x03E8, -1000 is 0x83E8 and -400 is 0x8190.
    Bytes moved;
    int32_t d;
  } cases[] = {
      {1000, 0, 0, {0x03, 0xE8, 0, 0, 0, 0}, 1000},
      {0, -1000, 0, {0, 0, 0x83, 0xE8, 0, 0}, 1000},
      {0, 0, -400, {0, 0, 0, 0, 0x81, 0x90}, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    sim::QueryBoardSim board(SimCom);
    board.frames = true;
    board.Start();
    {
      sim::VirtualClock clock(board);
      ASSERT_TRUE(OpenCommPort(SimCom - 1));
      CarrTestMove(c.x, c.y, c.z);
      CloseCommPort();
    }
    board.Stop();
    // The acceleration takes 45% of the distance, capped at the table index for speed 2000, and
    // dec is the step where slowing down begins. Uncapped, 400 steps give a = 360 / 2 = 180 and
    // dec = 400 - 180 + 1 = 221.
    const int a = std::min(int(0.9 * c.d) / 2, a2000);
    const int dec = c.d - a + 1;
    Bytes move{7, 42};
    move.insert(move.end(), c.moved.begin(), c.moved.end());
    const std::vector<Bytes> want{
        {3, 42, 11, 0},
        {4, 42, 1, uint8_t(c.d >> 8), uint8_t(c.d)},
        move,
        {3, 42, 0, 0},
        {6, 42, uint8_t(a >> 8), uint8_t(a), uint8_t(dec >> 8), uint8_t(dec), 0},
        {3, 42, 14, 0},
        {2, 42, 4},
        {3, 42, 10, 0},
    };
    EXPECT_EQ(want, board.Frames());
  }
  // The edge case as the drives see it: 1,000 steps accelerate over 450 and slow from 551.
  if (a2000 >= 450) {
    EXPECT_EQ(450, std::min(int(0.9 * 1000) / 2, a2000));
  }
}

// Clicks hold and then encoder under three replies to the hold frame: accepted, refused, and none.
// The message quotes the first two bytes of the reply, so {2, 33, 0} gives "2 33" and silence
// gives "0 0". The frames sent are the same in all three cases: a failed hold neither skips the
// closing frame nor blocks the encoder button.
TEST_F(TestHardware, CarriageMotorsHoldAndEncoderFrames) {
  struct Case {
    Bytes reply;
    const char* message;
  } cases[] = {
      {{7, 34, 0, 0, 0, 0, 0, 0}, nullptr}, {{2, 33, 0}, "failed1: 2 33"}, {{}, "failed1: 0 0"}};
  MachineType.set(24);
  TTestHardDia& dia = TestHardDia();
  dia.carriageDrives = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "held");
    uitest::ResetModalDriver();
    sim::QueryBoardSim board(SimCom);
    board.frames = true;
    // The key is the start of the request after its length byte, here that of the frame 5, 42, 20,
    // 2, 0, 100. With no entry the hold frame stays unanswered.
    if (!c.reply.empty()) board.frameReplies[{42, 20, 2}].replies = {c.reply};
    board.Start();
    {
      sim::VirtualClock clock(board);
      ASSERT_TRUE(OpenCommPort(SimCom - 1));
      if (c.message) uitest::AnswerMessage(c.message, platform::mrOk);
      dia.motorHold->click();
      dia.encoder->click();
      DelayHundredths(5);
      CloseCommPort();
    }
    board.Stop();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    // Each of the two buttons brackets its frames with 3, 42, 11, 0 and 3, 42, 10, 0, as the test
    // move does.
    const std::vector<Bytes> want{
        {3, 42, 11, 0},
        {5, 42, 20, 2, 0, 100},
        {3, 42, 10, 0},
        {3, 42, 11, 0},
        {9, 42, 7, 1, 0, 0x75, 0x30, 1, 1, 100},
        {3, 42, 0x03, 0xE8},
        {3, 42, 10, 0},
    };
    EXPECT_EQ(want, board.Frames());
    // The hold window belongs to the controller boards.
    for (const auto& s : uitest::Shown())
      EXPECT_NE("TMotorHold", s.className);
  }
  // Put back because the dialog outlives this test.
  dia.carriageDrives = false;
}

TEST_F(TestHardware, CarriageSessionButtonsThenTheStatusWindow) {
  MachineType.set(24);
  SetDebugOn(true); // no forced adapter update in diagnostics mode
  sim::QueryBoardSim board(SimCom);
  board.frames = true;
  board.adapterHandshake = true;
  board.adapterMinor = 6;
  board.frameReplies[{30, 13, 1}].replies = {{2, 33, 1}};
  board.Start();
  {
    sim::VirtualClock clock(board);
    uitest::Answer(
        [&](platform::Form&) {
          auto& dia = TestHardDia();
          EXPECT_EQ("Test Hardware  2.3", platform::FromQString(dia.windowTitle()));
          EXPECT_TRUE(dia.rotateclockwise->isVisibleTo(&dia));
          EXPECT_TRUE(dia.encoder->isVisibleTo(&dia));
          EXPECT_FALSE(dia.FanOn->isVisibleTo(&dia));
          dia.penDown->click();
          dia.rotateAnti->click();
          dia.Ok->click();
        },
        "TTestHardDia");
    uitest::Answer(
        [](platform::Form& f) {
          // The idle handling has to run before the values are read and before Ok closes the
          // window.
          uitest::RunIdleUntilClosed(f, 1, 1);
          EXPECT_EQ("y-limit", platform::FromQString(qelpiclim().captions[StatusXyLimits]->text()));
          EXPECT_EQ("on", platform::FromQString(qelpiclim().values[StatusXyLimits]->text()));
          qelpiclim().Ok->click();
        },
        "Tqelpiclim");
    ShowTestHardwareCarr();
  }
  board.Stop();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(nullptr, ComHandle());
  const auto frames = board.Frames();
  // Gives the position of the first equal frame, or frames.size() when there is none, which is why
  // the checks below compare with the size.
  auto at = [&](const Bytes& f) {
    return std::find(frames.begin(), frames.end(), f) - frames.begin();
  };
  // The pen as a direct tool frame; the quarter turn as a test move of the blade alone
  // (1,600 steps a turn: 400 steps).
  const long pen =
      std::find_if(frames.begin(), frames.end(),
                   [](const Bytes& f) {
                     return f.size() == 6 && Bytes(f.begin(), f.begin() + 4) == Bytes{5, 42, 8, 2};
                   }) -
      frames.begin();
  EXPECT_LT(pen, long(frames.size()));
  // The x and y words are zero and the third word is 0x0190 = 400 steps. It must come after the
  // pen frame because the buttons were clicked in that order.
  const long turn = at({7, 42, 0, 0, 0, 0, 0x01, 0x90});
  EXPECT_LT(turn, long(frames.size()));
  EXPECT_LT(pen, turn);
}
