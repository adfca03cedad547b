#pragma once
// The job stream of the own controller boards (types 11 to 17, 19, 20, 22): commands and
// motion codes gathered in the staging buffer, closed into send blocks for the communication
// thread, or written to the port at once while the thread is not running.
#include <cstdint>
#include <functional>
#include <string>

#include "machine/link/ComThread.h"

// Room of the staging buffer: 249,998 values and a checksum.
constexpr int StagingRoom = 249999;
constexpr int StagingValueLimit = 249998;
// The thread starts once this many entries are queued.
constexpr int32_t ThreadStartThreshold = 5000;

// The staging buffer (entries numbered from 1 as the system counts them; entries[0] unused).
struct StagingBuffer {
  uint16_t entries[StagingRoom + 1];
  int32_t count = 0;
  int32_t groupCounter = 0;
  int32_t runningSum = 0;
  int32_t firstChecksum = 0;
  int32_t canFrames = 0;
};
extern StagingBuffer Staging;

// Boards of the serial family get a checksum after every 15 bytes.
bool IsSerialBoardFamily();

void writebyte(uint8_t value, uint8_t tag = 0);
void QueueCode(uint8_t code);
void QueueValue(int value);
// A delay in milliseconds as the byte of hundredths it is sent as (ties to even).
int DelayByte(int milliseconds);
void QueueEnd();
void PicSendEnd();
// A direct write to the board. One that fails, or whose echo does not come, loses the board:
// the job stops as failed with `LostBoardText`, said once, and nothing more is written until
// the port is connected again (ClearStaging).
void picNonBufferWrite(uint8_t value);
bool DirectLinkLost();
void picFlashWrite(uint8_t value);
bool PicReadByte(uint8_t& value);
bool PicWaitByte(uint8_t& value);
void NextBuff(bool final);
// Merges the SID-30 frames of the staging buffer's entries in place; the number of entries
// removed.
int CompactCANData(uint16_t* entries, int32_t& count);
void StartCommThread();
bool AskYesNo(const std::string& text);

// Clears the staging buffer and the counts of a connection (the group counter and sum too).
void ClearStaging();
// Ends a job's stream: the final block, the thread started if it is not running, the end
// request, and the wait until it has stopped; the queue and counts are cleared after.
void FinishJobStream();
// Called on the producer's thread as the job's last block is about to be queued, before the
// run is started or waited for; tests end a run there. Returns the hook it replaces.
using FinalBlockHook = std::function<void()>;
FinalBlockHook SetFinalBlockHook(FinalBlockHook hook);
