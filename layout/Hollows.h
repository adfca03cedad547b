#pragma once
// The shape of the sail's edges on the panels' outer ends: after the generators the ends run
// straight between their row ends; the developed luff (and leech, and in the vertical-cut and
// mitre-cut layouts the foot) gives each end that touches it 7 round points.
#include <array>

#include "layout/PanelEnds.h"

// The 20 foot samples: x along the foot, y the foot round there (negative outward), and x
// again as the variable the foot shape is read by.
using FootSamples = std::array<EdgeRecord, EdgeRecordCount>;
void GetFoot(FootSamples& samples);

// The strip's developed point at the variable `at`: the parabola through the three strip
// points around it. `throat` (1-based, 0 for none) is a corner the parabola does not cross.
Point2D EdgeStripAt(const EdgeRecords& strip, double at, int throat);

void ApplyEdgeHollows();

// The most row ends one batten span may hold; a span with more is refused with a message.
constexpr int LeechHollowEntries = 400;
void AddLeechHollow();
// The radius of the leech round for a span's hollow h (a fraction of its chord L).
double LeechRoundRadius(double h, double chord);
