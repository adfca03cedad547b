#pragma once
// Growth of a benchmark's time or memory over the sizes it ran: the exponent fitted to all
// of them, so that a figure says "grows as n^1.1" rather than leaving it to be read off.
#include <cmath>
#include <vector>

// The slope of log y over log x by least squares: y grows as x to that power (1 is linear
// growth; n log n over sizes from 1,000 to 128,000 fits about 1.1).
inline double GrowthExponent(const std::vector<double>& x, const std::vector<double>& y) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double lx = std::log(x[i]), ly = std::log(y[i]);
    sx += lx;
    sy += ly;
    sxx += lx * lx;
    sxy += lx * ly;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}
