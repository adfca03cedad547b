#pragma once
// The readers of the DXF entities: each takes its entity's pairs from the DXF pair stream
// and files the curves it makes in the current block (InsertDXFCurve2). Arcs, bulges,
// ellipses and splines become chains of points here; circles and three-point arcs keep
// their exact form until the import pipeline. Points stay in drawing units, in global form.
#include <cstdint>
#include <functional>

#include "core/Curves.h"
#include "core/maths.h"

// Limits of the entity buffers: beyond them the entity is read as far as it fits, its
// curves are plotted on the back pass and the import reports a problem.
constexpr int32_t MaxDXFVertices = 10000;
constexpr int32_t MaxDXFKnots = 2000;
constexpr int32_t MaxDXFControlPoints = 1991;
// Degrees beyond this are refused: the basis work grows with the square of the degree.
constexpr int32_t MaxDXFSplineDegree = 25;

// The steps of a full circle of this radius, before the factor 5 of the arc readers.
int32_t ArcStepBase(double radius);

// Clears the shared entity state at the start of a file.
void ResetDXFEntityState();
// Set while the entity being read hit a limit (also sets DXFReadProblem).
bool DXFEntityProblem();

// While one lives, the entity readers of the calling thread keep their state in it, apart
// from the readers of other threads (the ranges of a large section are read side by side).
struct DXFEntityState;
class DXFEntityStateScope {
public:
  DXFEntityStateScope();
  ~DXFEntityStateScope();
  DXFEntityStateScope(const DXFEntityStateScope&) = delete;
  DXFEntityStateScope& operator=(const DXFEntityStateScope&) = delete;

private:
  DXFEntityState* state_;
  DXFEntityState* previous_;
};

void ReadDXFLine();
void ReadDXFTrace();
void ReadDXFArc();
void ReadDXFCircle();
void ReadDXFEllipse();
void ReadSpline();
void ReadPolyLine();
void ReadLWPolyLine();
void ReadDXFText(bool mtext);
void ReadDXFInsert();

// The curve builders over a run of points, giving each curve to `file` in order.
using DXFCurveSink = std::function<void(Curve*)>;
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
