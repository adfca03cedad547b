#pragma once
// From an importer's loose curves to nest panels. Every foreign reader makes a list of curves
// in global drawing coordinates; curves that close a shape become a panel's outline, curves
// inside a panel become its internal lines, curves crossing a panel's edge are cut there,
// and what belongs to no panel goes to one extra blue panel. Also the preparation every
// reader applies first (arcs, circles and marks stand in as line curves that remember their
// source) and the inch scaling and text naming of the DXF reader.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Contours.h"
#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/PrefImport.h"

// The work list the text readers gather their runs in (panels/import/ImportRuns.h), and the
// list the routines kept for their callers work on: curves in global coordinates.
extern Curve* ImportCurves;

constexpr int32_t RedPanelColour = 0x0000FF;
constexpr int32_t BluePanelColour = 0xFF0000;

// Replaces every spline, B-spline, cross and circle of the list, in place, by a line curve
// whose altCurve is the source. With `order` (the list's curves in list order) the sources
// are found in it on all threads, and the stand-ins take their places in it as in the list.
void createAltCurveList(Curve*& list, std::vector<Curve*>* order = nullptr);
// Puts every line curve's source back in its place; a cut piece of an arc comes back as a
// three-point arc of the arc's radius.
void RestoreAltCurves(Curve*& list);
// Inch drawings to millimetres, by DXFUnits; with `order` (the list's curves in list order)
// on all threads.
void ScaleCurveListIncludingAlt(Curve* list, const std::vector<Curve*>* order = nullptr);
// How a drawing's curves are separated into panels.
struct SeparateSettings {
  bool separate = false;     // closed shapes become panels; off: one blue panel takes all
  bool cutOnly = false;      // only cut curves make shapes
  bool multiColour = false;  // shapes of curves of all colours; off: colour by colour
  double maxGap = 0.1;       // the widest gap a shape closes over
  double clipSeam = 0;       // curves this near a panel's edge are its internal lines
  double smoothAngle = 10;   // the turn under which line curves merge
  bool nameFromFile = false; // the new panels are named after `fileName`
  std::string fileName;
  bool combineLines = false; // each new panel's line curves merged by smoothAngle
};
// The import settings of the preference record (cut-only and line merging off).
SeparateSettings ImportSeparateSettings(const std::string& fileName);
struct SeparateResult {
  bool bluePanelMade = false;
  bool selfOverlapFound = false;
};
// Consumes `curves` (left nil) and appends the new panels after those already in NestList.
// `order`, when given, holds the curves of `curves` in list order (used up), so that the list
// is not walked to find them.
SeparateResult SeparateCurves(Curve*& curves, const SeparateSettings& settings,
                              std::vector<Curve*>* order = nullptr);
// The same on ImportCurves, by the settings one by one.
void SeparateClosedShapes(bool separate, bool cutOnly, bool multiColour, double maxGap,
                          double clipSeam, double smoothAngle, bool nameFromFile,
                          const std::string& fileName, bool combineLines, bool& bluePanelMade,
                          bool& selfOverlapFound, std::vector<Curve*>* order = nullptr);

// A list of millions handed from step to step as the array of its curves in list order.
// Links the curves of `order` into `list` in that order, on all threads.
void LinkCurves(Curve*& list, const std::vector<Curve*>& order);
// Keeps the curves whose `keep` entry is set, in order (the others are the caller's).
void KeepCurves(std::vector<Curve*>& order, const std::vector<uint8_t>& keep);
// An array taken on trust is held to its list in Debug builds: the program stops when
// `order` is not the curves of `list` in list order. Nothing in Release builds.
void CheckCurveOrder(const Curve* list, const std::vector<Curve*>& order, const char* what);
// A reader that stops early frees what it left in ImportCurves.
void FreeImportCurves();
// A curve list held by one step of an import: what is still in it when the step ends, by
// its return or by a failure, is freed.
struct HeldCurves {
  Curve* list = nullptr;
  HeldCurves() = default;
  explicit HeldCurves(Curve* curves) : list(curves) {}
  HeldCurves(const HeldCurves&) = delete;
  HeldCurves& operator=(const HeldCurves&) = delete;
  ~HeldCurves() { KillCurveList(list); }
};

void TextToPanelName(Panel2D* panel);
// A blue-kind panel at the end of NestList, named after the file when asked.
Panel2D* NewImportPanel(bool nameFromFile, const std::string& fileName);

// Building blocks, also of the dividing of panels into cloths.
void AddCurveListToEndOfFirstCurve(Curve* curves, Curve*& list);
void TakeCurvesOfContour(Curve*& list, int32_t contour, Curve*& taken);
void MoveCurveToList(Curve*& from, Curve* curve, Curve*& to);
// A shape lying inside another (or within the clip seam of its edge) is no shape: its
// curves go to the leftovers, to become the other's internal lines.
void DissolveNestedShapes(ClosedShape*& shapes, Curve*& leftovers, double clipSeam);
// The outline run at the head of `curves` as line curves offset by `offset` and joined.
void CalcDXFClipEnvelope(const Curve* curves, Curve*& envelope, double offset);
// The same envelope laid out as points, each curve's a run ending at its runEnds entry, built
// straight from an outline of line curves of two points or more; false, with nothing made,
// for any other outline.
bool OutlineEnvelopePoints(const Curve* curves, double offset, std::vector<Point2D>& points,
                           std::vector<int32_t>& runEnds);
bool EntireCurveInEnvelope(const Curve* curve, const Curve* envelope, const RealRect& envelopeBox);

// Where a segment first crosses an envelope, with the cut points 0.001 either side of it.
struct EnvelopeCrossing {
  double t = 0; // along the segment
  bool hasBefore = false;
  bool hasAfter = false;
  Point2D before;
  Point2D after;
};
bool FindEnvelopeCrossing(const Curve* envelope, const Point2D& a, const Point2D& b,
                          EnvelopeCrossing& crossing);
// Cuts `curve` (a member of `list`) at segment `segment` (1-based: points segment and
// segment + 1). The part after the crossing is linked right after the curve and returned
// (nil when the curve was only shortened); a curve left with fewer than two points is
// removed from the list, freed and set to nil.
Curve* DivideCurve(Curve*& list, Curve*& curve, int32_t segment, const EnvelopeCrossing& crossing);
// Moves each leftover into the first panel (from `first` up to `end`, nil: the end of the
// list) whose envelope holds it, cutting the leftovers that cross an envelope first. Each
// panel's envelopeList and envelopeBox must be set.
void DistributeCurvesToPanels(Curve*& leftovers, Panel2D* first, Panel2D* end);
void NumberImportContours(Curve* curves);
void ClearOutlineCutStyle(Panel2D* panel);
