#pragma once
// The interfaces of a layout: the seam lines across the sail where two groups of panels meet.
// Where each runs is kept in its settings record (sail/LayoutState.h); these routines run
// the dialog that sets it, delete the panels that depend on it and build its curve as a seam
// line between its two ends. Also the choices the dialogs make from the mouse (the seam point
// of the upper group, the panel at the base of the head panels) and the pictures they draw.
#include <cstdint>

#include "core/Globals.h"
#include "layout/DesignPanel.h"

struct EdgeDivisionTable;
struct ViewRec;
namespace platform {
class Canvas;
}

// 1 to 4 for the horizontal interfaces' records, 5 for the vertical one, 0 for a record that
// is not the layout's.
int InterfaceNumber(const InterfaceSettings& settings);
// The panels built on horizontal interface 1 to 4; false (and nothing deleted) for another.
bool DeleteInterfacePanels(int interfaceNumber);
// The seam width goes to one side of the interface, nothing to the other: "above" is the
// vertical interface's tack side.
void InterfaceSeams(const InterfaceSettings& settings, double& below, double& above);

// The two ends of a horizontal interface; the lengths are measured from the head along the
// luff and leech curves' walks.
void GetLeftRightUVPt(bool squareFromLuff, bool squareFromLeech, SurfacePoint& luffEnd,
                      SurfacePoint& leechEnd, double luffLength, double leechLength);
bool interH(const InterfaceCurve* olderCurve, const InterfaceCurve* lowerCurve,
            InterfaceCurve& curve, double& seamBelow, double& seamAbove,
            InterfaceSettings& settings);
bool GetVInterface(InterfaceCurve& upperCurve, const EdgeDivisionTable* divisionTable,
                   double& seamTack, double& seamClew);
// What OK in the two dialogs builds from the settings: the dependent panels deleted and the
// curve laid.
void BuildHorizInterface(InterfaceCurve& curve, const InterfaceSettings& settings);
void BuildVertInterface(InterfaceCurve& upperCurve, const EdgeDivisionTable* divisionTable);

// The 1-based division point the vertical interface's upper end snaps to: never the first
// or the last.
int SeamPointIndex(int count, double fraction);
// The division point nearest to the mouse among `points` (screen positions, in order) as a
// fraction; false when it is the first point or the fraction did not change.
bool PickSeamPoint(const IntPoint* points, int count, IntPoint mouse, double& fraction);

// The "base of head panels" choice: cross-cut, fan and twist panels whose bottom seam meets
// the luff more than 5 % of the head's height below it.
bool IsClearOfHead(const Panel3D* panel);
double LuffHeightFraction(const Panel3D* panel);
Panel3D* NearestCrossPanel(double fraction);
// The eligible panel whose bottom seam lies nearest to the click; nil when none is.
Panel3D* PickCrossPanel(const ViewRec* view, IntPoint click);

// The pictures of the dialogs. The view is set to show the sail in a w x h picture.
void InterfacePictureView(platform::Canvas* canvas, int w, int h, ViewRec& view);
// The older and the lower interface (either may be nil) are drawn with the outline.
void DrawHorizInterPicture(platform::Canvas& canvas, int w, int h,
                           const InterfaceSettings& settings, double luffLength, double leechLength,
                           const InterfaceCurve* older, const InterfaceCurve* lower);
void DrawVertInterPicture(platform::Canvas& canvas, int w, int h, const InterfaceSettings& settings,
                          InterfaceCurve& upper, const EdgeDivisionTable* table, double upperLength,
                          double footLength);
// The screen positions of the division points in the vertical dialog's picture.
int DivisionScreenPoints(const EdgeDivisionTable* table, const ViewRec& view, IntPoint* points,
                         int capacity);
void DrawHorizCrossPicture(platform::Canvas& canvas, int w, int h, const Panel3D* selected);

// The dialogs (layout/InterfaceForms.cpp). Each works on a copy and writes it back on OK
// only; true on OK.
bool RunHorizInterDia(const InterfaceCurve* olderCurve, const InterfaceCurve* lowerCurve,
                      InterfaceSettings& settings, double luffLength, double leechLength);
bool RunVertInterDia(InterfaceCurve& upperCurve, InterfaceCurve& footCurve,
                     const EdgeDivisionTable* divisionTable, InterfaceSettings& settings,
                     double footLength, double upperLength);
bool RunHorizCrossDia(InterfaceSettings& settings, Panel3D*& nextPanel);
bool RunMitreDia();
