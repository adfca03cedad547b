#pragma once
// A panel line is a polyline over the sail plan (an eyelet or mark line, a patch outline, a
// fibre path) cut against the design panels: in order along the line, every point where it
// crosses a panel edge and, on request, every vertex of the line inside a panel, each with
// its 3-D point on the sail, its flat point and the panel it lies in. The marks placed on
// the panels, points at a length along the line and short pieces of marks come from it.
//
// The flat view maps a 3-D point to 2-D by two factors and an axis flag: with the flag set
// x' = b x - a z (y kept), otherwise y' = b y - a z (x kept); a = 0, b = 1 is the sail plan.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "layout/DesignPanel.h"

struct PanelLineItem {
  Point3D point;
  Point2D flat;
  Panel3D* panel = nullptr;
  double position = 0;  // polyline segment k (from vertex k, 1-based) plus the parameter on it
  double runLength = 0; // 3-D length from the first item, counted within a panel only
};

// The items live in a growable array: a long line over a fine layout holds thousands.
struct PanelLine {
  std::vector<PanelLineItem> items;
  int count() const { return static_cast<int>(items.size()); }
  // 1-based, as the callers number items.
  const PanelLineItem& item(int i) const { return items[i - 1]; }
};

// The size of the item array as a stored 16-bit field: false when it does not fit.
constexpr uint32_t PanelLineItemBytes = 60; // 3 + 2 + 2 doubles and a 32-bit panel reference
bool PanelLineByteSize16(const PanelLine& line, uint16_t& size);

struct FlatProjection {
  bool axisFlag = false;
  double a = 0;
  double b = 1;
  Point2D Map(const Point3D& p) const {
    return axisFlag ? Point2D{b * p.x - a * p.z, p.y} : Point2D{p.x, b * p.y - a * p.z};
  }
};

struct PanelLineOptions {
  bool extendMore = false;    // ends 50 mm beyond the polyline's ends
  bool withInside = false;    // also the vertices inside a panel
  bool includeUnset = false;  // also panel points not set (x below -10)
  bool ascending = true;      // in the order of the polyline
  bool checkTriangles = true; // also the diagonals of the panels' triangles
};

// The design panels in one flat view, gathered as lines first need them and kept for the
// lines after: each panel's row points mapped with their box, and its edges (in the order
// the cut takes them) with their boxes. For a run of lines cut while the panels and their
// rows stay as they are.
class PanelEdgeIndex {
public:
  explicit PanelEdgeIndex(const FlatProjection& view) : view_(view) {}
  const FlatProjection& View() const { return view_; }

  struct Edge {
    const Point3D* a3;
    const Point3D* b3;
    Point2D a, b;
    RealRect box;
    int number; // in the order of the panel's edges
    bool unset; // both ends not set
  };
  struct PanelEntry {
    Panel3D* panel = nullptr;
    uint32_t bottom = 0, top = 0; // where its rows' points start in Points()
    RealRect box;                 // of every row point
    bool nan = false;             // a row point without a place: it meets every box
    bool withEdges = false;
    uint32_t firstEdge = 0, rowEdges = 0, edgeCount = 0; // the rows' and ends', then diagonals
  };
  // The panels in list order.
  std::vector<PanelEntry>& Panels();
  // The row points of every panel in the view, each panel's bottom row then its top row.
  const Point2D* Points() const { return points_.data(); }
  // A panel's edges, gathered on the first call that wants them: the rows' and ends' and,
  // when asked, the diagonals after them. Valid until the next call.
  void EdgesOf(PanelEntry& entry, bool diagonals, const Edge*& first, const Edge*& end);

private:
  FlatProjection view_;
  std::vector<PanelEntry> panels_;
  std::vector<Point2D> points_;
  std::vector<Edge> edges_;
  bool gathered_ = false;
};

void CalcPanelLine(const Point2D* points, int count, const FlatProjection& view,
                   const PanelLineOptions& options, PanelLine& line);
// The same cut through an index kept for a run of lines in its view.
void CalcPanelLine(const Point2D* points, int count, PanelEdgeIndex& index,
                   const PanelLineOptions& options, PanelLine& line);

// The node lists the mark routines build.
struct PanelMarkNode {
  Point3D point;
  Point2D flat;
  Panel3D* panel = nullptr;
  uint8_t kind = 0; // 0 first node, 5 start of a piece, 6 its end, 8 and 9 line points
  PanelMarkNode* next = nullptr;
};
// Nil when memory is short; the caller then goes on without the node.
PanelMarkNode* NewMarkNode();
void FreeMarkNodes(PanelMarkNode*& list);

// The point at a run length: interpolated between the items around it; before the line its
// first item, past it its last. index is the 1-based item the point was taken towards.
void PointAtLength(const PanelLine& line, PanelMarkNode& node, int& index, double length);
// A mark `width` long from `position` (or centred on it) along the line, as pieces that start
// and end at the panel boundaries, appended to the list.
void BuildPieceMarks(const PanelLine& line, bool centred, PanelMarkNode*& list, double width,
                     double position);
// Three round points of the depth between the node and its next; the node becomes the next.
void AddRoundPoints(PanelMarkNode*& node, double depth);
void AddLineMarksToPanels(int count, const Point2D* points, const FlatProjection& view,
                          uint32_t colour, uint8_t option, bool includeUnset);

// What the triangle walk of a panel works with: the polyline's vertices in the flat view and
// what it found.
struct PanelLineItems {
  const Point2D* vertices = nullptr;
  int count = 0;
  FlatProjection view;
  bool includeUnset = false;
  struct Found {
    PanelLineItem item;
    uint64_t order = 0; // where the walk found it, for a stable order of equal positions
  };
  std::vector<Found>* found = nullptr;
  // Vertices by cell of the polyline's box; empty: every vertex is tried.
  const std::vector<std::vector<int>>* cells = nullptr;
  RealRect box;
  int columns = 0, rows = 0;
  uint64_t panelOrder = 0;
};
// The vertices inside one triangle (3-D and flat corners) become items of the panel.
bool LocatePointsInTriangle(PanelLineItems& items, Panel3D* panel, const Point3D* corners,
                            const Point2D* flats, int triangle);

// The sail program's version of the shared routine (reached through the variants table).
bool SailLocatePointsInPanel(Panel3D* panel, PanelLineItems* items);
