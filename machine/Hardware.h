#pragma once
// The machine types and the predicates that decide, everywhere in the system, which driver,
// link and writer serve the output device. Each predicate reads the machine type of the
// preference record, so a caller that asks about another type sets it for the time of the
// question and puts it back.
#include <string>

#include "core/PrefData.h" // MachineType, IsCutter, IsHotKnife

// Types 0 to 24; the index of the Hardware dialog's Machine list.
constexpr int MachineTypeCount = 25;

// The Machine list's texts, in type order.
extern const char* const MachineTypeNames[MachineTypeCount];

// Own controller boards: 11 to 17, 19, 20, 22.
bool IsPicMachine();
// Carriage drives behind the USB-CAN adapter: 23, 24.
bool IsCarrMachine();
// The controller's stop-button reply is 1 when pressed (14, 16, 17); 0 means pressed on the
// other own boards.
bool StopReplyInverted();
