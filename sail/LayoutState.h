#pragma once
// The layout state that the sail's own code reads before the panel layout engine exists:
// the edge and interface curves (lines of surface points with a walk position), the
// settings of where each interface runs, the mitre settings and the layout code. Plain data,
// empty until a layout fills it.
#include <cstdint>

#include "core/maths.h"

struct InterfaceCurve {
  uint16_t walkIndex = 0; // 1-based entry from which a walk starts
  Point3D walkPoint;
  uint16_t foundIndex = 0; // entry last passed by the walk
  Point3D foundPoint;
  int32_t direction = 1; // +1 from the first entry, -1 from the last
  DataPointList points;
};

struct InterfaceSettings {
  uint8_t squareFromLuff = 1;
  uint8_t snapToSeam = 0;
  double seamWidth = 20;
  double seamPointFraction = 0.5;
  uint8_t tackEnd = 0;
  uint8_t squareFromLeech = 0;
  double luffPosition = 0.5;
  double leechPosition = 0.5;
  uint8_t seamAbove = 1;
};

struct MitreSettings {
  double mitreUpLuff = 0.01;
  double mitreSeamWidth = 30;
  uint8_t mitreTopSeam = 0;
};

constexpr uint8_t NoLayoutCode = 20;

struct LayoutState {
  uint8_t layoutCode = NoLayoutCode;
  InterfaceCurve gaffCurve;
  InterfaceCurve luffCurve;
  InterfaceCurve leechCurve;
  InterfaceCurve interfaces[5];
  InterfaceCurve footCurve;
  InterfaceSettings settings[5];
  MitreSettings mitre;
};

extern LayoutState Layout;

// What the fitting of one layout run knows about where its panels end: set by the fit and
// the generators, read by the placement when it turns a panel. The fit, the placement and
// the finishing take it as a parameter, so none of them depends on what another left in a
// global.
struct FitState {
  uint8_t onePass = 0;          // the generator wants a single pass and no follow-up
  uint8_t luffEndAtFoot = 0;    // the top row's luff end reached the foot
  uint8_t leechEndAtFoot = 0;   // its leech end did
  double footLimitV = 0;        // lowest v a cross-cut luff end may take
  double stripOffsetFactor = 1; // the last factor given to GetGeoRow
  // What the last fit did.
  int32_t passes = 0;
  int32_t iterations = 0;
  double error = 0;
};

// Sets the layout state to its start: no layout, empty curves, default settings.
void InitLayoutState();

// Puts the walk and the found position at the first entry (direction > 0) or the last; an
// empty curve is left alone.
void InitInterfaceWalk(InterfaceCurve& curve, int32_t direction);
// The crossing of the curve's polyline with the plane through `planePoint` on the first
// segment whose end lies on the positive side (or the last segment), its parameter held to
// 0..1; the crossing becomes the curve's found position. False when the segment does not
// cross the plane (the segment's start is taken) or the curve has fewer than 2 entries.
bool FindCurvePlaneIntersect(InterfaceCurve& curve, const Point3D& normal,
                             const Point3D& planePoint, SurfacePoint& result);
