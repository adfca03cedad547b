#pragma once
// The spinnaker's measurements: its mould area, the girth at half the luff, the girth the
// girth dialog places, and the Area message with the rated area. Each girth is a seam line
// laid across the modelled half; the layout's luff and leech curves are rebuilt as the
// centre line and the edge for it.
#include <string>

#include "core/maths.h"

// mm: the centre line's and the edge's lengths, with the layout's luff and leech curves
// rebuilt as them.
void SpinEdgeLengths(double& centreLength, double& edgeLength);
// m²: both halves of the surface in triangles of an 11 x 21 grid, with the foot round.
double GetMouldArea();
// mm: the whole girth between the points at half the edge and half the centre-line length.
double GetHalfGirth();
// mm: the girth of one half where the record's girth settings place it: its end on the edge
// the leech position down from the head, its centre end at that height or the centre
// position down the centre line. The line is left in `line`.
double MeasureSpinGirth(DataPointList& line);
// The Area message: the mould area in m² and ft², and the rated area of the luff and the
// girths (m²).
std::string SpinAreaText(double mouldArea, double halfGirth);
