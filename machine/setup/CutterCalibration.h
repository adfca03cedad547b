#pragma once
// The cutter procedures of the Calibrate menu, run on the table by trial: how softly the knife
// lands (cutter bounce), where the blade points after homing (Z-home offset), the offset
// between pen and knife (shift cutter) and the fine blade zero by test cuts (zero cutter
// stage II). They talk to the own controller boards directly, and run their two test
// patterns on a thread of their own as a plot does.
#include "core/maths.h"

void CutterBounceCalibration();
void ZHomeOffsetCalibration();
void ShiftCutterCalibration();
void ZeroCutterStage2();

// The two test patterns from the start point (x down, y across the table, mm), each ending
// with the end of its job.
void ShiftCutterPattern(const Point2D& start);
void ZeroCutterPattern(const Point2D& start);

// What the pen knife measurements A, B and C (mm) give, with the scales in steps per mm: the
// blade's sideways offset and the pen's offsets from the blade.
struct PenKnifeOffsets {
  double centre = 0;
  double penX = 0;
  double penY = 0;
};
PenKnifeOffsets PenKnifeArithmetic(double a, double b, double c, double xScale, double yScale);
// A measurement below 0.001 in magnitude counts as not entered.
bool PenKnifeValuesEntered(double a, double b, double c);
// Stores the measurements and what they give for pen `pen` (from 1), which becomes current.
void StorePenKnifeMeasurements(int pen, double a, double b, double c);
void LastPenKnifeMeasurements(double& a, double& b, double& c);

// The run routines of the two dialogs (the form file). The cutter shift dialog: true on OK,
// with the offsets stored. The zero cutter dialog: Yes, No, OK or Retry, as the user judged
// the test cut.
bool RunCutterShiftDialog();
int RunZeroCutterDialog();
