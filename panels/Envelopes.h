#pragma once
// The geometry every nest panel derives from its own curves: the envelope (the cut line,
// the outline offset outward by each curve's seam), the compaction envelope (the envelope
// widened by half the panel gap, corners bevelled), the inner seam lines, the boxes, the
// area and the label point. Also the line-curve offset and trimming they are built from,
// the closed-polygon seam allowance of automatic nesting, the point thinning that places
// nicks and the cached B-spline basis used to draw basis-fit lines.
//
// None of this is stored in files: it is rebuilt from the panel's curves after every change
// of its curves, seams, rotation or mirroring.
#include <cstdint>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"

// Seam-allowance point arrays never grow beyond this.
constexpr int32_t MaxSeamPoints = 102000;

// Rebuilds all derived data of one panel. Mode goes to the inner seam step: set, every
// outline curve gets an inner seam line whatever its inner seam.
void UpdatePanelEnvelopes(Panel2D* panel, int mode);
void UpdateAllPanelEnvelopes();
void UpdateAllPanelEnvelopesOf(Panel2D* list);
void UpdateSelectedPanelEnvelopes();

// The envelope list alone, with the inner seam list; toSheet puts the envelope in sheet
// coordinates (without it the envelope stays in panel coordinates).
void calcEnvelope(Panel2D* panel, int mode, bool toSheet);
// The compaction envelope list, from the envelope list.
void CalcCompactEnv(Panel2D* panel);
// A blue panel's compaction envelope, drawing list, convex-hull envelope and label point.
void HPGLCompactEnv(Panel2D* panel);

// The box of a line, spline or basis-fit curve's points, as the points are stored.
void CalcCurveFrame(Curve* curve);
// The box of every point of a list (each curve's own box is set on the way).
void CalcEnvFrame(Curve* list, RealRect& box);
void CalcPanelArea(Panel2D* panel);
void CalcLabelPoint(Panel2D* panel);

// Offsets a line curve (points as stored) sideways in place, to the right of its direction
// of travel for a positive width; joints are mitred.
void OffsetLineCurve(Curve* curve, double width);
// The same on the points p[0..n) of a run; `scratch` keeps the original points.
void OffsetPoints(Point2D* p, int32_t n, double width, std::vector<Point2D>& scratch);
// Cuts a's end and b's start back (or out) to where they first meet; false when they do not.
bool TrimCurvesAtIntersection(Curve* a, Curve* b, bool trimA, bool trimB);

// The envelope as one closed array of points without steps of 0.1 mm or less; `count`
// points are in use (the closing point is not repeated). yMax and yMin are the points'.
void GetEnvelopeCurveOfNonZeroLengths(const Panel2D* panel, bool reverse, int32_t& capacity,
                                      double& yMax, double& yMin, int32_t& count,
                                      std::vector<Point2D>& points);
// Replaces the closed polygon points[0..count) by its outline offset by `width` (to the
// right of travel, the left when mirrored), optionally clipped to the band yMin - width ..
// yMax + width, free of loops and closed by repeating its first point. When there is
// nothing to offset, count becomes 0 and points are left as they were.
void AddSeamToArray(int32_t capacity, bool clip, bool mirrored, int32_t& count,
                    std::vector<Point2D>& points, double width, double yMax, double yMin);

// Thins a line curve's points to steps of more than 1 mm and weighs each kept segment by
// its length (balance 1) or by the turning at its ends (balance 0), for spreading nicks.
// `weights` holds one entry per kept segment.
bool ThinCurvePoints(const Curve* curve, int32_t& count, std::vector<Point2D>& points,
                     double& totalLength, double& totalWeight, double& totalAngle,
                     std::vector<double>& weights, double balance);

// The B-spline basis cache: one table or none, for one order (the control-point count) and
// one sample count. Row r (0-based) holds the basis at parameter (r + 1) / samples.
constexpr int32_t BasisRowLength = 2000;
constexpr int32_t MaxBasisSamples = 63;
struct BSplineBasisTable {
  int32_t blockSize = 0; // bytes the table was sized for: samples x 16,000 + 12
  int32_t order = 0;
  int32_t samples = 0;
  // A row's doubles: the order's basis and the entries past it that its recursion works in,
  // at most BasisRowLength.
  int32_t rowLength = BasisRowLength;
  std::vector<double> values; // (samples - 1) rows of rowLength
};
extern BSplineBasisTable* BSplineBasis;

void CalcBSplineBasis(int32_t order, int32_t samples);
void FreeBSplineBasis();
// Nil when there is no table or no such row.
const double* BSplineBasisRow(int32_t row);
