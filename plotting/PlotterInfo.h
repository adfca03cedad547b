#pragma once
// The plotter info dialog of the file outputs: the X and Y scale and the table length the
// nest's file exports use, and for the DXF output whether it is written in the AAMA layout.
#include <string>

#include "core/PrefPlot.h"

// The dialog's caption for a machine type.
std::string PlotterInfoCaption(int machineType);

// Runs the dialog for the machine type; true on OK, with the values stored.
bool ShowPlotterInfo(int machineType);
// Whether "Plot Selected" (shown only with diagnostics on) was ticked when it last closed.
bool PlotterInfoPlotSelected();
