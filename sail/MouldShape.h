#pragma once
// The mould shaping window's logic: one mould curve at a time, picked by its curve code
// (7 to 21), edited as a profile graph through the curve-profile editor; the depth and twist
// graphs also show what the curve does to the sail, from sections sampled at 41 heights.
// The editor changes the sail's curves in place and keeps a copy of all 17 and of shelfFoot
// for Cancel. The window calls these from its events.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Spline.h"
#include "core/View.h"
#include "core/maths.h"
#include "platform/ui/Canvas.h"
#include "sail/SailModel.h"

constexpr int FirstShapeCode = 7;
constexpr int LastShapeCode = 21;
constexpr int ShapeSampleCount = 41;

// The slot of the curve a code edits (a jib's code 11 and 13 edit the forestay sag); -1
// for a code without a curve.
int ShapeCurveSlot(int code);
// The codes this sail and the preferences offer; index by code.
struct OfferedCodes {
  bool code[LastShapeCode + 1] = {};
};
OfferedCodes OfferedShapeCodes();
// The code itself when offered, else 7.
int OfferedShapeCode(int code);
// The icon hint of a code for this sail ("" for none).
std::string ShapeCodeHint(int code);

// The length x runs over: the luff, or the leech, foot or gaff.
double ShapeXReference(int code);
// What y is entered as a share of at x (twist: 0, entered in degrees).
double ShapeYReference(int code, double x);
// The accepted entry in percent of the reference (twist: degrees).
void ShapeYRange(int code, double& lo, double& hi);
// Whether point `index` (1-based) of `count` may take a new value: the ends of bend, hollow
// and round curves stay where they are, twist keeps only its first.
bool ShapeYEditable(int code, int index, int count);

// Which sampled quantities are due for recomputing.
constexpr uint8_t UpdDepthPos = 1;
constexpr uint8_t UpdDepth = 2;
constexpr uint8_t UpdTwist = 4;
constexpr uint8_t UpdEdges = 8; // luff and leech points
constexpr uint8_t UpdChord = 16;
constexpr uint8_t UpdDepthResult = 32;
constexpr uint8_t UpdTwistResult = 64;
constexpr uint8_t UpdEverything = 127;
// What a change of the code's curve can alter.
uint8_t ShapeUpdateFlags(int code);

struct ShapeSample {
  double v = 0;
  double depthPos = 0;
  double depth = 0; // depth ratio
  double sinTwist = 0, cosTwist = 1;
  Point3D luff;
  LuffLean lean; // of a jib's luff point
  Point2D leech;
  double chord = 0;
  Point2D depthResult; // (v, z of the point of greatest depth / luff)
  Point2D twistResult; // (v, z of the leech point / luff)
};
struct ShapeSamples {
  ShapeSample s[ShapeSampleCount];
  uint8_t update = UpdEverything;
  // The leans of the luff points hold for every curve but the depth curve: since the luff
  // and leech points were taken, only the depth and twist curves changed, so that the
  // depth curve's flags move the luff points by their leans alone.
  bool leansHeld = false;
};
// Marks what a change of the code's curve can alter.
void MarkShapeUpdate(ShapeSamples& samples, int code);
// The heights of the code's graph (codes 7 and 9; others take those of code 9).
double ShapeSampleHeight(int code, int i);
// Recomputes what is due at the code's heights (everything, without `useFlags`) and
// clears the flags of what it computed.
void SampleShapeSections(ShapeSamples& samples, int code, bool useFlags);

// The foot of the shortest line from the origin to the polyline: on its first segment that
// turns away from the origin (the perpendicular's foot, or the segment's start when it
// already leads away); the last point when none does.
Point2D NearestFromOrigin(const Point2D* line, int n);

struct MouldBackup {
  SplineRec curves[MouldCurveCount];
  uint8_t shelfFoot = 0;
  bool held = false;
};
void BackupMould(MouldBackup& b);
// Puts the copy back (the edited curves are freed) and empties it.
void RestoreMould(MouldBackup& b);
void FreeMouldBackup(MouldBackup& b);

// The messages of the curves outside the range the surface can be built with; empty when
// the mould may be kept.
std::vector<std::string> MouldRangeProblems();

// Code 13: the section arc lengths at the depth curve's points, and the depth ratios that
// give them back under the current mast bend.
std::vector<double> DepthPointArcLengths();
void DepthFromArcLengths(const std::vector<double>& lengths);

enum ShapeGuide : int32_t { GuideNone = 0, GuideAdd = 1, GuideZeroLine = 2, GuideXStrip = 10 };

struct MouldShapeEditorState {
  int code = 11;
  platform::Canvas* canvas = nullptr;
  IntRect graphArea;
  IntRect stripArea;
  ViewRec graph;
  int32_t guideState = GuideNone;
  bool dragging = false;
  bool scaleCheck = false;
  bool move2D = false;
  bool girthsUsed = false;
  bool useUpdateFlags = true;
  IntPoint dragOffset;
  // Where the XOR guide line was last drawn (drawing it there again takes it away).
  bool guideShown = false;
  IntPoint guideAt;
  double xReference = 1;
  ShapeSamples samples;
  // The edited curve's last elimination: a drag that moves a value refits by substitution.
  SplineFitMemo fitMemo;
  MouldBackup backup;
  std::vector<double> arcLengths; // code 13 only
};
extern MouldShapeEditorState ShapeEd;

// Opening: the code from the preferences, the backup, every sample computed. Close: OK
// keeps the curves (code 13 derives the depth first) and marks the sail modified; Cancel
// puts the backup back. Both store the code. Returns the window's result.
void OpenMouldShapeEditor(platform::Canvas* canvas, const IntRect& graph, const IntRect& strip);
bool CloseMouldShapeEditor(bool ok);
void SelectCurve(int code);
void ApplyCurveView();
// The code's update flags, refit, graph and result lines.
void RedrawShape();
// The stored scale and zero line of the current code.
Point3D& ShapeGraphSettings(int code);
void SetShapeScale(int position);

// The mouse in the graph; Down answers whether a drag began.
bool ShapeMouseDown(const IntPoint& p);
void ShapeMouseMove(const IntPoint& p);
void ShapeMouseUp(const IntPoint& p);
// The typed value of the selected point in the entry's unit (percent or length, twist
// degrees); false when refused.
bool ShapeTypeY(double entry);
// The selected point's value as its entry shows it.
double ShapeEntryY();
void StartAddGuide();
// The guide of the current guide state follows the mouse: a vertical line for adding a point
// and for the x strip, a horizontal one for the zero line, across the whole graph in aqua by
// XOR, so that moving it leaves the graph as it was.
void MoveShapeGuide(const IntPoint& p);
// Takes the guide line off the graph and ends the guide.
void EndShapeGuide();
bool ShapeDeletePoint();
// "need one extra point" and false when the depth curve is too short for a shelf.
bool SetHighlyShaped(bool on);
