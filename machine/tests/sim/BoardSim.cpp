#include "machine/tests/sim/BoardSim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "machine/ComPort.h"
#include "platform/clock/Clock.h"

namespace sim {

Pty::Pty() {
  int slave = -1;
  char name[128] = {};
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
  // The slave stays open here too, so that the master sees no hang-up between the driver's
  // opens; the driver opens its own descriptor.
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  ::close(slave);
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
  slavePath_ = name;
}

Pty::~Pty() {
  if (mapped_) SetComPortDevice(mapped_, "");
  if (master_ >= 0) ::close(master_);
}

void Pty::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void Pty::MapAsCom(int n) {
  mapped_ = n;
  SetComPortDevice(n, slavePath_);
}

BoardSim::BoardSim(int comNumber) : com_(comNumber) {
  pty_.MapAsCom(comNumber);
  SetModemSideChannel(pty_.slavePath(), {[this] { return cts.load(); },
                                         [this](bool on) { rts = on; }});
}

BoardSim::~BoardSim() {
  Stop();
  ClearModemSideChannel(pty_.slavePath());
}

void BoardSim::Start() {
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void BoardSim::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::string BoardSim::Transcript() const {
  std::lock_guard<std::mutex> hold(lock_);
  return transcript_;
}

std::vector<uint8_t> BoardSim::Received() const {
  std::lock_guard<std::mutex> hold(lock_);
  return received_;
}

std::chrono::steady_clock::time_point BoardSim::LastActivity() const {
  std::lock_guard<std::mutex> hold(lock_);
  return last_;
}

void BoardSim::Note(char dir, uint8_t b) {
  std::lock_guard<std::mutex> hold(lock_);
  char text[8];
  std::snprintf(text, sizeof text, "%c%02X ", dir, b);
  transcript_ += text;
  if (dir == '<') received_.push_back(b);
  last_ = std::chrono::steady_clock::now();
}

void BoardSim::PullCable() {
  // The device vanishes: the port table no longer finds it and the slave reads hang up.
  pulled_ = true;
  SetComPortDevice(com_, "/nonexistent/cable-pulled");
  pty_.CloseMaster();
}

bool BoardSim::Read(uint8_t& b, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop_ && !pulled_) {
    int fd = pty_.master();
    if (fd < 0) return false;
    ssize_t n = ::read(fd, &b, 1);
    if (n == 1) {
      Note('<', b);
      if (faults.pullCableAfter >= 0 && ++receivedCount_ >= faults.pullCableAfter) PullCable();
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd p{pty_.master(), POLLIN, 0};
    // With no slave open the master reports a hang-up at once: sleep instead of spinning.
    if (::poll(&p, 1, 2) > 0 && (p.revents & POLLHUP))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool BoardSim::ReadN(std::vector<uint8_t>& out, int n, int ms) {
  out.clear();
  for (int i = 0; i < n; ++i) {
    uint8_t b;
    if (!Read(b, ms)) return false;
    out.push_back(b);
  }
  return true;
}

bool BoardSim::ReadUntilQuiet(std::vector<uint8_t>& out, int quietMs) {
  out.clear();
  for (;;) {
    uint8_t b;
    if (Read(b, quietMs)) {
      out.push_back(b);
      continue;
    }
    return !stop_ && !pulled_;
  }
}

void BoardSim::Write(const std::vector<uint8_t>& bytes) {
  if (faults.silent || pulled_) return;
  for (uint8_t b : bytes) {
    if (sentCount_++ == faults.dropByteAt) continue;
    Note('>', b);
    while (!stop_ && !pulled_ && ::write(pty_.master(), &b, 1) != 1) std::this_thread::yield();
  }
}

VirtualClock::VirtualClock(const BoardSim& board, int quietMs) {
  // Quiet is counted from the later of the board's last byte and the start of this wait, so
  // that a board gets its time to answer what was just written.
  saved_ = SetLineWaitHook([&board, quietMs](int64_t deadline) {
    auto now = std::chrono::steady_clock::now();
    thread_local int64_t lastDeadline = -1;
    thread_local std::chrono::steady_clock::time_point started;
    if (deadline != lastDeadline) {
      lastDeadline = deadline;
      started = now;
    }
    auto since = std::max(board.LastActivity(), started);
    SerialPort* port = ComHandle();
    bool waiting = port && port->InputCount() > 0;
    if (!waiting && now - since > std::chrono::milliseconds(quietMs)) {
      int64_t clock = platform::ClockHundredths();
      if (deadline > clock) platform::AdvanceClockForTest(deadline - clock);
    } else {
      std::this_thread::yield();
    }
  });
}

VirtualClock::~VirtualClock() {
  SetLineWaitHook(saved_);
}

} // namespace sim
