#pragma once
// What the chord window and the sheeting dialog compute: the sheeting angle against the
// clew's distance from the centre line, the chord window's heights, its adjustment points
// and its drag rule.
#include <cstdint>
#include <string>

#include "core/Spline.h"
#include "core/maths.h"

// The foot chord in the sail plane, tack to clew.
double SheetingFootChord();
// The clew's distance from the centre line at the sheeting angle (degrees).
double FromCentreLine(double footChord, double angleDegrees);
// The angle (degrees) that puts the clew at `distance`; false (the angle left alone) when
// the foot chord is 1 mm or less.
bool SheetingAngleFor(double footChord, double distance, double& angleDegrees);

// Chord window heights: 21 steps of 5 % from the head (position 0) to the foot (20).
constexpr int ChordPositions = 20;
double ChordHeight(int position);
// "(100 - 5 x position)%"
std::string ChordHeightLabel(int position);
// Page Up (-1) and Page Down (+1); false when already at the end.
bool StepChordHeight(int& position, int step);

// The point a drag at height v changes: every point when the curve is constant (index 0),
// else the point within 0.2 of v. Without one the user is asked to add a point there; the
// drag starts only with the next press, so the answer is false either way.
bool PickAdjustmentPoint(SplineRec& curve, double v, int32_t& index);
// start + (delta / height) x gain, clamped.
double ChordDragValue(double start, double delta, double height, double gain, double lo, double hi);
// The new value at the picked point (index 0: the whole constant curve); false when it is
// the value the point has.
bool MoveAdjustmentPoint(SplineRec& curve, int32_t index, double value);

// The round display's edge laid flat: (distance along the edge, offset from its chord) of
// each point from the luff's or the leech's foot end, the leech's offsets already negated;
// "flattened" develops it with the whole sail, else a narrow strip along it.
// Developing needs the layout engine, which sits above the sail: it passes its routine in
// when it starts (nothing to show until then).
using RoundEdgeRoutine = int (*)(bool luff, bool flattened, Point2D* points, int capacity);
extern RoundEdgeRoutine RoundEdgeSource;
int RoundEdgePoints(bool luff, bool flattened, Point2D* points, int capacity);
// The labels' places at 1/4, 1/2, 3/4 and 7/8 of the edge's length: interpolated points.
struct RoundLabel {
  Point2D at;
};
void RoundLabelPoints(const Point2D* points, int n, RoundLabel labels[4]);
// "luff flattened", "leech fanned", ...
std::string RoundDisplayCaption(bool luff, bool flattened);

// The diagnostics' chord panel: a design panel along the chord at v, developed flat with the
// luff marked on it. Design panels belong to the layout engine, which passes its routine in
// when it starts (the button does nothing until then).
using ChordPanelRoutine = void (*)(double v);
extern ChordPanelRoutine ChordPanelSource;

// The windows.
bool RunMouldPrefDia();
bool RunSheetDia();
void ShowRoundDisplay(bool luff, double factor);
bool RunChordDia();

// The chord at one height: the unit section turned by the sheeting angle plus the twist,
// its depth and forward and aft sticks, and the values its labels show.
constexpr int MaxChordPoints = 43;
struct ChordPicture {
  int n = 0;
  Point2D section[MaxChordPoints]; // turned (and times the chord with showAll)
  double p = 0, d = 0, fd = 0, ad = 0;
  double angle = 0; // radians
  double chord = 0;
  double xf = 0, xa = 0; // the forward and aft sticks' chord fractions
  // Label values: depths and positions in percent, angles in degrees.
  double foreDepth = 0, midDepth = 0, aftDepth = 0;
  double foreAngle = 0, midAngle = 0, aftAngle = 0;
  double forePos = 0, midPos = 0, aftPos = 0;
};
void DrawChordPicture(ChordPicture& c, double v, int n, bool showAll);

// The eight handles of the section at v, in the order they are hit-tested; only those the
// options offer.
struct ChordHandle {
  int dragKind = 0;
  int slot = 0;
  Point2D at;             // turned section coordinates
  bool depthLike = false; // dragged by the upward movement
  double gain = 0, lo = 0, hi = 0;
  int pairedSlot = -1; // what a Ctrl-drag also moves
};
int ChordHandles(double v, ChordHandle handles[8]);
