#include "machine/boards/QelPic.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/ThreadLoops.h"

StagingBuffer Staging;

namespace {

MachineKind Type() {
  return CurrentMachine();
}

bool stagingFullReported = false;
// A direct write that failed, or whose echo never came: the board is lost until the port is
// connected again. What would follow goes nowhere, and each byte of it would say so again.
bool directLinkLost = false;
FinalBlockHook finalBlockHook;

void LoseDirectLink() {
  if (directLinkLost) return;
  directLinkLost = true;
  LastBoardStop = BoardStoppedByFault;
  SetJobStateWord(2);
  ThreadMessageDlg(LostBoardText);
}

} // namespace

bool IsSerialBoardFamily() {
  const MachineKind t = Type();
  return t != MachineKind::CutterMkIII && t != MachineKind::Plexo && t != MachineKind::PlexoCan;
}

void ClearStaging() {
  Staging.count = 0;
  Staging.groupCounter = 0;
  Staging.runningSum = 0;
  Staging.firstChecksum = 0;
  Staging.canFrames = 0;
  stagingFullReported = false;
  directLinkLost = false;
}

void writebyte(uint8_t value, uint8_t tag) {
  if (JobStateWord() == 2 || ScreenOnlyFlag) return;
  // The room holds one more entry than values, for a checksum that may fall due.
  if (Staging.count >= StagingValueLimit) {
    // Dropping bytes mid-stream would send wrong motion: the job stops, with one message.
    if (!stagingFullReported) ThreadMessageDlg("1 in writebyte ");
    stagingFullReported = true;
    SetJobStateWord(2);
    return;
  }
  ++Staging.count;
  ++QueuedValues;
  ++Staging.groupCounter;
  if (Staging.groupCounter == 16 && IsSerialBoardFamily()) {
    Staging.entries[Staging.count] = static_cast<uint16_t>(Staging.runningSum % 128);
    Staging.groupCounter = 1;
    Staging.runningSum = 0;
    if (Staging.firstChecksum == 0) Staging.firstChecksum = Staging.count;
    ++Staging.count;
    ++QueuedValues;
  }
  if (Type() == MachineKind::PlexoCan) {
    Staging.entries[Staging.count] = static_cast<uint16_t>(tag * 256 + value);
    if (tag == 1) ++Staging.canFrames;
  } else {
    Staging.entries[Staging.count] = value;
  }
  Staging.runningSum += value;
  if (ThreadRunning) {
    if (QueuedValues > QueueLimit) WaitForQueueRoom();
  } else if (QueuedValues > ThreadStartThreshold && !SendQueueEmpty()) {
    StartCommThread();
  }
}

void QueueCode(uint8_t code) {
  writebyte(0, 0);
  writebyte(code, 0);
}

void QueueValue(int value) {
  if (value < 0) value = 0;
  if (value > 255) value = 255;
  if (Type() == MachineKind::CutterMkIII && value == 0) value = 1;
  writebyte(static_cast<uint8_t>(value), 0);
}

int DelayByte(int milliseconds) {
  return static_cast<int>(std::nearbyint(milliseconds / 10.0));
}

void QueueEnd() {
  if (Type() == MachineKind::PlexoCan) {
    writebyte(3, 1);
    writebyte(30, 0);
  }
  QueueCode(5);
}

void PicSendEnd() {
  if (Type() == MachineKind::PlexoCan) {
    picNonBufferWrite(3);
    picNonBufferWrite(30);
  }
  picNonBufferWrite(0);
  picNonBufferWrite(5);
}

void picNonBufferWrite(uint8_t value) {
  if (ScreenOnlyFlag || directLinkLost) return;
  ++Staging.groupCounter;
  if (Staging.groupCounter == 16 && IsSerialBoardFamily()) {
    Staging.groupCounter = 0;
    uint8_t checksum = static_cast<uint8_t>(Staging.runningSum % 128);
    picNonBufferWrite(checksum);
    // The checksum opens the next group but is not part of its sum.
    Staging.runningSum = 0;
  }
  SerialPort* port = ComHandle();
  if (!port || port->Write(&value, 1) != 1) {
    LoseDirectLink();
    return;
  }
  Staging.runningSum += value;
  if (QuintarUSB.get()) {
    uint8_t echo = 0;
    if (!PicReadByte(echo)) LoseDirectLink();
  }
}

bool DirectLinkLost() {
  return directLinkLost;
}

void picFlashWrite(uint8_t value) {
  if (ScreenOnlyFlag) return;
  SerialPort* port = ComHandle();
  if (!port || port->Write(&value, 1) != 1)
    ThreadMessageDlg("1 in picFlashWrite : " + std::to_string(value));
}

bool PicReadByte(uint8_t& value) {
  const MachineKind t = Type();
  int wait = 5;
  if (t == MachineKind::CutterMkIII || t == MachineKind::Plexo) wait = QuintarUSB.get() ? 200 : 10;
  return PicUSBReadWithin(value, wait);
}

bool PicWaitByte(uint8_t& value) {
  return PicUSBReadWithin(value, 100);
}

int CompactCANData(uint16_t* entries, int32_t& count) {
  int32_t read = 0, written = 0;
  int32_t open = -1; // index of the open frame's length entry
  int openLen = 0;
  while (read < count) {
    uint16_t head = entries[read];
    if ((head >> 8) == 0) {
      ThreadMessageDlg("1 in CompactCANData");
      break;
    }
    int len = (head & 0xFF) - 1; // data bytes after the SID
    if (len < 0) len = 0;
    bool sid30 = read + 1 < count && (entries[read + 1] & 0xFF) == 30;
    int frameEntries = 1 + (head & 0xFF);
    if (read + frameEntries > count) frameEntries = count - read;
    if (open >= 0 && sid30 && openLen + len <= 8) {
      for (int i = 0; i < len && read + 2 + i < count; ++i)
        entries[written++] = entries[read + 2 + i];
      openLen += len;
      entries[open] = static_cast<uint16_t>(256 + openLen + 1);
    } else {
      int start = written;
      for (int i = 0; i < frameEntries; ++i)
        entries[written++] = entries[read + i];
      if (sid30) {
        open = start;
        openLen = len;
      } else {
        open = -1;
      }
    }
    read += frameEntries;
  }
  int removed = count - written;
  count = written;
  return removed;
}

void NextBuff(bool final) {
  if (JobStateWord() == 2 || ScreenOnlyFlag) return;
  const MachineKind t = Type();
  bool serial = IsSerialBoardFamily();
  if (serial)
    while (Staging.count < 300 && JobStateWord() != 2)
      QueueCode(11);
  if (final) {
    if (t == MachineKind::PlexoCan) {
      writebyte(3, 1);
      writebyte(30, 0);
      writebyte(0, 0);
      writebyte(30, 0);
      writebyte(1, 1);
      writebyte(21, 0);
    } else {
      int fillers = t == MachineKind::Plexo ? 127 : t == MachineKind::CutterMkIII ? 2000 : 0;
      for (int i = 0; i < fillers; ++i)
        QueueCode(30);
      for (int i = 0; i < 200; ++i)
        QueueCode(11);
      QueueCode(30);
    }
  }
  if (JobStateWord() == 2) return;
  auto* block = new SendBlock;
  int32_t count = Staging.count;
  if (t == MachineKind::PlexoCan) QueuedValues -= CompactCANData(Staging.entries + 1, count);
  block->count = count;
  block->byteSize = count * 2 + 20;
  block->firstChecksum = Staging.firstChecksum;
  block->tracesThrough = TracesQueued();
  block->entries.assign(Staging.entries + 1, Staging.entries + 1 + count);
  if (final && finalBlockHook) finalBlockHook();
  if (SendQueueEmpty() && CommThreadExists() && ThreadRunning)
    ThreadMessageDlg("6 commThread <> NIL");
  AppendSendBlock(block);
  Staging.count = 0;
  Staging.firstChecksum = 0;
}

FinalBlockHook SetFinalBlockHook(FinalBlockHook hook) {
  std::swap(hook, finalBlockHook);
  return hook;
}

void StartCommThread() {
  StartCommThreadRun();
}

bool AskYesNo(const std::string& text) {
  return ThreadMessageDlg(text, 2, 3) == 6;
}

void FinishJobStream() {
  if (ScreenOnlyFlag) return;
  const bool stopped = JobStateWord() == 2;
  if (!stopped) NextBuff(true);
  // A stopped board takes nothing more: what was queued after the stop is dropped, never sent
  // by a new run that would read the board's stop report as its replies.
  // A run is started only when none was. One that has ended meanwhile ended on the board's
  // stop (mid-job nothing else ends it): a new run would send the rest to the stopped board
  // and replace its stop word, and the job would end as if done with part of it uncut.
  if (!stopped && !CommThreadExists() && !SendQueueEmpty()) StartCommThread();
  if (CommThreadExists()) FinishCommThread();
  FreeSendQueue();
  Staging.count = 0;
  Staging.firstChecksum = 0;
  QueuedValues = 0;
}

// ---- the send loop of the old serial boards ----------------------------------------------

// Each block goes out whole and the board answers it with one status byte: 7 a segment done,
// 6 the end of its memory, 129 and above a stop.
void SerialBoardLoop() {
  using namespace commloop;
  CommRunStats stats;
  StopWord = -1;
  UnexpectedStatus = -1;
  bool running = true;
  while (running && !TerminateRequested()) {
    SendBlock* block = Head();
    if (!block) break;
    MarkHeadPending();
    std::vector<uint8_t> bytes(block->count);
    for (int i = 0; i < block->count; ++i)
      bytes[i] = static_cast<uint8_t>(block->entries[i]);
    bool written = true;
    for (int at = 0; at < block->count && written; at += 16)
      written = ThreadWrite(bytes.data() + at, std::min(16, block->count - at));
    if (!written) {
      ThreadMessage("unable to write to serial port");
      LastBoardStop = BoardStoppedByFault;
      SetJobStateWord(2);
      break;
    }
    uint8_t status = 0;
    bool got = ThreadReadByte(status, 500, false);
    if (!EndRequest) WaitForSuccessor(block);
    if (!got) {
      ThreadMessage("unable to read serial port");
      LastBoardStop = BoardStoppedByFault;
      StopWord = 0;
      SetJobStateWord(2);
      running = false;
    } else if (status == 6) {
      running = false;
      // The board's end of the job while more of it is queued: the rest was never cut. The
      // producer says so and goes on from the first block not reported done.
      if (NextOf(block)) {
        UnexpectedStatus = status;
        StopWord = 0;
        SetJobStateWord(2);
      }
    } else if (status == 7) {
      RetireOneSegment(stats);
    } else if (status >= 129) {
      StopWord = status - 126;
      SetJobStateWord(2);
      running = false;
    } else {
      // Not a status the board sends: the block's fate is unknown, so the job stops here and
      // the producer names the byte and resumes from the first block not reported done.
      // Whatever else came with it is left for the reconnection to discard.
      UnexpectedStatus = status;
      StopWord = 0;
      SetJobStateWord(2);
      running = false;
    }
    FreeBlocksBefore(NextOf(block));
    if (running && SendQueueEmpty()) running = false;
  }
  EndOfLoop(0, stats);
}
