#pragma once
// The writer of the Verarov plotter and cutter files (machine types 7 and 8): one postfix
// command per line of the frame's text file, in plotter units rounded to whole numbers.
#include <string>

#include "core/maths.h"

void VerarovWriteLine(std::string text);
void VerarovStartPlot();
void VerarovEndPlot();
bool VerarovOpen(double frameLength, double tableWidth);
void VerarovPenDown();
void VerarovPenUp();
void VerarovKnifeOn();
void VerarovKnifeOff();
void VerarovSendPoint(const Point2D& p);
void VerarovDelay(double milliseconds);
void VerarovLabel(const std::string& text);
void VerarovGetPenLoc(Point2D& p);
