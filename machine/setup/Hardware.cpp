/*
 * Holds the machine list's texts and the rules the Hardware dialog follows, without touching any
 * control. HardwareControlsFor turns a machine type into a set of visibility flags, the port
 * functions translate between a stored zero-based index and the list, and BoardCalibrationChanged
 * compares the current record with an earlier copy.
 */
#include "machine/setup/Hardware.h"

#include <algorithm>
#include <cmath>

// The position is the machine type's number, so a new type needs its text at the matching place. A
// missing entry would leave a null pointer at the end of the array.
const char* const MachineTypeNames[MachineTypeCount] = {
    "No Plotter",
    "Tandrel ANC Plotter",
    "Tandrel HP Plotter",
    "Ulmek ANC Plotter",
    "Ulmek HP Plotter",
    "Ulmek HP Cutter",
    "Standard HP Plotter",
    "Verarov Plotter",
    "Verarov Cutter",
    "ZKT Cutter",
    "DXF Cutter",
    "Quintar Plotter mkI",
    "Quintar Plotter mkII",
    "Quintar Cutter mkI",
    "Quintar Cutter mkII",
    "Cutter Hot Knife mkI",
    "Cutter Hot Knife mkII",
    "Quintar Cutter mkIII",
    "NTV",
    "Plexo Plotter",
    "Other Cutter",
    "Digitiser",
    "PlexoCan Plotter",
    "Plot2",
    "Cut2",
};

bool IsPicMachine() {
  return IsPicMachine(CurrentMachine());
}

bool IsCarrMachine() {
  return IsCarrMachine(CurrentMachine());
}

bool StopReplyInverted() {
  return StopReplyInverted(CurrentMachine());
}

// CutterMkIII is the exception among the cutters: it has no knife-up sensor box and gets its own
// head gearing instead of the common one.
HardwareControls HardwareControlsFor(int type, bool diagnostics) {
  const MachineKind kind = MachineKindOf(type);
  HardwareControls c;
  const bool cutter = IsCutter(kind);
  c.knifeUp = cutter && kind != MachineKind::CutterMkIII;
  c.cutterControls = cutter;
  c.comPort = IsPicMachine(kind) || IsCarrMachine(kind);
  const bool railSide = IsRailSideMachine(kind);
  c.quintarUSB = kind == MachineKind::CutterMkIII && diagnostics;
  c.pneumatic = IsPlexoFamily(kind) && diagnostics;
  c.homeAndX = !railSide;
  c.fabricToRail = railSide;
  const bool ownBoard = IsPicMachine(kind);
  c.controllerOptions = ownBoard;
  c.knifeOptions = ownBoard && cutter;
  c.headGearing = c.knifeOptions && kind != MachineKind::CutterMkIII;
  c.cutterHeadGearing = kind == MachineKind::CutterMkIII;
  return c;
}

std::vector<int> HardwarePortChoices() {
  std::vector<int> ports(HardwarePortCount);
  for (int i = 0; i < HardwarePortCount; ++i)
    ports[static_cast<size_t>(i)] = i + 1;
  return ports;
}

// Index 4 gives position 4, shown as com5; -1 or 160 gives position 0, com1.
int HardwarePortPosition(int32_t comPortIndex) {
  return comPortIndex >= 0 && comPortIndex < HardwarePortCount ? comPortIndex : 0;
}

bool BoardCalibrationChanged(const uint8_t* before) {
  // A typed change of exactly a millionth comes back from the 6-byte real a few units of its
  // last place away; that must not count as more.
  constexpr double Limit = 1e-6 + 1e-9;
  // f.get(before) reads the same field from the copied record. A scale going from 1.000000 to
  // 1.000001 counts as unchanged, to 1.000002 as changed.
  for (const prefs::RealField& f : {XScale, YScale, SkewAngle, XDiff})
    if (std::abs(f.get() - f.get(before)) > Limit) return true;
  return false;
}
