#pragma once
// The writers of the DXF files of the DXF cutter (machine type 10) and the ZKT cutter
// (machine type 9): straight segments as LINE entities or POLYLINE runs, on a cut layer
// while the knife is on and an ink layer while only the pen is down.
#include <string>

#include "core/maths.h"

// One group: its code right-aligned in 3 characters, then the value; an empty value writes
// the code line alone.
void WriteDxfGroup(int code, const std::string& value);

void DxfCutterHeader();
void DxfCutterFooter();
bool DxfCutterOpen(double frameLength, double tableWidth);
void DxfCutterPenDown();
void DxfCutterPenUp();
void DxfCutterKnifeOn();
void DxfCutterKnifeOff();
void DxfCutterBeginBlock();
void DxfCutterEndBlock();
void DxfCutterSendPoint(const Point2D& p);
void DxfCutterGetPenLoc(Point2D& p);

void ZktHeader();
void ZktFooter();
bool ZktOpen(double frameLength, double tableWidth);
void ZktPenDown();
void ZktPenUp();
void ZktKnifeOn();
void ZktKnifeOff();
void ZktBeginBlock();
void ZktEndBlock();
void ZktSendPoint(const Point2D& p);
void ZktGetPenLoc(Point2D& p);
