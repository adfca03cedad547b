#pragma once
// The plot dialog that a nest job shows before it runs: the frames to plot, the line kinds,
// the tool of the cut lines, the pen and screen-only plotting, with the speeds and lifts in
// use. Its choices are settings of the preference record.
#include <cstdint>
#include <string>

#include "core/PrefPlot.h"

// "All" for one frame, else "All   (" n " frames)".
std::string AllFramesCaption(int32_t frames);
// The tool the buttons show: one the machine cannot use is the rotary blade.
uint8_t ShownCutTool(uint8_t stored, bool straightBladeFitted);
// The pen a choice stands for, always one of the pens: with no pen chosen the first.
int32_t ChosenPen(int32_t listIndex, int32_t penCount);
// The pen offset in use after a choice: the pen's offsets on a cutter, none otherwise.
void SetPenOffsetInUse(int32_t pen, bool cutter);

// Plot with a first frame after the last one: the dialog stays open with this message.
inline constexpr const char* FromAfterToText =
    "The first frame (\"From\") is after the last one: nothing to plot";

// Puts the dialog's form behind the plot job's dialog hook.
void InstallPlotDialog();
