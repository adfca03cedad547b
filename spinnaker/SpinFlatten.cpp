#include "spinnaker/SpinFlatten.h"

#include <cmath>

#include "core/Units.h"
#include "core/View.h"
#include "platform/ui/Canvas.h"
#include "spinnaker/SpinModel.h"

namespace {

// The half is laid flat as seven strips across it, end to end from the foot to the head.
constexpr int FlatStripCount = 7;
constexpr double NarrowStripWidth = 0.01;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;

double EdgeLength(const EdgeRecords& edge) {
  return edge[EdgeRecordCount - 1].x;
}

Point2D Placed(const Point2D& p, const Point2D& origin, double cosPhi, double sinPhi) {
  return {origin.x + p.x * cosPhi - p.y * sinPhi, origin.y + p.x * sinPhi + p.y * cosPhi};
}

void AddEdge(ViewRec* view, const EdgeRecords& edge, const Point2D& origin, double cosPhi,
             double sinPhi) {
  for (int i = 0; i < EdgeRecordCount; ++i)
    AddDisplayPoint(view, Placed({edge[i].x, edge[i].y}, origin, cosPhi, sinPhi), i > 0);
}

} // namespace

void FlatFootCorner(double a, double b, double f, Point2D& K, double& cosPhi, double& sinPhi) {
  const double kx = a > 0 ? (a * a - b * b + f * f) / (2 * a) : 0;
  const double ky2 = f * f - kx * kx;
  K = {kx, ky2 > 0 ? -std::sqrt(ky2) : 0};
  cosPhi = b > 0 ? (a - K.x) / b : 1;
  sinPhi = b > 0 ? -K.y / b : 0;
}

void FlattenSpinOutline(FlatOutline& o) {
  // The centre line and the edge as the strips lie flat side by side: each strip's sides
  // joined to the next one's.
  Panel3D* strips = MakeHorizontalStrips(FlatStripCount);
  o.A = EdgeRecords{};
  o.B = EdgeRecords{};
  DevelopStripEdge(strips, true, o.A);
  DevelopStripEdge(strips, false, o.B);
  DisposeStrips(strips);
  int corner = 0;
  FlattenEdgeStrip(false, NarrowStripWidth, corner, o.C);
  const double a = EdgeLength(o.A), b = EdgeLength(o.B), c = EdgeLength(o.C);
  // The narrow strip keeps its shape but takes the outer edge's length, so that its offsets
  // can be read against B's.
  const double stretch = c > 0 ? b / c : 1;
  for (EdgeRecord& r : o.C) {
    r.x *= stretch;
    r.y = -r.y;
  }
  FlatFootCorner(a, b, Spinnaker.FootGirth / 2, o.K, o.cosPhi, o.sinPhi);
}

void DrawFlatOutline(ViewRec* view, const FlatOutline& o) {
  platform::Canvas* canvas = view->canvas;
  canvas->SetPenColor(White);
  AddEdge(view, o.A, {0, 0}, 1, 0);
  AddDisplayPoint(view, {o.A[0].x, o.A[0].y}, true);
  AddDisplayPoint(view, {0, 0}, false);
  AddDisplayPoint(view, o.K, true);
  AddEdge(view, o.B, o.K, o.cosPhi, o.sinPhi);
  AddDisplayPoint(view, o.K, true);
  canvas->SetPenColor(Black);
  AddEdge(view, o.C, o.K, o.cosPhi, o.sinPhi);
}

Point2D FlatEdgePointAt(const EdgeRecords& edge, double share) {
  const double s = share * EdgeLength(edge);
  int i = 1;
  while (i < EdgeRecordCount - 1 && edge[i].x < s)
    ++i;
  const EdgeRecord &p = edge[i - 1], &q = edge[i];
  const double span = q.x - p.x;
  // A span of no length gives (in effect) its first entry.
  const double t = span > 1e-7 ? (s - p.x) / span : span;
  return {p.x + t * span, p.y + t * (q.y - p.y)};
}

std::string FlatOffsetText(const EdgeRecords& edge, double y, int textOffset) {
  return LengthToText(textOffset > 0 ? -y : y, EdgeLength(edge));
}

void DrawFlatDimensions(ViewRec* view, const EdgeRecords& edge, const Point2D& origin,
                        int textOffset, double cosPhi, double sinPhi) {
  platform::Canvas* canvas = view->canvas;
  for (int j = 1; j <= 3; ++j) {
    const Point2D p = FlatEdgePointAt(edge, j / 4.0);
    ForceDrawTo2D(view, Placed({p.x, 0}, origin, cosPhi, sinPhi), false);
    ForceDrawTo2D(view, Placed(p, origin, cosPhi, sinPhi), true);
    IntPoint end;
    WorldToScreen(view, Placed(p, origin, cosPhi, sinPhi), end);
    const uint32_t pen = canvas->PenColor();
    canvas->SetFontColor(Black);
    canvas->SetBackgroundMode(platform::BackgroundMode::Transparent);
    canvas->TextOut(end.x - 10, end.y + textOffset, FlatOffsetText(edge, p.y, textOffset));
    canvas->SetPenColor(pen);
  }
}

void FitAndShowFlattened() {
  ScaleSpinnaker();
  ShowFlattened();
}
