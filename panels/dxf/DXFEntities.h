#pragma once
// The readers of the DXF entities: each takes its entity's pairs from a DXF reader and files
// the curves it makes in the reader's block (InsertDXFCurve2). Arcs, bulges,
// ellipses and splines become chains of points here; circles and three-point arcs keep
// their exact form until the import pipeline. Points stay in drawing units, in global form.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Curves.h"
#include "core/maths.h"
#include "panels/dxf/DXFRead.h"

// Limits of the entity buffers: beyond them the entity is read as far as it fits, its
// curves are plotted on the back pass and the import reports a problem.
constexpr int32_t MaxDXFVertices = 10000;
constexpr int32_t MaxDXFKnots = 2000;
constexpr int32_t MaxDXFControlPoints = 1991;
// Degrees beyond this are refused: the basis work grows with the square of the degree.
constexpr int32_t MaxDXFSplineDegree = 25;

// The steps of a full circle of this radius, before the factor 5 of the arc readers.
int32_t ArcStepBase(double radius);

// The buffers of the entity being read: its points, bulge, spline knots and weights, and
// flags. Each reading (DXFReader) has its own, made fresh for it. The buffers grow as the
// entities need them, up to the limits above (a point never written is the origin, a weight
// 1): most drawings are small, and buffers made whole for each reading cost more than it.
struct DXFEntityState {
  std::vector<Point2D> vertices = std::vector<Point2D>(64);
  int32_t vertexCount = 0;
  double bulge = 0;
  bool bulgePending = false;
  std::vector<double> knots = std::vector<double>(64);
  int32_t knotCount = 0;
  int32_t degree = 3;
  std::vector<double> weights = std::vector<double>(64, 1.0);
  int32_t entityFlags = 0;
  int32_t smoothType = 0;
  int32_t vertexRecords = 0;
  // Set while the entity being read hit a limit (the drawing is then marked as damaged).
  bool problem = false;
  // The spline evaluation's work space, kept from spline to spline: a drawing holds
  // thousands of them.
  std::vector<double> basis;
  std::vector<Point2D> pts, finer;
  // The basis values of the last spline's knots at the steps of its spans, kept while the
  // next spline has the same knots and degree (as most of a drawing's splines do): each
  // span's points are sampled at i / 64 of it, and each sample's n values are made once.
  std::vector<double> basisKnots;
  int32_t basisOrder = 0;
  std::vector<double> basisRows;
  std::vector<uint8_t> basisMade;

  // Room for `count` points, and for `count` knots and weights.
  void VertexRoom(int32_t count) { Grow(vertices, count, Point2D{}); }
  void SplineRoom(int32_t count) {
    Grow(knots, count, 0.0);
    Grow(weights, count, 1.0);
  }

private:
  template <class T> static void Grow(std::vector<T>& buffer, int32_t count, const T& blank) {
    size_t wanted = static_cast<size_t>(std::max(count, 0));
    if (wanted > buffer.size()) buffer.resize(std::max(wanted, 2 * buffer.size()), blank);
  }
};

// The entity readers: each takes its entity's pairs from the reader.
void ReadDXFLine(DXFReader& r);
void ReadDXFTrace(DXFReader& r);
void ReadDXFArc(DXFReader& r);
void ReadDXFCircle(DXFReader& r);
void ReadDXFEllipse(DXFReader& r);
void ReadSpline(DXFReader& r);
void ReadPolyLine(DXFReader& r);
void ReadLWPolyLine(DXFReader& r);
void ReadDXFText(DXFReader& r, bool mtext);
void ReadDXFInsert(DXFReader& r);

// The curve builders over a run of points, giving each curve to `file` in order.
using DXFCurveSink = std::function<void(Curve*)>;
// A curve that cannot be made for want of memory reaches `file` as nullptr.
// Each pair of consecutive kept points becomes its own two-point line.
void BuildSegmentCurves(const Point2D* points, int32_t count, uint8_t penStyle,
                        const DXFCurveSink& file);
// One line curve through the points.
void BuildSingleCurve(const Point2D* points, int32_t count, uint8_t penStyle,
                      const DXFCurveSink& file);
// The points of an elliptic arc from `start` over `sweep` (radians) of the ellipse with
// semi-axes a (along `major`, a unit vector) and b, as the ellipse reader steps them for an
// ellipse of semi-major axis `stepSize`, and filed as it files them. `map` (optional)
// places each point.
void BuildEllipseCurves(const Point2D& centre, const Point2D& major, double a, double b,
                        double start, double sweep, double stepSize, uint8_t penStyle,
                        const std::function<Point2D(const Point2D&)>& map,
                        const DXFCurveSink& file);
