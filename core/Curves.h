#pragma once
// The curve record: every 2-D line that is drawn, nested, plotted or cut. A curve is a heap
// record in a doubly linked list; its points are kept relative to the chord from its start
// to its end (t along the chord, v across it, both in chord lengths), so moving an end
// stretches and turns the whole shape.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Spline.h"
#include "core/maths.h"

// Curve type codes.
constexpr uint8_t SplineCurveType = 0;
constexpr uint8_t LineCurveType = 2;
constexpr uint8_t CrossCurveType = 3;
constexpr uint8_t CircleCurveType = 4;
constexpr uint8_t BSplineCurveType = 6;

// Pen styles.
constexpr uint8_t PenPlot = 0;
constexpr uint8_t PenCut = 1;
constexpr uint8_t PenPlotBack = 2;
constexpr uint8_t PenCutBack = 3;

struct TextStyle {
  uint8_t kind = 1;
  double height = 5.0; // at most 1000
  double along = 0;    // offset along the curve, 0..100000
  double across = 0;   // offset across the curve, -1000..1000
  uint8_t otherEnd = 0;
  uint8_t rotate180 = 0;
  uint8_t otherSide = 0;
  uint8_t textOnly = 1; // 1: plot the text only; 0: text and line
};

// The nick settings of an outline curve.
struct NickBlock {
  double size = 0;         // 0..100
  double anglePerNick = 0; // degrees, 0.1..90
  double balance = 0;      // 0 equal angle .. 1 equal width, in quarter steps
};

// One layer through which the importer reached the entity; the last is its own layer.
struct LayerIndexNode {
  int32_t index = 0;
  LayerIndexNode* next = nullptr;
  // 1: one node for all curves with this tail of layers (SharedLayerIndexNode); the curves
  // that hold it neither free nor copy it.
  uint8_t shared = 0;
};

// The shared node of the index in front of `next` (the tail shared as it stands), made once
// and kept for the program's life: the millions of curves of a large drawing come through a handful
// of layers, so their lists are a handful of nodes.
LayerIndexNode* SharedLayerIndexNode(int32_t index, LayerIndexNode* next);
// A copy of a curve's own nodes in front of the shared tail they lead to (kept as it is).
LayerIndexNode* CopyLayerIndexList(LayerIndexNode* node);

struct Curve;

// What few curves carry (texts, nicks, an importer's stand-in), kept out of the curve
// record: a large drawing holds millions of curves and almost none of them has any of it.
// Owned by its curve.
struct CurveRare {
  TextStyle* textStyle = nullptr;
  NickBlock* nicks = nullptr;
  // Set by the first DXF reader while it imports; owned by the reader, never by the curve.
  const std::string* importName = nullptr;
  // The spline, B-spline, cross or circle an importer made this line curve from; one
  // level deep.
  Curve* altCurve = nullptr;
  double altRadius = 0;
  double profileOffset = 0;    // vertical place (0..1) of the curve's profile graph
  std::string* text = nullptr; // at most 255 characters
  double radius = 0;           // of a circle
  // Seam allowances: set on the outlines of designed panels, none on a drawing's curves.
  double outerSeam = 0;
  double innerSeam = 0;
  int32_t groupWork = 0; // scratch of the shape editor's grouping
  // 1 on a cross: plotted as a 6 mm square; 3: the outline curve the cross-cut fitting of
  // the design programs looks for.
  uint8_t markCode = 0;
  // The file's flags of a curve with a text and of the shape editor's corners, kept as the
  // file has them.
  uint8_t hasText = 0;
  uint8_t rightAngleAtStart = 0;
  uint8_t rightAngleAtEnd = 0;
  uint8_t tangentAtStart = 0;
  uint8_t tangentAtEnd = 0;
};

struct Curve {
  // The geometry starts as an empty spline: all its bytes zero, which an empty line array is
  // too.
  Curve() : spline() {}

  // Pointers and doubles first and the one-byte fields together at the end of the header,
  // so the record carries no padding between them: a large drawing holds millions.
  Curve* next = nullptr;
  Curve* prev = nullptr;
  CurveRare* rare = nullptr; // nil until one of its fields is set
  LayerIndexNode* firstDxfLayer = nullptr;
  Point2D startPoint; // panel coordinates; centre of a cross or circle
  Point2D endPoint;
  RealRect box;
  int32_t contour = 0;
  uint8_t curveType = 0;
  uint8_t isOutline = 0; // compared with 1 as well as with 0: the file's byte as it is
  uint8_t penStyle = 0;
  // One bit each: a record of millions has no room for a byte each. Any value other than 0
  // is kept as 1 (a file's curved byte too: a line block saved again holds 0 or 1).
  bool workMark : 1 = false;  // scratch, not stored
  bool available : 1 = false; // scratch of contour building: not yet taken into a contour
  bool selected : 1 = false;
  bool isCurved : 1 = false; // of a line or B-spline curve: its points sample a curved edge
  // The file's extra flags keep bit 0 only, nicks present: a save writes it from the curve's
  // nicks and nothing reads another bit.
  uint8_t extraFlags : 1 = 0;
  // Geometry by type: 0 spline, 2 and 6 point array; only the one of the curve's type is
  // there (the record holds one or the other), the other types have neither.
  union {
    SplineRec spline;
    LineArray line;
  };

  // The rarely set fields: nil or zero on a curve that has none.
  TextStyle* textStyle() const { return rare ? rare->textStyle : nullptr; }
  NickBlock* nicks() const { return rare ? rare->nicks : nullptr; }
  const std::string* importName() const { return rare ? rare->importName : nullptr; }
  Curve* altCurve() const { return rare ? rare->altCurve : nullptr; }
  double altRadius() const { return rare ? rare->altRadius : 0; }
  double profileOffset() const { return rare ? rare->profileOffset : 0; }
  std::string* text() const { return rare ? rare->text : nullptr; }
  double radius() const { return rare ? rare->radius : 0; }
  int32_t groupWork() const { return rare ? rare->groupWork : 0; }
  uint8_t markCode() const { return rare ? rare->markCode : 0; }
  uint8_t hasText() const { return rare ? rare->hasText : 0; }
  uint8_t rightAngleAtStart() const { return rare ? rare->rightAngleAtStart : 0; }
  uint8_t rightAngleAtEnd() const { return rare ? rare->rightAngleAtEnd : 0; }
  uint8_t tangentAtStart() const { return rare ? rare->tangentAtStart : 0; }
  uint8_t tangentAtEnd() const { return rare ? rare->tangentAtEnd : 0; }
  double outerSeam() const { return rare ? rare->outerSeam : 0; }
  double innerSeam() const { return rare ? rare->innerSeam : 0; }
  // The size of a record of the curve's type, as sizeOfCurveID gives it.
  int32_t blockSize() const;
  // Setting nil or zero on a curve without them makes no record.
  void setTextStyle(TextStyle* style) {
    if (style || rare) Rare().textStyle = style;
  }
  void setNicks(NickBlock* nicks) {
    if (nicks || rare) Rare().nicks = nicks;
  }
  void setImportName(const std::string* name) {
    if (name || rare) Rare().importName = name;
  }
  void setAltCurve(Curve* alt) {
    if (alt || rare) Rare().altCurve = alt;
  }
  void setAltRadius(double r) {
    if (r != 0 || rare) Rare().altRadius = r;
  }
  void setProfileOffset(double v) {
    if (v != 0 || rare) Rare().profileOffset = v;
  }
  // The curve takes the string; the one it had is left to the caller.
  void setText(std::string* t) {
    if (t || rare) Rare().text = t;
  }
  void setRadius(double r) {
    if (r != 0 || rare) Rare().radius = r;
  }
  void setGroupWork(int32_t v) {
    if (v != 0 || rare) Rare().groupWork = v;
  }
  void setMarkCode(uint8_t v) {
    if (v != 0 || rare) Rare().markCode = v;
  }
  void setHasText(uint8_t v) {
    if (v != 0 || rare) Rare().hasText = v;
  }
  void setRightAngleAtStart(uint8_t v) {
    if (v != 0 || rare) Rare().rightAngleAtStart = v;
  }
  void setRightAngleAtEnd(uint8_t v) {
    if (v != 0 || rare) Rare().rightAngleAtEnd = v;
  }
  void setTangentAtStart(uint8_t v) {
    if (v != 0 || rare) Rare().tangentAtStart = v;
  }
  void setTangentAtEnd(uint8_t v) {
    if (v != 0 || rare) Rare().tangentAtEnd = v;
  }
  void setOuterSeam(double v) {
    if (v != 0 || rare) Rare().outerSeam = v;
  }
  void setInnerSeam(double v) {
    if (v != 0 || rare) Rare().innerSeam = v;
  }
  CurveRare& Rare();
};

static_assert(sizeof(SplineRec) == sizeof(LineArray), "a spline and a line array share their room");
constexpr int32_t CurveGeometrySize = static_cast<int32_t>(
    sizeof(SplineRec) > sizeof(LineArray) ? sizeof(SplineRec) : sizeof(LineArray));
// The record's size without its geometry; a circle's geometry is its radius.
constexpr int32_t CurveHeaderSize = static_cast<int32_t>(sizeof(Curve) - CurveGeometrySize);
// malloc serves a request of 137 to 152 bytes from a 160-byte chunk and one of 153 to 168
// from a 176-byte chunk: at 152 bytes the millions of records of a large drawing take 16
// bytes less each. The fields above are laid out with no padding, and whatever joins them
// has to pay for its room.
static_assert(sizeof(Curve) == 152, "the curve record keeps its size");

// Point array of a spline, line or B-spline curve; nil for other types.
PointArrayHeader* CurvePoints(Curve* curve);
const PointArrayHeader* CurvePoints(const Curve* curve);
// The points of a curve of an envelope or seam-line list, which hold sheet points as they
// stand; none for a curve without a point array.
std::vector<Point2D> StoredPointsOfCurve(const Curve* curve);
// A spline, line or B-spline curve.
bool HasPointArray(const Curve* curve);

int32_t sizeOfCurveID(uint8_t curveType);
Curve* newCurvePtr(uint8_t curveType, uint8_t markCode, uint8_t penStyle, uint8_t isOutline,
                   int32_t capacity, uint8_t isCurved, double outerSeam, double innerSeam,
                   Curve* previous);
Curve* DuplicateCurve(const Curve* curve);
// From first through last (to the end when last is nil or not met).
Curve* DuplicateCurveList(const Curve* first, const Curve* last);
void KillCurvePtr(Curve*& curve);
void KillCurveList(Curve*& head);
void KillLayerIndexList(Curve* curve);
void KillLayerIndexLists(Curve* head);
// Kills the curve's alternative, if it has one.
void KillAltCurve(Curve* curve);
void SetCurveText(Curve* curve, const std::string& text);

bool FindPreviousCurve(Curve* head, const Curve* curve, Curve*& previous);
Curve* findLastCurve(Curve* head);
// Unlinks; the curve's own links are left as they were.
bool TakeCurveOutOfList(Curve*& head, Curve* curve);
void RemoveCurve(Curve*& head, Curve*& curve);
void InsertCurveAfter(Curve* curve, Curve* anchor);
void MoveCurvesToFront(Curve*& head, Curve* first, Curve* last);
void AddPtToLineCurve(PointArrayHeader& array, const Point2D& p, bool atEnd);
int32_t CalcNumberOfPointsInCurveList(const Curve* head);

// Ends and the chord's left normal (not normalised).
void GetCurveEnds(const Curve* curve, Point2D& start, Point2D& end, Point2D& normal);
void GlobalToLocalArray(Curve* curve);
void LocalToGlobalArray(Curve* curve, const Point2D& start, const Point2D& end,
                        const Point2D& normal);
Point2D EvalCurve(Curve* curve, double t);
Point2D EvalSplineGlobal(SplineRec& spline, const Point2D& start, const Point2D& end,
                         const Point2D& normal, double t);
Curve* NewStraightLineCurve(const Point2D& a, const Point2D& b);
Curve* NewBulgeCurve(const Point2D& a, const Point2D& b, double bulge);

// Reverses the order of a curve's points (global points), and that of its spline, line or
// B-spline alternative.
void ReversePointOrder(Curve* curve, bool withAlt);
