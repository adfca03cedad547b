/*
 * Does the arithmetic behind the scale dialog and applies the result to the panels. Measures and
 * captions come from a panel's envelope and area; ScaleFactors turns the direction and the two
 * entries into axis flags and one factor. ScaleSelectedPanels hands these to ScalePanel, which
 * scales the curves through scalePan, updates the envelopes and moves the panel back to its old
 * centre.
 */
#include "nesting/ScaleDialog.h"

#include <algorithm>
#include <cmath>

#include "core/CurveConvert.h"
#include "core/Messages.h"
#include "core/Units.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"

int32_t ScaleDirection = 0;

namespace {
constexpr double SquareFeetPerSquareMetre = 10.76391041670972231;
}

ScaleMeasures GetScaleMeasures(const Panel2D* panel) {
  ScaleMeasures m;
  if (!panel) return m;
  // The first point sets all four limits, since starting from zero would draw the origin into the
  // box. Without any points the extents stay 0.
  bool any = false;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  for (const Curve* c = panel->envelopeList; c; c = c->next) {
    const PointArrayHeader* a = CurvePoints(c);
    if (!a) continue;
    for (int32_t i = 0; i < a->count; ++i) {
      const Point2D& p = a->points[i];
      if (!any) {
        xMin = xMax = p.x;
        yMin = yMax = p.y;
        any = true;
        continue;
      }
      xMin = std::min(xMin, p.x);
      xMax = std::max(xMax, p.x);
      yMin = std::min(yMin, p.y);
      yMax = std::max(yMax, p.y);
    }
  }
  m.height = yMax - yMin;
  m.width = xMax - xMin;
  // From square millimetres: 1500000 becomes 1.5.
  m.area = panel->area / 1000000;
  return m;
}

bool IsImperialUnit(int unit) {
  return unit == 3 || unit == 4 || unit == 5;
}

double ScaleAreaInUnit(double squareMetres, int unit) {
  return IsImperialUnit(unit) ? squareMetres * SquareFeetPerSquareMetre : squareMetres;
}

std::string ScaleLengthCaption(const std::string& label, double mm, int unit, int decimals) {
  std::string text;
  LengthToStr(unit, decimals, 0, mm, text);
  return label + text;
}

std::string ScaleAreaCaption(double squareMetres, int unit) {
  if (IsImperialUnit(unit))
    return "area= " + RealToText(3, ScaleAreaInUnit(squareMetres, unit)) + " sqft";
  return "area= " + RealToText(4, squareMetres) + " sqm";
}

std::string ScaleRatioText(double upper, double lower) {
  return RealToText(1, upper * 100 / lower) + "%";
}

bool ScaleFactors(int direction, double upper, double lower, bool& horizontal, bool& vertical,
                  double& factor) {
  if (direction == 3) {
    horizontal = vertical = true;
    // Both axes get the factor, so the area changes by its square: entries 400 and 100 give the
    // square root of 4, a factor of 2, and four times the area.
    factor = std::sqrt(upper / lower);
  } else {
    horizontal = direction == 0 || direction == 2;
    vertical = direction == 1 || direction == 2;
    factor = upper / lower;
  }
  return std::isfinite(factor) && factor > 0;
}

void ScaleSelectedPanels(bool horizontal, bool vertical, double factor) {
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) ScalePanel(p, horizontal, vertical, factor);
}

void ScalePanel(Panel2D* panel, bool horizontal, bool vertical, double factor) {
  if (!panel) return;
  // Taken before scaling, because scalePan multiplies the coordinates about their origin and so
  // shifts the centre as well. If it goes from 500 to 620, the move below is -120; the box is read
  // again only after the envelopes were updated.
  const double cx = (panel->box.xMin + panel->box.xMax) / 2;
  const double cy = (panel->box.yMin + panel->box.yMax) / 2;
  if (panel->panelKind != TextPanel) scalePan(panel, horizontal, vertical, factor);
  UpdatePanelEnvelopes(panel, 0);
  MovePanel(panel, cx - (panel->box.xMin + panel->box.xMax) / 2,
            cy - (panel->box.yMin + panel->box.yMax) / 2);
  KeepPanelOnFabric(panel);
  SetNestModified();
}

void scalePan(Panel2D* panel, bool horizontal, bool vertical, double factor) {
  if (!panel) return;
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (horizontal) {
      c->startPoint.x *= factor;
      c->endPoint.x *= factor;
    }
    if (vertical) {
      c->startPoint.y *= factor;
      c->endPoint.y *= factor;
    }
    // A circle stays one only when both axes scale alike, so a stretch in one direction leaves the
    // radius alone.
    if (horizontal && vertical && c->curveType == CircleCurveType)
      c->setRadius(c->radius() * factor);
  }

  // Checks that the outline still closes, comparing each outline curve's end with the next start,
  // and the last one's with the first curve's start. The comparison is exact: equal points
  // multiplied by the same factor stay equal. A gap is reported, not repaired.
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    if (!c->isOutline) continue;
    if (c->next && c->next->isOutline) {
      const Point2D& s = c->next->startPoint;
      if (c->endPoint.x != s.x || c->endPoint.y != s.y) {
        ShowMsg("1 in scalePan");
        DebugWarn2("panelNo, length", panel->panelNumber,
                   std::hypot(c->endPoint.x - s.x, c->endPoint.y - s.y));
      }
    } else {
      const Point2D& s = panel->firstCurve->startPoint;
      if (c->endPoint.x != s.x || c->endPoint.y != s.y) ShowMsg("2 in scalePan");
    }
  }

  if (vertical) panel->heightRef *= factor;
  ApplyPanelLineEndConditions(panel);
}
