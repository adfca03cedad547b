#pragma once
// The plotter info dialog of the file outputs: the X and Y scale and the table length the
// nest's file exports use, and for the DXF output whether it is written in the AAMA layout.
#include <string>

#include "core/PrefData.h"

// The byte of the preference record that chooses the AAMA layout of the DXF output.
inline constexpr prefs::ByteField AamaOutput = Pref13144;

// The dialog's caption for a machine type.
std::string PlotterInfoCaption(int machineType);

// Runs the dialog for the machine type; true on OK, with the values stored.
bool ShowPlotterInfo(int machineType);
// Whether "Plot Selected" (shown only with diagnostics on) was ticked when it last closed.
bool PlotterInfoPlotSelected();
