#pragma once
// The dorava program's membrane: a dorava gore (a triangle of two straight edges meeting at
// an apex and a sagging luff) or a hypar on four poles, each corner held to its pole top by
// a link. Both are seen by the shared design code as a sail with a luff (u = 0), a leech
// (u = 1), a foot (v = 0) and a head (v = 1), through the design-model binding below.
#include <cstdint>
#include <string>

#include "core/Globals.h"
#include "core/maths.h"
#include "sail/DesignModel.h"
#include "spinnaker/Quadratics.h"

constexpr uint8_t DoravaGore = 0;
constexpr uint8_t DoravaHypar = 1;
constexpr int HyparPoleCount = 4;

// Pole i (1 to 4) is poles[i - 1]; the pole after pole 4 is pole 1, and side i runs from
// pole i to the next.
struct PoleRec {
  double TopHeight = 0;  // above the reference, mm
  double SideLength = 0; // 3-D length from this pole's top to the next one's, mm
  double SideHollow = 0; // hollow of the side to the next pole, a fraction of SideLength
  double Link = 0;       // from the pole top to the membrane corner, mm
};

struct DoravaRecord {
  uint8_t ShapeKind = DoravaGore;
  // The three rotation scroll bars of the design window, kept with the design.
  int32_t viewAngles[3] = {0, 0, 0};

  // Dorava geometry, derived by SetupDorava in the levelled frame.
  Point3D HeadPoint;
  Point3D TackPoint;
  Point3D ApexPoint;
  double SagHeight = 0;
  QuadThroughRec SectionCurve; // every cross section's profile, from the luff to the edge
  QuadRec TackProfile;         // the luff's height from its middle to the tack
  QuadRec HeadProfile;         // and to the head
  double LevelCos = 1;
  double LevelSin = 0;

  double Height = 0.7; // sag of the luff middle, a fraction of the corners' level
  double CommonHollow = 0;
  double HighApex = 1200;
  double LowApex = 1000;
  double LegAngle = 122; // degrees

  // Hypar plan: pole 1 stands at the origin, pole 3 on the positive x axis, pole 2 on the
  // positive and pole 4 on the negative y side.
  Point2D Pole2{300, 500};
  Point2D Pole3{600, 0};
  Point2D Pole4{300, -500};
  double HighPoleHeight = 400; // poles 2 and 4 of a version-1 file
  PoleRec poles[HyparPoleCount] = {
      {0, 1000, 0, 100}, {300, 1000, 0, 100}, {0, 1000, 0, 100}, {300, 1000, 0, 100}};
  double Diagonal = 1000; // 3-D length from the top of pole 1 to that of pole 3
  // Derived by SetupHypar: the pole tops and the membrane corners after relaxation.
  Point3D PoleTops[HyparPoleCount];
  Point3D Corners[HyparPoleCount];

  std::string comment; // at most 255 characters
};

// The current design and its document status (the owner word is the file's).
extern DoravaRecord Dorava;
extern DocStatus DoravaStatus;
// The slot of the last-path list that holds the current design's file name.
constexpr int DoravaPathKind = 12;
// The slot of the design's panel layout (.PCN).
constexpr int DoravaLayoutPathKind = 16;
std::string DoravaFileName();
void SetDoravaFileName(const std::string& path);

// The 3-D point of the current design at (u, v), mm.
void GetShape(Point3D& p, double u, double v);
void lowLevelGetShape(Point3D& p, double s, double t);
// Derives R's geometry from its dimensions; run after every change of them.
void SetupShape(DoravaRecord& R);
void SetupDorava(DoravaRecord& R);
bool SetupHypar(DoravaRecord& R);
// False when a link stays slack: the corners are then left on their pole tops.
bool RelaxHyparCorners(DoravaRecord& R);
// From the plan positions (fromLengths false) the lengths, or from the lengths and heights
// the plan positions, then the relaxation from the pole tops R holds. True at once for a
// dorava; false when the lengths make no four-pole plan or the relaxation fails.
bool FitHypar(DoravaRecord& R, bool fromLengths);
void NewDefaultDorava();
void SetPoleDefaults(int i, double topHeight, double sideLength, double sideHollow, double link);

// The shape parameters (s, t) of the design parameters (u, v).
Point2D DoravaParams(double u, double v);
Point2D HyparParams(double u, double v);
void DoravaPoint(const DoravaRecord& R, Point3D& p, double s, double t);
void HyparPoint(const DoravaRecord& R, Point3D& p, double s, double t);
void RotateYZ(Point3D& p, double c, double s);
// Turns the tack and head corners about the x axis until they stand at one height.
void LevelDoravaCorners(DoravaRecord& R);

// n + 1 points of the straight (u, v) line from start to end (two for n below 2, the last
// two the same otherwise), on the surface of the model given: the end points from its
// Point, the inner ones from its Interp. More than 43 is reported ("434") and the list takes
// what it has room for.
void SurfaceLineOf(DesignModel& model, int n, uint8_t mode, bool withLength, double uStart,
                   double vStart, double uEnd, double vEnd, DataPointList& C);
// The dorava program's surface line, on the bound model.
void GetDoravaGirthArray(int n, uint8_t mode, bool withLength, double uStart, double vStart,
                         double uEnd, double vEnd, DataPointList& C);
SplineRec* DoravaFootRoundCurve();
bool DoravaHasBattens();

// A design model of a surface given in closed form, as the dorava and the tent bind theirs: no
// inverse search, every interpolation straight in (u, v) whatever mode is asked for, the
// surface line of SurfaceLineOf on this model, and no foot round, battens, gaff or seams on
// both sides.
class ClosedFormModel final : public DesignModel {
public:
  using PointRoutine = void (*)(Point3D& p, double u, double v);
  explicit ClosedFormModel(PointRoutine point) : point_(point) {}
  void Point(Point3D& p, double u, double v) override { point_(p, u, v); }
  bool FindUV(bool, double&, double&, double, double, double, double) override { return false; }
  // r's running length is left as it was.
  void Interp(const SurfacePoint& a, const SurfacePoint& b, uint8_t mode, double t,
              SurfacePoint& r) override;
  void Line(int n, uint8_t mode, bool withLength, double uA, double vA, double uB, double vB,
            DataPointList& list) override;
  SplineRec* FootRound() override { return nullptr; }
  bool Battens() override { return false; }
  bool Gaff() override { return false; }
  bool BothSides() override { return false; }
  double GaffCornerV() override { return 1.0; }

private:
  PointRoutine point_;
};

// The dorava program's answers to the design model's operations: GetShape's surface.
DesignModel& DoravaDesignModel();

// x within lo to hi as a dialog's range takes it. A value typed at a limit comes back from
// its 6-byte real a few units of its last place beside it; that is still the limit.
bool InDialogRange(double x, double lo, double hi);
// The dimension ranges of the dialogs. A leg angle of 180 degrees is refused although it
// lies in 91 to 189: the apex then falls on the luff's line and the gore has no width.
bool DoravaLegAngleAllowed(double legAngle);
// Every stored value within the dialogs' ranges, the apex lengths in order, and the shape
// kind one of the two: the values from which both shapes can be derived.
bool DoravaValuesAllowed(const DoravaRecord& R);
