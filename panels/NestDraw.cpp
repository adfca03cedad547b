/*
 * Paints the nest on the canvas of NestView: panels with their curves and labels, the fabric start
 * marker and the flaws. It also finds the panel under a screen point. CalcPanel2DPolyPoints turns
 * a panel's envelope into a screen polygon kept in panel->polygon, which filling, erasing and hit
 * testing then share. Those polygons hold pixels of the view they were made with, and drawing
 * builds only missing ones, so a change of scale or origin has to be followed by
 * CalcAllPanel2DPolyPoints. The public drawing routines set the clip and clear it again, while the
 * local helpers rely on the clip already being set.
 */
#include "panels/NestDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/Polygons.h"
#include "core/PrefDisplay.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"

ViewRec NestView;
bool NestFitMode = false;
// Counts only in fit mode; otherwise CalcNestViewScale multiplies by NestZoomNumber instead.
double NestSquashFactor = 1;
IntRect NestDrawingArea{0, 0, 0, 0};
IntRect NestDirtyRect{0, 0, 0, 0};
bool NestShowMarks = true;
bool NestShowControlPolygons = false;
// Passed by DrawPanelCurves as the fast argument: splines that are not a single arc then become
// straight lines between their ends.
bool NestFastDrawing = false;

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Teal = 0x808000;
constexpr uint32_t Aqua = 0xFFFF00;
constexpr int MaxCurveText = 100;

platform::Canvas* NestCanvas() {
  return NestView.canvas;
}

// Both edges of an IntRect belong to it, while the platform rectangle ends one past its last
// pixel: {5, 5, 5, 5} becomes {5, 5, 6, 6}, a single pixel.
platform::ScreenRect ToScreenRect(const IntRect& r) {
  return {r.Left, r.Top, r.Right + 1, r.Bottom + 1};
}

// The pixels of the drawing area, whose right and bottom edges lie on the frame around it.
IntRect AreaInside() {
  return {NestDrawingArea.Left, NestDrawingArea.Top, NestDrawingArea.Right - 1,
          NestDrawingArea.Bottom - 1};
}

// The drawing area, cut down to rect; false when they do not meet.
bool AreaPart(const IntRect& rect, IntRect& part) {
  part = rect;
  return IntersectRectWith(AreaInside(), part);
}

IntPoint ToScreen(const Point2D& p) {
  IntPoint s;
  WorldToScreen(&NestView, p, s);
  return s;
}

IntRect ScreenBoxOf(const RealRect& box) {
  IntRect r;
  RectOfPoints(ToScreen({box.xMin, box.yMin}), ToScreen({box.xMax, box.yMax}), r);
  return r;
}

Point2D ToSheet(const Panel2D* panel, Point2D p) {
  PanelPointToSheet(panel, p);
  return p;
}

uint32_t BackgroundColour() {
  return NestOutlineDisplay() ? White : NestBackgroundColour;
}

bool CurvesShown() {
  return DrawInternalCurves.get() != 0;
}

// The colour a panel is painted in.
uint32_t FillColourOf(const Panel2D* panel) {
  if (panel->selected) return Black;
  return panel->colour != 0 ? static_cast<uint32_t>(panel->colour) : NestDefaultPanelColour;
}

// Labels and curves stand out from the fill.
uint32_t InkColourOf(const Panel2D* panel) {
  // The cases follow those of FillColourOf, so the two must change together. Colour 0 means the
  // panel has no colour of its own and takes the default fill, on which the ink is plain black and
  // not a computed contrast.
  if (panel->selected) return White;
  return panel->colour != 0 ? ContrastColor(static_cast<uint32_t>(panel->colour), false) : Black;
}

// Two mirrorings together amount to a half turn, so only exactly one of them reverses the panel's
// handedness.
bool OneMirror(const Panel2D* panel) {
  return (panel->mirrorX != 0) != (panel->mirrorY != 0);
}

void FillScreenPolygon(platform::Canvas& canvas, const std::vector<platform::ScreenPoint>& pts,
                       uint32_t colour) {
  canvas.SetPenMode(platform::PenMode::Copy);
  canvas.SetPenStyle(platform::PenStyle::Solid);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(colour);
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(colour);
  canvas.Polygon(pts.data(), static_cast<int>(pts.size()));
}

// The fabric start marker, where it meets rect (the canvas is already clipped).
void DrawFabricStart(const IntRect& rect) {
  platform::Canvas* canvas = NestCanvas();
  int mode = FabricStartMode.get();
  if (!canvas || mode < 1 || mode > 2) return;
  double w = FabricWidth.get();
  double a = FabricStartUp.get();
  double b = FabricStartAcross.get();
  Point2D corners[3];
  // The right angle lies at the fabric edge 0 in mode 1 and at the edge w in mode 2. With w = 150,
  // a = 100 and b = 30 the corners are (0, 100), (30, 0), (0, 0) or (0, 100), (30, 150), (0, 150).
  // The right-angled corner must stay last, because the black line drawn at the end joins the
  // first two as the slanted side.
  if (mode == 1) {
    corners[0] = {0, a};
    corners[1] = {b, 0};
    corners[2] = {0, 0};
  } else {
    corners[0] = {0, a};
    corners[1] = {b, w};
    corners[2] = {0, w};
  }
  std::vector<platform::ScreenPoint> pts;
  IntRect box{0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    IntPoint s = ToScreen(corners[i]);
    pts.push_back({s.x, s.y});
    // The box starts at the first corner; growing it from the zero rectangle would always take in
    // pixel (0, 0) and make the overlap test too generous.
    if (i == 0)
      box = IntRect{s.x, s.y, s.x, s.y};
    else
      ExtendRectToPoint(s, box);
  }
  if (!RectsOverlap(box, rect)) return;
  FillScreenPolygon(*canvas, pts, Teal);
  canvas->SetPenColor(Black);
  canvas->MoveTo(pts[0].x, pts[0].y);
  canvas->LineTo(pts[1].x, pts[1].y);
}

void DrawFlawsIn(const IntRect& rect) {
  platform::Canvas* canvas = NestCanvas();
  if (!canvas) return;
  // The clamp keeps a stored count from leading the loop beyond ten records. Each record takes 40
  // bytes, of which four six-byte reals are read: the record at index 3 starts at byte 120 and has
  // its values at 120, 126, 132 and 138.
  int count = std::clamp<int>(FlawCount.get(), 0, 10);
  const uint8_t* table = FlawTable.ptr();
  canvas->SetPenMode(platform::PenMode::Copy);
  canvas->SetPenStyle(platform::PenStyle::Solid);
  for (int i = 0; i < count; ++i) {
    const uint8_t* flaw = table + 40 * i;
    double along = Real48ToDouble(flaw);
    double across = Real48ToDouble(flaw + 6);
    double halfAlong = Real48ToDouble(flaw + 12);
    double halfAcross = Real48ToDouble(flaw + 18);
    IntPoint centre = ToScreen({along, across});
    canvas->SetPenColor(Red);
    canvas->SetPenWidth(3);
    // The line runs over the full height of the drawing area whatever rect is, so it is the
    // caller's clip that confines it.
    canvas->MoveTo(centre.x, NestDrawingArea.Top);
    canvas->LineTo(centre.x, NestDrawingArea.Bottom);
    canvas->SetPenWidth(1);
    canvas->MoveTo(centre.x - 5, centre.y);
    canvas->LineTo(centre.x + 5, centre.y);
    IntRect box = ScreenBoxOf(
        {along - halfAlong, across - halfAcross, along + halfAlong, across + halfAcross});
    // The flaw's box is cut down to rect here, so only the shared part is filled.
    if (IntersectRectWith(rect, box)) {
      canvas->SetBrushStyle(platform::BrushStyle::Solid);
      canvas->SetBrushColor(Red);
      canvas->FillRect(ToScreenRect(box));
    }
  }
}

void FillPanelPolygon(platform::Canvas& canvas, const Panel2D* panel, uint32_t colour) {
  const IntPolygon* polygon = panel->polygon;
  std::vector<platform::ScreenPoint> pts(polygon->count);
  const IntPoint* p = PolygonPoints(polygon);
  for (int32_t i = 0; i < polygon->count; ++i)
    pts[i] = {p[i].x, p[i].y};
  bool blue = panel->panelKind == BluePanel;
  canvas.SetPenMode(platform::PenMode::Copy);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(colour);
  canvas.SetPenStyle(blue ? platform::PenStyle::Dot : platform::PenStyle::Solid);
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(colour);
  canvas.Polygon(pts.data(), polygon->count);
  uint16_t style = panel->fillStyle;
  // A second pass over the solid fill. The transparent background lets the first colour show
  // between the shaded strokes, and the clear pen leaves the edge alone. The style number is cast
  // straight to BrushStyle, so these values must agree with the order of that enum.
  if (style == 5 || style == 6 || style == 7) {
    canvas.SetPenStyle(platform::PenStyle::Clear);
    canvas.SetBrushStyle(static_cast<platform::BrushStyle>(style));
    canvas.SetBrushColor(ShadeColour(colour));
    canvas.SetBackgroundMode(platform::BackgroundMode::Transparent);
    canvas.Polygon(pts.data(), polygon->count);
  }
  if (!blue) {
    canvas.SetPenStyle(platform::PenStyle::Solid);
    // A polyline does not close itself; the outline closes because CalcPanel2DPolyPoints repeats
    // the first point at the end. Blue panels are left out so that their dotted edge stays.
    canvas.Polyline(pts.data(), polygon->count);
  }
}

// DrawNestPanel inside a clip that the caller has set.
void DrawPanelIn(Panel2D* panel, const IntRect& rect) {
  platform::Canvas* canvas = NestCanvas();
  if (!canvas || !panel) return;
  if (!panel->polygon) {
    // A missing polygon is only worth building when the panel's box reaches the drawing area; a
    // panel outside it stays without one until it is needed.
    if (!RectsOverlap(ScreenBoxOf(panel->box), NestDrawingArea)) return;
    CalcPanel2DPolyPoints(panel);
  }
  if (!panel->polygon || panel->polygon->count == 0) return;
  IntRect part;
  if (!AreaPart(rect, part) || !RectsOverlap(panel->polygon->bounds, part)) return;
  // Outline display ends here without fill or curves. A blue panel then shows nothing but its
  // label.
  if (NestOutlineDisplay()) {
    if (panel->panelKind != BluePanel) {
      canvas->SetPenMode(platform::PenMode::Copy);
      canvas->SetPenStyle(platform::PenStyle::Solid);
      canvas->SetPenWidth(1);
      canvas->SetPenColor(Black);
      DrawPolygonOutline(*canvas, panel->polygon);
    }
    DrawPanelLabel(panel, *canvas, true);
    return;
  }
  FillPanelPolygon(*canvas, panel, FillColourOf(panel));
  if (!panel->selected && CurvesShown()) DrawPanelCurves(panel);
  DrawPanelLabel(panel, *canvas, false);
}

void SetClip(const IntRect& r) {
  if (platform::Canvas* canvas = NestCanvas()) canvas->SetClipRect(ToScreenRect(r));
}

// Needs FitSpline to have run, since without coefficients the answer is false. A break flag at
// index 1 rules the arc out only while debugging is on.
bool SplineIsOneArc(const SplineRec& rec) {
  if (rec.count != 3 || rec.endFlag || rec.shelfFlag || !rec.coefs) return false;
  return !(DebugOn() && rec.extra && BreakFlags(rec)[1]);
}

// The pen style is put back afterwards because the caller's next curve may rely on it.
void DrawChord(ViewRec* view, const Point2D& start, const Point2D& end) {
  platform::Canvas* canvas = view->canvas;
  platform::PenStyle style = canvas ? canvas->GetPenStyle() : platform::PenStyle::Solid;
  if (canvas) canvas->SetPenStyle(platform::PenStyle::Dot);
  DrawTo2D(view, start, false);
  DrawTo2D(view, end, true);
  if (canvas) canvas->SetPenStyle(style);
}

// Fewer samples for curves whose ends lie close together on the screen, and never more than asked
// for: at 50 pixels, 40 samples become 10, while the 2 of fast drawing stay 2. From 100 pixels on
// the number is unchanged.
int BasisSamples(int samples, double screenDistance) {
  if (screenDistance <= 4) return std::min(samples, 3);
  if (screenDistance < 10) return std::min(samples, 5);
  if (screenDistance < 100) return std::min(samples, 10);
  return samples;
}

} // namespace

bool NestOutlineDisplay() {
  return DisplayFlag.get() != 0;
}

// The scale is pixels per unit of fabric width: an area 601 pixels high and a width of 150 give
// (601 - 1) / 150 = 4, before the squash or zoom factor. A width of zero or less leaves the old
// scale standing. Polygons already built are not touched here.
void CalcNestViewScale() {
  double w = FabricWidth.get();
  if (w <= 0) return;
  double h = NestDrawingArea.Bottom - NestDrawingArea.Top;
  double y = (h - 1) / w;
  if (NestFitMode) {
    // One scale for both axes, so that a panel keeps its shape on the screen.
    NestView.a22 = NestView.a11 = NestSquashFactor * y;
  } else {
    NestView.a22 = NestView.a11 = NestZoomNumber.get() * y;
  }
}

// Replaces the panel's polygon by one made from its envelope in the current view. Neighbouring
// curves are taken to share their joint, so each gives its first point and its inner points but
// not its last. An envelope without points leaves a polygon with count 0, which the drawing
// routines test for.
void CalcPanel2DPolyPoints(Panel2D* panel) {
  if (!panel) return;
  KillPolygon(panel->polygon);
  if (!panel->envelopeList) ShowMsg("1 in CalcPanel2DPolyPoints");
  int32_t total = 0;
  for (const Curve* c = panel->envelopeList; c; c = c->next)
    if (const PointArrayHeader* a = CurvePoints(c)) total += a->count;
  IntPolygon* polygon = NewPolygon(total);
  if (!polygon) OutOfRam();
  IntPoint first{};
  bool haveFirst = false;
  // A coarser step for as long as the outline would not fit in the polygon.
  for (int step = 2; step <= 1024; step *= 2) {
    polygon->count = 0;
    for (const Curve* c = panel->envelopeList; c; c = c->next) {
      const PointArrayHeader* a = CurvePoints(c);
      if (!a || a->count == 0) continue;
      IntPoint last = ToScreen(a->points[0]);
      if (!haveFirst) {
        first = last;
        haveFirst = true;
      }
      // The first point of each curve goes in whatever the step, so the corners between curves
      // survive even the coarsest thinning.
      AddPolygonPoint(last, polygon);
      // The last point is the next curve's first one.
      for (int32_t i = 1; i + 1 < a->count; ++i) {
        IntPoint s = ToScreen(a->points[i]);
        // The distance is measured from the last point kept, not from the one before, so small
        // moves add up. With step 2 and (100, 50) kept, (102, 51) is dropped but (103, 51) is
        // kept.
        if (std::abs(s.x - last.x) > step || std::abs(s.y - last.y) > step) {
          AddPolygonPoint(s, polygon);
          last = s;
        }
      }
    }
    // A full polygon sends the loop round again from count 0 with twice the step, from 2 up to
    // 1024. What the last round yields is used as it is.
    if (polygon->count < MaxPolygonPoints) break;
  }
  if (haveFirst) AddPolygonPoint(first, polygon);
  panel->polygon = polygon;
}

void CalcAllPanel2DPolyPoints() {
  for (Panel2D* p = NestList; p; p = p->next)
    CalcPanel2DPolyPoints(p);
}

// Here rect only decides whether the panel is drawn. The clip is the whole inside of the drawing
// area, so a panel that meets rect is painted in full.
void DrawNestPanel(Panel2D* panel, const IntRect& rect) {
  platform::Canvas* canvas = NestCanvas();
  if (!canvas) return;
  SetClip(AreaInside());
  DrawPanelIn(panel, rect);
  canvas->ClearClip();
}

void RedrawPanelsInRect(const IntRect& rect, bool clearFirst) {
  // Done before the canvas is looked at, so visible panels get their polygons even when nothing
  // can be painted.
  for (Panel2D* p = NestList; p; p = p->next)
    if (!p->polygon && RectsOverlap(ScreenBoxOf(p->box), NestDrawingArea)) CalcPanel2DPolyPoints(p);
  platform::Canvas* canvas = NestCanvas();
  IntRect part;
  if (!canvas || !AreaPart(rect, part)) return;
  // RepaintRect clears the clip when it ends, so it has to come before SetClip; afterwards the
  // panels would be drawn unclipped.
  if (clearFirst) RepaintRect(part);
  SetClip(part);
  std::vector<Panel2D*> panels;
  for (Panel2D* p = NestList; p; p = p->next)
    panels.push_back(p);
  // Panels with a higher drawingOrder are painted first, so the lowest number ends up on top.
  // PanelAtPoint searches from the lowest number for this reason.
  std::stable_sort(panels.begin(), panels.end(), [](const Panel2D* a, const Panel2D* b) {
    return a->drawingOrder > b->drawingOrder;
  });
  for (Panel2D* p : panels)
    DrawPanelIn(p, part);
  canvas->ClearClip();
  if (clearFirst) DrawFabricFlaws(part);
}

// Restores only the background and the start marker; panels and flaws within rect are gone until
// they are drawn again.
void RepaintRect(const IntRect& rect) {
  platform::Canvas* canvas = NestCanvas();
  IntRect part;
  if (!canvas || !AreaPart(rect, part)) return;
  SetClip(part);
  canvas->SetBrushStyle(platform::BrushStyle::Solid);
  canvas->SetBrushColor(BackgroundColour());
  canvas->FillRect(ToScreenRect(part));
  DrawFabricStart(part);
  canvas->ClearClip();
}

// Paints the panel's shape in the background colour, then restores the start marker and the flaws
// inside its box. Panels that overlapped it are not redrawn. The box is joined to rect, which the
// caller must have initialised, even when outline display or a missing canvas means that nothing
// was painted. With toScreen the box is first shifted by the top left corner of the drawing area.
void ErasePanel(Panel2D* panel, IntRect& rect, bool toScreen) {
  if (!panel) return;
  if (!panel->polygon) CalcPanel2DPolyPoints(panel);
  if (!panel->polygon || panel->polygon->count == 0) return;
  IntRect box = panel->polygon->bounds;
  platform::Canvas* canvas = NestCanvas();
  IntRect part;
  if (canvas && AreaPart(box, part)) {
    SetClip(AreaInside());
    if (!NestOutlineDisplay()) {
      canvas->SetPenMode(platform::PenMode::Copy);
      canvas->SetPenStyle(platform::PenStyle::Solid);
      canvas->SetPenWidth(1);
      canvas->SetPenColor(NestBackgroundColour);
      FillPolygon(*canvas, panel->polygon, NestBackgroundColour);
    }
    SetClip(part);
    DrawFabricStart(part);
    DrawFlawsIn(part);
    canvas->ClearClip();
  }
  if (toScreen) MoveRect(box, NestDrawingArea.Left, NestDrawingArea.Top);
  UnionRectWith(box, rect);
}

void DrawFabricFlaws(const IntRect& rect) {
  platform::Canvas* canvas = NestCanvas();
  IntRect part;
  if (!canvas || !AreaPart(rect, part)) return;
  SetClip(part);
  DrawFlawsIn(part);
  canvas->ClearClip();
}

// The list is taken by value, so sorting leaves the caller's order alone. The flaws come last
// because the panel fills would cover them.
void RedrawPanelsBackToFront(std::vector<Panel2D*> panels) {
  if (!NestCanvas()) return;
  std::stable_sort(panels.begin(), panels.end(), [](const Panel2D* a, const Panel2D* b) {
    return a->drawingOrder > b->drawingOrder;
  });
  for (Panel2D* p : panels)
    DrawNestPanel(p, NestDrawingArea);
  DrawFabricFlaws(NestDrawingArea);
}

// Sets the pen style but takes the colour, width and mode as they are, so the caller prepares
// those. Points between the ends are stored relative to the curve's own ends; sheetOf takes them
// to the panel and then to the sheet. That way they follow the ends, the rotation and the
// mirroring without being changed.
void DrawPanelCurve(ViewRec* view, const Panel2D* panel, Curve* curve, platform::PenStyle penStyle,
                    bool fast, bool marks) {
  if (!view || !panel || !curve) return;
  platform::Canvas* canvas = view->canvas;
  if (canvas) canvas->SetPenStyle(penStyle);
  // With 2 samples the spline loop has no inner point and leaves a straight line. With 40 it runs
  // over t = 1/39 to 38/39, and the ends are drawn from their exact positions.
  int samples = fast ? 2 : 40;
  Point2D s, e, n;
  GetCurveEnds(curve, s, e, n);
  auto sheetOf = [&](const Point2D& local) { return ToSheet(panel, UVToPoint2D(local, s, e, n)); };
  Point2D start = ToSheet(panel, s);
  Point2D end = ToSheet(panel, e);
  switch (curve->curveType) {
  case SplineCurveType: {
    SplineRec& rec = curve->spline;
    DrawTo2D(view, start, false);
    if (rec.count > 2) {
      // The fit must precede both the arc test and vToCoord, which work from its coefficients.
      FitSpline(rec);
      if (SplineIsOneArc(rec)) {
        double c, sn, cs, ss;
        int32_t steps;
        // An arc is walked by repeated rotation: each GetNextCircleXY call carries cs and ss on to
        // the next point, so the calls cannot be skipped or reordered. The number of steps comes
        // from the arc itself, not from samples.
        CalcDiffAngleAndCount2(rec, c, sn, steps, cs, ss);
        for (int32_t i = 1; i + 1 < steps; ++i)
          DrawTo2D(view, sheetOf(GetNextCircleXY(rec, c, sn, cs, ss)), true);
      } else {
        for (int i = 1; i + 1 < samples; ++i) {
          double t = static_cast<double>(i) / (samples - 1);
          DrawTo2D(view, sheetOf({t, vToCoord(rec, t)}), true);
        }
      }
    }
    DrawTo2D(view, end, true);
    if (DebugOn() && rec.count > 2) DrawChord(view, start, end);
    break;
  }
  case LineCurveType: {
    const LineArray& line = curve->line;
    DrawTo2D(view, start, false);
    Point2D normal = Perpendicular2D(start, end);
    // The inner points are left out when the scaled perpendicular measures 2 or less on both axes;
    // the curve is then just the line between its ends.
    if (std::fabs(normal.x * view->a11) > 2 || std::fabs(normal.y * view->a22) > 2)
      for (int32_t i = 1; i + 1 < line.count; ++i)
        DrawTo2D(view, sheetOf(line.points[i]), true);
    DrawTo2D(view, end, true);
    if (DebugOn() && line.count > 2) DrawChord(view, start, end);
    break;
  }
  case CrossCurveType: {
    // Without marks or a canvas only the drawing position moves to the point.
    if (!marks || !canvas) {
      DrawTo2D(view, start, false);
      break;
    }
    IntPoint c;
    WorldToScreen(view, start, c);
    canvas->MoveTo(c.x - 2, c.y);
    canvas->LineTo(c.x + 3, c.y);
    canvas->MoveTo(c.x, c.y - 2);
    canvas->LineTo(c.x, c.y + 3);
    break;
  }
  case CircleCurveType: {
    if (marks && canvas) {
      IntPoint c;
      WorldToScreen(view, start, c);
      // Each radius takes the scale of its own axis, so the circle turns into an ellipse if the
      // two scales differ.
      int rx = static_cast<int>(std::lround(curve->radius() * std::fabs(view->a11)));
      int ry = static_cast<int>(std::lround(curve->radius() * std::fabs(view->a22)));
      canvas->SetBrushStyle(platform::BrushStyle::Clear);
      canvas->Ellipse(c.x - rx, c.y - ry, c.x + rx + 1, c.y + ry + 1);
      break;
    }
    // Thirteen points at 30 degree steps, the last falling on the first, close the circle as
    // twelve chords.
    for (int i = 0; i <= 12; ++i) {
      double a = i * 30 * DegreeFactor;
      Point2D p{curve->startPoint.x + curve->radius() * std::cos(a),
                curve->startPoint.y + curve->radius() * std::sin(a)};
      DrawTo2D(view, ToSheet(panel, p), i > 0);
    }
    break;
  }
  case BSplineCurveType: {
    const LineArray& line = curve->line;
    int32_t count = line.count;
    if (count < 2) break;
    std::vector<Point2D> control(count);
    // The control points go to the sheet first, so the weighted sums below are sheet points
    // already and need no further mapping.
    for (int32_t i = 0; i < count; ++i)
      control[i] = sheetOf(line.points[i]);
    IntPoint a, b;
    WorldToScreen(view, start, a);
    WorldToScreen(view, end, b);
    samples = BasisSamples(samples, std::hypot(double(b.x - a.x), double(b.y - a.y)));
    // A pen in the background colour draws invisibly, and an aqua control polygon would then be
    // the only thing left to see.
    if (NestShowControlPolygons && canvas && canvas->PenColor() != NestBackgroundColour) {
      uint32_t pen = canvas->PenColor();
      canvas->SetPenColor(Aqua);
      for (int32_t i = 0; i < count; ++i)
        DrawTo2D(view, control[i], i > 0);
      canvas->SetPenColor(pen);
    }
    DrawTo2D(view, start, false);
    // The order is the number of control points, so every control point has a weight in each
    // sample. The table is shared, so it is asked for again for each curve. Row i - 1 belongs to
    // parameter i / samples: with 10 samples, rows 0 to 8 cover 0.1 to 0.9, and the ends are drawn
    // separately.
    CalcBSplineBasis(count, samples);
    for (int i = 1; i < samples; ++i)
      if (const double* row = BSplineBasisRow(i - 1))
        DrawTo2D(view, SumWeightedPoints(control.data(), count, row), true);
    DrawTo2D(view, end, true);
    break;
  }
  default:
    break;
  }
}

void DrawPanelCurves(Panel2D* panel) {
  platform::Canvas* canvas = NestCanvas();
  if (!panel || !canvas) return;
  canvas->SetPenMode(platform::PenMode::Copy);
  canvas->SetPenWidth(1);
  canvas->SetPenColor(InkColourOf(panel));
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    // Without an outer seam the outline curve coincides with the envelope, whose edge is painted
    // already.
    if (c->isOutline && c->outerSeam() == 0) continue;
    // A curve with text shows the text in place of its line.
    if (c->textStyle() && c->textStyle()->kind != 0 && c->text() && !c->text()->empty())
      DrawCurveText(&NestView, panel, c, *c->text());
    else
      DrawPanelCurve(&NestView, panel, c, platform::PenStyle::Solid, NestFastDrawing,
                     NestShowMarks);
  }
  for (Curve* c = panel->partnerList; c; c = c->next) {
    if (c->isOutline && c->outerSeam() == 0) continue;
    DrawPanelCurve(&NestView, panel, c, platform::PenStyle::Solid, NestFastDrawing, NestShowMarks);
  }
  canvas->SetPenStyle(platform::PenStyle::Solid);
}

void DrawPanelLabel(const Panel2D* panel, platform::Canvas& canvas, bool inverse) {
  if (!panel || panel->panelKind == TextPanel) return;
  std::string label = GetPanelLabel(panel);
  if (label.empty()) return;
  if (label[0] == '0') label[0] = ' ';
  IntPoint at = ToScreen(panel->labelPoint);
  int w = canvas.TextWidth(label);
  int h = canvas.TextHeight(label);
  int x = at.x - w / 2;
  int y = at.y - h / 2;
  uint32_t ink = inverse ? Black : InkColourOf(panel);
  canvas.SetFontColor(ink);
  if (inverse) {
    canvas.SetBackgroundColor(White);
    canvas.SetBackgroundMode(platform::BackgroundMode::Opaque);
  } else {
    canvas.SetBackgroundMode(platform::BackgroundMode::Transparent);
  }
  // The stroke text wants its height in sheet units, so the pixel height is divided by the scale:
  // 16 pixels at scale 4 give 4 units. The test for a scale above zero guards that division. The
  // copied view directs the text to the canvas passed in, which need not be the one in NestView.
  if (StrokeTextHook && std::fabs(NestView.a22) > 0) {
    ViewRec onCanvas = NestView;
    onCanvas.canvas = &canvas;
    uint32_t pen = canvas.PenColor();
    canvas.SetPenColor(ink);
    StrokeTextHook(&onCanvas, label, panel->labelPoint, h / std::fabs(NestView.a22), {1, 0});
    canvas.SetPenColor(pen);
  } else {
    canvas.TextOut(x, y, label);
  }
  if (OneMirror(panel)) {
    // The frame tells a mirrored panel at a glance.
    canvas.SetPenMode(platform::PenMode::Copy);
    canvas.SetPenStyle(platform::PenStyle::Solid);
    canvas.SetPenWidth(1);
    canvas.SetPenColor(!inverse && panel->selected ? White : Black);
    canvas.SetBrushStyle(platform::BrushStyle::Clear);
    canvas.Rectangle(x - 2, y - 2, x + w + 2, y + h + 2);
  }
  canvas.SetBackgroundMode(platform::BackgroundMode::Transparent);
}

// Places each character in a cell as wide as the text height, centred on the curve's polyline and
// shifted sideways by the style. Curves that are not lines, splines or basis-fit lines give no
// places, nor does empty text or a height below 0.001.
std::vector<GlyphPlace> LayoutCurveText(const Panel2D* panel, Curve* curve,
                                        const std::string& text) {
  std::vector<GlyphPlace> places;
  if (!panel || !curve || !curve->textStyle()) return places;
  const TextStyle& style = *curve->textStyle();
  double size = style.height;
  if (size < 0.001 || text.empty()) return places;
  Curve* lineForm = nullptr;
  const Curve* line = curve;
  if (curve->curveType == SplineCurveType || curve->curveType == BSplineCurveType) {
    // This line form is a temporary copy owned here. It is freed as soon as its points are in pts,
    // and line must not be used after that.
    lineForm = createLineCurve(curve, 0, false);
    if (!lineForm) return places;
    lineForm->next = lineForm->prev = nullptr;
    line = lineForm;
  } else if (curve->curveType != LineCurveType) {
    return places;
  }
  // The walk is made in panel coordinates, so that the text keeps its side of the line
  // however the panel lies; only the places are taken to the sheet.
  Point2D s, e, n;
  GetCurveEnds(line, s, e, n);
  std::vector<Point2D> pts;
  for (int32_t i = 0; i < line->line.count; ++i)
    pts.push_back(UVToPoint2D(line->line.points[i], s, e, n));
  KillCurvePtr(lineForm);
  if (pts.size() < 2) return places;
  // Reversing the points also reverses the direction of travel, so the same sideways shift then
  // falls on the other side of the curve.
  if (style.otherEnd) std::reverse(pts.begin(), pts.end());
  std::vector<double> at(pts.size(), 0);
  for (size_t i = 1; i < pts.size(); ++i)
    at[i] = at[i - 1] + Distance2D(pts[i - 1], pts[i]);
  double side = style.otherSide ? -1 : 1;
  // A single mirroring and the half turn of the style cancel each other, so the characters are
  // turned only when exactly one of them applies.
  bool turn = (style.rotate180 != 0) != OneMirror(panel);
  std::string shown = text.substr(0, MaxCurveText);
  size_t segment = 1;
  for (size_t k = 0; k < shown.size(); ++k) {
    // Cell centres: with height 10 and along 5 the characters sit at 10, 20, 30 and so on. The
    // distance only grows, which is why segment can carry over from one character to the next.
    double distance = style.along + size / 2 + k * size;
    // Past the end the last segment is carried on.
    while (segment + 1 < pts.size() && at[segment] < distance)
      ++segment;
    // Repeated points make segments of no length, which have no direction to set a character by.
    while (segment + 1 < pts.size() && at[segment] - at[segment - 1] <= 0)
      ++segment;
    Point2D a = pts[segment - 1];
    Point2D d = Direction2D(a, pts[segment]);
    // For points (0, 0), (12, 0), (12, 20) and distance 20 the second segment is used, 8 past its
    // start, which gives (12, 8). With across 3 and side 1 the centre then moves to (9, 8).
    Point2D onLine{a.x + d.x * (distance - at[segment - 1]),
                   a.y + d.y * (distance - at[segment - 1])};
    Point2D centre{onLine.x - d.y * style.across * side, onLine.y + d.x * style.across * side};
    Point2D ahead{centre.x + d.x, centre.y + d.y};
    GlyphPlace place;
    place.character = shown[k];
    place.centre = ToSheet(panel, centre);
    // The direction is measured between two points already on the sheet, so it includes the
    // panel's rotation and mirroring.
    place.direction = Direction2D(place.centre, ToSheet(panel, ahead));
    if (turn) Scale2D(place.direction, -1);
    places.push_back(place);
  }
  return places;
}

StrokeTextDrawer StrokeTextHook = nullptr;

void DrawCurveText(ViewRec* view, const Panel2D* panel, Curve* curve, const std::string& text) {
  if (!view || !view->canvas) return;
  std::vector<GlyphPlace> places = LayoutCurveText(panel, curve, text);
  if (places.empty()) return;
  platform::Canvas& canvas = *view->canvas;
  if (StrokeTextHook) {
    for (const GlyphPlace& g : places)
      StrokeTextHook(view, std::string(1, g.character), g.centre, curve->textStyle()->height,
                     g.direction);
    return;
  }
  // Upright glyphs of the canvas's font at the text's height, until the stroke font draws
  // them along the curve.
  double pixels = curve->textStyle()->height * std::fabs(view->a22);
  // Converts pixels to points at 96 pixels to the inch: 32 pixels become 24 points. At least 1 is
  // kept so that tiny text still has a valid size.
  int points = std::max(1, static_cast<int>(std::lround(pixels * 72 / 96)));
  platform::FontSpec font = canvas.Font();
  canvas.SetFontSize(points);
  canvas.SetFontColor(canvas.PenColor());
  canvas.SetBackgroundMode(platform::BackgroundMode::Transparent);
  for (const GlyphPlace& g : places) {
    IntPoint c;
    WorldToScreen(view, g.centre, c);
    std::string glyph(1, g.character);
    canvas.TextOut(c.x - canvas.TextWidth(glyph) / 2, c.y - canvas.TextHeight(glyph) / 2, glyph);
  }
  canvas.SetFont(font);
}

// Moves each of the three colour bytes by 40 towards the other half of its range: 255 becomes 215,
// 128 becomes 88, 127 becomes 167 and 0 becomes 40. No byte can overflow into its neighbour, and
// bits above the lower 24 are dropped.
uint32_t ShadeColour(uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int c = static_cast<int>((colour >> shift) & 0xFF);
    c = c >= 128 ? c - 40 : c + 40;
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

// Tests the panels from the lowest drawingOrder up, so the one painted on top is found first.
// Missing polygons are built on the way, even for panels outside the drawing area. When no panel
// is hit, the panel argument keeps its old value.
bool PanelAtPoint(const IntPoint& point, Panel2D*& panel) {
  std::vector<Panel2D*> panels;
  for (Panel2D* p = NestList; p; p = p->next)
    panels.push_back(p);
  std::stable_sort(panels.begin(), panels.end(), [](const Panel2D* a, const Panel2D* b) {
    return a->drawingOrder < b->drawingOrder;
  });
  for (Panel2D* p : panels) {
    if (!p->polygon) CalcPanel2DPolyPoints(p);
    if (PointInPolygon(point, p->polygon)) {
      panel = p;
      return true;
    }
  }
  return false;
}
