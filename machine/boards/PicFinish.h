#pragma once
// The end of a list of items on a controller board: what is left is sent, the thread is
// waited for, and a board that stopped is reported, reconnected and resumed from its first
// unfinished block. Also the re-home checks between frames, the board temperature and the
// accuracy log.
#include <cstdint>
#include <string>

#include "core/maths.h"

// True when the job should go on from the returned resume count and point.
bool PicFinishJob(int32_t& resumeCount, Point2D& resumePoint);
// After a homing or the queries before it: a board that was lost there (HomingLostBoard, which
// they have said, and the flag is taken; or a direct write that failed) is tried again quietly, and
// the operator asked while it cannot be reached. True when it is back and the operator goes on: the
// homing is then made again from where the board stands, the job's state cleared.
bool HomingBoardBack();
void PicReHomeAccuracyCheck(int frame, bool noQuestion);
void PicReHomeCheck();
void PicStartCutting();
void ReadTemperature(double& celsius);
// Appends to the accuracy log of the preference record; a full log drops its oldest entry.
void LogAccuracy(int32_t xError, int32_t yError, int32_t bladeError);
// One message per set bit of a cutter, Plexo or PlexoCan stop word, in the order of the bits.
void DecodeStopWord(int32_t word);
// The message of a serial board's stop code; further status bytes it announces are read and
// counted off `errorCount`.
void DecodeStopByte(uint8_t code, int32_t& errorCount);
// The message of a serial board's status byte that no status code names.
std::string UnexpectedStatusText(int32_t status);
// The accuracy message, or empty when the errors are within 2 mm and 3 degrees.
std::string AccuracyMessage(int32_t xError, int32_t yError, int32_t bladeError);
