#pragma once
// Whether panels of the nest overlap, whether any lies off the fabric, and how far a panel
// can slide before it touches another. The tests work on the envelope and compaction
// envelope curves of the panels; to keep them cheap only the segments whose boxes meet a
// region of interest are gathered, per curve, into segment buckets.
#include <cstddef>
#include <cstdint>

#include "core/Curves.h"
#include "core/Panel2D.h"

struct LineSegment {
  Point2D start;
  Point2D end;
  RealRect box;
};

// The segments of one curve that meet a region; buckets are chained.
struct LineSegments {
  int32_t capacity = 0; // the curve's point count, so every segment has room
  RealRect bounds;      // of the segments held
  int32_t count = 0;
  LineSegments* next = nullptr;
  LineSegment* segments = nullptr;
};

LineSegments* NewLineSegments(int32_t capacity, const RealRect& bounds);
// Frees the bucket and every bucket chained after it.
void KillLineSegments(LineSegments*& chain);
// Creates the bucket on the curve's first segment that meets rect (bucket stays nil when
// none does) and adds every segment that meets it.
void GetLineSegmentsInrealRect(LineSegments*& bucket, const Curve* curve, const RealRect& rect);
// The chain of buckets of every curve of the list whose box meets rect.
LineSegments* GetCurveListSegmentsInRect(const Curve* list, const RealRect& rect);
// A segment that crosses a segment of the bucket (both parameters within [0, 1]).
bool SegmentCrossesBucket(const LineSegment& segment, const LineSegments* bucket);
bool CurveCrossesChain(const Curve* curve, const LineSegments* chain);

bool PanelsOverlap(const Panel2D* a, const Panel2D* b, bool compaction);
// Searches from start to the end of the nest for a panel other than `panel` that overlaps it.
bool FindOverlappingPanel(const Panel2D* panel, Panel2D* start, bool compaction, Panel2D*& found);
// Reports the first overlapping pair of the nest.
bool CheckPanelOverlaps();
// The same, telling how many pairs close enough to meet it tested.
bool CheckPanelOverlaps(size_t& pairTests);

// A start or end of an outline curve more than 1 mm beyond either edge of the fabric.
bool PanelOffFabric(const Panel2D* panel);
// Reports every panel off the fabric.
bool CheckFabricWidth();

// How far the panel can move along from -> to before it touches another panel (stopping
// just short); zero when nothing lies in the way.
void GetSlideVector(const Point2D& from, const Point2D& to, const Panel2D* panel,
                    Point2D& displacement, bool compaction);

// Points on the boundary (within tolerance) are not inside.
bool PointInsideCurves(const Point2D& point, const Curve* curves, double tolerance);
bool CurvesInsideCurves(const Curve* curvesA, const Curve* curvesB, double tolerance);
