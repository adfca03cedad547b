#pragma once
// Editing a pattern through its region tree (splitting a region by a line, removing a strip,
// joining a split, moving an end of a split line), the rebuild of everything derived after
// each edit, and the numbering of the pieces.
#include <cstdint>
#include <functional>

#include "design/pattern/PatternRegions.h"

bool MakeEndsFromLine(PatternRegion* region, const Point2D& a, const Point2D& b, InterfaceEnd& endB,
                      InterfaceEnd& endA, int32_t keyB, int32_t keyA);
void SplitNode(PatternRegion* region, uint8_t splitFlag);
// The window's cut: splits the selected leaf region along a drawn segment; false (and
// nothing changed) when the segment does not cross the region's boundary twice.
bool SplitByLine(PatternRegion* region, const Point2D& a, const Point2D& b);
bool EndPosition(const PatternRegion* region, const InterfaceEnd& end, Point2D& point,
                 int& edgeIndex);
void lineupSeamKeyPosition(const PatternBoundary* boundary, int index, Point2D& point,
                           int& edgeIndex, const PatternRegion* secondChild,
                           const PatternRegion* firstChild, int nextIndex);
bool SplitFromEnds(PatternRegion* region);
bool RemoveStrip(PatternRegion*& strip);
bool JoinSplit(PatternRegion*& region);
void RenumberKeys(int32_t key1, int32_t key2);
void RenumberOrders(int32_t order);
bool FindPrevious(const PatternRegion* region, PatternRegion*& previous);
int MaxOrder();

// An end of a split line being dragged: the region, which end, both ends as they were and
// where the other end lies.
struct EndDrag {
  PatternRegion* region = nullptr;
  bool pickedA = false;
  InterfaceEnd endA, endB;
  Point2D otherPosition;
};
// The end nearest the mouse (within 6 pixels); toScreen maps a world point to pixels.
bool PickEnd(const std::function<Point2D(const Point2D&)>& toScreen, const Point2D& mouse,
             EndDrag& drag);
// Moves the picked end to the mouse point (world coordinates) unless it would pass one of
// its key points.
bool DragEnd(const Point2D& mouse, const EndDrag& drag);

void Rebuild();
void RebuildAll();
void RebuildRegions();
void FillPatterns();
void NumberPieces();
void RenumberFromRegion(PatternRegion* region);
