#pragma once
// The polygons automatic nesting works on instead of the panels' curves: for each panel an
// envelope polygon (its outline grown by half the spacing and simplified) that the engine
// slides and touches, and inset polygons (grown by half the gap less 0.01) that are drawn
// and that the finished nest is tested with. Polygons are grouped into orientation
// variants, one per allowed orientation of a gene (a panel, a pair or a group); the free
// space of the strip is held in the same records.
//
// Vertices are numbered from 1 and the last one repeats the first, so that an edge i runs
// from vertex i to vertex i + 1 for i = 1 .. envCount - 1. A panel's shape runs
// counter-clockwise and the free space clockwise, so the material lies on the left of every
// edge of both; `convex` marks the vertices that turn left, the corners of the material
// that can touch first. Vertices
// are stored relative to the polygon's box corner `rectOrg`, so moving a shape moves only
// that corner.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Panel2D.h"

using AutoReal = long double;

struct Rotated;

struct EnvPoint {
  AutoReal x = 0, y = 0;
  AutoReal xDiff = 0, yDiff = 0, lDiff = 0;
  AutoReal angle = 0; // atan2(yDiff, xDiff); a turn in (0, pi) turns left
  uint8_t convex = 0;
  uint8_t cavityMark = 0;
  uint8_t touching = 0;
  uint8_t edgeValid = 0;
  uint8_t nodeValid = 0;
  intptr_t eFromPanel = -1; // panel shapes: the source panel; free space: an edge id
};

struct ProxLine {
  AutoReal x1 = 0, y1 = 0, x2 = 0, y2 = 0; // relative to the shape's rectOrg
  int kind = 0;                            // 0 edge probe, 1 corner probe
  AutoReal weight = 0;
};

struct InsetPoly {
  std::vector<Point2D> pts; // relative to the shape's rectOrg once normalised
};

// The grid a long polygon keeps over its stored points (see EnvEdgesNear). A copy of the
// polygon starts without one and builds its own when first asked.
struct EnvGrid;
struct EnvGridHolder {
  std::unique_ptr<EnvGrid> grid;
  EnvGridHolder();
  EnvGridHolder(const EnvGridHolder&);
  EnvGridHolder& operator=(const EnvGridHolder&);
  ~EnvGridHolder();
};

struct EnvData {
  int maxEnvCount = 0;
  int envCount = 0;
  AutoReal orgX = 0, orgY = 0;         // rectOrg - owner's globalOrigin
  AutoReal rectOrgX = 0, rectOrgY = 0; // absolute box corner
  AutoReal rectWidth = 0, rectHeight = 0;
  uint8_t isFreeSpace = 0;
  int panelNumber = 0;
  AutoReal cx = 0, cy = 0; // centroid, relative to rectOrg
  AutoReal area = 1e9;
  AutoReal ix = 0, iy = 0; // internal point, relative to rectOrg
  int subLowestiNode = 0;
  int subHighestiNode = 0;
  int pairFrom = 0, pairTo = 0;
  AutoReal offX = 0, offY = 0; // placement offset
  Panel2D* panel = nullptr;
  Panel2D* partnerPanel = nullptr;
  uint8_t partnerFlag = 0;
  int partnerNumber = 0;
  Rotated* owner = nullptr;
  EnvData* next = nullptr;
  std::vector<InsetPoly> insets;
  uint8_t merged = 0;
  std::vector<ProxLine> prox;
  std::vector<EnvPoint> Pt;   // Pt[1..envCount]; Pt[0] unused
  mutable EnvGridHolder grid; // dropped whenever the edges are recomputed

  AutoReal AbsX(int i) const { return Pt[i].x + rectOrgX; }
  AutoReal AbsY(int i) const { return Pt[i].y + rectOrgY; }
};

struct Rotated {
  AutoReal globalOriginX = 0, globalOriginY = 0;
  AutoReal globalrectWidth = 0, globalrectHeight = 0;
  AutoReal cx = 0, cy = 0;
  AutoReal area = 1e9;
  EnvData* lowestData = nullptr;
  int panelNumber = 0;
  uint8_t flip180 = 0;
  uint8_t enabled = 1;
  EnvData* firstGroupedData = nullptr;
  Rotated* nextRotated = nullptr;
};

// What automatic nesting keeps per panel while a run builds its genes (in the panel's
// autoWork).
struct AutoPanelWork {
  uint8_t geneAssigned = 0;
  int32_t pairId = 0; // + first of a pair, - its partner; ids count from 100,001
  EnvData* shape = nullptr;
  EnvData* dummyEnv2 = nullptr; // a pair's combined shape, kept with the fixed panel
  uint8_t pairedFlag = 0;
};
AutoPanelWork* AutoWorkOf(Panel2D* panel);
// Frees the work record and the shapes it holds.
void ClearAutoWork(Panel2D* panel);

// Values of one run, set before the first evaluation; the worker alone changes them.
struct AutoNestRunValues {
  AutoReal gap = 2;
  AutoReal spacing = 4;
  AutoReal stripWidth = 914.4;
  AutoReal reach = 1000;
  AutoReal totalArea = 0;
  AutoReal lengthLimit = 1e30L;
  bool allow180 = true;
  bool frameMode = false;
  AutoReal maxFrameOverlap = 500;
  AutoReal frameLength = 30000;
  int fabricStartMode = 0;
  AutoReal startStep = 0;       // d
  AutoReal startStepHeight = 0; // h
  int64_t evaluations = 0;
  int32_t overlapCount = 0;
  int32_t firstOverlapEvaluation = 2147483647;
  int64_t keptPoints = 0;
  int64_t droppedPoints = 0;
};
extern AutoNestRunValues AutoRun;
// The values a run starts from: gap and spacing from the settings, counters cleared.
void ResetAutoNestRun();
void SetAutoNestGap(AutoReal gap);

// Consistency messages of the engine. Diagnostics-only ones are dropped unless the
// diagnostics setting is on. The worker routes them to the main thread; without a
// handler they are dropped.
void AutoNestMessage(const std::string& text, bool diagnosticsOnly = false);
using AutoNestMessageHandler = void (*)(const std::string& text);
AutoNestMessageHandler SetAutoNestMessageHandler(AutoNestMessageHandler handler);

EnvData* NewAutoEnvData(int n, int panelNumber);
Rotated* NewAutoEnvRotated(int panelNumber, bool flip180);
EnvData* DuplicateEnvInset(const EnvData* shape, bool withInsets, bool withProximity);
void KillEnvList(EnvData*& first);
void KillRotatedList(Rotated*& first);

int NextIndex(const EnvData* shape, int i);
int PrevIndex(const EnvData* shape, int i);

void ShiftBy(Rotated* variant, AutoReal dx, AutoReal dy);
// Puts the variant's globalOrigin at (x, y).
void MoveRotatedTo(Rotated* variant, AutoReal x, AutoReal y);

// Normalises a polygon whose vertices Pt[1..envCount] hold absolute points: drops short
// edges, sets edge data, angles, box, flags, and area and centroid; points become relative.
void NormaliseEnv(EnvData* shape);
// Edge vectors, lengths, angles and convex flags from the stored (relative) points.
void CalcEdges(EnvData* shape);
// Shoelace area and centroid of the stored points.
void CalcAreaCentroid(EnvData* shape);
// Variant bounds, area, centroid, lowest shape, orgs and internal points.
void CalcRotatedBounds(Rotated* variant);
void CalcInternalPoint(EnvData* shape);

// The edges j (1 .. envCount - 1) whose box, from the stored point to that point plus its
// stored edge vector, may meet the box [x0, x1] x [y0, y1] in the shape's own frame (relative
// to rectOrg): every edge that meets it is listed, in ascending order, perhaps with some that
// do not, so the caller keeps its own test. A long polygon (the free space) answers from a
// grid over its points, built at the first question and kept while its points stay as they
// are. False for a short one, which leaves `out` alone: every edge is a candidate there.
bool EnvEdgesNear(const EnvData* shape, AutoReal x0, AutoReal x1, AutoReal y0, AutoReal y1,
                  std::vector<int>& out);
// The same for the vertices j (1 .. envCount - 1) lying in the box.
bool EnvVerticesNear(const EnvData* shape, AutoReal x0, AutoReal x1, AutoReal y0, AutoReal y1,
                     std::vector<int>& out);
// The candidates' count and the k-th of them (from 0), whichever way they were given.
inline int NearCount(bool listed, const std::vector<int>& c, const EnvData* s) {
  return listed ? static_cast<int>(c.size()) : s->envCount - 1;
}
inline int NearAt(bool listed, const std::vector<int>& c, int k) {
  return listed ? c[k] : k + 1;
}
// Off: every question lists the whole outline (the answers must not differ).
extern bool AutoNestEdgeGrid;
// The fewest vertices a polygon keeps a grid for: below, reading the cells and sorting what
// they list costs more than the plain scan of the outline.
constexpr int AutoNestGridFrom = 128;

// Point in polygon, (x, y) relative to the shape's rectOrg. A point on the boundary
// returns `onBoundaryResult` and sets onBoundary. `caseCode` 1..4 boundary cases, 5 else.
bool autoPtInPolygon(const EnvData* shape, bool onBoundaryResult, bool& onBoundary, int& caseCode,
                     AutoReal y, AutoReal x);
// The same answers for points with x in [x0, x1] (relative, as above), from only the edges
// that reach that strip: for asking many points of one small region against a long outline.
struct PtInPolygonStrip {
  void Build(const EnvData* shape, AutoReal x0, AutoReal x1);
  bool Inside(bool onBoundaryResult, bool& onBoundary, int& caseCode, AutoReal y, AutoReal x) const;
  const EnvData* s = nullptr;
  AutoReal lo = 0, hi = -1;
  std::vector<int> edges;
  std::vector<AutoReal> prevDx; // the direction the walk carries into each kept edge
};

// Builds the panel's shape (in its work record); adds to the kept/dropped point totals.
EnvData* GetDataFromPanel(Panel2D* panel, int64_t& kept, int64_t& dropped);
// The envelope polygon (absolute, clockwise, closed) and the inset polygon of a panel.
bool AutoGetEnvelope(const Panel2D* panel, std::vector<Point2D>& outer, int64_t& dropped);
bool AutoGetInsetEnvelope(const Panel2D* panel, std::vector<Point2D>& inset);
// Turns a shape by 180 degrees about (cx, cy): p becomes 2c - p; normalised again.
EnvData* TurnedCopy(const EnvData* shape, AutoReal cx, AutoReal cy);

Rotated* GetAllRotatedFromPanel(Panel2D* panel);
Rotated* GetAllRotatedFromGroup(Panel2D* head, Panel2D* panel);
Rotated* aCombinedPair(Panel2D* head, Panel2D* panel);

struct Gene;
// True when the evaluated nest is not acceptable: a shape off the strip, or two shapes of
// different genes overlapping.
bool TestOverlaps(Gene* genes, int geneCount);
// The overlap part alone, for two placed shapes.
bool ShapesOverlap(const EnvData* a, const EnvData* b);

// Spikes: where the outline doubles back on itself, shorter than the threshold allows.
void RemoveAnySpikes(EnvData* shape, AutoReal threshold);

// One gene of the search: a panel, a pair or a group, with its orientation variants.
struct Gene {
  uint8_t placeKind = 0; // 1 slid, 2 open cavity, 3 closed cavity
  uint8_t goodContact = 0;
  AutoReal originX = 0, originY = 0;
  Rotated* rotatedList = nullptr; // the gene's identity
  Rotated* chosenRotated = nullptr;
  uint8_t placed = 0;
  uint8_t tried = 0;
  uint8_t keptPlaced = 0;
  uint8_t placedHere = 0;
};
