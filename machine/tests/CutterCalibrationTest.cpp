/*
 * Runs the cutter's calibration procedures end to end against simulated boards, with scripted
 * answers standing in for the operator. Answers are queued before a procedure starts, because its
 * dialogs are modal and block the test until they close. The board simulation records the bytes it
 * receives, and the tests compare those bytes, or the motion decoded from them, along with the
 * preferences left behind. Settings are process-wide globals, so the fixture puts them into a
 * known state before each test. A simulation is stopped before its recording is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "machine/FirmwareImages.h"
#include "machine/boards/PathPlan.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/QelPic.h"
#include "machine/boards/UsbBoards.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/UsbLink.h"
#include "machine/setup/CutterCalibration.h"
#include "machine/setup/CutterCalibrationForm.h"
#include "machine/tests/sim/Boards.h"
#include "machine/tests/sim/MotionDecoder.h"
#include "platform/testing/ModalDriver.h"

namespace {

constexpr int SimCom = 21;

using Bytes = std::vector<uint8_t>;

// True when needle occurs in hay as one unbroken run in the same order; bytes scattered through
// the stream do not count.
bool Contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Types a number into the number entry and confirms it (the first OK reads the change back).
void Enter(const std::string& text) {
  // The text is captured by value because the answer runs later, when the dialog opens, after
  // Enter has returned.
  uitest::Answer(
      [text](platform::Form& f) {
        auto& d = static_cast<TGetReal&>(f);
        d.Edit1->setText(QString::fromStdString(text));
        // QLineEdit clears its modified flag on setText, so the flag is set by hand to make the
        // text count as typed.
        d.Edit1->setModified(true);
        d.OK->click();
        d.OK->click();
      },
      "TGetReal");
}

void EnterEdit(QLineEdit* edit, const char* text) {
  edit->setText(text);
  edit->setModified(true);
}

// Gives each test its own folder and known machine settings. The two saved members are filled when
// the fixture is constructed, before SetUp changes PicPath, so TearDown can hand back the state
// that was there before the test.
struct CutterCalibration : ::testing::Test {
  PicPathState savedPath = PicPath;
  // The connection's homing run is the homing unit's and is tested there; here it passes.
  HomingSteps savedHoming =
      SetHomingSteps({[] { return true; }, [] { return true; }, [](double, double) {}});
  std::filesystem::path folder;

  void SetUp() override {
    uitest::ResetModalDriver();
    // The process id keeps test programs running at the same time out of each other's folders. A
    // leftover folder of the same name is removed first, since some tests check which files exist.
    folder =
        std::filesystem::temp_directory_path() / ("cutter-calibration-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SetDataFolderForTest(folder.string(), folder.string());
    // The preference counts ports from zero: index 20 stands for COM21, the name expected in the
    // message when no board is found.
    ComPortIndex.set(SimCom - 1);
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    OperatorStopRequest = 0;
    QuintarUSB.set(0);
    // With 40 steps per millimetre on both axes, 500 mm is expected as 20,000 steps in the pattern
    // tests.
    XScale.set(40);
    YScale.set(40);
    SkewAngle.set(0);
    XDiff.set(0);
    NegativeXOption.set(0);
    KnifeUpSensorOption.set(0);
    MoveSpeed.set(200);
    PenSpeed.set(100);
    TableLength.set(3000);
    TableWidth.set(1500);
    PenOffsetX.set(0);
    ZOffset.set(10);
    BackupPlot.set(1);
    LengthUnit.set(0);
    // Only the path is set; no file is created here, so its later existence shows that a procedure
    // saved the fabric.
    FabricFileName.set((folder / "TEST.FAB").string());
    PicPath = PicPathState{};
  }
  // The port is closed before the shared state goes back, and the data folder setting is cleared
  // before the folder it pointed to is deleted.
  void TearDown() override {
    CloseCommPort();
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    SetHomingSteps(savedHoming);
    SetDataFolderForTest("", "");
    std::filesystem::remove_all(folder);
    PicPath = savedPath;
  }

  // The serial board's bytes after its configuration, checksums taken out.
  static Bytes SerialStream(const sim::SerialBoardSim& board) {
    // Drops the first three bytes. The minimum keeps the iterator inside a shorter stream: with
    // two bytes recorded the result is empty.
    Bytes after(board.stream.begin() + std::min<size_t>(3, board.stream.size()),
                board.stream.end());
    int group = 3; // the ready exchange began the board's count
    return sim::StripChecksums(after, group);
  }
};

TEST_F(CutterCalibration, PenKnifeArithmetic) {
  // The expected values follow from lines nominally 20 mm apart across and 100 mm along. Centre is
  // (b + c - 20) / 2, penX is 100 - a + centre and penY is (c - b) / 2. For 62, 10, 12 that gives
  // 1, 39 and 1. With a fractional scale the nominal distances stretch: at 41.6 the steps round to
  // 42, so 20 mm becomes about 20.19 and the centre about -0.096.
  struct Case {
    double a, b, c, xScale, yScale;
    double centre, penX, penY;
  } cases[] = {
      {62, 9, 11, 40, 40, 0, 38, 1},
      {62, 10, 12, 40, 40, 1, 39, 1},
      // Scales that are not whole: one millimetre is a whole number of steps (40.5 rounds to
      // the even 40).
      {62, 9, 11, 40.5, 40, 0, 100 * 40 / 40.5 - 62, 1},
      {62, 9, 11, 40, 41.6, (20 - 20 * 42 / 41.6) / 2, 38 + (20 - 20 * 42 / 41.6) / 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xScale);
    PenKnifeOffsets o = PenKnifeArithmetic(c.a, c.b, c.c, c.xScale, c.yScale);
    EXPECT_NEAR(o.centre, c.centre, 1e-9);
    EXPECT_NEAR(o.penX, c.penX, 1e-9);
    EXPECT_NEAR(o.penY, c.penY, 1e-9);
  }
  // One missing value is enough to refuse the set. The limit is inclusive: 0.001 counts as
  // entered, 0.0009 does not.
  EXPECT_FALSE(PenKnifeValuesEntered(0, 9, 11));
  EXPECT_FALSE(PenKnifeValuesEntered(62, 0.0009, 11));
  EXPECT_TRUE(PenKnifeValuesEntered(62, 9, 0.001));
}

TEST_F(CutterCalibration, PenKnifeDialogNeedsAllValuesAndStoresThePensOffsets) {
  PenCount.set(3);
  CurrentPen.set(1);
  for (int i = 1; i <= 3; ++i)
    PenName(i).set("pen " + std::to_string(i));
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = static_cast<TcutterShiftDia&>(f);
        EXPECT_EQ(3, d.PenList->count());
        EXPECT_EQ(0, d.PenList->currentIndex());
        // List positions start at 0 and pens at 1, so position 1 must end up as CurrentPen 2 and
        // store into the second pen's offsets.
        d.PenList->setCurrentIndex(1);
        EnterEdit(d.EditA, "0");
        EnterEdit(d.EditB, "9");
        EnterEdit(d.EditC, "11");
        d.Ok->click(); // reads the edits back
        // Queued only now because the first OK merely reads the edits; the second one checks them,
        // finds A still 0 and shows the message. The dialog must stay open afterwards, hence
        // mrNone.
        uitest::AnswerMessage("You must enter all values", platform::mrOk);
        d.Ok->click();
        EXPECT_EQ(platform::mrNone, d.ModalResult());
        EnterEdit(d.EditA, "62");
        d.Ok->click();
        d.Ok->click();
      },
      "TcutterShiftDia");
  EXPECT_TRUE(RunCutterShiftDialog());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(2, CurrentPen.get());
  EXPECT_NEAR(0, CentreOffset.get(), 1e-9);
  EXPECT_NEAR(38, PenXOffset(2).get(), 1e-9);
  EXPECT_NEAR(1, PenYOffset(2).get(), 1e-9);
  double a, b, c;
  LastPenKnifeMeasurements(a, b, c);
  EXPECT_EQ(62, a);
  EXPECT_EQ(11, c);

  // Cancel changes nothing; the last values are offered again.
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = static_cast<TcutterShiftDia&>(f);
        // The remembered number comes back formatted with its unit, so the text is compared and
        // not the value.
        EXPECT_EQ("62mm", d.EditA->text().toStdString());
        EXPECT_EQ(1, d.PenList->currentIndex());
        d.PenList->setCurrentIndex(0);
        EnterEdit(d.EditA, "70");
        d.Cancel->click();
      },
      "TcutterShiftDia");
  EXPECT_FALSE(RunCutterShiftDialog());
  EXPECT_EQ(2, CurrentPen.get());
  // The 70 typed before Cancel must not replace the remembered 62.
  LastPenKnifeMeasurements(a, b, c);
  EXPECT_EQ(62, a);
}

TEST_F(CutterCalibration, TheProceduresNeedTheOwnBoards) {
  MachineType.set(5);
  for (auto procedure : {CutterBounceCalibration, ZHomeOffsetCalibration, ShiftCutterCalibration,
                         ZeroCutterStage2}) {
    uitest::AnswerMessage("sorry - only used on serial Quintar Plotter/Cutters", platform::mrOk);
    procedure();
  }
  EXPECT_EQ(0u, uitest::PendingAnswers());
  // Four procedures and four messages: each one stops at its refusal without opening another
  // dialog.
  EXPECT_EQ(4u, uitest::Shown().size());
}

TEST_F(CutterCalibration, CutterBounceSendsEachValueAndSavesWhenAsked) {
  struct Case {
    std::vector<std::string> entries; // "" cancels
    bool save;
    // The bytes after start-up with checksums removed. The operand behind 8 and 9 is a tenth of
    // the value: a down value of 30 is sent as 3. In the second case the closing lift carries 5,
    // from the stored 50.
    Bytes sent;
    int down, up; // the fabric's values afterwards
  } cases[] = {
      {{"30", "40", ""},
       true,
       {0, 8, 3, 0, 9, 3, 0, 8, 3, 0, 9, 4, 0, 8, 4, 0, 9, 4, 0, 9, 4, 0, 50},
       30,
       40},
      // Cancel at the first entry still lifts the knife, closes and asks.
      {{""}, false, {0, 9, 5, 0, 50}, 20, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries.size());
    uitest::ResetModalDriver();
    MachineType.set(13);
    BounceDownValue.set(20);
    BounceUpValue.set(50);
    sim::SerialBoardSim board(SimCom);
    board.Start();
    sim::VirtualClock clock(board);
    uitest::AnswerMessage("\"Cutter bounce Down\" and \"Cutter bounce Up\" dialogues",
                          platform::mrOk);
    for (const std::string& e : c.entries) {
      if (e.empty())
        uitest::AnswerCancel();
      else
        Enter(e);
    }
    // Queued last because the question comes after the entries have been cancelled.
    uitest::AnswerMessage("Do you want to save these values",
                          c.save ? platform::mrYes : platform::mrNo);
    CutterBounceCalibration();
    board.Stop();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.checksumErrors);
    EXPECT_EQ(c.sent, SerialStream(board));
    EXPECT_EQ(c.down, BounceDownValue.get());
    EXPECT_EQ(c.up, BounceUpValue.get());
    EXPECT_EQ(1, BackupPlot.get());
    EXPECT_EQ(c.save, std::filesystem::exists(folder / "TEST.FAB"));
    // Without this, the file saved by the first case would still be there when the second expects
    // none.
    std::filesystem::remove(folder / "TEST.FAB");
  }
}

TEST_F(CutterCalibration, ZHomeOffsetHomesTheBladeWithEachValue) {
  // The cutter board: each value homes the blade (across the table a quarter turn further)
  // and lowers the knife to show it; the value entered stays.
  MachineType.set(17);
  ZHomeAcrossTable.set(1);
  sim::UsbConnectSim board(SimCom);
  board.imageSum = ImageSum(BoardFirmware(BoardImage::cutter), 609, 2688);
  // Low byte first, 0xE8 and 0x03 make 1,000.
  board.bladeHomeReply = {0, 0xE8, 0x03, 0}; // the switch where the driver expects it
  board.Start();
  {
    sim::VirtualClock clock(board);
    uitest::AnswerMessage("Each increment is approximately 1/10th of a degree", platform::mrOk);
    Enter("100");
    uitest::AnswerCancel();
    ZHomeOffsetCalibration();
  }
  board.Stop();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(100, ZOffset.get());
  const Bytes& after = board.after;
  // The search allows other traffic around the sequence, as the exact position in the stream is
  // not what is tested.
  EXPECT_TRUE(Contains(after, {0, 9, 20, 0, 71, 50, 0, 78, 0, 9, 30, 0, 17}));
  // 1,267 blade steps turned after the switch, then the knife shows the blade.
  EXPECT_TRUE(Contains(after, {0, 64, 0xF3, 0x84, 0, 8, 20}));
  // The whole tail is compared, so nothing may follow the closing bytes. The size check above the
  // comparison keeps the iterator from going before the beginning.
  const Bytes end = {0, 5, 0, 79, 0, 9, 20, 0, 50};
  ASSERT_GE(after.size(), end.size());
  EXPECT_TRUE(std::equal(end.begin(), end.end(), after.end() - end.size()));

  // A hot knife refuses a value outside 50..600 and homes with 0.
  MachineType.set(15);
  ZOffset.set(300);
  // Starts away from zero so that the later check proves the homing run cleared it.
  PicPath.pendingUnwind = 250;
  // Uses the same port as the first simulation, which has been stopped by now.
  sim::SerialBoardSim serial(SimCom);
  serial.statusReplies = false;
  serial.bladeHomeReply = {0, 0, 1, 0};
  serial.Start();
  {
    sim::VirtualClock clock(serial);
    uitest::AnswerMessage("Each increment is approximately 0.4 degrees", platform::mrOk);
    Enter("700");
    uitest::AnswerMessage("sorry must be greater than 50 and less than 600", platform::mrOk);
    uitest::AnswerCancel();
    ZHomeOffsetCalibration();
  }
  serial.Stop();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(0, ZOffset.get());
  EXPECT_EQ(0, PicPath.pendingUnwind);
  const Bytes sent = SerialStream(serial);
  // Start-up settings, the blade homing with no turn after it, the end and the close.
  ASSERT_GE(sent.size(), 9u);
  // The extra parentheses stop the macro from splitting the braced list at its commas.
  EXPECT_EQ((Bytes{0, 63}), Bytes(sent.begin(), sent.begin() + 2));
  // Seven bytes from the end the homing command starts; its third byte is left uncompared. The
  // four closing bytes follow directly, which leaves no room for a turn command.
  EXPECT_EQ((Bytes{0, 17}), Bytes(sent.end() - 7, sent.end() - 5));
  EXPECT_EQ((Bytes{0, 5, 0, 50}), Bytes(sent.end() - 4, sent.end()));
}

// The pattern as the board runs it: the net steps of each axis and the tool commands in order.
struct Decoded {
  int64_t x = 0, y = 0;
  std::vector<int> tools;
  std::vector<int> dwells;
};

// Feeds the stripped stream through the motion decoder and sorts the result. Codes 6 to 9 are kept
// as tool commands and code 36 as a dwell with its first operand; a dwell without operands is
// skipped before it is indexed. Positions are net sums, so they tell where the head ended and not
// the route it took.
Decoded Decode(const Bytes& stream) {
  sim::MotionDecoder d(false);
  d.Feed(stream);
  EXPECT_EQ("", d.error);
  Decoded out{d.xPosition(), d.yPosition(), {}, {}};
  for (const auto& c : d.commands) {
    if (c.code >= 6 && c.code <= 9) out.tools.push_back(c.code);
    if (c.code == 36 && !c.operands.empty()) out.dwells.push_back(c.operands[0]);
  }
  return out;
}

TEST_F(CutterCalibration, ShiftCutterPatternReachesTheBoardAndTheMeasurementsAreStored) {
  MachineType.set(13);
  PenOffsetX.set(20);
  sim::SerialBoardSim board(SimCom);
  board.Start();
  {
    sim::VirtualClock clock(board);
    uitest::AnswerMessage("This will plot and cut some lines", platform::mrOk);
    // Across comes out on the decoder's y axis and down on its x axis, so 600 relates to d.y and
    // 400 to d.x.
    Enter("600"); // across
    Enter("400"); // down
    uitest::Answer(
        [](platform::Form& f) {
          auto& d = static_cast<TcutterShiftDia&>(f);
          EnterEdit(d.EditA, "62");
          EnterEdit(d.EditB, "9");
          EnterEdit(d.EditC, "11");
          d.Ok->click();
          d.Ok->click();
        },
        "TcutterShiftDia");
    ShiftCutterCalibration();
  }
  board.Stop();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(0, board.checksumErrors);
  const Decoded d = Decode(SerialStream(board));
  // It ends 500 mm down the table, 2 mm short of where it started across.
  EXPECT_EQ(500 * 40, d.x);
  EXPECT_EQ(598 * 40, d.y);
  // Two pen lines, then three cuts.
  EXPECT_EQ((std::vector<int>{6, 7, 6, 7, 8, 9, 8, 9, 8, 9}), d.tools);
  // Dwells are collected apart from the tool commands, so this checks their own order and
  // operands.
  EXPECT_EQ((std::vector<int>{5, 5, 5, 1, 5, 1, 5, 1}), d.dwells);
  EXPECT_NEAR(38, PenXOffset(CurrentPen.get()).get(), 1e-9);
  EXPECT_FALSE(std::filesystem::is_empty(folder)); // the preferences file
  EXPECT_EQ(1, BackupPlot.get());
}

TEST_F(CutterCalibration, ZeroCutterStage2CutsBesideThePenLineAndMovesTheZeroByTheAnswer) {
  MachineType.set(13);
  ZOffset.set(12);
  sim::SerialBoardSim board(SimCom);
  board.Start();
  {
    sim::VirtualClock clock(board);
    uitest::AnswerMessage("This will repeatedly plot and cut a short line", platform::mrOk);
    Enter("600");
    Enter("400");
    uitest::Answer(
        [&board](platform::Form& f) {
          auto& d = static_cast<TzeroCutterDia&>(f);
          EXPECT_EQ("zero cutter : 12", d.zerocutLabel->text().toStdString());
          // Must come before the click: the click lets the procedure go on to another pass, and
          // the missing board is what ends the repetition.
          board.Stop(); // the next pass finds no board
          d.SpeedButton1->click();
        },
        "TzeroCutterDia");
    uitest::AnswerMessage("COM21", platform::mrOk);
    ZeroCutterStage2();
  }
  // The button takes one from the zero, 12 to 11, and the change stays although the next pass
  // fails to connect.
  EXPECT_EQ(11, ZOffset.get());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  const Decoded d = Decode(SerialStream(board));
  EXPECT_EQ(500 * 40, d.x);
  EXPECT_EQ(602 * 40, d.y);
  // One pen line and one cut: only the first pass reached the board. The cut ends at 602 mm
  // across, 2 mm beyond the 600 entered.
  EXPECT_EQ((std::vector<int>{6, 7, 8, 9}), d.tools);
}

} // namespace
