/*
 * Turns drawn points into step-timed motion for the controller boards. addfrench collects points
 * in st.path until a corner is too sharp; FlushPath then adjusts the ends of a knife cut, fixes
 * the speeds, sends the travel to the start, lowers the tool and sends the path. Speeds are
 * indices into the interval table st.accel, and one major step climbs or falls by one index.
 * BuildPicAccelTable must therefore run before anything is planned. The last path stays in st.path
 * until a caller flushes it.
 */
#include "machine/boards/PathPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "machine/boards/PicMotion.h"
#include "machine/boards/StepCode.h"
#include "machine/link/LegacyUart.h" // ScreenOnlyFlag

PicPathState PicPath;

namespace {

constexpr double Pi = 3.14159265358979323846;

bool HalfRate(PicBoard b) {
  return b == PicBoard::Plexo || b == PicBoard::PlexoCanOld;
}

double SegLength(double dx, double dy) {
  return std::sqrt(dx * dx + dy * dy);
}

// Step deltas and length of a segment from (x0, y0) to its end point.
void Measure(const PicPlanSettings& s, double x0, double y0, MotionSegment& seg) {
  // Deltas are differences of rounded absolute positions, so rounding doesn't add up along a path.
  // At 40 steps/mm, x at 0, 0.03, 0.06 and 0.09 mm lies at steps 0, 1, 2 and 4; three separately
  // rounded lengths would total 3.
  int32_t X0, Y0, X1, Y1;
  PointToSteps(s, x0, y0, X0, Y0);
  PointToSteps(s, seg.endX, seg.endY, X1, Y1);
  seg.dX = X1 - X0;
  seg.dY = Y1 - Y0;
  seg.length = static_cast<float>(SegLength(seg.endX - x0, seg.endY - y0));
}

// The corner value of a segment for the corner speed: the shorter of its neighbourhood and
// 80 mm, over the sine of the turn.
double CornerRadius(const MotionSegment& seg, double previousLength) {
  return std::min(seg.length + previousLength, 80.0) / seg.cornerSine;
}

// Drops t mm from the start of the path; false when the whole path is used up.
bool TrimStart(PicPathState& st, double t) {
  auto& path = st.path;
  double x0 = st.startX, y0 = st.startY;
  size_t i = 0;
  while (i < path.size()) {
    double len = SegLength(path[i].endX - x0, path[i].endY - y0);
    if (len <= t) {
      t -= len;
      x0 = path[i].endX;
      y0 = path[i].endY;
      ++i;
      continue;
    }
    double f = t / len;
    double nx = x0 + f * (path[i].endX - x0), ny = y0 + f * (path[i].endY - y0);
    if (len - t < 1e-4) {
      x0 = path[i].endX;
      y0 = path[i].endY;
      ++i;
    } else {
      x0 = nx;
      y0 = ny;
    }
    break;
  }
  path.erase(path.begin(), path.begin() + static_cast<long>(i));
  st.startX = x0;
  st.startY = y0;
  return !path.empty();
}

// Moves the start back by t mm, away from the first segment end that lies at least 1 mm from it.
// If no end is that far, the start stays.
void ExtendStart(PicPathState& st, double t) {
  for (const auto& seg : st.path) {
    double len = SegLength(seg.endX - st.startX, seg.endY - st.startY);
    if (len >= 1) {
      st.startX -= t * (seg.endX - st.startX) / len;
      st.startY -= t * (seg.endY - st.startY) / len;
      return;
    }
  }
}

bool TrimEnd(PicPathState& st, double t) {
  auto& path = st.path;
  while (!path.empty()) {
    auto& seg = path.back();
    double x0 = path.size() > 1 ? path[path.size() - 2].endX : st.startX;
    double y0 = path.size() > 1 ? path[path.size() - 2].endY : st.startY;
    double len = SegLength(seg.endX - x0, seg.endY - y0);
    if (len <= t || len - t < 1e-4) {
      t -= len;
      path.pop_back();
      if (t <= 0) break;
      continue;
    }
    double f = (len - t) / len;
    seg.endX = x0 + f * (seg.endX - x0);
    seg.endY = y0 + f * (seg.endY - y0);
    break;
  }
  return !path.empty();
}

void ExtendEnd(PicPathState& st, double t) {
  auto& seg = st.path.back();
  double x0 = st.path.size() > 1 ? st.path[st.path.size() - 2].endX : st.startX;
  double y0 = st.path.size() > 1 ? st.path[st.path.size() - 2].endY : st.startY;
  double len = SegLength(seg.endX - x0, seg.endY - y0);
  if (len <= 0.01) return;
  seg.endX += t * (seg.endX - x0) / len;
  seg.endY += t * (seg.endY - y0) / len;
}

// Recomputes the first and last segments after a trim; segments left without steps go.
void RemeasureEnds(PicPathState& st) {
  auto& path = st.path;
  if (path.empty()) return;
  Measure(st.settings, st.startX, st.startY, path.front());
  if (path.size() > 1)
    Measure(st.settings, path[path.size() - 2].endX, path[path.size() - 2].endY, path.back());
  // In practice this concerns the ends: addfrench refuses segments without steps.
  std::erase_if(path, [](const MotionSegment& s) { return s.dX == 0 && s.dY == 0; });
}

// Speeds and, in knife mode, blade turns per segment.
void PlanSegments(PicPathState& st) {
  const auto& s = st.settings;
  double previousLength = 0;
  double px = st.startX, py = st.startY;
  for (size_t i = 0; i < st.path.size(); ++i) {
    auto& seg = st.path[i];
    double vs = seg.speed;
    double c = 1000;
    if (i > 0 && seg.cornerSine > 1e-6) {
      c = CornerRadius(seg, previousLength);
      vs = CornerSpeed(st, seg.speed, c);
    }
    CalcTimes(st, seg, seg.speed, vs);
    if (st.knifeMode) {
      int32_t turn = BladeTurn(st, seg.endX - px, seg.endY - py, i == 0);
      if (i > 0 && s.rotaryBlade && s.radiusCompensate)
        turn += c < 50 ? 4 : c < 100 ? 3 : c < 200 ? 2 : c < 400 ? 1 : 0;
      st.bladePosition += turn;
      st.bladeTravel += std::abs(turn);
      // Segments after the first store twice the turn, while bladePosition and bladeTravel take it
      // once, so the position can't be found by summing bladeSteps.
      seg.bladeSteps = i == 0 ? turn : 2 * turn;
    }
    previousLength = seg.length;
    px = seg.endX;
    py = seg.endY;
  }
}

void Send(PicPathState& st, std::vector<MotionSegment>& path) {
  if (st.send)
    st.send(st, path);
  else
    sendlines(st, path);
}

// Builds a path of one segment and bypasses PlanSpeedPasses, so it must set S, E and cruise
// itself.
void SendLoneMoveFor(PicPathState& st, double x0, double y0, double x1, double y1, double speed,
                     int32_t resumeCount, double resumeX, double resumeY) {
  int32_t X0, Y0, X1, Y1;
  PointToSteps(st.settings, x0, y0, X0, Y0);
  PointToSteps(st.settings, x1, y1, X1, Y1);
  if (X0 == X1 && Y0 == Y1) return;
  std::vector<MotionSegment> lead(1);
  auto& seg = lead[0];
  seg.endX = x1;
  seg.endY = y1;
  seg.dX = X1 - X0;
  seg.dY = Y1 - Y0;
  seg.length = static_cast<float>(SegLength(x1 - x0, y1 - y0));
  seg.resumeCount = resumeCount;
  seg.resumeX = resumeX;
  seg.resumeY = resumeY;
  CalcTimes(st, seg, speed, speed);
  seg.S = 1;
  seg.E = 1;
  int32_t n = seg.majorSteps;
  // Ramp up, cruise and ramp down must add up to n. With n = 101 and P = 60 cruise would be -19,
  // so P becomes 50 and cruise 1.
  seg.cruise = n - 2 * seg.P;
  if (seg.cruise < 0) {
    seg.P = n / 2;
    seg.cruise = n % 2;
  }
  st.blockStartX = x0;
  st.blockStartY = y0;
  st.blockBladeStart = st.bladePosition;
  Send(st, lead);
}

} // namespace

void SendLoneMove(PicPathState& st, double x0, double y0, double x1, double y1, double speed) {
  SendLoneMoveFor(st, x0, y0, x1, y1, speed, st.resumeCount, st.resumeX, st.resumeY);
}

void MoveToPathStart(PicPathState& st) {
  // A path goes out only once a later item has begun, so the resume information current now is
  // that item's. The lead-in belongs to the path it leads into: a stop during it must resume
  // from the path's own item, or the path is never cut.
  if (st.path.empty()) {
    SendLoneMove(st, st.curX, st.curY, st.startX, st.startY, st.settings.moveSpeed);
  } else {
    const MotionSegment& first = st.path.front();
    SendLoneMoveFor(st, st.curX, st.curY, st.startX, st.startY, st.settings.moveSpeed,
                    first.resumeCount, first.resumeX, first.resumeY);
  }
  st.curX = st.startX;
  st.curY = st.startY;
}

// Skew and X-diff correct X depending on y; Y is only scaled. With scale 40, skewSine 0.01 and no
// X-diff, (100, 50) gives X = 40 * 100.5 = 4020 and Y = 2000.
void PointToSteps(const PicPlanSettings& s, double x, double y, int32_t& X, int32_t& Y) {
  X = static_cast<int32_t>(std::lround(s.scaleX * (x * (1 + s.xDiffFactor * y) + s.skewSine * y)));
  Y = static_cast<int32_t>(std::lround(s.scaleY * y));
}

double PicAcceleration(int wholeStep, int halfStep) {
  double a = wholeStep == 1 ? 600 : wholeStep == 2 ? 800 : 400;
  return halfStep ? a + 100 : a;
}

// Under constant acceleration from rest, step i comes at time K * sqrt(i), and an entry is the gap
// between two such times. The acceleration, the top speed and the larger scale must be above zero,
// as they end up in divisors.
void BuildPicAccelTable(PicPathState& st, double acceleration, double topSpeed) {
  const auto& s = st.settings;
  double v = topSpeed;
  if (s.board == PicBoard::Cutter || s.board == PicBoard::Plexo || s.board == PicBoard::PlexoCan ||
      s.board == PicBoard::PlexoCanOld)
    v /= s.speedFactor;
  double m = std::max(s.scaleX, s.scaleY);
  // The ramp length in steps: 200 mm/s at 400 mm/s^2 and 40 steps/mm takes 50 mm, or 2000 steps.
  double r = std::min(v * v / (2 * acceleration) * m, 10000.0);
  int32_t n = static_cast<int32_t>(std::lround(r));
  double a = s.board == PicBoard::Cutter ? v * m / 369000 * 2 : v * m / 625000;
  if (HalfRate(s.board)) a *= 2;
  // Here a is the top speed in steps per tick, so a * a / (2 * r) is the acceleration in steps per
  // tick squared. For that 2000-step ramp on the serial board, a = 0.0128 and K is about 6988.
  double K = std::sqrt(2 / (a * a / (2 * r)));
  st.accel.assign(static_cast<size_t>(std::max(n, 0)) + 1, 0);
  for (int32_t i = 0; i <= n; ++i) {
    long I = std::lround(std::sqrt(i + 1.0) * K) - std::lround(std::sqrt(double(i)) * K);
    I = std::min(I, 15000L);
    // Rounding both ends of a step can make an interval one tick longer than the one before;
    // a ramp that slows down while it accelerates would make the boards stutter.
    if (i > 0) I = std::min<long>(I, st.accel[i - 1]);
    st.accel[i] = static_cast<int32_t>(I);
  }
  st.accelCount = n - 1;
}

// A binary search finds the first interval not longer than t, then its left neighbour is compared.
// With 41 and 32 side by side, t = 37 picks 41 and t = 36 picks 32.
int32_t SpeedIndex(const PicPathState& st, int32_t t) {
  const auto& I = st.accel;
  if (st.accelCount < 2 || I.empty()) return st.accelCount;
  if (st.settings.board == PicBoard::Cutter || st.settings.board == PicBoard::Plexo)
    t = static_cast<int32_t>(std::lround(t * st.settings.speedFactor));
  t = std::min(t, I[0]);
  const int32_t last = st.accelCount;
  // First index whose interval is at most t; the table never increases.
  int32_t lo = 0, hi = last;
  if (I[last] > t) return last;
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    if (I[mid] <= t)
      hi = mid;
    else
      lo = mid + 1;
  }
  if (lo > 0 && std::abs(I[lo - 1] - t) <= std::abs(I[lo] - t)) return lo - 1;
  return lo;
}

void CalcTimes(const PicPathState& st, MotionSegment& seg, double v, double vs) {
  const auto& s = st.settings;
  if (seg.dX == 0 && seg.dY == 0) return;
  int32_t dX = s.xReversed ? -seg.dX : seg.dX;
  seg.xDir = dX > 0;
  seg.yDir = seg.dY > 0;
  seg.xMajor = std::abs(dX) > std::abs(seg.dY);
  int32_t major = seg.xMajor ? std::abs(dX) : std::abs(seg.dY);
  int32_t minor = seg.xMajor ? std::abs(seg.dY) : std::abs(dX);
  double majorScale = seg.xMajor ? s.scaleX : s.scaleY;
  double minorScale = seg.xMajor ? s.scaleY : s.scaleX;
  seg.majorSteps = major;
  seg.minorSteps = minor;
  // m is 1000 times the minor over the major travel in mm, and L is 1000 times the path length per
  // major mm. At 45 degrees with equal scales m = 1000 and L = 1414; on the serial board F is
  // 883750, and 100 mm/s at 40 steps/mm gives 220 ticks per major step.
  long q = std::lround(minorScale * major);
  long p = std::lround(majorScale * minor * 1000.0);
  long m = q ? p / q : 0;
  double L = std::sqrt(double(m) * m + 1000000.0);
  long F = s.board == PicBoard::Cutter ? std::lround(L) * 369 / 2 : std::lround(L) * 625;
  if (HalfRate(s.board)) F /= 2;
  long ds = std::max(1L, std::lround(majorScale * std::max(vs, 1.0)));
  long dv = std::max(1L, std::lround(majorScale * std::max(v, 1.0)));
  seg.S = SpeedIndex(st, static_cast<int32_t>(F / ds));
  seg.P = SpeedIndex(st, static_cast<int32_t>(F / dv));
}

// Allows a fraction f of v, with v taken as at least 600, so slower jobs share one corner speed.
// In the last case c = 25 gives f = 0.075 and 45 mm/s, for v = 100 as for v = 300. The result
// doesn't exceed v.
double CornerSpeed(const PicPathState& st, double v, double c) {
  double f;
  if (st.settings.board == PicBoard::Cutter)
    f = c <= 44.44 ? 0.004 * c : 0.03 * std::sqrt(c);
  else if (st.settings.hotKnife)
    f = c <= 100 ? 0.002 * c : 0.02 * std::sqrt(c);
  else
    f = c <= 44.44 ? 0.003 * c : 0.02 * std::sqrt(c);
  if (f >= 1) return v;
  return std::min(v, std::max(1.0, f * std::max(v, 600.0)));
}

// The passes after the first only lower S, so a later limit doesn't undo an earlier one. The
// forward pass lets S rise by at most the steps available, and the backward pass leaves room to
// brake to index 0 at the end.
void PlanSpeedPasses(std::vector<MotionSegment>& path) {
  const size_t n = path.size();
  for (size_t i = 0; i < n; ++i) {
    auto& g = path[i];
    // Avoids speeding up just to brake again: with S 30, the next S 40 and P 100, e = 40 is over a
    // fifth of P, so P drops to 40.
    int32_t e = std::max(g.S, i + 1 < n ? path[i + 1].S : 0);
    if (e < g.P && (e >= 0.2 * g.P || g.majorSteps <= 100)) g.P = e;
  }
  for (size_t i = 0; i < n; ++i)
    path[i].S = std::min({path[i].S, i ? path[i - 1].P : 0, path[i].P});
  int32_t a = 0;
  for (auto& g : path) {
    g.S = std::min(g.S, a);
    a = g.S + g.majorSteps;
  }
  a = 0;
  for (size_t i = n; i-- > 0;) {
    path[i].S = std::min(path[i].S, path[i].majorSteps + a);
    a = path[i].S;
  }
  for (size_t i = 0; i < n; ++i) {
    auto& g = path[i];
    g.E = i + 1 < n ? path[i + 1].S : 0;
    // The ramps must fit: 100 steps from S 20 to E 40 allow a peak of 40 + (100 - 20) / 2 = 80,
    // that is 60 up, 40 down and no cruise.
    g.P = std::min(g.P, std::max(g.S, g.E) + (g.majorSteps - std::abs(g.E - g.S)) / 2);
    g.cruise = g.majorSteps - (g.P - g.S) - (g.P - g.E);
  }
  // Must come after the cruise sum, which counts with the full peak.
  for (auto& g : path)
    g.P -= 1;
}

void addfrench(PicPathState& st, double x, double y, double speed) {
  if (ScreenOnlyFlag) return;
  int32_t X0, Y0, X1, Y1;
  PointToSteps(st.settings, st.lastX, st.lastY, X0, Y0);
  PointToSteps(st.settings, x, y, X1, Y1);
  // lastX and lastY stay where they were, so moves below one step add up until they make one.
  if (X0 == X1 && Y0 == Y1) return;
  double dx = x - st.lastX, dy = y - st.lastY;
  double len = SegLength(dx, dy);
  if (len < 0.003) return;
  double sine = 0;
  if (!st.path.empty() && len > 0.002 && st.lastLength > 0.002) {
    double dot = dx * st.lastDx + dy * st.lastDy;
    // The cross product over both lengths is the sine. Past 90 degrees it would fall again, so a
    // backward turn counts as 1. Direction (1, 0) followed by (10, 1) gives 0.0995, just under the
    // default limit.
    sine = dot < 0 ? 1 : std::abs(dx * st.lastDy - dy * st.lastDx) / (len * st.lastLength);
    if (sine > st.settings.cornerLimit && (len > 2 || st.knifeMode)) {
      // FlushPath empties the path, so the second call skips the corner test and goes no deeper.
      FlushPath(st);
      addfrench(st, x, y, speed);
      return;
    }
  }
  MotionSegment seg;
  seg.endX = x;
  seg.endY = y;
  seg.dX = X1 - X0;
  seg.dY = Y1 - Y0;
  seg.length = static_cast<float>(len);
  seg.speed = static_cast<float>(speed);
  seg.cornerSine = static_cast<float>(st.path.empty() ? 0 : sine);
  seg.resumeCount = st.resumeCount;
  seg.resumeX = st.resumeX;
  seg.resumeY = st.resumeY;
  st.path.push_back(seg);
  st.lastX = x;
  st.lastY = y;
  st.lastDx = dx;
  st.lastDy = dy;
  st.lastLength = len;
  st.runningLength += std::round(len);
}

void FlushPath(PicPathState& st) {
  if (ScreenOnlyFlag || st.path.empty()) return;
  if (st.knifeMode) {
    // Positive values shorten the cut, negative ones lengthen it, and amounts under 0.01 mm are
    // ignored.
    const double ts = st.settings.cutUnderStart, te = st.settings.cutUnderEnd;
    bool left = true;
    if (ts >= 0.01)
      left = TrimStart(st, ts);
    else if (ts <= -0.01)
      ExtendStart(st, -ts);
    if (left && te >= 0.01)
      left = TrimEnd(st, te);
    else if (left && te <= -0.01)
      ExtendEnd(st, -te);
    if (left) RemeasureEnds(st);
    if (st.path.empty()) {
      st.startX = st.lastX;
      st.startY = st.lastY;
      return;
    }
  }
  KnifeUpIfDown(st);
  if (st.knifeMode) BladeReZero(st);
  // Must be read after BladeReZero and before PlanSegments, which advances bladePosition over the
  // whole path.
  int32_t bladeBefore = st.bladePosition;
  PlanSegments(st);
  MoveToPathStart(st);
  if (st.knifeMode) {
    // The first turn is made before the knife goes down, then cleared so that it isn't sent again
    // with the path.
    int32_t first = st.path.front().bladeSteps;
    RotateHead(st, first, true);
    st.path.front().bladeSteps = 0;
    SendKnifeDown(st);
    st.blockBladeStart = bladeBefore + first;
  } else {
    if (st.penPending && !st.penDown) SendPenDown(st);
    st.blockBladeStart = bladeBefore;
  }
  st.curX = st.path.back().endX;
  st.curY = st.path.back().endY;
  PlanSpeedPasses(st.path);
  st.blockStartX = st.startX;
  st.blockStartY = st.startY;
  Send(st, st.path);
  st.path.clear();
  // The next path starts at the last point added, not at the trimmed or extended end; its lead-in
  // bridges the difference.
  st.startX = st.lastX;
  st.startY = st.lastY;
}

void SendArcPoints(PicPathState& st, double ex, double ey, double cx, double cy, double sweepDeg,
                   bool increasing, double speed) {
  double r1 = SegLength(st.lastX - cx, st.lastY - cy), r2 = SegLength(ex - cx, ey - cy);
  // Counts in quarter degrees, so 90 degrees is n = 360. At a radius of 60 mm k is 8, a chord
  // spans 2 degrees and that arc takes 45 chords.
  long n = static_cast<long>(4 * std::abs(sweepDeg));
  if (n > 1440) n %= 1440;
  double r = std::min(r1, r2);
  long k = r > 800 ? 1 : r > 400 ? 2 : r > 100 ? 4 : r > 50 ? 8 : 16;
  double a0 = std::atan2(st.lastY - cy, st.lastX - cx);
  double sense = increasing ? 1 : -1;
  for (long i = k; i < n; i += k) {
    // The radius runs evenly from r1 to r2, so an end point slightly off the circle brings no
    // jump.
    double radius = r1 + i * (r2 - r1) / n;
    double a = a0 + sense * i * Pi / 720;
    addfrench(st, cx + radius * std::cos(a), cy + radius * std::sin(a), speed);
  }
  addfrench(st, ex, ey, speed);
}
