#pragma once
// The no-fit-polygon experiment of the developer menu: the path of a moving polygon's
// reference point as it slides round a fixed one, built from the two outlines' edges and
// traced as the outer contour of those edge pieces, drawn into the edited panel.
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Panel2D.h"

// A panel's leading outline as points, shifted so that its lowest point (the first of equal
// ones) is the origin; reversed when asked. Empty, with the message, for an outline of
// other curves than lines and splines.
std::vector<Point2D> GetEnvelopeArray(const Panel2D* panel, bool reverse);

struct NFPSegment {
  Point2D a, b;
};
// The pieces the NFP's boundary is made of: each edge of the fixed polygon moved to every
// vertex of the negated moving one, and each vertex of the fixed one moved along every
// negated edge of the moving one. Both polygons are taken anticlockwise.
std::vector<NFPSegment> NFPSegments(std::vector<Point2D> fixed, std::vector<Point2D> moving);

struct OuterNFP {
  std::vector<Point2D> contour;
  Point2D reference; // the contour point of smallest x
  bool closed = false;
};
// The outer contour of the segments, traced from the lowest start point keeping to the
// right-most turn at every crossing; closed when it comes back within 0.01 of its start.
OuterNFP GetOuterNFP(const std::vector<NFPSegment>& segments);

// "nfp outer" on one pair: the segments and the traced contour drawn into the edited panel.
OuterNFP ShowPairNFP(const Panel2D* fixed, const Panel2D* moving);

namespace fit {
void nfpouter1Click();
}
