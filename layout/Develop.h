#pragma once
// Laying a design panel flat: the strip between its two rows is cut into triangles in the
// order its triangle steps give, and the triangles are laid down one after another, each
// keeping its three 3-D side lengths. Also the ways the triangle order is made, and the
// stretching of a radial or vertical panel's side to a wanted length.
//
// Developed frame: x along the panel from its left end, y from the top row towards the
// bottom row; counter-clockwise turns +x towards +y.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "layout/DesignPanel.h"

void FlattenPanel(Panel3D* panel);
// The cloth of a developed panel: the area inside its flat outline, its top row, the right
// end's round points, the bottom row back and the left end's round points.
double PanelClothArea(const Panel3D* panel);
// FlattenPanel by the steps given in place of the panel's own order: a strip laid along a
// long run of panel ends takes more steps than a panel holds.
void FlattenPanelBySteps(Panel3D* panel, const uint8_t* steps, int stepCount);
// An evenly merged order for the current panel (the list head), or for the one given.
void EvenTriangleOrder();
void EvenTriangleOrderOf(Panel3D* panel);
// The evenly merged steps for rows of nt top and nb bottom points, however many.
std::vector<uint8_t> EvenTriangleSteps(int nt, int nb);
// A geometric order for the kinds that use one; the others keep theirs.
void CalcTriangleOrder(Panel3D* panel);
// Counts the step and stores it; a step past the 100 a panel holds is refused with a
// message.
void AppendTriangleStep(int& step, Panel3D* panel, uint8_t value);
void ScaleRadialEdge(Panel3D* panel);
// Where a point of the sail inside a panel lies on the developed panel: the triangle of the
// panel's strip that holds it in the sail plan, and the same place on that triangle's
// developed corners. The nest, the offsets window and the reports take a mark's flat point
// in the developed frame.
Point2D DevelopedPanelPoint(const Panel3D* panel, const Point3D& point);

// DevelopedPanelPoint for many points, with the same result to the bit, for panels whose rows
// do not change while it is kept: each panel's triangles are gathered once with their plan
// boxes, and a triangle whose box lies clearly apart from the point (where its weights cannot
// all be positive, nor beat a triangle that nearly holds it) is not tried.
class DevelopedPointFinder {
public:
  Point2D Find(const Panel3D* panel, const Point3D& point);

private:
  // Tried when the point lies within [lo, hi], its box along the rows grown by the near
  // margin, which tells most triangles apart; trying more is always sound.
  struct Triangle {
    double lo, hi;
    const RowPoint* corners[3];
  };
  struct Span {
    const Panel3D* panel;
    uint32_t first, count; // in triangles_
    bool alongY;
    RealRect far; // beyond it rounding could grow enough to matter: every triangle is tried
  };
  const Span& TrianglesOf(const Panel3D* panel);

  std::vector<Triangle> triangles_;
  std::vector<Span> spans_;
  std::unordered_map<const Panel3D*, size_t> spanOf_;
  size_t last_ = 0;
  // Points repeat (a corner met by several edges): the last answer is kept.
  const Panel3D* lastPanel_ = nullptr;
  Point3D lastPoint_;
  Point2D lastFound_;
};
