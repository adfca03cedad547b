/*
 * Places the seam lines that divide a sail layout into regions, removes the panels that depended
 * on a line being moved, and draws the pictures shown while one is chosen. For a new line, the
 * curves' walks are started, a dialog edits the settings, the seam width is given to one side, and
 * a build routine turns the settings into two end points and a fitted curve. The build routines
 * repeat the walks and lengths themselves, so they also work without the dialog. Results live in
 * the shared Layout record; the cross-panel helpers read the linked list in PanelLayout.
 */
#include "layout/Interfaces.h"

#include <cfenv>
#include <cmath>

#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "layout/Chain.h"
#include "layout/PanelDisplay.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"

namespace {

constexpr uint32_t Black = 0x000000;
constexpr int PictureItems = 300;

// Reads the length stored with the last point, so it relies on the list's lengths being up to
// date; an empty curve gives 0.
double CurveLength(const InterfaceCurve& curve) {
  const DataPointList& l = curve.points;
  return l.count > 0 ? l.points[l.count - 1].length : 0;
}

// The direction a square interface is square to: up the leech of a gaff sail, from the clew
// to the head otherwise.
Point3D ReferenceDirection() {
  const DataPointList& leech = Layout.leechCurve.points;
  // Without leech points there is no clew to measure from, so the y axis stands in.
  if (leech.count < 1) return {0, 1, 0};
  const Point3D& clew = leech.points[0].point;
  if (IsGaffSail()) return Subtract3D(clew, leech.points[leech.count - 1].point);
  return Subtract3D(clew, SurfacePointAt(0, 1).point);
}

// The flag false only moves to the point; true draws from the previous point to this one.
void Line3D(ViewRec& view, const Point3D& a, const Point3D& b) {
  DrawTo3D(&view, a, false);
  DrawTo3D(&view, b, true);
}

// The outline of the layout in the picture's colour, with a tick at each inner leech point
// where battens may end.
void RecordOutline(ViewRec& view, int shade) {
  if (view.canvas) view.canvas->SetPenColor(ShadeColor(LineColour.get(), false, shade));
  DrawLayoutOutline(&view);
  const DataPointList& leech = Layout.leechCurve.points;
  if (!HasBattens() || leech.count < 3) return;
  // One hundredth of the leech's height, so the ticks keep their proportion on a sail of another
  // size.
  const double tick =
      0.01 * std::fabs(leech.points[leech.count - 1].point.y - leech.points[0].point.y);
  // i counts points from 1 and leaves out both ends: with 5 leech points the ticks fall on points
  // 2, 3 and 4.
  for (int i = 2; i < leech.count; ++i) {
    Point3D a = leech.points[i - 1].point, b = a;
    b.x += tick;
    Line3D(view, a, b);
  }
}

void ClearPicture(platform::Canvas& canvas, int w, int h) {
  canvas.SetSize(w, h);
  canvas.SetBrushColor(WindowColour.get());
  canvas.FillRect({0, 0, w, h});
}

// The picture's view: the outline recorded in its display list and zoomed to fit.
struct Picture {
  ViewRec view;
  Picture(platform::Canvas& canvas, int w, int h, int shade) {
    InterfacePictureView(&canvas, w, h, view);
    RecordOutline(view, shade);
    DrawDisplayList(&view);
  }
  // The display list belongs to this object. Copying is barred because two destructors would then
  // release the same list.
  ~Picture() { KillDisplayList(&view); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
};

} // namespace

// Finds the record by its address, not its contents: the five records in Layout give 1 to 5, while
// a copy with equal values gives 0. Callers that need the number must therefore pass the record in
// Layout itself.
int InterfaceNumber(const InterfaceSettings& settings) {
  for (int i = 0; i < 5; ++i)
    if (&settings == &Layout.settings[i]) return i + 1;
  return 0;
}

// Interface 1 takes every panel with it. For 2 to 4 both radial kinds go, and the vertical panels
// by number: 3 drops those of 3 and 4, while 4 drops only its own. Any other number, such as the 0
// of an unknown record, deletes nothing and returns false.
bool DeleteInterfacePanels(int n) {
  if (n < 1 || n > 4) return false;
  if (n == 1) {
    DisposeAllPanels();
    return true;
  }
  DeletePanels(KindRadialClew, 5, 0);
  DeletePanels(KindRadialTack, 5, 0);
  if (n == 2) DeletePanels(KindVertical, 5, 0);
  if (n == 3) {
    DeletePanels(KindVertical, 3, -1);
    DeletePanels(KindVertical, 4, -1);
  }
  if (n == 4) DeletePanels(KindVertical, 4, -1);
  return true;
}

// The whole width goes to one side and the other gets 0: a width of 15 with seamAbove set gives
// above 15, below 0.
void InterfaceSeams(const InterfaceSettings& s, double& below, double& above) {
  above = s.seamAbove ? s.seamWidth : 0;
  below = s.seamAbove ? 0 : s.seamWidth;
}

void GetLeftRightUVPt(bool squareFromLuff, bool squareFromLeech, SurfacePoint& luffEnd,
                      SurfacePoint& leechEnd, double luffLength, double leechLength) {
  // The lengths are distances along the curves, not fractions, and the walks of both curves must
  // have been started. The end that is set by position has to be found first, because the square
  // end is where a plane through it meets the opposite curve. If both flags are set,
  // squareFromLeech wins.
  InterfaceCurve& luff = Layout.luffCurve;
  InterfaceCurve& leech = Layout.leechCurve;
  if (squareFromLeech) {
    if (!InterfaceLengthToUVPt(leech, false, leechEnd, leechLength))
      ShowMsg("3 in GetLeftRightUVPt");
  } else if (!InterfaceLengthToUVPt(luff, false, luffEnd, luffLength)) {
    ShowMsg("2 in GetLeftRightUVPt");
  }
  const Point3D direction = ReferenceDirection();
  if (squareFromLeech)
    FindCurveInterDataPlaneIntersect(luff.points, direction, leechEnd.point, luffEnd);
  else if (squareFromLuff)
    FindCurveInterDataPlaneIntersect(leech.points, direction, luffEnd.point, leechEnd);
  else if (!InterfaceLengthToUVPt(leech, false, leechEnd, leechLength))
    ShowMsg("1 in GetLeftRightUVPt");
}

bool interH(const InterfaceCurve* olderCurve, const InterfaceCurve* lowerCurve,
            InterfaceCurve& curve, double& seamBelow, double& seamAbove,
            InterfaceSettings& settings) {
  const int n = InterfaceNumber(settings);
  if (n < 1 || n > 4) {
    // Deleting panels for a record whose dependants are unknown would leave a half-emptied
    // layout: nothing is changed at all.
    InterfaceSeams(settings, seamBelow, seamAbove);
    ShowMsg("10 in interH");
    return false;
  }
  // The walks are started before the lengths are taken, since the dialog needs both lengths to
  // turn positions into distances.
  InitInterfaceWalk(Layout.luffCurve, -1);
  InitInterfaceWalk(Layout.leechCurve, -1);
  const double luffLength = CurveLength(Layout.luffCurve);
  const double leechLength = CurveLength(Layout.leechCurve);
  const bool ok = RunHorizInterDia(olderCurve, lowerCurve, settings, luffLength, leechLength);
  // Filled in before the result is tested, so the caller gets valid seam widths even when the
  // dialog returns false and the curve is left as it was.
  InterfaceSeams(settings, seamBelow, seamAbove);
  if (!ok) return false;
  BuildHorizInterface(curve, settings);
  return true;
}

void BuildHorizInterface(InterfaceCurve& curve, const InterfaceSettings& settings) {
  DeleteInterfacePanels(InterfaceNumber(settings));
  // The vertical interface is built from an upper curve, so it is emptied here and must be built
  // again after a horizontal one changes.
  Layout.interfaces[4].points.count = 0;
  InitInterfaceWalk(Layout.luffCurve, -1);
  InitInterfaceWalk(Layout.leechCurve, -1);
  const double luffLength = CurveLength(Layout.luffCurve);
  const double leechLength = CurveLength(Layout.leechCurve);
  SurfacePoint luffEnd, leechEnd;
  // The stored positions are fractions of the curve: 0.4 on a luff of length 10 becomes a distance
  // of 4.
  GetLeftRightUVPt(settings.squareFromLuff, settings.squareFromLeech, luffEnd, leechEnd,
                   settings.luffPosition * luffLength, settings.leechPosition * leechLength);
  // The leech flag is tested first, in the same order as in GetLeftRightUVPt; the two must agree
  // on which end is the square one.
  const uint8_t ends = settings.squareFromLeech ? 7 : (settings.squareFromLuff ? 3 : 2);
  FitState fit;
  SeamLineBetween(fit, luffEnd, leechEnd, nullptr, curve.points, ends, KindAcrossStrip, 21);
  UpdateCurveCursor(Layout.luffCurve);
  UpdateCurveCursor(Layout.leechCurve);
}

int SeamPointIndex(int count, double fraction) {
  // Halves go to the even number, as the stored fractions were picked.
  const int saved = std::fegetround();
  // nearbyint follows the current rounding mode, so the mode is set for this one call and then put
  // back for the rest of the program.
  std::fesetround(FE_TONEAREST);
  const int r = static_cast<int>(std::nearbyint((count - 1) * fraction));
  std::fesetround(saved);
  // The result counts from 1 and is kept off both ends, which needs at least 3 points. With 6
  // points, 0.5 gives 2.5, rounded to 2, so point 3; 0 gives point 2 and 1 gives point 5.
  int k = r < 1 ? 2 : r + 1;
  if (k > count - 1) k = count - 1;
  return k;
}

bool GetVInterface(InterfaceCurve& upper, const EdgeDivisionTable* table, double& seamTack,
                   double& seamClew) {
  InterfaceSettings& settings = Layout.settings[4];
  InterfaceCurve& foot = Layout.footCurve;
  // The foot curve is made on first use; once it has points it is kept.
  if (foot.points.count == 0) BuildFootSeam(false, foot.points);
  InitInterfaceWalk(upper, -1);
  InitInterfaceWalk(foot, -1);
  const double upperLength = CurveLength(upper), footLength = CurveLength(foot);
  const bool ok = RunVertInterDia(upper, foot, table, settings, footLength, upperLength);
  // For a vertical line "above" stands for the tack side and "below" for the clew side, hence the
  // order of the arguments.
  InterfaceSeams(settings, seamClew, seamTack);
  if (!ok) return false;
  BuildVertInterface(upper, table);
  return true;
}

void BuildVertInterface(InterfaceCurve& upper, const EdgeDivisionTable* table) {
  const InterfaceSettings& settings = Layout.settings[4];
  InterfaceCurve& foot = Layout.footCurve;
  if (foot.points.count == 0) BuildFootSeam(false, foot.points);
  InitInterfaceWalk(upper, -1);
  InitInterfaceWalk(foot, -1);
  const double upperLength = CurveLength(upper), footLength = CurveLength(foot);
  DeletePanels(KindRadialClew, 5, 0);
  DeletePanels(KindRadialTack, 5, 0);
  SurfacePoint upperEnd, lowerEnd;
  // Snapping needs an inner entry, so a missing table or one with fewer than 3 entries falls back
  // to the position along the upper curve. Here luffPosition is the fraction along the upper curve
  // and leechPosition the one along the foot.
  if (settings.snapToSeam == 1 && table && table->count >= 3) {
    upperEnd = table->entries[SeamPointIndex(table->count, settings.seamPointFraction) - 1].seam;
  } else if (!InterfaceLengthToUVPt(upper, false, upperEnd, settings.luffPosition * upperLength)) {
    ShowMsg("2 in GetVInterface");
  }
  if (!InterfaceLengthToUVPt(foot, false, lowerEnd, settings.leechPosition * footLength))
    ShowMsg("1 in GetVInterface");
  FitState fit;
  SeamLineBetween(fit, upperEnd, lowerEnd, nullptr, Layout.interfaces[4].points, 2, KindUpStrip,
                  21);
}

// Squared distances are enough to find the nearest point, and on a tie the earlier one stays. The
// fraction is the inverse of SeamPointIndex: point 3 of 6 gives 2/5 = 0.4, which leads back to
// point 3.
bool PickSeamPoint(const IntPoint* points, int count, IntPoint mouse, double& fraction) {
  if (count < 2) return false;
  int best = 1;
  double bestDistance = -1;
  for (int i = 1; i <= count; ++i) {
    double dx = points[i - 1].x - mouse.x, dy = points[i - 1].y - mouse.y;
    double d = dx * dx + dy * dy;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  const double f = double(best - 1) / (count - 1);
  // The first point cannot be picked, and picking the current one again counts as no change; in
  // both cases the fraction is left alone.
  if (f <= 0.001 || std::fabs(f - fraction) <= 0.001) return false;
  fraction = f;
  return true;
}

// ---- The base of the head panels.

double LuffHeightFraction(const Panel3D* p) {
  const double head = Sail.headPoint.y;
  // A head at height 0 gives 0 instead of a division by zero. NearestCrossPanel multiplies by the
  // same height, so a bottom at 9 under a head at 12 is stored as 0.75 and found again at 9.
  return head != 0 ? BottomPt(p, 1).surface.point.y / head : 0;
}

// Accepts null and answers false. The bottom edge's first point must be more than 5% of the head's
// height away from the head: with the head at 12 the limit is 0.6, so 11.5 fails and 11.3 passes.
bool IsClearOfHead(const Panel3D* p) {
  if (!p || (p->kind != KindCrossCut && p->kind != KindFanCut && p->kind != KindTwist))
    return false;
  const double head = Sail.headPoint.y;
  return std::fabs(BottomPt(p, 1).surface.point.y - head) > 0.05 * std::fabs(head);
}

Panel3D* NearestCrossPanel(double fraction) {
  Panel3D* best = nullptr;
  double bestDistance = 0;
  const double wanted = fraction * Sail.headPoint.y;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (!IsClearOfHead(p)) continue;
    double d = std::fabs(BottomPt(p, 1).surface.point.y - wanted);
    if (!best || d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  // If no panel qualifies, the first in the list is returned unchecked; the result is null only
  // when the list is empty.
  return best ? best : PanelLayout.panels;
}

Panel3D* PickCrossPanel(const ViewRec* view, IntPoint click) {
  // Measures on the screen to the straight line between the ends of each bottom edge, so the view
  // must be the one the picture was drawn with. There is no distance limit: a click anywhere picks
  // the nearest qualifying panel, and null means there is none.
  Panel3D* best = nullptr;
  double bestDistance = 0;
  const Point2D c{double(click.x), double(click.y)};
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (!IsClearOfHead(p)) continue;
    IntPoint a, b;
    WorldToScreen3D(view, BottomPt(p, 1).surface.point, a);
    WorldToScreen3D(view, BottomPt(p, p->bottomLast).surface.point, b);
    double d = 0;
    SegmentDistanceSq2D({double(a.x), double(a.y)}, {double(b.x), double(b.y)}, c, d);
    if (!best || d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  return best;
}

// ---- Pictures.

void InterfacePictureView(platform::Canvas* canvas, int w, int h, ViewRec& view) {
  InitView(canvas, view);
  NewDisplayList(&view, PictureItems, false);
  // The fit is taken from the sail's corners and edges before anything is drawn.
  for (const InterfaceCurve* c : {&Layout.luffCurve, &Layout.leechCurve, &Layout.footCurve})
    for (int i = 0; i < c->points.count; ++i)
      AddDisplayPoint3D(&view, c->points.points[i].point, i > 0);
  // The corners keep the fit meaningful even when the edge curves are still empty.
  for (double u : {0.0, 1.0})
    for (double v : {0.0, 1.0})
      AddDisplayPoint3D(&view, SurfacePointAt(u, v).point, false);
  ZoomToFit(&view, {0, 0, w, h});
  // The first list served only to measure the extent. A fresh one replaces it so that the
  // measuring points are not drawn; the caller owns that list and must release it.
  KillDisplayList(&view);
  NewDisplayList(&view, PictureItems, false);
}

void DrawHorizInterPicture(platform::Canvas& canvas, int w, int h, const InterfaceSettings& s,
                           double luffLength, double leechLength, const InterfaceCurve* older,
                           const InterfaceCurve* lower) {
  ClearPicture(canvas, w, h);
  Picture picture(canvas, w, h, 20);
  for (const InterfaceCurve* c : {older, lower})
    if (c) DrawDataCurve(&picture.view, true, c->points);
  InitInterfaceWalk(Layout.luffCurve, -1);
  InitInterfaceWalk(Layout.leechCurve, -1);
  SurfacePoint luffEnd, leechEnd;
  GetLeftRightUVPt(s.squareFromLuff, s.squareFromLeech, luffEnd, leechEnd,
                   s.luffPosition * luffLength, s.leechPosition * leechLength);
  canvas.SetPenColor(Black);
  // The copy keeps the fitted view but lets go of the display list, so the line is not recorded
  // and the list stays with `picture`.
  ViewRec line = picture.view;
  line.displayList = nullptr;
  Line3D(line, luffEnd.point, leechEnd.point);
}

int DivisionScreenPoints(const EdgeDivisionTable* table, const ViewRec& view, IntPoint* points,
                         int capacity) {
  if (!table) return 0;
  // Never writes past the caller's array. Points keep the table's order, so point i on the screen
  // is entry i of the table.
  int n = std::min<int>(table->count, capacity);
  for (int i = 0; i < n; ++i)
    WorldToScreen3D(&view, table->entries[i].seam.point, points[i]);
  return n;
}

void DrawVertInterPicture(platform::Canvas& canvas, int w, int h, const InterfaceSettings& s,
                          InterfaceCurve& upper, const EdgeDivisionTable* table, double upperLength,
                          double footLength) {
  ClearPicture(canvas, w, h);
  Picture picture(canvas, w, h, 30);
  ViewRec line = picture.view;
  line.displayList = nullptr;
  canvas.SetPenColor(Black);
  if (table) {
    const double tick = upperLength / 40;
    // Every second entry gets a tick, counted from 1: a table of 7 marks 2, 4 and 6.
    for (int i = 2; i <= table->count; i += 2) {
      Point3D a = table->entries[i - 1].seam.point, b = a;
      b.y -= tick;
      Line3D(line, a, b);
    }
  }
  SurfacePoint top;
  bool found = true;
  if (s.snapToSeam == 1 && table && table->count >= 3) {
    top = table->entries[SeamPointIndex(table->count, s.seamPointFraction) - 1].seam;
  } else {
    InitInterfaceWalk(upper, -1);
    found = upper.points.count > 0 &&
            InterfaceLengthToUVPt(upper, false, top, s.luffPosition * upperLength);
  }
  // Without a usable position the line starts at the upper curve's first point, so there is still
  // something to draw.
  if (!found && upper.points.count > 0) top = upper.points.points[0];
  // With tackEnd set the line ends at this corner of the surface; otherwise the foot position
  // replaces it.
  SurfacePoint bottom = SurfacePointAt(0, 0);
  if (!s.tackEnd) {
    InitInterfaceWalk(Layout.footCurve, -1);
    InterfaceLengthToUVPt(Layout.footCurve, false, bottom, s.leechPosition * footLength);
  }
  Line3D(line, top.point, bottom.point);
}

void DrawHorizCrossPicture(platform::Canvas& canvas, int w, int h, const Panel3D* selected) {
  ClearPicture(canvas, w, h);
  ViewRec view;
  InterfacePictureView(&canvas, w, h, view);
  // Only the fitted view is wanted here. With the list released, the drawing below is not recorded
  // and there is nothing left to free at the end.
  KillDisplayList(&view);
  canvas.SetPenColor(LineColour.get());
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    // Each panel is drawn as one end, the top chord and the other end, without its bottom edge.
    // Only the first panel in the list has its bottom traced, point by point, after the loop.
    DrawTo3D(&view, BottomPt(p, 1).surface.point, false);
    DrawTo3D(&view, TopPt(p, 1).surface.point, true);
    DrawTo3D(&view, TopPt(p, p->topLast).surface.point, true);
    DrawTo3D(&view, BottomPt(p, p->bottomLast).surface.point, true);
  }
  if (const Panel3D* head = PanelLayout.panels) {
    for (int i = 1; i <= head->bottomCount; ++i)
      DrawTo3D(&view, BottomPt(head, i).surface.point, i > 1);
  }
  if (!selected) return;
  // Switches to another colour when the ordinary lines are black, so the selected edge still
  // stands out.
  canvas.SetPenColor(LineColour.get() == Black ? 0x00FFFF : Black);
  Line3D(view, BottomPt(selected, 1).surface.point,
         BottomPt(selected, selected->bottomLast).surface.point);
}
