#pragma once
// The generators that fill a sail with panels one fabric width at a time: cross-cut and
// fan-cut from the head down, twist seams between seams the user places, vertical-cut from
// the leech forward, and the cross-cut group between two radial groups. Each asks its
// dialog through LayoutDialogs and caps its loop, so damaged parameters end in a message.
#include <cstdint>
#include <functional>

#include "layout/DesignPanel.h"

struct TwistDialogInput;

// The most panels one generator run makes before it gives up with a message.
constexpr int MaxGeneratedPanels = 400;
// "<generator>: stopped after 400 panels".
void CapMessage(const char* generator);

// The turnovers of one of the sail's edges onto a panel's outer and inner allowance (-1: no
// inner one).
enum TurnoverEdge { EdgeLuff, EdgeLeech, EdgeFoot, EdgeHead };
void Turnover(Panel3D* p, TurnoverEdge edge, int outer, int inner);

// The seams above the reference seam: the group's count and the 3-D distance from the head
// to the luff end of the highest seam. False with "head seam intersects headboard".
bool HeadSeam(PanelGroupRec& group, double referenceSeam, double& luffDistance);

// False asks for the dialog again (a geometric failure, with its message); true when done or
// cancelled. withShelfFoot returns the group's shelf-foot setting.
bool GetCross(uint8_t& withShelfFoot, bool mitre);
void MakeVerticalPanels();
// The current panel's bottom row laid on the interface: its ends on the interface's ends, the
// inner points on its points when it has as many as the row, else at even shares of its
// length ("1 in getTopCross" when a share cannot be walked).
void getTopCross(InterfaceCurve& curve);
// The cross-cut middle group (subtype 0, key 1) through its dialog, and on OK what it
// replaces gone: its cross-cut and fan panels, the corner panels of key 1 and interface 5.
// False when cancelled or refused; `existed` tells whether the group had panels before.
bool OpenCrossMidGroup(bool squareFromLuff, PanelGroupRec*& group, bool& existed);
// Between interface 1 and the foot; its last top row becomes interface 2. False when
// cancelled or when no panel was made.
bool MakeCrossMidGroup(bool squareFromLuff, double seamAbove);
// The dialog's "# of panels": a whole number 1 to 80.
bool CrossMidCountAccepted(double count);

// The twist seams dialog's list operations.
void OrderAllSeams();
void DeleteTwistSeam(TwistSeam* seam);
TwistSeam* AddTwistSeamAfter(TwistSeam* current);
void SpaceTwistSeamsEvenly();
// Every seam but the head node goes; one seam per batten from the top batten down, `offset`
// mm below it.
void PlaceSeamsAtBattens(double offset);
// Where a seam's ends lie: its fractions of the usable lengths along the luff and leech
// curves from the tack and the clew, or of the straight lines between each curve's ends when
// the walk fails.
void TwistSeamEnds(const TwistSeam& seam, double luffLength, double leechLength,
                   SurfacePoint& luffEnd, SurfacePoint& leechEnd);
// The seam whose drawn segment lies nearest to the click; `ends` maps a seam to its screen
// segment.
TwistSeam*
NearestTwistSeam(IntPoint click,
                 const std::function<void(const TwistSeam&, IntPoint&, IntPoint&)>& ends);
// The range of the dialog's leech edit, as fractions.
constexpr double MinTwistLeechFraction = -0.5;
bool TwistLeechFractionAccepted(double fraction);

// The twist-seam generator's steps, which each program's version composes.
// The newest cross-cut (or fan) panel, from whose top row the twist panels go on.
Panel3D* LowestCrossPanel();
// The window's input: the luff and leech edge lines up to the lowest cross-cut panel's top
// row and their lengths; false when an edge has fewer than 2 points.
bool TwistEdgeInput(const Panel3D* lowest, TwistDialogInput& in);
// The Twist seams window on the seam list; on OK the old twist-seam panels go. False on
// Cancel.
bool RunTwistWindow(const TwistDialogInput& in);
// A new twist-seam panel of the group for the seam, in its orientation, with the turnovers of
// the luff, the leech and (the first panel) the head.
Panel3D* NewTwistPanel(PanelGroupRec& group, const TwistSeam& seam, const Panel3D* previous,
                       int entries);
// Where the seam below a panel meets the luff and the leech ("1 in getTwistseam", "2 in
// getTwistseam" when it cannot be placed); without one, the edges' first points.
void TwistSeamCorners(const TwistSeam* lower, const TwistDialogInput& in, SurfacePoint& a,
                      SurfacePoint& b);
// A new panel's rows of `points`: its bottom row the previous panel's top row, or along the
// head for the first.
void TwistRows(Panel3D* p, const Panel3D* previous, int points);

// The sail program's version of the twist-seam pass (reached through the variants table).
void SailgetTwistseam(uint8_t finishAtFoot, uint8_t withShelfFoot);
