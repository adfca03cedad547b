#pragma once
// The writer of the standard HP-GL plotter (machine type 6): instructions sent to the
// legacy serial port, in plotter units. Pen 1 of this plotter is the knife, pen 2 the pen.
#include <string>

#include "core/maths.h"

bool HpOpen(double frameLength, double tableWidth);
void HpClose();
void HpWriteLine(std::string text);
// A comment line, written only while comments are on.
void HpComment(const std::string& text);
void HpPenDown();
void HpPenUp();
void HpKnifeOn();
void HpKnifeOff();
void HpSelectPen(int pen);
void HpSendPoint(const Point2D& p);
void HpSendArc(const Point2D& end, const Point2D& centre, uint8_t anticlockwise);
void HpSendCircle(double radius);
void HpFormFeed();
void HpGetPenLoc(Point2D& p);
