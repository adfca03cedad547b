/*
 * Runs the calibration chooser in a loop: each pass shows the dialog and then plots the table
 * boundary, plots the L mark or runs the chosen procedure, until another dialog result ends it.
 * The XY scale and skew procedures reach the plotter, the dialogs and the board through the
 * callbacks of a CalibrationIo.
 */
#include "nesting/CalibrateMenu.h"

#include <optional>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "machine/boards/CarrDrive.h"
#include "machine/boards/UsbBoards.h"
#include "machine/link/ComThread.h"
#include "machine/setup/Calibrate.h"
#include "machine/setup/CalibrateDialogs.h"
#include "machine/setup/CutterCalibration.h"
#include "machine/setup/Hardware.h"
#include "nesting/korvidScreen.h"
#include "plotting/PlotStart.h"

namespace {

// The item chosen last, offered again when the chooser opens.
int ChosenItem = 0;

// A job refused before it ran, one that failed and one the operator stopped all end the
// procedure that would measure its marks.
bool JobStopped(int jobCode) {
  // Cleared first, so that the 2 tested below cannot be left over from an earlier job.
  SetJobStateWord(0);
  if (!StartPlotJob(jobCode)) return true;
  return JobStateWord() == 2;
}

CalibrationIo Io(bool threadMessages) {
  CalibrationIo io;
  io.runJob = JobStopped;
  if (threadMessages)
    io.message = [](const std::string& text) { ThreadMessageDlg(text, 2, 4); };
  else
    io.message = [](const std::string& text) { ShowMsg(text); };
  io.askMeasurement = [](int kind, double proposed, double low, double high) {
    double value = proposed;
    // The upper limit is passed before the lower one, the reverse of this callback's order. A
    // refused answer becomes an empty optional, which the caller can tell from a measured value.
    if (!AskTableMeasurement(kind, value, high, low, proposed)) return std::optional<double>{};
    return std::optional<double>{value};
  };
  io.askReal = [](const std::string& prompt, double proposed, double low, double high) {
    double value = proposed;
    if (!AskReal(prompt, "", 0, value, low, high, LengthUnit.get())) return std::optional<double>{};
    return std::optional<double>{value};
  };
  io.storeInBoard = [] {
    // The connection is made for the store alone and closed straight after; false means the board
    // could not be initialised.
    if (!InitPlexoCanBoard(false, true, false)) return false;
    DisconnectCanBoard();
    return true;
  };
  return io;
}

void RunStep(CalibrateStep step) {
  switch (step) {
  case CalibrateStep::XYScale:
    CalibrateXYScale(Io(true));
    break;
  case CalibrateStep::Skew:
    CalibrateSkew(Io(false));
    break;
  case CalibrateStep::ZeroCutterStage1:
    if (IsCarrMachine())
      CarrZHomeOffset();
    else
      ZHomeOffsetCalibration();
    break;
  case CalibrateStep::ZeroCutterStage2:
    ZeroCutterStage2();
    break;
  case CalibrateStep::ShiftCutter:
    ShiftCutterCalibration();
    break;
  case CalibrateStep::CutterBounce:
    CutterBounceCalibration();
    break;
  }
}

} // namespace

void Calibrate1Click() {
  for (;;) {
    const int result = RunCalibrateDialog(CalibrateItems(), ChosenItem);
    if (result == DrawBoundaryResult) {
      ShowMsg("This will draw the boundary of the table");
      StartPlotJob(TableBoundaryJob);
    } else if (result == DrawLMarkResult) {
      StartPlotJob(LMarkJob);
    } else if (result == platform::mrOk) {
      // With a negative item, OK runs nothing and the chooser opens again.
      if (ChosenItem >= 0) RunStep(CalibrateStepOfItem(ChosenItem));
    } else {
      return;
    }
  }
}

void InstallCalibrateMenu() {
  SetKorvidMenuHandler("Calibrate1", Calibrate1Click);
}
