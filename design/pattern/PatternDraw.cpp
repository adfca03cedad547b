/*
 * Draws a pattern on a view in layers: the leaf regions with their pieces and labels first, then
 * the cross-cut seams and split lines, and the selection markers last. DrawPattern works through a
 * copy of the view without its display list and hands the last pen position back at the end.
 * Coloured pieces are filled as screen polygons, which either stay on the piece for the next
 * drawing or are freed at once. The markers are XOR squares, so their callers depend on the same
 * points being drawn in the same order to remove them.
 */
#include "design/pattern/PatternDraw.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/Polygons.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/pattern/PatternRegions.h"
#include "platform/ui/Canvas.h"

namespace {

constexpr uint32_t Black = 0x000000;
constexpr int MarkerNear = 3;

IntPoint Screen(const ViewRec* view, const Point2D& p) {
  IntPoint s;
  WorldToScreen(view, p, s);
  return s;
}

bool IsLeaf(const PatternRegion* r) {
  return !r->firstChild && !r->secondChild;
}

// The world box of a boundary on screen, as the drawing rectangle is.
bool BoundsMeet(const ViewRec* view, const RealRect& b, const IntRect& r) {
  // The corners are sorted after conversion because an axis may run the other way on screen. Boxes
  // that only touch the rectangle count as meeting it.
  const IntPoint p = Screen(view, {b.xMin, b.yMin});
  const IntPoint q = Screen(view, {b.xMax, b.yMax});
  const int left = std::min(p.x, q.x), right = std::max(p.x, q.x);
  const int top = std::min(p.y, q.y), bottom = std::max(p.y, q.y);
  return left <= r.Right && right >= r.Left && top <= r.Bottom && bottom >= r.Top;
}

// The extra place is for the first point, added again to close the outline. The caller owns the
// result and either keeps it on the piece or kills it; null means that no polygon could be made.
IntPolygon* BuildPiecePolygon(const ViewRec* view, const PatternBoundary* piece) {
  IntPolygon* polygon = NewPolygon(piece->count + 1);
  if (!polygon) return nullptr;
  for (const BoundaryPoint& p : piece->points)
    AddPolygonPoint(Screen(view, p.p), polygon);
  if (!piece->points.empty()) AddPolygonPoint(Screen(view, piece->points.front().p), polygon);
  ExtendPolygonBounds(polygon);
  return polygon;
}

// Draws the markers of the points in order, leaving out one that sits on the one before.
void DrawMarkers(ViewRec* view, const std::vector<Point2D>& points) {
  bool any = false;
  IntPoint last;
  for (const Point2D& p : points) {
    const IntPoint s = Screen(view, p);
    // The comparison is with the last marker drawn, not the last point seen. For points at x = 0,
    // 2 and 4 on one row, 2 is left out, but 4 is drawn because it is 4 pixels from 0. Without
    // this, two squares on one spot would cancel each other in XOR.
    if (any && std::abs(s.x - last.x) <= MarkerNear && std::abs(s.y - last.y) <= MarkerNear)
      continue;
    DrawFocusSquare(view, p);
    last = s;
    any = true;
  }
}

void DrawCrossCutSeams(ViewRec* view) {
  platform::Canvas& c = *view->canvas;
  const Panel2D* first = Pattern.crossCutPanels;
  if (!first) return;
  c.SetPenColor(LineColour.get());
  c.SetPenWidth(1);
  c.SetPenStyle(platform::PenStyle::Dot);
  // The walk starts at the second panel, whose bottom curve is the seam with the panel before it,
  // so n panels give n - 1 seams.
  for (const Panel2D* p = first->next; p; p = p->next) {
    // The seam as the sail outline has it: the bottom curve's stored points, end to end.
    const std::vector<Point2D> points = StoredPointsOfCurve(p->envelopeList);
    if (points.size() < 2) continue;
    const IntPoint a = Screen(view, points.front()), b = Screen(view, points.back());
    c.MoveTo(a.x, a.y);
    c.LineTo(b.x, b.y);
  }
  c.SetPenStyle(platform::PenStyle::Solid);
}

void DrawSplitLines(ViewRec* view) {
  platform::Canvas& c = *view->canvas;
  c.SetPenColor(InterfaceLineColour);
  c.SetPenWidth(1);
  c.SetPenStyle(platform::PenStyle::Solid);
  for (const PatternRegion* r = Pattern.regions; r; r = r->next) {
    const InterfaceLine* line = r->interfaceLine;
    // Strip regions are passed over. The line is drawn straight from its first to its last point,
    // whatever points lie between them.
    if (r->stripFlag || !line || line->points.size() < 2) continue;
    const IntPoint a = Screen(view, line->points.front().p);
    const IntPoint b = Screen(view, line->points.back().p);
    c.MoveTo(a.x, a.y);
    c.LineTo(b.x, b.y);
  }
}

} // namespace

void DrawPatternBoundary(ViewRec* view, const PatternBoundary* boundary, uint32_t colour) {
  if (!view || !boundary || boundary->points.empty()) return;
  // Only the pen settings need a canvas; the points go to DrawTo2D either way. The last call
  // returns to the first point and closes the outline.
  if (view->canvas) {
    view->canvas->SetPenColor(colour);
    view->canvas->SetPenStyle(platform::PenStyle::Solid);
  }
  DrawTo2D(view, boundary->points.front().p, false);
  for (size_t i = 1; i < boundary->points.size(); ++i)
    DrawTo2D(view, boundary->points[i].p, true);
  DrawTo2D(view, boundary->points.front().p, true);
}

void DrawRegionLabel(ViewRec* view, const PatternRec* record, const PatternBoundary* piece,
                     uint32_t background) {
  if (!view || !view->canvas || !record || !piece) return;
  // Corners are indices counted from 1, so a 0 or a value past the count means the piece cannot
  // take a label and nothing is drawn.
  const int16_t* k = piece->corners;
  for (int i = 0; i < 4; ++i)
    if (k[i] < 1 || k[i] > piece->count) return;
  const Point2D c1 = piece->at(k[0]).p, c2 = piece->at(k[1]).p;
  const Point2D c3 = piece->at(k[2]).p, c4 = piece->at(k[3]).p;
  const Point2D m1{(c1.x + c3.x) / 2, (c1.y + c3.y) / 2};
  const Point2D m2{(c2.x + c4.x) / 2, (c2.y + c4.y) / 2};
  const double d1 = std::hypot(c1.x - c3.x, c1.y - c3.y);
  const double d2 = std::hypot(c2.x - c4.x, c2.y - c4.y);
  // The label leans towards the wider end of the piece, where there is room for it.
  double t = 0.5;
  // The factor t runs from m1 to m2 and stays between 0.2 and 0.8, so the label keeps off both
  // ends. With d1 = 2 and d2 = 4, t is 0.8 - 0.15 = 0.65, nearer to m2; with the widths swapped it
  // is 0.35, nearer to m1. Two zero widths leave it at 0.5.
  if (d1 < d2)
    t = 0.8 - 0.3 * d1 / d2;
  else if (d2 > 0)
    t = 0.2 + 0.3 * d2 / d1;
  const Point2D at{m1.x + t * (m2.x - m1.x), m1.y + t * (m2.y - m1.y)};
  std::string text = std::to_string(piece->labelNumber);
  if (!piece->next) text += record->name;
  platform::Canvas& c = *view->canvas;
  c.SetBrushColor(background);
  c.SetFontColor(background ^ 0xFFFFFF);
  const IntPoint s = Screen(view, at);
  c.TextOut(s.x - c.TextWidth(text) / 2, s.y - c.TextHeight(text) / 2, text);
}

void DrawFocusSquare(ViewRec* view, const Point2D& world) {
  if (!view || !view->canvas) return;
  platform::Canvas& c = *view->canvas;
  const IntPoint s = Screen(view, world);
  // The square is drawn in the middle of other drawing, so the canvas settings changed here are
  // saved and put back. An XOR mode left on would spoil whatever is drawn next.
  const platform::PenMode mode = c.GetPenMode();
  const platform::PenStyle style = c.GetPenStyle();
  const platform::BrushStyle brush = c.GetBrushStyle();
  const uint32_t colour = c.PenColor();
  const int width = c.PenWidth();
  c.SetPenMode(platform::PenMode::Xor);
  c.SetPenStyle(platform::PenStyle::Dot);
  // White in XOR flips every colour bit under the pen, so the same square drawn twice restores the
  // pixels. The clear brush leaves the inside alone.
  c.SetPenColor(0xFFFFFF);
  c.SetPenWidth(1);
  c.SetBrushStyle(platform::BrushStyle::Clear);
  const int h = FocusSquareSize / 2;
  c.Rectangle(s.x - h, s.y - h, s.x + h, s.y + h);
  c.SetPenMode(mode);
  c.SetPenStyle(style);
  c.SetPenColor(colour);
  c.SetPenWidth(width);
  c.SetBrushStyle(brush);
}

void DrawRegionMarkers(ViewRec* view, const PatternRegion* region) {
  if (!region || !region->boundary) return;
  std::vector<Point2D> points;
  // Key 0 marks an ordinary boundary point, which gets no marker.
  for (const BoundaryPoint& p : region->boundary->points)
    if (p.key != 0) points.push_back(p.p);
  DrawMarkers(view, points);
}

bool HolderEnds(const PatternRegion* holder, Point2D& a, Point2D& b) {
  PatternRegion* parent = nullptr;
  if (!holder || !holder->boundary || !FindParentRegion(holder, parent) || !parent) return false;
  int ia = 0, ib = 0;
  // The parent's new keys are looked up on the holder's own boundary, which SplitFromEnds built
  // with them. The output points are not set unless both keys are found.
  if (!FindKeyPoint(holder->boundary, parent->endA.newKey, ia) ||
      !FindKeyPoint(holder->boundary, parent->endB.newKey, ib))
    return false;
  a = holder->boundary->at(ia).p;
  b = holder->boundary->at(ib).p;
  return true;
}

void DrawInterfaceMarkers(ViewRec* view, const PatternRegion* holder) {
  Point2D a, b;
  if (HolderEnds(holder, a, b)) DrawMarkers(view, {a, b});
}

void DrawPattern(ViewRec* view, const PatternDrawOptions& options) {
  if (!view || !view->canvas) return;
  platform::Canvas& c = *view->canvas;
  // The pattern is drawn at once whatever list the view keeps for its fitting.
  ViewRec now = *view;
  now.displayList = nullptr;
  const bool numbers = options.labels && ShowPanelNumbers.get() != 0;
  const bool colours = DisplayPanelColours.get() != 0;
  const uint32_t outline = LineColour.get(), background = WindowColour.get();
  c.SetPenWidth(1);
  c.SetPenMode(platform::PenMode::Copy);
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    // A split region is covered by its children, so only leaves are drawn.
    if (!IsLeaf(r) || !r->boundary || !BoundsMeet(&now, r->boundary->bounds, options.drawRect))
      continue;
    if (!r->pattern) {
      DrawPatternBoundary(&now, r->boundary, outline);
      continue;
    }
    for (PatternBoundary* p = r->pattern->pieces; p; p = p->next) {
      if (colours && p->coloured) {
        // A kept polygon is in the pixels of the view it was built for, so it is reused only when
        // the options allow the cache.
        IntPolygon* polygon =
            options.cachePolygons ? static_cast<IntPolygon*>(p->screenPolygon) : nullptr;
        if (!polygon) polygon = BuildPiecePolygon(&now, p);
        if (!polygon) continue;
        FillPolygon(c, polygon, p->colour);
        c.SetPenColor(Black);
        c.SetPenStyle(platform::PenStyle::Solid);
        DrawPolygonOutline(c, polygon);
        // From here the polygon has one owner: the piece when caching, otherwise this loop, which
        // frees it.
        if (options.cachePolygons)
          p->screenPolygon = polygon;
        else
          KillPolygon(polygon);
        if (numbers) DrawRegionLabel(&now, r->pattern, p, p->colour);
      } else {
        DrawPatternBoundary(&now, p, outline);
        if (numbers) DrawRegionLabel(&now, r->pattern, p, background);
      }
    }
  }
  // The seams and split lines come after the fills, which would otherwise cover them.
  DrawCrossCutSeams(&now);
  DrawSplitLines(&now);
  // The markers go last, over the finished pixels, since XOR can only be undone while what lies
  // beneath is unchanged.
  if (options.markers) {
    DrawRegionMarkers(&now, Pattern.selectedRegion);
    DrawInterfaceMarkers(&now, Pattern.selectedInterface);
  }
  // The drawing moved the copy's pen position, so it is carried back to the caller's view.
  view->lastX = now.lastX;
  view->lastY = now.lastY;
}
