#pragma once
// Lightening a dense run of points (a digitised or imported outline): points within a
// tolerance of a straight chord go, gentle vertices are rounded by sampled quadratic
// B-spline fillets, sharp vertices stay corners. The fitting and shaping commands turn the
// result into curves.
#include <cstdint>
#include <vector>

#include "core/maths.h"

// Kinds of an output point.
constexpr int32_t RunCorner = -1;
constexpr int32_t RunSharpClockwiseCorner = -2; // clockwise, turning by less than 90 degrees
constexpr int32_t RunSmooth = 0;

// One point of a run, on input and output.
struct RunEntry {
  Point2D point;
  uint8_t flag = 0; // output: 1 on a point of a short or undersized stretch
  int32_t kind = 0; // output: RunCorner, RunSharpClockwiseCorner or RunSmooth
};

// The run buffer holds no more points than this, on input or output.
constexpr int32_t MaxRunEntries = 500000;

// Lengths in millimetres, `cornerAngle` in degrees. True: `entries` hold the output run,
// `closed` tells whether it was taken as closed and `largestDeviation` has been raised to the
// largest fillet deviation. False: the run was too short; `entries` hold the points left,
// with flag and kind 0.
bool ReducePointRun(std::vector<RunEntry>& entries, double& largestDeviation, bool& closed,
                    double sampleStep, double maxDeviation, double maxRadius, double radius,
                    double cornerAngle, double tolerance, double minRunLength);

// The weights of the three fillet control points at step g of n (2 <= n <= 30,
// 1 <= g < n); built once, on the first call.
const double* FilletWeights(int32_t n, int32_t g);
