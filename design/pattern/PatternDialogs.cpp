#include "design/pattern/PatternDialogs.h"

bool RunInterfaceDialog(PatternRegion*) {
  return false;
}
bool RunRegionDialog(PatternRegion*) {
  return false;
}
bool RunSeamsDialog() {
  return false;
}
bool RunPatternPreferences() {
  return false;
}
