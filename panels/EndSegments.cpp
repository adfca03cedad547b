/*
 * Edits a panel's curve list and the end points of the curves together: the split cuts a straight
 * piece off a line curve, then the link routine places it and rejoins the outline.
 */
#include "panels/EndSegments.h"

#include <algorithm>

#include "core/CurveConvert.h"

void LinkCurveAtEnd(Panel2D* panel, Curve* curve, bool atStart, Curve* added) {
  if (!panel || !curve || !added) return;
  // Looked up before the end points change, because afterwards the old neighbour no longer meets
  // this end.
  Curve* neighbour = FindConnectedCurve(curve, atStart, 0.00001);
  if (atStart) {
    added->prev = curve->prev;
    added->next = curve;
    if (curve->prev)
      curve->prev->next = added;
    else if (panel->firstCurve == curve)
      panel->firstCurve = added;
    curve->prev = added;
    if (neighbour) neighbour->endPoint = added->startPoint;
    curve->startPoint = added->endPoint;
  } else {
    InsertCurveAfter(added, curve);
    if (neighbour) neighbour->startPoint = added->endPoint;
    curve->endPoint = added->startPoint;
  }
}

void SplitOffEndSegment(Panel2D* panel, Curve*& curve, bool atStart) {
  // More than two points are required so that at least one segment remains: A, B, C split at the
  // start gives A-B and leaves B-C.
  if (!curve || curve->curveType != LineCurveType || curve->line.count <= 2) return;
  Point2D s, e, n;
  GetCurveEnds(curve, s, e, n);
  LocalToGlobalArray(curve, s, e, n);
  Point2D* p = curve->line.points;
  int32_t count = curve->line.count;
  Curve* straight =
      atStart ? NewStraightLineCurve(p[0], p[1]) : NewStraightLineCurve(p[count - 2], p[count - 1]);
  straight->isOutline = curve->isOutline;
  straight->penStyle = curve->penStyle;
  straight->contour = curve->contour;
  if (atStart) std::copy(p + 1, p + count, p);
  --curve->line.count;
  GlobalToLocalArray(curve);
  LinkCurveAtEnd(panel, curve, atStart, straight);
}
