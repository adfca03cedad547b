#pragma once
// The redo-plotting dialog: after a machine stop the operator steps back or forward through
// the runs already sent, may change the pen and knife speeds, and continues from the chosen
// run or finishes the job. It runs on the main thread while the plot thread waits.
#include <cstdint>
#include <vector>

#include "core/FabricData.h"
#include "core/maths.h"

struct RedoState {
  int32_t current = 0; // -1 after Finish
  int32_t highest = 0; // the ID the machine stopped at
  uint16_t penSpeed = 0;
  uint16_t knifeSpeed = 0;
};

// The fabric field of the knife speed that the sender uses for the cut tool of the job.
fabric::WordField KnifeSpeedField();

// The ID of the run (its move or circle) an ID lies in, searching the queued lists down
// (back) or up.
int32_t RunStartID(int32_t id, bool back);
bool CanStepBack(const RedoState& s);
bool CanStepForward(const RedoState& s);
void StepBack(RedoState& s);
void StepForward(RedoState& s);

// The strip of the dialog: what has been sent so far as a display list of at most
// RedoDisplayListSize entries, each a point with the pen up (a run's start) or down, the ID
// of its run and its colour (red cut lists, blue pen lists).
constexpr int RedoDisplayListSize = 1000;
struct RedoEntry {
  Point2D point;
  bool penDown = false;
  int32_t moveID = 0;
  uint32_t colour = 0;
};
std::vector<RedoEntry> BuildRedoDisplayList(int32_t highest);
// The strip's x origin (screen x of table x 0) after a step: when the run's x extent comes
// within 10 pixels of either end of the strip, the run is centred.
double RedoStripOrigin(const std::vector<RedoEntry>& list, int32_t run, double origin, double scale,
                       int width);
// Draws the run of the ID on the nest view, yellow while it is the current one, else in its
// own colour again.
void HighlightRun(int32_t id, bool current);

// The plot thread's call: shows the dialog on the main thread and waits for it; `moveID`
// comes back as the chosen run, or -1 to finish.
void ScrollPlotSync(int32_t& moveID);
// The run routine of the form (main thread); true for Continue.
bool ShowScrollPlot(RedoState& s);
// Puts the dialog behind the plot list's redo hook.
void InstallRedoPlotDialog();
