#pragma once
// One-valued curves y(x) over points with x increasing: sail mould curves, curve profiles
// and the shape of every spline curve (x = t from 0 to 1). Each span holds a cubic, a
// circular arc or a leading shelf span. Also the open uniform B-spline basis of the B-spline
// curves, and the file blocks of spline and line-curve geometry.
#include <cstdint>
#include <vector>

#include "core/Filing.h"
#include "core/maths.h"

// A cubic fit covers at most this many points (its work arrays hold this many entries).
constexpr int32_t MaxFitPoints = 102;
// A B-spline evaluation handles at most this many knots (n + k - 1).
constexpr int32_t MaxBasisKnots = 2000;
// The FileError a spline or line block leaves when its point count cannot be stored
// (below 0 or above 102): on reading the file is damaged, on writing the save is refused;
// either way every later field is skipped and the file being written is not saved.
constexpr int32_t BadPointCountError = PointCountError;

// y = ((a x + b) x + c) x + d in the spline's own x (not span-local).
struct CubicCoefs {
  double a;
  double b;
  double c;
  double d;
};

// A circular arc: angles in radians. ccw 1: counter-clockwise from its first point, below
// its centre, positive sweep; 0: clockwise, above its centre, negative sweep.
struct ArcCoefs {
  double cx;
  double cy;
  double radius;
  double start;
  double sweep;
  uint8_t ccw;
};

// The leading shelf span: x(s) = x1 + B s + A s^2, y(s) = y1 + D s + C s^2 for s in 0..1.
struct ShelfCoefs {
  double A;
  double B;
  double C;
  double D;
};

// One span's coefficients; which member is meant follows from the span's kind.
union SplineSegment {
  CubicCoefs cubic;
  ArcCoefs arc;
  ShelfCoefs shelf;
};

// The head shared by spline records and the point arrays of line and B-spline curves.
// A point array takes capacity * sizeof(Point2D) bytes (PointBytes); a large drawing holds
// millions of them, so nothing that follows from the three fields is kept beside them.
struct PointArrayHeader {
  Point2D* points = nullptr;
  int32_t count = 0;    // points in use
  int32_t capacity = 0; // points allocated
};

// Geometry of line (type 2) and B-spline (type 6) curves.
struct LineArray : PointArrayHeader {
  // Most line curves are one straight piece: up to this many points live in the record.
  static constexpr int32_t HeldPoints = 2;
  Point2D held[HeldPoints];
};

// The fields are ordered so that the record has no padding: a spline shares its curve's
// room with a line array.
struct SplineRec : PointArrayHeader {
  uint8_t endFlag = 0;      // 1: zero slope at the first fitted point instead of not-a-knot
  uint8_t straightFlag = 0; // 1: taken as the constant y of its second point
  uint8_t shelfFlag = 0;    // 1: points 1-2 form a shelf span; the cubic fit starts at 2
  int32_t coefBytes = 0;
  // Either the break flags (one byte per point, only while diagnostics are on: a set flag
  // makes the spline start afresh at that point) or, for arc profiles, one SplineSegment
  // per point; its size is its own, as few splines have it. See BreakFlags and ArcSegments.
  std::vector<uint8_t>* extra = nullptr;
  SplineSegment* coefs = nullptr; // span i joins points i and i + 1
  double shelfSlope = 0;          // start slope of the shelf span
};

// A line array is its header and two points, a spline record its header and 32 bytes: the
// two share a curve's room.
static_assert(sizeof(LineArray) ==
                  sizeof(PointArrayHeader) + LineArray::HeldPoints * sizeof(Point2D),
              "a line array's points follow its header");
static_assert(sizeof(SplineRec) == sizeof(PointArrayHeader) + 32,
              "a spline's flags lie beside its coefficients' size");

inline int32_t PointBytes(const PointArrayHeader& rec) {
  return static_cast<int32_t>(rec.capacity * sizeof(Point2D));
}
// The points are a line array's own (LineArray::held, right after its header), not a heap
// block: they are never freed, and growing moves them to the heap. A spline's points are
// always a heap block.
inline bool PointsHeldInline(const PointArrayHeader& rec) {
  return rec.points && static_cast<const void*>(rec.points) == static_cast<const void*>(&rec + 1);
}

inline int32_t ExtraBytes(const SplineRec& rec) {
  return rec.extra ? static_cast<int32_t>(rec.extra->size()) : 0;
}
inline uint8_t* BreakFlags(const SplineRec& rec) {
  return rec.extra ? rec.extra->data() : nullptr;
}
inline SplineSegment* ArcSegments(const SplineRec& rec) {
  return rec.extra ? reinterpret_cast<SplineSegment*>(rec.extra->data()) : nullptr;
}
// The extra block of `bytes` zero bytes (none for 0); a former block is not freed.
void NewSplineExtra(SplineRec& rec, int32_t bytes);

// Creation, growth, copies. Allocation failure ends the program (OutOfRam).
// n points with x = i/(n-1) and every y = y; any old arrays of rec are not freed.
void NewSpline(int32_t n, int32_t capacity, SplineRec& rec, double y);
void NewLine(int32_t n, int32_t capacity, LineArray& rec, double y);
// Capacity + 10, points kept.
void ExtendArrayPtr(PointArrayHeader& rec);
// Room for `count` points at least, in one step: the capacity is the one repeated
// ExtendArrayPtr calls would reach (the old one plus a multiple of 10).
void ReservePoints(PointArrayHeader& rec, int32_t count);
void ExtendSpline(SplineRec& rec);
void ExtendArcs(SplineRec& rec);
// dst is overwritten (its old arrays are not freed) with new copies of src's arrays.
void CopySpline(const SplineRec& src, SplineRec& dst);
void CopyPointArray(const LineArray& src, LineArray& dst);
void FreePointArray(PointArrayHeader& rec);
void KillSpline(SplineRec& rec);

// Editing. Indexes are 1-based.
// Inserts a point at x (its y from its left neighbour) and returns its index. refuseNear:
// x must lie strictly between the first point's x and 1 and not within 0.01 of either
// neighbour. An x before the first or after the last point is added there, unless
// `outside` is set, which refuses such points. A full array refuses the point.
bool InsertSplinePoint(SplineRec& rec, bool keepFlags, bool refuseNear, int32_t& index,
                       bool outside, double x);
void DeleteSplinePoint(SplineRec& rec, bool keepFlags, int32_t index);
// Types 2 and 6 just take the x; splines keep their ends at 0 and 1, their order and a
// spacing of 0.01 (false when refused); index follows a point moved past a neighbour.
bool MoveSplinePoint(SplineRec& rec, uint8_t curveType, int32_t& index, double x);
bool MoveSplinePoint(PointArrayHeader& rec, uint8_t curveType, int32_t& index, double x);
bool RemoveClosePoints(Point2D* points, int32_t& count);
void ScaleSplineYValues(const PointArrayHeader& src, int32_t n, PointArrayHeader& dst,
                        bool includeEnds, double f);
double SplineMeanValue(SplineRec& rec);

// Fitting and evaluation.
void FitSpline(SplineRec& rec);

// What the elimination of a cubic fit leaves that follows from the points' x alone (and the
// end flag): a drag that moves values only refits by substitution, with the very operations
// of a fresh fit, so that its coefficients are the same to the last bit.
struct SplineFitMemo {
  int32_t m = 0; // points of the run; 0: nothing held
  bool startSlopeZero = false;
  double h[MaxFitPoints];
  double factor[MaxFitPoints][2]; // row k + 1 and k + 2 less factor times row k
  bool eliminate[MaxFitPoints][2];
  double upper[MaxFitPoints][3]; // row k from column k on, after the elimination
};
// FitSpline, with the elimination taken from the memo when the spacing of the points is the
// one it holds (else done and kept there).
void FitSpline(SplineRec& rec, SplineFitMemo& memo);

// y = ((a x + b) x + c) x + d: every reading of a cubic span goes through here, so that a span
// read directly gives what vToCoord gives.
inline double CubicValue(const CubicCoefs& c, double x) {
  return ((c.a * x + c.b) * x + c.c) * x + c.d;
}
// Fits first when the spline has no coefficients.
double vToCoord(SplineRec& rec, double x);
// The 1-based span of the cubic fit that holds x: the first from the first fitted point whose
// right point lies at or beyond x, else the last span. The points' x must increase (the
// search halves them); at least one span must follow the first fitted point.
int32_t FittedSpan(const SplineRec& rec, double x);

// Reads a fit as vToCoord does, at x that mostly do not decrease (a graph drawn from left to
// right, sections sampled upwards): it walks the spans from the last one read instead of
// searching them. A fit that is not a run of cubics over ordered points, an x before the last
// one and the shelf span are handed to vToCoord. The spline must not change while it reads.
class FittedReader {
public:
  explicit FittedReader(SplineRec& rec) : rec_(rec) {}
  double operator()(double x) {
    if (span_ < 1) {
      // Set up at the first reading: a reader that reads nothing costs nothing.
      if (span_ == Unstarted) Start();
      if (span_ < 1) return vToCoord(rec_, x);
    }
    const Point2D* p = points_;
    if (shelf_ && x < p[1].x) return vToCoord(rec_, x);
    // Held in locals: the caller's stores could be taken to reach the reader's fields.
    int32_t span = x >= last_ ? span_ : first_;
    int32_t end = end_;
    while (span < end && !(p[span].x >= x))
      ++span;
    span_ = span;
    last_ = x;
    return CubicValue(coefs_[span - 1].cubic, x);
  }

  // x within span `span` (1-based: points[span - 1].x < x <= points[span].x) from that
  // span's cubic, which is where vToCoord reads it; any other x as above.
  double InSpan(int32_t span, double x) {
    if (span_ == Unstarted) Start();
    const Point2D* p = points_;
    if (span_ >= 1 && span >= first_ && span <= end_ && p[span - 1].x < x && x <= p[span].x)
      return CubicValue(coefs_[span - 1].cubic, x);
    return (*this)(x);
  }

private:
  static constexpr int32_t Unstarted = -2;
  void Start();
  SplineRec& rec_;
  const Point2D* points_ = nullptr;
  const SplineSegment* coefs_ = nullptr;
  int32_t first_ = 1;        // 1-based, as FittedSpan counts
  int32_t end_ = 0;          // the last span
  int32_t span_ = Unstarted; // -1: every x goes to vToCoord
  bool shelf_ = false;
  double last_ = 0;
};
double ShelfXtoY(const SplineRec& rec, double x);
double ArcProfileXtoY(const SplineRec& rec, double x);
// For a spline that is one arc: the steps to draw it and the turn per step.
void CalcDiffAngleAndCount2(const SplineRec& rec, double& cos0, double& sin0, int32_t& steps,
                            double& cosStep, double& sinStep);
// Turns (cos, sin) by the step and returns that point of the arc.
Point2D GetNextCircleXY(const SplineRec& rec, double& cos, double& sin, double cosStep,
                        double sinStep);

// Open uniform B-splines. Arrays are 0-based in memory; knots holds n + k entries and
// basis at least n + k - 1 (the result is basis[0..n-1]).
void OpenUniformKnots(int32_t n, int32_t k, double* knots);
void lowLevelGetBasis(int32_t n, int32_t k, const double* knots, double t, double* basis);
// Order min(n, 4) at t in 0..1.
void GetBasis(int32_t n, double t, double* basis);
Point2D SumWeightedPoints(const Point2D* points, int32_t n, const double* basis);
Point2D FitBasis(const Point2D* points, int32_t n, double t);

// File blocks, through the field primitives; `reading` is the direction of FileReading.
// Line block: 43 + 12 count bytes; spline block: 24 + 12 count bytes. A count below 0 or
// above 102 is refused (BadPointCountError, with a message): nothing overruns, and a
// refused read leaves an empty array.
void ReadWriteLineCurveData(LineArray& array, RealRect& box, uint8_t& isCurved, bool reading);
void ReadWriteSpline(SplineRec& rec, bool reading);
