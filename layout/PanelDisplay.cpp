/*
 * Draws the design panels of a view as line work or as filled polygons, with their marks and
 * numbers. DrawAllPanels walks PanelLayout.panels and goes through the table's DrawPanelInView,
 * which for the sail leads to Saildrawpanel and its steps from the triangles to the marks. The
 * steps share the view's pen: a row that does not start with a move goes on from where the last
 * one stopped, and the line colour set by the triangle step serves the ends and seams after it, so
 * their order matters. Filling takes a separate path, through a screen polygon kept in each panel.
 */
#include "layout/PanelDisplay.h"

#include <cmath>
#include <string>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "platform/ui/Canvas.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

namespace {

// The top seam of a group's first panel stands out in the leech colour; marks start in the
// luff colour before each takes its own.
uint32_t HighlightColour() {
  return LeechColour.get();
}
uint32_t MarkColour() {
  return LuffColour.get();
}

void SetPen(ViewRec* view, uint32_t colour) {
  if (view->canvas) view->canvas->SetPenColor(colour);
}

void Pen(ViewRec* view, const Point3D& p, bool line, bool immediate = false) {
  if (immediate)
    ForceDrawTo3D(view, p, line);
  else
    DrawTo3D(view, p, line);
}

// A polyline through the row's points from a to b (either direction), starting with a move.
void RowLine(ViewRec* view, Panel3D* p, bool bottom, int a, int b, bool startWithMove) {
  // The exit test comes after the drawing, so a == b still handles its one point. With
  // startWithMove false the first point is joined to wherever the pen stands, which is how the
  // callers chain rows into one outline.
  int step = a <= b ? 1 : -1;
  for (int i = a;; i += step) {
    const Point3D& q = bottom ? BottomPt(p, i).surface.point : TopPt(p, i).surface.point;
    Pen(view, q, !(startWithMove && i == a));
    if (i == b) break;
  }
}

// Kind 0 is a cross put straight on the canvas, so it needs one. The other kinds handled here are
// pen steps: 1, 5, 8 and 10 move, while 2, 3, 6, 9 and 11 draw a line from the mark before, so the
// order of the marks in the list makes the figure.
void DrawMark(ViewRec* view, const PanelMark& m, bool immediate = false) {
  SetPen(view, m.colour);
  switch (m.kind) {
  case 0: {
    if (!view->canvas) break;
    IntPoint s;
    WorldToScreen3D(view, m.point, s);
    // The arms are a quarter of a digit's height, so the cross keeps its size on the screen
    // whatever the zoom.
    int h = view->canvas->TextHeight("0") / 4;
    view->canvas->MoveTo(s.x - h, s.y - h);
    view->canvas->LineTo(s.x + h + 1, s.y + h + 1);
    view->canvas->MoveTo(s.x - h, s.y + h);
    view->canvas->LineTo(s.x + h + 1, s.y - h - 1);
    break;
  }
  case 1:
  case 5:
  case 8:
  case 10:
    Pen(view, m.point, false, immediate);
    break;
  case 2:
  case 3:
  case 6:
  case 9:
  case 11:
    Pen(view, m.point, true, immediate);
    break;
  default:
    break;
  }
}

void DrawCurve(ViewRec* view, const DataPointList& list, bool immediate) {
  for (int i = 0; i < list.count; ++i) {
    if (immediate)
      ForceDrawTo3D(view, list.points[i].point, i > 0);
    else
      DrawTo3D(view, list.points[i].point, i > 0);
  }
}

} // namespace

void SailDrawPanelTriangles(ViewRec* view, Panel3D* p, uint32_t flags) {
  const int nt = p->topCount, nb = p->bottomCount;
  // Set before the flag is tested, because the outline steps that follow rely on this colour even
  // when no triangles are asked for.
  SetPen(view, LineColour.get());
  if (flags & PanelDrawTriangles) {
    int t = 1, b = 1;
    // Step 1 advances the bottom index and another value the top one; after each step the line
    // between the two current points is drawn. With 3 points in each row and the steps bottom,
    // top, bottom, top, the lines are t1-b2, t2-b2, t2-b3 and t3-b3.
    for (int k = 1; k <= MaxTriangleSteps && (t < nt || b < nb); ++k) {
      if (TriangleStep(p, k) == 1)
        ++b;
      else
        ++t;
      if (t > nt || b > nb) break;
      Pen(view, TopPt(p, t).surface.point, false);
      Pen(view, BottomPt(p, b).surface.point, true);
    }
  }
}

// The round points are stored from the top corner to the bottom one, so they are read backwards
// here, as the line climbs from bottom point 1. The top row then continues without a move.
void SailDrawLeftEnd(ViewRec* view, Panel3D* p) {
  Pen(view, BottomPt(p, 1).surface.point, false);
  if (p->leftRoundCount > 0) {
    if (!p->leftRound)
      ShowMsg("1 in drawpanel");
    else
      for (int i = p->leftRoundCount - 1; i >= 0; --i)
        Pen(view, p->leftRound[i].point, true);
  }
  RowLine(view, p, false, 1, p->topFirst, false);
}

void SailDrawTopSeam(ViewRec* view, Panel3D* p, uint32_t flags) {
  // u is 0 along the luff.
  const bool endAtLuff = TopPt(p, p->topLast).surface.u < 1e-4;
  if (!((p->kind == KindRadialHead || p->kind == KindVertical) && endAtLuff))
    DrawTopSeamRow(view, p, flags);
}

void DrawTopSeamRow(ViewRec* view, Panel3D* p, uint32_t flags) {
  if (flags & PanelDrawHighlightTop) SetPen(view, HighlightColour());
  RowLine(view, p, false, p->topFirst, p->topLast, true);
  // The line colour is put back because the bottom rows draw next without setting a colour.
  SetPen(view, LineColour.get());
}

void SailDrawBottomRows(ViewRec* view, Panel3D* p) {
  const int nb = p->bottomCount;
  const uint8_t code = Layout.layoutCode;
  // Layout code 2 is the one case in which a vertical panel shows the part of its bottom row
  // before bottomFirst.
  if (p->kind != KindRadialClew && !(p->kind == KindVertical && code != 2))
    RowLine(view, p, true, 1, p->bottomFirst, true);
  const bool bottomKindShown = HasBattens() || p->kind < KindVertical || p->kind > KindRadialClew;
  if (!p->bottomInherited && p->kind != KindRadialTack && bottomKindShown)
    RowLine(view, p, true, p->bottomFirst, p->bottomLast, true);
  if (p->subtype == 7) RowLine(view, p, true, nb, p->bottomLast, true);
}

void SailDrawRightEnd(ViewRec* view, Panel3D* p) {
  // The pen runs on from here without lifting. Without round points, the first joined point of the
  // bottom row makes the span across the end, from topCount to bottomCount; with them, the top row
  // past topEdgeEnd is left out.
  RowLine(view, p, false, p->topLast, p->topEdgeEnd, true);
  if (p->rightRoundCount == 0 || Layout.leechCurve.points.mode) {
    RowLine(view, p, false, p->topEdgeEnd, p->topCount, false);
    RowLine(view, p, true, p->bottomCount, p->bottomLast, false);
  } else if (!p->rightRound) {
    ShowMsg("2 in drawpanel");
  } else {
    for (int i = 0; i < p->rightRoundCount; ++i)
      Pen(view, p->rightRound[i].point, true);
    Pen(view, BottomPt(p, p->bottomLast).surface.point, true);
  }
}

void SailDrawPanelMarks(ViewRec* view, Panel3D* p, uint32_t flags) {
  if (flags & PanelDrawMarks) {
    SetPen(view, MarkColour());
    for (PanelMark* m = p->marks; m; m = m->next)
      DrawMark(view, *m);
  }
}

void Saildrawpanel(ViewRec* view, Panel3D* p, uint32_t flags) {
  if (!view || !p || !p->developed) return;
  SailDrawPanelTriangles(view, p, flags);
  const bool crossOrFan = p->kind == KindCrossCut || p->kind == KindFanCut;
  if (p->kind == KindRadialHead ||
      (crossOrFan && p->topFirst > 1 && !IsMitreLayout(Layout.layoutCode)))
    SailDrawLeftEnd(view, p);
  SailDrawTopSeam(view, p, flags);
  SailDrawBottomRows(view, p);
  // Without battens SailDrawInterfaces draws the leech curve instead.
  if ((crossOrFan || p->kind == KindTwist) && HasBattens()) SailDrawRightEnd(view, p);
  SailDrawPanelMarks(view, p, flags);
}

void SailDrawPanelInView(ViewRec* view, Panel3D* panel, uint32_t flags) {
  if (view) drawpanel(view, panel, flags);
}

// Puts the number in the wider part of the panel by comparing the flat heights a and b of its two
// ends. With a = 100, b = 40 gives 0.2, b = 150 gives 0.5 and b = 250 gives 0.8 of the way along;
// for a row from 1 to 11 these are the points 3, 6 and 9.
bool PanelNumberPlace(const Panel3D* p, Point3D& place) {
  if (!p || !p->developed) return false;
  double a = std::fabs(BottomPt(p, p->bottomFirst).flat.y - TopPt(p, p->topFirst).flat.y);
  double b = std::fabs(BottomPt(p, p->bottomLast).flat.y - TopPt(p, p->topLast).flat.y);
  double f = 2 * b < a ? 0.2 : (b <= 2 * a ? 0.5 : 0.8);
  auto index = [f](int first, int last) {
    int i = first + static_cast<int>(std::lround((last - first) * f));
    return std::clamp(i, std::min(first, last), std::max(first, last));
  };
  int bi = index(p->bottomFirst, p->bottomLast);
  int ti = index(p->topFirst, p->topLast);
  place = Interpolate3D(BottomPt(p, bi).surface.point, TopPt(p, ti).surface.point, 0.5);
  return true;
}

void SailDrawPanelNumber(ViewRec* view, Panel3D* p, uint32_t background) {
  Point3D place;
  if (!view || !view->canvas || !PanelNumberPlace(p, place)) return;
  platform::Canvas& c = *view->canvas;
  c.SetFontColor(LineColour.get());
  c.SetBrushColor(background);
  // Inverting the 24 colour bits sets the text off from its background: white 0xFFFFFF gives black
  // 0.
  c.SetFontColor(background ^ 0xFFFFFF);
  std::string text = std::to_string(p->number);
  IntPoint s;
  WorldToScreen3D(view, place, s);
  c.TextOut(s.x - c.TextWidth(text) / 2, s.y - c.TextHeight(text) / 2, text);
}

void DrawAllPanels(ViewRec* view, bool triangles, bool marksAndNumbers, bool highlightGroups) {
  if (!view) return;
  bool first = true;
  int32_t previousKey = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    uint32_t flags = 0;
    if (triangles) flags |= PanelDrawTriangles;
    if (marksAndNumbers) flags |= PanelDrawMarks;
    // A group is a run of neighbours with the same key, so panels of one group must stand together
    // in the list. The first flag is needed because a first panel with key 0 would otherwise match
    // the starting value.
    if (highlightGroups && (first || p->key != previousKey)) flags |= PanelDrawHighlightTop;
    // The program's own: the spinnaker's half panels come with their mirror images.
    DrawPanelInView(view, p, flags);
    if (marksAndNumbers && ShowPanelNumbers.get() && !view->displayList)
      DrawPanelNumber(view, p, WindowColour.get());
    previousKey = p->key;
    first = false;
  }
}

// Draws the marks of kinds 8 to 11 alone, through ForceDrawTo3D instead of DrawTo3D.
void DrawPanelMarks(ViewRec* view) {
  if (!view) return;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    for (PanelMark* m = p->marks; m; m = m->next)
      if (m->kind >= 8 && m->kind <= 11) DrawMark(view, *m, true);
}

void SailDrawDataCurve(ViewRec* view, bool immediate, const DataPointList& list) {
  if (!view) return;
  SetPen(view, LineColour.get());
  DrawCurve(view, list, immediate);
}

void SailDrawInterfaces(ViewRec* view) {
  if (!view) return;
  for (int i = 0; i < 4; ++i)
    DrawDataCurve(view, false, Layout.interfaces[i].points);
  if (!LayoutHasInterface5(Layout.layoutCode))
    DrawDataCurve(view, false, Layout.interfaces[4].points);
  DrawDataCurve(view, false, Layout.footCurve.points);
  DrawDataCurve(view, false, Layout.luffCurve.points);
  if (!HasBattens()) DrawDataCurve(view, false, Layout.leechCurve.points);
}

void DrawLayoutOutline(ViewRec* view) {
  if (!view) return;
  DrawDataCurve(view, false, Layout.leechCurve.points);
  SetPen(view, LineColour.get());
  Point3D a, b;
  // Without a foot curve the foot is a straight line between the surface's corners at v = 0; the
  // head at v = 1 is drawn the same way while there are no panels.
  if (Layout.footCurve.points.count == 0) {
    GetSurfacePoint(a, 0, 0);
    GetSurfacePoint(b, 1, 0);
    DrawTo3D(view, a, false);
    DrawTo3D(view, b, true);
  }
  if (!PanelLayout.panels) {
    GetSurfacePoint(a, 0, 1);
    GetSurfacePoint(b, 1, 1);
    DrawTo3D(view, a, false);
    DrawTo3D(view, b, true);
  }
  DrawInterfaces(view);
  DrawAllPanels(view, false, true, true);
}

// The ring takes the top row forwards, the bottom row backwards and the first top point again to
// close it. It holds screen coordinates, so it fits just the view and projection it was built
// with.
void BuildPanelPolygon(ViewRec* view, Panel3D* p, IntPolygon*& polygon) {
  KillPolygon(polygon);
  polygon = NewPolygon(p->bottomCount + p->topCount + p->leftRoundCount + 2);
  if (!polygon) return;
  IntPoint s;
  for (int i = 1; i <= p->topCount; ++i) {
    WorldToScreen3D(view, TopPt(p, i).surface.point, s);
    AddPolygonPoint(s, polygon);
  }
  for (int i = p->bottomCount; i >= 1; --i) {
    WorldToScreen3D(view, BottomPt(p, i).surface.point, s);
    AddPolygonPoint(s, polygon);
  }
  WorldToScreen3D(view, TopPt(p, 1).surface.point, s);
  AddPolygonPoint(s, polygon);
  ExtendPolygonBounds(polygon);
}

void SailFillPanel(ViewRec* view, Panel3D* p, IntPolygon*& polygon, uint32_t colour) {
  if (!view || !p) return;
  // A polygon already built is used as it is, so whoever changes the view or the panel has to drop
  // it first.
  if (!polygon) BuildPanelPolygon(view, p, polygon);
  if (!polygon || !view->canvas) return;
  FillPolygon(*view->canvas, polygon, colour);
  view->canvas->SetPenColor(0);
  DrawPolygonOutline(*view->canvas, polygon);
}

void FillAllPanels(ViewRec* view, bool numbers) {
  if (!view) return;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    FillPanel(view, p, p->screenPolygon, p->colour);
    if (numbers) DrawPanelNumber(view, p, p->colour);
  }
}
