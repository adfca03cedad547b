/*
 * Chooses the caption pair: centre and outer for a gore, otherwise left and right.
 */
#include "dorava/TurnFabricDia.h"

#include "dorava/DoravaModel.h"

TurnoverCaptions TurnoverCaptionsFor(uint8_t shapeKind) {
  if (shapeKind == DoravaGore) return {"centre", "outer"};
  return {"left", "right"};
}
