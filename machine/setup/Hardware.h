#pragma once
// The machine types' names and the Hardware dialog's rules. The families that decide which
// driver, link and writer serve the output device are the predicates of core/MachineTypes.h;
// the forms here without an argument ask about the machine type of the preference record.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MachineTypes.h"
#include "core/PrefData.h"    // MachineType, IsCutter, IsHotKnife
#include "core/PrefMachine.h" // MachineType, IsCutter, IsHotKnife

// Types 0 to 24; the index of the Hardware dialog's Machine list.
constexpr int MachineTypeCount = MachineNumber(MachineKind::Cut2) + 1;

// The Machine list's texts, in type order.
extern const char* const MachineTypeNames[MachineTypeCount];

// The families of core/MachineTypes.h, asked about the machine type of the record.
bool IsPicMachine();
bool IsCarrMachine();
bool StopReplyInverted();

// ---- The Hardware dialog's rules.

// Which of the Hardware dialog's controls a machine type shows.
struct HardwareControls {
  bool knifeUp = false;
  // The Pen group, the Z-offset and centre-offset fields and "straight blade".
  bool cutterControls = false;
  bool comPort = false;
  bool quintarUSB = false;
  bool pneumatic = false;
  // "-ve Home" and "-ve X".
  bool homeAndX = false;
  bool fabricToRail = false;
  // The controller boards' options: the group with the homing mode and the question after a
  // stop; the knife's (separate dwell, no blade rotation, knife down while turning); the other
  // head gearing of the boards other than the cutter board, and the cutter board's own.
  bool controllerOptions = false;
  bool knifeOptions = false;
  bool headGearing = false;
  bool cutterHeadGearing = false;
};
HardwareControls HardwareControlsFor(int machineType, bool diagnostics);

// The COM numbers the dialog's port list offers: 1 to 160 whether or not a port is present
// now, so that an adapter to be plugged in later can be chosen (the ones present are marked).
inline constexpr int HardwarePortCount = 160;
std::vector<int> HardwarePortChoices();
// The list position that shows a stored port index: the index itself, or the first port for
// an index outside the list.
int HardwarePortPosition(int32_t comPortIndex);

// True when a calibration value the CAN board keeps (X and Y scale, skew, X-diff) moved by
// more than a millionth from the record `before`.
bool BoardCalibrationChanged(const uint8_t* before);
