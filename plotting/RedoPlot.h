#pragma once
// The redo-plotting dialog: after a machine stop the operator steps back or forward through
// the runs already sent, may change the pen and knife speeds, and continues from the chosen
// run or finishes the job. It runs on the main thread while the plot thread waits.
#include <cstdint>

#include "core/FabricData.h"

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

// The plot thread's call: shows the dialog on the main thread and waits for it; `moveID`
// comes back as the chosen run, or -1 to finish.
void ScrollPlotSync(int32_t& moveID);
// The run routine of the form (main thread); true for Continue.
bool ShowScrollPlot(RedoState& s);
// Puts the dialog behind the plot list's redo hook.
void InstallRedoPlotDialog();
