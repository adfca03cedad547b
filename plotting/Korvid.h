#pragma once
// The one device-independent interface through which a plot or cut run reaches its output
// device. Every operation looks at the machine type and forwards to the device of its
// family: the own controller boards, the carriage drives, or a writer of another firm's
// language. On the way it keeps the pen and knife state, scales millimetres to device units
// for the scaled writers and mirrors positions for the boards.
//
// A family's device is a table of hooks. A hook left empty means that the family does
// nothing for that operation; the layer itself decides which operations a family must
// answer (the internal messages for a type without a family).
#include <cstdint>
#include <string>

#include "core/maths.h"

enum class KorvidFamily : uint8_t {
  None = 0,       // 0, 18, 21: no plot output
  OwnBoards,      // 11-17, 19, 20, 22
  CarriageDrives, // 23, 24
  Anc,            // 1, 3
  StandardHp,     // 6
  HpDialect,      // 2, 4, 5
  Verarov,        // 7, 8
  Zkt,            // 9
  DxfCutter,      // 10
};
constexpr int KorvidFamilyCount = 9;

KorvidFamily KorvidFamilyOf(int machineType);

// The hooks of one family. Coordinates arrive already converted (scaled for the scaled
// writers, mirrored for the boards); arc directions are non-zero anticlockwise.
struct KorvidDevice {
  bool (*open)(double frameLength, double tableWidth) = nullptr;
  void (*close)() = nullptr;
  void (*penDown)() = nullptr;
  void (*penUp)() = nullptr;
  void (*laserOn)() = nullptr;
  void (*laserOff)() = nullptr;
  void (*sendPoint)(const Point2D& p, double speed) = nullptr;
  void (*sendArc)(const Point2D& end, const Point2D& centre, uint8_t direction, double radius,
                  double speed) = nullptr;
  void (*sendCircle)(const Point2D& centre, double radius, double speed) = nullptr;
  void (*beginBlock)() = nullptr;
  void (*endBlock)() = nullptr;
  // The device's current position in its own units (the layer converts it back).
  Point2D (*getPenLoc)() = nullptr;
  void (*setSpeed)(double speed) = nullptr;
  void (*delay)(int milliseconds) = nullptr;
  void (*stop)() = nullptr;
  // The family's comment or label line (text already cut to 100 characters).
  void (*label)(const std::string& text) = nullptr;
  void (*vacuumOn)() = nullptr;
  void (*vacuumOff)() = nullptr;
  void (*grippersOn)() = nullptr;
  void (*grippersOff)() = nullptr;
  void (*clampsOn)() = nullptr;
  void (*clampsOff)() = nullptr;
  void (*selectPen)(int pen) = nullptr;
  // HP dialect only: the "VS" speed command and the home of type 2.
  void (*setHpSpeed)(double speed) = nullptr;
  void (*tandrelHome)() = nullptr;
  void (*home)() = nullptr;
  void (*startCutting)() = nullptr;
  void (*setStart)(int32_t moveCount, const Point2D& resumePoint) = nullptr;
  // True when the job must be resumed from the count and point it sets.
  bool (*finishJob)(int32_t& resumeCount, Point2D& resumePoint) = nullptr;
  void (*reHomeCheck)() = nullptr;
  // Between frames (and at the end with the no-question flag); the question of types 4
  // and 5 is asked by the layer after this hook.
  void (*nextFrame)(int32_t word, bool noQuestion) = nullptr;
  // The frame files of types 7 to 10: the header after the file was created, the end
  // before it is closed. Both write through the text file of the file layer.
  void (*startFrameFile)() = nullptr;
  void (*endFrameFile)() = nullptr;
};

// The device a family uses now; never nil (a family without a device of its own gets the
// stand-in of KorvidDevices.cpp). Tests install a recorder and put the old one back.
const KorvidDevice& KorvidDeviceOf(KorvidFamily family);
const KorvidDevice* SetKorvidDevice(KorvidFamily family, const KorvidDevice* device);
// The device each family starts with (KorvidDevices.cpp).
const KorvidDevice* DefaultKorvidDevice(KorvidFamily family);

// Layer state: true when the last pen operation lowered the pen / switched the knife on.
extern uint8_t KorvidPenIsDown;
extern uint8_t KorvidKnifeIsOn;

void KorvidResetToolState();
bool KorvidOpen(double frameLength, double tableWidth);
void KorvidClose();
void KorvidPenDown();
void KorvidPenUp();
void KorvidLaserOn();
void KorvidLaserOff();
void KorvidSendPoint(Point2D p, double speed);
void KorvidSendArc(Point2D end, Point2D centre, uint8_t direction, double radius, double speed);
void KorvidSendCircle(Point2D centre, double radius, double speed);
void KorvidBeginBlock();
void KorvidEndBlock();
void KorvidGetPenLocPt(Point2D& p);
void KorvidSetSpeed(double speed);
void KorvidDelay(int milliseconds);
void KorvidStop();
void KorvidLabel(const std::string& text);
void KorvidVacuumOn();
void KorvidVacuumOff();
void KorvidGrippersOn();
void KorvidGrippersOff();
void KorvidClampsOn();
void KorvidClampsOff();
void KorvidSelectPen(int pen);
void KorvidSetHPSpeed(double speed);
void KorvidTandrelHome();
void KorvidHome();
void KorvidStartCutting();
void KorvidSetStart(int32_t moveCount, const Point2D& resumePoint);
bool KorvidFinishJob(int32_t& resumeCount, Point2D& resumePoint);
void KorvidReHomeCheck();
void KorvidNextFrame(int32_t word, bool noQuestion);
// The frame file's header and end, by the machine type's writer.
void KorvidStartFrameFile();
void KorvidEndFrameFile();

// Job-level sequences built from the operations above.
bool OpenPlotJob();
void ClosePlotJob();
void ParkAfterPlot();
void AdvanceToNextFrame(int32_t word);

// The messages of the plot and machine code: through the main thread when called from a
// worker. Returns the modal result (6 Yes, 7 No, 1 OK).
int PlotMessage(const std::string& text, bool yesNo = false);

// A device that writes one line per call into a text, for tests and for the families that
// have no driver here yet. `open` of the recorder succeeds.
std::string& KorvidRecording();
const KorvidDevice& KorvidRecorderDevice();
