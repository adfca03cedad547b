#pragma once
// The operations through which a job drives a controller board: pen and knife, moves, arcs,
// circles, dwells, the pen position and the resume information. They keep the tool state and
// feed points into the planner's path (PicPath), which decides when a path is planned and
// sent.
#include <cstdint>

#include "core/maths.h"
#include "machine/boards/PathPlan.h"

void PicPenDown();
void PicPenUp();
void PicKnifeOn();
void PicKnifeOff();
void PicSendPoint(const Point2D& p, double speed);
// Makes the remembered travel move now when no path is being built.
void PicMoveToPending();
// Arc from the last point to `end` around `centre`; direction 1 turns from +X toward +Y.
void PicSendArc(const Point2D& end, const Point2D& centre, uint8_t direction, double speed);
// Full circle around `centre` through the last point.
void PicSendCircle(const Point2D& centre, double speed, double radius);
void PicDwell(int milliseconds);
void PicGetPenLoc(Point2D& p);
void PicSetPenLoc(const Point2D& p);
void PicSetStart(int32_t count, const Point2D& p);
// Count and point of the first block the board has not reported done; without one 0, the
// nest origin and the message "firstFrame NIL".
void GetResumePoint(int32_t& count, Point2D& p);
void FreeMotionBlocks();
void PicBeginBlock();
void PicEndBlock();
void PicSetSpeed(double speed);
void PicStop();

// Tool commands, queued.
void SendPenDown();
void SendPenUp();
void SendKnifeDown();
void SendKnifeUp();
void KnifeUpIfDown();
// The knife-up query; true at once without the sensor.
bool IsKnifeUp();
// Turns the blade head by `steps` blade steps: queued (code 32) during a job, direct
// (code 64) otherwise.
void RotateHead(int32_t steps, bool queued);
// The blade's direction angle for a move of (dx, dy), as the turn from the blade's position in
// blade steps; with the hot-knife rule the blade keeps within half a turn either side of 0.
int32_t BladeTurn(const PicPathState& st, double dx, double dy, bool hotKnifeRule);
// Re-zeroes the blade during a job once it has travelled far enough.
void BladeReZero();
// One planned move sent at once (re-home checks, calibration patterns).
void MoveDirect(const Point2D& p, double speed);
// The tool state and resume information of a new connection.
void ResetPicMotionState();
// True while a block flag is set (PicBeginBlock .. PicEndBlock).
bool PicInBlock();

// The same tool commands on a given planner state (the planner itself uses these).
void SendPenDown(PicPathState& st);
void SendPenUp(PicPathState& st);
void SendKnifeDown(PicPathState& st);
void SendKnifeUp(PicPathState& st);
void KnifeUpIfDown(PicPathState& st);
void RotateHead(PicPathState& st, int32_t steps, bool queued);
void BladeReZero(PicPathState& st);
void MoveDirect(PicPathState& st, const Point2D& p, double speed);
