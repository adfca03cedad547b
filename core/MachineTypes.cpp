/*
 * Reads and stores the machine type as one byte of the preferences.
 */
#include "core/MachineTypes.h"
#include "core/PrefMachine.h"

#include "core/PrefData.h"

MachineKind CurrentMachine() {
  return MachineKindOf(MachineType.get());
}

void SetCurrentMachine(MachineKind kind) {
  MachineType.set(static_cast<uint8_t>(kind));
}
