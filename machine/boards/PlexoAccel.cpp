#include "machine/boards/PlexoAccel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/FabricData.h"
#include "core/PrefMachine.h"

CarrAccelTable CarrAccel;
int32_t CarrUsableLastIndex = -1;
double CarrMajorScale = 0;
uint8_t CarrAccelDivisor = 1;

namespace {

// The ramp starts with step times growing as the cube root of the step number and changes to
// constant acceleration at step RampStart, where both parts meet with the same slope.
constexpr long double K = 2e-10L;
constexpr int RampStart = 5000;
constexpr int RampEnd = 32768;
constexpr long double MaxInterval = 65535;

} // namespace

void CalcAccelTimes(int divisor) {
  if (divisor < 1) divisor = 1;
  const long double c = std::sqrt(K * K * K / (24.0L * RampStart));
  const long double d = K * K / (4 * c);
  CarrAccel.lastIndex = -1;
  long s = -1;
  long double previous = 0;
  auto store = [&](long double interval) {
    if (interval > MaxInterval) interval = MaxInterval;
    ++s;
    if (s % divisor == 0 && CarrAccel.lastIndex < CarrAccelTable::Capacity - 1) {
      ++CarrAccel.lastIndex;
      // nearbyint rounds ties to even in the default rounding mode.
      CarrAccel.entries[CarrAccel.lastIndex] = static_cast<int32_t>(std::nearbyint(interval));
    }
  };
  for (int i = 1; i <= RampStart; ++i) {
    long double t = std::exp(std::log(3.0L * i / c) / 3);
    store(t - previous);
    previous = t;
  }
  for (int j = RampStart + 1; j <= RampEnd; ++j) {
    long double t = (std::sqrt(d * d + 2 * K * (j - RampStart)) + d) / K;
    store(t - previous);
    previous = t;
  }
}

void BuildCarrAccelTable() {
  int choice = 2 * AccelStep.get() + AccelHalf.get();
  CarrAccelDivisor = static_cast<uint8_t>(choice + 1);
  CarrMajorScale = XScale.get();
  if (YScale.get() > CarrMajorScale) CarrMajorScale = YScale.get();
  CalcAccelTimes(CarrAccelDivisor);
  CarrAccel.lastIndex -= 10;
  CarrUsableLastIndex = CarrAccel.lastIndex;
}

int carrSpeedToIndex(double speed, std::string* message) {
  const auto& e = CarrAccel.entries;
  const int last = CarrAccel.lastIndex;
  if (last < 2) {
    if (message) *message = "carrSpeedToIndex";
    return 0;
  }
  long w = speed < 0.0001 ? e[0] : std::lround(423000.0 / speed);
  if (w < e[last]) w = e[last];
  if (w > e[0]) w = e[0];
  auto nearer = [&](int i) { return std::labs(e[i + 1] - w) < std::labs(e[i] - w) ? i + 1 : i; };

  int step = last / 2;
  int i = 0;
  bool up = true;
  for (;;) {
    i = up ? std::min(i + step, last) : std::max(i - step, 0);
    long v = e[i];
    if (up) {
      if (v > w) {
        if (i == last) return i;
        continue;
      }
      step /= 2;
      up = false;
      if (step >= 10) continue;
      // Walk down to the first interval longer than w.
      for (;;) {
        if (i == 0) return 0;
        --i;
        if (e[i] > w) return nearer(i);
      }
    } else {
      if (v < w) {
        if (i == 0) return 0;
        continue;
      }
      step /= 2;
      up = true;
      if (step >= 10) continue;
      // Walk up to the last interval not shorter than w.
      for (;;) {
        if (i == last) return last;
        if (e[i + 1] < w) return nearer(i);
        ++i;
      }
    }
  }
}
