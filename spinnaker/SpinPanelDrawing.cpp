#include "spinnaker/SpinPanelDrawing.h"

#include <algorithm>

#include "core/PrefDisplay.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "layout/Finish.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelLines.h"
#include "platform/ui/Canvas.h"
#include "sail/ProgramVariants.h"

namespace {

// While one lives the view draws the mirror image: screen x of x is that of -x.
class MirroredView {
public:
  explicit MirroredView(ViewRec* view) : view_(view) { Flip(); }
  ~MirroredView() { Flip(); }
  MirroredView(const MirroredView&) = delete;
  MirroredView& operator=(const MirroredView&) = delete;

private:
  void Flip() {
    view_->a11 = -view_->a11;
    view_->a21 = -view_->a21;
  }
  ViewRec* view_;
};

bool HalfPanel(const Panel3D* p) {
  return p->kind != KindCrossCut;
}

bool InHeadLayout() {
  const uint8_t code = Layout.layoutCode;
  return code == 1 || code == 15 || code == 16 || code == 17;
}

} // namespace

void Spindrawpanel(ViewRec* view, Panel3D* p, uint32_t flags) {
  if (!view || !p || !p->developed) return;
  // The sail's left end of a cross-cut or fan panel that starts off the luff is not drawn
  // here: the layout code that draws none is lent for the call.
  const bool crossOrFan = p->kind == KindCrossCut || p->kind == KindFanCut;
  const uint8_t code = Layout.layoutCode;
  if (crossOrFan && p->topFirst > 1) Layout.layoutCode = 19;
  Saildrawpanel(view, p, flags);
  Layout.layoutCode = code;
  // The sail leaves out a top row that ends on its luff; on the spinnaker that is the centre
  // line, and the row is a seam.
  const bool endAtLuff = TopPt(p, p->topLast).surface.u < 1e-4;
  if ((p->kind == KindRadialHead || p->kind == KindVertical) && endAtLuff) {
    if (view->canvas)
      view->canvas->SetPenColor((flags & PanelDrawHighlightTop) ? LeechColour.get()
                                                                : LineColour.get());
    for (int i = p->topFirst; i <= p->topLast; ++i)
      DrawTo3D(view, TopPt(p, i).surface.point, i > p->topFirst);
    if (view->canvas) view->canvas->SetPenColor(LineColour.get());
  }
}

void SpinDrawPanelInView(ViewRec* view, Panel3D* p, uint32_t flags) {
  if (!view) return;
  drawpanel(view, p, flags);
  if (!p || !HalfPanel(p) || view->displayList) return;
  MirroredView mirrored(view);
  drawpanel(view, p, flags);
}

void SpinDrawAllPanelMarks(ViewRec* view) {
  if (!view) return;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    SailDrawPanelMarks(view, p, PanelDrawMarks);
    if (!HalfPanel(p)) continue;
    MirroredView mirrored(view);
    SailDrawPanelMarks(view, p, PanelDrawMarks);
  }
}

void SpinDrawPanelNumber(ViewRec* view, Panel3D* p, uint32_t background) {
  if (!view) return;
  SailDrawPanelNumber(view, p, background);
  MirroredView mirrored(view);
  SailDrawPanelNumber(view, p, background);
}

void SpinDrawDataCurve(ViewRec* view, bool immediate, const DataPointList& list) {
  if (!view) return;
  SailDrawDataCurve(view, immediate, list);
  // Recorded into a display list, the mirror comes with the list's own mirrored copy.
  if (view->displayList && !immediate) return;
  MirroredView mirrored(view);
  SailDrawDataCurve(view, immediate, list);
}

void SpinDrawInterfaces(ViewRec* view) {
  if (!view) return;
  // The luff curve's slot holds the centre line, which is no seam: it is lent out empty.
  DataPointList centre = Layout.luffCurve.points;
  Layout.luffCurve.points.count = 0;
  SailDrawInterfaces(view);
  Layout.luffCurve.points = centre;
}

void SpinRemoveInflexions(Panel3D* p) {
  if (!p || p->kind == KindRadialHead) return;
  // The removal smooths the curve that a seam laid straight by the panel before takes in this
  // panel. Where that panel's fit was given up, its seam is not straight, and this panel's side
  // must follow it as it is to be sewn to it: straightened, it came out shorter than that side.
  const Panel3D* before = p->next;
  if (before && before->unfitted > 0 &&
      Same3D(BottomPt(p, p->bottomLast).surface.point,
             TopPt(before, before->topLast).surface.point))
    return;
  SailRemoveInflexions(p);
}

void MirrorPolygonX(const ViewRec* view, IntPolygon* polygon) {
  if (!polygon) return;
  IntPoint origin;
  WorldToScreen3D(view, Point3D{0, 0, 0}, origin);
  IntPoint* q = PolygonPoints(polygon);
  for (int i = 0; i < polygon->count; ++i)
    q[i].x = 2 * origin.x - q[i].x;
}

void SpinFillPanel(ViewRec* view, Panel3D* p, IntPolygon*& polygon, uint32_t colour) {
  if (!view || !p) return;
  SailFillPanel(view, p, polygon, colour);
  if (!HalfPanel(p) || !polygon || !view->canvas) return;
  MirrorPolygonX(view, polygon);
  FillPolygon(*view->canvas, polygon, colour);
  view->canvas->SetPenColor(0);
  DrawPolygonOutline(*view->canvas, polygon);
  MirrorPolygonX(view, polygon);
}

bool SpinLocatePointsInPanel(Panel3D* p, PanelLineItems* items) {
  if (!p || !items) return false;
  const bool reversed = InHeadLayout() && (p->kind == KindCrossCut || p->kind == KindFanCut);
  if (!reversed) return SailLocatePointsInPanel(p, items);
  // These layouts' panels are wound the other way: the two corners on one row swap.
  const int steps = std::min(TriangleStepCount(p), MaxTriangleSteps);
  bool any = false;
  int t = 1, b = 1;
  for (int k = 1; k <= steps; ++k) {
    Point3D c[3];
    if (TriangleStep(p, k) == 1) {
      if (b + 1 > p->bottomCount) break;
      c[0] = TopPt(p, t).surface.point;
      c[1] = BottomPt(p, b).surface.point;
      c[2] = BottomPt(p, b + 1).surface.point;
      ++b;
    } else {
      if (t + 1 > p->topCount) break;
      c[0] = TopPt(p, t + 1).surface.point;
      c[1] = TopPt(p, t).surface.point;
      c[2] = BottomPt(p, b).surface.point;
      ++t;
    }
    const Point2D f[3] = {items->view.Map(c[0]), items->view.Map(c[1]), items->view.Map(c[2])};
    any = LocatePointsInTriangle(*items, p, c, f, k) || any;
  }
  return any;
}
