/*
 * Emulates the registers of two PC serial ports on termios devices and sends text through them by
 * polling. A job begins with UARTSetup, which selects the port, has the device drop its old
 * handles and programs the line; UARTWriteString then waits on the line status before each byte.
 * Register calls pass through PortIn and PortOut to whichever device object is installed, and the
 * termios one opens a port at its first register access. A failed write sets a flag that lasts
 * until the next Reopen.
 */
#include "machine/link/LegacyUart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefPlot.h"
#include "machine/link/ComPort.h"
#include "platform/clock/Clock.h"

std::atomic<uint8_t> ScreenOnlyFlag{0};
uint16_t UartSelectedPort = 0;
int32_t AncByteCount = 0;
uint8_t AncLimitReported = 0;

namespace {

class TermiosUart : public UartDevice {
public:
  ~TermiosUart() override {
    for (auto& p : ports_)
      if (p.fd >= 0) ::close(p.fd);
  }

  uint8_t In(uint16_t base, int reg) override {
    Port& p = PortOf(base);
    // All bits set also reads as transmitter empty and CTS on, so sending to an absent port does
    // not wait for the time-out; the data write that follows records the failure.
    if (p.fd < 0) return 0xFF;
    switch (reg) {
    case 0: {
      if (p.lineControl & 0x80) return static_cast<uint8_t>(p.divisor & 0xFF);
      uint8_t b = 0;
      // The descriptor does not block, so 0 comes back when nothing is waiting; only bit 0 of the
      // line status tells that from a received zero byte.
      return ::read(p.fd, &b, 1) == 1 ? b : 0;
    }
    case 1:
      return (p.lineControl & 0x80) ? static_cast<uint8_t>(p.divisor >> 8) : 0;
    case 3:
      return p.lineControl;
    case 5: {
      int queued = 0, waiting = 0;
      ::ioctl(p.fd, TIOCOUTQ, &queued);
      ::ioctl(p.fd, FIONREAD, &waiting);
      uint8_t status = waiting > 0 ? 0x01 : 0;
      // Both transmitter-empty bits (0x20 and 0x40) come on together, because the kernel shows
      // only its output queue as a whole.
      if (queued == 0) status |= 0x60;
      return status;
    }
    case 6: {
      int lines = 0;
      // A device that cannot report modem lines gets CTS from the side channel of its path; DSR
      // and carrier then read as off.
      if (::ioctl(p.fd, TIOCMGET, &lines) != 0) {
        bool cts = false;
        return SideChannelCTS(p.path, cts) && cts ? 0x10 : 0;
      }
      uint8_t status = 0;
      if (lines & TIOCM_CTS) status |= 0x10;
      if (lines & TIOCM_DSR) status |= 0x20;
      if (lines & TIOCM_CD) status |= 0x80;
      return status;
    }
    default:
      return 0;
    }
  }

  void Out(uint16_t base, int reg, uint8_t value) override {
    Port& p = PortOf(base);
    // With the latch bit 0x80 on, register 0 holds the low divisor byte, so only a write with the
    // latch off counts as a lost data byte.
    const bool data = reg == 0 && !(p.lineControl & 0x80);
    if (p.fd < 0) {
      if (data) failed_ = true;
      return;
    }
    switch (reg) {
    case 0:
      if (p.lineControl & 0x80)
        p.divisor = static_cast<uint16_t>((p.divisor & 0xFF00) | value);
      else if (!WriteByte(p.fd, value))
        failed_ = true;
      break;
    case 1:
      if (p.lineControl & 0x80)
        p.divisor = static_cast<uint16_t>((p.divisor & 0x00FF) | value << 8);
      break;
    case 3:
      p.lineControl = value;
      // Divisor bytes are merely stored while the latch is on; the write that clears it sends
      // framing and rate to the device together.
      if (!(value & 0x80)) Apply(p);
      break;
    default:
      break;
    }
  }

  void Reopen() override {
    for (auto& p : ports_) {
      if (p.fd >= 0) ::close(p.fd);
      // The descriptor returns to -2, so the next access opens the port; line control and divisor
      // fall back to their defaults and must be programmed again.
      p = Port{};
    }
    failed_ = false;
  }

  bool WriteFailed() const override { return failed_; }

private:
  // The line status said the transmitter was empty, so a full queue is only momentary; a
  // device that has gone away fails at once.
  static bool WriteByte(int fd, uint8_t value) {
    // At most 100 tries with a poll of up to 10 ms each, so a queue that stays full holds the
    // caller for about a second.
    for (int tries = 0; tries < 100; ++tries) {
      const ssize_t n = ::write(fd, &value, 1);
      if (n == 1) return true;
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, 10);
    }
    return false;
  }

  bool failed_ = false;
  struct Port {
    int fd = -2; // -2 not yet opened, -1 absent
    std::string path;
    uint8_t lineControl = 0;
    uint16_t divisor = 12;
  };
  Port ports_[2];

  Port& PortOf(uint16_t base) {
    int i = base == Com1Base ? 0 : 1;
    Port& p = ports_[i];
    if (p.fd == -2) {
      p.path = ComPortDevicePath(i + 1);
      // O_NONBLOCK keeps the open from waiting for a carrier. A failed open leaves -1, which is
      // not tried again before Reopen.
      p.fd = ::open(p.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (p.fd >= 0) {
        termios t{};
        if (::tcgetattr(p.fd, &t) == 0) {
          ::cfmakeraw(&t);
          t.c_cflag |= CLOCAL | CREAD;
          t.c_cc[VMIN] = 0;
          t.c_cc[VTIME] = 0;
          ::tcsetattr(p.fd, TCSANOW, &t);
        }
      }
    }
    return p;
  }

  static void Apply(Port& p) {
    termios t{};
    if (::tcgetattr(p.fd, &t) != 0) return;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= sizes[p.lineControl & 3];
    if (p.lineControl & 0x04) t.c_cflag |= CSTOPB;
    if (p.lineControl & 0x08) {
      t.c_cflag |= PARENB;
      // Bit 0x10 selects even parity. With bit 0x20 the parity bit is fixed instead: odd becomes
      // mark and even becomes space.
      if (!(p.lineControl & 0x10)) t.c_cflag |= PARODD;
      if (p.lineControl & 0x20) t.c_cflag |= CMSPAR;
    }
    struct Rate {
      int baud;
      speed_t code;
    } rates[] = {{115200, B115200}, {57600, B57600}, {38400, B38400}, {19200, B19200},
                 {9600, B9600},     {4800, B4800},   {2400, B2400},   {1200, B1200}};
    // Divisor 12 gives 115200 / 12 = 9600. Zero is taken as 115200 to avoid a division by zero,
    // and a rate not in the table leaves the device's speed unchanged.
    int baud = p.divisor ? 115200 / p.divisor : 115200;
    for (const auto& r : rates)
      if (r.baud == baud) {
        ::cfsetispeed(&t, r.code);
        ::cfsetospeed(&t, r.code);
      }
    ::tcsetattr(p.fd, TCSANOW, &t);
  }
};

std::mutex deviceLock;
std::unique_ptr<UartDevice> device;

// The lock covers only the lookup and creation, not the use of the returned reference, so a device
// may be replaced only while no thread is using it.
UartDevice& Device() {
  std::lock_guard<std::mutex> hold(deviceLock);
  if (!device) device = NewTermiosUart();
  return *device;
}

} // namespace

// After the swap `next` holds the old device, which passes to the caller. Installing null makes
// the next register access create a termios device.
std::unique_ptr<UartDevice> SetUartDevice(std::unique_ptr<UartDevice> next) {
  std::lock_guard<std::mutex> hold(deviceLock);
  std::swap(device, next);
  return next;
}

std::unique_ptr<UartDevice> NewTermiosUart() {
  return std::make_unique<TermiosUart>();
}

uint8_t FakeUart::In(uint16_t, int reg) {
  switch (reg) {
  case 3:
    return lineControl_;
  case 5:
    ++lineStatusReads;
    // With busyReadsPerByte at 3, the three reads after a data byte give 0 and the fourth gives
    // 0x60.
    if (busyLeft_ > 0) {
      --busyLeft_;
      return 0;
    }
    return 0x60;
  case 6:
    ++modemStatusReads;
    if (ctsOffReads < 0) return 0;
    if (ctsOffReads > 0) {
      --ctsOffReads;
      return 0;
    }
    return 0x10;
  default:
    return 0;
  }
}

void FakeUart::Out(uint16_t base, int reg, uint8_t value) {
  writes.push_back({base, reg, value});
  if (reg == 3) lineControl_ = value;
  if (reg == 0 && !(lineControl_ & 0x80)) {
    // With failFromByte at 2, bytes 0 and 1 reach `sent` and the third sets the failure; `writes`
    // records it all the same.
    if (failFromByte >= 0 && bytesSinceReopen_++ >= failFromByte) {
      failed_ = true;
      return;
    }
    sent.push_back(static_cast<char>(value));
    busyLeft_ = busyReadsPerByte;
  }
}

void FakeUart::Reopen() {
  ++reopens;
  bytesSinceReopen_ = 0;
  failed_ = false;
}

uint8_t PortIn(uint16_t port) {
  // The low three bits are the register: 0x3FD splits into base 0x3F8 and register 5. Any base
  // other than COM1's goes to COM2.
  uint16_t base = (port & 0xFFF8) == Com1Base ? Com1Base : Com2Base;
  return Device().In(base, port & 7);
}

void PortOut(uint16_t port, uint8_t value) {
  uint16_t base = (port & 0xFFF8) == Com1Base ? Com1Base : Com2Base;
  Device().Out(base, port & 7, value);
}

uint8_t UARTRead(int reg) {
  return PortIn(static_cast<uint16_t>(UartSelectedPort + reg));
}

void UARTWrite(int reg, uint8_t value) {
  PortOut(static_cast<uint16_t>(UartSelectedPort + reg), value);
}

bool UARTSetup(int portIndex, int parity, int stopBits, int charSize) {
  UartSelectedPort = portIndex == 0 ? Com1Base : Com2Base;
  if (ScreenOnlyFlag) return true;
  // The device is opened for each job: one held from an earlier job may be a device that has
  // since gone away, and writing to it would reach nothing.
  Device().Reopen();
  if (WriteComments.get()) return true;
  if (parity > 3) InformationBox("invalid parity");
  if (stopBits > 1) InformationBox("invalid stop Bits");
  if (charSize > 3) InformationBox("invalid character size");
  // Parity 3, one stop bit (0) and size 2 give 24 + 0 + 2 = 26: seven data bits, even parity.
  // Adding 0x80 opens the divisor latch for the two writes that follow.
  uint8_t lineControl = static_cast<uint8_t>(parity * 8 + stopBits * 4 + charSize);
  UARTWrite(3, static_cast<uint8_t>(lineControl + 0x80));
  UARTWrite(0, 12);
  UARTWrite(1, 0);
  UARTWrite(3, lineControl);
  return true;
}

bool UARTWriteFailed() {
  return Device().WriteFailed();
}

bool UARTClearToSend() {
  if (ScreenOnlyFlag) return true;
  return (UARTRead(6) & 0x10) != 0;
}

// In hundredths of a second, so 1000 is ten seconds, counted afresh for each byte.
int UartWriteTimeout = 1000;

bool UARTWriteString(const std::string& text) {
  if (ScreenOnlyFlag) return true;
  for (char c : text) {
    // A plotter that is switched off or unplugged never empties the transmitter: the wait
    // ends after the time-out, or at once when the operator stops.
    const int64_t start = platform::ClockHundredths();
    while (!(UARTRead(5) & 0x20)) {
      if (OperatorStopRequest != 0 || platform::ClockHundredths() - start > UartWriteTimeout)
        return false;
    }
    UARTWrite(0, static_cast<uint8_t>(c));
    if (UARTWriteFailed()) return false;
  }
  return true;
}
