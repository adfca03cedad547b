#pragma once
// Filling a leaf region with panel pieces: the region is cut from its start side (corner 1 to
// corner 2) to its end side (corner 3 to corner 4) by fabric widths or by graded edge or
// angle divisions. Each piece carries its four corners as the keys -1 to -4, and where a
// piece seam meets an interface line the point is recorded on that line.
#include <cstdint>

#include "design/pattern/PatternRegions.h"

// The smallest step a fabric-width fill may take: the fabric width less the panel seam.
constexpr double MinFabricAdvance = 1;

void FillRegion(PatternRegion* region);
double FirstWidthFactor(double ratio, double n);
void CutPiece(PatternBoundary*& working, PatternRec* record, PatternRegion* region,
              const Point2D& b, const Point2D& a, int16_t codeB, int16_t codeA, int indexB,
              int& index1, int& index2);
void FinishPiece(PatternRec* record, PatternBoundary*& working, int32_t key4, int32_t key3);
double Overhang(const PatternBoundary* boundary, const Point2D& normal, const Point2D& start);
// A deep copy of one boundary, without the pieces that may hang from it.
PatternBoundary* CopyBoundary(const PatternBoundary* source);
