/*
 * Stores the sector choice as 0 or 1 and, for two, lets the second arc fill the rest.
 */
#include "spinnaker/SpinDimensDia.h"

#include "spinnaker/SpinModel.h"

void SetChordSectors(SpinnakerRecord& r, uint8_t twoSectors) {
  r.ChordSectors = twoSectors ? 1 : 0;
  if (!r.ChordSectors) return;
  for (ChordShape* s : {&r.headShape, &r.midShape, &r.footShape})
    s->L2 = 1 - s->L1;
}
