#pragma once
// Commands of the shaping window on whole curves and on the panel: duplicate, cut and delete,
// copy and paste of curves and of seam widths, grouping into contours, scale, rotate, the
// seam options, blue panels, new panels and the cell development. Each works on the current
// panel and ends with a snapshot and a redraw.
#include <vector>

#include "core/Globals.h"
#include "core/Panel2D.h"

// The selected curves when more than one internal curve is selected, else the current
// curve's contour.
std::vector<Curve*> CommandCurves();

struct CurveClipboardRec {
  Curve* curves = nullptr; // copies, owned
  RealRect box;
  Curve* current = nullptr; // the copy of the curve current when copying
};
extern CurveClipboardRec CurveClipboard;
void EmptyCurveClipboard();

// The seam widths of one side and its end styles (the 24-byte nick block), when it had them.
struct SeamClipboardRec {
  double outer = 0, inner = 0;
  bool hasEndStyle = false;
  NickBlock endStyle;
  bool valid = false;
};
extern SeamClipboardRec SeamClipboard;

void DuplicateCurves();
void DuplClick();
// Cut: copy (panel mode, internal current curve) and delete; the Delete key and "Cut single"
// delete without copying, "Cut single" only the current curve.
void DeleteCommand(bool copyFirst, bool single);
bool DeleteSelectedCurves();
bool DeleteCurrentCurve();
void CopyCurves();
// The pasted curves follow the mouse from (x, y) until the next click drops them.
void PasteCurves(int x, int y);
void CopySeamWidths();
void PasteSeamWidths();

void GroupSelected();
void UngroupSelected();
void GroupIfConnected();
void PartialGroup();
void PartialToFullGroup();

void ScaleCurves(double factor);
// The centre of the box around the selected curves (around the outline with an outline side
// current).
Point2D SelectionCentre();
// Turns both ends of the whole panel (outline side current) or of the selected curves.
void RotateCurves(double angleDeg, const Point2D& centre);

void CopySeamWidthsToAllSides();
void MoveSidesToSeamLine(bool outward);
void MakeBluePanel(Panel2D* panel);

// A panel made in the window becomes current like one made by New panel.
void AdoptNewPanel(Panel2D* panel);
// The two lifted edges developed flat into a new panel; false with a message when the
// current panel cannot be developed.
bool DevelopCells(double cellWidth, double lineLength);

namespace fit {
void ScalePanelClick();
void rotatePanelClick();
void ReflectpanelClick();
void OptionsClick();
void BluePanel1Click();
void New1Click();
void VazoClick();
} // namespace fit
