#include "design/pattern/PatternIntake.h"

void (*PatternWindowClearPicks)() = nullptr;
void (*PatternWindowFitView)() = nullptr;

bool LoadCrossCutPanels(bool) {
  return false;
}
bool PrepareCrossCutPanels() {
  return false;
}
void NewPattern() {}
