#pragma once
// The control-loop tuning test of the carriage drives: one axis gets a set of gains, makes a
// step move and sends back what it recorded, which is drawn as curves over time. The test and
// the drawing are plain routines; the dialog (PIDDialogForm) reads its edits into the input.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/View.h"

// The gains the test gives one axis (axis codes: y 1, x 2, z 3, B 5).
struct PIDTuningSet {
  int gain = 0;
  int fixed = 10;
  int diff = 0;
  int anti = 0;
  double lowGainScale = 0;
  int highGainTime = 0;
  double maxCurrent = 0;
};
extern std::array<PIDTuningSet, 6> PIDTuning;
extern int PIDAxisSelector;
extern bool PIDEncoderCompensate;

// What the dialog's edits hold.
struct PIDTestInput {
  double speed = 500;
  PIDTuningSet set;
  int pwmPeriod = 2000;
  int iterStart = 4000;
  int iterEnd = 7000;
  bool bChecked = false;
  bool encoderCompensate = false;
};

// The drive's recorded response: sample times and four signed channels.
struct PIDResponse {
  std::vector<double> time;
  std::array<std::vector<int16_t>, 4> channel;
  void Clear();
};

// What the dialog's result labels show after a test.
struct PIDTestOutcome {
  std::string count; // "count=" and the bytes that came
  std::string speed; // "speed=" from the header
  std::string samples;
  bool drawn = false;
};

// The time scale of the plot: 1 for the x and y axes, 2 for z and B.
int PIDTimeScale(int axis);

// The header the drive sends before its samples: the number of sample frames and its timing
// h (seconds a step). False when the header is not a drive's (a frame of count 7) or carries no
// timing, which would otherwise divide by zero.
struct PIDHeader {
  int frames = 0;
  double h = 0;
};
bool ReadPIDHeader(const uint8_t bytes[8], PIDHeader& header);

// Runs one step test of `axis` (direction 1 for "+", 0 for "-"; the drives are not told it)
// and fills `response`.
PIDTestOutcome PIDStepTest(int axis, int direction, const PIDTestInput& in, PIDResponse& response);

// The curves of the response into the view's display list; `timeText` gets the plot's time
// label.
void DrawPIDResponse(ViewRec& view, const PIDResponse& response, int pwmPeriod, int timeScale,
                     bool drawDuty, bool clipDuty, std::string& timeText);

// The developer menu's "PID": the dialog, shown only with diagnostics on.
void ShowPIDDialog();
