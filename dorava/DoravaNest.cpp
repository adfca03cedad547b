/*
 * Calls the sail's nest routine with its second flag always false.
 */
#include "dorava/DoravaNest.h"

#include "layout/PanelsToNest.h"

void DoravaMakeNestList(bool onlyStripKinds, bool, uint8_t weave) {
  SailMakeNestList(onlyStripKinds, false, weave);
}
