#pragma once
// The spinnaker's versions of the shared panel drawing (layout/PanelDisplay.h), the
// inflexion removal and the triangle walk of the panel lines, reached through the variants
// table. A cross-cut panel is laid full width (spinnaker/SpinReflect.h); every other design
// panel is a half panel, drawn, filled and numbered a second time mirrored about the centre
// line (x -> -x). A view that records into a display list gets the mirror from
// AddMirroredDisplayPoints instead.
#include <cstdint>

#include "core/Polygons.h"
#include "core/View.h"
#include "layout/DesignPanel.h"

struct PanelLineItems;

void Spindrawpanel(ViewRec* view, Panel3D* panel, uint32_t flags);
void SpinDrawPanelInView(ViewRec* view, Panel3D* panel, uint32_t flags);
// The marks of every panel (the patch plies among them), a half panel's on both halves.
void SpinDrawAllPanelMarks(ViewRec* view);
void SpinDrawPanelNumber(ViewRec* view, Panel3D* panel, uint32_t background);
void SpinDrawDataCurve(ViewRec* view, bool immediate, const DataPointList& list);
void SpinDrawInterfaces(ViewRec* view);
void SpinRemoveInflexions(Panel3D* panel);
void SpinFillPanel(ViewRec* view, Panel3D* panel, IntPolygon*& polygon, uint32_t colour);
// The polygon's screen x mirrored about the screen x of the world origin.
void MirrorPolygonX(const ViewRec* view, IntPolygon* polygon);
bool SpinLocatePointsInPanel(Panel3D* panel, PanelLineItems* items);
