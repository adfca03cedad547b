/*
 * Reads DXF entities as pairs of code and value and turns them into curves for the import. A
 * reader is called once the entity's name has been read, takes pairs up to the next code 0, which
 * it leaves for the main loop, then builds its curves and files them. Vertices, knots, weights and
 * the problem flag live in the reader's shared entity state, so a reader resets what it uses
 * before its first pair. Polylines, traces and ellipses pass through the common segment builders,
 * splines are sampled span by span, and an insert is recorded without making curves.
 */
#include "panels/dxf/DXFEntities.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Spline.h"
#include "panels/dxf/DXFRead.h"

namespace {

constexpr double TwoPi = 2 * M_PI;

// The entity's own flag is set in any case, as it selects the pen; the global flag is left alone
// while GiveUp() holds.
void SetProblem(DXFReader& r) {
  r.Entity().problem = true;
  if (!r.GiveUp()) DXFReadProblem = true;
}

void EntityWarn(DXFReader& r, const std::string& text) {
  if (!r.GiveUp()) DebugWarn(text);
}

void EntityWarn1(DXFReader& r, const std::string& text, double a) {
  if (!r.GiveUp()) DebugWarn1(text, a);
}

// Ends the import on any thread (panels/import/ImportMemory.h).
[[noreturn]] void OutOfMemory(DXFReader&) {
  OutOfRam();
}

// Asked when the curves are built, after the pairs are read, so trouble met while reading shows in
// the pen of the entity's curves. It relies on the problem flag having been cleared at the start
// of the entity.
uint8_t BuilderPen(DXFReader& r) {
  return r.Entity().problem ? PenPlotBack : PenPlot;
}

Curve* NewDXFLine(int32_t capacity, uint8_t pen) {
  return newCurvePtr(LineCurveType, 0, pen, 0, capacity, 1, 0, 0, nullptr);
}

// Copies the first and last stored point into the curve's end points, so it has to run after the
// points and the count are in place.
void SetGlobalEnds(Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  if (!a || a->count < 1) return;
  c->startPoint = a->points[0];
  c->endPoint = a->points[a->count - 1];
}

Curve* LineThrough(const Point2D* points, int32_t count, uint8_t pen, int32_t capacity) {
  // The capacity is raised to the count if need be, so the copy below fits whatever capacity the
  // caller asks for.
  Curve* c = NewDXFLine(std::max(capacity, count), pen);
  if (!c) return nullptr;
  std::copy(points, points + count, c->line.points);
  c->line.count = count;
  SetGlobalEnds(c);
  return c;
}

Curve* LineThrough(const std::vector<Point2D>& points, uint8_t pen, int32_t capacity) {
  return LineThrough(points.data(), static_cast<int32_t>(points.size()), pen, capacity);
}

Curve* TwoPointLine(const Point2D& a, const Point2D& b, uint8_t pen) {
  const Point2D pts[2] = {a, b};
  return LineThrough(pts, 2, pen, 2);
}

// A curve missing for want of memory is reported.
void FileCurve(DXFReader& r, Curve* c) {
  // The builders pass on a null curve unchecked; this is the one place where their curves are
  // tested. OutOfMemory does not return.
  if (!c) {
    OutOfMemory(r);
    return;
  }
  InsertDXFCurve2(r, c);
}

DXFCurveSink Filer(DXFReader& r) {
  return [&r](Curve* c) { FileCurve(r, c); };
}

// Reads the pairs of the entity, calling `take` for each; stops before the next code 0.
template <class F> void ReadEntityPairs(DXFReader& r, F take) {
  while (r.ReadPair()) {
    if (r.Code() == 0) {
      // The pair with code 0 starts the next entity. Without handing it back the main loop would
      // miss that entity.
      r.UnreadPair();
      return;
    }
    take(r.Code());
  }
}

// A new vertex; a full buffer keeps the last vertex and overwrites it.
void AddVertex(DXFReader& r, double x, const char* overflowMessage) {
  DXFEntityState& s = r.Entity();
  // A vertex arrives as x first; its y stays 0 until SetLastVertexY fills it in.
  s.VertexRoom(s.vertexCount + 1);
  if (s.vertexCount >= MaxDXFVertices) {
    SetProblem(r);
    EntityWarn(r, overflowMessage);
    // Overwriting the last slot lets the y that follows go to this vertex and keeps the true end
    // of the polyline, at the cost of the vertices between.
    s.vertices[s.vertexCount - 1] = {x, 0};
    return;
  }
  s.vertices[s.vertexCount++] = {x, 0};
}

void SetLastVertexY(DXFReader& r, double y) {
  DXFEntityState& s = r.Entity();
  // A y with no vertex before it is ignored.
  if (s.vertexCount > 0) s.vertices[s.vertexCount - 1].y = y;
}

// The arc of the pending bulge between the last two vertices becomes points between them.
void AddVertexArc(DXFReader& r) {
  DXFEntityState& s = r.Entity();
  if (s.vertexCount < 2) return;
  double b = s.bulge;
  Point2D p = s.vertices[s.vertexCount - 2];
  Point2D q = s.vertices[s.vertexCount - 1];
  double d = Distance2D(p, q);
  // An almost flat bulge or almost coincident ends leave the straight segment as it is; both
  // values are divisors below.
  if (std::fabs(b) < 1e-6 || d <= 0.001) return;
  // The bulge is the tangent of a quarter of the arc's angle, and h is the signed distance from
  // the chord's middle to the centre. For p (0,0), q (2,0) and bulge 1, h is 0, the centre (1,0)
  // and the radius 1: a half circle.
  double h = (1 - b * b) * d / (4 * b);
  Point2D pq = Subtract2D(p, q);
  Point2D centre{(p.x + q.x) / 2 - h / d * pq.y, (p.y + q.y) / 2 + h / d * pq.x};
  double radius = Distance2D(q, centre);
  // Half the arc's angle, with the sign of the bulge. Bulge 1 gives a quarter turn here, so the
  // loop below turns through a half circle in all.
  double half = (b < 0 ? -M_PI / 2 : M_PI / 2) - std::atan(2 * h / d);
  // More steps for a longer arc or a larger radius: the half circle of radius 1 gets 150 + 2 = 152
  // steps and so 151 points between its ends.
  int32_t n =
      static_cast<int32_t>(std::lround(std::fabs(half) * 5 * ArcStepBase(radius) / M_PI)) + 2;
  Point2D v = Subtract2D(centre, p);
  --s.vertexCount; // q goes back after the arc points
  // Room for n - 1 arc points and q, within the limit.
  s.VertexRoom(std::min(s.vertexCount + n, MaxDXFVertices));
  for (int32_t i = 1; i <= n - 1; ++i) {
    // Stops one short of the limit, since q must still fit behind the arc points to keep the
    // segment's end.
    if (s.vertexCount >= MaxDXFVertices - 1) {
      SetProblem(r);
      EntityWarn(r, "AddVertexArc 1");
      break;
    }
    double a = 2 * half * i / n;
    Point2D w = v;
    Rotate2D(w, std::cos(a), std::sin(a));
    s.vertices[s.vertexCount++] = Add2D(centre, w);
  }
  s.vertices[s.vertexCount++] = q;
}

void ResetPolylineState(DXFReader& r) {
  DXFEntityState& s = r.Entity();
  s.vertexCount = 0;
  s.knotCount = 0;
  s.degree = 3;
  s.problem = false;
  s.entityFlags = 0;
  // A bulge left on the last vertex of an open polyline is dropped here; otherwise it would bend
  // the first segment of the next one.
  s.bulgePending = false;
  s.vertexRecords = 0;
}

// A bulge is read with the vertex where its arc starts and can be used once the next vertex is
// complete. It is therefore called right after a y has been stored, before that vertex's own bulge
// is read.
void ApplyPendingBulge(DXFReader& r) {
  DXFEntityState& s = r.Entity();
  if (s.bulgePending && s.vertexCount >= 2) AddVertexArc(r);
  s.bulgePending = false;
}

// A closed polyline ends where it started, through the last vertex's bulge.
void ClosePolyline(DXFReader& r) {
  DXFEntityState& s = r.Entity();
  // Bit 1 of the flags marks a closed polyline. The callers have made sure of at least two
  // vertices, so the first one exists.
  if (!(s.entityFlags & 1)) return;
  Point2D first = s.vertices[0];
  AddVertex(r, first.x, "ReadPolyLine 1");
  SetLastVertexY(r, first.y);
  if (s.bulgePending) AddVertexArc(r);
  s.bulgePending = false;
}

void BuildPolylineCurves(DXFReader& r) {
  DXFEntityState& s = r.Entity();
  BuildSegmentCurves(s.vertices.data(), s.vertexCount, BuilderPen(r), Filer(r));
}

// Removes MTEXT format codes: braces, and every backslash code up to its semicolon.
std::string StripTextCodes(std::string text) {
  // The braces go first, so that "{\\fArial;AB}" becomes "\\fArial;AB", and the loop then leaves
  // "AB". A round removes at least the backslash and the semicolon, so the loop ends.
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '{' || c == '}'; }),
             text.end());
  for (;;) {
    size_t semi = text.find(';');
    size_t slash = text.find('\\');
    if (semi == std::string::npos || slash == std::string::npos || slash > semi) break;
    text.erase(slash, semi - slash + 1);
  }
  if (text.size() > 255) text.resize(255);
  return text;
}

bool Finite(const Point2D& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// The rational B-spline point of the n basis values.
Point2D SplinePoint(DXFReader& r, int32_t n, const double* basis) {
  DXFEntityState& s = r.Entity();
  double sum = 0;
  for (int32_t i = 0; i < n; ++i)
    sum += s.weights[i] * basis[i];
  // With weights that cancel out there is nothing to divide by, and the plain basis is used.
  // Otherwise basis values 0.5 and 0.5 with weights 1 and 3 sum to 2 and become 0.25 and 0.75.
  bool weighted = std::fabs(sum) > 1e-12;
  Point2D p;
  for (int32_t i = 0; i < n; ++i) {
    double f = weighted ? s.weights[i] * basis[i] / sum : basis[i];
    p.x += f * s.vertices[i].x;
    p.y += f * s.vertices[i].y;
  }
  return p;
}

// The finest steps of a span: its samples are at i / SpanSteps of it.
constexpr int32_t SpanSteps = 64;
// The most basis values kept for one knot vector.
constexpr size_t MaxKeptBasis = 16384;

// Whether the basis values kept are those of the entity's knots (count n + order) and
// degree; if not, and there is room, they are laid out afresh for them. False when the
// spline has too many spans to keep them.
bool KeepBasis(DXFEntityState& s, int32_t n, int32_t order) {
  const size_t knots = static_cast<size_t>(n + order);
  // One row per sample position, both ends of a span included. Ten control points of order 4 have
  // 7 spans, 455 rows and 4550 values, which fits; twenty have 17 spans and 22100 values, which
  // does not.
  const size_t rows = static_cast<size_t>(n - order + 1) * (SpanSteps + 1);
  if (rows * static_cast<size_t>(n) > MaxKeptBasis) return false;
  // Basis values depend on knots and order but not on control points or weights, so a run of
  // splines with the same knots can share them. The comparison is bit for bit.
  if (s.basisOrder == order && s.basisKnots.size() == knots &&
      std::memcmp(s.basisKnots.data(), s.knots.data(), knots * sizeof(double)) == 0)
    return true;
  s.basisKnots.assign(s.knots.begin(), s.knots.begin() + static_cast<long>(knots));
  s.basisOrder = order;
  s.basisRows.resize(rows * static_cast<size_t>(n));
  // Marks the rows as not yet computed; what basisRows still holds from earlier knots must not be
  // read until a row is made again.
  s.basisMade.assign(rows, 0);
  return true;
}

// The largest step across the chord between neighbouring points, in drawing units. A span
// that comes back to its start has no chord to measure across; its steps count instead.
double SpanDeviation(const std::vector<Point2D>& pts) {
  // For points (0,0), (5,2) and (10,0) the chord lies along x and both steps move 2 across it, so
  // the result is 2.
  Point2D a = pts.front();
  Point2D d = Subtract2D(a, pts.back());
  double len = Length2D(d);
  double dev = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    if (len <= 0.001) {
      dev = std::max(dev, Distance2D(pts[i - 1], pts[i]));
      continue;
    }
    Point2D u = Subtract2D(pts[i - 1], pts[i]);
    dev = std::max(dev, std::fabs(u.y * d.x - u.x * d.y) / len);
  }
  return dev;
}

// There must be exactly n + order finite knots in rising or equal order, with a range that is not
// empty. Four points of order 4 need eight, such as 0 0 0 0 1 1 1 1, where knots[4] is above
// knots[3].
bool KnotsUsable(DXFReader& r, int32_t n, int32_t order) {
  DXFEntityState& s = r.Entity();
  if (s.knotCount != n + order) return false;
  for (int32_t i = 0; i < s.knotCount; ++i)
    if (!std::isfinite(s.knots[i]) || (i > 0 && s.knots[i] < s.knots[i - 1])) return false;
  return s.knots[n] > s.knots[order - 1];
}

// Samples the spline in the entity state and files one polyline per span. An unusable degree or
// knot vector is replaced and flagged, so the curve still appears but with the pen for problems.
void EvaluateSpline(DXFReader& r) {
  DXFEntityState& s = r.Entity();
  int32_t n = s.vertexCount;
  if (n < 2) return;
  int32_t degree = s.degree;
  // A degree needs at least one more control point than its own value. The substitute is 3, or
  // less when there are too few points: three points give 2.
  if (degree < 1 || degree > n - 1 || degree > MaxDXFSplineDegree) {
    SetProblem(r);
    degree = std::min(3, n - 1);
  }
  // The basis routine takes n + order - 1 knots at most.
  if (n + degree > MaxBasisKnots) {
    SetProblem(r);
    degree = MaxBasisKnots - n;
    if (degree < 1) return;
  }
  int32_t order = degree + 1;
  // Room has to be made before the knots are checked, as the substitute knots are written straight
  // into the buffer.
  s.SplineRoom(n + order + 1);
  if (!KnotsUsable(r, n, order)) {
    SetProblem(r);
    OpenUniformKnots(n, order, s.knots.data());
    s.knotCount = n + order;
  }
  std::vector<double>& basis = s.basis;
  std::vector<Point2D>& pts = s.pts;
  std::vector<Point2D>& finer = s.finer;
  basis.assign(n + order + 1, 0.0);
  // When the values cannot be kept, the samples are computed one at a time in the scratch buffer,
  // with the same result.
  const bool kept = KeepBasis(s, n, order);
  // Only the spans over which the basis is complete draw the curve; the spans outside
  // them are empty for clamped knots and meaningless for open ones.
  for (int32_t j = degree; j < n; ++j) {
    double k0 = s.knots[j];
    double k1 = s.knots[j + 1];
    // i / steps is (i * SpanSteps / steps) / SpanSteps to the last bit: a sample's basis is
    // the same whichever steps reach it.
    auto at = [&](int32_t i, int32_t steps) {
      double f = static_cast<double>(i) / steps;
      const double t = (1 - f) * k0 + f * k1;
      if (!kept) {
        lowLevelGetBasis(n, order, s.knots.data(), t, basis.data());
        return SplinePoint(r, n, basis.data());
      }
      // Rows are numbered on the finest grid: sample 3 of 8 steps is row 24 of its span, as 24 /
      // 64 is 3 / 8. steps must therefore divide SpanSteps, which doubling from 2 ensures.
      const size_t row = static_cast<size_t>(j - degree) * (SpanSteps + 1) +
                         static_cast<size_t>(i * (SpanSteps / steps));
      double* values = s.basisRows.data() + row * static_cast<size_t>(n);
      if (!s.basisMade[row]) {
        lowLevelGetBasis(n, order, s.knots.data(), t, basis.data());
        std::copy(basis.begin(), basis.begin() + n, values);
        s.basisMade[row] = 1;
      }
      return SplinePoint(r, n, values);
    };
    int32_t steps = 2;
    pts.clear();
    for (int32_t i = 0; i <= steps; ++i)
      pts.push_back(at(i, steps));
    double dev = 0;
    for (;;) {
      dev = SpanDeviation(pts);
      // Refines until no step deviates by 0.01 or more. The last doubling allowed is from 32 to
      // 64, the limit set by SpanSteps.
      if (!(dev >= 0.01 && steps <= 32)) break;
      // Halving the steps keeps the points already made: i / 2s is j / s for i = 2j, to
      // the last bit.
      steps *= 2;
      finer.resize(steps + 1);
      for (int32_t i = 0; i <= steps; ++i)
        finer[i] = i % 2 == 0 ? pts[i / 2] : at(i, steps);
      // Swapping lets the two buffers trade places, so their storage serves again in the next
      // round and the next span.
      pts.swap(finer);
    }
    // A span whose ends are not finite numbers cannot be drawn; the other spans are still filed.
    if (!Finite(pts.front()) || !Finite(pts.back())) continue;
    // Repeated knots make a span of no length, which is dropped. A loop that returns to its start
    // has a large deviation and stays.
    if (Distance2D(pts.front(), pts.back()) < 1e-5 && dev < 0.01) continue;
    FileCurve(r, LineThrough(pts, BuilderPen(r), 9));
  }
}

} // namespace

// Step density by radius, used for bulge arcs and ellipses. The bounds belong to the lower class:
// radius 100 gives 60, anything above it 90.
int32_t ArcStepBase(double radius) {
  if (radius > 800) return 360;
  if (radius > 400) return 180;
  if (radius > 100) return 90;
  return 60;
}

void BuildSegmentCurves(const Point2D* points, int32_t count, uint8_t penStyle,
                        const DXFCurveSink& file) {
  // Two points give a line even when they coincide; fewer give nothing.
  if (count < 2) return;
  // The kept points are taken as they come: a segment is filed once the point after its end
  // is known, as the file's end may yet take the place of that end.
  Point2D from = points[0];
  Point2D pending{};
  bool hasPending = false;
  for (int32_t i = 1; i < count - 1; ++i) {
    // Compared with the last point kept rather than the last point seen, so a run of tiny steps
    // counts once it has added up. For (0,0), (10,0), (10,0), (10,5) the repeat is dropped and two
    // lines are filed.
    if (Distance2D(points[i], hasPending ? pending : from) < 1e-5) continue;
    if (hasPending) {
      file(TwoPointLine(from, pending, penStyle));
      from = pending;
    }
    pending = points[i];
    hasPending = true;
  }
  const Point2D& last = points[count - 1];
  // The last point ends the chain exactly. If it nearly coincides with the pending point it
  // replaces it, so no sliver is filed and a closed outline still meets its start.
  if (hasPending && Distance2D(last, pending) >= 1e-5) {
    file(TwoPointLine(from, pending, penStyle));
    from = pending;
  }
  file(TwoPointLine(from, last, penStyle));
}

void BuildSingleCurve(const Point2D* points, int32_t count, uint8_t penStyle,
                      const DXFCurveSink& file) {
  if (count < 2) return;
  // Reused from call to call, with a buffer of its own for each thread. LineThrough copies the
  // points into the curve, so nothing refers to the buffer afterwards.
  thread_local std::vector<Point2D> kept;
  kept.assign(1, points[0]);
  for (int32_t i = 1; i < count - 1; ++i)
    if (Distance2D(points[i], kept.back()) >= 1e-5) kept.push_back(points[i]);
  const Point2D& last = points[count - 1];
  // The last point takes the place of a near duplicate, except when that is the first point: both
  // are then kept, so the curve has at least two points.
  if (Distance2D(last, kept.back()) < 1e-5 && kept.size() > 1)
    kept.back() = last;
  else
    kept.push_back(last);
  file(LineThrough(kept, penStyle, count));
}

void BuildEllipseCurves(const Point2D& centre, const Point2D& major, double a, double b,
                        double start, double sweep, double stepSize, uint8_t penStyle,
                        const std::function<Point2D(const Point2D&)>& map,
                        const DXFCurveSink& file) {
  // A quarter turn with step size 50 gives 75 steps, or 77 with the two added below. Those two
  // also keep n above zero for the division in the loop; the cap of 100 applies to long sweeps.
  int32_t n =
      static_cast<int32_t>(std::lround(std::fabs(sweep) * 5 * ArcStepBase(stepSize) / TwoPi));
  n = std::min(n + 2, 100);
  std::vector<Point2D> pts;
  for (int32_t k = 0; k <= n; ++k) {
    double t = start + sweep * k / n;
    double x = a * std::cos(t);
    double y = b * std::sin(t);
    // major has to be a unit vector, as a and b already carry the lengths; the second axis is
    // major turned a quarter to the left.
    Point2D p{centre.x + major.x * x - major.y * y, centre.y + major.y * x + major.x * y};
    pts.push_back(map ? map(p) : p);
  }
  // Beyond 2 radians, about 115 degrees, the steps become separate lines; a shorter arc stays one
  // polyline.
  if (std::fabs(sweep) > 2)
    BuildSegmentCurves(pts.data(), n + 1, penStyle, file);
  else
    BuildSingleCurve(pts.data(), n + 1, penStyle, file);
}

// A coordinate that is not in the file stays at the origin's value. No check is made here, so the
// line is filed even with coincident ends.
void ReadDXFLine(DXFReader& r) {
  r.currentLayer.clear();
  Point2D a, b;
  ReadEntityPairs(r, [&](int32_t code) {
    switch (code) {
    case 8:
      r.currentLayer = r.Value();
      break;
    case 10:
      a.x = r.Real();
      break;
    case 20:
      a.y = r.Real();
      break;
    case 11:
      b.x = r.Real();
      break;
    case 21:
      b.y = r.Real();
      break;
    default:
      break;
    }
  });
  FileCurve(r, TwoPointLine(a, b, PenPlot));
}

void ReadDXFTrace(DXFReader& r) {
  r.currentLayer.clear();
  DXFEntityState& s = r.Entity();
  s.problem = false;
  // Missing corners stay at the origin rather than at what an earlier entity left.
  Point2D corner[4];
  ReadEntityPairs(r, [&](int32_t code) {
    if (code == 8)
      r.currentLayer = r.Value();
    else if (code >= 10 && code <= 13)
      corner[code - 10].x = r.Real();
    else if (code >= 20 && code <= 23)
      corner[code - 20].y = r.Real();
  });
  // The corners are gathered locally and copied in one go, as the shared buffer may still hold
  // another entity's vertices.
  s.vertexCount = 4;
  s.VertexRoom(4);
  std::copy(corner, corner + 4, s.vertices.begin());
  BuildSegmentCurves(s.vertices.data(), 4, BuilderPen(r), Filer(r));
}

void ReadDXFArc(DXFReader& r) {
  r.currentLayer.clear();
  Point2D centre;
  double radius = 0, startAngle = 0, endAngle = 0;
  bool mirror = false;
  ReadEntityPairs(r, [&](int32_t code) {
    switch (code) {
    case 8:
      r.currentLayer = r.Value();
      break;
    case 10:
      centre.x = r.Real();
      break;
    case 20:
      centre.y = r.Real();
      break;
    case 40:
      radius = r.Real();
      break;
    case 50:
      startAngle = r.Real();
      break;
    case 51:
      endAngle = r.Real();
      break;
    case 230:
      mirror = r.Real() < 0;
      break;
    default:
      break;
    }
  });
  // An arc runs counter-clockwise from start to end, so 350 to 10 becomes 350 to 370, a sweep of
  // 20.
  if (endAngle < startAngle) endAngle += 360;
  // Angles are directions: a sweep beyond a whole turn is the rest of the turn (a hair
  // beyond it is the whole turn written with rounding).
  double sweep = endAngle - startAngle;
  // A sweep of 450 is reduced to 90. The small tolerance matters, since the remainder of
  // 360.0000001 would be next to nothing instead of a circle.
  if (sweep > 360 + 1e-6)
    sweep = std::fmod(sweep, 360.0);
  else if (sweep > 360)
    sweep = 360;
  // Start, middle and end define the arc, so the middle has to be taken from the reduced sweep.
  Point2D p[3] = {PointOnCircle2D(centre, startAngle, radius),
                  PointOnCircle2D(centre, startAngle + sweep / 2, radius),
                  PointOnCircle2D(centre, startAngle + sweep, radius)};
  // Seen from below the plane the drawing is mirrored in x.
  if (mirror)
    for (Point2D& q : p)
      q.x = -q.x;
  // An arc of all but a sliver of a turn has no chord to hold its points against: it is
  // the circle it all but is.
  if (sweep > 180 && Distance2D(p[0], p[2]) <= 0.001) {
    Curve* c = newCurvePtr(CircleCurveType, 0, PenPlot, 0, 0, 0, 1.0, 0, nullptr);
    if (!c) {
      OutOfMemory(r);
      return;
    }
    c->setRadius(radius);
    // A circle stores its centre in both end points and its radius separately. The centre is
    // mirrored here because p was mirrored but centre was not.
    c->startPoint = c->endPoint = {mirror ? -centre.x : centre.x, centre.y};
    FileCurve(r, c);
    return;
  }
  Curve* c = newCurvePtr(SplineCurveType, 0, PenPlot, 0, 3, 0, 0, 0, nullptr);
  if (!c) {
    OutOfMemory(r);
    return;
  }
  // The points go in already mirrored and in their original order, so the curve still runs from
  // the arc's start to its end.
  for (const Point2D& q : p)
    AddPtToLineCurve(c->spline, q, true);
  c->startPoint = p[0];
  c->endPoint = p[2];
  FileCurve(r, c);
}

void ReadDXFCircle(DXFReader& r) {
  r.currentLayer.clear();
  Point2D centre;
  double radius = 0;
  bool mirror = false;
  ReadEntityPairs(r, [&](int32_t code) {
    switch (code) {
    case 8:
      r.currentLayer = r.Value();
      break;
    case 10:
      centre.x = r.Real();
      break;
    case 20:
      centre.y = r.Real();
      break;
    case 40:
      radius = r.Real();
      break;
    case 230:
      mirror = r.Real() < 0;
      break;
    default:
      break;
    }
  });
  // The centre is mirrored in x like an arc's points; the radius is not affected.
  if (mirror) centre.x = -centre.x;
  Curve* c = newCurvePtr(CircleCurveType, 0, PenPlot, 0, 0, 0, 1.0, 0, nullptr);
  if (!c) {
    OutOfMemory(r);
    return;
  }
  c->setRadius(radius);
  c->startPoint = c->endPoint = centre;
  FileCurve(r, c);
}

void ReadDXFEllipse(DXFReader& r) {
  r.currentLayer.clear();
  r.Entity().problem = false;
  Point2D centre, major;
  // Without parameters in the file the ellipse is a whole turn.
  double ratio = 1, startParam = 0, endParam = TwoPi;
  bool mirror = false;
  ReadEntityPairs(r, [&](int32_t code) {
    switch (code) {
    case 8:
      r.currentLayer = r.Value();
      break;
    case 10:
      centre.x = r.Real();
      break;
    case 20:
      centre.y = r.Real();
      break;
    case 11:
      major.x = r.Real();
      break;
    case 21:
      major.y = r.Real();
      break;
    case 40:
      ratio = r.Real();
      break;
    case 41:
      startParam = r.Real();
      break;
    case 42:
      endParam = r.Real();
      break;
    case 230:
      mirror = r.Real() < 0;
      break;
    default:
      break;
    }
  });
  double a = Length2D(major);
  // A major axis this short, or missing, gives no curve. It also keeps the division below away
  // from zero.
  if (a <= 0.1) return;
  Point2D unit{major.x / a, major.y / a};
  // With major (3,4) and ratio 0.5, a is 5, the unit axis (0.6,0.8) and b 2.5.
  double b = a * ratio;
  // The centre and the axis are in world coordinates; seen from below the plane only the
  // sense of the parameter turns.
  if (mirror) b = -b;
  // Parameters are in radians, unlike the degrees of an arc, but wrap in the same way: an end
  // below the start lies one turn further on.
  if (endParam < startParam) endParam += TwoPi;
  double sweep = endParam - startParam;
  // The tolerance keeps a whole turn written with rounding from shrinking to almost nothing.
  if (sweep > TwoPi + 1e-9) sweep = std::fmod(sweep, TwoPi);
  BuildEllipseCurves(centre, unit, a, b, startParam, sweep, a, BuilderPen(r), nullptr, Filer(r));
}

void ReadSpline(DXFReader& r) {
  r.currentLayer.clear();
  DXFEntityState& s = r.Entity();
  s.vertexCount = 0;
  s.knotCount = 0;
  s.degree = 3;
  s.problem = false;
  s.entityFlags = 0;
  // Weights belong to this spline only.
  std::fill(s.weights.begin(), s.weights.end(), 1.0);
  int32_t leadingWeights = 0;
  // Set while the point last read was refused, so that its y does not overwrite the y of the last
  // point kept.
  bool pointDropped = false;
  ReadEntityPairs(r, [&](int32_t code) {
    switch (code) {
    case 8:
      r.currentLayer = r.Value();
      break;
    case 10:
      if (s.vertexCount >= MaxDXFControlPoints) {
        SetProblem(r);
        EntityWarn1(r, "Bspline curve has too many points : ", s.vertexCount + 1);
        pointDropped = true;
      } else {
        s.VertexRoom(s.vertexCount + 1);
        s.vertices[s.vertexCount++] = {r.Real(), 0};
        pointDropped = false;
      }
      break;
    case 20:
      if (!pointDropped) SetLastVertexY(r, r.Real());
      break;
    case 70:
      s.entityFlags = r.Rounded();
      break;
    case 71:
      s.degree = r.Rounded();
      break;
    case 72:
      // The announced counts serve for a warning and nothing more; the spline is built from the
      // points and knots actually read.
      if (r.Rounded() > MaxDXFKnots)
        EntityWarn1(r, "Bspline curve has too many knot points :", r.Rounded());
      break;
    case 73:
      if (r.Rounded() > MaxDXFKnots)
        EntityWarn1(r, "Bspline curve has too many points : ", r.Rounded());
      break;
    case 41:
      // Weights come either after their control point or all together before the first.
      if (s.vertexCount == 0) {
        if (leadingWeights < MaxDXFKnots) {
          s.SplineRoom(leadingWeights + 1);
          s.weights[leadingWeights++] = r.Real();
        }
      } else {
        // With a control point already read, the weight belongs to the latest one.
        s.SplineRoom(s.vertexCount);
        s.weights[s.vertexCount - 1] = r.Real();
      }
      break;
    case 40:
      if (s.knotCount >= MaxDXFKnots) {
        SetProblem(r);
        EntityWarn(r, "ReadSpline 4");
        // Further knots overwrite the last slot and leave the count at its limit; the entity is
        // flagged as a problem.
        s.knots[MaxDXFKnots - 1] = r.Real();
      } else {
        s.SplineRoom(s.knotCount + 1);
        s.knots[s.knotCount++] = r.Real();
      }
      break;
    default:
      break;
    }
  });
  EvaluateSpline(r);
}

void ReadPolyLine(DXFReader& r) {
  r.currentLayer.clear();
  ResetPolylineState(r);
  DXFEntityState& s = r.Entity();
  // Switches the meaning of the codes: before the first VERTEX they describe the polyline,
  // afterwards a vertex. Coordinates in the header are not taken as a vertex, and a vertex's layer
  // does not replace the polyline's.
  bool inVertex = false;
  bool skip = false;
  while (r.ReadPair()) {
    int32_t code = r.Code();
    if (code == 0) {
      if (r.UpperValue() == "VERTEX") {
        inVertex = true;
        ++s.vertexRecords;
        continue;
      }
      // The sequence ends at its SEQEND; anything else is the next entity, left for the
      // main loop.
      if (r.UpperValue() != "SEQEND") r.UnreadPair();
      break;
    }
    if (inVertex) {
      if (code >= 10 && code <= 19) {
        AddVertex(r, r.Real(), "ReadPolyLine 1");
      } else if (code >= 20 && code <= 29) {
        SetLastVertexY(r, r.Real());
        // The pending bulge comes from the vertex before this one, as a vertex's code 42 follows
        // its coordinates.
        ApplyPendingBulge(r);
      } else if (code == 42) {
        s.bulge = r.Real();
        s.bulgePending = true;
      } else if (code == 70) {
        int32_t flags = r.Rounded();
        // One vertex with either flag discards the whole polyline. Reading goes on regardless, so
        // that the remaining vertices are consumed and do not reach the main loop.
        if (flags & (16 | 64)) skip = true;
      } else if (code >= 71 && code <= 74) {
        int32_t v = r.Rounded();
        // The flags in code 70 come ahead of these codes in a vertex, so a polyline already being
        // skipped raises no warning here.
        if (v != 0 && !skip) {
          SetProblem(r);
          EntityWarn1(r, "temp2 <> 0 in ReadPolyLine2", v);
        }
      }
    } else if (code == 8) {
      r.currentLayer = r.Value();
    } else if (code == 70) {
      s.entityFlags = r.Rounded();
    } else if (code == 75) {
      s.smoothType = r.Rounded();
    }
  }
  // This test guards ClosePolyline, which reads the first vertex without checking.
  if (skip || s.vertexCount < 2) return;
  // Closing comes before building, so that the closing segment and its arc are among the points
  // turned into curves.
  ClosePolyline(r);
  BuildPolylineCurves(r);
}

void ReadLWPolyLine(DXFReader& r) {
  r.currentLayer.clear();
  ResetPolylineState(r);
  DXFEntityState& s = r.Entity();
  ReadEntityPairs(r, [&](int32_t code) {
    switch (code) {
    case 8:
      r.currentLayer = r.Value();
      break;
    case 10:
      AddVertex(r, r.Real(), "ReadLWPolyLine 1");
      break;
    case 20:
      // The y completes the vertex, and the arc from the one before can be made. This vertex's own
      // code 42 comes later and waits for the next vertex, or for ClosePolyline.
      SetLastVertexY(r, r.Real());
      ApplyPendingBulge(r);
      break;
    case 42:
      s.bulge = r.Real();
      s.bulgePending = true;
      break;
    case 70:
      s.entityFlags = r.Rounded();
      break;
    case 75:
      s.smoothType = r.Rounded();
      break;
    default:
      break;
    }
  });
  if (s.vertexCount < 2) return;
  ClosePolyline(r);
  BuildPolylineCurves(r);
}

// Text becomes a short line that carries a text style. The alignment codes of TEXT and MTEXT
// differ, so both are reduced to the same few settings: a shift back, the other end, the other
// side and an offset across.
void ReadDXFText(DXFReader& r, bool mtext) {
  r.currentLayer.clear();
  Point2D insertion, second, direction{1, 0};
  double height = 10.0, widthFactor = 1.0;
  // Code 71 starts at 7, bottom left, for which none of the MTEXT settings below applies.
  int32_t code71 = 7, code72 = 0, code73 = 0;
  std::string text;
  ReadEntityPairs(r, [&](int32_t code) {
    switch (code) {
    case 8:
      r.currentLayer = r.Value();
      break;
    case 10:
      insertion.x = r.Real();
      break;
    case 20:
      insertion.y = r.Real();
      break;
    case 11:
      (mtext ? direction : second).x = r.Real();
      break;
    case 21:
      (mtext ? direction : second).y = r.Real();
      break;
    case 40:
      height = r.Real();
      break;
    case 41:
      widthFactor = r.Real();
      // A zero or negative factor would leave the text without size, so it counts as 1.
      if (widthFactor < 0.0001) widthFactor = 1.0;
      break;
    case 50: {
      double a = r.Real() * M_PI / 180;
      direction = {std::cos(a), std::sin(a)};
      break;
    }
    case 71:
      code71 = r.Rounded();
      break;
    case 72:
      code72 = r.Rounded();
      break;
    case 73:
      code73 = r.Rounded();
      break;
    case 1:
      text = StripTextCodes(r.RawValue());
      break;
    default:
      break;
    }
  });
  double len = Length2D(direction);
  // A direction of almost no length cannot be normalised and is kept as read.
  if (len > 1e-6) direction = {direction.x / len, direction.y / len};
  double w = height * widthFactor;
  // Half the text's length, reckoned at one cell per character: four characters of height 10 and
  // factor 0.8 have cells of 8 and a half length of 16.
  double halfLength = static_cast<double>(text.size()) * 0.5 * height * widthFactor;
  Point2D anchor = insertion;
  bool otherEnd = false, otherSide = false, moveBack = false;
  double across = 0;
  if (!mtext) {
    // A TEXT with any alignment is placed by its second point; without one the insertion point
    // holds.
    if (code72 != 0 || code73 != 0) anchor = second;
    moveBack = code72 == 1 || code72 == 4;
    otherEnd = code72 == 2;
    if (code73 == 2) across = -0.5 * w;
    otherSide = code73 == 3;
  } else {
    // Attachment points run in rows of three from the top left: 2, 5 and 8 are centred, 3, 6 and 9
    // right-aligned, 4 to 6 lie in the middle row and 1 to 3 in the top row.
    moveBack = code71 == 2 || code71 == 5 || code71 == 8;
    otherEnd = code71 == 3 || code71 == 6 || code71 == 9;
    if (code71 >= 4 && code71 <= 6) across = -0.5 * w;
    otherSide = code71 >= 1 && code71 <= 3;
  }
  // Centred text is moved back along its direction by half its length, so that it can be laid out
  // from its start.
  if (moveBack) anchor = {anchor.x - direction.x * halfLength, anchor.y - direction.y * halfLength};
  // The carrier line is as long as the text height, not as long as the text; it gives the place
  // and the direction.
  Point2D tip{anchor.x + height * direction.x, anchor.y + height * direction.y};
  Curve* c = TwoPointLine(anchor, tip, PenPlot);
  if (!c) {
    OutOfMemory(r);
    return;
  }
  // The text has to be set before the style is fetched, as the style is dereferenced without a
  // check.
  SetCurveText(c, text);
  TextStyle& style = *c->textStyle();
  style.kind = 1;
  // The style has one size for the cell, so the width factor goes into its height.
  style.height = w;
  style.along = 0;
  style.across = across;
  style.otherEnd = otherEnd;
  style.otherSide = otherSide;
  style.rotate180 = 0;
  style.textOnly = 1;
  FileCurve(r, c);
}

// Records a block reference with its place, scale and rotation. The insert is created before its
// pairs are read, as they are written straight into it.
void ReadDXFInsert(DXFReader& r) {
  AddEnt(r);
  NewInsert(r);
  DXFInsert* insert = CurrentDXFInsert(r);
  ReadEntityPairs(r, [&](int32_t code) {
    // Without an insert the pairs are still read and dropped, so that the main loop goes on at the
    // next entity.
    if (!insert) return;
    switch (code) {
    case 8:
      r.currentLayer = r.Value();
      // The insert owns its name strings. The old one is deleted first, so a repeated code
      // replaces the name without a leak.
      delete insert->layerName;
      insert->layerName = new std::string(r.Value());
      break;
    case 10:
      insert->at.x = r.Real();
      break;
    case 20:
      insert->at.y = r.Real();
      break;
    case 41:
      insert->xScale = r.Real();
      break;
    case 42:
      insert->yScale = r.Real();
      break;
    case 50:
      insert->rotation = r.Real();
      break;
    case 2:
      delete insert->blockName;
      insert->blockName = new std::string(r.Value());
      break;
    default:
      break;
    }
  });
}
