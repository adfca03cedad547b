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

#include "firmware/ImageLayout.h"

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
  bool silent = false;      // answers nothing at all
  int wrongChecksumAt = -1; // the reply (counted from 0) whose sum is wrong
  int resendAt = -1;        // the frame (counted from 0) answered with a resend request
  int dropByteAt = -1;      // the byte of the board's output (counted from 0) never sent
  int pullCableAfter = -1;  // bytes received after which the device vanishes
  // Set, under a virtual clock: the device vanishes only once the PC, after those bytes, waits
  // on the line with nothing more written, so that what fails next is a read. A cable pulled
  // while a PC that waits for each answer is still writing fails its write or its read
  // depending on how the threads run.
  bool pullOncePcWaits = false;
  // Bytes received after which the board answers nothing more (it goes on reading).
  int silentAfter = -1;
  // Bytes put on the line once this many were received, ahead of whatever the board answers
  // next: a stray byte, a burst of noise, a flood.
  int injectAfter = -1;
  std::vector<uint8_t> inject;
};

class BoardSim {
  friend class VirtualClock;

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
  // True when nothing can happen on the line until the PC acts, whatever the machine's load:
  // every byte the board wrote has reached the PC's end (`pcWaiting` bytes wait there unread),
  // and the board's behaviour has ended (or not begun) or it is blocked in a read with every
  // byte the PC wrote received. A pulled cable is idle for good, once what the board wrote
  // before it has come (or was lost with the device).
  bool Idle(int pcWaiting) const;
  // Goes up with every byte the board takes or sends.
  uint64_t Moves() const;
  bool CablePulled() const { return pulled_; }
  // The machine code's clock (hundredths) when the cable was pulled or the board fell silent;
  // -1 before.
  int64_t FaultClock() const { return faultClock_; }
  // True while the board's behaviour runs (from Start until it is done).
  bool Running() const { return running_; }
  const std::string& SlavePath() const { return pty_.slavePath(); }
  int Errors() const { return errors_; }

protected:
  // The board's behaviour; returns when it is done or Stopping() holds.
  virtual void Run() = 0;
  bool Stopping() const { return stop_; }
  // The PC said goodbye to the board (its closing command): the board waits for the next
  // connection. Set by the behaviour; true once after it was set.
  void NoteSessionClosed() { sessionClosed_ = true; }
  bool TakeSessionClosed() { return sessionClosed_.exchange(false); }
  // One byte within `ms` of real time; false on time-out, stop or pulled cable. A read whose
  // time-out the board acts upon (other than by giving up) is not idle while it waits.
  bool Read(uint8_t& b, int ms = 2000, bool idleWhileWaiting = true);
  // Reads exactly n bytes.
  bool ReadN(std::vector<uint8_t>& out, int n, int ms = 2000);
  // Waits until the line has been quiet for `quietMs`, gathering what comes; false on stop.
  // Under a virtual clock the PC must also have waited after writing what the board took.
  bool ReadUntilQuiet(std::vector<uint8_t>& out, int quietMs);
  void Write(const std::vector<uint8_t>& bytes);
  void Write(uint8_t b) { Write(std::vector<uint8_t>{b}); }
  void Error() { ++errors_; }
  // A program written into the board, each line as its twelve bytes travel (b2, b0, b1 of
  // each word), against the image's skeleton: a line too many or too few, or a word other
  // than the one the skeleton fixes, is an error.
  void CheckProgram(const firmware::Skeleton* image,
                    const std::vector<std::vector<uint8_t>>& lines);

private:
  // A virtual clock tells the board each time the PC waits on the line, so that the board can
  // tell a PC that has finished what it had to say from one that is only slow to say it.
  void NotePcWait() const;
  void Note(char dir, uint8_t b);
  void PullCable();
  // Puts bytes on the line as the board's own, whether or not it is silent.
  void WriteRaw(const std::vector<uint8_t>& bytes);
  // A pending pull happens once the PC waits on the line with nothing more written; true then.
  bool PullOnceThePcWaits();
  Pty pty_;
  int com_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> sessionClosed_{false};
  std::atomic<bool> pulled_{false};
  std::atomic<std::chrono::steady_clock::time_point> pulledAt_{};
  std::atomic<int64_t> faultClock_{-1};
  std::atomic<bool> pullPending_{false};
  std::atomic<int> errors_{0};
  int receivedCount_ = 0;
  int sentCount_ = 0;
  // What the board has taken from and put on the line, against the PC's traffic counts as
  // they stood when the board was made.
  std::atomic<int64_t> in_{0};
  std::atomic<int64_t> out_{0};
  int64_t baseRead_ = 0;
  int64_t baseWritten_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> waiting_{false};
  // Waiting in a write: the PC's end of the line is (or was a moment ago) full.
  std::atomic<bool> writeBlocked_{false};
  // Kept by the virtual clocks watching the board: how many there are, and the PC's written
  // count when it last waited on the line.
  mutable std::atomic<int> watchers_{0};
  mutable std::atomic<int64_t> pcWaitedAt_{-1};
  std::atomic<uint64_t> moves_{0};
  mutable std::mutex lock_;
  std::string transcript_;
  std::vector<uint8_t> received_;
};

// A virtual clock for the machine code's waits. The clock stands still while it is installed
// and moves only when the board is idle (nothing on the line and the board waiting for the
// PC): then a wait's clock jumps to its deadline. So long time-outs cost nothing, and a wait
// ends by time-out exactly when it would on an unloaded machine, however slowly the threads
// run. The same scenario gives the same transcript in real and virtual time.
class VirtualClock {
public:
  explicit VirtualClock(const BoardSim& board);
  ~VirtualClock();

private:
  const BoardSim& board_;
  std::function<void(int64_t)> saved_;
  std::mutex lock_;
  uint64_t progressMark_ = 0;
  int lastWaiting_ = 0; // the PC's unread bytes at the last wait
  std::chrono::steady_clock::time_point since_{};
};

} // namespace sim
