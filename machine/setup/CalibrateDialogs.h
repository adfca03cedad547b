#pragma once
// The Calibrate chooser, the table measurement entry with its sketch and the borderless
// "move to" window. They keep no settings of their own: each returns a choice or a value.
#include <string>
#include <vector>

#include "platform/ui/Ui.h"

// The chooser's buttons beside OK and Cancel.
inline constexpr int DrawLMarkResult = platform::mrYes;
inline constexpr int DrawBoundaryResult = platform::mrNo;

// The procedures the chooser starts, in the order of the full list.
enum class CalibrateStep {
  XYScale,
  Skew,
  ZeroCutterStage1,
  ZeroCutterStage2,
  ShiftCutter,
  CutterBounce
};

// The chooser's items for the configured machine type.
std::vector<std::string> CalibrateItems();
// The procedure of item `index` of that list (type 17 lists one zero-cutter item only).
CalibrateStep CalibrateStepOfItem(int index);

// Shows the chooser with these items, item `index` selected; the modal result (OK, Cancel,
// DrawLMarkResult, DrawBoundaryResult) and the chosen index.
int RunCalibrateDialog(const std::vector<std::string>& items, int& index);

// The table measurement of kind 1 (along the near side), 2 (along the far side) or 3 (the
// width): true and the value (mm) when the user confirmed a value within minimum..maximum.
bool AskTableMeasurement(int kind, double& value, double maximum, double minimum, double initial);

// The corner of the table the carriage goes to, as the fractions along and across the table.
struct MoveToCorner {
  double along = 0;
  double across = 0;
};
// The window laid over the nest view (screen rectangle); true with the fractions stored in
// the settings when a corner was chosen, false on Escape.
bool RunMoveToWindow(const platform::ScreenRect& nestView);
// Makes the corner the target of the next move.
void SetMoveToCorner(const MoveToCorner& corner);
