#pragma once
// Whether a layout's panels sew into the membrane they were designed for, measured from
// outside the steps that made them: the design panels (their flat outlines with the surface
// points they were developed from) and the nest panels made of them, against the model's
// own surface.
//
// Each program's test turns its own panels into the plain records below and calls
// CheckLayout; nothing here knows a program's panel record, so the one check serves the sail,
// the spinnaker, the tents and the hypar alike. The membrane is the model's surface over the
// unit square of (u, v); its boundary is where u or v is 0 or 1.
//
// The lines checked, each failure one text of the report:
// - seams: where two panels share a stretch of outline on the surface (within
//   `Limits::sameCurve`), the flat lengths of that stretch on the two panels differ by at most
//   `Limits::seam`; a stretch of outline neither on the boundary nor shared is a gap. A side
//   laid on the 3-D chord of a cambered stretch (an end, a run-out) is found along the sides
//   beside it across the surface, the surface's normal where each point lies dropped, and
//   held to the sum of the stretches of the chain of sides sewn along it, whose corners may
//   fall anywhere along it;
// - ends on the boundary: a side whose points lie on the membrane's boundary is as long flat
//   as the boundary is on the surface between the same corners: off by no more than
//   `Limits::endRatio` of it or `Limits::endMm`, whichever is more (a short end at the head
//   is not held to a hundredth of a millimetre, a long one not let off by 2 mm a metre);
// - rows: every point inside u, v of 0 to 1 within `Limits::uv`, every row advancing along its
//   chord without folding back, no flat outline crossing itself, no panel over another on the
//   surface;
// - area: the developed area of all panels within `Limits::area` of the surface's (a fine
//   triangulation of it), the program's shown area, when given, within `Limits::shownArea`;
// - nest: every nest panel the shape of its design panel (within `Limits::seam`), the seams
//   and ends again from the nest's outline, no coordinate beyond `Limits::nestCoordinate`,
//   and every mirrored copy the mirror image of its original (its outline the other way
//   round); DxfHands checks the same of the lines read back from an exported DXF file.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/maths.h"

namespace sewing {

// A point of a panel's outline: where it lies on the surface and where on the flat panel.
// A point whose (u, v) the program does not keep (an end-round point, say) has uvKnown false:
// it counts in every length and is left out of the checks made in (u, v).
struct SewPoint {
  double u = 0;
  double v = 0;
  bool uvKnown = true;
  Point3D point;
  Point2D flat;
};

// One side of an outline, in the outline's order: the last point of a side is the first of
// the next, and the last side ends where the first begins. A row is a seam line of the
// layout (the bottom or top row of a panel), whose points must advance along it.
struct SewSide {
  std::string name; // "top", "left end", ...
  bool row = false;
  // The side runs along the membrane's edge where that edge is no edge of the (u, v) square
  // (a sail's foot round, laid as a seam line above v = 0): the program's test knows it, and
  // the boundary's length is that of the side's own points on the surface.
  bool boundary = false;
  // With `boundary`: the edge's length on the surface between the side's ends where the side's
  // points do not trace it (end-round points keep no surface point of their own); below 0 the
  // length of the side's points.
  double edgeLength = -1;
  std::vector<SewPoint> points;
};

struct SewPanel {
  std::string name; // how the program names it: "panel 3"
  std::vector<SewSide> sides;
};

// A nest panel: its developed outline as nested (sheet coordinates, allowances excluded, in
// the order of its outline curves), the design panel it was made of and, for a mirrored
// copy, the nest panel it mirrors.
struct NestPiece {
  std::string name;
  int design = -1;   // index in the design panels
  int mirrorOf = -1; // index in the nest pieces; -1 for a panel that is no copy
  std::vector<Point2D> outline;
};

struct Membrane {
  std::string name; // the case: "sample mainsail, vertical cut"
  // The model's surface point at (u, v) in [0, 1]^2.
  std::function<Point3D(double u, double v)> surface;
  // The surface area the program shows (mm^2), where it shows one.
  std::optional<double> shownArea;
};

struct Limits {
  double seam = 0.5;       // mm between the two flat lengths of a seam
  double sameCurve = 1.0;  // mm apart on the surface: the same stretch of seam
  double gap = 1.0;        // mm of a side that may be neither shared nor on the boundary
  double endRatio = 0.002; // of the boundary's length on the surface
  double endMm = 2.0;
  double uv = 1e-6;
  double fold = 0.01;      // mm a row may step back along its chord
  double overlapUV = 1e-4; // how far inside another panel (in u, v) a point is over it
  double area = 0.03;      // of the surface's area
  double shownArea = 0.01; // of the surface's area
  double nestCoordinate = 1e6;
  int surfaceGrid = 200;   // the triangulation of the surface: cells along u and along v
  int boundarySteps = 400; // samples of the boundary's whole edge
};

struct Report {
  std::vector<std::string> faults; // one text per failed line, naming the case and the panel
  double surfaceArea = 0;          // mm^2
  double developedArea = 0;        // mm^2, design panels
  double nestArea = 0;             // mm^2, nest panels
  double worstSeam = 0;            // mm, design and nest
  double worstEnd = 0;             // per mille, design and nest
  bool Ok() const { return faults.empty(); }
  std::string Text() const; // the faults, one a line
};

// The design panels alone.
Report CheckDesignPanels(const Membrane& membrane, const std::vector<SewPanel>& panels,
                         const Limits& limits = {});
// The nest panels made of the design panels (findings added to `report`).
void CheckNestPanels(const Membrane& membrane, const std::vector<SewPanel>& panels,
                     const std::vector<NestPiece>& nest, Report& report, const Limits& limits = {});
// Both; on a failure the layout is written as `<folder>/<file>.svg` (the flat panels, the
// nest and the outlines on the surface), its path the report's last text.
Report CheckLayout(const Membrane& membrane, const std::vector<SewPanel>& panels,
                   const std::vector<NestPiece>& nest, const std::string& folder,
                   const std::string& file, const Limits& limits = {});
void WriteLayoutSvg(const std::string& path, const Membrane& membrane,
                    const std::vector<SewPanel>& panels, const std::vector<NestPiece>& nest);

// The lines of a DXF file's text (LWPOLYLINE, POLYLINE with VERTEX, and LINE entities chained
// end to end with those of their own layer), in the file's units: the closed ones its
// outlines (the first point not repeated at the end), the rest open lines.
struct DxfDrawing {
  std::vector<std::vector<Point2D>> outlines;
  std::vector<std::vector<Point2D>> lines;
};
DxfDrawing DxfLines(const std::string& dxfText);
// Every mirrored copy's hand in the exported file: each nest piece is found in the file
// (`unitsPerMm` of it, the nest's y axis maybe turned over) as an outline of its own or, where
// the file draws the panel's cut line with its allowances, among the lines inside that cut
// line (the seam lines, and the cut line along a side without allowance), every point of the
// nest outline within `Limits::seam` of them. A copy's outline as the file draws it must fit
// its original's turned over and, unless the panel is its own mirror image, not by a turn
// alone. Findings added to `report`.
void DxfHands(const std::vector<NestPiece>& nest, const DxfDrawing& dxf, double unitsPerMm,
              const std::string& caseName, Report& report, const Limits& limits = {});

// Plain helpers the adapters use.
double SignedArea(const std::vector<Point2D>& polygon);
std::vector<Point2D> FlatOutline(const SewPanel& panel);

} // namespace sewing
