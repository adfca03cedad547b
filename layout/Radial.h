#pragma once
// Radial groups: panels whose seams fan out from the head, the clew or the tack to an
// interface. One dialog sets up every such group: it divides the group's two edges (the far
// edge the seams reach and the corner-side edge they start from) into the seam points of its
// panels; the passes then lay one panel between each pair of neighbouring seams. The
// boundary of a finished group (its edge points) goes to the generator of the next group.
#include <memory>
#include <string>
#include <vector>

#include "layout/DesignPanel.h"
#include "sail/EdgeCalc.h"

// The boundary of a finished group: its newest panel's last top point, then per panel of the
// run the point half-way along its right end and the end's bottom point. Grows as the run
// does, so a long run cannot outgrow it.
using GroupEdgePoints = std::vector<SurfacePoint>;
// False when no panel of that kind and subtype exists.
bool GetGroupEdgePts(uint8_t kind, uint8_t subtype, GroupEdgePoints& list);

// The used part of an edge walked from its end (`fromEnd`) or its start: from where the walk
// starts to the point `fraction` of its length along, which becomes its other end; the
// running lengths start again from there.
void CutEdge(InterfaceCurve& c, double fraction, bool fromEnd);

// What the radial dialog works on: a copy of the group, copies of its edges and the two
// division tables it fills.
struct RadialDialog {
  PanelGroupRec group;
  InterfaceCurve corner; // the head edge, or the single corner point
  InterfaceCurve far;
  InterfaceCurve partLeech; // head groups: from the far edge's leech end up the leech
  SurfacePoint cornerPoint;
  bool showEndMode = false;
  bool showLastToEdge = false;
  bool first = false;
  const GroupEdgePoints* edgePoints = nullptr;
  // The edges as divided: cut at the reduce positions.
  InterfaceCurve cornerUsed, farUsed;
  SurfacePoint partLeechCorner;
  EdgeDivisionTable cornerTable, farTable;
  double firstWidth = 0, lastWidth = 0;
};

// The copies, the part-leech edge of a head group, and the first divisions.
void OpenRadialDialog(RadialDialog& d);
// The far edge in use: the part-leech edge for a part-leech head group.
const InterfaceCurve& RadialFarEdge(const RadialDialog& d);
// Cuts the edges at the reduce positions and divides them; recomputed after every change.
void RadialDivisions(RadialDialog& d);

// The two width labels and the value beside each (the divisions start at the leech end, so
// the first label shows the last width; swapped for the first tack group).
struct RadialWidthText {
  std::string firstLabel, secondLabel;
  double firstValue = 0, secondValue = 0;
};
RadialWidthText RadialWidths(const RadialDialog& d);
// The reduce position where the vertical plane through the corner-side edge's first point
// and the plan point `mouse` crosses the far edge in use; false when it does not cross.
bool RadialReduceAt(RadialDialog& d, const Point3D& mouse);
// Ticking "reduce" also makes the last division a seam.
void SetRadialReduce(RadialDialog& d, bool on);
// A stored orientation above 2 shows as 0.
int ShownOrientation(uint8_t orientation);

// Runs the dialog (through the build's dialogs) on a copy of the group; OK writes the group
// and both tables back. The edges' walk positions go back in every case.
bool EditRadialGroup(PanelGroupRec& group, InterfaceCurve& corner, InterfaceCurve& far,
                     const SurfacePoint& cornerPoint, bool showEndMode, bool showLastToEdge,
                     bool first, const GroupEdgePoints* edgePoints, EdgeDivisionTable& cornerTable,
                     EdgeDivisionTable& farTable);

// The generators. Each returns false when its dialog was cancelled and no panel of the group
// exists.
bool MakeHeadGroup(uint8_t first, double allowance);
bool MakeClewGroup(InterfaceCurve& lower, const GroupEdgePoints* edgePoints, double allowance);
// The clew's groups after its first; the sail program's version of MakeClewSubGroup (the
// variants table).
void SailMakeClewSubGroup(InterfaceCurve& lower, uint8_t withHollows, double allowance,
                          double leftOuter, double leftInner);
// The same groups with the last panel always closed as a corner panel (the last tack-clew
// row, then the finish), never along the foot: for a program whose interface 5 runs down its
// centre line, where the foot's closing does not apply.
void MakeClewSubGroupClosedAtCorner(InterfaceCurve& lower, uint8_t withHollows, double allowance,
                                    double leftOuter, double leftInner);
bool MakeTackGroup(InterfaceCurve& lower, const GroupEdgePoints* edgePoints, double allowance);
void MakeTackSubGroups(double allowance, double tackSeam);

// The corners below a lower interface, as the layout build runs them.
void MakeClewCorner(InterfaceCurve& lower, const GroupEdgePoints* edgePoints, double allowance);
void MakeClewTackCorner(InterfaceCurve& lower, const GroupEdgePoints* edgePoints, double allowance);

namespace platform {
class Canvas;
}
// The dialogs' sketches: the layout outline in a light shade and one line per division from
// the far (upper) edge to the corner-side (lower) edge.
void DrawDivisionSketch(platform::Canvas& canvas, int w, int h, const EdgeDivisionTable& far,
                        const EdgeDivisionTable& near, int highlighted);
// The point of the sail's plane under a click in a w x h sketch.
Point3D SketchPoint(int w, int h, IntPoint click);
// The 1-based entry of the table whose point lies nearest to the click.
int NearestDivision(int w, int h, const EdgeDivisionTable& table, IntPoint click);
