/*
 * Holds the plot dialog's rules that need no form: the frame caption, and the tool, pen and pen
 * offsets that apply.
 */
#include "plotting/PlotDialog.h"
#include "core/PrefMachine.h"

#include <algorithm>

std::string AllFramesCaption(int32_t frames) {
  if (frames == 1) return "All";
  return "All   (" + std::to_string(frames) + " frames)";
}

uint8_t ShownCutTool(uint8_t stored, bool straightBladeFitted) {
  if (stored > 2 || (stored == 2 && !straightBladeFitted)) return 1;
  return stored;
}

int32_t ChosenPen(int32_t listIndex, int32_t penCount) {
  // Pen 0 would read its "offsets" from the bytes before the first pen record.
  int32_t count = std::clamp<int32_t>(penCount, 1, MaxPens);
  // The list counts from 0, pens from 1: index 2 is pen 3, and no choice (-1) becomes pen 1.
  return std::clamp<int32_t>(listIndex + 1, 1, count);
}

void SetPenOffsetInUse(int32_t pen, bool cutter) {
  PenOffsetX.set(cutter ? PenXOffset(pen).get() : 0);
  PenOffsetY.set(cutter ? PenYOffset(pen).get() : 0);
}
