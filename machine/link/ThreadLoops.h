#pragma once
// What the send loops of the boards use of the communication thread. Each board family's
// loop, with the framing and replies of its board, lives in that board's driver; the thread
// runs the one of the configured machine type. The queues themselves stay with the thread:
// a loop reaches them only through the routines here, which take the thread's lock.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/link/ComThread.h"

// The five loops, one per board protocol.
void SerialBoardLoop(); // boards/QelPic.cpp: the old serial boards and every other type
void PlexoLoop();       // boards/UsbBoards.cpp: the Plexo board (19)
void CutterLoop();      // boards/UsbBoards.cpp: the cutter board (17)
void PlexoCanLoop();    // boards/UsbBoards.cpp: the PlexoCan board (22)
void CarrLoop();        // boards/CarrDrive.cpp: the carriage drives (23, 24)

namespace commloop {

// True once the run was asked to end from outside the loop.
bool TerminateRequested();

// Reads and writes of the thread on the open port. A read waits on the clock up to
// `hundredths`; with `endOnStop` it gives up as soon as the job is stopped.
bool ThreadReadByte(uint8_t& value, int hundredths, bool endOnStop = true);
bool ThreadWrite(const uint8_t* bytes, int n);
// Low byte first.
bool ReadWord(int32_t& word, int hundredths);
// A message from the thread, and one shown only with the diagnostics setting on.
void ThreadMessage(const std::string& text);
void DiagMessage(const std::string& text);

// A reply byte of the board within the time; a board that stays silent while the job runs
// is lost (its message and the lost link's stop word).
bool BoardReply(uint8_t& b, int hundredths, const char* silentText);
// The stop word of a board's final reply: 128 is a normal end, anything else stops the job.
bool ReadStopWord();

// Drawn segments: the head is drawn as pending while its block is on the way; retiring one
// draws it as done and frees it; `owed` segments the board reported are retired while any
// are queued and, with `through`, while fewer than that many were retired (TracesRetired): a
// board reports no more than the blocks it took whole, the rest stays owed.
void MarkHeadPending();
void RetireOneSegment(CommRunStats& stats);
void RetireOwed(int& owed, CommRunStats& stats, int32_t through = INT32_MAX);

// The send queue, walked by the loop and freed behind it.
SendBlock* Head();
SendBlock* NextOf(SendBlock* block);
// Frees the blocks in front of `keep` (all of them when keep is null).
void FreeBlocksBefore(SendBlock* keep);
// Mid-job the next block may not be queued yet: waits for it, for the end request or for
// the job to stop. Null when none will come.
SendBlock* WaitForSuccessor(SendBlock* block);

// The carriage drives' frame queue: the frame the loop sends next (null when none is
// queued now), and its removal once it was written.
CanFrameNode* CanHead();
void RemoveCanHead(CanFrameNode* head);

// One frame from the USB-CAN adapter: count byte, then identifier and data. The flow marks
// 127 and 128 come alone.
bool ReadCanFrame(int& count, std::vector<uint8_t>& frame, int hundredths);
// Input waiting from the adapter: true when a frame was taken (or could not be read, with
// its message), which counts as the board being heard.
// With `reportUnreadable` off an unreadable frame is left to the caller, as an empty frame.
bool AdapterFrameIn(int& count, std::vector<uint8_t>& frame, int64_t& lastHeard,
                    bool reportUnreadable = true);
// Bad frames in a row from a board behind the adapter, with no good report between them,
// after which the line is taken to send nothing but garbage and the job stops.
constexpr int AdapterGarbageLimit = 64;
// A pass of an adapter loop that sent nothing. While the producer still owes what comes
// next (`producerOwes`) that is a wait for the producer, not for the board, and the board's
// silence counts only from the end. Otherwise the board has two minutes to say something.
// False when the loop ends. The producer's addition is a block behind `after` or, with
// `after` null, a frame in the CAN queue.
bool QuietPass(bool producerOwes, SendBlock* after, bool stopPassed, int64_t& lastHeard,
               const char* silentText);

// The end of every loop: frees what is still queued, retires the segments the board has
// already reported, adds the run's resends to the counters and clears the thread-running
// flag.
void EndOfLoop(int owed, CommRunStats& stats, int32_t through = INT32_MAX);

} // namespace commloop
