#include "machine/tests/sim/BoardSim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "machine/link/ComPort.h"
#include "platform/clock/Clock.h"
#include "platform/testing/WaitUntil.h"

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
  LineTraffic base = TermiosLineTraffic();
  baseRead_ = base.read;
  baseWritten_ = base.written;
  pty_.MapAsCom(comNumber);
  SetModemSideChannel(pty_.slavePath(),
                      {[this] { return cts.load(); }, [this](bool on) { rts = on; }});
}

BoardSim::~BoardSim() {
  Stop();
  ClearModemSideChannel(pty_.slavePath());
}

void BoardSim::Start() {
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this] {
    Run();
    waiting_ = false;
    running_ = false;
  });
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

bool BoardSim::Idle(int pcWaiting) const {
  // Every byte the board wrote has either been read at the PC's end or is waiting there; none
  // is still on its way.
  // A pseudo-terminal's input queue holds at most 4,095 bytes: once it is full, what follows
  // stays in the kernel until the PC reads, so it cannot arrive by itself either.
  auto arrived = [&](const LineTraffic& pc) {
    return pcWaiting >= 4095 || out_ <= pc.read - baseRead_ + pcWaiting;
  };
  // A pulled cable does nothing more, but what the board wrote just before it was pulled may
  // still be on its way, or lost with the device: a moment later it has come or it never will.
  if (pulled_)
    return arrived(TermiosLineTraffic()) ||
           std::chrono::steady_clock::now() - pulledAt_.load() > std::chrono::milliseconds(100);
  // A board that has ended answers nothing more.
  if (!running_) return arrived(TermiosLineTraffic());
  // The board stops waiting before its counts move, so a board that has just taken a byte, or
  // has begun to answer, shows as busy here; the move count catches a board that did either
  // while the counts were being compared.
  uint64_t before = moves_.load();
  if (!waiting_) return false;
  // A board held up by a full line can do nothing only while the line stays full. Once the PC
  // has read it empty, the board writes on as soon as its thread runs again, which under load
  // can be long after everything it wrote so far has arrived. Meanwhile it takes nothing
  // either: what the PC wrote waits for it.
  const bool blocked = writeBlocked_;
  LineTraffic pc = TermiosLineTraffic();
  bool settled = blocked ? pcWaiting >= 4095 : in_ == pc.written - baseWritten_ && arrived(pc);
  return settled && moves_.load() == before && waiting_ && writeBlocked_ == blocked;
}

uint64_t BoardSim::Moves() const {
  return moves_.load();
}

void BoardSim::NotePcWait() const {
  pcWaitedAt_ = TermiosLineTraffic().written;
}

void BoardSim::Note(char dir, uint8_t b) {
  std::lock_guard<std::mutex> hold(lock_);
  char text[8];
  std::snprintf(text, sizeof text, "%c%02X ", dir, b);
  transcript_ += text;
  if (dir == '<') received_.push_back(b);
}

void BoardSim::PullCable() {
  // The device vanishes: the port table no longer finds it and the slave reads hang up.
  pulledAt_ = std::chrono::steady_clock::now();
  pulled_ = true;
  faultClock_ = platform::ClockHundredths();
  SetComPortDevice(com_, "/nonexistent/cable-pulled");
  pty_.CloseMaster();
}

bool BoardSim::Read(uint8_t& b, int ms, bool idleWhileWaiting) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  struct Leaving {
    std::atomic<bool>& waiting;
    ~Leaving() { waiting = false; }
  } leaving{waiting_};
  while (!stop_ && !pulled_) {
    int fd = pty_.master();
    if (fd < 0) return false;
    ssize_t n = ::read(fd, &b, 1);
    if (n == 1) {
      // No longer waiting before the counts move: a board seen waiting with the counts as
      // they were has not taken this byte yet.
      waiting_ = false;
      ++in_;
      ++moves_;
      Note('<', b);
      ++receivedCount_;
      if (receivedCount_ == faults.pullCableAfter) {
        if (faults.pullOncePcWaits && watchers_ > 0)
          pullPending_ = true;
        else
          PullCable();
      }
      if (receivedCount_ == faults.injectAfter) WriteRaw(faults.inject);
      if (receivedCount_ == faults.silentAfter) faultClock_ = platform::ClockHundredths();
      return true;
    }
    if (PullOnceThePcWaits()) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A board about to be unplugged is not idle: the PC's wait must not end by its time-out.
    if (idleWhileWaiting && !pullPending_) waiting_ = true;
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
    if (Read(b, quietMs, false)) {
      out.push_back(b);
      continue;
    }
    if (stop_ || pulled_) return false;
    // A quiet line alone may be a PC that lost the processor in the middle of what it writes.
    if (watchers_ == 0) return true;
    LineTraffic pc = TermiosLineTraffic();
    if (pcWaitedAt_ == pc.written && in_ == pc.written - baseWritten_) return true;
  }
}

bool BoardSim::PullOnceThePcWaits() {
  if (!pullPending_ || pcWaitedAt_ != TermiosLineTraffic().written) return false;
  pullPending_ = false;
  PullCable();
  return true;
}

void BoardSim::Write(const std::vector<uint8_t>& bytes) {
  // The answer of a board about to be unplugged never comes.
  uitest::WaitUntil([&] { return !pullPending_ || stop_ || PullOnceThePcWaits(); });
  if (faults.silent || pulled_) return;
  if (faults.silentAfter >= 0 && receivedCount_ >= faults.silentAfter) return;
  WriteRaw(bytes);
}

void BoardSim::WriteRaw(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    if (sentCount_++ == faults.dropByteAt) continue;
    Note('>', b);
    ++moves_;
    struct Leaving {
      std::atomic<bool>& waiting;
      std::atomic<bool>& blocked;
      // Waiting goes first: a board seen waiting is seen blocked as long as it is.
      ~Leaving() {
        waiting = false;
        blocked = false;
      }
    } leaving{waiting_, writeBlocked_};
    while (!stop_ && !pulled_) {
      if (::write(pty_.master(), &b, 1) == 1) {
        ++out_;
        break;
      }
      // A full line waits for the PC to read.
      writeBlocked_ = true;
      waiting_ = true;
      std::this_thread::yield();
    }
  }
}

VirtualClock::VirtualClock(const BoardSim& board) : board_(board) {
  platform::FreezeClockForTest(true);
  ++board.watchers_;
  saved_ = SetLineWaitHook([this, &board](int64_t deadline) {
    board.NotePcWait();
    SerialPort* port = ComHandle();
    int waiting = port ? port->InputCount() : 0;
    {
      // What came since the last wait may be what this one waits for: the waiter looks at it
      // before its wait can end by time-out.
      std::lock_guard<std::mutex> hold(lock_);
      const bool fresh = waiting > 0 && waiting != lastWaiting_;
      lastWaiting_ = waiting;
      if (fresh) {
        std::this_thread::yield();
        return;
      }
    }
    bool idle = board.Idle(waiting);
    if (!idle) {
      // A board that neither answers nor waits stands still in real time only through a fault
      // of this simulation (a byte lost with a closed port); say so rather than hang.
      std::lock_guard<std::mutex> hold(lock_);
      LineTraffic pc = TermiosLineTraffic();
      uint64_t mark = board.Moves() + pc.read + pc.written;
      auto now = std::chrono::steady_clock::now();
      if (mark != progressMark_ || since_ == std::chrono::steady_clock::time_point{}) {
        progressMark_ = mark;
        since_ = now;
      } else if (now - since_ > std::chrono::seconds(5)) {
        std::fprintf(stderr, "virtual clock: board neither idle nor moving for 5 s; going on\n");
        idle = true;
        since_ = now;
      }
    }
    if (idle) {
      int64_t clock = platform::ClockHundredths();
      if (deadline > clock) platform::AdvanceClockForTest(deadline - clock);
    } else {
      std::this_thread::yield();
    }
  });
}

VirtualClock::~VirtualClock() {
  SetLineWaitHook(saved_);
  --board_.watchers_;
  platform::FreezeClockForTest(false);
}

void BoardSim::CheckProgram(const firmware::Skeleton* image,
                            const std::vector<std::vector<uint8_t>>& lines) {
  if (!image) return;
  if (static_cast<int>(lines.size()) != image->Lines()) Error();
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < image->Lines(); ++i)
    for (int w = 0; w < 4; ++w) {
      const int line = static_cast<int>(i) + 1;
      if (!image->Known(line, w)) continue;
      const uint32_t v = image->Word(line, w);
      const uint8_t* b = lines[i].data() + w * 3;
      if (b[0] != (v >> 16 & 0xFF) || b[1] != (v & 0xFF) || b[2] != (v >> 8 & 0xFF)) {
        Error();
        return;
      }
    }
}

} // namespace sim
