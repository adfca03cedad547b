#pragma once
// The writer of the HP-GL dialect plotters and cutter (machine types 2, 4 and 5): HP-GL with
// the controllers' own "!" instructions, sent byte by byte under the clear-to-send handshake.
// Points arrive in millimetres; the scales serve the speed command, the limits and the mirror.
#include <cstdint>
#include <string>

#include "core/maths.h"

bool HpxOpen(double frameLength, double tableWidth);
void HpxClose();
void HpxWriteLine(std::string text);
void HpxPenDown();
void HpxPenUp();
void HpxKnifeOn();
void HpxKnifeOff();
void HpxVacuumOn();
void HpxVacuumOff();
void HpxDelay(double milliseconds);
void HpxHome();
void HpxTandrelHome();
void HpxSetSpeed(double speed);
void HpxSendPoint(const Point2D& p, double speed);
void HpxSendArc(const Point2D& end, const Point2D& centre, uint8_t anticlockwise, double radius,
                double speed);
void HpxSendCircle(const Point2D& centre, double radius, double speed);
void HpxBeginBlock();
void HpxEndBlock();
void HpxGetPenLoc(Point2D& p);
