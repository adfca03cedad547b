/*
 * Finds the device behind a COM number, opens it as the program's one serial port and moves bytes
 * with time limits. OpenCommPort gets a port from the replaceable opener, sets it up for the
 * machine type and keeps it in handle, which the read and write functions then use. Reads wait in
 * WaitForInput before taking a byte. Tests can swap the opener for fake ports, or answer modem
 * lines through side channels. tableLock guards the two maps, not the port.
 */
#include "machine/link/ComPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/PortLine.h"
#include "platform/clock/Clock.h"

namespace {

std::mutex tableLock;
std::map<int, std::string> portTable;
std::map<std::string, ModemLines> sideChannels;
// The port is owned here. The pointer lent by ComHandle is valid only until the port is closed or
// another one is opened.
std::unique_ptr<SerialPort> handle;
// A direct write to the open port failed: it is said once, and nothing more is written to a
// port that takes nothing, until a port is opened again.
bool directWriteFailed = false;
// Totals over all ports opened so far; they are not reset when a port closes.
std::atomic<int64_t> linesRead{0};
std::atomic<int64_t> linesWritten{0};

std::string PortTableFile() {
  return DataFolder() + "/COMPORTS.TXT";
}

// Returns a copy so that the callbacks run after the lock is released. A callback that changed the
// side channels would otherwise deadlock.
ModemLines SideChannelOf(const std::string& path) {
  std::lock_guard<std::mutex> hold(tableLock);
  auto it = sideChannels.find(path);
  return it == sideChannels.end() ? ModemLines{} : it->second;
}

// Owns a descriptor that OpenTermiosPort has already locked and made non-blocking; destroying the
// object unlocks and closes it.
class TermiosPort : public SerialPort {
public:
  TermiosPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~TermiosPort() override {
    // What is still waiting is discarded with the descriptor.
    linesRead += InputCount();
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

  bool Apply(const PortSettings& s) override {
    // Bits 2 and 1 of the flags become the two switches: 0x87 sets both, 0x85 only the first and
    // 0x81 neither.
    return SetPortLine(fd_, s.baud, s.parity, s.dataBits, s.stopBits, (s.flags & 0x04) != 0,
                       (s.flags & 0x02) != 0);
  }
  void SetTimeouts(const PortTimeouts& t) override { timeouts_ = t; }
  void Purge() override {
    // Input is read away rather than flushed so that the traffic counts stay exact.
    uint8_t buffer[512];
    // Read gives 0 for an empty line and for an error alike, so the loop ends in both cases.
    while (Read(buffer, sizeof buffer) > 0) {
    }
    ::tcflush(fd_, TCOFLUSH);
  }
  int InputCount() override {
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
  }
  bool HungUp() override {
    pollfd p{fd_, POLLIN, 0};
    // A hang-up counts only once the input is empty, so bytes that arrived before it can still be
    // read.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
           InputCount() == 0;
  }
  int Read(uint8_t* buffer, int n) override {
    ssize_t got = ::read(fd_, buffer, n);
    if (got <= 0) return 0;
    linesRead += got;
    return static_cast<int>(got);
  }
  // Returns the bytes accepted, which may be fewer than n after a time-out, or -1 when an error
  // came before the first byte. The limit is in milliseconds: 2 per byte and a constant of 50
  // allow 70 for ten bytes.
  int Write(const uint8_t* buffer, int n) override {
    // Writes block until done unless a time-out was set; the descriptor itself never
    // blocks, so a stuck line ends at the time-out instead of holding the thread.
    int64_t limitMs = timeouts_.writePerByte || timeouts_.writeConstant
                          ? int64_t{timeouts_.writePerByte} * n + timeouts_.writeConstant
                          : -1;
    auto start = std::chrono::steady_clock::now();
    int done = 0;
    while (done < n) {
      ssize_t w = ::write(fd_, buffer + done, n - done);
      if (w > 0) {
        done += static_cast<int>(w);
        linesWritten += w;
        continue;
      }
      // A full or interrupted line is tried again; other errors end the write, reporting any bytes
      // that did go out.
      if (w < 0 && errno != EAGAIN && errno != EINTR) return done ? done : -1;
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
      if (limitMs >= 0 && ms >= limitMs) break;
      // A device that stays full this long is gone.
      if (limitMs < 0 && ms >= 10000) return done ? done : -1;
      std::this_thread::yield();
    }
    return done;
  }
  void SetRTS(bool on) override {
    int bit = TIOCM_RTS;
    // When the device refuses the modem call, as a pseudo-terminal does, the change goes to the
    // side channel if one is set.
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) != 0) {
      ModemLines lines = SideChannelOf(path_);
      if (lines.rts) lines.rts(on);
    }
  }
  bool CTS() override {
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) == 0) return (lines & TIOCM_CTS) != 0;
    // A pseudo-terminal has no modem lines: its far end answers through the side channel,
    // and without one the line counts as clear.
    ModemLines side = SideChannelOf(path_);
    return side.cts ? side.cts() : true;
  }

private:
  int fd_;
  std::string path_;
  PortTimeouts timeouts_;
};

// Being a local static, the opener exists from its first use, whatever the start-up order. The
// reference lets SetPortOpener replace it.
PortOpener& Opener() {
  static PortOpener opener = [](int n) { return OpenTermiosPort(ComPortDevicePath(n)); };
  return opener;
}

bool ReadWithin(uint8_t& value, int hundredths) {
  if (ScreenOnlyFlag || !handle) return false;
  if (!WaitForInput(1, hundredths)) return false;
  return handle->Read(&value, 1) == 1;
}

} // namespace

LineTraffic TermiosLineTraffic() {
  return {linesRead.load(), linesWritten.load()};
}

std::vector<int> PortTableComPorts() {
  std::vector<int> named;
  {
    // The lock is held only for this copy, because ComPortDevicePath below takes the same
    // non-recursive mutex.
    std::lock_guard<std::mutex> hold(tableLock);
    for (const auto& entry : portTable)
      named.push_back(entry.first);
  }
  std::ifstream file(PortTableFile());
  std::string line;
  while (std::getline(file, line)) {
    if (line.size() < 5 || strncasecmp(line.c_str(), "COM", 3) != 0) continue;
    // The number ends at the first non-digit, so "COM12=/dev/ttyUSB0" gives 12. Text without a
    // number gives 0 and fails the range test.
    const int n = std::atoi(line.c_str() + 3);
    if (n >= 1 && n <= 300 && line.find('=') != std::string::npos) named.push_back(n);
  }
  // Sorting comes first because unique removes only neighbouring duplicates, such as a port named
  // in both the table and the file.
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  std::vector<int> present;
  for (int n : named) {
    std::error_code ec;
    // With the error code form, a path that cannot be examined counts as absent instead of
    // throwing.
    if (std::filesystem::exists(ComPortDevicePath(n), ec)) present.push_back(n);
  }
  return present;
}

// The table set at run time wins over the file, and the file over the default, where COM1 is
// /dev/ttyS0.
std::string ComPortDevicePath(int n) {
  {
    std::lock_guard<std::mutex> hold(tableLock);
    auto it = portTable.find(n);
    if (it != portTable.end()) return it->second;
  }
  std::ifstream file(PortTableFile());
  // The equals sign is part of the key, so COM1 does not match a line for COM12.
  std::string line, key = "COM" + std::to_string(n) + "=";
  while (std::getline(file, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    // The line must be longer than the key, so an entry with nothing after the equals sign is
    // passed over.
    if (line.size() > key.size() && strncasecmp(line.c_str(), key.c_str(), key.size()) == 0)
      return line.substr(key.size());
  }
  return "/dev/ttyS" + std::to_string(n - 1);
}

// An empty path removes the entry, after which the file or the default applies again.
void SetComPortDevice(int n, const std::string& path) {
  std::lock_guard<std::mutex> hold(tableLock);
  if (path.empty())
    portTable.erase(n);
  else
    portTable[n] = path;
}

void SetModemSideChannel(const std::string& path, const ModemLines& lines) {
  std::lock_guard<std::mutex> hold(tableLock);
  sideChannels[path] = lines;
}

void ClearModemSideChannel(const std::string& path) {
  std::lock_guard<std::mutex> hold(tableLock);
  sideChannels.erase(path);
}

// When false is returned, cts has not been changed.
bool SideChannelCTS(const std::string& path, bool& cts) {
  ModemLines side = SideChannelOf(path);
  if (!side.cts) return false;
  cts = side.cts();
  return true;
}

std::unique_ptr<SerialPort> OpenTermiosPort(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a carrier and later makes reads and writes return
  // at once. O_NOCTTY keeps the line from becoming the program's controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Not shared: a second program on the same line would corrupt both streams.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !isatty(fd)) {
    ::close(fd);
    return nullptr;
  }
  ::ioctl(fd, TIOCEXCL);
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    // CLOCAL ignores the modem status lines, so a board without carrier detect still works; CREAD
    // enables receiving.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
  }
  return std::make_unique<TermiosPort>(fd, path);
}

FakeSerialPort::~FakeSerialPort() {
  // The event log must still exist when the port is destroyed.
  events->push_back("close");
}

bool FakeSerialPort::Apply(const PortSettings& settings) {
  applied.push_back(settings);
  return true;
}

void FakeSerialPort::SetTimeouts(const PortTimeouts& t) {
  timeouts.push_back(t);
}

void FakeSerialPort::Purge() {
  ++purges;
  input.clear();
}

int FakeSerialPort::InputCount() {
  return static_cast<int>(input.size());
}

int FakeSerialPort::Read(uint8_t* buffer, int n) {
  // Hands over at most what is there: asked for four bytes with two waiting, it gives two.
  int k = std::min<int>(n, static_cast<int>(input.size()));
  std::memcpy(buffer, input.data(), k);
  input.erase(input.begin(), input.begin() + k);
  return k;
}

int FakeSerialPort::Write(const uint8_t* buffer, int n) {
  if (failWrites) return -1;
  written.insert(written.end(), buffer, buffer + n);
  // Called after the bytes are recorded, so the callback sees them in written and can place a
  // reply in input.
  if (onWrite) onWrite(*this, buffer, n);
  return n;
}

void FakeSerialPort::SetRTS(bool on) {
  rtsChanges.push_back(on);
  events->push_back(on ? "rts 1" : "rts 0");
}

bool FakeSerialPort::CTS() {
  return cts;
}

// Gives back the opener that was in force, so that a test can restore it afterwards.
PortOpener SetPortOpener(PortOpener opener) {
  std::swap(Opener(), opener);
  return opener;
}

SerialPort* ComHandle() {
  return handle.get();
}

// Fields not set for a kind keep the defaults of PortSettings.
PortSettings PortSettingsOf(int machineType) {
  const MachineKind kind = MachineKindOf(machineType);
  PortSettings s;
  switch (kind) {
  case MachineKind::CutterMkIII:
    s.baud = 19200, s.parity = 'E', s.flags = 0x81;
    break;
  case MachineKind::Plexo:
    s.baud = 38400, s.parity = 'O', s.flags = 0x81;
    break;
  case MachineKind::OtherCutter:
  case MachineKind::Plot2:
  case MachineKind::Cut2:
    s.baud = 1020000, s.parity = 'O', s.flags = 0x87, s.inputBuffer = 500000;
    break;
  case MachineKind::Digitiser:
  case MachineKind::PlexoCan:
    s.baud = 227272, s.parity = 'O', s.flags = 0x87, s.inputBuffer = 40048;
    break;
  default:
    s.baud = 57600, s.parity = 'N', s.flags = 0x85;
    break;
  }
  return s;
}

// The index counts from 0 and the opener from 1, so index 0 opens COM1. An open port keeps its
// exclusive lock, so the same device must be closed before it is opened again.
bool OpenCommPort(int index) {
  std::unique_ptr<SerialPort> port = Opener()(index + 1);
  if (!port) return false;
  // Apply stands first so that it runs whether or not debugging is on. Its failure does not fail
  // the opening.
  if (!port->Apply(PortSettingsOf(MachineType.get())) && DebugOn())
    InformationBox("setcomstate comthread");
  port->Purge();
  port->SetTimeouts(PortTimeouts{});
  // Only now is an earlier port replaced; a failed opening leaves it in place.
  handle = std::move(port);
  directWriteFailed = false;
  return true;
}

void CloseCommPort() {
  if (!handle) return;
  // RTS must drop while the descriptor is still open, and the pause holds it low for a while
  // before the close.
  handle->SetRTS(false);
  DelayHundredths(10);
  handle.reset();
}

bool ComPortExists() {
  // The test really opens the port and closes it again at once. A device already held open, even
  // by this program, is reported as not existing.
  return Opener()(ComPortIndex.get() + 1) != nullptr;
}

bool ReplyNeverComes(SerialPort& port) {
  // A virtual clock's waits end by its own rule, which the line's hang-up must not cut short.
  return !LineWaitHooked() && port.HungUp();
}

// Only waits until count bytes are ready and leaves them for the caller to read.
bool WaitForInput(int count, int hundredths) {
  if (!handle) return false;
  // More than the given hundredths, as DelayHundredths: the clock's current hundredth may be
  // nearly over when the wait starts.
  const int64_t start = platform::ClockHundredths();
  while (handle->InputCount() < count) {
    // The count is taken once more on giving up, so bytes that came at the last moment still
    // count.
    if (platform::ClockHundredths() - start > hundredths || ReplyNeverComes(*handle))
      return handle->InputCount() >= count;
    // One hundredth past the limit matches the test above: a wait of 50 from 1000 ends at 1051.
    LineWait(start + hundredths + 1);
  }
  return true;
}

bool USBRead(uint8_t& value) {
  // 400 hundredths, so a silent board holds the caller for about four seconds.
  return ReadWithin(value, 400);
}

bool USBReadWithin(uint8_t& value, int hundredths) {
  return ReadWithin(value, hundredths);
}

bool PicUSBRead(uint8_t& value) {
  return ReadWithin(value, 400);
}

bool PicUSBReadWithin(uint8_t& value, int hundredths) {
  return ReadWithin(value, hundredths);
}

void USBWrite(uint8_t value) {
  if (ScreenOnlyFlag || !handle || directWriteFailed) return;
  if (handle->Write(&value, 1) != 1) {
    // Stays set until OpenCommPort succeeds, so later bytes are dropped without another message.
    directWriteFailed = true;
    // The plot thread writes here too: its box is shown on the main thread.
    ThreadMessageDlg(LostBoardText);
    return;
  }
  // With this setting each byte is answered by one, which is taken off the line here so that it
  // does not mix with later replies. Its value is not compared.
  if (QuintarUSB.get()) {
    uint8_t echo = 0;
    if (!USBRead(echo)) ThreadMessageDlg("2 in USBWrite : " + std::to_string(echo));
  }
}

// Shows no message and leaves the failure to the caller. False can also mean that some of the
// bytes went out.
bool WriteBytes(const uint8_t* buffer, int count) {
  if (ScreenOnlyFlag) return true;
  if (!handle) return false;
  return handle->Write(buffer, count) == count;
}

void DiscardInput() {
  if (!handle) return;
  uint8_t scratch[256];
  // The second test ends the loop if a read fails while the count still shows input. Output still
  // waiting is left alone, unlike in Purge.
  while (handle->InputCount() > 0 && handle->Read(scratch, sizeof scratch) > 0) {
  }
}
