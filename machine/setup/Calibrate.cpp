/*
 * Corrects the plotter's scale and skew from distances the user measures on a test plot. Each
 * procedure runs its plot job, asks for measurements around the values it expects, adjusts the
 * settings by the deviation and finally passes them to the board where the machine keeps them
 * there. A stopped job ends the procedure before any correction.
 */
#include "machine/setup/Calibrate.h"

#include <cmath>

#include "core/FabricData.h"
#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/maths.h"

namespace {

// A value outside the range the dialog offered is treated as no answer, so a dialog that
// lets one through cannot scale the machine by a mistyped figure.
std::optional<double> InRange(std::optional<double> v, double low, double high) {
  // The finite test is needed because NaN passes both range comparisons. Zero is refused since the
  // scale corrections divide by the measurement.
  if (!v || !std::isfinite(*v) || *v < low || *v > high || *v == 0) return std::nullopt;
  return v;
}

void StoreInBoard(const CalibrationIo& io) {
  if (CurrentMachine() != MachineKind::PlexoCan) return;
  if (!io.storeInBoard || !io.storeInBoard()) io.message("unable to save hardware information");
}

// Puts the table size back on every way out, including early returns, whatever the plot job did to
// it.
struct TableGuard {
  uint16_t length = TableLength.get();
  uint16_t width = TableWidth.get();
  ~TableGuard() {
    TableLength.set(length);
    TableWidth.set(width);
  }
};

} // namespace

bool IsCalibrationBoardGroup(int machineType) {
  return IsRailSideMachine(MachineKindOf(machineType));
}

// Cancelling a measurement skips only its own correction; the later ones are still asked.
void CalibrateXYScale(const CalibrationIo& io) {
  TableGuard table;
  io.message("This will calibrate the plotter to allow for the tension in the belts.");
  if (io.runJob(CalibrationFrameJob)) return;
  io.message("Measure between the plotted marks and enter these measurements into the following "
             "dialogues.");
  const bool board = IsRailSideMachine(CurrentMachine());
  const double f = FrameFactor.get();
  double s = f * table.length - (board ? 200 : 0);

  if (auto m1 = InRange(io.askMeasurement(1, s, s - 200, s + 200), s - 200, s + 200)) {
    // Expected over measured: with 2000 expected and 1990 measured the scale grows by 2000 / 1990,
    // about 0.5 percent.
    if (!board) XScale.set(XScale.get() * s / *m1);
    s = *m1;
  }
  if (auto m2 = InRange(io.askMeasurement(2, s, s - 30, s + 30), s - 30, s + 30)) {
    if (!board) {
      // Dividing by the frame factor turns the difference between the two sides back into unscaled
      // units; a zero factor leaves XDiff alone.
      if (f != 0) XDiff.set(XDiff.get() + (s - *m2) / f);
    } else {
      XDiff.set(0);
      // The first measurement only served to propose the second here, so the expected length is
      // worked out afresh before scaling.
      s = f * table.length - 200;
      XScale.set(XScale.get() * s / *m2);
    }
  }
  const double w = table.width - (board ? 50 : 0);
  if (auto m3 = InRange(io.askMeasurement(3, w, w - 20, w + 20), w - 20, w + 20))
    YScale.set(YScale.get() * w / *m3);
  // The guard restores these only after StoreInBoard has run, so they are set here for the store
  // to see the right size.
  TableLength.set(table.length);
  TableWidth.set(table.width);
  StoreInBoard(io);
}

// All three distances are needed: cancelling one leaves the skew as it was.
void CalibrateSkew(const CalibrationIo& io) {
  TableGuard table;
  io.message("This will adjust the skew of the plotter to achieve 90 degrees.");
  if (io.runJob(SkewMarksJob)) return;
  io.message("Measure between the 3 marks to obtain the Length, Width and Diagonal.  Enter these "
             "values into the following three dialogues.");
  const bool board = IsRailSideMachine(CurrentMachine());
  double e = table.width;
  if (board) e = std::min(e, FrameFactor.get() * table.length);

  auto length = InRange(io.askReal("Length down table, parallel with rails", e, e - 10, e + 10),
                        e - 10, e + 10);
  if (!length) return;
  auto width = InRange(io.askReal("Width across table", e, e - 10, e + 10), e - 10, e + 10);
  if (!width) return;
  const double diag0 = std::sqrt(*length * *length + *width * *width);
  auto diagonal =
      InRange(io.askReal("Diagonal", diag0, diag0 - 50, diag0 + 50), diag0 - 50, diag0 + 50);
  if (!diagonal) return;

  const double c = CosineRule(*diagonal, *length, *width);
  // The deviation from a right angle, in degrees. Sides of 1000 and 1000 expect a diagonal of
  // 1414.2; measuring 1415 gives about 90.06, so d is about 0.06.
  double d = ArcCosine(c) * 180.0 / M_PI - 90.0;
  if (NegativeXOption.get()) d = -d;
  // Smaller deviations count as square and those of 5 degrees or more are ignored; the board store
  // below runs either way.
  if (std::abs(d) > 0.0001 && std::abs(d) < 5) {
    if (board) d = -d;
    SkewAngle.set(SkewAngle.get() - d);
    io.message(
        "The Skew has now been updated.  The position of the L-Mark has now changed and will "
        "need to be redrawn.");
  }
  TableWidth.set(table.width);
  StoreInBoard(io);
}
