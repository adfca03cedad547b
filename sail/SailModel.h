#pragma once
// The one sail the program designs at a time: its type, dimensions, corner points, mould
// curves and battens, and the (u, v) surface built from them. u runs across the sail from the
// luff (0) to the leech (1), v up from the foot (0) to the head (1); points are millimetres
// with x aft along the foot from the tack, y up and z to the cambered side.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Spline.h"
#include "core/maths.h"

constexpr uint8_t SailTypeJib = 0;
constexpr uint8_t SailTypeMain = 1;
constexpr uint8_t SailTypeGennaker = 2;
constexpr uint8_t SailTypeGaff = 3;

constexpr int32_t MaxBattens = 20;
constexpr int MouldCurveCount = 17;

struct BattenRec {
  double luffPos = 0;  // v of the luff end when posMode is 0
  double leechPos = 0; // x of the roach curve at the leech end
  double length = 0;   // mm from the leech point; 0 for a full-length batten not yet computed
  double roach = 0;    // mm out from the straight leech along its normal
  double angle = 90;   // degrees to the reference edge; 90 square to it
  uint8_t inUse = 0;
  uint8_t posMode = 0; // 0 by luff position, 1 by angle to the leech, 2 by angle to the luff
  uint8_t fullLength = 0;
  double hollow = 0;    // hollow of the roach segment below this batten, fraction of its chord
  Point3D leechPoint{}; // filled when the leech curve is built; never stored
};

// Slots of the mould curves in SailRec::curves.
enum SailCurveSlot : int {
  SlotDepth = 0,
  SlotDepthPos = 1,
  SlotTwist = 2,
  SlotMastBend = 3,
  SlotLuff = 4,
  SlotLeechHollow = 5,
  SlotForestaySag = 6,
  SlotFootRound = 7,
  SlotForwardDepth = 8,
  SlotAftDepth = 9,
  SlotRoach = 10,
  SlotGaffRound = 11,
  SlotForwardDepthPos = 12,
  SlotAftDepthPos = 13,
  SlotTopLeft = 14,
  SlotTopRight = 15,
  SlotSpare = 16,
};

struct SailRec {
  uint8_t sailType = SailTypeJib;
  double luffLength = 0;
  double luffFactor = 1;
  double enteredLuff = 0;
  // 0 foot, 1 LP, 2 leech, 3 clew rise, 4 head width (gaff length), 5 diagonal, 6 I, 7 J,
  // 8 reserved, 9 E, 10 roach display scale, 11..14 the girth factors MGU, MGM, MGL, MGT.
  double dims[15] = {};
  Point2D headPoint;
  Point2D clewPoint;
  Point2D peakPoint;
  Point3D reservedTriples[16] = {};
  uint8_t shelfFoot = 0;
  uint8_t modeFlag = 0; // jib: LP foot; gennaker: curved luff; gaff: high aspect ratio
  uint8_t clewUpMode = 0;
  uint8_t roachFromBackOfHead = 0;
  int32_t viewPositions[3] = {};
  uint8_t imsGirthMode = 0;
  Point2D girthPositions[3];
  uint8_t gaffAngleMode = 0;
  uint8_t footAngleMode = 0;
  double gaffAngle = 90;
  double footAngle = 90;
  double backstayFromHead = 0;
  double backstayFromClew = 0;
  double topHollow = 0;
  double sheetingAngle = 0;
  std::string comment;
  uint8_t smoothRoach = 0;
  uint8_t girthRuleOff = 0;
  uint8_t bsplineChords = 0;
  double headboardWidth = 50;
  double headAngle = 90;
  Point2D headboardBackPoint;
  Point2D leechNormal;
  Point2D luffNormal;
  double twistScale = 1;
  uint8_t needsRecalc = 1;
  uint8_t girthEnabled[3] = {};
  SplineRec curves[MouldCurveCount];
  int32_t battenCount = 0;
  BattenRec battens[MaxBattens + 1]; // 1-based, from the clew up
  DocStatus docStatus;
  uint8_t depthLimitHit = 0;

  SplineRec& curve(int slot) { return curves[slot]; }
};

extern SailRec Sail;
// The current sail file; its extension names the sail type.
extern std::string SailFileName;

// The working record of one horizontal section of the surface.
struct SailSection {
  double v = 0;
  double depthPos = 0;
  double depth = 0; // mm
  double cosTwist = 1;
  double sinTwist = 0;
  Point3D luff;
  Point3D centre;
  Point2D leech;
  double p1 = 0, q1 = 0, p2 = 0, q2 = 0;
  double k1 = 0, k2 = 0;
  bool bspline = false;
  double knots[8] = {};
  double topLeft = 0, topRight = 0, forwardDepth = 0, aftDepth = 0;
};

void ExtensionToSailType();
void NewDefaultSail();
bool NewSail(const std::string& ext);
void PrepareSailModel();
void InitSailCurves();
void FreeSailCurves();
void UpdateEdgeNormals();
void UpdateTwistScale();
void BuildHeadAndPeak(double width);
// A vector turned clockwise by the angle in degrees.
Point2D TurnedClockwise(const Point2D& d, double degrees);

// Section shape coefficients of height v without the edge points.
void GetSectionShape(SailSection& s, double v);
void GetSailSection(SailSection& s, double v);
// The two halves of GetSailSection: what the plan points need (shape, depth position,
// edges), then the depth and twist; a search done in the plan can finish its last section.
void GetPlanSection(SailSection& s, double v);
void CompletePlanSection(SailSection& s, double v);
void GetSectionPoint(const SailSection& s, Point3D& p, double u);
void GetSailSurfacePoint(Point3D& p, double u, double v);
void GetSailPlanePoint(Point2D& p, double u, double v);
Point3D GetLuffPoint(double v);
// A jib's sagging forestay leans with the section's shape: what of its luff point at v does
// not follow the depth ratio, from which and the depth ratio GetLuffPoint makes the point.
// A drag of the depth curve moves the luff points without building their sections again.
struct LuffLean {
  Point2D base;       // on the straight luff
  bool leans = false; // false: the luff point is the base
  double across = 0;  // the lean's share across the chord (times the twist scale)
  double rise = 0;    // the profile's depth share at 5 % of the chord
  double sag = 0;     // the forestay's sag there
};
LuffLean GetLuffLean(double v);
Point3D LeanedLuffPoint(const LuffLean& lean, double depthRatio);
Point2D GetLeechPoint(double v);
// The plan point of u on a section whose plan half is built.
Point2D PlanPointOn(const SailSection& s, double u);
double ChordFractionAt(const SailSection& s, double u);
double DepthAt(const SailSection& s, double u);
double UFromChordFraction(const SailSection& s, double c);
// The surface point at chord fraction c of the section at v; c becomes the u of that point.
void SailPointAtChordFraction(Point3D& p, double& c, double v);
void InterpSailPoint(const SurfacePoint& a, const SurfacePoint& b, uint8_t mode, double t,
                     SurfacePoint& r);
void GetGirthArray(int n, uint8_t mode, bool withLength, double uA, double vA, double uB, double vB,
                   DataPointList& list);
// The end of a surface line: its surface point and its flat plan point, both from one section.
struct SurfaceEnd {
  SurfacePoint at;
  Point2D plan;
};
SurfaceEnd SurfaceEndAt(double u, double v);
// The end at u on a whole section already built.
SurfaceEnd SurfaceEndOn(const SailSection& s, double u);
// The sections of a line's points kept from one build of the line to the next while nothing
// but the roach moves (the measurements of one Enforce click): the roach moves only the
// leech point of each section and the depth made from the chord, so a line whose ends keep
// their v finds only those two again.
struct KeptLineSections {
  bool filled = false;
  int n = 0;
  double vA = 0, vB = 0;
  std::vector<SailSection> sections;
  std::vector<double> depthRatio;
};
// GetGirthArray between ends already found: lines that share an end build its section once.
void GetGirthArrayBetween(int n, uint8_t mode, bool withLength, const SurfaceEnd& a,
                          const SurfaceEnd& b, DataPointList& list,
                          KeptLineSections* kept = nullptr);
void GetStandardChordArray(int n, DataPointList& list, double v, double depthPos, double depth);
// Sum of the 2-D steps between consecutive (x, k z) entries (z as it is when k is 0), times f.
double ChordArrayArcLength(const DataPointList& list, double k, double f);
double GetChordLength(double v);
double GetSectionArcLength(double v);
bool DepthForArcLength(double& depth, double length, double v);
// True when the search met its tolerance; `last` then holds the section it ended on, at the
// (u, v) found (in flat mode only its plan half), so a caller need not build it again.
bool FindSailUV(bool flat, double& u, double& v, double x, double y, double uStart, double vStart,
                SailSection* last = nullptr);
void PlaneCoordToOtherCoord(const Point3D& normal, const Point3D& p, bool alongV, double& t,
                            double tStart, double other);
void UNormal2DToUV(const Point2D& normal, const Point2D& p, double& v, double vStart, double u);
double GetLuffangle();
double GetHeadHeight();

// The sail's side of the design-model operations.
SplineRec* GetSailFootRound();
bool SailHasBattens();
bool SailIsGaff();
bool SailSeamsBothSides();
double GetSailGaffCornerV();
