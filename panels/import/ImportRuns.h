#pragma once
// What the text importers share after reading: a stream of pen positions becomes runs of
// points, each run a line curve in ImportCurves (broken where it turns sharply, heads back
// on itself or grows too long, collinear points dropped), and ImportCurves becomes nest
// panels, by the first or the second way of separating closed shapes.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"

// The run buffer: ImportRun[0] is the run's start (the pen position when it began),
// ImportRun[1 .. ImportRunCount - 1] the points added since. A run never holds more than
// MaxRunPoints points between operations.
constexpr int32_t MaxRunPoints = 98;
extern Point2D ImportRun[MaxRunPoints + 2];
extern int32_t ImportRunCount;
// Outer seam of every line curve a flush makes; only the HP-GL seam width command sets it.
extern double ImportSeamWidth;
// The pen of the HP-GL reader's last pen selection.
extern int16_t ImportPen;
// Shown in the HP-GL reading window.
extern int32_t ImportPointCount;
extern int32_t ImportCurveCount;

// The start of every reader: ImportCurves freed and emptied, the run at the origin, seam
// width, pen and counters 0.
void ResetImportWork();

void StartImportRun(const Point2D& start);
// The pen position: the run's last point.
Point2D CurrentRunPoint();
// Adds a point with the run's break rules; a break flushes through `flush` with `penStyle`.
using RunFlush = void (*)(uint8_t penStyle);
void AddRunPoint(const Point2D& p, double breakAngleDeg, RunFlush flush, uint8_t penStyle);
// The fixed 15-degree break angle; breaks flush with the given pen style.
void AddImportPoint(const Point2D& p, uint8_t penStyle);
// Drops the run's points that lie within 0.1 mm of the chord across them; returns how many.
int32_t ThinImportRun();
// The thinned run becomes a line curve (pen style, ImportSeamWidth, contour 0) at the end of
// ImportCurves when it holds two points or more; the run goes on from its last point. The
// curve is returned (nil when none was made).
Curve* FlushImportRun(uint8_t penStyle);
// The thinned run's points into a new line curve with the common attributes; nil when the
// run holds fewer than two points after thinning (out of memory when no curve can be
// allocated: OutOfRam). The run is left as it is.
Curve* RunToLineCurve(uint8_t penStyle);
void AddImportCurve(Curve* curve);
// Hands over what the reader gathered: ImportCurves is nil after it.
Curve* TakeImportCurves();

// Every three-point arc spline becomes sampled line points and every circle two half-circle
// line curves, in place.
void convertArcsToArrays(Curve*& list);
// Unlinks from `list` the first run of consecutive curves numbered `contour`; the cursor is
// left on the curve after it. The run is returned (nil when there is none).
Curve* TakeContourRun(Curve*& list, int32_t contour, Curve*& cursor);
// The same on ImportCurves.
Curve* TakeContourRun(int32_t contour, Curve*& cursor);
// Moves the closed contour with the largest bounding box to the head of the list.
bool FrontLargestClosedContour(Curve*& head, Curve*& last, int32_t& contour, double tolerance);

// The file name a panel takes with the name-from-file setting: without its folder and its
// last four characters; empty when it has four characters or fewer.
std::string PanelNameFromFile(const std::string& path);

// The first way: `curves` (used up) to panels by chaining contours (extended HP-GL reader,
// reader version 1). Returns whether a blue panel took leftover curves.
bool BuildPanelsV1(Curve*& curves, const std::string& fileName, double seamWidth);
// The same on ImportCurves.
bool BuildPanelsV1(const std::string& fileName, double seamWidth);

// The second way, through the closed-shape separation shared with the DXF reader.
struct BuildPanelsArgs {
  bool separate = false;
  bool cutOnly = false;
  bool multiColour = false;
  bool nameFromFile = false;
  double angle = 15;
  double clipSeam = 0;
  double maxGap = 0.1;
  std::string fileName;
};
// `curves` (used up) to panels; with ImportCurves in the second form.
void BuildPanelsV2(Curve*& curves, const BuildPanelsArgs& args, bool& bluePanelMade,
                   bool& redPanelMade);
void BuildPanelsV2(const BuildPanelsArgs& args, bool& bluePanelMade, bool& redPanelMade);

// Raises the outer seam of the outline curves of the panels after `lastBefore` (all panels
// when it is nil) to `seamWidth`, except on blue and red panels.
void ApplyImportSeamWidth(Panel2D* lastBefore, double seamWidth);

// The panels after `lastBefore` (all when nil) take the number of `label`; in the
// number-and-name style the rest of the label after its leading digits names them too.
enum class PanelLabelStyle { Number, NumberAndName };
void NumberNewPanels(Panel2D* lastBefore, const std::string& label, PanelLabelStyle style);
// The end of a panel (or of the file) in the plain cutting-table readers: the open run ends
// as a `penStyle` curve, what was gathered becomes panels through the second way (cut-only
// off, one colour, angle 15) numbered by `label`, and a new run starts at the origin.
void FinishTablePanels(uint8_t penStyle, bool separate, double maxGap, double clipSeam,
                       const std::string& label);
// The last panel of NestList (nil when it is empty).
Panel2D* LastNestPanel();

// The whole of the open text file (TxtFile) from where it stands; false (the I/O result in
// FileError) when it could not be read.
bool ReadImportText(std::string& text);
// The lines of a text as a text file reads them (ended by CR LF, CR or LF), each cut to its
// first `maxLength` characters.
std::vector<std::string> ImportTextLines(const std::string& text, size_t maxLength);
