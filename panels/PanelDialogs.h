#pragma once
// The small dialogs that ask for the values of the nesting window's panel commands (fabric
// width, rotation, position, new shapes), and the panel the new-shape dialog describes.
#include "core/Panel2D.h"
#include "core/PrefNesting.h"
#include "core/maths.h"

// The new-shape dialog's tab when it last closed: 0 rectangle, 1 circle.
constexpr int RectangleTab = 0;
constexpr int CircleTab = 1;
extern int NewShapeTab;

// The rotate dialog's "Only for nesting", kept between runs.
extern bool RotateOnlyForNesting;

// Runs the fabric width dialog (nothing for an empty nest); OK replaces the fabric width of
// the fabric settings and writes the fabric file. A save that failed has said why and the
// dialog comes back; Cancel then keeps the width the file holds.
void AskFabricWidth(double largest, double nesting);
// True on OK with the angle in degrees (-360..360).
bool AskRotateAngle(double& angle);
// True on OK with the shift that moves the box to the position entered.
bool AskPanelPosition(Point2D& shift, const RealRect& box);
// The highest Y the position dialog accepts for a panel of that box: the panel's top stays
// on the fabric.
double PanelPositionYLimit(const RealRect& box);
// Runs the new-shape dialog at the mouse. True on OK with the values stored; `replace` is
// its "replace current panels" box (offered only when the nest has panels; hidden for this
// run when not `offerReplace`).
bool RunNewShapeDialog(bool& replace, bool offerReplace = true);

// Builds the panel the new-shape values describe, appends it to the nest with a new panel
// number, 10 mm after the end of the nest, selected; returns it (also in `panel`). The
// caller updates its envelopes.
Panel2D* AddNewShapePanels(Panel2D*& panel);
