/*
 * Holds the work behind the pattern dialogs, which edit the live region or fill record directly
 * and keep a copy for Cancel. A split line goes through InterfaceDialogState: opening copies both
 * ends, the seam width and the side, and a line-up change rebuilds the pattern before the end
 * lengths are measured again. A region's fill goes through RegionDialogState, whose preview
 * replaces the record's pieces with a fresh fill. Both cancel routines write the copies back and
 * then rebuild, so the boundaries and pieces match the restored values.
 */
#include "design/pattern/PatternDialogs.h"

#include <cmath>
#include <numbers>

#include "core/Messages.h"
#include "core/Units.h"
#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternFill.h"
#include "sail/EdgeCalc.h"

// The holder is a child region that carries the line, while the ends, seam width and side being
// edited belong to its parent. The state is reset only once the parent is found, so a failed call
// leaves it unchanged.
bool OpenInterfaceDialog(PatternRegion* holder, InterfaceDialogState& s) {
  PatternRegion* parent = nullptr;
  if (!holder || !FindParentRegion(holder, parent) || !parent) return false;
  s = InterfaceDialogState{};
  s.holder = holder;
  s.region = parent;
  s.keptA = parent->endA;
  s.keptB = parent->endB;
  s.keptSeam = parent->divideSeamWidth;
  s.keptSide = parent->seamSide;
  s.currentA = true;
  MeasureInterfaceEnds(s);
  return true;
}

void MeasureInterfaceEnds(InterfaceDialogState& s) {
  s.lengthA = s.lengthB = 0;
  const PatternBoundary* b = s.region ? s.region->boundary : nullptr;
  if (!b) return;
  int previous = 0, next = 0;
  if (!KeyPointDistance(b, s.region->endA, previous, next, s.lengthA)) s.lengthA = 0;
  if (!KeyPointDistance(b, s.region->endB, previous, next, s.lengthB)) s.lengthB = 0;
}

void SetEndLineUp(InterfaceDialogState& s, uint8_t lineUp) {
  if (!s.region) return;
  s.Current().lineUp = lineUp;
  // The rebuild comes first because it may replace the boundary on which the lengths are measured.
  Rebuild();
  MeasureInterfaceEnds(s);
}

bool CurrentEndPosition(const InterfaceDialogState& s, Point2D& point) {
  if (!s.region || !s.region->boundary) return false;
  int edge = 0;
  return EndPosition(s.region, s.currentA ? s.region->endA : s.region->endB, point, edge);
}

void ChooseNearerEnd(InterfaceDialogState& s, const Point2D& world) {
  if (!s.region || !s.region->boundary) return;
  Point2D a, b;
  int edge = 0;
  if (!EndPosition(s.region, s.region->endA, a, edge) ||
      !EndPosition(s.region, s.region->endB, b, edge))
    return;
  // An equal distance keeps end A.
  s.currentA = Distance2D(a, world) <= Distance2D(b, world);
}

uint8_t SeamSideAt(const Point2D& a, const Point2D& b, const Point2D& press) {
  // The sign of the cross product gives the side. With a (0,0), b (10,0) and a press at (5,-2) it
  // is 10 * -2 - 0 * 5 = -20, so the result is 1; a press exactly on the line gives 0.
  const double cross = (b.x - a.x) * (press.y - a.y) - (b.y - a.y) * (press.x - a.x);
  return cross < 0 ? 1 : 0;
}

void CancelInterfaceDialog(InterfaceDialogState& s) {
  PatternRegion* r = s.region;
  if (!r) return;
  r->endA = s.keptA;
  r->endB = s.keptB;
  r->divideSeamWidth = s.keptSeam;
  r->seamSide = s.keptSide;
  Rebuild();
}

bool OpenRegionDialog(PatternRegion* region, RegionDialogState& s) {
  if (!region || !region->pattern) return false;
  s.region = region;
  s.record = region->pattern;
  s.kept = *region->pattern;
  // The preview disposes the record's pieces, so a kept pointer to them would dangle.
  s.kept.pieces = nullptr;
  return true;
}

bool PreviewRegion(RegionDialogState& s) {
  if (!s.region || s.region->pattern != s.record) {
    InformationBox("1 in GetSurface");
    return false;
  }
  RemovePatternFromInterfaces(s.region);
  DisposeBoundary(s.record->pieces);
  FillRegion(s.region);
  return true;
}

std::string MaxEdgeText(const PatternRec& record) {
  if (record.fillMode != FillEdgeDivision && record.fillMode != FillAngleDivision) return {};
  const double total = record.fillMode == FillEdgeDivision ? record.longestEdge
                                                           : record.angle * 180 / std::numbers::pi;
  double widest = FirstPanelWidth(record.ratio, record.number, total);
  // With a ratio above 1 the panels grow along the series, so the last one is the widest;
  // otherwise the first is.
  if (record.ratio > 1) widest = LastPanelWidth(record.ratio, record.number, widest, total);
  return record.fillMode == FillEdgeDivision ? LengthToText(widest, 0) : ValueToText(7, widest);
}

bool SetRegionOrientation(PatternRec& record, uint8_t orientation) {
  if (record.fillMode == FillFabricWidth && orientation != 0) {
    record.orientation = 0;
    ShowMsg(TopOnlyMessage);
    return false;
  }
  record.orientation = orientation;
  return true;
}

bool SetRegionFillMode(PatternRec& record, uint8_t mode) {
  record.fillMode = mode;
  // Passing a nonzero orientation on purpose takes the refusing branch, which sets top, shows the
  // message and returns false. The new fill mode stays set.
  if (mode == FillFabricWidth && record.orientation != 0) return SetRegionOrientation(record, 1);
  return true;
}

void SetRegionName(PatternRec& record, const std::string& text) {
  record.name = text.substr(0, PatternNameLength);
}

void CancelRegionDialog(RegionDialogState& s) {
  if (!s.region) return;
  if (s.region->pattern == s.record) {
    RemovePatternFromInterfaces(s.region);
    // The current pieces go before the copy is assigned, because the assignment overwrites the
    // pointer to them. The null pointer then makes the rebuild fill the region again.
    DisposeBoundary(s.record->pieces);
    *s.record = s.kept;
    s.record->pieces = nullptr;
  }
  Rebuild();
}

bool ApplySeamWidths(double panelSeam, double divideSeam) {
  const bool changed =
      panelSeam != Pattern.panelSeamWidth || divideSeam != Pattern.defaultDivideSeamWidth;
  // This call needs the old default to find the widths that follow it, so it must run before the
  // default is overwritten.
  SetDivideSeamWidths(divideSeam, Pattern.defaultDivideSeamWidth);
  Pattern.panelSeamWidth = panelSeam;
  Pattern.defaultDivideSeamWidth = divideSeam;
  return changed;
}
