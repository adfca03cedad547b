#pragma once
// The communication thread and its queues. While a job runs one worker thread is the only
// code that talks to the machine: the drivers append send blocks (or CAN frames) and trace
// nodes; the thread writes the blocks in the framing of the board, reads the replies, retires
// trace nodes as the board reports them done and records how the job ended.
//
// Appends and removals of all three queues, and the clearing of the thread-running flag,
// happen under one lock; flags and counts are atomic; a producer that must wait for the
// thread waits on a condition variable, never on a bare spin.
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Globals.h" // OperatorStopRequest, the job state word
#include "core/maths.h"

// One block of the job stream: `count` 16-bit entries, high byte a tag that only the PlexoCan
// loop reads (non-zero opens a CAN frame), low byte the byte on the wire.
struct SendBlock {
  SendBlock* next = nullptr;
  int32_t byteSize = 0; // count * 2 + 20
  int32_t count = 0;
  int32_t firstChecksum = 0;
  // The drawn segments queued when the block was closed (TracesQueued): a board that has
  // taken this block whole can have finished at most that many.
  int32_t tracesThrough = 0;
  std::vector<uint16_t> entries;
};

struct TracePoint {
  double x = 0, y = 0;
  TracePoint* next = nullptr;
};

// A drawn polyline waiting for the board to report it done.
struct DrawnSegment {
  int32_t resumeCount = 0;
  Point2D resumePoint;
  int32_t bladePosition = 0;
  TracePoint* points = nullptr;
  int32_t toolState = 0; // 0 up, 1 pen down, 2 knife down
  DrawnSegment* next = nullptr;
};
void FreeDrawnSegment(DrawnSegment*& segment);

// A frame for the carriage drives.
struct CanFrameNode {
  CanFrameNode* next = nullptr;
  uint8_t length = 0; // data bytes, at most 8
  uint8_t identifier = 0;
  uint8_t data[8] = {};
};

// The run state shared by the producers, the thread and the plot window.
extern std::atomic<uint8_t> ThreadRunning; // 1 from the start of the thread to its last step
extern std::atomic<uint8_t> PlotRunning;   // the plot window's worker runs
extern std::atomic<uint8_t> EndRequest;    // the last block of the job is queued
extern std::atomic<int32_t> QueuedValues;  // entries (CAN: bytes) queued, not yet freed
extern std::atomic<int32_t> StopWord;
extern std::atomic<int32_t> MinBufferValue;
extern std::atomic<int32_t> ExtraResultWord;
extern std::atomic<int32_t> DrawnSegmentCount;
extern std::atomic<int32_t> ExpectedDriveMask;
// The status byte with which a serial board stopped the job that no status code names (line
// noise, a board out of step), or its end of the job (6) while more was queued; -1 when none
// came. The producer reports it and resumes.
extern std::atomic<int32_t> UnexpectedStatus;

// The send queue. The entries of a block were counted in the queued values as they were
// staged; the thread subtracts a block's count when it frees it.
void AppendSendBlock(SendBlock* block);
bool SendQueueEmpty();
// Frees every queued block and zeroes the queued count.
void FreeSendQueue();
// Number of blocks queued (tests and diagnostics).
int SendQueueLength();
void ForEachQueuedBlock(const std::function<void(const SendBlock&)>& visit);

// The trace queue.
void AppendDrawnSegment(DrawnSegment* segment);
void FreeDrawnSegmentQueue();
// Drawn segments appended and retired since the trace queue was last freed.
int32_t TracesQueued();
int32_t TracesRetired();
// What a job did, over all its lists and runs since ResetJobRecord: the length (mm) of the
// traces of a tool state (1 pen, 2 knife) the board reported done, and how the board last
// stopped it unless the job went on after: by the operator (its stop button, a key, the PC's
// stop) or by a fault of the board or the link.
double DoneTraceLength(int toolState);
enum BoardStop : int32_t { BoardRanOn = 0, BoardStoppedByOperator = 1, BoardStoppedByFault = 2 };
extern std::atomic<int32_t> LastBoardStop;
void ResetJobRecord();
// What the board is told once a job's work is done (its temperature asked, goodbye said) is no
// part of the job: a board lost meanwhile is said, and leaves the job ended as it was.
class JobEndKept {
public:
  JobEndKept();
  ~JobEndKept();
  JobEndKept(const JobEndKept&) = delete;
  JobEndKept& operator=(const JobEndKept&) = delete;

private:
  int32_t stop_;
  uint16_t state_;
};
// Traces with the pen or knife down that were given up without the board reporting them done,
// since the job began or last went on after a stop: cloth the job did not cut.
int32_t UncutTraces();
// A trace with the pen or knife down is still queued, not reported done: freeing the queue now
// would count it uncut.
bool ToolTracesQueued();
// The job goes on after a stop from its first unfinished trace: what was given up will be
// sent again. Called once the traces of the stopped run have been freed.
void NoteJobGoesOn();
// The stop word of a link that was lost (the port failed or the board fell silent); the
// thread has said so when it set it.
constexpr int32_t LinkLostStopWord = 65536;
// What the operator reads when the board is lost.
inline constexpr char LostBoardText[] =
    "The machine does not answer: the connection to it was lost. Check its cable and that it "
    "is switched on.";
// What the operator reads when a board ended the job as done without reporting every block it
// was sent (its reports garbled on the line).
inline constexpr char UnreportedJobText[] =
    "The machine ended the job without reporting all of it done: what it did not report may "
    "not be cut.";
// The resume information of the first segment not yet retired; false when none is left.
bool FirstDrawnSegment(int32_t& resumeCount, Point2D& resumePoint, int32_t& bladePosition);
// Draws a trace on the nesting view: `pending` while the board has not reported it. The
// nesting window installs it; without one nothing is drawn.
using SegmentDrawer = std::function<void(const DrawnSegment& segment, bool pending)>;
SegmentDrawer SetSegmentDrawer(SegmentDrawer drawer);

// The carriage drives' frame queue. The thread unlinks what it has sent, so an empty queue
// mid-run is normal; the producer's tail stays until the queue is freed (FreeCanFrameQueue, the
// producer's end of a run or the link reset). AppendCanFrame returns true when the frame went
// behind that tail, false when it began the queue.
bool AppendCanFrame(CanFrameNode* frame);
void FreeCanFrameQueue();
// Each drive's temperature (degrees C, index = drive 1..8) from its status frame in the last
// run; TemperatureNotReported when the drive sent none in it.
constexpr int32_t TemperatureNotReported = INT32_MIN;
extern std::atomic<int32_t> CarrDriveTemperature[10];

// The producer side. StartCommThreadRun starts the thread (thread-running flag set first);
// WaitForQueueRoom waits while more than 1,000,000 values are queued and the thread runs;
// FinishCommThread sets the end request, waits until the thread has stopped and joins it,
// then frees what is left and zeroes the counts.
constexpr int32_t QueueLimit = 1000000;
void StartCommThreadRun();
bool CommThreadExists();
void WaitForQueueRoom();
void FinishCommThread();

// Statistics of the last run (also added to the counters of the preference record).
struct CommRunStats {
  int resends = 0;
  int successfulResends = 0;
  int segmentsRetired = 0;
};
CommRunStats LastCommRunStats();

// Messages from any thread: on the main thread the box is shown at once; from a worker it is
// shown on the main thread and the worker waits. Box types 2 information, 0 warning; buttons
// 4 OK, 3 Yes/No, 12 OK/Cancel; results 1 OK, 6 Yes, 7 No. A main thread that does not take
// the box up within the time-out gives No, and stops the job.
int ThreadMessageDlg(const std::string& text, int boxType = 2, int buttons = 4);
// A fault of the link told to the operator in words; the link's own code for it (the step that
// met it, the bytes it read) is for service staff and follows on a line of its own only with
// diagnostics on.
void SayInWords(const std::string& words, const std::string& code);
// What the operator reads when the board does not take up a job it is sent, and when it
// answers the job's start with something else.
inline constexpr char NoJobStartText[] =
    "The machine did not answer when the job was to start. Check its cable and that it is "
    "switched on.";
inline constexpr char OddJobStartText[] =
    "The machine answered the start of the job with something it does not send: the line may "
    "be disturbed. Check the cable.";
// While one lives, information boxes (OK only) of ThreadMessageDlg are not shown: a board
// lost mid-job is tried again once the operator has been told it was lost, and what its
// connection says of failing again would only repeat that. Questions are still asked.
class QuietInformation {
public:
  QuietInformation();
  ~QuietInformation();
  QuietInformation(const QuietInformation&) = delete;
  QuietInformation& operator=(const QuietInformation&) = delete;
};
// True while a QuietInformation lives: a lost board is being tried again, and a connection
// that fails says nothing and asks for no other port (the operator is asked to go on instead).
bool InformationQuiet();
// Number entry from any thread; true on OK.
bool ThreadAskReal(const std::string& prompt, double& value);
// The progress form from any thread: mode 0 show, 1 caption and bar, 2 bar, other close.
void SyncProgress(int mode, const std::string& caption, double fraction);
// The form behind SyncProgress; the program installs the real one.
using ProgressShower = std::function<void(int mode, const std::string& caption, double fraction)>;
ProgressShower SetProgressShower(ProgressShower shower);
// How long a worker waits for the main thread to take up a call, in milliseconds.
extern int MainThreadCallTimeoutMs;

// The short pause of the send loops and the status window's questions: n thousand empty
// iterations on the machines the system was made for, taken as n microseconds on the clock.
void SpinDelayTimes(int n);
