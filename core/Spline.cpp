#include "core/Spline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"

namespace {

// Every array of a spline or point array is a plain heap block of its byte size, so that
// growing and copying work on bytes whatever the array holds.
void* AllocBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* p = std::calloc(1, bytes);
  if (!p) OutOfRam();
  return p;
}

void* CopyBlock(const void* src, size_t bytes) {
  if (!src || bytes == 0) return nullptr;
  void* p = AllocBlock(bytes);
  std::memcpy(p, src, bytes);
  return p;
}

// A block of newBytes holding the first oldBytes of the old one (the rest zero); the old
// block is freed.
void* RegrowBlock(void* old, size_t oldBytes, size_t newBytes) {
  void* p = AllocBlock(newBytes);
  if (old && p) std::memcpy(p, old, oldBytes < newBytes ? oldBytes : newBytes);
  std::free(old);
  return p;
}

template <class T> void FreeBlock(T*& p) {
  std::free(p);
  p = nullptr;
}

// The extra block at `bytes`, holding what it held (the rest zero).
void RegrowExtra(SplineRec& rec, int32_t bytes) {
  if (bytes <= 0) {
    delete rec.extra;
    rec.extra = nullptr;
    return;
  }
  if (!rec.extra) rec.extra = new std::vector<uint8_t>();
  rec.extra->resize(static_cast<size_t>(bytes));
}

constexpr size_t SegBytes = sizeof(SplineSegment);

int32_t SegmentRoom(const SplineRec& rec) {
  return rec.coefs ? static_cast<int32_t>(rec.coefBytes / SegBytes) : 0;
}

// One coefficient record per point of the capacity; a point array grown on its own
// (ExtendArrayPtr, ExtendArcs) gets its coefficients grown here before a fit writes them.
void EnsureCoefs(SplineRec& rec) {
  if (rec.coefs && SegmentRoom(rec) >= rec.capacity) return;
  int32_t bytes = static_cast<int32_t>(rec.capacity * SegBytes);
  rec.coefs = static_cast<SplineSegment*>(RegrowBlock(rec.coefs, rec.coefBytes, bytes));
  rec.coefBytes = bytes;
}

void FillEvenPoints(PointArrayHeader& rec, int32_t n, double y) {
  for (int32_t i = 0; i < n; ++i) {
    rec.points[i].x = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    rec.points[i].y = y;
  }
}

// Sets up a point array of n points; a capacity below n is reported and raised to n, so
// that the points always fit. A capacity of at most `heldRoom` takes the record's own
// points `held`, when it has them.
void NewPointArray(int32_t n, int32_t capacity, PointArrayHeader& rec, double y,
                   const char* routine, Point2D* held = nullptr, int32_t heldRoom = 0) {
  if (n < 0) n = 0;
  if (capacity < n) {
    ShowMsg(std::string("1 in ") + routine);
    ShowMsg(std::string("3 in ") + routine);
    capacity = n;
  }
  rec.count = n;
  rec.capacity = capacity;
  if (held && capacity > 0 && capacity <= heldRoom) {
    std::fill(held, held + heldRoom, Point2D{});
    rec.points = held;
  } else {
    rec.points = static_cast<Point2D*>(AllocBlock(PointBytes(rec)));
  }
  FillEvenPoints(rec, n, y);
}

int32_t FirstFitted(const SplineRec& rec) {
  return rec.shelfFlag ? 2 : 1;
}

bool BreakAt(const SplineRec& rec, int32_t index1) {
  if (!DebugOn() || !rec.extra) return false;
  return index1 >= 1 && index1 <= ExtraBytes(rec) && BreakFlags(rec)[index1 - 1] != 0;
}

// The three-point case that FitSpline turns into one arc.
bool IsSingleArc(const SplineRec& rec) {
  int32_t a = FirstFitted(rec);
  return rec.count - a == 2 && !rec.endFlag && !BreakAt(rec, a + 1);
}

std::string PointText(const char* label, const Point2D& p) {
  return std::string(label) + RealToStr(4, p.x) + " , " + RealToStr(4, p.y);
}

void CircleFitSpline(SplineRec& rec, int32_t a) {
  const Point2D& p1 = rec.points[a - 1];
  const Point2D& p2 = rec.points[a];
  const Point2D& p3 = rec.points[a + 1];
  ArcCoefs& arc = rec.coefs[a - 1].arc;
  bool side = false;
  Point2D centre;
  // Three points on one line (a point added on a straight curve at its own value) are that
  // line: a zero circle whose start angle is square to it, which the evaluation reads as
  // the line through the first point. A far centre would be read on the wrong half of
  // its circle.
  Point2D d13 = Subtract2D(p3, p1);
  Point2D d12 = Subtract2D(p2, p1);
  double cross = d12.x * d13.y - d12.y * d13.x;
  if (std::fabs(cross) <= 1e-12 * Dot2D(d13, d13) && std::fabs(d13.x) > 1e-12) {
    arc = ArcCoefs{p1.x, p1.y, 0, std::atan2(1.0, -d13.y / d13.x), 0, 0};
    return;
  }
  if (!CircleCentre3Points(p1, p2, p3, side, centre)) {
    ShowMsg("in circle fitspline");
    if (DebugOn()) {
      ShowMsg(PointText("PtA ", p1));
      ShowMsg(PointText("PtB ", p2));
      ShowMsg(PointText("PtC ", p3));
    }
    // Degenerate points: a zero circle at the first point reads as its constant y.
    arc = ArcCoefs{p1.x, p1.y, 0, 0, 0, 0};
    return;
  }
  arc.cx = centre.x;
  arc.cy = centre.y;
  arc.radius = Distance2D(p1, centre);
  arc.ccw = side ? 1 : 0;
  constexpr double full = 2 * std::numbers::pi;
  double start = std::atan2(p1.y - centre.y, p1.x - centre.x);
  double end = std::atan2(p3.y - centre.y, p3.x - centre.x);
  double sweep = end - start;
  if (arc.ccw) {
    while (sweep <= 0)
      sweep += full;
    while (sweep > full)
      sweep -= full;
  } else {
    while (sweep >= 0)
      sweep -= full;
    while (sweep < -full)
      sweep += full;
  }
  arc.start = start;
  arc.sweep = sweep;
}

void CalcCoefs(SplineRec& rec, int32_t i, int32_t j, const double* m) {
  if (!rec.coefs) {
    ShowMsg("1 in CalcCoefs");
    return;
  }
  if (!rec.points) {
    ShowMsg("2 in CalcCoefs");
    return;
  }
  for (int32_t p = i; p < j; ++p) {
    double x0 = rec.points[p - 1].x;
    double x1 = rec.points[p].x;
    double y0 = rec.points[p - 1].y;
    double y1 = rec.points[p].y;
    double h = x1 - x0;
    double mp = m[p - i];
    double mq = m[p - i + 1];
    CubicCoefs& c = rec.coefs[p - 1].cubic;
    c.a = (mq - mp) / h;
    c.b = 3 * (mp - x0 * c.a);
    c.c = (y1 - y0 - c.a * (x1 * x1 * x1 - x0 * x0 * x0) - c.b * (x1 * x1 - x0 * x0)) / h;
    c.d = y0 - x0 * c.c - x0 * x0 * c.b - x0 * x0 * x0 * c.a;
  }
}

// The band of the fit's equations for the spacing h of m points, eliminated below its
// diagonal: what the elimination does to each row is kept for the right-hand side.
void FactorBand(SplineFitMemo& f, const double* h, int32_t m, bool startSlopeZero) {
  f.m = m;
  f.startSlopeZero = startSlopeZero;
  std::copy(h, h + m, f.h);
  // Banded rows: band[r][c - r + 2] holds column c of row r (two on either side).
  double band[MaxFitPoints][5];
  std::fill_n(&band[0][0], m * 5, 0.0);
  auto at = [&](int32_t r, int32_t c) -> double& { return band[r][c - r + 2]; };
  for (int32_t p = 1; p < m - 1; ++p) {
    at(p, p - 1) = h[p - 1];
    at(p, p) = 2 * (h[p - 1] + h[p]);
    at(p, p + 1) = h[p];
  }
  if (startSlopeZero) {
    at(0, 0) = 2;
    at(0, 1) = 1;
  } else if (m >= 4) {
    at(0, 0) = h[1];
    at(0, 1) = -(h[0] + h[1]);
    at(0, 2) = h[0];
  } else {
    at(0, 0) = 1;
  }
  int32_t l = m - 1;
  if (m >= 4) {
    at(l, l - 2) = h[l - 1];
    at(l, l - 1) = -(h[l - 2] + h[l - 1]);
    at(l, l) = h[l - 2];
  } else {
    at(l, l) = 1;
  }
  for (int32_t k = 0; k < m; ++k) {
    for (int32_t r = k + 1; r <= k + 2; ++r) {
      f.eliminate[k][r - k - 1] = false;
      f.factor[k][r - k - 1] = 0;
      if (r >= m) continue;
      double g = at(r, k);
      if (g == 0) continue;
      g /= at(k, k);
      // Rows k + 1 and k + 2 reach columns k to k + 2 within their band.
      for (int32_t c = k; c <= k + 2 && c < m; ++c)
        at(r, c) -= g * at(k, c);
      f.eliminate[k][r - k - 1] = true;
      f.factor[k][r - k - 1] = g;
    }
  }
  for (int32_t k = 0; k < m; ++k)
    for (int32_t c = k; c <= k + 2; ++c)
      f.upper[k][c - k] = c < m ? at(k, c) : 0;
}

// Points i..j (1-based) as one cubic run; M = y''/6 at each point. `startSlopeZero` is the
// end flag of the first run.
void lowLevelFitSpline(SplineRec& rec, int32_t i, int32_t j, bool startSlopeZero,
                       SplineFitMemo* memo = nullptr) {
  if (i == j) {
    ShowMsg("3 in lowLevel FitSpline");
    return;
  }
  if (j < i) return;
  if (j > MaxFitPoints) {
    ShowMsg("1 in lowlevel fitspline");
    // The former coefficients stay; a spline that never had any reads as y = 0 rather than
    // repeating the refusal at every evaluation.
    EnsureCoefs(rec);
    return;
  }
  if (!rec.points) {
    ShowMsg("2 in lowlevel fitSpline");
    return;
  }
  EnsureCoefs(rec);
  const Point2D* pt = rec.points + (i - 1);
  int32_t m = j - i + 1;
  // Only the first m entries of the work arrays are read: clearing the whole of them would
  // cost more than the solve of a short curve.
  double sol[MaxFitPoints];
  if (m == 2 && !startSlopeZero) {
    std::fill_n(sol, m, 0.0);
    CalcCoefs(rec, i, j, sol);
    rec.straightFlag = 0;
    return;
  }
  SplineFitMemo local;
  SplineFitMemo& f = memo ? *memo : local;
  double h[MaxFitPoints];
  for (int32_t p = 0; p < m - 1; ++p)
    h[p] = pt[p + 1].x - pt[p].x;
  h[m - 1] = 0;
  // The same bits, not merely equal values: a spacing of -0 is another matrix than 0.
  bool held = memo && f.m == m && f.startSlopeZero == startSlopeZero &&
              std::memcmp(h, f.h, m * sizeof(double)) == 0;
  if (!held) FactorBand(f, h, m, startSlopeZero);
  double rhs[MaxFitPoints];
  rhs[0] = startSlopeZero ? (pt[1].y - pt[0].y) / (h[0] * h[0]) : 0;
  // Each slope once (a row's right-hand side is the difference of its span's slope and the
  // one before), and each row takes the operations of the elimination as it is made, in
  // their order: from row r - 2 first, then from row r - 1, both final by then.
  double before = (pt[1].y - pt[0].y) / h[0];
  for (int32_t r = 1; r < m; ++r) {
    double value = 0;
    if (r < m - 1) {
      double after = (pt[r + 1].y - pt[r].y) / h[r];
      value = after - before;
      before = after;
    }
    if (r >= 2 && f.eliminate[r - 2][1]) value -= f.factor[r - 2][1] * rhs[r - 2];
    if (f.eliminate[r - 1][0]) value -= f.factor[r - 1][0] * rhs[r - 1];
    rhs[r] = value;
  }
  for (int32_t k = m - 1; k >= 0; --k) {
    double s = rhs[k];
    if (k + 1 < m) s -= f.upper[k][1] * sol[k + 1];
    if (k + 2 < m) s -= f.upper[k][2] * sol[k + 2];
    sol[k] = s / f.upper[k][0];
  }
  rec.straightFlag = 0;
  CalcCoefs(rec, i, j, sol);
}

// The value of the current fit, without fitting.
double EvalFitted(const SplineRec& rec, double x);

void FitShelf(SplineRec& rec) {
  if (!rec.coefs) {
    ShowMsg("1 in FitShelf");
    return;
  }
  const Point2D& p1 = rec.points[0];
  const Point2D& p2 = rec.points[1];
  double a = 0.01 * (rec.points[rec.count - 1].x - p1.x);
  double g = (EvalFitted(rec, p2.x + a) - p2.y) / a;
  double dx = p2.x - p1.x;
  double dy = p2.y - p1.y;
  double b = dx <= 0.001 ? 5 : dy / dx;
  double& s = rec.shelfSlope;
  if (s < b) {
    s = b;
  } else if (s > 5.6712819) {
    s = 5.6712819;
  }
  if (std::fabs(s - g) < 0.01) s = g + 0.1;
  if (std::fabs(s) < 0.001) s = 0.1;
  ShelfCoefs& c = rec.coefs[0].shelf;
  c.D = 2 * s * (dy - dx * g) / (s - g);
  c.C = dy - c.D;
  c.B = c.D / s;
  c.A = dx - c.B;
}

// The first span from the first fitted point whose right point lies at or beyond x, else the
// last, by halving. The test is "at or beyond x", never "before x": an x that is not a number
// then fails it everywhere and lands in the last span, as a scan over the points takes it.
int32_t SpanOf(const SplineRec& rec, double x) {
  int32_t lo = FirstFitted(rec);
  int32_t hi = rec.count - 1;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (rec.points[mid].x >= x)
      hi = mid;
    else
      lo = mid + 1;
  }
  return hi;
}

double EvalFitted(const SplineRec& rec, double x) {
  if (rec.straightFlag) return rec.count >= 2 ? rec.points[1].y : 0.0;
  if (rec.count < 1) return 0;
  if (rec.shelfFlag && rec.count >= 2 && x < rec.points[1].x) return ShelfXtoY(rec, x);
  int32_t a = FirstFitted(rec);
  if (IsSingleArc(rec)) {
    if (a > SegmentRoom(rec)) return 0;
    const ArcCoefs& arc = rec.coefs[a - 1].arc;
    const Point2D& p1 = rec.points[a - 1];
    double root = arc.radius * arc.radius - (x - arc.cx) * (x - arc.cx);
    if (root > 0 && x >= p1.x) {
      return arc.ccw ? arc.cy - std::sqrt(root) : arc.cy + std::sqrt(root);
    }
    double sn = std::sin(arc.start);
    if (std::fabs(sn) <= 1e-5) return p1.y;
    return p1.y + (p1.x - x) * std::cos(arc.start) / sn;
  }
  if (rec.count - a < 1) return rec.points[rec.count - 1].y;
  int32_t span = SpanOf(rec, x);
  if (span > SegmentRoom(rec)) return 0;
  return CubicValue(rec.coefs[span - 1].cubic, x);
}

} // namespace

void NewSpline(int32_t n, int32_t capacity, SplineRec& rec, double y) {
  NewPointArray(n, capacity, rec, y, "NewSpline");
  rec.coefBytes = static_cast<int32_t>(rec.capacity * SegBytes);
  rec.coefs = static_cast<SplineSegment*>(AllocBlock(rec.coefBytes));
  NewSplineExtra(rec, DebugOn() ? rec.capacity : 0);
  rec.endFlag = 0;
  rec.straightFlag = 0;
  rec.shelfFlag = 0;
  rec.shelfSlope = 0;
}

void NewLine(int32_t n, int32_t capacity, LineArray& rec, double y) {
  NewPointArray(n, capacity, rec, y, "NewLine", rec.held, LineArray::HeldPoints);
}

void NewSplineExtra(SplineRec& rec, int32_t bytes) {
  rec.extra = bytes > 0 ? new std::vector<uint8_t>(static_cast<size_t>(bytes)) : nullptr;
}

void ExtendArrayPtr(PointArrayHeader& rec) {
  ReservePoints(rec, rec.capacity + 1);
}

void ReservePoints(PointArrayHeader& rec, int32_t count) {
  if (count <= rec.capacity) return;
  if (rec.points && rec.capacity <= 0) ShowMsg("1 in Extend ArrayPtr");
  int32_t capacity = rec.capacity + (count - rec.capacity + 9) / 10 * 10;
  int32_t bytes = static_cast<int32_t>(capacity * sizeof(Point2D));
  size_t used = static_cast<size_t>(rec.count > 0 ? rec.count : 0) * sizeof(Point2D);
  size_t held = rec.points ? static_cast<size_t>(std::max(PointBytes(rec), 0)) : 0;
  if (used > held) used = held;
  if (PointsHeldInline(rec)) {
    auto* grown = static_cast<Point2D*>(AllocBlock(bytes));
    std::memcpy(grown, rec.points, used);
    rec.points = grown;
  } else {
    rec.points = static_cast<Point2D*>(RegrowBlock(rec.points, used, bytes));
  }
  rec.capacity = capacity;
}

void ExtendSpline(SplineRec& rec) {
  ExtendArrayPtr(rec);
  int32_t coefBytes = static_cast<int32_t>(rec.capacity * SegBytes);
  rec.coefs = static_cast<SplineSegment*>(RegrowBlock(rec.coefs, rec.coefBytes, coefBytes));
  rec.coefBytes = coefBytes;
  if (DebugOn()) RegrowExtra(rec, rec.capacity);
}

void ExtendArcs(SplineRec& rec) {
  ExtendArrayPtr(rec);
  if (!rec.extra) ShowMsg("1 in ExtendArcs");
  RegrowExtra(rec, static_cast<int32_t>(rec.capacity * SegBytes));
}

void CopySpline(const SplineRec& src, SplineRec& dst) {
  dst = src;
  dst.points = static_cast<Point2D*>(CopyBlock(src.points, PointBytes(src)));
  dst.coefs = static_cast<SplineSegment*>(CopyBlock(src.coefs, src.coefBytes));
  // The extra block is copied whatever it holds (break flags or arc records): a shared
  // block would be freed twice when both splines are killed.
  dst.extra = src.extra && !src.extra->empty() ? new std::vector<uint8_t>(*src.extra) : nullptr;
}

void CopyPointArray(const LineArray& src, LineArray& dst) {
  dst = src;
  if (PointsHeldInline(src))
    dst.points = dst.held;
  else
    dst.points = static_cast<Point2D*>(CopyBlock(src.points, PointBytes(src)));
}

void FreePointArray(PointArrayHeader& rec) {
  if (PointsHeldInline(rec))
    rec.points = nullptr;
  else
    FreeBlock(rec.points);
}

void KillSpline(SplineRec& rec) {
  FreePointArray(rec);
  FreeBlock(rec.coefs);
  rec.coefBytes = 0;
  delete rec.extra;
  rec.extra = nullptr;
}

bool InsertSplinePoint(SplineRec& rec, bool keepFlags, bool refuseNear, int32_t& index,
                       bool outside, double x) {
  int32_t n = rec.count;
  if (n < 1 || !rec.points) return false;
  Point2D* p = rec.points;
  if (refuseNear && !(x > p[0].x && x < 1)) return false;
  int32_t at = -1; // 0-based place of the new point
  if (x < p[0].x) {
    if (outside) return false;
    at = 0;
  } else {
    for (int32_t i = 1; i < n; ++i) {
      if (p[i].x > x) {
        at = i;
        break;
      }
    }
    if (at < 0) {
      if (outside || !(x > p[n - 1].x)) return false;
      at = n;
    }
  }
  if (refuseNear) {
    if (at > 0 && std::fabs(x - p[at - 1].x) < 0.01) return false;
    if (at < n && std::fabs(p[at].x - x) < 0.01) return false;
  }
  if (n >= rec.capacity) {
    ShowMsg("1 in InsertSplinePoint");
    return false;
  }
  double y = at > 0 ? p[at - 1].y : p[0].y;
  std::memmove(p + at + 1, p + at, (n - at) * sizeof(Point2D));
  p[at] = Point2D{x, y};
  if (DebugOn() && !keepFlags && ExtraBytes(rec) > n) {
    uint8_t* f = BreakFlags(rec);
    std::memmove(f + at + 1, f + at, n - at);
    f[at] = 0;
  }
  rec.count = n + 1;
  index = at + 1;
  return true;
}

void DeleteSplinePoint(SplineRec& rec, bool keepFlags, int32_t index) {
  int32_t n = rec.count;
  if (index < 1 || index > n || !rec.points) return;
  int32_t at = index - 1;
  std::memmove(rec.points + at, rec.points + at + 1, (n - at - 1) * sizeof(Point2D));
  if (DebugOn() && !keepFlags && rec.extra && ExtraBytes(rec) >= n) {
    uint8_t* f = BreakFlags(rec);
    std::memmove(f + at, f + at + 1, n - at - 1);
    f[n - 1] = 0;
  }
  rec.count = n - 1;
}

namespace {

bool MovePoint(PointArrayHeader& rec, uint8_t* flags, int32_t flagBytes, uint8_t curveType,
               int32_t& index, double x) {
  int32_t n = rec.count;
  if (index < 1 || index > n || !rec.points) return false;
  Point2D* p = rec.points;
  if (curveType == 2 || curveType == 6) {
    p[index - 1].x = x;
    return true;
  }
  if (index == 1) {
    p[0].x = 0;
    return true;
  }
  if (index == n) {
    p[n - 1].x = 1;
    return true;
  }
  if (x < p[0].x || x > 1.000001) return false;
  int32_t at = index - 1;
  auto near = [](double a, double b) { return std::fabs(a - b) < 0.01; };
  if (x >= p[at - 1].x && x <= p[at + 1].x) {
    if (near(x, p[at - 1].x) || near(x, p[at + 1].x)) return false;
    p[at].x = x;
    return true;
  }
  // Past a neighbour: find the new place among the other points.
  int32_t to = 0; // 0-based place in the array without the moved point
  for (int32_t i = 0; i < n; ++i) {
    if (i == at) continue;
    if (p[i].x < x) ++to;
  }
  int32_t left = -1;
  int32_t right = -1;
  for (int32_t i = 0, k = 0; i < n; ++i) {
    if (i == at) continue;
    if (k == to - 1) left = i;
    if (k == to) right = i;
    ++k;
  }
  if ((left >= 0 && near(x, p[left].x)) || (right >= 0 && near(x, p[right].x))) return false;
  Point2D moved{x, p[at].y};
  uint8_t flag = flags && at < flagBytes ? flags[at] : 0;
  std::memmove(p + at, p + at + 1, (n - at - 1) * sizeof(Point2D));
  std::memmove(p + to + 1, p + to, (n - 1 - to) * sizeof(Point2D));
  p[to] = moved;
  if (flags && flagBytes >= n) {
    std::memmove(flags + at, flags + at + 1, n - at - 1);
    std::memmove(flags + to + 1, flags + to, n - 1 - to);
    flags[to] = flag;
  }
  index = to + 1;
  return true;
}

} // namespace

bool MoveSplinePoint(SplineRec& rec, uint8_t curveType, int32_t& index, double x) {
  uint8_t* flags = DebugOn() ? BreakFlags(rec) : nullptr;
  return MovePoint(rec, flags, ExtraBytes(rec), curveType, index, x);
}

bool MoveSplinePoint(PointArrayHeader& rec, uint8_t curveType, int32_t& index, double x) {
  return MovePoint(rec, nullptr, 0, curveType, index, x);
}

bool RemoveClosePoints(Point2D* points, int32_t& count) {
  // Two points have nothing inner to drop, and the last must not swallow the first.
  if (count < 3) return false;
  int32_t n = count;
  int32_t kept = 1;
  for (int32_t i = 1; i < n - 1; ++i) {
    if (std::fabs(points[i].x - points[kept - 1].x) < 0.01) continue;
    points[kept++] = points[i];
  }
  points[kept++] = points[n - 1];
  if (kept >= 3 && std::fabs(points[kept - 1].x - points[kept - 2].x) < 0.01) {
    points[kept - 2] = points[kept - 1];
    --kept;
  }
  count = kept;
  return kept != n;
}

void ScaleSplineYValues(const PointArrayHeader& src, int32_t n, PointArrayHeader& dst,
                        bool includeEnds, double f) {
  if (n > src.count) n = src.count;
  if (n > dst.count) n = dst.count;
  if (n < 1) return;
  dst.points[0].y = src.points[0].y;
  dst.points[n - 1].y = src.points[n - 1].y;
  int32_t from = includeEnds ? 0 : 1;
  int32_t to = includeEnds ? n : n - 1;
  for (int32_t i = from; i < to; ++i)
    dst.points[i].y = src.points[i].y * f;
}

double SplineMeanValue(SplineRec& rec) {
  FitSpline(rec);
  double sum = 0;
  for (int i = 0; i <= 10; ++i) {
    double y = vToCoord(rec, i * 0.1);
    sum += (i == 0 || i == 10) ? 0.5 * y : y;
  }
  return sum * 0.1;
}

void FitSpline(SplineRec& rec) {
  rec.straightFlag = 0;
  int32_t a = FirstFitted(rec);
  if (IsSingleArc(rec) && rec.points) {
    EnsureCoefs(rec);
    CircleFitSpline(rec, a);
  } else if (DebugOn() && rec.extra) {
    int32_t start = a;
    for (int32_t p = a + 1; p < rec.count; ++p) {
      if (BreakAt(rec, p)) {
        lowLevelFitSpline(rec, start, p, start == a && rec.endFlag);
        start = p;
      }
    }
    lowLevelFitSpline(rec, start, rec.count, start == a && rec.endFlag);
  } else {
    lowLevelFitSpline(rec, a, rec.count, rec.endFlag);
  }
  if (rec.shelfFlag && rec.count >= 2) FitShelf(rec);
}

void FitSpline(SplineRec& rec, SplineFitMemo& memo) {
  // One arc and runs broken by the diagnostics' flags are fitted as always.
  if (IsSingleArc(rec) || (DebugOn() && rec.extra)) {
    FitSpline(rec);
    return;
  }
  rec.straightFlag = 0;
  lowLevelFitSpline(rec, FirstFitted(rec), rec.count, rec.endFlag, &memo);
  if (rec.shelfFlag && rec.count >= 2) FitShelf(rec);
}

void FittedReader::Start() {
  span_ = -1;
  const SplineRec& rec = rec_;
  points_ = rec.points;
  last_ = -std::numeric_limits<double>::infinity();
  // The walk gives the span the halving search gives only over points in order.
  int32_t a = FirstFitted(rec);
  if (!rec.coefs || !rec.points || rec.straightFlag || rec.count - a < 1 || IsSingleArc(rec) ||
      SegmentRoom(rec) < rec.count - 1)
    return;
  const Point2D* p = rec.points;
  double before = p[a].x;
  for (int32_t k = a + 1; k < rec.count; ++k) {
    double x = p[k].x;
    if (!(before <= x)) return;
    before = x;
  }
  coefs_ = rec.coefs;
  first_ = a;
  end_ = rec.count - 1;
  span_ = a;
  shelf_ = rec.shelfFlag != 0;
}

int32_t FittedSpan(const SplineRec& rec, double x) {
  return SpanOf(rec, x);
}

double vToCoord(SplineRec& rec, double x) {
  if (!rec.coefs) FitSpline(rec);
  if (!rec.coefs) {
    ShowMsg("1 in vToCoord");
    return 0;
  }
  return EvalFitted(rec, x);
}

double ShelfXtoY(const SplineRec& rec, double x) {
  if (!rec.coefs) {
    ShowMsg("1 in ShelfXtoY");
    return 0;
  }
  const ShelfCoefs& c = rec.coefs[0].shelf;
  const Point2D& p1 = rec.points[0];
  auto yAt = [&](double s) { return p1.y + c.D * s + c.C * s * s; };
  if (c.A == 0) {
    // x runs linearly in s: the quadratic's root formula would divide by zero.
    return c.B != 0 ? yAt((x - p1.x) / c.B) : p1.y;
  }
  double disc = c.B * c.B + 4 * c.A * (x - p1.x);
  if (disc > 0) return yAt((std::sqrt(disc) - c.B) / (2 * c.A));
  double s0 = -c.B / (2 * c.A);
  double y0 = yAt(s0);
  if (p1.x < -0.01) {
    double x0 = p1.x + c.B * s0 + c.A * s0 * s0;
    return y0 + rec.shelfSlope * (x - x0);
  }
  return y0;
}

double ArcProfileXtoY(const SplineRec& rec, double x) {
  if (!rec.extra || rec.count < 2) return 0;
  int32_t span = rec.count - 1; // 1-based span; the last one beyond the points
  for (int32_t p = 1; p < rec.count; ++p) {
    if (rec.points[p].x >= x) {
      span = p;
      break;
    }
  }
  if (static_cast<size_t>(span) * SegBytes > static_cast<size_t>(ExtraBytes(rec))) return 0;
  const ArcCoefs& arc = ArcSegments(rec)[span - 1].arc;
  double root = arc.radius * arc.radius - (x - arc.cx) * (x - arc.cx);
  if (root <= 0) return arc.cy;
  return arc.ccw ? arc.cy - std::sqrt(root) : arc.cy + std::sqrt(root);
}

void CalcDiffAngleAndCount2(const SplineRec& rec, double& cos0, double& sin0, int32_t& steps,
                            double& cosStep, double& sinStep) {
  if (!rec.coefs) {
    ShowMsg("1 in CalcDiffAngleAndCount2");
    steps = 2;
    cos0 = 1;
    sin0 = 0;
    cosStep = 1;
    sinStep = 0;
    return;
  }
  if (rec.straightFlag) {
    steps = 2;
    return;
  }
  if (rec.shelfFlag) ShowMsg("1 in CalcDiffAngle");
  const ArcCoefs& arc = rec.coefs[0].arc;
  steps = static_cast<int32_t>(25 * std::fabs(arc.sweep));
  if (steps < 30) steps = 30;
  if (steps > 90) steps = 90;
  cos0 = std::cos(arc.start);
  sin0 = std::sin(arc.start);
  double step = arc.sweep / (steps - 1);
  cosStep = std::cos(step);
  sinStep = std::sin(step);
}

Point2D GetNextCircleXY(const SplineRec& rec, double& cos, double& sin, double cosStep,
                        double sinStep) {
  if (rec.straightFlag) return rec.points ? rec.points[0] : Point2D{};
  if (rec.shelfFlag) ShowMsg("1 in GetNextCircle");
  AddCosSin(cos, sin, cosStep, sinStep, cos, sin);
  if (!rec.coefs) return Point2D{};
  const ArcCoefs& arc = rec.coefs[0].arc;
  return Point2D{arc.cx + arc.radius * cos, arc.cy + arc.radius * sin};
}

void OpenUniformKnots(int32_t n, int32_t k, double* knots) {
  int32_t i = 0;
  for (int32_t j = 0; j < k; ++j)
    knots[i++] = 0;
  for (int32_t j = 1; j <= n - k; ++j)
    knots[i++] = j;
  for (int32_t j = 0; j < k; ++j)
    knots[i++] = n - k + 1;
}

void lowLevelGetBasis(int32_t n, int32_t k, const double* knots, double t, double* basis) {
  int32_t total = n + k - 1;
  if (total > MaxBasisKnots) {
    ShowMsg("lowLevelGetBasis 1 : " + std::to_string(total));
    return;
  }
  if (n < 1 || k < 1) return;
  // 1-based as the recursion is written: N(i) lives in basis[i - 1], knot(i) in knots[i - 1].
  auto knot = [&](int32_t i) { return knots[i - 1]; };
  for (int32_t i = 1; i <= total; ++i) {
    basis[i - 1] = (knot(i) <= t && t < knot(i + 1)) ? 1.0 : 0.0;
  }
  for (int32_t r = 2; r <= k; ++r) {
    for (int32_t i = 1; i <= n + k - r; ++i) {
      double left = 0;
      double right = 0;
      double d1 = knot(i + r - 1) - knot(i);
      double d2 = knot(i + r) - knot(i + 1);
      if (basis[i - 1] != 0 && d1 != 0) left = (t - knot(i)) * basis[i - 1] / d1;
      if (basis[i] != 0 && d2 != 0) right = (knot(i + r) - t) * basis[i] / d2;
      basis[i - 1] = left + right;
    }
  }
  if (t >= knot(n + k) - 1e-5) basis[n - 1] = 1;
  if (t <= knot(1) + 1e-5) basis[0] = 1;
}

void GetBasis(int32_t n, double t, double* basis) {
  if (n < 2) {
    ShowMsg("1 in GetBasis");
    return;
  }
  int32_t k = n < 4 ? n : 4;
  if (n + k - 1 > MaxBasisKnots) {
    ShowMsg("lowLevelGetBasis 1 : " + std::to_string(n + k - 1));
    return;
  }
  double knots[MaxBasisKnots + 2];
  OpenUniformKnots(n, k, knots);
  lowLevelGetBasis(n, k, knots, t * knots[n + k - 1], basis);
}

Point2D SumWeightedPoints(const Point2D* points, int32_t n, const double* basis) {
  Point2D sum;
  for (int32_t i = 0; i < n; ++i) {
    sum.x += basis[i] * points[i].x;
    sum.y += basis[i] * points[i].y;
  }
  return sum;
}

Point2D FitBasis(const Point2D* points, int32_t n, double t) {
  if (n < 2) {
    ShowMsg("1 in FitBasis");
    return n == 1 ? points[0] : Point2D{};
  }
  if (n + 3 > MaxBasisKnots) {
    ShowMsg("lowLevelGetBasis 1 : " + std::to_string(n + 3));
    return Point2D{};
  }
  double basis[MaxBasisKnots + 1] = {};
  GetBasis(n, t, basis);
  return SumWeightedPoints(points, n, basis);
}

namespace {

// The point count of a block: false (with FileError set, so that every later field is
// skipped) when it cannot be stored in the 102-point buffer of the primitives.
bool PointCountFits(int32_t count, bool reading, const char* routine) {
  if (count >= 0 && count <= MaxPointArray) return true;
  if (FileError != 0) return false;
  if (reading) {
    // The file's reader says in words that the file is damaged; the code is for the staff.
    DebugWarn(std::string("1 in ") + routine + " " + std::to_string(count));
  } else {
    ShowMsg("A curve of " + std::to_string(count) + " points cannot be saved: at most " +
            std::to_string(MaxPointArray) + " points fit in a file.");
  }
  FileError = BadPointCountError;
  return false;
}

} // namespace

void ReadWriteLineCurveData(LineArray& array, RealRect& box, uint8_t& isCurved, bool reading) {
  int32_t count = array.count;
  if (!reading && !PointCountFits(count, false, "ReadWriteLineCurveData")) return;
  ReadWriteInteger(count);
  if (reading) {
    FreePointArray(array);
    bool fits = FileError == 0 && PointCountFits(count, true, "ReadWriteLineCurveData");
    NewLine(fits ? count : 0, fits ? count : 0, array, 0);
    isCurved = 0;
    if (!fits) return;
  }
  ReadWritePointArray(array.points, static_cast<uint16_t>(array.count));
  ReadWriteReal(box.xMin);
  ReadWriteReal(box.yMin);
  ReadWriteReal(box.xMax);
  ReadWriteReal(box.yMax);
  ReadWriteByte(isCurved);
  ReadWriteSpareIntegers(2);
  ReadWriteSpareReals(2);
}

void ReadWriteSpline(SplineRec& rec, bool reading) {
  int32_t count = rec.count;
  if (!reading && !PointCountFits(count, false, "ReadWriteSpline")) return;
  ReadWriteInteger(count);
  if (reading) {
    KillSpline(rec);
    bool fits = FileError == 0 && PointCountFits(count, true, "ReadWriteSpline");
    NewSpline(fits ? count : 0, fits ? count : 0, rec, 0);
    if (!fits) return;
  }
  ReadWriteSpareIntegers(2);
  ReadWriteSpareReals(2);
  ReadWriteReal(rec.shelfSlope);
  ReadWritePointArray(rec.points, static_cast<uint16_t>(rec.count));
  if (!reading || FileError == 0) FitSpline(rec);
}
