#include "design/ColourDia.h"

bool RunColourDialog(ViewRec*, bool) {
  return false;
}
