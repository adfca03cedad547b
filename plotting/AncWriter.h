#pragma once
// The writer of the ANC plotters and cutters (machine types 1 and 3): lines of their G-code
// dialect sent one by one to the legacy serial port. Points arrive in plotter units, x along
// the table and y across it; the machine's own X runs across the table and Y along it.
#include <cstdint>
#include <string>

#include "core/maths.h"

bool MccOpen(double frameLength, double tableWidth);
void MccClose();
void MccWriteLine(std::string text);
void MccPenDown();
void MccPenUp();
void MccKnifeOn();
void MccKnifeOff();
void MccClampsOff();
void MccClampsOn();
void MccGrippersOn();
void MccGrippersOff();
void MccVacuumOn();
void MccVacuumOff();
void MccStop();
void MccSetSpeed(double value);
void MccPause(double milliseconds);
void MccLabel(const std::string& text);
void MccSendPoint(const Point2D& p, double speed);
void MccSendArc(const Point2D& end, const Point2D& centre, uint8_t anticlockwise, double speed);
void MccSendCircle(const Point2D& centre, double speed);
void MccBeginBlock();
void MccEndBlock();
// The last point, in the caller's coordinates.
void MccGetPenLoc(Point2D& p);
