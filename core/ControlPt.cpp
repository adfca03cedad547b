/*
 * Holds the state and the operations of a graph editor for profile curves: picking, dragging,
 * adding, deleting and scaling control points, and drawing their marker. The operations share the
 * globals below: EditedProfile is the array being edited, ProfileKind decides how it is read, and
 * GraphView with GraphRect maps between graph and screen. Points are numbered from 1, so point i
 * lies at points[i - 1]; number 0 is the shelf handle of a spline. Scaling needs OpenDragControlPt
 * first, then ScaleControlPts as often as wanted, then CloseDragControlPt. The display list
 * routines at the end use none of these globals and work from their arguments alone.
 */
#include "core/ControlPt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "platform/ui/Canvas.h"

PointArrayHeader* EditedProfile = nullptr;
// Must agree with what EditedProfile really points to, since EditedSpline casts the pointer on the
// strength of this value alone.
int32_t ProfileKind = ProfileSpline;
// Counts from 1; 0 selects the shelf handle and -1 means that nothing is selected.
int32_t SelectedPt = -1;
// Mode 0 marks the point with a small arrow in the strip above the graph, mode 2 works on the
// middles of segments, and other values circle the point itself.
int32_t SelectMode = 1;
ViewRec* GraphView = nullptr;
IntRect GraphRect;
platform::ScreenRect MarkerRegion;
platform::ScreenRect TickStripRegion;
// Owned here: allocated by OpenDragControlPt and released by FreeSavedPts, with SavedPtCount as
// its length.
Point2D* SavedPts = nullptr;
int32_t SavedPtCount = 0;

namespace {

// The graph's margins: nothing is drawn in the 10 px below its top or the 20 px above its
// bottom.
constexpr int TopMargin = 10;
constexpr int BottomMargin = 20;

// The marker colour of the preferences.
uint32_t MarkerColour() {
  return Pref9825.get();
}

// Null for the line kinds, whose array has no spline fields behind it; callers use that null to
// choose between the spline and the plain path.
SplineRec* EditedSpline() {
  if (!EditedProfile || (ProfileKind != ProfileSpline && ProfileKind != ProfileArcs))
    return nullptr;
  return static_cast<SplineRec*>(EditedProfile);
}

bool ValuesFromProfile() {
  return EditedSpline() != nullptr;
}

// Arc profiles never have the handle, even though EditedSpline accepts them. Two points are needed
// because the handle's height comes from the second one.
bool HasShelfHandle() {
  SplineRec* s = ProfileKind == ProfileSpline ? EditedSpline() : nullptr;
  return s && s->shelfFlag && s->count >= 2 && s->points;
}

double ProfileValueAt(double x) {
  SplineRec* s = EditedSpline();
  if (!s) return 0;
  return ProfileKind == ProfileArcs ? ArcProfileXtoY(*s, x) : vToCoord(*s, x);
}

// The line kinds keep their points in a plain point array; the spline routines see it
// through a record that borrows the array and has no flags to move.
struct BorrowedSpline {
  explicit BorrowedSpline(PointArrayHeader& array) : array(array) {
    // Copies only the header part, so rec and the array share one block of points and changes to
    // the points show in both at once.
    static_cast<PointArrayHeader&>(rec) = array;
  }
  // Only the count goes back. A new points pointer or capacity set in rec would be lost, so room
  // has to be made before the borrowing; AddControlPt does this.
  ~BorrowedSpline() { array.count = rec.count; }
  PointArrayHeader& array;
  SplineRec rec;
};

// The extra block of an arc profile holds its arc records, not break flags: the point
// routines are told to keep the flags, or given the bare point array, so that they never
// shift those records byte by byte.
bool InsertPoint(bool refuseNear, int32_t& index, bool outside, double x) {
  if (SplineRec* s = EditedSpline())
    return InsertSplinePoint(*s, ProfileKind == ProfileArcs, refuseNear, index, outside, x);
  BorrowedSpline b(*EditedProfile);
  return InsertSplinePoint(b.rec, true, refuseNear, index, outside, x);
}

void DeletePoint(int32_t index) {
  if (SplineRec* s = EditedSpline()) {
    DeleteSplinePoint(*s, ProfileKind == ProfileArcs, index);
    return;
  }
  BorrowedSpline b(*EditedProfile);
  DeleteSplinePoint(b.rec, true, index);
}

// The index goes by reference, and callers must go on with the value it has afterwards, not with
// the one they passed in.
bool MovePoint(int32_t& index, double x) {
  if (ProfileKind == ProfileSpline) return MoveSplinePoint(*EditedSpline(), 0, index, x);
  // Arcs are moved as type 0, like a spline, but through the bare point array.
  uint8_t type = ProfileKind == ProfileArcs ? 0 : static_cast<uint8_t>(ProfileKind);
  return MoveSplinePoint(*EditedProfile, type, index, x);
}

IntPoint ToScreen(const Point2D& p) {
  IntPoint s;
  WorldToScreen(GraphView, p, s);
  return s;
}

// Where the selected point's marker sits: the point, or in mode 2 the middle of the
// segment to the next point.
bool MarkerScreenPos(IntPoint& pos) {
  int32_t n = GetControlPtCount();
  if (!GraphView || SelectedPt < 0 || SelectedPt > n || n < 1) return false;
  if (SelectedPt == 0 && !HasShelfHandle()) return false;
  // The last point starts no segment, so in mode 2 it falls through to the marker on the point
  // itself.
  if (SelectMode == 2 && SelectedPt >= 1 && SelectedPt < n) {
    const Point2D* p = EditedProfile->points;
    pos = ToScreen(Interpolate2D(p[SelectedPt - 1], p[SelectedPt], 0.5));
  } else {
    pos = ToScreen(GetControlPt(SelectedPt));
  }
  return true;
}

double PixelDistance(const IntPoint& a, const IntPoint& b) {
  return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

double DistanceToSegment(const IntPoint& p, const IntPoint& a, const IntPoint& b) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  // t is the foot of the perpendicular as a fraction of the segment, held to its ends. From (0,0)
  // to (10,0), the point (5,3) gives t = 0.5 and distance 3; (14,3) gives 1.4, cut to 1, and
  // distance 5. A segment of no length measures to a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Keeps the canvas settings of the host across a marker or strip drawing.
class CanvasState {
public:
  explicit CanvasState(platform::Canvas& c)
      : c_(c), pen_(c.PenColor()), width_(c.PenWidth()), style_(c.GetPenStyle()),
        mode_(c.GetPenMode()), brush_(c.BrushColor()), brushStyle_(c.GetBrushStyle()),
        back_(c.BackgroundColor()), backMode_(c.GetBackgroundMode()), hasClip_(c.HasClip()),
        clip_(c.ClipRect()) {}
  ~CanvasState() {
    c_.SetPenColor(pen_);
    c_.SetPenWidth(width_);
    c_.SetPenStyle(style_);
    c_.SetPenMode(mode_);
    c_.SetBrushColor(brush_);
    c_.SetBrushStyle(brushStyle_);
    c_.SetBackgroundColor(back_);
    c_.SetBackgroundMode(backMode_);
    // A canvas that had no clip must get none back; otherwise the marker's own clip would cut off
    // whatever the host draws next.
    if (hasClip_) {
      c_.SetClipRect(clip_);
    } else {
      c_.ClearClip();
    }
  }

private:
  platform::Canvas& c_;
  uint32_t pen_;
  int width_;
  platform::PenStyle style_;
  platform::PenMode mode_;
  uint32_t brush_;
  platform::BrushStyle brushStyle_;
  uint32_t back_;
  platform::BackgroundMode backMode_;
  bool hasClip_;
  platform::ScreenRect clip_;
};

void FreeSavedPts() {
  delete[] SavedPts;
  SavedPts = nullptr;
  SavedPtCount = 0;
}

} // namespace

// A result above 0 also proves that EditedProfile and its points are not null, which is what lets
// the routines below use them after testing the count alone.
int32_t GetControlPtCount() {
  return EditedProfile && EditedProfile->points ? EditedProfile->count : 0;
}

Point2D* GetControlPts() {
  return EditedProfile ? EditedProfile->points : nullptr;
}

Point2D GetControlPt(int32_t i) {
  if (i == 0) {
    Point2D handle;
    GetZeroControlPt(handle);
    return handle;
  }
  if (i < 1 || i > GetControlPtCount()) return Point2D{};
  return EditedProfile->points[i - 1];
}

void GetZeroControlPt(Point2D& point) {
  point = Point2D{};
  SplineRec* s = EditedSpline();
  if (!s || s->count < 2 || !s->points) return;
  const Point2D& p1 = s->points[0];
  // The handle lies on the line through the first point with slope shelfSlope, higher by 1.2 times
  // the second point's value. With the first point at (0,0), a second value of 0.5 and slope 2,
  // the rise is 0.6 and the handle is at (0.3,0.6).
  double rise = 1.2 * s->points[1].y;
  point = Point2D{p1.x + rise / s->shelfSlope, p1.y + rise};
}

void SetGraphView(ViewRec& view, const IntRect& rect, double aspect, double offset) {
  double width = rect.Right - rect.Left;
  double base = rect.Bottom - BottomMargin;
  double top = rect.Top + TopMargin;
  view.rotated = 0;
  view.scale = width;
  // One unit of x fills the whole width of the rectangle; aspect stretches the values against
  // that.
  view.a11 = width;
  view.a22 = width * aspect;
  view.a12 = 0;
  view.a21 = 0;
  view.originX = rect.Left;
  // Offset 0 puts the zero line on the bottom margin, 1 on the top margin. For a rectangle from 0
  // to 230 the margins are at 210 and 10, so offset 0.25 gives 210 - 200 * 0.25 = 160.
  view.originY = base + (top - base) * offset;
  // Only the address is kept, so the view must outlive its use here.
  GraphView = &view;
  GraphRect = rect;
}

double ScreenYToGraphValue(int y) {
  double span = GraphRect.Bottom - GraphRect.Top - TopMargin - BottomMargin;
  if (span <= 0) return 0; // a graph without room between its margins has one place only
  // Undoes the offset of SetGraphView: with the rectangle from 0 to 230, y = 160 gives (230 - 20 -
  // 160) / 200 = 0.25. Places in the margins count as 0 or 1.
  return std::clamp((GraphRect.Bottom - BottomMargin - y) / span, 0.0, 1.0);
}

// Wipes only the tick strip, where mode 0 draws its arrow; the curve below is left alone.
void ClearGraph() {
  if (!GraphView || !GraphView->canvas) return;
  platform::Canvas& c = *GraphView->canvas;
  CanvasState keep(c);
  c.SetClipRect(TickStripRegion);
  c.SetBrushStyle(platform::BrushStyle::Solid);
  c.SetBrushColor(GraphFaceColour);
  c.FillRect(TickStripRegion);
}

void DrawControlPtMarker(bool highlight) {
  IntPoint m;
  if (!GraphView || !GraphView->canvas || !MarkerScreenPos(m)) return;
  platform::Canvas& c = *GraphView->canvas;
  CanvasState keep(c);
  c.SetPenWidth(1);
  c.SetPenStyle(platform::PenStyle::Solid);
  c.SetPenMode(platform::PenMode::Copy);
  if (SelectMode == 0) {
    c.SetClipRect(TickStripRegion);
    // Without highlight the arrow is painted in the face colour, which removes it from the strip;
    // the circle below turns to the normal marker colour instead.
    c.SetPenColor(highlight ? HighlightMarkerColour : GraphFaceColour);
    int top = GraphRect.Top;
    c.MoveTo(m.x, top);
    c.LineTo(m.x, top + TopMargin);
    c.MoveTo(m.x - 3, top + 6);
    c.LineTo(m.x, top + 9);
    c.LineTo(m.x + 4, top + 5);
    return;
  }
  c.SetClipRect(MarkerRegion);
  c.SetPenColor(highlight ? HighlightMarkerColour : MarkerColour());
  // An unfilled circle leaves the curve and the point inside it visible.
  c.SetBrushStyle(platform::BrushStyle::Clear);
  c.Ellipse(m.x - 10, m.y - 10, m.x + 10, m.y + 10);
}

// Gives the place of the point itself even in mode 2, where the marker sits on the middle of the
// segment.
bool ControlPtToScreen(IntPoint& point) {
  int32_t n = GetControlPtCount();
  if (!GraphView || SelectedPt < 0 || SelectedPt > n) return false;
  if (SelectedPt == 0 && !HasShelfHandle()) return false;
  point = ToScreen(GetControlPt(SelectedPt));
  return true;
}

bool KeepGraphInRect() {
  int32_t n = GetControlPtCount();
  if (!GraphView || n < 1) return false;
  const Point2D* p = EditedProfile->points;
  double before = GraphView->originY;
  int top = GraphRect.Top + TopMargin;
  int bottom = GraphRect.Bottom - BottomMargin;
  // Screen y grows downwards, so the lowest point on screen is the one with the largest y.
  auto extreme = [&](bool lowest) {
    int y = ToScreen(p[0]).y;
    for (int32_t i = 1; i < n; ++i) {
      int s = ToScreen(p[i]).y;
      y = lowest ? std::max(y, s) : std::min(y, s);
    }
    return y;
  };
  int low = extreme(true);
  if (low > bottom) GraphView->originY -= low - bottom;
  // Measured again after the first shift. When the curve is taller than the room between the
  // margins, this second shift wins and the top stays in view.
  int high = extreme(false);
  if (high < top) GraphView->originY += top - high;
  // The zero line itself must stay between the margins, even if that undoes part of the shifts
  // above.
  GraphView->originY = std::clamp(GraphView->originY, double(top), double(bottom));
  return GraphView->originY != before;
}

bool SelectNearestControlPt(const IntPoint& point, bool byDistance, bool withEnds) {
  int32_t n = GetControlPtCount();
  if (!GraphView || n < 1) return false;
  int32_t before = SelectedPt;
  const Point2D* p = EditedProfile->points;
  if (HasShelfHandle()) {
    IntPoint first = ToScreen(p[0]);
    IntPoint handle = ToScreen(GetControlPt(0));
    // The whole line from the first point to the handle can be clicked, except within 5 pixels of
    // the first point, which would otherwise be impossible to pick there.
    if (DistanceToSegment(point, first, handle) <= 5 && PixelDistance(point, first) > 5) {
      SelectedPt = 0;
      // The result tells whether the selection changed, not whether something was found.
      return before != 0;
    }
  }
  int32_t from = withEnds ? 1 : 2;
  int32_t to = withEnds ? n : n - 1;
  if (SelectMode == 2) {
    // Segment i runs from point i to point i + 1, so n points give n - 1 choices and withEnds
    // plays no part.
    from = 1;
    to = n - 1;
  }
  // Clicks lower than 10 pixels above the bottom edge pick by horizontal distance alone, whatever
  // byDistance says.
  bool trueDistance = byDistance && point.y <= GraphRect.Bottom - 10;
  int32_t best = -1;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int32_t i = from; i <= to; ++i) {
    IntPoint s =
        SelectMode == 2 ? ToScreen(Interpolate2D(p[i - 1], p[i], 0.5)) : ToScreen(p[i - 1]);
    double d = trueDistance ? PixelDistance(point, s) : std::abs(point.x - s.x);
    // On a tie the lower number stays selected.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (best < 0) return false;
  SelectedPt = best;
  return best != before;
}

bool SelectNextControlPt(bool forward, bool withFirst, bool withLast) {
  int32_t n = GetControlPtCount();
  int32_t from = withFirst ? (HasShelfHandle() ? 0 : 1) : 2;
  int32_t to = withLast ? n : n - 1;
  if (from > to) return false;
  int32_t before = SelectedPt;
  int32_t next = SelectedPt + (forward ? 1 : -1);
  // Wraps round at both ends, and brings a selection from outside the range back in. With five
  // points and no ends the range is 2 to 4, so forward from 4 gives 2.
  if (next > to || next < from) next = forward ? from : to;
  SelectedPt = next;
  return next != before;
}

bool NearControlPt(const IntPoint& point, IntPoint& offset) {
  IntPoint m;
  if (!MarkerScreenPos(m)) return false;
  // Set as soon as there is a marker, even when the point turns out too far away and the answer is
  // false.
  offset = IntPoint{point.x - m.x, point.y - m.y};
  return std::abs(offset.x) <= 9 && std::abs(offset.y) <= 9;
}

bool DragControlPt(const IntPoint& point, bool movableFirst) {
  int32_t n = GetControlPtCount();
  int32_t i = SelectedPt;
  if (!GraphView || n < 2 || i < 1 || i >= n || (i == 1 && !movableFirst)) return false;
  Point2D* p = EditedProfile->points;
  Point2D world;
  ScreenToWorld(GraphView, point, world);
  double x = world.x;
  // The first point stays at least 0.01 before the second, then within -0.05 to 0: a drag to 0.2
  // with the second point at 0.5 ends at 0.
  if (i == 1) x = std::clamp(std::min(x, p[1].x - 0.01), -0.05, 0.0);
  // Read before MovePoint, while the fit and the index still match the old order. Spline and arc
  // points slide along their curve; points of the line kinds keep their value.
  double y = ValuesFromProfile() ? ProfileValueAt(x) : p[i - 1].y;
  // The first point skips MovePoint: the limits on x already keep it in its place, so its number
  // stays 1.
  if (i == 1) {
    if (y < 0) y = 0;
  } else if (!MovePoint(i, x)) {
    return false;
  }
  EditedProfile->points[i - 1] = Point2D{x, y};
  SelectedPt = i;
  return true;
}

bool AddControlPt(const IntPoint& point) {
  int32_t n = GetControlPtCount();
  if (!GraphView || n < 1) return false;
  // Room is made first, each kind with its own routine, because a spline or arc record has more to
  // grow than its points.
  if (n >= EditedProfile->capacity) {
    switch (ProfileKind) {
    case ProfileSpline:
      ExtendSpline(*EditedSpline());
      break;
    case ProfileArcs:
      ExtendArcs(*EditedSpline());
      break;
    case ProfileLine:
    case ProfileBSpline:
      ExtendArrayPtr(*EditedProfile);
      break;
    default:
      ShowMsg("1 in AddControlPt");
      return false;
    }
  }
  Point2D world;
  ScreenToWorld(GraphView, point, world);
  double x = world.x;
  double y = ValuesFromProfile() ? ProfileValueAt(x) : 0;
  bool outside = false;
  if (x < EditedProfile->points[0].x || x > 1) {
    platform::ScreenPoint mouse = platform::MousePos();
    // Only a clear Yes lets the point go outside; a box closed without answer refuses it.
    outside = MessageBoxAt("Add outside?", false, true, 7, mouse.y, mouse.x) != platform::mrYes;
  }
  int32_t index = 0;
  if (!InsertPoint(ValuesFromProfile(), index, outside, x)) return false;
  // Fetched only now, because the steps above may have changed the array; index is the new point's
  // number.
  Point2D* p = EditedProfile->points;
  n = EditedProfile->count;
  if (ValuesFromProfile()) {
    p[index - 1].y = y;
  } else if (index > 1 && index < n) {
    const Point2D& left = p[index - 2];
    const Point2D& right = p[index];
    // Puts the new point on the straight line between its neighbours: between (0.2,0.4) and
    // (0.6,0.8), x = 0.3 gives 0.5. Neighbours closer than that in x are left out, as the division
    // would blow up.
    if (std::fabs(right.x - left.x) > 0.001)
      p[index - 1].y = left.y + (right.y - left.y) * (x - left.x) / (right.x - left.x);
  }
  SelectedPt = index;
  return true;
}

bool DeleteControlPt() {
  int32_t n = GetControlPtCount();
  // The end points cannot be deleted, so two points always remain.
  if (n <= 2 || SelectedPt <= 1 || SelectedPt >= n) return false;
  DeletePoint(SelectedPt);
  return true;
}

void OpenDragControlPt() {
  if (SavedPts) {
    // A copy left from a drag that was never closed is reported and replaced.
    ShowMsg("1 in OpenDragControlPt");
    FreeSavedPts();
  }
  int32_t n = GetControlPtCount();
  if (n < 1) return;
  SavedPts = new Point2D[n];
  std::memcpy(SavedPts, EditedProfile->points, n * sizeof(Point2D));
  SavedPtCount = n;
}

void CloseDragControlPt() {
  FreeSavedPts();
}

void ScaleControlPts(bool withEnds, double value) {
  int32_t n = GetControlPtCount();
  // A copy from before points were added or deleted no longer matches them point by point.
  if (!SavedPts || SavedPtCount != n || SelectedPt < 1 || SelectedPt > n) return;
  double saved = SavedPts[SelectedPt - 1].y;
  if (std::fabs(saved) <= 0.0001) return;
  PointArrayHeader from;
  from.count = SavedPtCount;
  from.capacity = SavedPtCount;
  from.points = SavedPts;
  // Scales from the saved values, not the current ones, so repeated calls during a drag do not
  // pile up. A saved 0.5 dragged to 0.75 gives the factor 1.5 each time.
  ScaleSplineYValues(from, n, *EditedProfile, withEnds, value / saved);
}

bool SetControlPtValue(double x, double value, bool setX, bool allowEnds, bool withEnds,
                       bool scale) {
  int32_t n = GetControlPtCount();
  int32_t i = SelectedPt;
  if (i == 0) {
    if (!HasShelfHandle()) return false;
    // For the handle x carries the new slope, and value is ignored.
    EditedSpline()->shelfSlope = x;
    return true;
  }
  if (i < 1 || i > n) return false;
  if (i == 1 || i == n) {
    // The end points need allowEnds to move in x and withEnds to change in value.
    if (setX && !allowEnds) return false;
    if (!setX && !withEnds) return false;
  }
  if (i == 1 && x > 0.00001) return false;
  if (setX) {
    // Read before the point moves: the fit still belongs to the old order of the points,
    // and after the move its spans would be looked up against the new one.
    double along = ValuesFromProfile() ? ProfileValueAt(x) : 0;
    if (!MovePoint(i, x)) return false;
    SelectedPt = i;
    if (ValuesFromProfile()) {
      EditedProfile->points[i - 1] = Point2D{x, along};
      // On a spline or arc profile a move in x takes its value from the curve, so the value passed
      // in is not used; the line kinds go on and set it below.
      return true;
    }
  }
  Point2D& p = EditedProfile->points[i - 1];
  if (scale && std::fabs(p.y) > 1e-6) {
    // The copy is made just for this one call, so the factor is value over the point's present
    // value.
    OpenDragControlPt();
    ScaleControlPts(withEnds, value);
    CloseDragControlPt();
  } else {
    p = Point2D{x, value};
  }
  return true;
}

namespace {

// nearbyint(40 w) as an int, most often without the library call: below 2^30 adding and
// taking away 1.5 * 2^52 rounds as nearbyint does, in the same rounding mode.
int32_t StepsOver(double width) {
  double s = 40 * width;
  if (std::fabs(s) < 1073741824.0) {
    // Doubles of this size are spaced 1 apart, so the sum drops the fraction: width 0.31 gives
    // 12.4 and then 12. The half above 2^52 keeps negative steps in the same range. The two
    // operations must not be folded together.
    constexpr double Shift = 6755399441055744.0;
    return static_cast<int32_t>((s + Shift) - Shift);
  }
  return static_cast<int32_t>(std::nearbyint(s));
}

template <class ValueAt>
void ProfileToDisplayList(const PointArrayHeader& profile, bool ticks, bool straight, bool shelf,
                          int32_t selected, ViewRec* view, ValueAt&& valueAt) {
  if (!view) return;
  if (view->displayList) {
    // Emptied before the profile is checked, so a profile without points leaves an empty list, not
    // the old drawing.
    view->displayList->count = 0;
    view->displayList->transformed = 0;
  } else if (!NewDisplayList(view, 0, true)) {
    return;
  }
  int32_t n = profile.count;
  const Point2D* p = profile.points;
  if (n < 1 || !p) return;
  DisplayRun run(view);
  double pixelsPerValue = std::fabs(view->a22);
  // Three pixels expressed as a value: at 200 pixels per unit, 0.015.
  double tick = pixelsPerValue > 0 ? 3 / pixelsPerValue : 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const Point2D& a = p[i];
    const Point2D& b = p[i + 1];
    run.To(a, i > 0);
    if (ticks || i == 0 || i + 1 == selected) {
      // A value more than 3 pixels high gets a line down to zero; a smaller one gets a short tick
      // across zero, since its line would hardly show.
      if (i == 0 || std::fabs(a.y) * pixelsPerValue > 3) {
        run.To(Point2D{a.x, 0}, false);
        run.To(a, true);
      } else {
        run.To(Point2D{a.x, tick}, false);
        run.To(Point2D{a.x, -tick}, true);
      }
      // Returns to the point without drawing, so that the curve goes on from there.
      run.To(a, false);
    }
    int32_t steps = 1;
    if (!straight) {
      // The first span of a shelf takes 7 steps whatever its width; others take 40 per unit, at
      // least 2. A straight span keeps 1, so the loop below adds nothing and the next point draws
      // the line.
      steps = shelf && i == 0 ? 7 : StepsOver(b.x - a.x);
      if (steps < 2) steps = 2;
    }
    for (int32_t k = 1; k < steps; ++k) {
      double x = a.x + (b.x - a.x) * k / steps;
      run.To(Point2D{x, valueAt(i + 1, x)}, true);
    }
  }
  const Point2D& last = p[n - 1];
  run.To(last, n > 1);
  if (last.y != 0) run.To(Point2D{last.x, 0}, true);
  if (p[0].y != 0) {
    run.To(Point2D{p[0].x, 0}, false);
    run.To(p[0], true);
  }
}

} // namespace

void CurveProfileToDisplayList(SplineRec& profile, bool ticks, bool straight, int32_t selected,
                               ViewRec* view) {
  // Each sample lies in the span being drawn: it is read from that span's cubic.
  FittedReader read(profile);
  ProfileToDisplayList(profile, ticks, straight, profile.shelfFlag != 0, selected, view,
                       [&](int32_t span, double x) { return read.InSpan(span, x); });
}

void CurveProfileToDisplayList(PointArrayHeader& profile, bool ticks, int32_t selected,
                               ViewRec* view) {
  // Drawn straight, so the value function is never called and its 0 never shows.
  ProfileToDisplayList(profile, ticks, true, false, selected, view,
                       [](int32_t, double) { return 0.0; });
}

void ControlPtEditorStartup() {
  FreeSavedPts();
}
