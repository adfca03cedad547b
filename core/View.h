#pragma once
// The view transform of every 2-D drawing surface (and the projection of the 3-D views):
// world millimetres to integer screen pixels and back, zoom and pan, pen moves and lines
// on the view's canvas, the display list that records the pen path so that a view can be
// redrawn, re-zoomed or fitted without recomputing the geometry, and the XOR rubber-band
// cursors.
#include <cstddef>
#include <cstdint>

#include "core/Globals.h"
#include "core/maths.h"
#include "platform/ui/Ui.h"

namespace platform {
class Canvas;
}
struct IntPolygon;

constexpr int32_t MaxDisplayItems = 1000000;

struct DisplayItem {
  uint8_t isLine; // 0 move, 1 line
  uint32_t color; // pen colour
  int32_t x;      // screen position, current while the list is transformed
  int32_t y;
  uint8_t penStyle; // platform::PenStyle
  Point3D world;    // z is 0 in 2-D lists
};

// Owned by its view: NewDisplayList replaces it, KillDisplayList frees it.
struct DisplayList {
  int32_t blockSize; // bytes for its capacity
  int32_t count;
  int32_t capacity; // at most MaxDisplayItems
  uint8_t is2D;
  uint8_t transformed; // 1 while the items' screen positions are current
  DisplayItem* items;
};

struct ViewRec {
  double originX = 0; // screen position of the world origin
  double originY = 0;
  double scale = 1;
  int32_t lastX = 0; // screen position of the last immediate move or line
  int32_t lastY = 0;
  uint8_t rotated = 0; // 0: only a11 and a22 count in 2-D
  // screen x = originX + a11 x + a12 y (+ a13 z); screen y = originY - (a21 x + a22 y (+ a23 z))
  double a11 = 1, a12 = 0, a13 = 0;
  double a21 = 0, a22 = 1, a23 = 0;
  double a31 = 0, a32 = 0, a33 = 0; // depth row of the 3-D views
  platform::Canvas* canvas = nullptr;
  DisplayList* displayList = nullptr;
};

// The last mouse point of the window being zoomed, in its screen coordinates: ZoomStep keeps
// it fixed and ZoomToBox takes it as the dragged corner. The windows set it as the mouse
// moves.
extern IntPoint LastMousePoint;
// Centred-box mode (Ctrl while a zoom box is dragged): the box is centred on its first
// corner.
extern bool CentredZoomBox;
// The nesting window's two-documents mode: snapping skips points outside the drawing area.
extern bool NestTwoDocuments;

void InitView(platform::Canvas* canvas, ViewRec& view);
// Angles in degrees; scale 1000.
void SetViewAngles(ViewRec& view, double angle1, double angle2, double angle3);
// Rounded to the nearest integer (ties to even), kept within +-2,147,483,645.
int32_t ClampToScreen(double value);
// Nothing for a nil view.
void WorldToScreen(const ViewRec* view, const Point2D& p, IntPoint& screen);
void WorldToScreen3D(const ViewRec* view, const Point3D& p, IntPoint& screen);
// An unrotated view has a12 and a21 cleared first. The zero point when the view is singular.
void ScreenToWorld(ViewRec* view, const IntPoint& screen, Point2D& world);

// Display lists. False when memory is short.
bool NewDisplayList(ViewRec* view, int32_t capacity, bool is2D);
void KillDisplayList(ViewRec* view);
// Items take the canvas pen's colour and style; a list stops growing at MaxDisplayItems.
void AddDisplayPoint(ViewRec* view, const Point2D& p, bool isLine);
void AddDisplayPoint3D(ViewRec* view, const Point3D& p, bool isLine);
// Appends 2-D items to a view's list as AddDisplayPoint does point by point, with the pen
// the canvas has when the run starts, written in place (a graph redrawn at every mouse move
// is mostly this). Nothing else may add to the list while a run is open; the list holds the
// items when the run ends.
class DisplayRun {
public:
  explicit DisplayRun(ViewRec* view);
  ~DisplayRun();
  DisplayRun(const DisplayRun&) = delete;
  DisplayRun& operator=(const DisplayRun&) = delete;
  void To(const Point2D& p, bool isLine) {
    if (next_ == end_ && !Grow()) return;
    // Read before the item is written: a byte written may be taken to reach them.
    DisplayItem* item = next_;
    uint32_t color = color_;
    uint8_t penStyle = penStyle_;
    Point3D world{p.x, p.y, 0};
    next_ = item + 1;
    item->isLine = isLine ? 1 : 0;
    item->color = color;
    item->x = 0;
    item->y = 0;
    item->penStyle = penStyle;
    item->world = world;
  }

private:
  bool Grow();
  DisplayList* list_ = nullptr;
  DisplayItem* next_ = nullptr;
  DisplayItem* end_ = nullptr;
  int32_t start_ = 0;
  uint32_t color_ = 0;
  uint8_t penStyle_ = 0;
};
// Recorded when the view has a display list, else drawn at once.
void DrawTo2D(ViewRec* view, const Point2D& p, bool isLine);
void DrawTo3D(ViewRec* view, const Point3D& p, bool isLine);
void ForceDrawTo2D(ViewRec* view, const Point2D& p, bool isLine);
void ForceDrawTo3D(ViewRec* view, const Point3D& p, bool isLine);
void TransformDisplayList(ViewRec* view);
// The screen box of the items; false without a list or before it was transformed.
bool GetDisplayListBounds(const ViewRec* view, IntRect& rect);
void DrawDisplayList(ViewRec* view);
// Gives a target without a list a copy of the source's list.
bool copysurface(const ViewRec* source, ViewRec* target);
// Resizes a heap block (malloc family); a nil block is reported first, then allocated.
void ExtendPtr(void*& block, size_t size);

// Zooming. Windows are rectangles in the view's screen coordinates.
// Factor 1.2 (step > 0) or 0.8 (step < 0) about LastMousePoint.
void ZoomStep(ViewRec* view, int step);
// The box from `corner` to LastMousePoint fills the window; false for a box under 6 px wide.
bool ZoomToBox(ViewRec* view, const IntRect& window, IntPoint corner, bool is2D,
               const IntPoint& centre);
void KeepBoxAspect(const IntPoint& corner, const IntRect& rect, IntPoint& other);
// Every display-list point within the rectangle less 5 px on each side.
void ZoomToFit(ViewRec* view, const IntRect& rect);

// Snapping a screen point to points within 7 px, in x and in y separately.
struct SnapPoint {
  Point2D world;
  IntPoint screen;
};
// The snapped points' screen positions, (-1000, -1000) for an axis that did not snap.
struct SnapGuides {
  IntPoint vertical;   // the point that gave x
  IntPoint horizontal; // the point that gave y
};
void SnapToPoints(const SnapPoint* points, int32_t count, ViewRec* view, const IntRect& rect,
                  SnapGuides& guides, Point2D& world, IntPoint& screen);

// A circular arc counter-clockwise from angle1 to angle2 (degrees) as a polyline.
void DrawArc(ViewRec* view, const Point2D& centre, double radius, double angle1, double angle2);

// What a window's scroll bar holds; the window copies it to and from its control.
struct ScrollBarState {
  int Min = 0;
  int Max = 100;
  int PageSize = 0;
  int Position = 0;
};
// Scroll codes 0 (line up) to 4 (thumb position); true when the position was applied.
bool SetScrollBarPos(ScrollBarState& bar, int scrollCode, int& position);

// Rubber-band cursors drawn so that drawing twice removes them (unless `contrast`).
// Modes: 2 and 20 box (2 with a centre cross), 4 and 10 vertical line, 6 and 7 line B-A with
// a cross-hair, 8 horizontal line, 11 to 13 line B-A, other modes a cross-hair and the
// polygon's outline.
void DrawDragCursor(platform::Canvas& canvas, const platform::ScreenRect& clip, bool contrast,
                    int mode, const IntPolygon* polygon, const IntPoint& a, const IntPoint& b);

void ViewStartup();
