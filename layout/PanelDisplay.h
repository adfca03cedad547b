#pragma once
// Drawing the design panels in a view: the seams and ends of every developed panel through
// its 3-D points, the triangulation, the marks, the numbers, the interface curves, and the
// panels filled in their colours. Everything goes through the view's pen (recorded in its
// display list when it has one) and its canvas.
#include <cstdint>

#include "core/Polygons.h"
#include "core/View.h"
#include "layout/DesignPanel.h"

// What drawpanel draws besides the outline.
constexpr uint32_t PanelDrawTriangles = 1;
constexpr uint32_t PanelDrawHighlightTop = 2;
constexpr uint32_t PanelDrawMarks = 4;

void DrawAllPanels(ViewRec* view, bool triangles, bool marksAndNumbers, bool highlightGroups);
void DrawPanelMarks(ViewRec* view);
void DrawLayoutOutline(ViewRec* view);
// The 3-D point the panel's number is centred on; false for a panel not developed.
bool PanelNumberPlace(const Panel3D* panel, Point3D& place);
void BuildPanelPolygon(ViewRec* view, Panel3D* panel, IntPolygon*& polygon);
void FillAllPanels(ViewRec* view, bool numbers);

// The steps of the sail program's drawpanel, so that another program's version composes
// them: the triangulation (with the line colour set), the left end (bottom point 1, the left
// end-round points, the top row to its first index), the top seam (left out for vertical and
// radial-head panels ending at the luff; highlighted when asked), the bottom rows, the right
// end (the top row to the end of its active range, then the right end-round points down to
// the last bottom point or, without them, the rest of the top row) and the marks.
void SailDrawPanelTriangles(ViewRec* view, Panel3D* panel, uint32_t flags);
void SailDrawLeftEnd(ViewRec* view, Panel3D* panel);
void SailDrawTopSeam(ViewRec* view, Panel3D* panel, uint32_t flags);
// The top seam whatever the panel's kind and where its row ends.
void DrawTopSeamRow(ViewRec* view, Panel3D* panel, uint32_t flags);
void SailDrawBottomRows(ViewRec* view, Panel3D* panel);
void SailDrawRightEnd(ViewRec* view, Panel3D* panel);
void SailDrawPanelMarks(ViewRec* view, Panel3D* panel, uint32_t flags);

// The sail program's versions of the shared routines (reached through the variants table).
void Saildrawpanel(ViewRec* view, Panel3D* panel, uint32_t flags);
void SailDrawPanelInView(ViewRec* view, Panel3D* panel, uint32_t flags);
void SailDrawPanelNumber(ViewRec* view, Panel3D* panel, uint32_t background);
void SailDrawDataCurve(ViewRec* view, bool immediate, const DataPointList& list);
void SailDrawInterfaces(ViewRec* view);
void SailFillPanel(ViewRec* view, Panel3D* panel, IntPolygon*& polygon, uint32_t colour);
