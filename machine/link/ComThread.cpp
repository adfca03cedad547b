#include "machine/link/ComThread.h"

#include <chrono>
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Ui.h"

std::atomic<uint8_t> ThreadRunning{0};
std::atomic<uint8_t> PlotRunning{0};
std::atomic<uint8_t> EndRequest{0};
std::atomic<int32_t> QueuedValues{0};
std::atomic<int32_t> StopWord{-1};
std::atomic<int32_t> MinBufferValue{-1};
std::atomic<int32_t> ExtraResultWord{-1};
std::atomic<int32_t> DrawnSegmentCount{0};
std::atomic<int32_t> ExpectedDriveMask{0};
std::atomic<int32_t> CarrDriveTemperature[10] = {};
int MainThreadCallTimeoutMs = 60000;

namespace {

// TLockXY: every append to and removal from the three queues, and the clearing of the
// thread-running flag, happen under it; `queueChanged` wakes whoever waits on either side.
std::mutex LockXY;
std::condition_variable queueChanged;
SendBlock* sendHead = nullptr;
SendBlock* sendTail = nullptr;
DrawnSegment* segmentHead = nullptr;
DrawnSegment* segmentTail = nullptr;
CanFrameNode* canHead = nullptr;
CanFrameNode* canTail = nullptr;
// The producer's view of the tail: a frame was queued since the queue was last freed, whether
// or not the thread has sent it since.
bool canTailKept = false;

std::mutex threadLock; // guards the thread object itself
std::thread commThread;
std::atomic<bool> terminateRequested{false};
std::atomic<uint8_t> segmentPending{0};
CommRunStats lastStats;
std::mutex statsLock;

SegmentDrawer segmentDrawer;
ProgressShower progressShower;
std::mutex hookLock;

void Notify() {
  queueChanged.notify_all();
}

// ---- reads and writes of the thread ------------------------------------------------------

bool ThreadReadByte(uint8_t& value, int hundredths, bool endOnStop = true) {
  SerialPort* port = ComHandle();
  if (!port) return false;
  const int64_t start = platform::ClockHundredths();
  while (port->InputCount() < 1) {
    if (platform::ClockHundredths() - start > hundredths) return false;
    if (endOnStop && JobStateWord() == 2) return false;
    LineWait(start + hundredths + 1);
  }
  return port->Read(&value, 1) == 1;
}

bool ThreadWrite(const uint8_t* bytes, int n) {
  SerialPort* port = ComHandle();
  return port && port->Write(bytes, n) == n;
}

void ThreadMessage(const std::string& text) {
  ThreadMessageDlg(text, 2, 4);
}

void DiagMessage(const std::string& text) {
  if (DebugOn()) ThreadMessage(text);
}

// ---- trace retirement ----------------------------------------------------------------------

void DrawHead() {
  SegmentDrawer drawer;
  {
    std::lock_guard<std::mutex> hold(hookLock);
    drawer = segmentDrawer;
  }
  if (!drawer) return;
  DrawnSegment* head;
  {
    std::lock_guard<std::mutex> hold(LockXY);
    head = segmentHead;
  }
  if (!head || !head->points || head->toolState == 0) return;
  bool pending = segmentPending != 0;
  platform::RunInMainThreadWithin([&] { drawer(*head, pending); }, MainThreadCallTimeoutMs);
}

void RetireOneSegment(CommRunStats& stats) {
  segmentPending = 0;
  DrawHead();
  DrawnSegment* head = nullptr;
  {
    std::lock_guard<std::mutex> hold(LockXY);
    head = segmentHead;
    if (head) {
      segmentHead = head->next;
      if (!segmentHead) segmentTail = nullptr;
      --DrawnSegmentCount;
    }
  }
  if (head) {
    FreeDrawnSegment(head);
    ++stats.segmentsRetired;
  }
  Notify();
}

void RetireOwed(int& owed, CommRunStats& stats) {
  while (owed > 0 && DrawnSegmentCount > 0) {
    RetireOneSegment(stats);
    --owed;
  }
}

// ---- queue walking -------------------------------------------------------------------------

SendBlock* Head() {
  std::lock_guard<std::mutex> hold(LockXY);
  return sendHead;
}

SendBlock* NextOf(SendBlock* block) {
  std::lock_guard<std::mutex> hold(LockXY);
  return block->next;
}

// Frees the blocks in front of `keep` (all of them when keep is null).
void FreeBlocksBefore(SendBlock* keep) {
  std::vector<SendBlock*> freed;
  {
    std::lock_guard<std::mutex> hold(LockXY);
    while (sendHead && sendHead != keep) {
      SendBlock* b = sendHead;
      sendHead = b->next;
      if (!sendHead) sendTail = nullptr;
      QueuedValues -= b->count;
      freed.push_back(b);
    }
  }
  for (SendBlock* b : freed)
    delete b;
  Notify();
}

// Mid-job the next block may not be queued yet: wait for it, for the end request or for the
// job to stop. Null when none will come.
SendBlock* WaitForSuccessor(SendBlock* block) {
  std::unique_lock<std::mutex> hold(LockXY);
  for (;;) {
    if (block->next) return block->next;
    if (EndRequest || terminateRequested || JobStateWord() == 2) return nullptr;
    queueChanged.wait_for(hold, std::chrono::milliseconds(20));
  }
}

// While the job's last block is not yet queued, waits a moment for the producer to add to the
// queue (`added` is read under the lock); true when the producer is still to come, so the
// caller goes on waiting rather than taking the board's silence as a lost link.
template <class Added> bool WaitForProducer(Added added) {
  std::unique_lock<std::mutex> hold(LockXY);
  if (EndRequest || terminateRequested) return false;
  if (!added()) queueChanged.wait_for(hold, std::chrono::milliseconds(20));
  return true;
}

bool WaitForSuccessorOrEnd(SendBlock* block) {
  return WaitForSuccessor(block) != nullptr;
}

void EndOfLoop(int owed, CommRunStats& stats) {
  FreeBlocksBefore(nullptr);
  {
    std::vector<CanFrameNode*> frames;
    std::lock_guard<std::mutex> hold(LockXY);
    while (canHead) {
      CanFrameNode* f = canHead;
      canHead = f->next;
      QueuedValues -= f->length;
      delete f;
    }
    canTail = nullptr;
  }
  RetireOwed(owed, stats);
  // Both service counters of resends take the run's.
  Pref10594.set(static_cast<uint16_t>(Pref10594.get() + stats.resends));
  ResendCount.set(static_cast<uint16_t>(ResendCount.get() + stats.resends));
  ResendSuccessfulCount.set(
      static_cast<uint16_t>(ResendSuccessfulCount.get() + stats.successfulResends));
  {
    std::lock_guard<std::mutex> hold(statsLock);
    lastStats = stats;
  }
  {
    std::lock_guard<std::mutex> hold(LockXY);
    ThreadRunning = 0;
  }
  Notify();
}

// ---- 1. serial boards ----------------------------------------------------------------------

void SerialBoardLoop() {
  CommRunStats stats;
  StopWord = -1;
  bool running = true;
  while (running && !terminateRequested) {
    SendBlock* block = Head();
    if (!block) break;
    segmentPending = 1;
    DrawHead();
    std::vector<uint8_t> bytes(block->count);
    for (int i = 0; i < block->count; ++i)
      bytes[i] = static_cast<uint8_t>(block->entries[i]);
    bool written = true;
    for (int at = 0; at < block->count && written; at += 16)
      written = ThreadWrite(bytes.data() + at, std::min(16, block->count - at));
    if (!written) {
      ThreadMessage("unable to write to serial port");
      SetJobStateWord(2);
      break;
    }
    uint8_t status = 0;
    bool got = ThreadReadByte(status, 500, false);
    if (!EndRequest) WaitForSuccessorOrEnd(block);
    if (!got) {
      ThreadMessage("unable to read serial port");
      StopWord = 0;
      SetJobStateWord(2);
      running = false;
    } else if (status == 6) {
      running = false;
      if (NextOf(block)) ThreadMessage("error end of eprom");
    } else if (status == 7) {
      RetireOneSegment(stats);
    } else if (status >= 129) {
      StopWord = status - 126;
      SetJobStateWord(2);
      running = false;
    } else {
      StopWord = 0;
      SetJobStateWord(2);
      running = false;
    }
    FreeBlocksBefore(NextOf(block));
    if (running && SendQueueEmpty()) running = false;
  }
  EndOfLoop(0, stats);
}

// ---- shared by the Plexo and cutter loops --------------------------------------------------

// A reading position in the queue.
struct Cursor {
  SendBlock* block = nullptr;
  int pos = 0;
};

// Takes up to `want` bytes from the cursor on. Mid-job it waits for blocks not yet queued;
// after the final block the frame is completed with bytes of that block from its start. The
// answer is false when the job stopped while waiting.
bool FillFrame(Cursor& at, int want, std::vector<uint8_t>& out, bool& last) {
  out.clear();
  SendBlock* final = nullptr;
  while (static_cast<int>(out.size()) < want) {
    if (final) {
      out.push_back(static_cast<uint8_t>(final->entries[at.pos]));
      at.pos = (at.pos + 1) % final->count;
      continue;
    }
    if (at.pos < at.block->count) {
      out.push_back(static_cast<uint8_t>(at.block->entries[at.pos++]));
      continue;
    }
    SendBlock* next = WaitForSuccessor(at.block);
    if (next) {
      at = {next, 0};
    } else {
      if (JobStateWord() == 2 || terminateRequested) return false;
      final = at.block;
      at.pos = 0;
    }
  }
  if (final) at = {final, final->count};
  // A frame that ends exactly with its block is the last one only when no block follows;
  // mid-job the producer may simply not have queued the next one yet.
  if (at.pos >= at.block->count && !WaitForSuccessor(at.block)) {
    if (JobStateWord() == 2 || terminateRequested) return false;
    last = true;
  } else {
    last = false;
  }
  return true;
}

bool ReadWord(int32_t& word, int hundredths) {
  uint8_t lo = 0, hi = 0;
  if (!ThreadReadByte(lo, hundredths, false) || !ThreadReadByte(hi, hundredths, false))
    return false;
  word = lo | hi << 8;
  return true;
}

// A reply byte of the board within the time; a board that stays silent while the job runs
// is lost (its message and the lost link's stop word).
bool BoardReply(uint8_t& b, int hundredths, const char* silentText) {
  if (ThreadReadByte(b, hundredths)) return true;
  if (JobStateWord() != 2) {
    ThreadMessage(silentText);
    StopWord = 65536;
  }
  return false;
}

// The stop word of a board's final reply: 128 is a normal end, anything else stops the job.
bool ReadStopWord() {
  int32_t word = 0;
  if (!ReadWord(word, 100)) {
    ThreadMessage("UNRECOVERABLE COMMUNICATION ERROR");
    return false;
  }
  StopWord = word == 128 ? 0 : word;
  if (word != 128) SetJobStateWord(2);
  return true;
}

// ---- 2. Plexo board ------------------------------------------------------------------------

bool WriteEchoed(const uint8_t* bytes, int n, int& echoErrors) {
  for (int i = 0; i < n; ++i) {
    if (!ThreadWrite(bytes + i, 1)) return false;
    uint8_t echo;
    if (!ThreadReadByte(echo, 200, false)) ++echoErrors;
  }
  return true;
}

bool StartHandshake(bool echoed, int& echoErrors) {
  const uint8_t start[] = {0, 67};
  bool ok = echoed ? WriteEchoed(start, 2, echoErrors) : ThreadWrite(start, 2);
  uint8_t answer = 0;
  if (!ok || !ThreadReadByte(answer, 500, false)) {
    ThreadMessage("cutter not responding 00");
    return false;
  }
  if (answer != 0) {
    ThreadMessage("cutter not responding 11");
    return false;
  }
  return true;
}

void PlexoLoop() {
  CommRunStats stats;
  StopWord = 0;
  int owed = 0, echoErrors = 0;
  if (!Head() || !StartHandshake(true, echoErrors)) {
    EndOfLoop(0, stats);
    return;
  }
  int total = 0;
  int expectedToggle = 1;
  bool afterResend = false;
  Cursor at{Head(), 0};
  std::vector<uint8_t> frame;
  bool last = false, finished = false, framePending = false;
  while (!terminateRequested && !finished) {
    if (!framePending) {
      if (!FillFrame(at, 127, frame, last)) break;
      uint8_t flag = static_cast<uint8_t>((last ? 2 : 0) | (OperatorStopRequest ? 1 : 0));
      frame.push_back(flag);
      int sum = 0;
      for (uint8_t b : frame)
        sum += b;
      frame.push_back(static_cast<uint8_t>(sum & 0xFF));
      frame.push_back(static_cast<uint8_t>((sum >> 8) & 0xFF));
      framePending = true;
    }
    if (!WriteEchoed(frame.data(), static_cast<int>(frame.size()), echoErrors)) {
      DiagMessage("unable to write to serial port 3");
      StopWord = 65536;
      break;
    }
    // Replies until this frame is answered.
    bool answered = false;
    int group = 0, payload = 0;
    while (!answered && !finished) {
      RetireOwed(owed, stats);
      uint8_t b = 0;
      if (!BoardReply(b, 12000, "Plexo not responding 1")) {
        finished = true;
        break;
      }
      int top = b >> 6, p = b & 63;
      if (group > 0 && p != payload) {
        group = top == 0 ? 1 : 0;
        payload = p;
        continue;
      }
      if (top != group) continue;
      if (group == 0) payload = p;
      if (++group < 4) continue;
      group = 0;
      int diff = ((payload & 15) - total) & 15;
      total += diff;
      owed += diff;
      int kind = (payload >> 4) & 3;
      if (kind == 0) continue;
      if (kind == 1) {
        if (!ReadStopWord()) {
          finished = true;
          break;
        }
        uint8_t count = 0, resend = 0;
        int32_t minBuffer = 0;
        if (ThreadReadByte(count, 100, false)) {
          int d = (count - total) & 0xFF;
          total += d;
          owed += d;
        }
        if (ReadWord(minBuffer, 100)) MinBufferValue = minBuffer;
        // The board's own count of the frames it asked for again, kept over all jobs.
        if (ThreadReadByte(resend, 100, false)) Pref15054.set(Pref15054.get() + resend);
        finished = true;
        break;
      }
      answered = true;
      if ((kind & 1) == expectedToggle) {
        if (afterResend) ++stats.successfulResends;
        afterResend = false;
        expectedToggle ^= 1;
        framePending = false;
        StopWord = 0;
        if (at.pos >= at.block->count && NextOf(at.block)) at = {NextOf(at.block), 0};
        FreeBlocksBefore(at.block);
        SpinDelayTimes(170);
        // After the final frame only the board's stop reply is left to read.
        if (last) {
          answered = false;
          group = 0;
        }
      } else {
        // The same frame goes again; the cursor already stands behind it.
        ++stats.resends;
        afterResend = true;
        StopWord = 0;
        SpinDelayTimes(170);
      }
    }
  }
  EndOfLoop(owed, stats);
}

// ---- 3. cutter board -----------------------------------------------------------------------

// Writes with the echo check of the cutter: an echo of 'x' is a resend request.
enum class WriteResult { ok, failed, resend };
WriteResult KivWriteFile(const uint8_t* bytes, int n) {
  if (!QuintarUSB.get()) return ThreadWrite(bytes, n) ? WriteResult::ok : WriteResult::failed;
  DiscardInput();
  for (int i = 0; i < n; ++i) {
    if (!ThreadWrite(bytes + i, 1)) return WriteResult::failed;
    uint8_t echo = 0;
    if (!ThreadReadByte(echo, 200, false)) return WriteResult::failed;
    // A data byte 'x' comes back as itself; only an echo that differs asks for a resend.
    if (echo == bytes[i]) continue;
    return echo == 'x' ? WriteResult::resend : WriteResult::failed;
  }
  return WriteResult::ok;
}

// The cutter's stop reply after its 'G': the stop word (128 a normal end), the segments
// finished meanwhile, the minimum buffer and the extra word.
void ReadCutterStop(int& owed) {
  if (!ReadStopWord()) return;
  uint8_t count = 0;
  int32_t minBuffer = 0, extra = 0;
  if (ThreadReadByte(count, 100, false)) owed += count;
  if (ReadWord(minBuffer, 100)) MinBufferValue = minBuffer;
  if (ReadWord(extra, 100)) ExtraResultWord = extra;
}

void CutterLoop() {
  CommRunStats stats;
  StopWord = 0;
  int owed = 0, echoErrors = 0;
  if (!Head() || !StartHandshake(QuintarUSB.get() != 0, echoErrors)) {
    EndOfLoop(0, stats);
    return;
  }
  bool stopPassed = false, afterResend = false, last = false, finished = false;
  Cursor at{Head(), 0};
  Cursor resendPoint = at;
  std::vector<uint8_t> frame;
  while (!terminateRequested && !finished) {
    resendPoint = at;
    if (!FillFrame(at, 127, frame, last)) break;
    int sum = 0;
    for (uint8_t b : frame)
      sum += b;
    sum %= 32768;
    if (OperatorStopRequest && !stopPassed) {
      sum += 32768;
      stopPassed = true;
    }
    frame.push_back(static_cast<uint8_t>(sum & 0xFF));
    frame.push_back(static_cast<uint8_t>(sum >> 8));
    WriteResult w = KivWriteFile(frame.data(), static_cast<int>(frame.size()));
    if (w == WriteResult::failed) {
      DiagMessage("unable to write to serial port 0");
      StopWord = 65536;
      break;
    }
    bool accepted = false, resend = w == WriteResult::resend;
    while (!accepted && !resend && !finished) {
      RetireOwed(owed, stats);
      uint8_t b = 0;
      if (!BoardReply(b, 500, "cutter not responding 1")) {
        finished = true;
        break;
      }
      int top = b >> 6, hi = (b >> 3) & 7, lo = b & 7;
      if (b == 'G') {
        StopWord = 128;
        ReadCutterStop(owed);
        finished = true;
      } else if (b == 'x') {
        DiagMessage("resend in ComThread");
        resend = true;
      } else if ((top == 0 || top == 2) && hi == lo) {
        owed += lo;
        if (afterResend) ++stats.successfulResends;
        afterResend = false;
        if (top == 2) accepted = true;
      } else if (!DebugOn()) {
        ThreadMessage("cutter not responding 1");
        StopWord = 65536;
        finished = true;
      }
    }
    if (finished) break;
    if (accepted) {
      StopWord = 0;
      if (at.pos >= at.block->count && NextOf(at.block)) at = {NextOf(at.block), 0};
      FreeBlocksBefore(at.block);
      SpinDelayTimes(170);
      if (last) {
        // Only the stop reply is left: read on until it or a time-out.
        frame.clear();
        while (!finished) {
          RetireOwed(owed, stats);
          uint8_t b = 0;
          if (!BoardReply(b, 500, "cutter not responding 1")) break;
          if ((b >> 6) == 0 && ((b >> 3) & 7) == (b & 7)) {
            owed += b & 7;
            continue;
          }
          if (b != 'G') continue;
          ReadCutterStop(owed);
          break;
        }
        finished = true;
      }
    } else if (resend) {
      ++stats.resends;
      afterResend = true;
      StopWord = 0;
      at = resendPoint;
      SpinDelayTimes(170);
    }
  }
  EndOfLoop(owed, stats);
}

// ---- 4. PlexoCan board ---------------------------------------------------------------------

// One frame from the adapter: count byte, then identifier and data. The flow marks 127 and
// 128 come alone.
bool ReadCanFrame(int& count, std::vector<uint8_t>& frame, int hundredths) {
  frame.clear();
  uint8_t n = 0;
  if (!ThreadReadByte(n, hundredths, false)) return false;
  if (n == 127 || n == 128) {
    count = 1;
    frame.push_back(n);
    return true;
  }
  if (n >= 10) return false;
  count = n;
  for (int i = 0; i < n; ++i) {
    uint8_t b = 0;
    if (!ThreadReadByte(b, 50, false)) return false;
    frame.push_back(b);
  }
  return true;
}

// Input waiting from the adapter: true when a frame was taken (or could not be read, with its
// message), which counts as the board being heard.
bool AdapterFrameIn(int& count, std::vector<uint8_t>& frame, int64_t& lastHeard) {
  SerialPort* port = ComHandle();
  if (!port || port->InputCount() <= 0) return false;
  lastHeard = platform::ClockHundredths();
  if (!ReadCanFrame(count, frame, 100)) {
    ThreadMessage("NOT read CAN ");
    frame.clear();
    count = 0;
  }
  return true;
}

// A pass of an adapter loop that sent nothing. While the producer still owes what comes next
// (`producerOwes`, and `added` tells under the lock when it came) that is a wait for the
// producer, not for the board, and the board's silence counts only from the end. Otherwise
// the board has two minutes to say something. False when the loop ends.
template <class Added>
bool QuietPass(bool producerOwes, Added added, bool stopPassed, int64_t& lastHeard,
               const char* silentText) {
  if (producerOwes && JobStateWord() != 2 && WaitForProducer(added)) {
    lastHeard = platform::ClockHundredths();
    return true;
  }
  if (platform::ClockHundredths() - lastHeard > 12000) {
    ThreadMessage(silentText);
    StopWord = 65536;
    SetJobStateWord(2);
    return false;
  }
  if (JobStateWord() == 2 && !stopPassed) return false;
  LineWait(lastHeard + 12001);
  return true;
}

void PlexoCanLoop() {
  CommRunStats stats;
  StopWord = 0;
  int owed = 0;
  if (!Head()) {
    EndOfLoop(0, stats);
    return;
  }
  const uint8_t start[] = {3, 3, 0, 67};
  for (uint8_t b : start)
    if (!ThreadWrite(&b, 1)) {
      DiagMessage("unable to write to serial port nonBuff " + std::to_string(b));
      StopWord = 65536;
      EndOfLoop(0, stats);
      return;
    }
  int count = 0;
  std::vector<uint8_t> frame;
  if (!ReadCanFrame(count, frame, 100) || frame.size() < 2) {
    ThreadMessage("PlexoCAN respond 00  ");
    EndOfLoop(0, stats);
    return;
  }
  if (frame[1] != 67) {
    ThreadMessage("PlexoCAN respond 11  " + std::to_string(frame[1]));
    EndOfLoop(0, stats);
    return;
  }
  bool stopPassed = false, paused = false, done = false;
  Cursor at{Head(), 0};
  int64_t lastHeard = platform::ClockHundredths();
  while (!done && !terminateRequested) {
    if (OperatorStopRequest && !stopPassed) {
      uint8_t b = 17;
      ThreadWrite(&b, 1);
      stopPassed = true;
    }
    if (AdapterFrameIn(count, frame, lastHeard)) {
      if (frame.empty()) {
        continue;
      } else if (frame.size() == 1 && frame[0] == 127) {
        paused = true;
      } else if (frame.size() == 1 && frame[0] == 128) {
        paused = false;
      } else if (!frame.empty() && frame[0] == 10 && frame.size() >= 3) {
        owed += frame[1] | frame[2] << 8;
        RetireOwed(owed, stats);
      } else if (!frame.empty() && frame[0] == 11 && frame.size() >= 7) {
        int word = frame[1] | frame[2] << 8;
        if (word == 128) {
          StopWord = 0;
        } else {
          StopWord = word;
          SetJobStateWord(2);
        }
        owed += frame[3] | frame[4] << 8;
        MinBufferValue = frame[5] | frame[6] << 8;
        done = true;
      } else {
        ThreadMessage("read other data COUNT, SID " + std::to_string(count) + " , " +
                      std::to_string(frame.empty() ? 0 : frame[0]));
      }
      continue;
    }
    bool sent = false;
    if (!stopPassed && !paused && at.block) {
      std::vector<uint8_t> buffer;
      for (;;) {
        if (at.pos >= at.block->count) {
          SendBlock* next = NextOf(at.block);
          if (!next) break;
          at = {next, 0};
          FreeBlocksBefore(at.block);
          if (at.block->count == 0) ThreadMessage("22 in serialPlexoCAN");
          continue;
        }
        uint16_t entry = at.block->entries[at.pos];
        if (buffer.size() >= 50 && (entry >> 8) != 0) break;
        buffer.push_back(static_cast<uint8_t>(entry));
        ++at.pos;
      }
      if (!buffer.empty()) {
        // A link that takes nothing more is lost: one message and the job ends, instead of
        // the same message for every buffer that follows.
        if (!ThreadWrite(buffer.data(), static_cast<int>(buffer.size()))) {
          ThreadMessage("NOT write it in serialPlexoCAN");
          StopWord = 65536;
          SetJobStateWord(2);
          break;
        }
        sent = true;
      }
    }
    if (!sent) {
      const bool owed = !stopPassed && !paused && at.block && at.pos >= at.block->count;
      if (!QuietPass(
              owed, [&] { return at.block->next != nullptr; }, stopPassed, lastHeard,
              "PlexoCAN not responding"))
        break;
    }
  }
  EndOfLoop(owed, stats);
}

// ---- 5. carriage drives --------------------------------------------------------------------

// Word n of a reply frame's data (low byte first, after the identifier); 0 beyond the frame.
int ReplyWord(const std::vector<uint8_t>& frame, int n) {
  const size_t at = 1 + 2 * size_t(n);
  if (at >= frame.size()) return 0;
  return frame[at] | (at + 1 < frame.size() ? frame[at + 1] << 8 : 0);
}

void CarrLoop() {
  CommRunStats stats;
  StopWord = 0;
  int owed = 0, replied = 0;
  bool stopPassed = false, paused = false, done = false;
  int count = 0;
  std::vector<uint8_t> frame;
  int64_t lastHeard = platform::ClockHundredths();
  while (!done && !terminateRequested) {
    if (OperatorStopRequest && !stopPassed) {
      uint8_t b = 17;
      stopPassed = true;
      if (!ThreadWrite(&b, 1)) {
        DiagMessage("unable to write to USB " + std::to_string(b));
        StopWord = 65536;
        break;
      }
    }
    if (AdapterFrameIn(count, frame, lastHeard)) {
      int id = frame.empty() ? 0 : frame[0];
      if (count == 1 && id == 127) {
        paused = true;
      } else if (count == 1 && id == 128) {
        paused = false;
      } else if (id >= 33 && id <= 40 && count == 9) {
        const int drive = id - 32;
        CarrDriveTemperature[drive] =
            static_cast<int32_t>(std::lround(ReplyWord(frame, 3) * 0.00322265625 * 100));
        if (drive <= 2 && ReplyWord(frame, 2) > 40)
          DiagMessage("shaftAngle, arcError :" + std::to_string(ReplyWord(frame, 1)) + " , " +
                      std::to_string(ReplyWord(frame, 2)));
        replied |= 1 << drive;
        if (replied == ExpectedDriveMask) {
          StopWord = 0;
          done = true;
        }
      } else if (id >= 6 && id <= 10) {
        std::string text = "count,DRIVE,w1,w2,w3,w4,w5 :" + std::to_string((count - 1) / 2) + "," +
                           std::to_string(id - 5);
        for (int w = 0; w < 5; ++w)
          text += "," + std::to_string(ReplyWord(frame, w));
        DiagMessage(text);
      } else if (id == 29 && frame.size() >= 3) {
        if (frame[1] || frame[2]) {
          ++owed;
          RetireOwed(owed, stats);
        }
      } else if (count == 3 && frame.size() >= 3) {
        StopWord = frame[1] | frame[2] << 8;
        done = true;
      }
      continue;
    }
    CanFrameNode* head;
    {
      std::lock_guard<std::mutex> hold(LockXY);
      head = canHead;
    }
    if (head && !paused && !stopPassed) {
      uint8_t len = static_cast<uint8_t>(head->length + 1);
      const char* failed = !ThreadWrite(&len, 1)                ? "NOT write it in serialCarr1"
                           : !ThreadWrite(&head->identifier, 1) ? "NOT write it in serialCarr2"
                           : head->length && !ThreadWrite(head->data, head->length)
                               ? "NOT write it in serialCarr3"
                               : nullptr;
      if (failed) {
        ThreadMessage(failed);
        StopWord = 65536;
        SetJobStateWord(2);
        break;
      }
      {
        std::lock_guard<std::mutex> hold(LockXY);
        canHead = head->next;
        if (!canHead) canTail = nullptr;
        QueuedValues -= head->length;
      }
      delete head;
      Notify();
      continue;
    }
    if (!QuietPass(
            !head && !stopPassed, [] { return canHead != nullptr; }, stopPassed, lastHeard,
            "carriage drives not responding"))
      break;
  }
  EndOfLoop(owed, stats);
}

void Execute() {
  switch (MachineType.get()) {
  case 19:
    PlexoLoop();
    break;
  case 22:
    PlexoCanLoop();
    break;
  case 23:
  case 24:
    CarrLoop();
    break;
  case 17:
    CutterLoop();
    break;
  default:
    SerialBoardLoop();
    break;
  }
}

// Waits on the queue's condition until `done` holds; a main thread keeps serving the calls
// the thread makes into it meanwhile.
template <class Pred> void WaitOnQueue(Pred done) {
  std::unique_lock<std::mutex> hold(LockXY);
  while (!done()) {
    if (platform::IsMainThread()) {
      hold.unlock();
      platform::ProcessMainThreadCalls();
      hold.lock();
      if (done()) break;
    }
    queueChanged.wait_for(hold, std::chrono::milliseconds(5));
  }
}

// Appends to one of the three queues under the lock; `counted` keeps its count with it.
template <class Node, class Counted>
void AppendNode(Node*& head, Node*& tail, Node* node, Counted counted) {
  node->next = nullptr;
  {
    std::lock_guard<std::mutex> hold(LockXY);
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
    counted();
  }
  Notify();
}

void JoinFinishedThread() {
  std::lock_guard<std::mutex> hold(threadLock);
  if (commThread.joinable()) commThread.join();
}

} // namespace

void FreeDrawnSegment(DrawnSegment*& segment) {
  if (!segment) return;
  TracePoint* p = segment->points;
  while (p) {
    TracePoint* next = p->next;
    delete p;
    p = next;
  }
  delete segment;
  segment = nullptr;
}

void AppendSendBlock(SendBlock* block) {
  AppendNode(sendHead, sendTail, block, [] {});
}

bool SendQueueEmpty() {
  std::lock_guard<std::mutex> hold(LockXY);
  return sendHead == nullptr;
}

int SendQueueLength() {
  std::lock_guard<std::mutex> hold(LockXY);
  int n = 0;
  for (SendBlock* b = sendHead; b; b = b->next)
    ++n;
  return n;
}

void ForEachQueuedBlock(const std::function<void(const SendBlock&)>& visit) {
  std::lock_guard<std::mutex> hold(LockXY);
  for (SendBlock* b = sendHead; b; b = b->next)
    visit(*b);
}

void FreeSendQueue() {
  FreeBlocksBefore(nullptr);
  QueuedValues = 0;
}

void AppendDrawnSegment(DrawnSegment* segment) {
  AppendNode(segmentHead, segmentTail, segment, [] { ++DrawnSegmentCount; });
}

bool FirstDrawnSegment(int32_t& resumeCount, Point2D& resumePoint, int32_t& bladePosition) {
  std::lock_guard<std::mutex> hold(LockXY);
  if (!segmentHead) return false;
  resumeCount = segmentHead->resumeCount;
  resumePoint = segmentHead->resumePoint;
  bladePosition = segmentHead->bladePosition;
  return true;
}

void FreeDrawnSegmentQueue() {
  DrawnSegment* list;
  {
    std::lock_guard<std::mutex> hold(LockXY);
    list = segmentHead;
    segmentHead = segmentTail = nullptr;
    DrawnSegmentCount = 0;
  }
  while (list) {
    DrawnSegment* next = list->next;
    FreeDrawnSegment(list);
    list = next;
  }
}

SegmentDrawer SetSegmentDrawer(SegmentDrawer drawer) {
  std::lock_guard<std::mutex> hold(hookLock);
  std::swap(segmentDrawer, drawer);
  return drawer;
}

bool AppendCanFrame(CanFrameNode* frame) {
  frame->next = nullptr;
  bool behindTail;
  {
    std::lock_guard<std::mutex> hold(LockXY);
    behindTail = canTailKept;
    if (canTail)
      canTail->next = frame;
    else
      canHead = frame;
    canTail = frame;
    canTailKept = true;
    QueuedValues += frame->length;
  }
  Notify();
  return behindTail;
}

void FreeCanFrameQueue() {
  std::lock_guard<std::mutex> hold(LockXY);
  while (canHead) {
    CanFrameNode* f = canHead;
    canHead = f->next;
    delete f;
  }
  canTail = nullptr;
  canTailKept = false;
}

void StartCommThreadRun() {
  JoinFinishedThread();
  // A stop set by any thread wakes the thread's waits on the queue.
  SetJobStateListener(&Notify);
  {
    std::lock_guard<std::mutex> hold(LockXY);
    ThreadRunning = 1;
  }
  StopWord = -1;
  MinBufferValue = -1;
  ExtraResultWord = -1;
  EndRequest = 0;
  terminateRequested = false;
  std::lock_guard<std::mutex> hold(threadLock);
  commThread = std::thread(Execute);
}

bool CommThreadExists() {
  std::lock_guard<std::mutex> hold(threadLock);
  return commThread.joinable();
}

void WaitForQueueRoom() {
  WaitOnQueue([] { return QueuedValues < QueueLimit || !ThreadRunning; });
}

void FinishCommThread() {
  EndRequest = 1;
  Notify();
  WaitOnQueue([] { return !ThreadRunning; });
  JoinFinishedThread();
  FreeSendQueue();
  FreeCanFrameQueue();
  QueuedValues = 0;
  EndRequest = 0;
}

CommRunStats LastCommRunStats() {
  std::lock_guard<std::mutex> hold(statsLock);
  return lastStats;
}

int ThreadMessageDlg(const std::string& text, int boxType, int buttons) {
  (void)boxType;
  int result = platform::mrNo;
  auto show = [&](const std::string& shown) {
    if (buttons == 3) {
      platform::ScreenPoint mouse = platform::MousePos();
      result = ShowMessageBox(shown, false, true, 6, mouse.y, mouse.x, true);
    } else if (buttons == 12) {
      result = InformationBox(shown, true);
    } else {
      ShowMsg(shown);
      result = platform::mrOk;
    }
  };
  if (platform::IsMainThread()) {
    show(text);
    return result;
  }
  // A worker never shows a window itself, whatever the plot window's flag says.
  if (!platform::RunInMainThreadWithin([&] { show(text + "+"); }, MainThreadCallTimeoutMs)) {
    SetJobStateWord(2);
    return platform::mrNo;
  }
  return result;
}

bool ThreadAskReal(const std::string& prompt, double& value) {
  bool ok = false;
  double v = value;
  if (!platform::RunInMainThreadWithin(
          [&] { ok = AskReal(prompt, "", 0, v, -1000000, 10000000, 8); },
          MainThreadCallTimeoutMs)) {
    SetJobStateWord(2);
    return false;
  }
  if (ok) value = v;
  return ok;
}

ProgressShower SetProgressShower(ProgressShower shower) {
  std::lock_guard<std::mutex> hold(hookLock);
  std::swap(progressShower, shower);
  return shower;
}

void SyncProgress(int mode, const std::string& caption, double fraction) {
  ProgressShower shower;
  {
    std::lock_guard<std::mutex> hold(hookLock);
    shower = progressShower;
  }
  if (!shower) return;
  platform::RunInMainThreadWithin([&] { shower(mode, caption, fraction); },
                                  MainThreadCallTimeoutMs);
}

void SpinDelayTimes(int n) {
  volatile int sink = 0;
  for (int i = 0; i < n * 1000; ++i)
    sink = sink + 1;
}
