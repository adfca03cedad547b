/*
 * Checks the serial routines from both ends: against a fake device that records register writes,
 * sent bytes and status reads, and once against a pseudo-terminal read back by the test. The
 * fixture swaps the fake in through SetUartDevice and puts the earlier device back at the end. The
 * tests call UARTSetup first and then write or poll clear-to-send, steering the fake through its
 * counters.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>

#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefRecord.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "platform/clock/Clock.h"
#include "platform/testing/ModalDriver.h"

namespace {

// The fake is owned by the UART layer once installed; uart only borrows it, so it dangles as soon
// as another device replaces the fake.
struct Fake : ::testing::Test {
  FakeUart* uart = nullptr;
  std::unique_ptr<UartDevice> saved;
  void SetUp() override {
    auto fake = std::make_unique<FakeUart>();
    uart = fake.get();
    saved = SetUartDevice(std::move(fake));
  }
  void TearDown() override { SetUartDevice(std::move(saved)); }
};

} // namespace

TEST_F(Fake, SetupProgramsTheDivisorAndLineControl) {
  // Index 5 lands on the second port's base just as index 1 does: an index past the second port is
  // not refused.
  struct Case {
    int index;
    uint16_t base;
  } cases[] = {{0, Com1Base}, {1, Com2Base}, {5, Com2Base}};
  for (const auto& c : cases) {
    uart->writes.clear();
    EXPECT_TRUE(UARTSetup(c.index, 3, 0, 2));
    ASSERT_EQ(4u, uart->writes.size());
    int regs[] = {3, 0, 1, 3};
    // The last value is 3 * 8 + 0 * 4 + 2 = 0x1A. The first is the same with bit 7 set, which
    // opens the divisor latch, so registers 0 and 1 take the divisor 12, low byte first. The order
    // matters: the final write closes the latch again.
    uint8_t values[] = {0x9A, 12, 0, 0x1A};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c.base, uart->writes[i].base);
      EXPECT_EQ(regs[i], uart->writes[i].reg);
      EXPECT_EQ(values[i], uart->writes[i].value);
    }
  }
}

TEST_F(Fake, InvalidCodesAreReportedAndProgrammedAllTheSame) {
  uitest::AnswerMessage("invalid parity", platform::mrOk);
  uitest::AnswerMessage("invalid stop Bits", platform::mrOk);
  uitest::AnswerMessage("invalid character size", platform::mrOk);
  EXPECT_TRUE(UARTSetup(0, 4, 2, 4));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  ASSERT_EQ(4u, uart->writes.size());
  // The codes are neither masked nor clamped: 32 + 8 + 4 = 44 goes to the register.
  EXPECT_EQ(4 * 8 + 2 * 4 + 4, uart->writes[3].value);
}

TEST_F(Fake, ScreenOnlyOrCommentsLeaveTheUartAlone) {
  ScreenOnlyFlag = 1;
  EXPECT_TRUE(UARTSetup(1, 0, 0, 3));
  UARTWriteString("AB");
  // A negative count keeps the line off for good, so the true result below cannot come from the
  // device.
  uart->ctsOffReads = -1;
  EXPECT_TRUE(UARTClearToSend());
  ScreenOnlyFlag = 0;
  EXPECT_TRUE(uart->writes.empty());
  EXPECT_EQ(Com2Base, UartSelectedPort);

  uint8_t comments = PrefRec[64];
  PrefRec[64] = 1;
  EXPECT_TRUE(UARTSetup(0, 0, 0, 3));
  PrefRec[64] = comments;
  EXPECT_TRUE(uart->writes.empty());
}

TEST_F(Fake, WriteStringWaitsForTheTransmitterBeforeEachByte) {
  UARTSetup(0, 0, 0, 3);
  uart->busyReadsPerByte = 3;
  // Cleared after the setup so that only the reads of the write itself are counted.
  uart->lineStatusReads = 0;
  UARTWriteString("AB");
  EXPECT_EQ("AB", uart->sent);
  // 'A' goes at once (1 read), 'B' after three busy reads and one empty one.
  EXPECT_EQ(5, uart->lineStatusReads);
}

// A dead plotter never empties its transmitter: the write gives up after the time-out, or
// at once when the operator stops, instead of hanging the program.
TEST_F(Fake, WriteStringGivesUpOnAPlotterThatTakesNothing) {
  UARTSetup(0, 0, 0, 3);
  const int timeout = UartWriteTimeout;
  UartWriteTimeout = 5;
  for (bool stop : {false, true}) {
    // Each pass needs a transmitter that is still empty. Installing the new fake drops the one
    // before, which is why uart is pointed at the new one first.
    auto fresh = std::make_unique<FakeUart>();
    uart = fresh.get();
    SetUartDevice(std::move(fresh));
    uart->busyReadsPerByte = 1 << 30;
    OperatorStopRequest = stop ? 1 : 0;
    const int64_t start = platform::ClockHundredths();
    EXPECT_FALSE(UARTWriteString("AB")) << stop;
    EXPECT_EQ("A", uart->sent) << stop; // the first byte found the transmitter empty
    // 500 hundredths are five seconds, a generous bound that only tells giving up from hanging.
    EXPECT_LT(platform::ClockHundredths() - start, 500) << stop;
  }
  OperatorStopRequest = 0;
  UartWriteTimeout = timeout;
}

TEST_F(Fake, ClearToSendFollowsTheScriptedLine) {
  UARTSetup(0, 0, 0, 3);
  // Two reads find the line off and the third finds it on.
  uart->ctsOffReads = 2;
  EXPECT_FALSE(UARTClearToSend());
  EXPECT_FALSE(UARTClearToSend());
  EXPECT_TRUE(UARTClearToSend());
  uart->ctsOffReads = -1;
  EXPECT_FALSE(UARTClearToSend());
}

TEST(TermiosUart, WritesTheStringToTheConfiguredDeviceAndReadsCtsFromItsSideChannel) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
  ::close(slave);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  // The device is opened by name, so the test's own slave handle is not needed. The master does
  // not block, which lets the read loop below reach its deadline.
  SetComPortDevice(2, name);
  bool cts = false;
  // The callback refers to the local cts, so the side channel has to be cleared before this test
  // returns.
  SetModemSideChannel(name, {[&] { return cts; }, nullptr});
  auto saved = SetUartDevice(NewTermiosUart());
  EXPECT_TRUE(UARTSetup(1, 0, 0, 3));
  UARTWriteString("IN;PU0,0;");
  EXPECT_FALSE(UARTClearToSend());
  cts = true;
  EXPECT_TRUE(UARTClearToSend());
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The string has 9 bytes and may arrive in several pieces.
  while (got.size() < 9 && std::chrono::steady_clock::now() < deadline) {
    char buf[64];
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) got.append(buf, n);
  }
  EXPECT_EQ("IN;PU0,0;", got);
  SetUartDevice(std::move(saved));
  ClearModemSideChannel(name);
  SetComPortDevice(2, "");
  ::close(master);
}
