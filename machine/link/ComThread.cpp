/*
 * Feeds a job to the board from a worker thread. Producers append send blocks, CAN frames and
 * drawn traces to three linked queues guarded by LockXY; the thread runs the protocol loop of the
 * current machine type, and the commloop helpers give such a loop its timed reads, queue walking
 * and trace retirement. A run goes from StartCommThreadRun, through appends paced by
 * WaitForQueueRoom, to FinishCommThread, which waits until EndOfLoop has cleared ThreadRunning and
 * then joins the thread. Stop state and results pass between the two sides in atomics, while
 * windows and drawing are handed to the main thread with a time limit.
 */
#include "machine/link/ComThread.h"

#include <chrono>
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/ThreadLoops.h"
#include "platform/clock/Clock.h"
#include "platform/ui/MainThreadWait.h"
#include "platform/ui/Ui.h"

std::atomic<uint8_t> ThreadRunning{0};
std::atomic<uint8_t> PlotRunning{0};
// Tells the waits for more queue entries that the producer is done: WaitForSuccessor then answers
// nullptr at the end of the queue instead of waiting on.
std::atomic<uint8_t> EndRequest{0};
// One count shared by send blocks and CAN frames; WaitForQueueRoom compares it with QueueLimit.
std::atomic<int32_t> QueuedValues{0};
// -1 means no stop was reported in this run; ReadStopWord stores the board's word, and a lost link
// stores LinkLostStopWord.
std::atomic<int32_t> StopWord{-1};
std::atomic<int32_t> MinBufferValue{-1};
std::atomic<int32_t> ExtraResultWord{-1};
std::atomic<int32_t> DrawnSegmentCount{0};
std::atomic<int32_t> ExpectedDriveMask{0};
std::atomic<int32_t> UnexpectedStatus{-1};
std::atomic<int32_t> LastBoardStop{BoardRanOn};
std::atomic<int32_t> CarrDriveTemperature[10] = {
    TemperatureNotReported, TemperatureNotReported, TemperatureNotReported, TemperatureNotReported,
    TemperatureNotReported, TemperatureNotReported, TemperatureNotReported, TemperatureNotReported,
    TemperatureNotReported, TemperatureNotReported};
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
// 1 while the front trace is marked pending; DrawHead passes it to the drawer, so the same trace
// can be drawn once as pending and again as finished.
std::atomic<uint8_t> segmentPending{0};
// Running total since the trace queue was last freed; unlike DrawnSegmentCount it does not fall
// when a trace is retired.
std::atomic<int32_t> tracesQueued{0};
std::atomic<int32_t> tracesRetired{0};
std::atomic<double> doneTraceLength[3] = {}; // by tool state
std::atomic<int32_t> uncutTraces{0};
CommRunStats lastStats;
std::mutex statsLock;

SegmentDrawer segmentDrawer;
ProgressShower progressShower;
std::mutex hookLock;

void Notify() {
  queueChanged.notify_all();
}

// ---- the drawn trace ----------------------------------------------------------------------

void DrawHead() {
  // The hook is copied and both locks are released before the main thread is asked to draw. The
  // main thread takes LockXY itself in the queue functions, so holding it here would leave the two
  // waiting for each other until the time-out.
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
  // Traces with no points or with tool state 0 are retired like the others but not drawn.
  if (!head || !head->points || head->toolState == 0) return;
  bool pending = segmentPending != 0;
  platform::RunInMainThreadWithin([&] { drawer(*head, pending); }, MainThreadCallTimeoutMs);
}

// While the job's last block is not yet queued, waits a moment for the producer to add to the
// queue (`added` is read under the lock); true when the producer is still to come, so the
// caller goes on waiting rather than taking the board's silence as a lost link.
bool WaitForProducer(const std::function<bool()>& added) {
  std::unique_lock<std::mutex> hold(LockXY);
  if (EndRequest || terminateRequested) return false;
  // The wait is cut at 20 ms, and true is returned whether or not something was added; the caller
  // must look at the queue again.
  if (!added()) queueChanged.wait_for(hold, std::chrono::milliseconds(20));
  return true;
}

} // namespace

namespace commloop {

bool TerminateRequested() {
  return terminateRequested;
}

// ---- reads and writes of the thread ------------------------------------------------------

bool ThreadReadByte(uint8_t& value, int hundredths, bool endOnStop) {
  // Waiting input is tested first, so bytes that arrived before a hang-up are still delivered.
  // With endOnStop, job state 2 ends the wait early.
  SerialPort* port = ComHandle();
  if (!port) return false;
  const int64_t start = platform::ClockHundredths();
  while (port->InputCount() < 1) {
    if (platform::ClockHundredths() - start > hundredths || ReplyNeverComes(*port)) return false;
    if (endOnStop && JobStateWord() == 2) return false;
    // The wake-up time is the first hundredth at which the time-out test holds: from start 1000
    // with a limit of 50, 1050 is still within the limit and 1051 is past it.
    LineWait(start + hundredths + 1);
  }
  return port->Read(&value, 1) == 1;
}

bool ThreadWrite(const uint8_t* bytes, int n) {
  SerialPort* port = ComHandle();
  return port && port->Write(bytes, n) == n;
}

// Button code 4 takes the plain message path of ThreadMessageDlg, so these texts are suppressed
// while a QuietInformation object exists.
void ThreadMessage(const std::string& text) {
  ThreadMessageDlg(text, 2, 4);
}

void DiagMessage(const std::string& text) {
  if (DebugOn()) ThreadMessage(text);
}

// The low byte comes first: 0x34 then 0x12 gives 0x1234. Each byte has its own time-out, so the
// call can last about twice `hundredths`, and a job stop does not cut it short. On failure `word`
// is left unchanged.
bool ReadWord(int32_t& word, int hundredths) {
  uint8_t lo = 0, hi = 0;
  if (!ThreadReadByte(lo, hundredths, false) || !ThreadReadByte(hi, hundredths, false))
    return false;
  word = lo | hi << 8;
  return true;
}

// Silence after a stop is expected and gives no message. Otherwise the link is marked lost, but
// the job state is left for EndOfLoop to set.
bool BoardReply(uint8_t& b, int hundredths, const char* silentText) {
  if (ThreadReadByte(b, hundredths)) return true;
  if (JobStateWord() != 2) {
    ThreadMessage(silentText);
    StopWord = LinkLostStopWord;
  }
  return false;
}

bool ReadStopWord() {
  int32_t word = 0;
  if (!ReadWord(word, 100)) {
    // The board began its stop and never said how it stopped: the job did not end.
    ThreadMessage("UNRECOVERABLE COMMUNICATION ERROR");
    StopWord = LinkLostStopWord;
    SetJobStateWord(2);
    return false;
  }
  // 128 is the one word that does not stop the job: it is stored as 0 and the job state stays as
  // it was. Any other word is stored unchanged and sets state 2.
  StopWord = word == 128 ? 0 : word;
  if (word != 128) SetJobStateWord(2);
  return true;
}

// ---- trace retirement ----------------------------------------------------------------------

void MarkHeadPending() {
  segmentPending = 1;
  DrawHead();
}

void RetireOneSegment(CommRunStats& stats) {
  // The pending mark is cleared before drawing, so the trace is redrawn as finished while it is
  // still the queue's head; only then is it unlinked.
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
      ++tracesRetired;
    }
  }
  if (head) {
    if (head->toolState == 1 || head->toolState == 2) {
      // The length is the sum of the straight pieces: points (0,0), (3,4), (3,10) add 5 + 6 = 11.
      // It is measured before the points are freed.
      double length = 0;
      for (TracePoint* p = head->points; p && p->next; p = p->next)
        length += std::hypot(p->next->x - p->x, p->next->y - p->y);
      std::atomic<double>& done = doneTraceLength[head->toolState];
      done = done + length; // only the thread retires
    }
    FreeDrawnSegment(head);
    ++stats.segmentsRetired;
  }
  Notify();
}

// Stops at whichever comes first: nothing owed, an empty queue, or `through` traces retired in
// total. With owed 3, 4 already retired and through 6, two are retired and owed stays 1 for a
// later call.
void RetireOwed(int& owed, CommRunStats& stats, int32_t through) {
  while (owed > 0 && DrawnSegmentCount > 0 && tracesRetired < through) {
    RetireOneSegment(stats);
    --owed;
  }
}

// ---- queue walking -------------------------------------------------------------------------

SendBlock* Head() {
  std::lock_guard<std::mutex> hold(LockXY);
  return sendHead;
}

// `block` must not be null and must still be queued. The link is read under the lock because
// AppendNode writes it there.
SendBlock* NextOf(SendBlock* block) {
  std::lock_guard<std::mutex> hold(LockXY);
  return block->next;
}

// Frees from the front up to but not including `keep`; nullptr, or a block that is not in the
// queue, empties it. Nodes are unlinked under the lock and deleted after it, and the final Notify
// wakes a producer waiting for room.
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

SendBlock* WaitForSuccessor(SendBlock* block) {
  std::unique_lock<std::mutex> hold(LockXY);
  for (;;) {
    // The link is tested before the stop flags, so a block already queued is still returned after
    // EndRequest. nullptr means that no successor will be waited for.
    if (block->next) return block->next;
    if (EndRequest || terminateRequested || JobStateWord() == 2) return nullptr;
    // EndRequest is set without LockXY, so its notification can fall between the test above and
    // this wait; the 20 ms limit bounds the delay that causes.
    queueChanged.wait_for(hold, std::chrono::milliseconds(20));
  }
}

CanFrameNode* CanHead() {
  std::lock_guard<std::mutex> hold(LockXY);
  return canHead;
}

// `head` must be the present front of the queue, since its successor becomes the new front.
// canTailKept stays set, so AppendCanFrame goes on reporting that a frame came before.
void RemoveCanHead(CanFrameNode* head) {
  {
    std::lock_guard<std::mutex> hold(LockXY);
    canHead = head->next;
    if (!canHead) canTail = nullptr;
    QueuedValues -= head->length;
  }
  delete head;
  Notify();
}

// ---- the USB-CAN adapter's frames --------------------------------------------------------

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

// True means that input was waiting, not that a frame was understood: an unreadable one comes back
// with count 0 and an empty frame. lastHeard is renewed in both cases, because any byte shows that
// the link is alive.
bool AdapterFrameIn(int& count, std::vector<uint8_t>& frame, int64_t& lastHeard,
                    bool reportUnreadable) {
  SerialPort* port = ComHandle();
  if (!port || port->InputCount() <= 0) return false;
  lastHeard = platform::ClockHundredths();
  if (!ReadCanFrame(count, frame, 100)) {
    if (reportUnreadable) ThreadMessage("NOT read CAN ");
    frame.clear();
    count = 0;
  }
  return true;
}

// Called when nothing came from the board; true tells the loop to go on. While the producer still
// owes data lastHeard is moved forward, so the board's silence is measured only from when the
// producer no longer holds things up. With `after` null it is the CAN queue that is watched.
bool QuietPass(bool producerOwes, SendBlock* after, bool stopPassed, int64_t& lastHeard,
               const char* silentText) {
  // Read under the lock: the producer links what it adds there.
  auto added = [after] { return after ? after->next != nullptr : canHead != nullptr; };
  if (producerOwes && JobStateWord() != 2 && WaitForProducer(added)) {
    lastHeard = platform::ClockHundredths();
    return true;
  }
  SerialPort* port = ComHandle();
  // 12000 hundredths are 120 seconds of silence. The LineWait below aims at 12001, the first
  // moment at which this test is true.
  if (platform::ClockHundredths() - lastHeard > 12000 || (port && ReplyNeverComes(*port))) {
    ThreadMessage(silentText);
    StopWord = LinkLostStopWord;
    SetJobStateWord(2);
    return false;
  }
  // A stopped job ends the loop here unless the caller says through stopPassed that it still has
  // to wait.
  if (JobStateWord() == 2 && !stopPassed) return false;
  LineWait(lastHeard + 12001);
  return true;
}

void EndOfLoop(int owed, CommRunStats& stats, int32_t through) {
  // A lost link ends the job: nothing more can reach the board, and a new run started for
  // what the producer queues next would only fail again with the same message.
  if (StopWord == LinkLostStopWord) {
    LastBoardStop = BoardStoppedByFault;
    SetJobStateWord(2);
  }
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
  RetireOwed(owed, stats, through);
  // Both service counters of resends take the run's.
  BoardResendCount.set(static_cast<uint16_t>(BoardResendCount.get() + stats.resends));
  // The sum is cut to 16 bits and wraps: 65530 plus 10 resends is stored as 4.
  ResendCount.set(static_cast<uint16_t>(ResendCount.get() + stats.resends));
  ResendSuccessfulCount.set(
      static_cast<uint16_t>(ResendSuccessfulCount.get() + stats.successfulResends));
  {
    std::lock_guard<std::mutex> hold(statsLock);
    lastStats = stats;
  }
  {
    // Clearing the flag comes last: FinishCommThread takes it as the sign that the queues are
    // emptied and the statistics stored. Doing it under LockXY keeps a waiter from missing it
    // between its test and its sleep.
    std::lock_guard<std::mutex> hold(LockXY);
    ThreadRunning = 0;
  }
  Notify();
}

} // namespace commloop

namespace {

void Execute() {
  switch (CurrentMachine()) {
  case MachineKind::Plexo:
    PlexoLoop();
    break;
  case MachineKind::PlexoCan:
    PlexoCanLoop();
    break;
  case MachineKind::Plot2:
  case MachineKind::Cut2:
    CarrLoop();
    break;
  case MachineKind::CutterMkIII:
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
  if (platform::IsMainThread()) {
    platform::WaitServingMainThread([&] {
      std::lock_guard<std::mutex> hold(LockXY);
      return done();
    });
    return;
  }
  std::unique_lock<std::mutex> hold(LockXY);
  while (!queueChanged.wait_for(hold, std::chrono::milliseconds(5), done)) {
  }
}

// Appends to one of the three queues under the lock; `counted` keeps its count with it.
template <class Node, class Counted>
void AppendNode(Node*& head, Node*& tail, Node* node, Counted counted) {
  // The queue owns the node from here on and later frees it with delete. Link and count change
  // under one lock, so whoever holds the lock sees them agree.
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

// Blocks until the thread function has returned, with threadLock held throughout; does nothing
// when no thread was started or it was joined already.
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

// QueuedValues is not raised here, though FreeBlocksBefore subtracts the block's count; the caller
// keeps that side of the balance.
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

// `visit` runs under LockXY: it must be brief and must not call back into the queue functions.
void ForEachQueuedBlock(const std::function<void(const SendBlock&)>& visit) {
  std::lock_guard<std::mutex> hold(LockXY);
  for (SendBlock* b = sendHead; b; b = b->next)
    visit(*b);
}

// Zeroing the shared count also drops the share of any CAN frames still queued.
void FreeSendQueue() {
  commloop::FreeBlocksBefore(nullptr);
  QueuedValues = 0;
}

void AppendDrawnSegment(DrawnSegment* segment) {
  AppendNode(segmentHead, segmentTail, segment, [] {
    ++DrawnSegmentCount;
    ++tracesQueued;
  });
}

int32_t TracesQueued() {
  return tracesQueued;
}

int32_t TracesRetired() {
  return tracesRetired;
}

double DoneTraceLength(int toolState) {
  return toolState == 1 || toolState == 2 ? doneTraceLength[toolState].load() : 0;
}

// Unlike NoteJobGoesOn, this also zeroes the finished lengths.
void ResetJobRecord() {
  for (auto& done : doneTraceLength)
    done = 0;
  LastBoardStop = BoardRanOn;
  uncutTraces = 0;
}

// Remembers the board's stop and the job state, and the destructor puts both back, overwriting
// whatever was set during the object's lifetime.
JobEndKept::JobEndKept() : stop_(LastBoardStop), state_(JobStateWord()) {}

JobEndKept::~JobEndKept() {
  LastBoardStop = stop_;
  SetJobStateWord(state_);
}

int32_t UncutTraces() {
  return uncutTraces;
}

bool ToolTracesQueued() {
  std::lock_guard<std::mutex> hold(LockXY);
  for (const DrawnSegment* s = segmentHead; s; s = s->next)
    if (s->points && (s->toolState == 1 || s->toolState == 2)) return true;
  return false;
}

void NoteJobGoesOn() {
  LastBoardStop = BoardRanOn;
  uncutTraces = 0;
}

// The front is the oldest trace not yet retired, so its values tell where to resume. With an empty
// queue the three outputs are left untouched.
bool FirstDrawnSegment(int32_t& resumeCount, Point2D& resumePoint, int32_t& bladePosition) {
  std::lock_guard<std::mutex> hold(LockXY);
  if (!segmentHead) return false;
  resumeCount = segmentHead->resumeCount;
  resumePoint = segmentHead->resumePoint;
  bladePosition = segmentHead->bladePosition;
  return true;
}

// The list is detached under the lock and freed outside it. Both trace totals restart at 0, so a
// `through` value taken earlier no longer fits. Traces of tool state 1 or 2 that have points are
// added to uncutTraces, which accumulates over calls until it is reset.
void FreeDrawnSegmentQueue() {
  DrawnSegment* list;
  {
    std::lock_guard<std::mutex> hold(LockXY);
    list = segmentHead;
    segmentHead = segmentTail = nullptr;
    DrawnSegmentCount = 0;
    tracesQueued = 0;
    tracesRetired = 0;
  }
  while (list) {
    DrawnSegment* next = list->next;
    if (list->points && (list->toolState == 1 || list->toolState == 2)) ++uncutTraces;
    FreeDrawnSegment(list);
    list = next;
  }
}

SegmentDrawer SetSegmentDrawer(SegmentDrawer drawer) {
  std::lock_guard<std::mutex> hold(hookLock);
  std::swap(segmentDrawer, drawer);
  return drawer;
}

// Returns whether another frame was queued since FreeCanFrameQueue last ran: the first append
// answers false and the second true, even if the first frame has been sent and removed meanwhile.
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

// Leaves QueuedValues alone; FinishCommThread resets it after this call.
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
  // The previous thread must be joined first, because assigning to a std::thread that is still
  // joinable terminates the program.
  JoinFinishedThread();
  // A stop set by any thread wakes the thread's waits on the queue.
  SetJobStateListener(&Notify);
  {
    // The flag is raised before the thread exists; otherwise a producer calling WaitForQueueRoom
    // straight away could take the run for finished.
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

// Also returns when the thread has ended, so room is not guaranteed. The limit is tested before
// the append, which may therefore carry the count past it.
void WaitForQueueRoom() {
  WaitOnQueue([] { return QueuedValues < QueueLimit || !ThreadRunning; });
}

void FinishCommThread() {
  // The wait for the flag comes before the join because a main thread serves the worker's calls
  // only during the former. What is left in the send and CAN queues is freed; the drawn traces are
  // kept.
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

namespace {
// A counter rather than a flag, so QuietInformation objects can nest: messages return when the
// last one is destroyed.
std::atomic<int> quietInformation{0};
} // namespace

QuietInformation::QuietInformation() {
  ++quietInformation;
}

QuietInformation::~QuietInformation() {
  --quietInformation;
}

bool InformationQuiet() {
  return quietInformation > 0;
}

int ThreadMessageDlg(const std::string& text, int boxType, int buttons) {
  (void)boxType;
  // Button codes 3 and 12 are shown even in quiet mode, since their result comes from the box; the
  // others are answered as OK.
  if (quietInformation > 0 && buttons != 3 && buttons != 12) return platform::mrOk;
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
  if (!platform::RunInMainThreadWithin([&] { show(text); }, MainThreadCallTimeoutMs)) {
    SetJobStateWord(2);
    return platform::mrNo;
  }
  return result;
}

void SayInWords(const std::string& words, const std::string& code) {
  ThreadMessageDlg(DebugOn() ? words + "\n" + code : words);
}

// The dialog works on a copy, so `value` changes only when an answer is accepted. A time-out also
// stops the job.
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
  // The hook is copied so that hookLock is free during the call; a shower that replaces itself
  // would otherwise deadlock.
  ProgressShower shower;
  {
    std::lock_guard<std::mutex> hold(hookLock);
    shower = progressShower;
  }
  if (!shower) return;
  platform::RunInMainThreadWithin([&] { shower(mode, caption, fraction); },
                                  MainThreadCallTimeoutMs);
}

// `n` is a pause in microseconds.
void SpinDelayTimes(int n) {
  platform::PauseMicroseconds(n);
}
