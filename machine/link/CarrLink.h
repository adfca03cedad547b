#pragma once
// The messages between the PC and the drive cards of the carriage-drive machines (types 23
// and 24), behind the USB-CAN adapter: the byte encodings, the motion stream that is cut into
// CAN frames and handed to the communication thread, and the direct commands (homing, limit
// queries, drive configuration, tool commands outside a job) written to the port at once.
// Nothing is written, queued or read while the screen-only flag is on.
#include <cstdint>
#include <string>
#include <vector>

// Bus identifiers of the PC.
constexpr uint8_t CarrStreamId = 42; // motion and tool commands
constexpr uint8_t CarrBusId = 30;    // limit query, encoder query, finish
constexpr uint8_t CarrConfigId = 31; // drive configuration

// The encodings. Signed values are sign and magnitude; words go high byte first.
uint16_t CarrSignedWordOf(int32_t value);
uint8_t CarrSignedByteOf(int32_t value);
uint16_t CarrClampedWordOf(int64_t value); // 1..65,535

// The CAN buffer of the motion stream: one for the whole program.
struct CarrCanBuffer {
  uint8_t data[8] = {};
  uint8_t count = 0;
};
extern CarrCanBuffer CanBuffer;

// Direct writes. A write that fails loses the drives: the job stops as failed with
// `LostBoardText` ("1 in carrWrite : " and the byte is a diagnostic), said once until the link
// is reset for the next connection (ClearCarrLinkLost).
void carrWrite(uint8_t b);
// The link was lost and that has been said (by a failed write or by the communication thread).
void NoteCarrLinkLost();
void ClearCarrLinkLost();
// True when the drives cannot be reached: a write to them failed, the communication thread
// found the link lost, or the port hung up (a read that fails on it fails for good). The job is
// stopped with the lost link's stop word, and the operator told once.
bool CarrDrivesLost();
void carrWriteWord(int32_t value);
void carrWriteAbsWord(int32_t value);
void carrWriteSignedWord(int32_t value);
void carrWriteClampedWord(int64_t value, bool toBuffer);

// Appends to the motion stream; a full buffer is flushed into a frame before the next byte.
void CanBufferAddByte(uint8_t b);
void CanBufferAddWord(int32_t value);
void CanBufferAddSignedWord(int32_t value);
void CanBufferAddSignedByte(int32_t value);
// Queues the buffer as one frame for the communication thread, waits while the queue is
// over its limit and starts the thread once more than 100 bytes wait.
void FlushCanSid();
void FreeCanQueue();
void StartCarrCommThread();

// The command-sequence brackets, written directly.
void CarrBeginCommands();
void CarrEndCommands();

// Tool commands with the pen or knife delay of the fabric record: into the motion stream
// (toBuffer) or as a direct frame. The down commands do nothing once the job is stopped; the
// tool flags follow also without hardware.
extern uint8_t CarrPenIsDown;
extern uint8_t CarrKnifeIsDown;
void CarrPenDown(bool toBuffer);
void CarrPenUp(bool toBuffer);
void CarrKnifeDown(bool toBuffer);
void CarrKnifeUp(bool toBuffer);

// The axes of the drive cards (1 cross axis Y, 2 long axis X, 3 head rotation, 4, 5) and
// their configuration parameters.
struct CarrAxisConfig {
  bool present = false;
  uint8_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
  uint16_t p5 = 0;
  double p6 = 0;
};
constexpr int CarrLastAxis = 5;
extern CarrAxisConfig CarrAxes[CarrLastAxis + 1]; // index = axis number, 0 unused
// Sum of 2^axis over the present axes.
int32_t CarrExpectedDriveMask();
// The configuration frames sent after every connect.
void SendCarrConfiguration();

// The largest homing travel the 24-bit operand holds.
constexpr int64_t CarrMaxHomingTravel = (int64_t(1) << 24) - 1;
// The homing command of one axis (two direct frames). Refuses a travel that does not fit in
// 24 bits (or is negative) instead of sending it wrapped.
bool SendCarrHomeCommand(int axis, int64_t travel);

// One reply frame of the adapter: count, then identifier and data, read within `hundredths`
// for its first byte.
bool ReadCarrFrame(int& count, std::vector<uint8_t>& frame, int hundredths);
// Reads and discards input until it has been silent for `hundredths`.
void DrainCarrInput(int hundredths);

// True when an axis reports being on its limit (its message shown); no reply counts as not
// on limits. `message` is the caller's and is not shown.
bool CarrLimitQuery(const std::string& message);
// Asks the adapter for the bytes it still holds until it holds none, for at most 1 s.
bool WaitCarrIdle();
