#include "design/pattern/PatternDraw.h"

void DrawPattern(ViewRec*, const PatternDrawOptions&) {}
