/*
 * Builds the list of calibrations for the configured machine and maps a chosen position back to
 * its procedure. Both look up the machine type afresh, so it must not change between the two
 * calls.
 */
#include "machine/setup/CalibrateDialogs.h"

#include <algorithm>

#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/setup/Hardware.h"

namespace {

bool CutterDrivenByOwnControl() {
  return (IsPicMachine() || IsCarrMachine()) && IsCutter();
}

} // namespace

std::vector<std::string> CalibrateItems() {
  std::vector<std::string> items{"XY scale", "Skew"};
  if (!CutterDrivenByOwnControl()) return items;
  const bool cutterBoard = CurrentMachine() == MachineKind::CutterMkIII;
  if (cutterBoard) {
    items.push_back("Zero Cutter");
  } else {
    items.push_back("Zero Cutter (stage I)");
    items.push_back("   Zero Cutter (stage II)");
  }
  items.push_back("Shift Cutter");
  if (!cutterBoard) items.push_back("Cutter Bounce");
  return items;
}

CalibrateStep CalibrateStepOfItem(int index) {
  // The shorter list lacks stage II, so its item 3, "Shift Cutter", becomes step 4. An index of -1
  // is clamped to XYScale.
  if (CurrentMachine() == MachineKind::CutterMkIII && index > 2) ++index;
  return static_cast<CalibrateStep>(std::clamp(index, 0, 5));
}

void SetMoveToCorner(const MoveToCorner& corner) {
  ParkX.set(corner.along);
  ParkY.set(corner.across);
}
