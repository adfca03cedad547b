/*
 * Picks the dialog title by machine kind: Verarov first, then DXF, otherwise the general one.
 */
#include "plotting/PlotterInfo.h"

#include "core/MachineTypes.h"

std::string PlotterInfoCaption(int machineType) {
  const MachineKind kind = MachineKindOf(machineType);
  if (IsVerarovMachine(kind)) return "Verarov output";
  if (kind == MachineKind::DxfCutter) return "DXF output";
  return "Plotter info.";
}
