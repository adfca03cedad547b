#pragma once
// Path planning of the controller boards: the boards have no planner of their own, so every
// line becomes step timing on the PC. Points are collected into a path (a run of segments
// without a sharp corner), and the path is planned as a whole so that speed is only lost
// where the direction changes.

#include <cstdint>
#include <functional>
#include <vector>

// The boards differ in their tick rate and in how the speed factor applies.
enum class PicBoard : uint8_t {
  Serial,      // 625,000 ticks/s
  Cutter,      // 184,500 ticks/s
  Plexo,       // 312,500 ticks/s
  PlexoCanOld, // PlexoCan before firmware 3: 312,500 ticks/s
  PlexoCan,    // 625,000 ticks/s
};

// What the planner takes from the connection: set when a connection opens.
struct PicPlanSettings {
  PicBoard board = PicBoard::Serial;
  double scaleX = 40, scaleY = 40; // steps per mm
  double skewSine = 0;             // sine of the skew angle, negated with negative X
  double xDiffFactor = 0;          // X-diff / table length / table width
  bool xReversed = false;
  bool hotKnife = false;
  double speedFactor = 1;                    // board speed factor of the preference record
  double cornerLimit = 0.10452846326765347;  // sine of 6 degrees
  double cutUnderStart = 0, cutUnderEnd = 0; // of the job's tool, mm
  double moveSpeed = 200;                    // mm/s
  bool knifeActive = false;                  // the head has a turning blade
  double bladeStepsPerDegree = 70.0 / 27;
  bool diagnostics = false;

  // Tool commands: delays in milliseconds (the knife's of the job's tool).
  int penDelay = 0, knifeDelay = 0, knifeUpDelay = 0;
  bool bounceDown = false, bounceUp = false;
  int bounceDownValue = 0, bounceUpValue = 0;
  bool pneumatic = false;     // the Plexo boards lower a pneumatic pen with code 2
  bool knifeUpSensor = false; // knife commands 46/47 and the knife-up query
  bool separateKnifeDwell = false;
  bool noBladeRotation = false;
  bool keepKnifeDownWhileTurning = false;
  bool rotaryBlade = true; // else the straight blade
  bool radiusCompensate = false;
  double zHomeAngle = 1000; // degrees of blade travel between re-zeroes
  double zOffset = 0;       // blade steps
  bool dontHome = false;

  // Homing: the table (mm), the X home offset (mm), the skew term of the table's width, and
  // the options of the plot dialog and the machine.
  double tableLength = 3000, tableWidth = 1500;
  double xHomeOffset = 0;
  double skewTerm = 0;
  bool negX = false;
  bool dontHomeX = false;
  bool homingMode = false;
  bool askToContinue = true;
  int plexoCanGeneration = 3;
  bool warnCutting = false; // warn before cutting: re-home check and a question first
};

struct MotionSegment {
  double endX = 0, endY = 0; // mm
  int32_t dX = 0, dY = 0;    // steps
  int32_t majorSteps = 0, minorSteps = 0;
  uint8_t xMajor = 0, xDir = 0, yDir = 0;
  int32_t resumeCount = 0;
  double resumeX = 0, resumeY = 0;
  int32_t bladeSteps = 0;
  float length = 0, speed = 0, cornerSine = 0;
  int32_t cruise = 0, S = 0, P = 0, E = 0;
};

struct PicPathState {
  PicPlanSettings settings;
  // Intervals I(0) ... I(n) in ticks, non-increasing; count is n - 1.
  std::vector<int32_t> accel;
  int32_t accelCount = 0;

  std::vector<MotionSegment> path;
  double startX = 0, startY = 0; // path start, mm
  double lastX = 0, lastY = 0;   // last point added
  double lastDx = 0, lastDy = 0, lastLength = 0;
  double curX = 0, curY = 0; // where the machine is (after the last sent path)
  int32_t resumeCount = 0;
  double resumeX = 0, resumeY = 0;
  bool knifeMode = false;
  double runningLength = 0; // whole millimetres added per segment

  // Tool state: the pen lowered, a pen-down asked for (it goes down after the next lead-in
  // move), the knife lowered.
  bool penDown = false, penPending = false, knifeDown = false;
  int32_t bladePosition = 0; // blade steps
  int32_t bladeTravel = 0;   // since the last re-zero
  int32_t lastBladeTurn = 0; // its sign marks blade direction reversals
  int32_t blocksSent = 0;
  int32_t pendingUnwind = 0;               // the hot knife's turn owed at the next blade homing
  double blockStartX = 0, blockStartY = 0; // where the path being sent begins
  int32_t blockBladeStart = 0;             // blade position at that point
  // Of this job's paths: the resume count of the last segment that went to the board, and of
  // the first one dropped because the job had stopped (-1: none).
  int32_t lastSentCount = 0;
  int32_t firstUnsentCount = -1;

  // Receives each planned path (the lead-in move is a path of its own); without one the path
  // goes to the step encoder (sendlines).
  std::function<void(PicPathState&, std::vector<MotionSegment>&)> send;
};

extern PicPathState PicPath;

// The motor steps of a point with the table correction.
void PointToSteps(const PicPlanSettings& s, double x, double y, int32_t& X, int32_t& Y);
// Acceleration (mm/s^2) of the fabric's acceleration choice.
double PicAcceleration(int wholeStep, int halfStep);
// Fills PicPath.accel for acceleration a (mm/s^2) and top speed v (mm/s).
void BuildPicAccelTable(PicPathState& st, double acceleration, double topSpeed);
// Index of the interval nearest to t ticks; on a tie the lower index.
int32_t SpeedIndex(const PicPathState& st, int32_t t);
// Major axis and start and peak indices of one segment at cruise speed v from speed vs.
void CalcTimes(const PicPathState& st, MotionSegment& seg, double v, double vs);
double CornerSpeed(const PicPathState& st, double v, double c);
// The speed passes over a path whose S and P come from CalcTimes.
void PlanSpeedPasses(std::vector<MotionSegment>& path);
// Adds a point to the path; a corner plans and sends the path so far first.
void addfrench(PicPathState& st, double x, double y, double speed);
// Plans and sends the path, preceded by the lead-in move to its start.
void FlushPath(PicPathState& st);
// The travel from the current position to the path start, planned and sent on its own.
void MoveToPathStart(PicPathState& st);
// One segment from (x0, y0) to (x1, y1) that starts and ends at table index 1, sent at once.
void SendLoneMove(PicPathState& st, double x0, double y0, double x1, double y1, double speed);
// Chords of an arc from the last point added to (ex, ey) around (cx, cy).
void SendArcPoints(PicPathState& st, double ex, double ey, double cx, double cy, double sweepDeg,
                   bool increasing, double speed);
