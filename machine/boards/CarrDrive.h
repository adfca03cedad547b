#pragma once
// The driver of the carriage-drive machines (types 23 and 24) behind the dispatch layer: it
// opens a session (connect, configure, home), turns points, arcs, circles and tool requests
// into the motion stream with a look-ahead speed plan over the drives' acceleration ramp,
// turns the knife head along the cut, ends jobs, handles stops and resumes, re-homes between
// frames and closes the drives. Lengths come in millimetres; the drives work in steps.
#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"

// One planned move of the look-ahead list.
struct CarrMove {
  uint8_t kind = 0; // 0 line, 1 arc
  Point2D end;
  double length = 0;
  double entrySpeed = 0, speed = 0;
  uint8_t freeRotation = 0;
  int32_t entryIndex = 0, accelXN = 0, exitIndex = 0;
  int32_t xDist = 0, yDist = 0, zDist = 0;
  int32_t plotUnitLength = 0;
  uint8_t fraction = 0;
  int64_t radius = 0;               // arc: steps (+32,768 for direction 0 once computed)
  int64_t arcLength = 0;            // arc: steps x 65,536
  int64_t startX1 = 0, startY1 = 0; // arc start from the centre x 32,768, X-step units
  int64_t startX2 = 0, startY2 = 0; // the same in Y-step units
  double pieceAngle = 0;
  uint8_t direction = 0;
  int32_t resumeCount = 0;
  Point2D resumePoint;
  CarrMove* next = nullptr;
};

struct CarrDriveState {
  int32_t xSteps = 0, ySteps = 0, zSteps = 0;
  Point2D current;   // last commanded point
  Point2D mmPos;     // the step position in mm
  Point2D lastDir;   // vector of the last line
  Point2D lastTrace; // end of the last sent block
  uint8_t penWanted = 0, knifeWanted = 0;
  CarrMove* head = nullptr;
  CarrMove* tail = nullptr;
  int32_t resumeCount = 0;
  Point2D resumePoint;
  double arcThreshold = 800;
  double cuspThreshold = 0.34;
  double skew = 0;
  double xDiff = 0;
  bool xInverted = false;
  std::vector<double> cosTable, sinTable;
  uint16_t savedTableWidth = 0;
  uint8_t savedMirror = 0;
  int blocksSent = 0;
};
extern CarrDriveState Carr;

// Start-up of every main window: positions, queues and the drive configuration defaults.
void InitCarrDrive();
bool CarrConnect(bool checkAdapter);
bool CarrOpen(bool home, bool checkAdapter);
void CloseCarrDrive();

// The step position of a point in mm (skew and belt difference applied) and back.
void CarrMmToSteps(const Point2D& p, int32_t& xs, int32_t& ys);
Point2D CarrStepsToMm(int32_t xs, int32_t ys);
// The sine-of-turn threshold and the other per-session values from the records (done by
// CarrOpen; tests call it after changing a setting).
void CarrSessionValues();

void CarrSendPoint(const Point2D& p, double speed);
void CarrSendArc(const Point2D& end, const Point2D& centre, uint8_t direction, double speed);
void CarrSendCircle(const Point2D& centre, double speed, double radius);
void CarrWantPenDown();
void CarrWantPenUp();
void CarrWantToolDown();
void CarrWantToolUp();
void CarrGetPenLoc(Point2D& p);
void CarrSetStart(int32_t count, const Point2D& p);
void CarrMoveDirect(const Point2D& p, double speed);

// Sends the pending moves as blocks.
void DrawFrench();
// The shortest head turn in steps to the head angle `angle` (degrees).
int32_t GetDiffZ(double angle);
// The head angle of a move (dx, dy) in degrees.
double CarrDirectionOf(double dx, double dy);
void CarrRotateHead(int32_t steps);

// Homing of the present axes; false when it failed (the job is then stopped or re-homed as
// the user chose). Errors in steps.
bool CarrHomeAxes(int32_t& xError, int32_t& yError, int32_t& zError, int64_t xTravel,
                  int64_t yTravel);
void CarrHome();
bool CarrCheckLimits();
void CarrStartCutting();
// True when the job should resume from the returned count and point.
bool CarrFinishJob(int32_t& resumeCount, Point2D& resumePoint);
void CarrReHomeAccuracyCheck(int32_t frame, bool noQuestion);
void CarrReHomeCheck();
bool AskCarrQuestion(const std::string& text);
void CarrZHomeOffset();

// The drives' stop-word flags, one message each in order.
void ReportCarrStopWord(int32_t word);
