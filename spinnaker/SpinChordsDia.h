#pragma once
// The spinnaker's "chords" window: the three section shapes (head, mid and foot), each drawn
// as its full symmetric section with its chord and depth, typed in percent, and fitted to a
// wanted depth by scaling the two outer radii together.
#include <cstdint>
#include <string>

#include "core/Globals.h"

namespace platform {
class Canvas;
}
struct ChordShape;
struct SpinnakerRecord;
struct ViewRec;

enum ChordSection : int { ChordFoot = 0, ChordMid = 1, ChordHead = 2 };

// The depth of the section last built, over its chord; kept between runs.
extern double ChordDepth;

ChordShape& ChordShapeOf(SpinnakerRecord& r, int section);
// The angle (radians) through which the half section turns from the centre to the edge: half
// the foot entry at the foot, the model's head turning angle for the head and mid sections.
double ChordTurnAngle(int section);
// The height of the centre above the chord through the edges, over the chord's length.
double ChordSectionDepth(const ChordShape& shape, double turn);
// Into the view's display list (which it renews): the section with its chord and depth lines
// and its two arc boundaries, mirrored to the full width, in the units of a half girth of 1
// with the chord line at y = 0. Sets ChordDepth.
void BuildChordSection(ViewRec* view, const ChordShape& shape, double turn);
// The next section towards the head (up) or the foot; false at the end, where it stays.
bool StepChordShape(int& section, bool up);
// The section a click in the sketch chooses, by its height in pixels from the sketch's bottom.
int ChordSectionAtSketchHeight(int h);

// Percent limits of the length fields.
double ChordL1Max(const SpinnakerRecord& r, const ChordShape& shape);
double ChordL2Max(const ChordShape& shape);

enum class ChordDepthFit : uint8_t { Reached, TooSmall, TooLarge };
// The secant search on R2 (R3 keeps its ratio to R2) for the depth `target`: at most 10
// steps, R2 kept within 1 % to 200 %. A depth the radii cannot reach ends at a limit; a depth
// that no longer changes with R2 stops the search where it is, reported by the limit the
// target lies nearer to.
ChordDepthFit FitChordDepth(ChordShape& shape, double turn, double target);
std::string ChordDepthFitMessage(ChordDepthFit fit);
// The Depth button: asks "% Depth" (1 to 100, from the last depth), fits and reports a limit.
// False when the question was cancelled.
bool AskChordDepth(ChordShape& shape, double turn);

// The height sketch of the sail with the marker of `section`, in the sketch rectangle.
void DrawHeightSketch(platform::Canvas& canvas, const IntRect& sketch, int section);
// The marker alone, yellow or (erase) in the background colour.
void DrawSketchMarker(platform::Canvas& canvas, const IntRect& sketch, int section, bool erase);

// True on OK; Cancel puts back the whole record as it was when the window opened.
bool RunSpinChordsDia();
