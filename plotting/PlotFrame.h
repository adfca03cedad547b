#pragma once
// The drawing layer between the curve preparation and the plot lists: every move or draw of
// a job passes through PlotTo, which keeps the knife off the table joins, turns cuts near the
// fabric edges outward, clips to the frame window and the lift zones, converts to table
// coordinates and appends plot items. BeginFrame opens each table frame.
#include <cstdint>
#include <string>

#include "core/maths.h"

struct PlotItem;

struct PlotFrameState {
  double xMin = 0; // frame start (nest x), subtracted from every x on output
  double yMin = 0; // lower lift-zone limit
  double xMax = 0; // right clip limit
  double yMax = 0; // upper lift-zone limit
  PlotItem* penListEnd = nullptr;
  PlotItem* cutListEnd = nullptr;
  double rangeEnd = 0;
  double secondToolValue = 1.0;
};
extern PlotFrameState PlotFrameWindow;

extern Point2D PlotLastPoint;   // end of the previous PlotTo; (0, -100) after a reset
extern Point2D PlotLastEmitted; // end of the last item made (untransformed)
extern uint8_t PlotChainBroken;
extern uint8_t PlotKnifeMode;
extern uint8_t PlotSecondTool;
extern uint8_t PlotDirectionRule;
// Set when a cut met a table join during the job.
extern uint8_t TableJoinMet;

bool BeginFrame(uint8_t first, int16_t frameNumber, const std::string& frameName, double start,
                double end);
void PlotTo(const Point2D& p, uint8_t draw);
void PlotCircleItem(const Point2D& centre, double radius);
void PlotArcItem(const Point2D& end, const Point2D& centre, uint8_t direction);
void KnifeZoneOn();
void PenZoneOn();
void SetWindowXMax(double x);
void StartNewPlotLists();
void SetSecondTool(bool on, double value);
void PlotFrameLMarks(double x);
void InitPlotFrames();
// The output transform of one point (pen offset for knife lines, frame start, edge shift).
Point2D PlotOutputPoint(const Point2D& p);
// The name of a frame file of the file machines: job name, "-", frame number, extension.
std::string FrameFileName(const std::string& jobName, int frameNumber, int machineType);
