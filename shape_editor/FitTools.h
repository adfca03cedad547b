#pragma once
// Whole-shape tools of the shaping window: flipping, reflecting about a straight side,
// changing a round, the closed-contour test, and the developer menu's area, wave, blue
// panel and value boxes.
#include <string>

#include "core/Panel2D.h"

void FlipCurves(bool horizontal);
// Mirrors the panel about the current curve, a straight vertical or horizontal line; true
// when a reflection was made.
bool Reflect();
// A copy mirrored about the line (in x about its start when vertical, else in y) and reversed.
Curve* MirrorCurveAbout(const Curve* curve, const Curve* line, bool vertical);
// Start and end swap with the end flags; the shape stays where it was.
void ReverseCurve(Curve* curve);
// The last curve of the closed contour from `start` (nil when open); a clockwise contour is
// reversed, and the contour's run is moved together in the list.
Curve* TestClosed(Panel2D* panel, Curve* start);
void MoveLinks(Panel2D* panel, Curve* curve, Curve*& run);
void ChangeRound();
// The group area box's text for the selected curves of one contour (empty when none).
std::string GroupAreaText(std::string* centroid = nullptr);
// The current curve replaced by a wave of that period.
void WaveCurve(double period);
void SelectedToBluePanel();
// The developer joins: the first remembers the current closed contour; the second turns and
// moves it onto the current closed contour along the current curve and joins the two there.
bool JoinFirst();
// The developer smooth: the outline's line curves (a blue panel's internal ones) as one run
// of points, reduced to lines and arcs, rebuilt as line curves that each turn one way.
bool SmoothPanel();
bool JoinSecond();

namespace fit {
void flipPanelHClick();
void FlipPanelVertClick();
void ChangeRoundClick();
void grouparea1Click();
void wave1Click();
void N11Click();
void countselected1Click();
void smooth1Click();
void N1Join1Click();
void N2join1Click();
} // namespace fit
