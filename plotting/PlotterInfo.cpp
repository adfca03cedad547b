#include "plotting/PlotterInfo.h"

std::string PlotterInfoCaption(int machineType) {
  if (machineType == 7 || machineType == 8) return "Verarov output";
  if (machineType == 10) return "DXF output";
  return "Plotter info.";
}
