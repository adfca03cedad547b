#pragma once
// The plot job: the one job record that the nesting window fills, its preparation on the
// main thread (checks, the plot dialog, the frame range) and the frame loop that the plot
// thread runs. Also the frame arithmetic that the dialog and the loop share.
#include <cstdint>
#include <string>

#include "core/PrefRecord.h"

struct Panel2D;

struct PlotJob {
  uint8_t restoreFlag = 0;
  std::string frameName; // at most 8 characters
  uint8_t snapshot[PrefRecSize] = {};
  int32_t firstFrame = 1;
  int32_t lastFrame = 1;
  double frameStart = 0;
  double frameEnd = 0;
  double rangeEnd = 0;
  uint8_t backLines = 0;
  uint8_t selectedOnly = 0;
  int32_t jobCode = 0;
};
extern PlotJob ThePlotJob;

// Run-time state of a job.
extern uint8_t PlotRunningByte;

// The plot dialog (with the plot-options button); the hook is filled by the dialog's form.
// Until a form is installed the job runs with the settings as they stand, all frames.
using PlotDialogRunner = bool (*)(int32_t& firstFrame, int32_t& lastFrame, double& frameStart,
                                  uint8_t forceScreenPlot, uint8_t& backLines, uint8_t saveButton,
                                  uint8_t& selectedOnly, double& frameEnd);
extern PlotDialogRunner RunPlotDialogHook;
bool RunPlotDialog(int32_t& firstFrame, int32_t& lastFrame, double& frameStart,
                   uint8_t forceScreenPlot, uint8_t& backLines, uint8_t saveButton,
                   uint8_t& selectedOnly, double& frameEnd);

// Why a job with the settings as they stand would send nothing (an empty text when it would
// send something): a table or frame of no length; for a plot of the nest (`nestJob`) rather
// than a calibration or a move, also a pen lift wider than half the fabric or a speed below
// the machine's least.
std::string PlotSettingsRefusal(bool nestJob);
bool PreparePlot(PlotJob& job, uint8_t machineType, uint8_t forceScreenPlot,
                 uint8_t checkPlotterWidth, uint8_t unused = 0);
void PlotFrames(PlotJob& job);
void CountJobFrames(int32_t& count);
bool NextFrameStart(double& start, double rangeEnd);
void PlotFrameContents(PlotJob& job, double& frameEnd, uint8_t selectedOnly, uint8_t backLines,
                       uint8_t& partlyPlotted, double frameStart);
void PlotPanel(Panel2D* panel, uint8_t backLines, double frameStart, double frameEnd,
               double clipEnd);
void DrawFrameBoundary();
double GetFrameEnd(double start);
double FrameLength();

// Frame arithmetic.
bool CompletePanelFrames();
bool PanelBelongsToFrame(const Panel2D* panel, double frameEnd, double frameStart);
double CompleteFrameEnd(double end, double frameStart);
bool NextFrameBoundary(double& start, double nestEnd);
void FrameBoundaryAt(int32_t frames, double& x);
void CountFrames(int32_t& count);
