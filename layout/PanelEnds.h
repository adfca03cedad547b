#pragma once
// The rounds of panel ends and row run-outs, the developed strips along the sail's luff and
// leech, and the offset tables of a panel's seams.
//
// A round is a signed radius; its depth is the sagitta of that arc over the end's chord. The
// round of a run of panel ends follows the developed shape of the sail's edge: a temporary
// strip is laid through the ends and developed, and the circle through three neighbouring
// developed strip points gives each end its radius.
#include <array>
#include <cstdint>
#include <vector>

#include "layout/DesignPanel.h"

// The two row points that bound a panel end or run-out, by end case; negative cases are the
// right side. False (with a message) for a case it does not know.
bool GetTopBot(Panel3D* panel, int endCase, RowPoint*& first, RowPoint*& second);

// 3-D and developed point at t on the quadratic through a (t 0), m (t 0.5) and b (t 1).
RoundPoint QuadraticEdgePoint(const RoundPoint& a, const RoundPoint& m, const RoundPoint& b,
                              double t);
RoundPoint AsRoundPoint(const RowPoint& r);
// The middle of the round of that radius over a-b, moved off the chord's midpoint on its
// left (right for a negative radius), in 3-D (in the x-y plane) and in the flat; returns
// the depth.
double GetRoundMid(const RoundPoint& a, const RoundPoint& b, double radius, double chord,
                   RoundPoint& middle);
// Appends a span a-b of the round through m to the array: a as a row end when the array
// already holds a span, then 3 points (7 when the span is longer than 10 in developed x).
void InsertRoundPoints(uint16_t& count, RoundPoint*& array, const RoundPoint& a,
                       const RoundPoint& m, const RoundPoint& b);
void AddPanelEndRound(Panel3D* panel, const RowPoint& a, const RowPoint& b, bool right,
                      double radius);
void NewExtendRound(Panel3D* panel, int endCase, bool replace, const RoundPoint& a,
                    const RoundPoint& middle, const RoundPoint& b);
void AddEndRoundByDepth(Panel3D* panel, int endCase, bool replace, double radius);
// The round from the circle through developed bottom points i, i + 1 and i + 2 of the strip.
void EndRoundFromCircle(Panel3D* panel, const Panel3D* strip, int i, int endCase, bool straight,
                        bool replace);

// The edges of a membrane in its surface parameters: the lines u = const and v = const that
// bound it. A panel end whose two corners lie on one of them lies on the membrane's edge.
struct MembraneEdges {
  std::vector<double> u;
  std::vector<double> v;
};
constexpr uint8_t EdgeRoundLeft = 1;
constexpr uint8_t EdgeRoundRight = 2;
// The ends of a panel that lie on an edge follow it: each round list that is empty, or that
// follows the edge from an earlier call, takes the surface's points along the edge between
// the end's two corners, developed beside the panel so that every span keeps its length.
// Rounds of another kind (hollows, roach) are left as they are; the end's corners are taken
// for the surface's points at their (u, v).
void FollowEdgeEnds(Panel3D* panel, const MembraneEdges& edges);
// The same for every design panel.
void FollowEdgeEndsOfAll(const MembraneEdges& edges);
// An end sewn to a row of another panel follows that row: its round becomes the row's points
// `between` the end's two corners (3-D, from the top corner to the bottom one), laid as an
// edge end's are; none leaves the end straight. It is a round of its own kind, which
// FollowEdgeEnds leaves as it is.
void FollowRowEnd(Panel3D* panel, bool right, const std::vector<Point3D>& between);

// Whether both corners of a panel's end case (GetTopBot's) lie on the curve, in (u, v).
bool EndCaseOnCurve(Panel3D* panel, int endCase, const DataPointList& curve);
// The run-outs and ends of the panels whose two corners lie on the curve (an interface two
// groups are sewn along) follow it, as an edge end follows the edge: the row points stored
// between a run-out's corners are put on the curve at their index's share of its length
// (those on a corner stay there), an end with no row points between its corners takes the
// curve's points between them as its round, and each is laid beside its panel so that every
// span keeps its length on the surface. Both sides of the seam then hold the surface's
// length between their own corners, wherever the corners of the other side fall.
void SidesFollowCurve(const DataPointList& curve);

struct EndRoundSpec {
  int endCase = 0;
  bool replace = false;
};
// Rounds the ends of the panels from `first` along the list to `last`; false when there is
// no run (either nil, the same panel, or `first` the last of the list).
bool ExtendRoundBetween(Panel3D* first, Panel3D* last, EndRoundSpec atFirst, EndRoundSpec between,
                        EndRoundSpec atLast);

// One point of a developed edge: for an edge strip the 3-D height of the edge point and its
// developed x and y from the strip's first point; for a developed edge curve `height` is the
// caller's, x the distance along the developed chord and y the offset from it.
struct EdgeRecord {
  double height = 0;
  double x = 0;
  double y = 0;
};
constexpr int EdgeRecordCount = 20;
using EdgeRecords = std::array<EdgeRecord, EdgeRecordCount>;

// `inside`, when given, receives the strip's inner row the same way: the sail's side of the
// developed edge.
void FlattenEdgeStrip(bool luff, double width, int& throatIndex, EdgeRecords& records,
                      EdgeRecords* inside = nullptr);
// n bands from the luff to the leech, the newest at the foot; not in the panel list.
Panel3D* MakeHorizontalStrips(int n);
void DisposeStrips(Panel3D*& strips);
void DevelopStripEdge(const Panel3D* strips, bool left, EdgeRecords& points);
void DevelopedEdgeCurve(EdgeRecords& points, bool left);

constexpr int MaxOffsetStations = 9;
struct OffsetStation {
  double position = 0; // along the seam's chord from its first point
  double offset = 0;
};
struct PanelOffsetTable {
  int32_t count = 0;
  OffsetStation stations[MaxOffsetStations];
};
// Adds the station at `position` whose row point lies at developed y `y`, `fromChord` its
// signed distance from the chord; with `chordMode` the inner stations are measured from the
// chord, else from the fabric's edge.
void AddPanelOffset(const Panel3D* panel, PanelOffsetTable& table, int row, bool inner,
                    double position, double y, double fromChord, bool chordMode);

// The sail program's version of the shared routine (reached through the variants table).
// row 0 the bottom seam, 1 the top seam.
void SailGetPanelOffsets(Panel3D* panel, PanelOffsetTable* table, int32_t n, int32_t row);
// The same table with the inner stations' measure given: from the chord or from the edge.
void GetPanelOffsetsMeasured(Panel3D* panel, PanelOffsetTable* table, int32_t n, int32_t row,
                             bool chordMode);
