#pragma once
// A pattern over a sail of stacked rectangular cross-cut panels, as the strips' fitting sees
// it: the sail outline with the keys of its base, far end and seam ends, one bare nest panel
// per cross-cut panel, and the strips fitted to it. Each strip's corners and the keys of its
// split halves follow from the outline's keys.
#include <cstdint>

#include "core/Panel2D.h"
#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternStrips.h"

namespace testsupport {

// Panels `width` wide and `height` high, panel 1 at the bottom; the outline runs along the
// base from right to left, up the left side, along the top and down the right side.
inline void MakeStackedSail(int panels, double width, double height) {
  NewBoundary(Pattern.sailOutline);
  PatternBoundary* o = Pattern.sailOutline;
  AddBoundaryPoint(o, {width, 0}, 1, 0, 2);
  AddBoundaryPoint(o, {0, 0}, 1, 0, 1);
  for (int i = 2; i <= panels; ++i)
    AddBoundaryPoint(o, {0, (i - 1) * height}, 1, 0, -i);
  AddBoundaryPoint(o, {0, panels * height}, 1, 0, 3);
  AddBoundaryPoint(o, {width, panels * height}, 1, 0, 4);
  for (int i = panels; i >= 2; --i)
    AddBoundaryPoint(o, {width, (i - 1) * height}, 1, 0, -(i + 1000));
  Panel2D** link = &Pattern.crossCutPanels;
  for (int i = 0; i < panels; ++i) {
    *link = NewPanel2D();
    link = &(*link)->next;
  }
}

// The corner keys of strip e of n (its bottom left, top left, bottom right, top right).
// Gives the stacked panels of MakeStackedSail their curves as the intake leaves them, in the
// sail's frame: outline and envelope curves bottom (left to right), right side (up), top
// (right to left) and left side (down), the top carrying `seam` and its envelope curve that
// far above it; the sides and bottoms carry none.
inline void AddStackedPanelCurves(double width, double height, double seam) {
  int i = 0;
  for (Panel2D* p = Pattern.crossCutPanels; p; p = p->next, ++i) {
    const double y0 = i * height, y1 = (i + 1) * height;
    const Point2D corners[4][2] = {{{0, y0}, {width, y0}},
                                   {{width, y0}, {width, y1}},
                                   {{width, y1}, {0, y1}},
                                   {{0, y1}, {0, y0}}};
    Curve* outline = nullptr;
    Curve* envelope = nullptr;
    for (int k = 0; k < 4; ++k) {
      const double w = k == 2 ? seam : 0;
      const double up = k == 2 ? seam : 0;
      Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 1, 2, 0, w, 0, outline);
      Curve* e = newCurvePtr(LineCurveType, 0, PenPlot, 1, 2, 0, w, 0, envelope);
      for (const Point2D& q : corners[k]) {
        AddPtToLineCurve(c->line, q, true);
        AddPtToLineCurve(e->line, {q.x, q.y + up}, true);
      }
      (outline ? outline->next : p->firstCurve) = c;
      (envelope ? envelope->next : p->envelopeList) = e;
      outline = c;
      envelope = e;
    }
  }
}

inline void StripCorners(int e, int n, int32_t corners[4]) {
  corners[0] = e == 1 ? 1 : 2 * e + 1;
  corners[1] = e == n ? 3 : 2 * e + 3;
  corners[2] = e == 1 ? 2 : 2 * e + 2;
  corners[3] = e == n ? 4 : 2 * e + 4;
}

inline void FillWith(PatternRegion* r, const int32_t corners[4], double number) {
  if (!r->pattern) AddPattern(r);
  for (int c = 0; c < 4; ++c)
    r->pattern->corners[c] = corners[c];
  r->pattern->number = number;
}

// Splits a strip-high region along x; its halves are filled (left: second child) with
// `number` pieces each when number > 0.
inline bool SplitAcross(PatternRegion* r, double x, double bottom, double top, double number) {
  int32_t outer[4] = {
      r->pattern ? r->pattern->corners[0] : 0, r->pattern ? r->pattern->corners[1] : 0,
      r->pattern ? r->pattern->corners[2] : 0, r->pattern ? r->pattern->corners[3] : 0};
  if (!SplitByLine(r, {x, bottom - 1}, {x, top + 1})) return false;
  if (number > 0) {
    const int32_t a = r->endA.newKey, b = r->endB.newKey;
    const int32_t left[4] = {outer[0], outer[1], a, b};
    const int32_t right[4] = {a, b, outer[2], outer[3]};
    FillWith(r->secondChild, left, number);
    FillWith(r->firstChild, right, number);
  }
  return true;
}

} // namespace testsupport
