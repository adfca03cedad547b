#include "design/pattern/PatternNest.h"

bool MakeNestFromPattern(ViewRec*, bool) {
  return false;
}
