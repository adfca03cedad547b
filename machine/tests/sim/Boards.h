#pragma once
// The simulated boards, one per family.
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "machine/tests/sim/BoardSim.h"
#include "machine/tests/sim/MotionDecoder.h"

namespace sim {

struct ChecksumCheck;

// What a board carried out, in order: the job bytes it ran (not those of a block it stopped
// in), and each axis it homed, after which the board stands at its home on that axis.
struct DoneRun {
  char homed = 0; // 'x', 'y' or 0 for job bytes
  std::vector<uint8_t> bytes;
};

// The old serial controller boards (types 11 to 16 and the other types without a board of
// their own): the connection script, then one status byte per block of the job stream, with
// the checksum after every 15 bytes checked.
class SerialBoardSim : public BoardSim {
public:
  using BoardSim::BoardSim;
  int major = 34, minor = 0;
  bool connectScript = true;
  uint8_t answerTo46 = 0; // non-zero: the board wrongly answers 46
  // Status byte per block in order (7 when the list is used up).
  std::vector<uint8_t> statuses;
  // The bytes the board saw after its ready byte (the configuration, then the stream).
  std::vector<uint8_t> stream;
  int blocks = 0;
  int checksumErrors = 0;
  // The size of the next block, when the test knows it (in order).
  void ExpectBlock(int entries);
  // Blocks found as the board's interpreter finds them (a motion block's end, its fillers, the
  // job's end code) instead of by size or a quiet line; `payload` is then everything after the
  // connection without its checksums.
  bool parseBlocks = false;
  std::vector<uint8_t> payload;
  // Set: a block that ends in a blade homing (0, 17 and its operand) is answered with these
  // bytes instead of a status; `statusReplies` off: the PC only talks to the board directly,
  // and the board answers nothing else.
  std::vector<uint8_t> bladeHomeReply;
  bool statusReplies = true;
  // Parsed mode: a status of 129 or more stops the board in its block; the report that
  // follows (status - 126 bytes: the stop code, further bytes, the blade position), and then
  // the board is connected again. The direct queries and homing are answered meanwhile.
  std::vector<uint8_t> stopReport;
  uint8_t stopButtonIdle = 1; // the stop-button reply while it is not pressed
  // The operator stops the job (the PC drops RTS) while the board runs this block, or the
  // job's closing fillers: the board waits for it there (`awaitingStop` meanwhile) and then
  // stops with `stopReport`; a block of fillers it answers as done first.
  int operatorStopBlock = -1;
  bool operatorStopAtEnd = false;
  std::atomic<bool> awaitingStop{false};
  // Parsed mode: the block (counted from 0) answered with these bytes instead of its status,
  // as line noise or a board out of step would answer it; the block is not done, and the
  // board then waits to be connected again.
  int strayAt = -1;
  std::vector<uint8_t> strayReply;
  int connections = 0;
  std::vector<DoneRun> done;
  // Everything the board ran, counted as its step counters count it.
  StepCounters counters;

protected:
  void Run() override;

private:
  bool Connect(ChecksumCheck& check);
  void RunSized(ChecksumCheck& check);
  // True when the board stopped and waits for the next connection.
  bool RunParsed(ChecksumCheck& check);
  std::mutex sizesLock_;
  std::deque<int> blockSizes_;
  bool probeTaken_ = false; // the next connection's probe byte was read already
};

// The connection of the cutter board (type 17) and the Plexo board (type 19): the opening
// bytes, the loader bytes, identification in application mode (an alt loader word other than
// 0) or loader mode, the firmware update with its group counts and verify, the ready byte
// 'c', and then whatever the PC sends (echoed on the Plexo board).
class UsbConnectSim : public BoardSim {
public:
  using BoardSim::BoardSim;
  bool plexo = false;
  // The alt loader word of each connection in turn; the last one repeats.
  std::vector<uint16_t> altWords{3};
  uint8_t fixed1 = 1, fixed2 = 0;
  uint16_t boardID = 7, oscillatorCount = 765, baudTime = 32;
  uint8_t scaleByte = 100;
  uint8_t runningTime[4] = {};
  uint8_t major = 1, minor = 6, third = 0;
  uint16_t imageSum = 0; // the sum the board reports for its program
  bool echoUpdate = false;
  int plantMismatchAtLine = -1; // 1-based line whose first verify byte is wrong
  // Set: the program written in an update is checked against it.
  const firmware::Skeleton* image = nullptr;

  int connections = 0, resets = 0;
  int decision = -1;                  // 0 identified, 1 update, 2 refused
  std::vector<uint8_t> lineCountWord; // the image size the PC told (high, low)
  std::vector<std::vector<uint8_t>> lines;
  std::vector<int> groupCounts; // the count sent after each group
  std::vector<uint8_t> closing;
  std::vector<uint8_t> after; // everything after the ready byte
  // Set: the cutter board's answer to each blade homing (0, 17 and its three operands).
  std::vector<uint8_t> bladeHomeReply;
  // The Plexo board answers the direct queries and homings before a job (the cutter board
  // always does).
  bool answerDirect = false;
  // What the board did (its jobs and homings), and its step counters over it.
  std::vector<DoneRun> done;
  StepCounters counters;

protected:
  void Run() override;
  bool RunUpdate();
  // The connection up to the ready byte 'c'; false when it ended before.
  bool Connect();
  // After a connection (or a job's end): the start-up bytes and direct commands, passed over
  // (echoed when `echoAll`) or answered, until the job's opening 0, 'C'. False when the line
  // ended, or when the PC said goodbye (0, 50; TakeSessionClosed then says so).
  bool SkipToJobStart(bool echoAll, bool afterConnect = true);
};

// The Plexo board (type 19): echoes every byte; frames of 127 data bytes, a flag and a
// 16-bit sum, answered by reply groups of four bytes.
class PlexoSim : public UsbConnectSim {
public:
  explicit PlexoSim(int comNumber) : UsbConnectSim(comNumber) {
    counters = StepCounters(false, true);
  }
  bool connectFirst = false; // the connection script of the Plexo board before the job
  std::vector<std::vector<uint8_t>> frames; // every good frame's 127 data bytes and flag
  // The number of good frames, for a test that watches the board while it runs.
  std::atomic<int> framesTaken{0};
  int badSums = 0;
  int finishedSegmentsPerFrame = 1;
  int stopWord = 128; // sent once a frame flagged last (or stop) has been accepted
  int resendsRequested = 0;
  uint8_t resendByte = 0; // the count of resends the stop reply gives
  // Bytes put on the line in front of the reply to the first good frame.
  std::vector<uint8_t> beforeFirstReply;
  // Frames of the job the board takes before it stops (-1: never): it answers the next frame
  // with its stop reply and `midJobStopWord`. The stop comes once: with the connection run
  // first the board is connected again and the next job runs to its end.
  int stopAfterFrames = -1;
  int midJobStopWord = 0x300;
  int stops = 0;
  // The operator's stop: the board holds its answer to the job's frame with this number (as
  // `stopAfterFrames` counts) until `stopPressed` says the plot window's Stop was pressed
  // (`awaitingStop` meanwhile, at most 10 s). The next frame must carry the stop flag; the
  // board answers it with its stop reply and `operatorStopWord` and waits to be connected
  // again. A stop that never comes is an error of the board.
  int operatorStopAfterFrames = -1;
  int operatorStopWord = 0x100;
  std::function<bool()> stopPressed;
  std::atomic<bool> awaitingStop{false};
  // Each accepted frame reports the motion blocks received whole so far instead of a number
  // of segments a frame; `done` then holds what the board did.
  bool countBlocks = false;

protected:
  void Run() override;
  // One job from its opening on; true when the board stopped and waits to be connected again.
  bool RunJob();
};

// The cutter board (type 17): with or without echo; frames of 127 data bytes and a 15-bit
// sum (bit 15 marks the first frame after a stop request), answered by one byte.
class CutterSim : public UsbConnectSim {
public:
  explicit CutterSim(int comNumber) : UsbConnectSim(comNumber) {
    counters = StepCounters(true, true, 360 * 350.0 / 27);
  }
  bool connectFirst = false; // the connection script of the cutter board before the job
  bool echo = false;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<int> sums;
  int badSums = 0;
  int stopWord = 128; // of the stop reply; a job resumed after a one-time stop ends with 128
  // Frames of the job after which the stop reply comes (-1: after the frame holding the final
  // fillers). With the connection run first, the stop comes once: the board is connected
  // again and the next job runs to its end.
  int stopAfterFrames = -1;
  int stops = 0;
  // The operator stops the job while the board runs this frame of the job: the board holds
  // its answer (`awaitingStop` meanwhile) until `stopPressed` holds. The frame the PC flags
  // with the stop request then gets the stop reply with `stopWord`, and the board is
  // connected again.
  int operatorStopFrame = -1;
  std::function<bool()> stopPressed;
  std::atomic<bool> awaitingStop{false};
  // Each accepted frame reports the motion blocks completed meanwhile (at most 7; the rest
  // with the stop reply) instead of one segment.
  bool countBlocks = false;

protected:
  void Run() override;
  // One job from its opening on; true when the board stopped and waits to be connected again.
  bool RunJob();
  bool heldForStop = false; // the answer was held for the operator's stop
};

// The USB-CAN adapter: the 'U','U',LF handshake, its type and version, the firmware update
// and, behind it, a PlexoCan board answering a job over CAN frames.
class AdapterSim : public BoardSim {
public:
  using BoardSim::BoardSim;
  uint8_t type = '2';
  uint8_t major = 1, minor = 5, third = 0;
  // The update: lines received (12 bytes each) and the program the adapter sends back.
  std::vector<std::vector<uint8_t>> lines;
  int plantMismatchAtLine = -1; // 1-based line whose first verify byte is wrong
  bool updated = false;
  // Set: the programs written into the adapter and into the board behind it are checked
  // against them.
  const firmware::Skeleton* image = nullptr;
  const firmware::Skeleton* canImage = nullptr;
  std::vector<uint8_t> modeBytes;
  // PlexoCan job: the CAN stream bytes received after the start frame.
  std::vector<uint8_t> canStream;
  int pauseAfterBytes = -1; // sends 127 once this many job bytes came, 128 after 50 ms
  bool jobOnly = false;     // the link is already up: the job's start frame comes first
  // Segments reported finished (identifier 10) once this many job bytes came, and at the end.
  int countAfterBytes = -1;
  uint16_t midCount = 0;
  int finalCount = 1; // -1: as many as the job's motion blocks
  // Line noise: these bytes go to the PC once this many job bytes came.
  int noiseAfterBytes = -1;
  std::vector<uint8_t> noise;
  uint16_t finalOwed = 0; // the stop frame's own count of finished segments
  int endStopWord = 128;  // the stop frame's word at the job's end
  // Set: each motion block received whole is reported finished at once (instead of the counts
  // above), and `done` holds what the board did.
  bool countBlocks = false;
  std::vector<DoneRun> done;
  // The motion blocks of the job after which the board stops with `midJobStopWord` (-1:
  // never). The stop comes once: the board is connected again and the next job runs to its
  // end.
  int stopAfterBlocks = -1;
  int midJobStopWord = 0x820;
  int stops = 0;
  // The operator's stop: once this many motion blocks are done the board waits until
  // `stopPressed` says the plot window's Stop was pressed (`awaitingStop` meanwhile, at most
  // 10 s), takes what the PC still sends without running it until the stop byte 17, and
  // answers that with its stop frame and `operatorStopWord`; then it waits to be connected
  // again. A stop byte that never comes is an error of the board.
  int operatorStopAfterBlocks = -1;
  int operatorStopWord = 0x100;
  std::function<bool()> stopPressed;
  std::atomic<bool> awaitingStop{false};
  // The PlexoCan board answers the limit queries and the axes' homing.
  bool answerHoming = false;
  int connections = 0;
  StepCounters counters{false, true};

  // A PlexoCan board behind the adapter that is connected (instead of running a job): what it
  // reports, and the word frames the PC wrote back in write mode.
  bool plexoCanBoard = false;
  uint8_t boardKind = 98; // 98 plotter, 99 digitiser
  uint8_t generation = 3;
  std::vector<uint16_t> signature{9, 2, 3, 4, 5, 6};
  std::vector<uint16_t> boardVersion{1, 4, 0};
  std::vector<uint16_t> calibration = std::vector<uint16_t>(15, 0); // five values, three words each
  std::vector<uint16_t> dataWords = std::vector<uint16_t>(20, 0);
  // A digitiser board (boardKind 99) instead: the words it answers the settings frame with.
  bool digitiser = false;
  std::vector<uint16_t> digitiserWords = std::vector<uint16_t>(21, 0);
  std::vector<uint16_t> written; // the word frames of a write
  std::vector<uint8_t> commands; // the command frames' bytes after the board's report
  // The firmware update of the board behind the adapter: the lines it received (12 bytes
  // each), a planted verify mismatch, and the closing frames' values when it succeeded.
  std::vector<std::vector<uint8_t>> canLines;
  int plantCanMismatchAtLine = -1; // 1-based line whose first verify byte is wrong
  bool canUpdated = false;
  std::vector<uint16_t> canClosing;

protected:
  void Run() override;
  // The adapter's handshake and update; true when the PlexoCan board behind it is to be served
  // next. Without that board the adapter's own job runs in it.
  bool Connect();
  void RunJob();
  // True when the board stopped mid-job and waits to be connected again.
  bool RunJobFrames();
  // The operator's stop after the motion blocks of `data` up to `doneTo`; true when the board
  // stopped and waits to be connected again.
  bool AwaitOperatorStop(const std::vector<uint8_t>& data, size_t doneTo);
  bool RunPlexoCan();
  bool AnswerHoming(const std::vector<uint8_t>& got, std::vector<uint8_t>& homing);
  bool RunCanUpdate(uint8_t dataId, bool closingWords);
  // The connected digitiser's session after its settings words; by default it waits for the
  // end of the session.
  virtual void RunDigitiser();
};

} // namespace sim
