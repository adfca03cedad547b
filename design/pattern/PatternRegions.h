#pragma once
// The pattern designer's shared model: the region tree over a cross-cut sail, the fill record
// of each leaf region with the pieces that fill it, the interface lines along which regions
// meet, the region colours, and the one pattern state that owns them.
#include <cstdint>
#include <string>

#include "core/Globals.h"
#include "design/pattern/PatternBoundary.h"

struct Panel2D;

struct PatternRec {
  int16_t order = 0; // fill order: the pattern's record counter when this one was made
  int32_t corners[4] = {0, 0, 0, 0}; // keys of the picked corner points, 0: not picked
  uint8_t fillMode = 1;              // 0 fabric width, 1 edge division, 2 angle division
  uint8_t orientation = 0;           // 0 top, 1 middle, 2 bottom
  double fabricWidth = 914;
  double number = 5; // of panels; may be fractional
  double ratio = 1;  // last panel's width over the first's
  std::string name;  // at most 3 characters
  int32_t sequence = 0;
  uint8_t numbered = 0;
  double angle = 0;
  double longestEdge = 0;
  PatternBoundary* pieces = nullptr; // in cutting order
};

constexpr uint8_t FillFabricWidth = 0;
constexpr uint8_t FillEdgeDivision = 1;
constexpr uint8_t FillAngleDivision = 2;
constexpr size_t PatternNameLength = 3;

struct PatternRegion {
  PatternRegion* next = nullptr;
  PatternRegion* firstChild = nullptr;
  PatternRegion* secondChild = nullptr;
  int32_t fileIdentity = 0;
  uint8_t stripKey = 0;
  uint8_t stripFlag = 0;
  uint8_t splitFlag = 0;
  int16_t order = 0;
  InterfaceEnd endA;
  InterfaceEnd endB;
  double divideSeamWidth = 0;
  uint8_t seamSide = 0;
  PatternBoundary* boundary = nullptr;
  PatternRec* pattern = nullptr;
  InterfaceLine* interfaceLine = nullptr;
  RegionColorBlock* colours = nullptr;
};

struct PatternState {
  PatternRegion* regions = nullptr;
  PatternRegion* selectedRegion = nullptr;
  PatternRegion* selectedInterface = nullptr;
  PatternBoundary* sailOutline = nullptr;
  Panel2D* crossCutPanels = nullptr;
  double panelSeamWidth = 20;
  double defaultDivideSeamWidth = 20;
  std::string comment = "comments";
  uint16_t ownerWord = 0;
  int16_t maxPatOrder = 0;
};
extern PatternState Pattern;

constexpr double DefaultPatternSeamWidth = 20;

PatternRegion* NewRegion(uint8_t splitFlag);
// Appends at the end of the region list.
void AppendRegion(PatternRegion* region);
int RegionCount();
void AddPattern(PatternRegion* region);
// A new record with the counter raised, not yet given to a region.
PatternRec* NewPatternRec();
void DisposePatternRec(PatternRegion* region);
void DisposeRegion(PatternRegion*& region);
bool FindParentRegion(const PatternRegion* region, PatternRegion*& parent);
void KillAllRegions();
void FreeRegionBoundaries();
void FreeAllPieces();
void DropPieceScreenPolygons();
void FreeInterfaceLines();
void ClearEndCodes();
void SetDivideSeamWidths(double newWidth, double oldWidth);
void ApplyRegionColours();
PatternRegion* FindStripByKey(int32_t key);
PatternRegion* FindInterfaceRegion(int32_t identifier);
// Whether the record belongs to a region of the subtree under `root`.
bool PatternInSubtree(const PatternRec* record, const PatternRegion* root);

void RemovePatternFromInterfaces(const PatternRegion* region);
InterfaceLine* InterfaceSpan(const PatternRegion* region, const Point2D& a, const Point2D& b,
                             const PatternRegion* keepOut1, const PatternRegion* keepOut2);
bool NearestInterfacePoint(const PatternRegion* region, const Point2D& a, const Point2D& b,
                           const Point2D& target, const PatternRegion* keepOut1,
                           const PatternRegion* keepOut2, Point2D& found, uint8_t& mark);
void ResetInterfaceLines();
// Appends a piece at the end of the record's piece list.
void AppendPiece(PatternRec* record, PatternBoundary* piece);
