#pragma once
// Turning one kind of curve into another, keeping a line curve's end segments tangent or
// square to its neighbours in a closed contour, and the standard outlines of new panels.
// Curves are in chord-local form unless a routine says otherwise.
#include <cstdint>

#include "core/Curves.h"
#include "core/Panel2D.h"

// A line-curve copy of n points (n = 0: the count is chosen); not linked (it carries the
// source's link values until its caller relinks it). The copy has no alternative and no
// layer list of its own: those stay the source's.
Curve* createLineCurve(Curve* curve, int32_t n, bool keepPoints);
// Spline and B-spline curves only: the curve is replaced in its list by its line copy.
void ConvertToLineCurve(Curve*& head, Curve*& curve, int32_t n, bool keepPoints);
// The caller fits the new spline.
void LineCurveToSplineCurve(Curve*& head, Curve*& curve, int32_t n);
void LineCurveToLineCurve(Panel2D* panel, Curve*& curve, int32_t n);
void crossOrCircle(Panel2D* panel, Curve*& curve);

// The neighbour of the same closed contour at the curve's start or end (ends in panel
// coordinates); nil when there is none.
Curve* FindConnectedCurve(Curve* curve, bool atStart, double tolerance);
bool HasLineEndCondition(const Curve* curve, bool atStart);
bool ApplyLineEndConditions(Curve* curve);
void ApplyPanelLineEndConditions(Panel2D* panel);
bool LineCurveAnglesWithin(const Curve* curve, double angleDeg);
// Segment index 1-based (segment i joins points i and i + 1).
bool IntersectLineCurvePerpendicular(const Curve* curve, const Point2D& direction,
                                     const Point2D& point, Point2D& crossing, int32_t& segment,
                                     double& param);
// kind 0: rectangle; 2: rectangle with 10 mm seams; other: circle of radius `size`.
void MakeShapeCurves(Panel2D* panel, int kind, double size, double height);
