/*
 * Checks how the serial link is opened, closed, read and written, first against a fake port that
 * records settings and traffic, then over a pseudo-terminal. FakePorts replaces the opener so that
 * OpenCommPort gets the fake; PtyPort enters the slave's path in the device table and plays the
 * other side on the master. The open port, the opener and the table are global, so both fixtures
 * close the port before they put the rest back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "platform/clock/Clock.h"

namespace {

// Installs an opener that hands out one fake per open and keeps the last one.
struct FakePorts {
  // Not owned: the port itself goes to the opener's caller, so this may dangle once the port is
  // closed.
  FakeSerialPort* last = nullptr;
  std::vector<int> opened;
  PortOpener saved;
  uint8_t savedType = MachineType.get();
  FakePorts() {
    // The lambda captures this object, so the destructor must put the saved opener back before it
    // goes.
    saved = SetPortOpener([this](int n) {
      opened.push_back(n);
      auto port = std::make_unique<FakeSerialPort>();
      last = port.get();
      return port;
    });
  }
  ~FakePorts() {
    CloseCommPort();
    SetPortOpener(saved);
    MachineType.set(savedType);
  }
};

} // namespace

TEST(OpenCommPort, PutsTheLineSettingsOfEveryMachineType) {
  FakePorts ports;
  for (int type = 0; type <= 24; ++type) {
    MachineType.set(static_cast<uint8_t>(type));
    ASSERT_TRUE(OpenCommPort(4));
    FakeSerialPort* port = ports.last;
    ASSERT_EQ(1u, port->applied.size());
    const PortSettings& s = port->applied[0];
    struct Row {
      int baud;
      char parity;
      uint32_t flags;
      int input;
    } want{57600, 'N', 0x85, 1048};
    // Types not named in these lines keep the defaults just given.
    if (type == 17) want = {19200, 'E', 0x81, 1048};
    if (type == 19) want = {38400, 'O', 0x81, 1048};
    if (type == 20 || type == 23 || type == 24) want = {1020000, 'O', 0x87, 500000};
    if (type == 21 || type == 22) want = {227272, 'O', 0x87, 40048};
    EXPECT_EQ(want.baud, s.baud) << "type " << type;
    EXPECT_EQ(want.parity, s.parity) << "type " << type;
    EXPECT_EQ(want.flags, s.flags) << "type " << type;
    EXPECT_EQ(want.input, s.inputBuffer) << "type " << type;
    EXPECT_EQ(128000, s.outputBuffer);
    EXPECT_EQ(8, s.dataBits);
    EXPECT_EQ(1, s.stopBits);
    EXPECT_EQ(1, port->purges);
    ASSERT_EQ(1u, port->timeouts.size());
    EXPECT_EQ(0, port->timeouts[0].writeConstant);
    CloseCommPort();
  }
  EXPECT_EQ(5, ports.opened.front()); // index 4 is COM5
}

TEST(CloseCommPort, ClearsRtsThenCloses) {
  FakePorts ports;
  ASSERT_TRUE(OpenCommPort(0));
  // Taken before the close because the port object may be gone afterwards; it points to the log,
  // which still receives the last two events.
  auto events = ports.last->events;
  auto t0 = std::chrono::steady_clock::now();
  CloseCommPort();
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  EXPECT_EQ((std::vector<std::string>{"rts 0", "close"}), *events);
  EXPECT_GE(ms, 100);
  EXPECT_EQ(nullptr, ComHandle());
}

TEST(BytePrimitives, ScreenOnlyFlagKeepsEverythingOffThePort) {
  FakePorts ports;
  ASSERT_TRUE(OpenCommPort(0));
  // With bytes waiting, a read that touched the port would succeed and lower the count checked at
  // the end.
  ports.last->input = {1, 2, 3};
  ScreenOnlyFlag = 1;
  uint8_t b = 0;
  // Every wait on the line goes through the line-wait hook; the read must not wait at all.
  int waits = 0;
  LineWaitHook saved = SetLineWaitHook([&waits](int64_t) { ++waits; });
  EXPECT_FALSE(USBRead(b));
  SetLineWaitHook(saved);
  EXPECT_EQ(0, waits);
  USBWrite(7);
  const uint8_t two[] = {8, 9};
  // The write reports success although nothing is sent, so callers carry on as if it had been.
  EXPECT_TRUE(WriteBytes(two, 2));
  ScreenOnlyFlag = 0;
  EXPECT_TRUE(ports.last->written.empty());
  EXPECT_EQ(3, ports.last->InputCount());
}

TEST(BytePrimitives, EchoSettingReadsOneByteBackPerWrite) {
  FakePorts ports;
  uint8_t savedEcho = QuintarUSB.get();
  QuintarUSB.set(1);
  ASSERT_TRUE(OpenCommPort(0));
  // The fake puts each written byte into its own input. USBWrite must take it out again, or the
  // next read would get the echo in place of a reply.
  ports.last->onWrite = [](FakeSerialPort& p, const uint8_t* b, int n) {
    p.input.insert(p.input.end(), b, b + n);
  };
  USBWrite(42);
  USBWrite(43);
  QuintarUSB.set(savedEcho);
  EXPECT_EQ((std::vector<uint8_t>{42, 43}), ports.last->written);
  EXPECT_EQ(0, ports.last->InputCount());
}

// A real pseudo-terminal: the driver opens the slave through the port table, the test holds
// the master.
struct PtyPort : ::testing::Test {
  int master = -1;
  std::string slavePath;
  void SetUp() override {
    int slave = -1;
    char name[128];
    ASSERT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
    ::close(slave);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    slavePath = name;
    // Port 7 here is index 6 in OpenCommPort, which counts from 0.
    SetComPortDevice(7, slavePath);
  }
  void TearDown() override {
    CloseCommPort();
    SetComPortDevice(7, "");
    ::close(master);
  }
};

TEST_F(PtyPort, AllByteValuesCrossUnchangedAtTheOddBaudRates) {
  for (int type : {21, 20, 13}) {
    MachineType.set(static_cast<uint8_t>(type));
    ASSERT_TRUE(OpenCommPort(6)) << slavePath;
    // All values 0 to 255 are sent because terminal processing, if left on, would change or
    // swallow some, such as carriage return or the flow-control characters.
    uint8_t all[256];
    for (int i = 0; i < 256; ++i)
      all[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(WriteBytes(all, 256));
    std::vector<uint8_t> got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The master does not block, so the loop polls; the deadline ends it if bytes are lost.
    while (got.size() < 256 && std::chrono::steady_clock::now() < deadline) {
      uint8_t buf[256];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    ASSERT_EQ(256u, got.size());
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(i, got[i]);
    ASSERT_EQ(256, ::write(master, all, 256));
    for (int i = 0; i < 256; ++i) {
      uint8_t b = 0;
      ASSERT_TRUE(USBRead(b)) << i;
      ASSERT_EQ(i, b);
    }
    CloseCommPort();
  }
}

TEST_F(PtyPort, SecondOpenOfAnOpenDeviceFails) {
  ASSERT_TRUE(OpenCommPort(6));
  EXPECT_EQ(nullptr, OpenTermiosPort(slavePath));
}

TEST_F(PtyPort, ReadWithinOnASilentLineWaitsItsTime) {
  ASSERT_TRUE(OpenCommPort(6));
  uint8_t b = 0;
  auto t0 = std::chrono::steady_clock::now();
  // The time is in hundredths of a second: 10 is 100 ms.
  EXPECT_FALSE(USBReadWithin(b, 10));
  // Unrounded: the wait may end a fraction of a millisecond after 100 ms, which whole
  // milliseconds would show as exactly 100.
  std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
  EXPECT_GT(ms.count(), 100.0);
  // How soon after its time the wait gives up depends on the machine's load in real time; on a
  // clock that moves one hundredth per poll it is exact.
  platform::FreezeClockForTest(true);
  // The hook is what moves the frozen clock; without it the wait would never see its time pass.
  LineWaitHook saved = SetLineWaitHook([](int64_t) { platform::AdvanceClockForTest(1); });
  int64_t start = platform::ClockHundredths();
  EXPECT_FALSE(USBReadWithin(b, 10));
  int64_t waited = platform::ClockHundredths() - start;
  SetLineWaitHook(saved);
  platform::FreezeClockForTest(false);
  EXPECT_GT(waited, 10);
  EXPECT_LT(waited, 15);
}

TEST(ComPortTable, EntriesWinOverTheDefault) {
  SetComPortDevice(3, "/dev/pts/99");
  EXPECT_EQ("/dev/pts/99", ComPortDevicePath(3));
  SetComPortDevice(3, "");
  // Ports count from 1 and ttyS devices from 0, so port 3 defaults to ttyS2.
  EXPECT_EQ("/dev/ttyS2", ComPortDevicePath(3));
}
