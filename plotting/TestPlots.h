#pragma once
// The fixed plots that serve the calibration of a table: the L-mark, the calibration frame,
// the table boundary (whole or corners), the skew line and the test path. Each runs a
// one-frame job through the same layers as a nest job, with temporary settings that it
// restores at its end.
#include <cstdint>
#include <vector>

#include "core/maths.h"

void DrawLMark();
void PlotTableFrame(uint8_t calibration, uint8_t corners);
void PlotSkewLine();
void PlotTestPath(uint8_t cut);
// The corner of the table that the skew line and the test path end at.
Point2D MoveToTarget();

// The developer menu's test path: its points, length and width.
extern std::vector<Point2D> TestPathPoints;
extern double TestPathLength;
extern double TestPathWidth;
