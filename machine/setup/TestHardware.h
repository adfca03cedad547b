#pragma once
// The Test Hardware procedure: short moves of each axis, a quarter turn of the blade either
// way, the tools, holding the motors, the encoder test and the fan, on the own controller
// boards and on the carriage drives. The actions are plain routines over the open session;
// the dialog (TestHardwareForm) only calls them.
#include <cstdint>
#include <string>

#include "machine/setup/PlotterStatus.h"

// The jog the worker runs: mode 0 moves the table, 1 turns the blade; x and y in mm (a blade
// turn in blade steps is carried in x).
struct TestJogRequest {
  uint8_t mode = 0;
  double x = 0;
  double y = 0;
};
extern TestJogRequest TestJog;

// Keeps one action at a time; OK and Cancel wait for it to clear.
extern uint8_t TestHardwareBusy;

// Runs the jog request on a short-lived worker and waits for it, then for the machine to
// settle (3 s).
void RunJogThread();

// What the procedures do around the dialog: the job state and screen-only flag cleared, the
// knife active, no backup of the nest before the moves. Returns what End puts back.
uint8_t BeginTestHardware();
void EndTestHardware(uint8_t savedBackup);

// Which of the optional buttons the dialog shows.
struct TestHardwareButtons {
  bool rotate = false;
  bool knife = false;
  bool encoder = false;
  bool fan = false;
};
TestHardwareButtons TestHardwareButtonsFor(bool carriageDrives);
// The dialog's caption from the versions the board reported (or, for the carriage drives, the
// one this program expects).
std::string TestHardwareCaption(bool carriageDrives);
// Renames and shows the status window's rows as the test's machine needs them.
void PrepareStatusRowsAfterTest(PlotterStatusView& view, bool carriageDrives);

// ---- Controller boards. Each writes directly to the open port.
// A table jog of (x, y) mm, then the stop-button query whose answer is not needed.
void PicTestJog(double x, double y);
// A quarter turn (degrees -90 clockwise, +90 anticlockwise); refused with "stop button down"
// while the stop button is pressed. False when refused.
bool PicTestRotate(double degrees);
void PicTestPenDown();
void PicTestPenUp();
void PicTestKnifeDown();
void PicTestKnifeUp();
// Holds the motors while the Motors Hold window is up.
void PicTestMotorsHold();
void PicTestFan(bool on);

// ---- Carriage drives.
// One direct move of (x, y, z) steps: a line command with its closing codes.
void CarrTestMove(int32_t x, int32_t y, int32_t z);
void CarrTestMotorsHold();
void CarrTestEncoder();

// The procedures of the nesting window's "Test Hardware": each opens its own session, shows
// the dialog and, closed with OK, the Plotter status window, and closes the session.
void ShowTestHardware();
void ShowTestHardwareCarr();
// Places the dialog before a show (the nesting window puts it at the mouse).
void PlaceTestHardware(int x, int y, int mode);
