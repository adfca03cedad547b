#pragma once
// Simulated boards on the master side of a pseudo-terminal. The driver opens the slave as a
// COM port (through the port table) and talks to the simulator over a real raw line; the
// simulator answers as the board does and can inject faults. Pseudo-terminals have no modem
// lines: the simulator's CTS and the driver's RTS go through the port layer's side channel.
//
// Each simulator runs its board's behaviour as straight-line code on a thread of its own,
// reading with time-outs in real time, and keeps a transcript of every byte each way.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class Pty {
public:
  Pty();
  ~Pty();
  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // Points COMn of the port table at the slave (and removes the entry on destruction).
  void MapAsCom(int n);
  // The device vanishes: the driver's reads and writes fail from now on.
  void CloseMaster();

private:
  int master_ = -1;
  std::string slavePath_;
  int mapped_ = 0;
};

// Faults a simulator can inject.
struct Faults {
  bool silent = false;         // answers nothing at all
  int wrongChecksumAt = -1;    // the reply (counted from 0) whose sum is wrong
  int resendAt = -1;           // the frame (counted from 0) answered with a resend request
  int dropByteAt = -1;         // the byte of the board's output (counted from 0) never sent
  int pullCableAfter = -1;     // bytes received after which the device vanishes
};

class BoardSim {
public:
  explicit BoardSim(int comNumber);
  virtual ~BoardSim();

  // Starts the board's behaviour on its own thread.
  void Start();
  // Asks the behaviour to end and waits for it.
  void Stop();

  Faults faults;
  std::atomic<bool> cts{true};
  std::atomic<bool> rts{false};

  // Every byte each way, in order: "<" what the PC sent, ">" what the board answered.
  std::string Transcript() const;
  std::vector<uint8_t> Received() const;
  // Real-time moment of the last byte moved either way.
  std::chrono::steady_clock::time_point LastActivity() const;
  bool CablePulled() const { return pulled_; }
  const std::string& SlavePath() const { return pty_.slavePath(); }
  int Errors() const { return errors_; }

protected:
  // The board's behaviour; returns when it is done or Stopping() holds.
  virtual void Run() = 0;
  bool Stopping() const { return stop_; }
  // One byte within `ms` of real time; false on time-out, stop or pulled cable.
  bool Read(uint8_t& b, int ms = 2000);
  // Reads exactly n bytes.
  bool ReadN(std::vector<uint8_t>& out, int n, int ms = 2000);
  // Waits until the line has been quiet for `quietMs`, gathering what comes; false on stop.
  bool ReadUntilQuiet(std::vector<uint8_t>& out, int quietMs);
  void Write(const std::vector<uint8_t>& bytes);
  void Write(uint8_t b) { Write(std::vector<uint8_t>{b}); }
  void Error() { ++errors_; }

private:
  void Note(char dir, uint8_t b);
  void PullCable();
  Pty pty_;
  int com_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> pulled_{false};
  std::atomic<int> errors_{0};
  int receivedCount_ = 0;
  int sentCount_ = 0;
  mutable std::mutex lock_;
  std::string transcript_;
  std::vector<uint8_t> received_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// A virtual clock for the machine code's waits: once the line has been quiet for a while in
// real time, a wait's clock jumps to its deadline, so long time-outs cost a fraction of a
// second. The same scenario gives the same transcript in real and virtual time.
class VirtualClock {
public:
  explicit VirtualClock(const BoardSim& board, int quietMs = 200);
  ~VirtualClock();

private:
  std::function<void(int64_t)> saved_;
};

} // namespace sim
