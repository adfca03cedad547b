/*
 * Encodes messages for the drive cards and sends them by two routes. Direct frames go byte by byte
 * through carrWrite to the open port, while motion bytes gather in CanBuffer until FlushCanSid
 * queues them as a frame for the communication thread. A frame is cut when a ninth byte arrives,
 * so whoever ends a stream must flush the remainder. Both routes share the stop word and job
 * state, and a lost link is recorded there and in carrLinkLost.
 */
#include "machine/link/CarrLink.h"

#include <cmath>
#include <cstdlib>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/PrefMachine.h"
#include "machine/boards/PlexoAccel.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h" // ScreenOnlyFlag
#include "platform/clock/Clock.h"

CarrCanBuffer CanBuffer;
uint8_t CarrPenIsDown = 0;
uint8_t CarrKnifeIsDown = 0;
CarrAxisConfig CarrAxes[CarrLastAxis + 1];

namespace {

bool NoHardware() {
  return ScreenOnlyFlag != 0;
}

bool Stopped() {
  return JobStateWord() == 2;
}

// The drives were lost and the operator has been told: each byte that fails after it would
// only say so again.
bool carrLinkLost = false;

void Diag(const std::string& text) {
  if (DebugOn()) ThreadMessageDlg(text, 2, 4);
}

// Direct frame [count][identifier][data...], count = identifier + data.
void WriteFrame(uint8_t id, std::initializer_list<uint8_t> data) {
  carrWrite(static_cast<uint8_t>(data.size() + 1));
  carrWrite(id);
  for (uint8_t b : data)
    carrWrite(b);
}

void ToolCommand(uint8_t code, uint8_t tool, bool toBuffer) {
  int delay = tool == 2 ? PenDelay.get() : RotaryDelay.get();
  if (toBuffer) {
    CanBufferAddByte(code);
    CanBufferAddByte(tool);
  } else {
    // The count covers the identifier, code, tool and the two-byte delay written below: 1 + 1 + 1
    // + 2 = 5.
    carrWrite(5);
    carrWrite(CarrStreamId);
    carrWrite(code);
    carrWrite(tool);
  }
  // The clamp turns a delay of 0 into 1, so a zero delay is not sent.
  carrWriteClampedWord(delay, toBuffer);
}

} // namespace

// Bit 15 carries the sign and the rest the magnitude, not two's complement: -1000 becomes 0x8000 |
// 0x03E8 = 0x83E8. Callers keep the magnitude within 32,767, as higher bits are masked off.
uint16_t CarrSignedWordOf(int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(std::abs(value)) & 0x7FFF;
  return static_cast<uint16_t>(value < 0 ? 0x8000 | magnitude : magnitude);
}

// The same encoding in one byte, for magnitudes up to 127: -5 becomes 0x85.
uint8_t CarrSignedByteOf(int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(std::abs(value)) & 0x7F;
  return static_cast<uint8_t>(value < 0 ? 0x80 | magnitude : magnitude);
}

uint16_t CarrClampedWordOf(int64_t value) {
  if (value >= 65536) return 65535;
  if (value <= 0) return 1;
  return static_cast<uint16_t>(value);
}

void carrWrite(uint8_t b) {
  if (NoHardware()) return;
  // As the other byte writers: without an open port nothing is written.
  SerialPort* port = ComHandle();
  // A missing port returns here like a successful write and does not mark the link as lost.
  if (!port || port->Write(&b, 1) == 1) return;
  Diag("1 in carrWrite : " + std::to_string(b));
  StopWord = LinkLostStopWord;
  LastBoardStop = BoardStoppedByFault;
  SetJobStateWord(2);
  // Tested only after the stop has been recorded, so each failing byte stops the job again but
  // only the first shows the message.
  if (carrLinkLost) return;
  NoteCarrLinkLost();
  ThreadMessageDlg(LostBoardText);
}

void NoteCarrLinkLost() {
  carrLinkLost = true;
}

void ClearCarrLinkLost() {
  carrLinkLost = false;
}

bool CarrDrivesLost() {
  if (NoHardware()) return false;
  SerialPort* port = ComHandle();
  // The thread says so when it finds the link lost.
  const bool said = carrLinkLost || StopWord == LinkLostStopWord;
  // The port is asked only when no loss is known yet. With no port open and nothing noted, the
  // drives do not count as lost.
  if (!said && !(port && port->HungUp())) return false;
  StopWord = LinkLostStopWord;
  LastBoardStop = BoardStoppedByFault;
  SetJobStateWord(2);
  if (!said) ThreadMessageDlg(LostBoardText);
  NoteCarrLinkLost();
  return true;
}

void carrWriteWord(int32_t value) {
  if (NoHardware()) return;
  carrWrite(static_cast<uint8_t>((value >> 8) & 0xFF));
  carrWrite(static_cast<uint8_t>(value & 0xFF));
}

void carrWriteAbsWord(int32_t value) {
  carrWriteWord(std::abs(value));
}

void carrWriteSignedWord(int32_t value) {
  carrWriteWord(CarrSignedWordOf(value));
}

// Both routes send the high byte first, after limiting the value to 1..65,535.
void carrWriteClampedWord(int64_t value, bool toBuffer) {
  uint16_t w = CarrClampedWordOf(value);
  if (toBuffer)
    CanBufferAddWord(w);
  else
    carrWriteWord(w);
}

void CanBufferAddByte(uint8_t b) {
  if (NoHardware()) return;
  // The flush comes before the store, so eight bytes stay in the buffer until another one arrives.
  // A word may straddle two frames: with seven bytes held, its high byte ends one frame and its
  // low byte starts the next.
  if (CanBuffer.count >= 8) FlushCanSid();
  CanBuffer.data[CanBuffer.count++] = b;
}

void CanBufferAddWord(int32_t value) {
  CanBufferAddByte(static_cast<uint8_t>((value >> 8) & 0xFF));
  CanBufferAddByte(static_cast<uint8_t>(value & 0xFF));
}

void CanBufferAddSignedWord(int32_t value) {
  CanBufferAddWord(CarrSignedWordOf(value));
}

void CanBufferAddSignedByte(int32_t value) {
  CanBufferAddByte(CarrSignedByteOf(value));
}

// The node is handed over to the queue and is not touched here after it has been appended.
void FlushCanSid() {
  auto* node = new CanFrameNode;
  node->length = CanBuffer.count;
  node->identifier = CarrStreamId;
  for (int i = 0; i < CanBuffer.count; ++i)
    node->data[i] = CanBuffer.data[i];
  // A frame that begins the queue while a run's thread is still about means the queue was
  // freed under that run.
  if (!AppendCanFrame(node) && CommThreadExists())
    ThreadMessageDlg("FlushCanSid commThread <> NIL");
  CanBuffer.count = 0;
  // Waiting makes sense only while a run is emptying the queue. ThreadRunning is read again
  // afterwards because the run may have ended during the wait.
  if (ThreadRunning && QueuedValues > QueueLimit) WaitForQueueRoom();
  if (ThreadRunning) return;
  // A run that ended on a stop word has stopped the drives: what is queued after it waits
  // for the job end, which reports the stop and resumes from the first unfinished block.
  if (CommThreadExists() && StopWord > 0) {
    SetJobStateWord(2);
    return;
  }
  // With 100 or fewer values waiting nothing is started here, so the tail of a stream needs
  // StartCarrCommThread from elsewhere.
  if (QueuedValues > 100) StartCarrCommThread();
}

void FreeCanQueue() {
  FreeCanFrameQueue();
}

void StartCarrCommThread() {
  // Taken from the axis table before the run starts, so that the mask is in place when the thread
  // begins.
  ExpectedDriveMask = CarrExpectedDriveMask();
  StartCommThreadRun();
}

void CarrBeginCommands() {
  // On the wire this is 3, 42, 11, 0: the count, the identifier and two data bytes.
  WriteFrame(CarrStreamId, {11, 0});
}

void CarrEndCommands() {
  WriteFrame(CarrStreamId, {10, 0});
}

void CarrPenDown(bool toBuffer) {
  if (Stopped()) return;
  CarrPenIsDown = 1;
  if (NoHardware()) return;
  ToolCommand(8, 2, toBuffer);
}

// Unlike the down command this is not held back by a stopped job, so the pen can still be raised
// after a stop.
void CarrPenUp(bool toBuffer) {
  CarrPenIsDown = 0;
  if (NoHardware()) return;
  ToolCommand(9, 2, toBuffer);
}

void CarrKnifeDown(bool toBuffer) {
  if (Stopped()) return;
  CarrKnifeIsDown = 1;
  if (NoHardware()) return;
  ToolCommand(8, 1, toBuffer);
}

void CarrKnifeUp(bool toBuffer) {
  CarrKnifeIsDown = 0;
  if (NoHardware()) return;
  ToolCommand(9, 1, toBuffer);
}

// Bit 0 stays clear because axes count from 1: axes 1, 2 and 3 present give 2 + 4 + 8 = 14.
int32_t CarrExpectedDriveMask() {
  int32_t mask = 0;
  for (int axis = 1; axis <= 5; ++axis)
    if (CarrAxes[axis].present) mask += 1 << axis;
  return mask;
}

void SendCarrConfiguration() {
  int present = 0;
  // The count covers all five axes, although only axes 1 to 3 get parameter frames below.
  for (int axis = 1; axis <= 5; ++axis)
    present += CarrAxes[axis].present ? 1 : 0;
  for (int axis = 1; axis <= 3; ++axis) {
    const CarrAxisConfig& a = CarrAxes[axis];
    // Axis 1 is configured even when it is not marked present.
    if (axis > 1 && !a.present) continue;
    const auto n = static_cast<uint8_t>(axis);
    WriteFrame(CarrConfigId, {0, n, a.p1, a.p2, a.p3, a.p4});
    // Sent in steps of 1/240, rounded: 1.5 becomes 360, bytes 1 and 104.
    const auto p6 = static_cast<uint16_t>(std::lround(a.p6 * 240));
    WriteFrame(CarrConfigId, {1, n, static_cast<uint8_t>(a.p5 >> 8), static_cast<uint8_t>(a.p5),
                              static_cast<uint8_t>(p6 >> 8), static_cast<uint8_t>(p6)});
  }
  WriteFrame(CarrConfigId,
             {5, static_cast<uint8_t>(present), CarrAccelDivisor, CarrAccelDivisor, 0, 0});
}

// A true result means the travel was in range and the frames were issued, not that the drive
// answered.
bool SendCarrHomeCommand(int axis, int64_t travel) {
  if (travel < 0 || travel > CarrMaxHomingTravel) return false;
  struct Row {
    uint8_t b6, b7, b8;
    int32_t backOff;
  };
  Row row{2, 20, 2, 0};
  switch (axis) {
  case 1:
    row = {2, 10, 100, -1000};
    break;
  case 2:
    row = {2, 3, 100, DontHomeX.get() ? 0 : -1000};
    break;
  case 3:
    row = {2, 20, 2, -600};
    break;
  default:
    break;
  }
  // The travel is split into three bytes: 100,000 gives 1 and a rest of 34,464, sent as 1, 134,
  // 160.
  const auto high = static_cast<uint8_t>(travel / 65536);
  const auto rest = static_cast<uint16_t>(travel % 65536);
  // These eight data bytes fill a CAN frame, so the back-off has to follow in a second one.
  WriteFrame(CarrStreamId, {7, static_cast<uint8_t>(axis), high, static_cast<uint8_t>(rest >> 8),
                            static_cast<uint8_t>(rest), row.b6, row.b7, row.b8});
  const uint16_t back = CarrSignedWordOf(row.backOff);
  WriteFrame(CarrStreamId, {static_cast<uint8_t>(back >> 8), static_cast<uint8_t>(back)});
  return true;
}

bool ReadCarrFrame(int& count, std::vector<uint8_t>& frame, int hundredths) {
  frame.clear();
  count = 0;
  if (NoHardware()) return false;
  uint8_t n = 0;
  if (!USBReadWithin(n, hundredths)) return false;
  // These two values are complete one-byte replies, not counts, and must be caught before the
  // range test below refuses them.
  if (n == 127 || n == 128) {
    count = 1;
    frame.push_back(n);
    return true;
  }
  // A frame is at most an identifier and eight data bytes. A larger count is passed back to the
  // caller with the result false, and nothing after it is read.
  if (n >= 10) {
    count = n;
    return false;
  }
  for (int i = 0; i < n; ++i) {
    uint8_t b = 0;
    // When a byte is missing, count stays 0 while frame keeps what had arrived.
    if (!USBReadWithin(b, 50)) return false;
    frame.push_back(b);
  }
  count = n;
  return true;
}

void DrainCarrInput(int hundredths) {
  if (NoHardware()) return;
  uint8_t b = 0;
  // The wait starts afresh with each byte, so this returns only once the line falls silent.
  while (USBReadWithin(b, hundredths)) {
  }
}

bool CarrLimitQuery(const std::string& message) {
  (void)message;
  if (NoHardware()) return false;
  struct Axis {
    int number;
    const char* text;
  } axes[] = {{1, "machine is over y limits, please push off"},
              {2, "machine is over x limits, please push off"}};
  for (const Axis& a : axes) {
    if (!CarrAxes[a.number].present) continue;
    WriteFrame(CarrBusId, {13, static_cast<uint8_t>(a.number)});
    int count = 0;
    std::vector<uint8_t> frame;
    // A missing or odd reply ends the whole query, so axis 2 is not asked after axis 1 fails to
    // answer.
    if (!ReadCarrFrame(count, frame, 100) || count != 2) return false;
    if (frame[1] & 1) {
      ThreadMessageDlg(a.text);
      return true;
    }
  }
  return false;
}

bool WaitCarrIdle() {
  if (NoHardware()) return true;
  if (!ComHandle()) return false;
  const int64_t start = platform::ClockHundredths();
  // Stays -1 until a valid reply comes, so silence cannot pass for an empty adapter.
  int held = -1;
  // The limit is checked between rounds, so a read begun just before it can still run its own
  // wait.
  while (platform::ClockHundredths() - start <= 100) {
    carrWrite(18);
    int count = 0;
    std::vector<uint8_t> frame;
    if (!ReadCarrFrame(count, frame, 100)) {
      Diag("not readCanArray");
      continue;
    }
    // The number held comes low byte first, unlike the words sent: 255, 44, 1 means 44 + 256 =
    // 300.
    if (count == 3 && frame[0] == 255) held = frame[1] + 256 * frame[2];
    if (held == 0) break;
  }
  return held == 0;
}
