/*
 * Keeps a copy of the cursor last drawn, with a flag for whether it is on the canvas, and takes it
 * off by drawing that same copy again in invert mode. Showing and hiding both go through these two
 * variables, so whoever draws the canvas anew must call ForgetShapeCursor, or the next erase would
 * paint a stray cursor. The rest turns curves into screen polylines or paints a curve over on the
 * canvas.
 */
#include "shape_editor/FitCursor.h"

#include "core/View.h"

namespace {

ShapeCursor shown;
bool isShown = false;

platform::ScreenRect DrawClip() {
  const IntRect& r = ShapeEditor.drawRect;
  return {r.Left, r.Top, r.Right + 1, r.Bottom + 1};
}

void Draw(const ShapeCursor& cursor) {
  platform::Canvas* canvas = ShapeEditor.canvas;
  if (!canvas) return;
  platform::Canvas& c = *canvas;
  if (cursor.mode != ShapeCursorOutlines)
    DrawDragCursor(c, DrawClip(), false, cursor.mode, nullptr, cursor.a, cursor.b);
  c.SetClipRect(DrawClip());
  c.SetPenMode(platform::PenMode::Invert);
  c.SetPenWidth(1);
  c.SetPenStyle(platform::PenStyle::Solid);
  for (const auto& line : cursor.outlines) {
    if (line.empty()) continue;
    std::vector<platform::ScreenPoint> pts;
    pts.reserve(line.size());
    for (const IntPoint& p : line)
      pts.push_back({p.x + cursor.offset.x, p.y + cursor.offset.y});
    c.Polyline(pts.data(), static_cast<int>(pts.size()));
  }
  if (!cursor.guides.empty()) {
    c.SetPenStyle(platform::PenStyle::Dot);
    c.SetBrushStyle(platform::BrushStyle::Clear);
    for (const IntPoint& g : cursor.guides)
      c.Ellipse(g.x - 12, g.y - 12, g.x + 13, g.y + 13);
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.SetPenStyle(platform::PenStyle::Solid);
  }
  c.SetPenMode(platform::PenMode::Copy);
  c.ClearClip();
}

void Repaint() {
  if (ShapeEditorEvents.Repaint) ShapeEditorEvents.Repaint();
}

} // namespace

void ShowShapeCursor(const ShapeCursor& cursor) {
  // The old cursor has to be inverted away before `shown` is overwritten, as its own position and
  // outlines are needed to hit the same pixels.
  if (isShown) Draw(shown);
  shown = cursor;
  isShown = true;
  Draw(shown);
  Repaint();
}

void HideShapeCursor() {
  if (!isShown) return;
  Draw(shown);
  isShown = false;
  Repaint();
}

void ForgetShapeCursor() {
  isShown = false;
}

bool ShapeCursorShown() {
  return isShown;
}

const ShapeCursor& ShownShapeCursor() {
  return shown;
}

std::vector<std::vector<IntPoint>> ScreenOutlinesOf(const std::vector<Curve*>& curves) {
  std::vector<std::vector<IntPoint>> out;
  // Works on a copy of the view with its own display list, so the window's list is neither
  // replaced nor freed by the KillDisplayList below.
  ViewRec v = ShapeEditor.view;
  v.displayList = nullptr;
  if (!NewDisplayList(&v, 1000, true)) return out;
  for (Curve* c : curves)
    if (c) DrawEditorCurve(&v, c, false, 1);
  TransformDisplayList(&v);
  const DisplayList& list = *v.displayList;
  for (int32_t i = 0; i < list.count; ++i) {
    const DisplayItem& item = list.items[i];
    // An item that is not a line starts a new polyline; so does the first item whatever its flag,
    // as out.back() needs an element.
    if (!item.isLine || out.empty()) out.emplace_back();
    out.back().push_back({item.x, item.y});
  }
  KillDisplayList(&v);
  return out;
}

void EraseCurveOnScreen(Curve* curve) {
  ShapeEditorState& st = ShapeEditor;
  if (!curve || !st.canvas) return;
  platform::Canvas& c = *st.canvas;
  c.SetClipRect(DrawClip());
  if (curve->curveType != CircleCurveType) {
    DrawEndMarker(curve, true, false);
    DrawEndMarker(curve, false, false);
  }
  c.SetPenMode(platform::PenMode::Copy);
  c.SetPenWidth(1);
  c.SetPenStyle(platform::PenStyle::Solid);
  c.SetPenColor(ShapeBackgroundColour);
  ViewRec v = st.view;
  v.displayList = nullptr;
  DrawEditorCurve(&v, curve, false, 1);
  c.ClearClip();
}
