/*
 * Turns the stored new-shape values into a panel of the nest: its outline first, then the cut
 * lines that split a rectangle into pieces. The nest is measured before the panel joins it, so the
 * panel never affects its own place. The position dialog takes its Y limit from here too.
 */
#include "panels/PanelDialogs.h"

#include <algorithm>
#include <cstdlib>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "panels/NestList.h"

int NewShapeTab = CircleTab;
bool RotateOnlyForNesting = false;

double PanelPositionYLimit(const RealRect& box) {
  return FabricWidth.get() - (box.yMax - box.yMin);
}

namespace {

Curve* AppendCutLine(Panel2D* panel, Curve* last, const Point2D& a, const Point2D& b) {
  Curve* line = NewStraightLineCurve(a, b);
  if (!line) OutOfRam();
  line->isOutline = 0;
  line->penStyle = PenCut;
  if (last)
    InsertCurveAfter(line, last);
  else
    panel->firstCurve = line;
  return line;
}

// A count of 0 means one piece, in the stored value too.
int CountOf(const prefs::SmallIntField& field) {
  if (field.get() == 0) field.set(1);
  return field.get();
}

} // namespace

Panel2D* AddNewShapePanels(Panel2D*& panel) {
  double xMin = 0;
  double xMax = 0;
  GetNestLengthExtents(xMin, xMax);
  const double x0 = std::max(xMax, 100.0);

  panel = NewPanel2D();
  if (!panel) OutOfRam();
  AddPanelToList(panel, true);

  if (NewShapeTab == CircleTab) {
    MakeShapeCurves(panel, 1, NewShapeRadius.get(), 0);
  } else {
    // A positive count repeats the entered size and a negative one divides it. With X 200, a count
    // of 3 gives a length of 600 cut at 200 and 400; -4 keeps 200 and cuts at 50, 100 and 150.
    const int xCount = CountOf(NewShapeXCount);
    const int yCount = CountOf(NewShapeYCount);
    const double length = NewShapeX.get() * (xCount > 0 ? xCount : 1);
    const double height = NewShapeY.get() * (yCount > 0 ? yCount : 1);
    MakeShapeCurves(panel, 0, length, height);
    Curve* last = findLastCurve(panel->firstCurve);
    for (int k = 1; k < std::abs(yCount); ++k) {
      double y = k * height / std::abs(yCount);
      last = AppendCutLine(panel, last, {0, y}, {length, y});
    }
    for (int k = 1; k < std::abs(xCount); ++k) {
      double x = k * length / std::abs(xCount);
      last = AppendCutLine(panel, last, {x, 0}, {x, height});
    }
  }
  const double seam = NewShapeSeam.get();
  // Ends at the first cut line, whose isOutline is 0, so cut lines get no seam here.
  for (Curve* c = panel->firstCurve; c && c->isOutline == 1; c = c->next)
    c->setOuterSeam(seam);
  panel->origin.x = x0 + 10;
  panel->selected = 1;
  return panel;
}
