#pragma once
// The XY-scale and skew procedures of the calibration menu. They read and correct the
// machine settings of the preference record; the plot jobs, messages, measurement dialogs
// and the board store come in through CalibrationIo, so the arithmetic runs without a
// window or a machine.
#include <functional>
#include <optional>
#include <string>

struct CalibrationIo {
  // Runs the plot job with this code; true when the job was stopped.
  std::function<bool(int jobCode)> runJob;
  std::function<void(const std::string&)> message;
  // A table measurement of kind 1..3 with its proposed value and accepted range; nothing when
  // cancelled.
  std::function<std::optional<double>(int kind, double proposed, double low, double high)>
      askMeasurement;
  // A number entry with its prompt; nothing when cancelled.
  std::function<std::optional<double>(const std::string& prompt, double proposed, double low,
                                      double high)>
      askReal;
  // Writes the calibration into the board of machine type 22; false when it was refused.
  std::function<bool()> storeInBoard;
};

// Plot job codes the procedures start.
constexpr int CalibrationFrameJob = 1;
constexpr int SkewMarksJob = 2;
constexpr int TableBoundaryJob = 3;
constexpr int LMarkJob = 4;

// Machine types whose boards mark the calibration inside the table's edge: 19, 22, 23, 24.
bool IsCalibrationBoardGroup(int machineType);

void CalibrateXYScale(const CalibrationIo& io);
void CalibrateSkew(const CalibrationIo& io);
