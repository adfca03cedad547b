/*
 * Turns wide panels into cloths by asking for the settings, dividing, and asking again until a
 * division is confirmed or the dialog is cancelled. DividePanels runs that loop and picks the
 * division routine; Divide1Click wraps it with the choice of panel, undo, backup and redraw. For
 * the preview, BuildSeamsPreview reduces a panel to points, segments and labels, and
 * DrawSeamsPreview scales those to its frame. The settings travel through the stored divide
 * preferences, which the dialog writes and the loop reads back.
 */
#include "nesting/DividePanels.h"

#include <algorithm>
#include <cmath>

#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/pattern/PatternBoundary.h"
#include "nesting/ClothDivisionV1.h"
#include "nesting/ClothDivisionV2.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestUndo.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/StrokeFont.h"
#include "platform/ui/Canvas.h"

namespace {

// Envelopes larger than this are previewed with every k-th point.
constexpr int32_t PreviewPoints = 2500;

} // namespace

bool DivideOnCutLinesPage() {
  return divideCutLinesPage.get() == 1;
}

bool AnySelectedBluePanel() {
  for (const Panel2D* p = NestList; p; p = p->next)
    if (p->selected && p->panelKind == BluePanel) return true;
  return false;
}

int EffectiveDivideVersion() {
  if (!AnySelectedBluePanel()) return 2;
  // A stored value outside the range is clamped: 0 gives version 1 and 5 gives version 2.
  return std::clamp<int32_t>(divideVersion.get(), 1, 2);
}

std::vector<std::string> ClothLabels(const std::string& label, int count) {
  std::vector<std::string> out;
  std::string l = label;
  // "P" with a count of 3 gives P, Q, R, while "P1" gives P1A, P1B, P1C. An empty label becomes
  // "A", which also keeps back() valid below.
  if (l.empty() || static_cast<unsigned char>(l.back()) < 'A') l += 'A';
  for (int i = 0; i < count; ++i) {
    out.push_back(l);
    l.back() = static_cast<char>(l.back() + 1);
  }
  return out;
}

SeamsPreview BuildSeamsPreview(const Panel2D* panel, double pitch) {
  SeamsPreview view;
  int32_t total = 0;
  for (const Curve* c = panel->envelopeList; c; c = c->next)
    if (const PointArrayHeader* a = CurvePoints(c)) total += a->count;
  // 6,000 points give lround(2.4) + 1 = 3, so every third point is kept.
  const int32_t step = total > PreviewPoints
                           ? static_cast<int32_t>(std::lround(double(total) / PreviewPoints)) + 1
                           : 1;
  for (const Curve* c = panel->envelopeList; c; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a || a->count == 0) continue;
    for (int32_t i = 0; i < a->count; i += step)
      view.outline.push_back(a->points[i]);
    // Adds the end point when the stride missed it: 10 points at step 4 give 0, 4 and 8, so point
    // 9 is added.
    if ((a->count - 1) % step != 0) view.outline.push_back(a->points[a->count - 1]);
  }
  // A pitch of zero would keep the loop over the heights from ever advancing.
  if (view.outline.size() < 3 || pitch <= 0) return view;
  RealRect box{1e30, 1e30, -1e30, -1e30};
  for (const Point2D& p : view.outline)
    ExtendRealRect(p, box);
  PatternBoundary* boundary = nullptr;
  NewBoundary(boundary);
  for (const Point2D& p : view.outline)
    AddBoundaryPoint(boundary, p, 1, 0, 0);
  // The test line starts and ends 1 unit outside the box, so neither end lies on the outline.
  auto crossing = [&](double y, Point2D& from, Point2D& to) {
    int32_t fi = 0, li = 0;
    int16_t fc = 0, lc = 0;
    return GetBoundaryCrossings(boundary, {box.xMin - 1, y}, {box.xMax + 1, y}, fi, li, from, to,
                                fc, lc, true);
  };
  // A panel from 0 to 250 with pitch 100 gets lines at 100 and 200, and three labels at 50, 150
  // and 225. The strict comparison avoids an empty last strip when the height is a multiple of the
  // pitch.
  std::vector<double> heights{box.yMin};
  for (double y = box.yMin + pitch; y < box.yMax; y += pitch) {
    SeamsPreview::Strip line;
    line.crosses = crossing(y, line.from, line.to);
    view.lines.push_back(line);
    heights.push_back(y);
  }
  heights.push_back(box.yMax);
  view.labels = ClothLabels(GetPanelLabel(panel), static_cast<int>(heights.size()) - 1);
  for (size_t i = 0; i + 1 < heights.size(); ++i) {
    const double y = (heights[i] + heights[i + 1]) / 2;
    Point2D from, to;
    // The box centre serves when the strip's middle line finds no crossing.
    double x = (box.xMin + box.xMax) / 2;
    if (crossing(y, from, to)) x = (from.x + to.x) / 2;
    view.labelPoints.push_back({x, y});
  }
  DisposeBoundary(boundary);
  return view;
}

void DrawSeamsPreview(platform::Canvas& canvas, const SeamsPreview& preview, int w, int h) {
  canvas.SetSize(w, h);
  // The design views' colours: their window colour behind the panel drawing colour.
  canvas.SetBrushColor(WindowColour.get());
  canvas.FillRect({0, 0, w, h});
  if (preview.outline.empty()) return;
  RealRect box{1e30, 1e30, -1e30, -1e30};
  for (const Point2D& p : preview.outline)
    ExtendRealRect(p, box);
  constexpr int Margin = 5;
  // The lower bound keeps a flat outline from dividing by zero.
  const double bw = std::max(box.xMax - box.xMin, 1e-6), bh = std::max(box.yMax - box.yMin, 1e-6);
  const double scale = std::min((w - 2 * Margin) / bw, (h - 2 * Margin) / bh);
  // The fabric's y runs up the screen.
  ViewRec view;
  InitView(&canvas, view);
  view.scale = view.a11 = view.a22 = scale;
  view.originX = Margin - box.xMin * scale;
  view.originY = h - Margin + box.yMin * scale;
  auto screen = [&](const Point2D& p) {
    IntPoint s;
    WorldToScreen(&view, p, s);
    return platform::ScreenPoint{s.x, s.y};
  };
  std::vector<platform::ScreenPoint> pts;
  for (const Point2D& p : preview.outline)
    pts.push_back(screen(p));
  pts.push_back(pts.front());
  canvas.SetPenColor(LineColour.get());
  canvas.SetPenWidth(1);
  canvas.Polyline(pts.data(), static_cast<int>(pts.size()));
  for (const SeamsPreview::Strip& line : preview.lines) {
    if (!line.crosses) continue;
    platform::ScreenPoint a = screen(line.from), b = screen(line.to);
    canvas.MoveTo(a.x, a.y);
    canvas.LineTo(b.x, b.y);
  }
  // The labels are stroke text, 11 pixels high.
  for (size_t i = 0; i < preview.labels.size() && i < preview.labelPoints.size(); ++i)
    PlotText(&view, preview.labels[i], preview.labelPoints[i], 1, 11 / scale, {1, 0});
}

bool DividePanels(Panel2D* panel) {
  if (!panel) return false;
  DivideColourCycle = panel->colour;
  // Saved once, ahead of the loop: each OK stores new values, so a cancel in a later round must
  // still go back to those from before the command.
  const double width = divideClothWidth.get(), seam = divideSeam.get();
  const double depth = divideDepth.get();
  const int16_t points = dividePoints.get();
  const uint8_t shaped = divideShapeSeams.get(), both = divideSeamBothSides.get();
  for (;;) {
    if (!RunCutDialog()) {
      divideClothWidth.set(width);
      divideSeam.set(seam);
      divideDepth.set(depth);
      dividePoints.set(points);
      divideShapeSeams.set(shaped);
      divideSeamBothSides.set(both);
      return false;
    }
    const bool seamBothSides = divideSeamBothSides.get() != 0;
    const bool done = EffectiveDivideVersion() == 2
                          ? DividePanelsVersion2(seamBothSides, divideSymmetry.get() != 0)
                          : DividePanelsV1(panel, seamBothSides);
    // A division that was not made brings the dialog back, showing the values just entered.
    if (done) return true;
  }
}

void korvid::Divide1Click() {
  Panel2D* panel = nullptr;
  if (!FirstSelectedPanel(panel)) return;
  if (!DividePanels(panel)) {
    InvalidateShape1();
    return;
  }
  FitNestView();
  CalcAllPanel2DPolyPoints();
  PushNestUndo();
  NestBackupPending = true;
  // The division grew the redraw rectangle by the panels' areas (a new fit of the view by the
  // whole drawing area); a division that gave none redraws it all.
  if (RectEquals(NestDirtyRect, EmptyRect))
    InvalidateShape1();
  else
    InvalidateNestRect(NestDirtyRect);
  NestDirtyRect = EmptyRect;
  InvalidateStatusBar();
  InvalidateRuler();
}
