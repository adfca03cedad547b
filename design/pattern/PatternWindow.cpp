#include "design/pattern/PatternWindow.h"

void ShowPatternDia() {}
bool AskSavePattern() {
  return true;
}
void FreePatternNest() {}
