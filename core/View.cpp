/*
 * Maps world points to screen pixels through the origin and coefficients of a ViewRec, and either
 * draws them at once or records them in the view's display list. A recorded list keeps world
 * points beside screen points; the transformed flag says whether the screen points are current,
 * and drawing recomputes them when it is clear. Zooming only rewrites the origin and coefficients,
 * so the geometry need not be produced again. Snapping, arcs, scroll positions and drag cursors
 * build on the same screen coordinates.
 */
#include "core/View.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "core/Messages.h"
#include "core/Polygons.h"
#include "platform/ui/Canvas.h"

IntPoint LastMousePoint;
bool CentredZoomBox = false;
bool NestTwoDocuments = false;

namespace {

// Two below the largest int32_t, so both the limit and its negative convert exactly.
constexpr double ScreenLimit = 2147483645.0;
constexpr double Radians = std::numbers::pi / 180;

int32_t BlockSizeFor(int32_t capacity) {
  return static_cast<int32_t>(sizeof(DisplayList) + capacity * sizeof(DisplayItem));
}

// False when the list is full for good (the point is then dropped).
bool GrowList(DisplayList& list, int32_t minGrowth) {
  if (list.capacity >= MaxDisplayItems) return false;
  // Grows by half its size (at least the fixed step), so that a long list is not copied
  // once per step.
  int32_t grow = list.capacity / 2 > minGrowth ? list.capacity / 2 : minGrowth;
  // With a step of 20, a capacity of 100 grows by 50 to 150, while a capacity of 30 grows by 20 to
  // 50 because half of it is less than the step.
  int32_t capacity = list.capacity + grow;
  if (capacity > MaxDisplayItems) capacity = MaxDisplayItems;
  void* items = list.items;
  if (items) {
    ExtendPtr(items, capacity * sizeof(DisplayItem));
  } else {
    items = std::malloc(capacity * sizeof(DisplayItem)); // a list made empty
    if (!items) OutOfRam();
  }
  // The block may have moved, so pointers into the old items are invalid from here on;
  // DisplayRun::Grow derives its own again for this reason.
  list.items = static_cast<DisplayItem*>(items);
  list.capacity = capacity;
  list.blockSize = BlockSizeFor(capacity);
  return true;
}

// The pen is captured now, so later pen changes on the canvas do not affect points already
// recorded. Without a canvas the colour and style are 0. The screen position stays 0 until the
// list is transformed.
void AddItem(ViewRec* view, const Point3D& p, bool isLine, int32_t minGrowth) {
  if (!view || !view->displayList) return;
  DisplayList& list = *view->displayList;
  if (list.count >= list.capacity && !GrowList(list, minGrowth)) return;
  DisplayItem& item = list.items[list.count++];
  const platform::Canvas* canvas = view->canvas;
  item.isLine = isLine ? 1 : 0;
  item.color = canvas ? canvas->PenColor() : 0;
  item.penStyle = canvas ? static_cast<uint8_t>(canvas->GetPenStyle()) : 0;
  item.x = 0;
  item.y = 0;
  item.world = p;
  list.transformed = 0;
}

// Needs a view with a canvas; both ForceDraw functions check that before they call it.
void PenTo(ViewRec* view, const IntPoint& s, bool isLine) {
  if (isLine) {
    view->canvas->LineTo(s.x, s.y);
  } else {
    view->canvas->MoveTo(s.x, s.y);
  }
  view->lastX = s.x;
  view->lastY = s.y;
}

void Line(platform::Canvas& canvas, int x1, int y1, int x2, int y2) {
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

void CrossHair(platform::Canvas& canvas, const IntPoint& a, int reach) {
  Line(canvas, a.x - reach, a.y, a.x + reach, a.y);
  Line(canvas, a.x, a.y - reach, a.x, a.y + reach);
}

} // namespace

void InitView(platform::Canvas* canvas, ViewRec& view) {
  view = ViewRec{};
  view.canvas = canvas;
}

// Builds a pure rotation, with rows of length 1 at right angles to each other; the scale of 1000
// is only noted, not multiplied in. With all angles 0, world x runs right and y up. With angle1 at
// 90 and the others 0, a22 becomes practically 0 and a23 becomes 1, so world z points up the
// screen. The rotated flag is not touched here.
void SetViewAngles(ViewRec& view, double angle1, double angle2, double angle3) {
  double al = angle3 * Radians;
  double be = angle2 * Radians;
  double ga = -angle1 * Radians;
  double ca = std::cos(al), sa = std::sin(al);
  double cb = std::cos(be), sb = std::sin(be);
  double cg = std::cos(ga), sg = std::sin(ga);
  view.originX = 0;
  view.originY = 0;
  view.scale = 1000;
  view.a11 = cb * ca;
  view.a12 = -cb * sa;
  view.a13 = -sb;
  view.a21 = sa * cg - ca * sb * sg;
  view.a22 = ca * cg + sa * sb * sg;
  view.a23 = -cb * sg;
  view.a31 = sa * sg + ca * sb * cg;
  view.a32 = ca * sg - sa * sb * cg;
  view.a33 = cb * cg;
}

// The limits are tested before the conversion because converting a double outside the integer
// range is undefined. NaN fails both comparisons and so gets as far as its own test.
int32_t ClampToScreen(double value) {
  if (value > ScreenLimit) return static_cast<int32_t>(ScreenLimit);
  if (value < -ScreenLimit) return -static_cast<int32_t>(ScreenLimit);
  if (std::isnan(value)) return 0; // an undefined coordinate must not reach the conversion
  return static_cast<int32_t>(std::nearbyint(value));
}

void WorldToScreen(const ViewRec* view, const Point2D& p, IntPoint& screen) {
  if (!view) return;
  // The y term is subtracted because screen y grows downwards. With originX 100, originY 200 and
  // a11 and a22 both 2, the point (30, 30) lands on (160, 140).
  if (view->rotated) {
    screen.x = ClampToScreen(view->originX + view->a11 * p.x + view->a12 * p.y);
    screen.y = ClampToScreen(view->originY - (view->a21 * p.x + view->a22 * p.y));
  } else {
    screen.x = ClampToScreen(view->originX + view->a11 * p.x);
    screen.y = ClampToScreen(view->originY - view->a22 * p.y);
  }
}

void WorldToScreen3D(const ViewRec* view, const Point3D& p, IntPoint& screen) {
  if (!view) return;
  screen.x = ClampToScreen(view->originX + view->a11 * p.x + view->a12 * p.y + view->a13 * p.z);
  screen.y = ClampToScreen(view->originY - (view->a21 * p.x + view->a22 * p.y + view->a23 * p.z));
}

void ScreenToWorld(ViewRec* view, const IntPoint& screen, Point2D& world) {
  if (!view) return;
  // WorldToScreen ignores these two coefficients in an unrotated view, so they must not enter the
  // determinant, or the way back would not match the way there. This is why the view is not const
  // here.
  if (!view->rotated) {
    view->a12 = 0;
    view->a21 = 0;
  }
  double det = view->a11 * view->a22 - view->a12 * view->a21;
  if (det == 0) {
    world = Point2D{};
    return;
  }
  double dx = screen.x - view->originX;
  double dy = view->originY - screen.y;
  // Inverts the 2 by 2 system. With origin (100, 200) and a11 and a22 both 2, screen (160, 140)
  // gives dx 60, dy 60 and det 4, hence world (30, 30).
  world = Point2D{(view->a22 * dx - view->a12 * dy) / det, (view->a11 * dy - view->a21 * dx) / det};
}

// The old list is freed before the new one is allocated, so after a failure the view has no list
// at all. A capacity of 0 is valid: no item block exists until the first point makes GrowList
// allocate one.
bool NewDisplayList(ViewRec* view, int32_t capacity, bool is2D) {
  if (!view) return false;
  KillDisplayList(view);
  if (capacity > MaxDisplayItems) capacity = MaxDisplayItems;
  if (capacity < 0) capacity = 0;
  DisplayList* list = static_cast<DisplayList*>(std::malloc(sizeof(DisplayList)));
  if (!list) return false;
  list->items = nullptr;
  if (capacity > 0) {
    list->items = static_cast<DisplayItem*>(std::malloc(capacity * sizeof(DisplayItem)));
    if (!list->items) {
      std::free(list);
      return false;
    }
  }
  list->blockSize = BlockSizeFor(capacity);
  list->count = 0;
  list->capacity = capacity;
  list->is2D = is2D ? 1 : 0;
  list->transformed = 0;
  // Attached last, so the view never holds a half-built list.
  view->displayList = list;
  return true;
}

// The items go first because their pointer lives in the list record. Clearing the view's pointer
// sends DrawTo2D and DrawTo3D back to immediate drawing and lets a second call do nothing.
void KillDisplayList(ViewRec* view) {
  if (!view || !view->displayList) return;
  std::free(view->displayList->items);
  std::free(view->displayList);
  view->displayList = nullptr;
}

void AddDisplayPoint(ViewRec* view, const Point2D& p, bool isLine) {
  AddItem(view, Point3D{p.x, p.y, 0}, isLine, 20);
}

// Without a list next_ and end_ are both null, so each To calls Grow, which refuses, and the point
// is dropped. The list's count lags behind next_ while the run is open.
DisplayRun::DisplayRun(ViewRec* view) {
  if (!view || !view->displayList) return;
  list_ = view->displayList;
  const platform::Canvas* canvas = view->canvas;
  color_ = canvas ? canvas->PenColor() : 0;
  penStyle_ = canvas ? static_cast<uint8_t>(canvas->GetPenStyle()) : 0;
  start_ = list_->count;
  next_ = list_->items + list_->count;
  end_ = list_->items + list_->capacity;
}

DisplayRun::~DisplayRun() {
  if (!list_) return;
  list_->count = static_cast<int32_t>(next_ - list_->items);
  // Compared with the count at the start, which Grow leaves alone, so a run that added nothing
  // keeps the screen positions current.
  if (list_->count != start_) list_->transformed = 0;
}

bool DisplayRun::Grow() {
  if (!list_) return false;
  // The count is brought up to date first: growing moves the items.
  list_->count = static_cast<int32_t>(next_ - list_->items);
  // After a refusal next_ still equals end_, so later points come here again and are dropped too.
  if (!GrowList(*list_, 20)) return false;
  next_ = list_->items + list_->count;
  end_ = list_->items + list_->capacity;
  return true;
}

void AddDisplayPoint3D(ViewRec* view, const Point3D& p, bool isLine) {
  AddItem(view, p, isLine, 50);
}

void DrawTo2D(ViewRec* view, const Point2D& p, bool isLine) {
  if (view && view->displayList) {
    AddDisplayPoint(view, p, isLine);
  } else {
    ForceDrawTo2D(view, p, isLine);
  }
}

void DrawTo3D(ViewRec* view, const Point3D& p, bool isLine) {
  if (view && view->displayList) {
    AddDisplayPoint3D(view, p, isLine);
  } else {
    ForceDrawTo3D(view, p, isLine);
  }
}

void ForceDrawTo2D(ViewRec* view, const Point2D& p, bool isLine) {
  if (!view) return;
  if (!view->canvas) {
    ShowMsg("2 in ForceDrawTo2D");
    return;
  }
  IntPoint s;
  WorldToScreen(view, p, s);
  PenTo(view, s, isLine);
}

void ForceDrawTo3D(ViewRec* view, const Point3D& p, bool isLine) {
  if (!view) return;
  if (!view->canvas) {
    ShowMsg("2 in ForceDrawTo3D");
    return;
  }
  IntPoint s;
  WorldToScreen3D(view, p, s);
  PenTo(view, s, isLine);
}

// Starts from the world points each time, so rounding to pixels does not build up over repeated
// zooms. Call it after ZoomStep or ZoomToBox on a transformed list: they leave the flag set, and
// drawing would reuse the old positions.
void TransformDisplayList(ViewRec* view) {
  if (!view || !view->displayList) return;
  DisplayList& list = *view->displayList;
  IntPoint s;
  for (int32_t i = 0; i < list.count; ++i) {
    DisplayItem& item = list.items[i];
    if (list.is2D) {
      WorldToScreen(view, Point2D{item.world.x, item.world.y}, s);
    } else {
      WorldToScreen3D(view, item.world, s);
    }
    item.x = s.x;
    item.y = s.y;
  }
  list.transformed = 1;
}

bool GetDisplayListBounds(const ViewRec* view, IntRect& rect) {
  // Inside out, so that the first item sets all four sides. A transformed list without items
  // returns true with this inverted box, so callers should expect Left greater than Right.
  rect = IntRect{10000000, 10000000, -10000000, -10000000};
  if (!view || !view->displayList || !view->displayList->transformed) return false;
  const DisplayList& list = *view->displayList;
  for (int32_t i = 0; i < list.count; ++i) {
    const DisplayItem& item = list.items[i];
    if (item.x < rect.Left) rect.Left = item.x;
    if (item.x > rect.Right) rect.Right = item.x;
    if (item.y < rect.Top) rect.Top = item.y;
    if (item.y > rect.Bottom) rect.Bottom = item.y;
  }
  return true;
}

void DrawDisplayList(ViewRec* view) {
  if (!view || !view->displayList || !view->canvas) return;
  if (!view->displayList->transformed) TransformDisplayList(view);
  platform::Canvas& canvas = *view->canvas;
  const DisplayList& list = *view->displayList;
  // Recorded pen styles apply only under a clear brush; otherwise the canvas keeps the style it
  // has. The pen colour is left at that of the last item.
  bool styled = canvas.GetBrushStyle() == platform::BrushStyle::Clear;
  for (int32_t i = 0; i < list.count; ++i) {
    const DisplayItem& item = list.items[i];
    canvas.SetPenColor(item.color);
    if (styled) canvas.SetPenStyle(static_cast<platform::PenStyle>(item.penStyle));
    if (item.isLine) {
      canvas.LineTo(item.x, item.y);
    } else {
      canvas.MoveTo(item.x, item.y);
    }
  }
}

bool copysurface(const ViewRec* source, ViewRec* target) {
  if (!source || !source->displayList) {
    InformationBox("1 in copysurface", true);
    return false;
  }
  if (!target || target->displayList) {
    InformationBox("2 in copysurface", true);
    return false;
  }
  const DisplayList& from = *source->displayList;
  // Takes the source's capacity rather than its count, so the copy has the same room to grow.
  if (!NewDisplayList(target, from.capacity, from.is2D)) return false;
  DisplayList& to = *target->displayList;
  if (from.count > 0) std::memcpy(to.items, from.items, from.count * sizeof(DisplayItem));
  to.count = from.count;
  // The copied screen positions belong to the source's transform; the flag travels with them, so a
  // target with other coefficients needs TransformDisplayList.
  to.transformed = from.transformed;
  return true;
}

void ExtendPtr(void*& block, size_t size) {
  if (!block) ShowMsg("0 in ExtendPtr");
  // A size of 0 is raised to 1 because realloc may return null for 0, which would be taken for
  // lack of memory.
  void* p = std::realloc(block, size ? size : 1);
  if (!p) OutOfRam();
  block = p;
}

void ZoomStep(ViewRec* view, int step) {
  if (!view || step == 0) return;
  double f = step > 0 ? 1.2 : 0.8;
  view->originX -= (LastMousePoint.x - view->originX) * (f - 1);
  view->originY -= (f - 1) * (LastMousePoint.y - view->originY);
  view->a11 *= f;
  view->a12 *= f;
  view->a21 *= f;
  view->a22 *= f;
}

bool ZoomToBox(ViewRec* view, const IntRect& window, IntPoint corner, bool is2D,
               const IntPoint& centre) {
  if (!view) return false;
  // Mirrors the corner through the centre: centre x 100 and corner x 130 give 70.
  if (CentredZoomBox) corner = IntPoint{2 * centre.x - corner.x, 2 * centre.y - corner.y};
  IntRect box;
  RectOfPoints(corner, LastMousePoint, box);
  double boxWidth = box.Right - box.Left;
  // One ratio, taken from the widths, scales both axes, so the box's height affects only the
  // centring. A window 600 wide and a box 300 wide give 0.5, and the coefficients double.
  double r = boxWidth / (window.Right - window.Left);
  // Tested before anything is changed, so a refused box leaves the view as it was. The second test
  // also refuses the negative ratio of a window whose Right lies left of its Left.
  if (boxWidth < 6 || !(r > 1e-6)) return false;
  double windowX = (window.Left + window.Right) / 2.0;
  double windowY = (window.Top + window.Bottom) / 2.0;
  double boxX = (box.Left + box.Right) / 2.0;
  double boxY = (box.Top + box.Bottom) / 2.0;
  view->originX = windowX - (boxX - view->originX) / r;
  view->originY = windowY - (boxY - view->originY) / r;
  view->a11 /= r;
  view->a22 /= r;
  view->a12 /= r;
  view->a21 /= r;
  if (!is2D) {
    view->a13 /= r;
    view->a23 /= r;
  }
  return true;
}

// The axis dragged further in proportion to the rectangle decides, and the other follows it. For a
// 400 by 200 rectangle and corner (0, 0), dragging to (100, 20) gives 0.25 against 0.1, so y
// becomes 50. The rectangle must have width and height, as both are divisors.
void KeepBoxAspect(const IntPoint& corner, const IntRect& rect, IntPoint& other) {
  double width = rect.Right - rect.Left;
  double height = rect.Bottom - rect.Top;
  double fx = (other.x - corner.x) / width;
  double fy = (other.y - corner.y) / height;
  // A box dragged exactly along one axis still opens the other way.
  auto sign = [](double v) { return v < 0 ? -1 : 1; };
  if (std::fabs(fx) > std::fabs(fy)) {
    other.y = corner.y + sign(fy) * static_cast<int>(std::nearbyint(height * std::fabs(fx)));
  } else {
    other.x = corner.x + sign(fx) * static_cast<int>(std::nearbyint(width * std::fabs(fy)));
  }
}

void ZoomToFit(ViewRec* view, const IntRect& rect) {
  if (!view || !view->displayList) return;
  DisplayList& list = *view->displayList;
  double minA = 2.147483647e11, maxA = -2.147483647e11;
  double minB = 2.147483647e11, maxB = -2.147483647e11;
  for (int32_t i = 0; i < list.count; ++i) {
    const Point3D& w = list.items[i].world;
    // Projected without the origin, which is worked out afresh below; b is negated to run
    // downwards like screen y.
    double a = view->a11 * w.x + view->a12 * w.y;
    double b = -(view->a21 * w.x + view->a22 * w.y);
    if (!list.is2D) {
      a += view->a13 * w.z;
      b -= view->a23 * w.z;
    }
    if (a < minA) minA = a;
    if (a > maxA) maxA = a;
    if (b < minB) minB = b;
    if (b > maxB) maxB = b;
  }
  double left = rect.Left + 5, right = rect.Right - 5;
  double top = rect.Top + 5, bottom = rect.Bottom - 5;
  double sx = (maxA - minA) / (right - left);
  double sy = (maxB - minB) / (bottom - top);
  // The larger ratio wins, so both directions fit. For a usable width of 100 from 5 to 105 and
  // points spread from 0 to 200, the ratio is 2, k is 0.5 and originX is 55 - 50 = 5, which puts
  // the ends on 5 and 105.
  double s = sx > sy ? sx : sy;
  // An empty list leaves the extremes inverted and a single point gives 0; in a rectangle with
  // room inside the margins, both end here with the view unchanged.
  if (!(s > 0)) return;
  double k = 1 / s;
  view->originX = (left + right) / 2 - k * (minA + maxA) / 2;
  view->originY = (top + bottom) / 2 - k * (minB + maxB) / 2;
  view->scale *= k;
  view->a11 *= k;
  view->a22 *= k;
  view->a12 *= k;
  view->a21 *= k;
  view->a13 *= k;
  view->a23 *= k;
  list.transformed = 0;
}

void SnapToPoints(const SnapPoint* points, int32_t count, ViewRec* view, const IntRect& rect,
                  SnapGuides& guides, Point2D& world, IntPoint& screen) {
  // The free position comes first; an axis that snaps then overwrites its own coordinate only. The
  // screen point itself is not moved until the search is over, so both axes measure from where the
  // mouse was.
  ScreenToWorld(view, screen, world);
  int32_t bestX = -1, bestY = -1;
  for (int32_t i = 0; i < count; ++i) {
    const SnapPoint& p = points[i];
    // The last two points of the array stay candidates even outside the rectangle.
    if (NestTwoDocuments && i < count - 2 && !PointInRect(p.screen, rect)) continue;
    int dx = std::abs(p.screen.x - screen.x);
    int dy = std::abs(p.screen.y - screen.y);
    if (dx <= 7) {
      if (bestX < 0) {
        bestX = i;
      } else {
        int bx = std::abs(points[bestX].screen.x - screen.x);
        int by = std::abs(points[bestX].screen.y - screen.y);
        // At equal distance in x the point nearer in y wins, and on a full tie the earlier one
        // stays.
        if (dx < bx || (dx == bx && dy < by)) bestX = i;
      }
    }
    if (dy <= 7) {
      if (bestY < 0) {
        bestY = i;
      } else {
        int bx = std::abs(points[bestY].screen.x - screen.x);
        int by = std::abs(points[bestY].screen.y - screen.y);
        if (dy < by || (dy == by && dx < bx)) bestY = i;
      }
    }
  }
  guides.vertical = IntPoint{-1000, -1000};
  guides.horizontal = IntPoint{-1000, -1000};
  if (bestX >= 0) {
    world.x = points[bestX].world.x;
    screen.x = points[bestX].screen.x;
    guides.vertical = points[bestX].screen;
  }
  if (bestY >= 0) {
    world.y = points[bestY].world.y;
    screen.y = points[bestY].screen.y;
    // One point that gave both axes is reported as the vertical guide only.
    if (bestY != bestX) guides.horizontal = points[bestY].screen;
  }
}

void DrawArc(ViewRec* view, const Point2D& centre, double radius, double angle1, double angle2) {
  if (!view) {
    ShowMsg("1 in DrawArc");
    return;
  }
  // The number of segments grows with the square root of the radius in pixels: at 100 px, an arc
  // from 0 to 90 degrees gives 0.02 * 90 * 10 + 3 = 21.
  double spread = std::sqrt(std::fabs(radius * view->a22));
  int n = static_cast<int>(0.02 * std::fabs(angle1 - angle2) * spread) + 3;
  if (n < 10) n = 10;
  // Keeps the sweep counter-clockwise across 0: from 350 to 10 the start becomes -10 and the arc
  // runs through 20 degrees.
  double start = angle2 < angle1 ? angle1 - 360 : angle1;
  double step = (angle2 - start) / n;
  for (int i = 0; i <= n; ++i) {
    double a = (start + i * step) * Radians;
    DrawTo2D(view, Point2D{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)},
             i > 0);
  }
}

bool SetScrollBarPos(ScrollBarState& bar, int scrollCode, int& position) {
  if (scrollCode < 0 || scrollCode > 4) return false;
  // Code 4 is applied even when the position has not changed.
  if (scrollCode != 4 && position == bar.Position) return false;
  // The limited value also goes back to the caller: with Max 100 and PageSize 10, a position of 95
  // becomes 91.
  if (position > bar.Max - bar.PageSize) position = bar.Max - bar.PageSize + 1;
  bar.Position = position;
  return true;
}

void DrawDragCursor(platform::Canvas& canvas, const platform::ScreenRect& clip, bool contrast,
                    int mode, const IntPolygon* polygon, const IntPoint& a, const IntPoint& b) {
  canvas.SetClipRect(clip);
  if (contrast) {
    canvas.SetPenMode(platform::PenMode::Copy);
    canvas.SetPenColor(ContrastColor(canvas.BrushColor(), false));
  } else {
    canvas.SetPenMode(platform::PenMode::Invert);
  }
  canvas.SetPenStyle(platform::PenStyle::Solid);
  canvas.SetBrushStyle(platform::BrushStyle::Clear);
  constexpr int Far = 10000;
  switch (mode) {
  case 2:
  case 20: {
    IntPoint other = b;
    // Here b is the centre and a the dragged corner, so the opposite corner is a mirrored through
    // b.
    if (mode == 2 && CentredZoomBox) other = IntPoint{2 * b.x - a.x, 2 * b.y - a.y};
    IntRect box;
    RectOfPoints(a, other, box);
    canvas.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
    if (mode == 2) {
      IntPoint mid = CentredZoomBox ? b : IntPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
      CrossHair(canvas, mid, 10);
    }
    break;
  }
  case 4:
  case 10:
    Line(canvas, a.x, a.y - Far, a.x, a.y + Far);
    break;
  case 6:
  case 7:
    Line(canvas, b.x, b.y, a.x, a.y);
    CrossHair(canvas, a, Far);
    break;
  case 8:
    Line(canvas, a.x - Far, a.y, a.x + Far, a.y);
    break;
  case 11:
  case 12:
  case 13:
    Line(canvas, b.x, b.y, a.x, a.y);
    break;
  default:
    CrossHair(canvas, a, Far);
    if (polygon) DrawPolygonOutline(canvas, polygon);
    break;
  }
  // Leaves the canvas ready for ordinary drawing; the clip rectangle, and the pen colour set for
  // contrast, stay as they are.
  canvas.SetPenMode(platform::PenMode::Copy);
  canvas.SetPenStyle(platform::PenStyle::Solid);
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
}

void ViewStartup() {}
