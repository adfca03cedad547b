/*
 * Checks how the PC side connects to a USB adapter: accepting a current one, refusing an unknown
 * type, offering an update, sending the image and verifying it. The tests that call
 * ConnectUSBAdapter set a simulated board's fields, start its thread, put a virtual clock over it
 * and queue the dialog answers before the call. Results are then read from the return value, the
 * answers left over and what the board recorded. Image decoding is checked without a port, and CAN
 * frame reading on a fake one.
 */
#include <gtest/gtest.h>

#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/FirmwareImages.h"
#include "machine/link/ComPort.h"
#include "machine/link/UsbLink.h"
#include "machine/tests/fixture/FixtureFirmware.h"
#include "machine/tests/sim/Boards.h"
#include "platform/testing/ModalDriver.h"

namespace {

constexpr int SimCom = 11;

struct Adapter : ::testing::Test {
  void SetUp() override {
    MachineType.set(22);
    // The index counts from 0, so 10 selects COM11, where the simulator maps its pseudo-terminal.
    ComPortIndex.set(SimCom - 1);
    QuintarUSB.set(0);
    ExpectedUsbMajor = 1;
    ExpectedUsbMinor = 5;
  }
  void TearDown() override { CloseCommPort(); }
};

FirmwareImage AdapterImage() {
  return BoardFirmware(BoardImage::usbCan);
}

} // namespace

TEST(ImageWords, TravelAsB2B0B1AndBeyondTheImageAs255) {
  std::string line = "0123456789ABCDEF0123456789ABCDEF";
  std::vector<uint8_t> bytes;
  for (int w = 0; w < 4; ++w) {
    // Eight digits make a word, of which the last two are not sent: "01234567" gives b0=01, b1=23,
    // b2=45 and travels as 45 01 23.
    ImageWord d = DecodeImageWord(line, w, false);
    bytes.insert(bytes.end(), {d.b2, d.b0, d.b1});
  }
  EXPECT_EQ((std::vector<uint8_t>{0x45, 0x01, 0x23, 0xCD, 0x89, 0xAB, 0x45, 0x01, 0x23, 0xCD, 0x89,
                                  0xAB}),
            bytes);
  EXPECT_EQ(std::vector<uint8_t>(12, 255), ImageLineBytes(AdapterImage(), 897));
  EXPECT_EQ(0, HexDigitValue('a')); // only upper-case digits count
  EXPECT_EQ(15, HexDigitValue('F'));
  ASSERT_EQ(896, AdapterImage().lineCount());
  std::string text;
  AdapterImage().line(896, text);
  EXPECT_EQ(32u, text.size());
  // Lines count from 1, so 897 is one past the end; the text passed in must then stay as it was.
  std::string kept = "kept";
  AdapterImage().line(897, kept);
  EXPECT_EQ("kept", kept);
}

TEST_F(Adapter, UpToDateAdapterIsConnectedWithoutAQuestion) {
  // A third number of 1 brings the question even at version 1.5.
  struct Case {
    uint8_t type, major, minor, third;
    bool asked;
  } cases[] = {
      {'2', 1, 5, 0, false}, {'3', 1, 5, 0, false}, {'2', 1, 5, 1, true}, {'2', 1, 4, 0, true}};
  for (const auto& c : cases) {
    uitest::ResetModalDriver();
    sim::AdapterSim board(SimCom);
    board.type = c.type;
    board.major = c.major;
    board.minor = c.minor;
    board.third = c.third;
    board.Start();
    // Declared after the board so that it is destroyed first: its wait hook holds a reference to
    // the board.
    sim::VirtualClock clock(board);
    if (c.asked) uitest::AnswerMessage("Press OK to update USB firmware", platform::mrNo);
    // Starts true so that the check below proves the call clears it.
    bool updated = true;
    EXPECT_EQ(!c.asked, ConnectUSBAdapter(false, updated, 5)) << int(c.third);
    EXPECT_FALSE(updated);
    EXPECT_EQ(0u, uitest::PendingAnswers());
    CloseCommPort();
    // Joins the board's thread, so its records can be read without a race.
    board.Stop();
    if (!c.asked) {
      EXPECT_EQ((std::vector<uint8_t>{5}), board.modeBytes);
    }
    EXPECT_EQ(0, board.Errors());
  }
}

TEST_F(Adapter, UnknownAdapterTypeIsRefused) {
  sim::AdapterSim board(SimCom);
  board.type = '4';
  board.Start();
  sim::VirtualClock clock(board);
  uitest::AnswerMessage("code:52; You need a more recent version of the PC software to connect "
                        "to this machine.",
                        platform::mrOk);
  bool updated = false;
  EXPECT_FALSE(ConnectUSBAdapter(false, updated, 5));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  // A refusal must not leave the port open.
  EXPECT_EQ(nullptr, ComHandle());
}

TEST_F(Adapter, OldAdapterIsUpdatedWithAcknowledgementsEvery16Lines) {
  sim::AdapterSim board(SimCom);
  board.minor = 3;
  board.image = &sim::SkeletonOf(BoardImage::usbCan);
  board.Start();
  sim::VirtualClock clock(board);
  uitest::AnswerMessage("USB version : 1.3.  Press OK to update USB firmware to version : 1.5.",
                        platform::mrYes);
  bool updated = false;
  EXPECT_TRUE(ConnectUSBAdapter(false, updated, 3));
  EXPECT_TRUE(updated);
  CloseCommPort();
  board.Stop();
  // Stops the test on a short transfer, since the loop below indexes up to lines[895].
  ASSERT_EQ(896u, board.lines.size());
  for (int line : {1, 100, 896})
    EXPECT_EQ(ImageLineBytes(AdapterImage(), line), board.lines[line - 1]);
  EXPECT_TRUE(board.updated);
  EXPECT_EQ(0, board.Errors()); // every word the adapter's image fixes came where it belongs
  EXPECT_EQ((std::vector<uint8_t>{3}), board.modeBytes);
  // 56 acknowledgements of two bytes: one after every 16th line.
  std::string t = board.Transcript();
  // 896 / 16 = 56. The two bytes match only when adjacent in the transcript, with no PC byte noted
  // between them.
  EXPECT_EQ(56u, [&] {
    size_t n = 0;
    for (size_t at = t.find(">55 >AA"); at != std::string::npos; at = t.find(">55 >AA", at + 1))
      ++n;
    return n;
  }());
}

TEST_F(Adapter, VerifyFailsOnAMismatchOutsideTheSkipRegionOnly) {
  struct Case {
    int line;
    bool ok;
  } cases[] = {{100, false}, {200, true}};
  for (const auto& c : cases) {
    uitest::ResetModalDriver();
    sim::AdapterSim board(SimCom);
    // Makes version 1.5 count as out of date, so that the update is offered.
    board.third = 1;
    board.plantMismatchAtLine = c.line;
    board.Start();
    sim::VirtualClock clock(board);
    uitest::AnswerMessage("Press OK to update USB firmware", platform::mrYes);
    if (!c.ok) {
      uitest::AnswerMessage("not verify up2 100, 0", platform::mrOk);
      uitest::AnswerMessage("verify failed", platform::mrOk);
    }
    bool updated = false;
    EXPECT_EQ(c.ok, ConnectUSBAdapter(false, updated, 5)) << c.line;
    EXPECT_EQ(c.ok, updated);
    EXPECT_EQ(0u, uitest::PendingAnswers()) << c.line;
    CloseCommPort();
  }
}

TEST_F(Adapter, CanFrameCountsOfTenOrMoreAreRefused) {
  // The opener hands ownership of the port to its caller; this pointer only feeds it input and is
  // not used after the port is closed.
  FakeSerialPort* fake = nullptr;
  PortOpener saved = SetPortOpener([&](int) {
    auto p = std::make_unique<FakeSerialPort>();
    fake = p.get();
    return p;
  });
  ASSERT_TRUE(OpenCommPort(0));
  fake->input = {12, 1, 2, 3};
  uitest::AnswerMessage("readCanArray count=3.12", platform::mrOk);
  int count = 0;
  std::vector<uint8_t> frame;
  EXPECT_FALSE(readCanArray(count, frame));
  // The first call takes 128 alone as a whole frame. The second reads 3 as its count, finds only
  // 10 and 4, fails and reports the 2 bytes that came.
  fake->input = {128, 3, 10, 4};
  EXPECT_TRUE(readCanArray(count, frame));
  EXPECT_EQ((std::vector<uint8_t>{128}), frame);
  EXPECT_FALSE(readCanArray(count, frame)); // two of the three bytes came
  EXPECT_EQ(2, count);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  CloseCommPort();
  SetPortOpener(saved);
}
