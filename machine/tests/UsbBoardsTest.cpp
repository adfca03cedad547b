/*
 * Connects to simulated cutter, Plexo, PlexoCan and digitiser boards and checks what the
 * connection decides: which messages it shows, whether it loads firmware, which values it reads or
 * writes, and whether it succeeds. For the USB boards, Cutter() or Plexo() sets up a board that
 * needs nothing, the test changes a detail or two, and Session() connects and closes; the adapter
 * tests configure their simulator themselves. Messages come up during the connect call, so their
 * answers are queued before it. PendingAnswers() being 0 afterwards shows that the expected
 * messages really came.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/FirmwareImages.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/UsbBoards.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/UsbLink.h"
#include "machine/tests/fixture/FixtureFirmware.h"
#include "machine/tests/sim/Boards.h"
#include "platform/testing/ModalDriver.h"
#include "testing/FixtureBytes.h"

namespace {

constexpr int SimCom = 14;
// 1 January 2024 as a day count.
constexpr double NewYear2024 = 45292;

struct UsbBoards : ::testing::Test {
  BoardDateSource savedDate;
  // Days with the time as a fraction, so this is ten in the morning. Tests change it between
  // connections to move the clock.
  double now = NewYear2024 + 10 / 24.0;

  void SetUp() override {
    uitest::ResetModalDriver();
    ComPortIndex.set(SimCom - 1);
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    PrefRec[221] = 0;
    QuintarUSB.set(0);
    // The callback captures the fixture and reads now at each call, so a later assignment takes
    // effect at once. It must be replaced before the fixture goes, which TearDown does.
    savedDate = SetBoardDateSource([this] { return now; });
  }
  void TearDown() override {
    CloseCommPort();
    SetBoardDateSource(savedDate);
    SetJobStateWord(0);
  }

  // A cutter board in application mode with the program this PC carries.
  void Cutter(sim::UsbConnectSim& board) {
    MachineType.set(17);
    // The sum comes from the image this PC carries, so the program check passes unless a test
    // alters the sum. The 2688 is also the number of lines a full cutter update sends.
    board.imageSum = ImageSum(BoardFirmware(BoardImage::cutter), 609, 2688);
    board.image = &sim::SkeletonOf(BoardImage::cutter);
  }
  // An up-to-date Plexo: version 1.2 is what the update test is offered, and an alt word of 1 is
  // the loader level that connects without a reset.
  void Plexo(sim::UsbConnectSim& board) {
    MachineType.set(19);
    board.plexo = true;
    board.altWords = {1};
    board.major = 1;
    board.minor = 2;
    board.imageSum = ImageSum(BoardFirmware(BoardImage::plexo), 1025, 3248);
    board.image = &sim::SkeletonOf(BoardImage::plexo);
  }
  // Connects as a session does and closes again; the bytes after the ready byte.
  bool Session(sim::UsbConnectSim& board) {
    board.Start();
    sim::VirtualClock clock(board);
    bool ok = OpenController(0);
    if (ok) CloseController();
    board.Stop();
    return ok;
  }
};

// Takes ints so that expected lists can hold computed values; each one is cut to its low eight
// bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  return std::vector<uint8_t>(v.begin(), v.end());
}

// True when needle occurs as one unbroken run, so neighbouring bytes in an expected list must also
// be neighbours on the wire.
bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Running-time bytes for a number of hours.
void SetHours(sim::UsbConnectSim& board, double hours) {
  double s = hours * 3600;
  int high = static_cast<int>(s / 65536.1);
  int low = static_cast<int>(std::lround(s - high * 65536.1));
  board.runningTime[0] = static_cast<uint8_t>(low & 0xFF);
  board.runningTime[1] = static_cast<uint8_t>(low >> 8);
  board.runningTime[2] = static_cast<uint8_t>(high & 0xFF);
  board.runningTime[3] = static_cast<uint8_t>(high >> 8);
}

} // namespace

// The first array fills only the low word (0x0E10), the second only the high word, so a mistake in
// either half shows separately.
TEST(CutterRunningHours, FollowsTheBoardsCounterLayout) {
  const uint8_t t[4] = {0x10, 0x0E, 0, 0}; // 3,600 s
  EXPECT_DOUBLE_EQ(1.0, CutterRunningHours(t));
  const uint8_t u[4] = {0, 0, 1, 0};
  EXPECT_DOUBLE_EQ(65536.1 / 3600, CutterRunningHours(u));
}

// The measured ratio g is 765 / count: 765 gives 1, 500 gives 1.53 and is refused, 757 gives
// 1.01057. The ratio times 100 is compared with the stored scale. A stored 97 is 4 away from 101
// and is replaced silently; a stored 90 is 11 away and the user is told as well.
TEST_F(UsbBoards, CutterOscillatorCountIsCheckedAndTheScaleRewrittenWhenItDrifts) {
  struct Case {
    uint16_t count;
    uint8_t scale;
    bool connects;
    std::string message;
    bool rewritten;
  } cases[] = {
      {765, 100, true, "", false},
      {500, 100, false, "Oscillator problem : 1.53", false},
      // g = 1.01: 4 off the stored 97 is rewritten without a word to the user.
      {757, 97, true, "", true},
      {757, 90, true, "new oscillator scale = 1.01057", true},
  };
  for (const auto& c : cases) {
    uitest::ResetModalDriver();
    sim::UsbConnectSim board(SimCom);
    Cutter(board);
    board.oscillatorCount = c.count;
    board.scaleByte = c.scale;
    if (!c.message.empty()) uitest::AnswerMessage(c.message, platform::mrOk);
    // Read before the connection because the counter carries over from case to case; only the
    // increase is checked.
    uint16_t rescalings = OscillatorChangeCount.get();
    EXPECT_EQ(c.connects, Session(board)) << c.count;
    EXPECT_EQ(0u, uitest::PendingAnswers()) << c.count;
    EXPECT_EQ(0, board.Errors());
    EXPECT_EQ(nullptr, ComHandle());
    // A refused board gets no finish bytes, so the checks below would have nothing to look at.
    if (!c.connects) continue;
    // The finish: mode byte (the cutter's stop reply is inverted), the speed pair, the homing
    // byte, then what the session sent.
    ASSERT_GE(board.after.size(), 4u);
    EXPECT_EQ(Bytes({0, 1, 234, 120}),
              std::vector<uint8_t>(board.after.begin(), board.after.begin() + 4));
    // A write is 0, 80, address, 0, value, so this stores the new scale 101 at address 18.
    EXPECT_EQ(c.rewritten, Contains(board.after, Bytes({0, 80, 18, 0, 101}))) << c.count;
    EXPECT_EQ(rescalings + (c.rewritten ? 1 : 0), OscillatorChangeCount.get());
    // The connection in which the scale is rewritten still runs on the scale the board held: 0.97
    // for the third case, not 1.01.
    EXPECT_NEAR(c.scale / 100.0, OscillatorSpeed.get(), 1e-9);
    EXPECT_EQ(7, ControllerBoardID.get());
  }
}

// More than 20 hours warns whatever the time of day in the table; 7 hours warns at five in the
// morning but not at ten. Either warning adds one to the same counter, and the connection succeeds
// in all three cases.
TEST_F(UsbBoards, CutterRunningTimeWarnsAboutACutterLeftOn) {
  struct Case {
    double hours;
    double hourOfDay;
    std::string message;
  } cases[] = {
      {21, 10, "The cutter has been on for more than 20 hours."},
      {7, 10, ""},
      {7, 5, "Please note : It is recommended that the cutter is turned off at night."},
  };
  for (const auto& c : cases) {
    uitest::ResetModalDriver();
    now = NewYear2024 + c.hourOfDay / 24;
    sim::UsbConnectSim board(SimCom);
    Cutter(board);
    SetHours(board, c.hours);
    if (!c.message.empty()) uitest::AnswerMessage(c.message, platform::mrOk);
    uint16_t warnings = LeftOnOverNightCount.get();
    EXPECT_TRUE(Session(board)) << c.hours;
    EXPECT_EQ(0u, uitest::PendingAnswers()) << c.hours;
    // Counts the messages too, so the case without a warning fails if an unexpected one appears.
    EXPECT_EQ(c.message.empty() ? 0u : 1u, uitest::ShownMessages().size()) << c.hours;
    EXPECT_EQ(warnings + (c.message.empty() ? 0 : 1), LeftOnOverNightCount.get());
  }
}

// A board ID of 0 makes the connection ask for a number, and the answer accepts what the window
// proposes. The reference cast throws if a different window comes up.
TEST_F(UsbBoards, CutterWithoutABoardIDGetsOneAndTheDate) {
  sim::UsbConnectSim board(SimCom);
  Cutter(board);
  board.boardID = 0;
  uitest::Answer([](platform::Form& f) { dynamic_cast<TGetReal&>(f).OK->click(); });
  EXPECT_TRUE(Session(board));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  // Five writes in one unbroken run: the scale 100 at address 18, then 1 at address 20, then 1, 1
  // and 24 at addresses 22, 24 and 26. The last three are the date supplied by the fixture, 1
  // January 2024, with a two-digit year.
  EXPECT_TRUE(Contains(board.after, Bytes({0, 80, 18, 0,  100, 0, 80, 20, 0,  1,  0, 80, 22,
                                           0, 1,  0,  80, 24,  0, 1,  0,  80, 26, 0, 24})));
}

// The board reports 1.5 and this PC carries 1.6. Declining sends decision 2 and ends the
// connection without success; accepting sends decision 1, loads the image and goes on to a working
// connection in the same call.
TEST_F(UsbBoards, CutterUpdateOfferedDeclinedAndAccepted) {
  for (bool yes : {false, true}) {
    uitest::ResetModalDriver();
    sim::UsbConnectSim board(SimCom);
    Cutter(board);
    board.minor = 5;
    uitest::AnswerMessage("firmware version : 1.5.  Press OK to update cutter firmware to "
                          "version : 1.6.  This will take at least 1 minute.",
                          yes ? platform::mrYes : platform::mrNo);
    if (yes) uitest::AnswerMessage("successful", platform::mrOk);
    EXPECT_EQ(yes, Session(board));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(yes ? 1 : 2, board.decision);
    if (!yes) continue;
    // The count is sent as lines × 8, high byte first: 2688 × 8 = 21,504 = 0x5400, so the bytes
    // are 0x54 and 0.
    EXPECT_EQ(Bytes({2688 * 8 >> 8, 2688 * 8 & 0xFF}), board.lineCountWord);
    ASSERT_EQ(2688u, board.lines.size());
    EXPECT_EQ(ImageLineBytes(BoardFirmware(BoardImage::cutter), 700), board.lines[699]);
    // The groups of eight lines are counted down.
    ASSERT_EQ(336u, board.groupCounts.size());
    EXPECT_EQ(336, board.groupCounts.front());
    EXPECT_EQ(1, board.groupCounts.back());
    // The closing sequence ends with the version and the board level.
    ASSERT_EQ(30u, board.closing.size());
    EXPECT_EQ(Bytes({1, 6, 0, 3, 0}),
              std::vector<uint8_t>(board.closing.end() - 5, board.closing.end()));
  }
}

// An alt word of 0 stands for a board waiting in its loader. The first board is offered the
// update, takes all 2688 lines and connects; the second reports a different fixed2 and is refused
// with two messages in a row. Each board has its own block, so the first simulator is gone before
// the second uses the same port.
TEST_F(UsbBoards, CutterInLoaderModeIsUpdatedAndAnOldPcIsTurnedAway) {
  {
    sim::UsbConnectSim board(SimCom);
    Cutter(board);
    board.altWords = {0};
    board.minor = 4;
    uitest::AnswerMessage("Firmware version : 1.4.  Press OK to update cutter firmware",
                          platform::mrYes);
    uitest::AnswerMessage("successful", platform::mrOk);
    EXPECT_TRUE(Session(board));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(2688u, board.lines.size());
  }
  uitest::ResetModalDriver();
  {
    sim::UsbConnectSim board(SimCom);
    Cutter(board);
    board.altWords = {0};
    board.fixed2 = 9;
    uitest::AnswerMessage("This version is too old to communicate with the cutter", platform::mrOk);
    uitest::AnswerMessage("Unable to communicate with cutter", platform::mrOk);
    EXPECT_FALSE(Session(board));
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
}

TEST_F(UsbBoards, PlexoOnTheWrongLoaderLevelIsResetAndConnectedAgain) {
  sim::UsbConnectSim board(SimCom);
  Plexo(board);
  // One word per connection: the first meets 2 and leads to a reset, the second meets 1 and is
  // accepted. That accounts for one reset and two connections, and decision 0 shows that no update
  // was decided on.
  board.altWords = {2, 1};
  EXPECT_TRUE(Session(board));
  EXPECT_TRUE(uitest::ShownMessages().empty());
  EXPECT_EQ(1, board.resets);
  EXPECT_EQ(2, board.connections);
  EXPECT_EQ(0, board.decision);
  // The finish byte, then the session's closing 0, 50.
  EXPECT_EQ(Bytes({0, 0, 50}), board.after);
  EXPECT_DOUBLE_EQ(1.0, OscillatorSpeed.get());
}

// The cable pulled after any byte of the connection: the connection fails, and always with the
// board's message, whichever step of the handshake the lost line meets.
TEST_F(UsbBoards, PlexoCablePulledAnywhereInTheConnectionSaysSo) {
  // Cuts the line after 1, 2 and so on up to 43 bytes, with a new board for each length.
  for (int after = 1; after <= 43; ++after) {
    SCOPED_TRACE(after);
    uitest::ResetModalDriver();
    sim::UsbConnectSim board(SimCom);
    Plexo(board);
    board.faults.pullCableAfter = after;
    // How many messages appear depends on the step that loses the line, so three answers are
    // provided and some may remain. For that reason this test does not check PendingAnswers().
    for (int i = 0; i < 3; ++i)
      uitest::AnswerMessage("", platform::mrOk);
    board.Start();
    bool ok = true;
    {
      sim::VirtualClock clock(board);
      ok = OpenController(0);
      if (ok) CloseController();
    }
    board.Stop();
    EXPECT_FALSE(ok);
    const std::vector<std::string> shown = uitest::ShownMessages();
    bool said = false;
    // Either wording will do, and it may be in any of the messages shown.
    for (const std::string& m : shown)
      said |= m.find("Unable to communicate with Plexo") != std::string::npos ||
              m.find("not responding") != std::string::npos;
    EXPECT_TRUE(said) << ::testing::PrintToString(shown);
    uitest::ResetModalDriver(); // the answers the connection's end did not need
  }
}

TEST_F(UsbBoards, PlexoWhoseProgramSumDiffersAsksForAReBurn) {
  sim::UsbConnectSim board(SimCom);
  Plexo(board);
  // Flipping one bit makes the sum differ while the version still matches, so the sum alone has to
  // trigger the question. Answering No sends decision 2 and leaves the port closed.
  board.imageSum ^= 1;
  uitest::AnswerMessage("need to re-burn Plexo firmware", platform::mrNo);
  EXPECT_FALSE(Session(board));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(2, board.decision);
  EXPECT_EQ(nullptr, ComHandle());
}

// With -1 no wrong echo is planted and the update must succeed. With 1100 the echo of that line is
// wrong, and the message names the line.
TEST_F(UsbBoards, PlexoUpdateEchoesEveryGroupAndAMismatchFailsTheVerify) {
  for (int mismatch : {-1, 1100}) {
    uitest::ResetModalDriver();
    sim::UsbConnectSim board(SimCom);
    Plexo(board);
    board.minor = 1;
    board.echoUpdate = true;
    board.plantMismatchAtLine = mismatch;
    uitest::AnswerMessage("firmware version : 1.1.  Press OK to update Plexo firmware to "
                          "version : 1.2.",
                          platform::mrYes);
    if (mismatch < 0) {
      uitest::AnswerMessage("successful", platform::mrOk);
    } else {
      uitest::AnswerMessage("not verify up2 1100, 0", platform::mrOk);
      uitest::AnswerMessage("verify failed", platform::mrOk);
    }
    EXPECT_EQ(mismatch < 0, Session(board)) << mismatch;
    EXPECT_EQ(0u, uitest::PendingAnswers()) << mismatch;
    // Holds in both cases: a mismatch is reported but does not cut the transfer short, and the
    // failure is declared at the end.
    EXPECT_EQ(3248u, board.lines.size());
    if (mismatch < 0) {
      EXPECT_EQ(15, board.closing.back());
    }
  }
}

// The three words form one integer in units of 10^-11: 0x00B5, 0x9B9F, 0x7800 read from the top is
// 780,000,000,000, which is 7.8. The highest bit of the third word is the sign, so 0x80B5 gives
// -7.8.
TEST(CanLong, SignMagnitudeInThreeWordsLeastSignificantFirst) {
  EXPECT_DOUBLE_EQ(7.8, JoinCanLong(0x7800, 0x9B9F, 0xB5));
  EXPECT_DOUBLE_EQ(-7.8, JoinCanLong(0x7800, 0x9B9F, 0x80B5));
  EXPECT_DOUBLE_EQ(0, JoinCanLong(0, 0, 0));
}

namespace {
using testsupport::CanLongWords;
} // namespace

// Covers both directions of the calibration. A board with a recognised signature has its values
// copied into the settings and nothing is written to it; one with another signature is announced
// as new and given default values, while its data words are kept.
TEST_F(UsbBoards, PlexoCanBoardIsReadAndAFreshOneInitialised) {
  for (bool fresh : {false, true}) {
    uitest::ResetModalDriver();
    MachineType.set(22);
    sim::AdapterSim board(SimCom);
    board.plexoCanBoard = true;
    if (fresh) board.signature = {1, 2, 3, 4, 5, 6};
    // Chosen to differ from the defaults 7.8, 8.0 and 0, so the test can tell values that were
    // read from values that were filled in. Each number takes three words, hence the offsets 0, 3
    // and 6.
    std::vector<uint16_t> x = CanLongWords(7.5), y = CanLongWords(8.25), skew = CanLongWords(-0.5);
    std::copy(x.begin(), x.end(), board.calibration.begin());
    std::copy(y.begin(), y.end(), board.calibration.begin() + 3);
    std::copy(skew.begin(), skew.end(), board.calibration.begin() + 6);
    board.dataWords[1] = 4321;
    // Data word 7 covers bytes 14 and 15, since 7 × 2 = 14; 0x0101 sets both to 1.
    board.dataWords[7] = 0x0101; // flag bytes 14 and 15
    if (fresh) uitest::AnswerMessage("initialising plexoCan board", platform::mrOk);
    board.Start();
    {
      sim::VirtualClock clock(board);
      EXPECT_TRUE(OpenController(0)) << fresh;
      CloseController();
    }
    board.Stop();
    EXPECT_EQ(0u, uitest::PendingAnswers()) << fresh;
    EXPECT_EQ(0, board.Errors());
    EXPECT_EQ(3, PlexoCanGeneration);
    EXPECT_EQ(1, PlexoCanFlag14);
    EXPECT_EQ(1, PlexoCanFlag15);
    if (!fresh) {
      // Read mode: the board's calibration becomes the settings; the firmware is right.
      EXPECT_DOUBLE_EQ(7.5, XScale.get());
      EXPECT_DOUBLE_EQ(8.25, YScale.get());
      EXPECT_DOUBLE_EQ(-0.5, SkewAngle.get());
      EXPECT_EQ(9, PlexoCanSignatureWord.get());
      EXPECT_TRUE(board.written.empty());
      EXPECT_EQ(Bytes({0, 0}), board.commands);
      continue;
    }
    // Written back: signature 1 then 2..6, X scale 7.8 and Y scale 8.0, skew and X-diff 0,
    // L-mark 10, the option word, the data words unchanged.
    ASSERT_EQ(42u, board.written.size());
    // The written block has six signature words, then three words per calibration value: X at 6, Y
    // at 9, L-mark at 18. The data words start at 22, so 22 + 1 is the 4321 planted in data word
    // 1.
    EXPECT_EQ(std::vector<uint16_t>({1, 0, 0, 0, 0, 0}),
              std::vector<uint16_t>(board.written.begin(), board.written.begin() + 6));
    EXPECT_EQ(CanLongWords(7.8),
              std::vector<uint16_t>(board.written.begin() + 6, board.written.begin() + 9));
    EXPECT_EQ(CanLongWords(8.0),
              std::vector<uint16_t>(board.written.begin() + 9, board.written.begin() + 12));
    EXPECT_EQ(CanLongWords(10.0),
              std::vector<uint16_t>(board.written.begin() + 18, board.written.begin() + 21));
    EXPECT_EQ(4321, board.written[22 + 1]);
    EXPECT_EQ(1, PlexoCanSignatureWord.get());
    EXPECT_EQ(4321, PlexoCanDataWord.get());
    EXPECT_EQ(Bytes({2, 11, 21, 0}), board.commands);
  }
}

TEST_F(UsbBoards, PlexoCanConnectionRefusesTheDigitiser) {
  MachineType.set(22);
  sim::AdapterSim board(SimCom);
  board.plexoCanBoard = true;
  // 99 is the character 'c', the kind the digitiser reports; a plotter reports 'b', or 98.
  board.boardKind = 99;
  uitest::AnswerMessage("The digitiser is connected, please connect the plotter", platform::mrOk);
  board.Start();
  // Declared after the board, so at the end of the test the clock is destroyed first and the board
  // it refers to is still there.
  sim::VirtualClock clock(board);
  EXPECT_FALSE(OpenController(0));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(nullptr, ComHandle());
}

// The counterpart of the refusal above: here the digitiser is wanted, and the kind byte 'b' of a
// plotter must be turned away. A digitiser that connects passes on its buzzer, LED and scale words
// to the settings.
TEST_F(UsbBoards, DigitiserGivesItsScalesAndRefusesThePlotter) {
  for (bool plotter : {false, true}) {
    uitest::ResetModalDriver();
    MachineType.set(20);
    InitLinkVersions();
    sim::AdapterSim board(SimCom);
    board.plexoCanBoard = true;
    board.digitiser = true;
    board.boardKind = plotter ? 'b' : 'c';
    board.boardVersion = {1, 3, 0};
    // X scale 12.5 and Y scale 20 counts per mm, as (high × 65,536 + low) / 10^8.
    board.digitiserWords = std::vector<uint16_t>(21, 0);
    board.digitiserWords[0] = 5;
    board.digitiserWords[1] = 6;
    uint32_t x = 1250000000u, y = 2000000000u;
    // Low word first: 1,250,000,000 is sent as 31,872 and then 19,073, and 19,073 × 65,536 +
    // 31,872 gives it back; divided by 10^8 that is 12.5.
    board.digitiserWords[2] = x & 0xFFFF;
    board.digitiserWords[3] = x >> 16;
    board.digitiserWords[4] = y & 0xFFFF;
    board.digitiserWords[5] = y >> 16;
    board.digitiserWords[6] = 25000;
    if (plotter)
      uitest::AnswerMessage("The plotter is connected, please connect the digitiser",
                            platform::mrOk);
    board.Start();
    {
      sim::VirtualClock clock(board);
      EXPECT_EQ(!plotter, ConnectDigitiser(false));
      // Called after a refused connection as well, so it has to cope with a connect that did not
      // succeed.
      DisconnectCanBoard();
    }
    board.Stop();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.Errors());
    if (plotter) continue;
    EXPECT_EQ(Bytes({0}), board.commands);
    EXPECT_EQ(5, DigitiserBuzzerPref.get());
    EXPECT_EQ(6, DigitiserLedPref.get());
    EXPECT_NEAR(12.5, DigitiserXScalePref.get(), 1e-9);
    EXPECT_NEAR(20.0, DigitiserYScalePref.get(), 1e-9);
  }
}

// The update of the boards behind the adapter: asked for by an old version or forced by the
// firmware menu's open (mode 1), checked word by word outside the skip region.
TEST_F(UsbBoards, CanBoardUpdatesAndTheForcedLoad) {
  // A mismatchAt of -1 plants no error. The mismatch at 200 in the "PlexoCan 2" case lies in the
  // skip region and the update still succeeds, while the one at 100 in the next PlexoCan case is
  // reported and fails it. The forced cases use boards that already have the current version, so
  // only openMode 1 can bring up the question.
  struct Case {
    const char* name;
    bool digitiser;
    uint16_t minor;
    uint8_t generation;
    int mismatchAt;
    int openMode;
    // In the order the messages appear; a text may be just a part of the message. A forced open
    // asks about the adapter's own firmware first and about the board behind it second.
    std::vector<std::pair<std::string, int>> answers;
    bool connects;
    size_t lines;
  } cases[] = {
      {"PlexoCan 3",
       false,
       3,
       3,
       -1,
       0,
       {{"Firmware version : 1.3.  Press OK to update Plexo firmware to version : 1.4.  This "
         "will take about 30 seconds.",
         platform::mrYes},
        {"successful", platform::mrOk}},
       true,
       2960},
      {"PlexoCan 2",
       false,
       3,
       2,
       200,
       0,
       {{"Press OK to update Plexo firmware", platform::mrYes}, {"successful", platform::mrOk}},
       true,
       2896},
      {"PlexoCan mismatch",
       false,
       3,
       3,
       100,
       0,
       {{"Press OK to update Plexo firmware", platform::mrYes},
        {"not verify up2 100, 0", platform::mrOk},
        {"verify failed", platform::mrOk}},
       false,
       2960},
      {"PlexoCan forced",
       false,
       4,
       3,
       -1,
       1,
       {{"USB version : 1.5.  Press OK to update USB firmware", platform::mrYes},
        {"Firmware version : 1.4.  Press OK to update Plexo firmware", platform::mrYes},
        {"successful", platform::mrOk}},
       true,
       2960},
      {"digitiser",
       true,
       2,
       3,
       -1,
       0,
       {{"Firmware version : 1.2.  Press OK to update Digitiser firmware to version : 1.3.  "
         "This will take about 15 seconds.",
         platform::mrYes},
        {"successful", platform::mrOk}},
       true,
       1040},
      {"digitiser forced",
       true,
       3,
       3,
       -1,
       1,
       {{"USB version : 1.5.  Press OK to update USB firmware", platform::mrYes},
        {"Press OK to update Digitiser firmware", platform::mrYes},
        {"successful", platform::mrOk}},
       true,
       1040},
  };
  for (const auto& c : cases) {
    uitest::ResetModalDriver();
    MachineType.set(c.digitiser ? 21 : 22);
    sim::AdapterSim board(SimCom);
    board.plexoCanBoard = true;
    board.boardKind = c.digitiser ? 99 : 98;
    board.digitiser = c.digitiser;
    board.generation = c.generation;
    board.boardVersion = {1, c.minor, 0};
    board.plantCanMismatchAtLine = c.mismatchAt;
    // Must agree with the image the connection picks for this machine and generation, since the
    // expected lines below are taken from it.
    const BoardImage kind = c.digitiser        ? BoardImage::digitiser
                            : c.generation > 2 ? BoardImage::plexoCan3
                                               : BoardImage::plexoCan;
    // Two programs are involved: image belongs to the adapter itself, canImage to the board behind
    // it.
    board.image = &sim::SkeletonOf(BoardImage::usbCan);
    board.canImage = &sim::SkeletonOf(kind);
    for (const auto& [text, result] : c.answers)
      uitest::AnswerMessage(text, result);
    board.Start();
    bool connected;
    {
      sim::VirtualClock clock(board);
      connected = OpenController(c.openMode);
      if (connected) CloseController();
    }
    board.Stop();
    EXPECT_EQ(c.connects, connected) << c.name;
    EXPECT_EQ(0u, uitest::PendingAnswers()) << c.name;
    EXPECT_EQ(0, board.Errors()) << c.name;
    // The adapter's own program is replaced only in the forced cases.
    EXPECT_EQ(c.openMode == 1, board.updated) << c.name;
    // The count also holds for the case that fails to verify, so the whole image is sent before
    // the update is given up.
    ASSERT_EQ(c.lines, board.canLines.size()) << c.name;
    FirmwareImage image = BoardFirmware(kind);
    EXPECT_EQ(ImageLineBytes(image, 1), board.canLines.front()) << c.name;
    EXPECT_EQ(ImageLineBytes(image, static_cast<int>(c.lines)), board.canLines.back()) << c.name;
    EXPECT_EQ(c.connects, board.canUpdated) << c.name;
    if (!c.connects) continue;
    // The closing frames: 2, 4, .. 50, then the version this PC carries.
    ASSERT_EQ(28u, board.canClosing.size()) << c.name;
    EXPECT_EQ(50, board.canClosing[24]) << c.name;
    EXPECT_EQ(std::vector<uint16_t>({1, uint16_t(c.digitiser ? 3 : 4), 0}),
              std::vector<uint16_t>(board.canClosing.begin() + 25, board.canClosing.end()))
        << c.name;
  }
}
