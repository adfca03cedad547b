/*
 * Draws fixed figures, each as a job with a single frame. A plotting function first creates a
 * TemporarySettings object, then overwrites preference and fabric fields, and only then calls
 * OpenOneFrame. Points are sent only if that succeeds, while ClosePlotJob runs in either case. The
 * saved settings come back when the object goes out of scope, which is after the job has been
 * closed, so the whole job sees the temporary values.
 */
#include "plotting/TestPlots.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "machine/link/LegacyUart.h"
#include "plotting/Korvid.h"
#include "plotting/PlotFrame.h"
#include "plotting/PlotList.h"

std::vector<Point2D> TestPathPoints;
double TestPathLength = 0;
double TestPathWidth = 0;

namespace {

// The settings every test plot changes, kept whole and put back at its end.
class TemporarySettings {
public:
  // Both records are copied whole, so a plot may change further fields of them without extra code
  // here. ScreenOnlyFlag is saved separately because it is a variable of its own.
  TemporarySettings() {
    std::memcpy(prefs_, PrefRec, PrefRecSize);
    std::memcpy(fabric_, FabricRec, FabricRecSize);
    screenOnly_ = ScreenOnlyFlag;
  }
  // Undoes everything written to either record during the plot, including changes made by
  // functions it called.
  ~TemporarySettings() {
    std::memcpy(PrefRec, prefs_, PrefRecSize);
    std::memcpy(FabricRec, fabric_, FabricRecSize);
    ScreenOnlyFlag = screenOnly_;
  }

private:
  uint8_t prefs_[PrefRecSize];
  uint8_t fabric_[FabricRecSize];
  uint8_t screenOnly_;
};

void CommonSettings(bool plot, bool cut) {
  PlotPlotLines.set(plot);
  PlotCutLines.set(cut);
  KnifeActiveFlag.set(cut);
  BackupPlot.set(0);
  ScreenOnlyFlag = 0;
  int32_t pen = CurrentPen.get();
  // The pen number is checked before it is used to look up an offset. An invalid pen, or a machine
  // that is not a cutter, gets offsets of zero.
  bool penOk = pen >= 1 && pen <= MaxPens;
  PenOffsetX.set(IsCutter() && penOk ? PenXOffset(pen).get() : 0);
  PenOffsetY.set(IsCutter() && penOk ? PenYOffset(pen).get() : 0);
}

void TableSettings(double width) {
  EdgeShift.set(0);
  PenLift.set(0);
  // The extra 0.01 keeps a point lying exactly at the given width inside the fabric.
  FabricWidth.set(width + 0.01);
}

bool RailSideTypes() {
  const MachineKind t = CurrentMachine();
  return IsRailSideMachine(t);
}

double FrameLen() {
  return FrameFactor.get() * TableLength.get();
}

// Opens the run and its one frame; false when either fails. A frame that could not be opened
// was not plotted, so the job counts as stopped: a procedure that measures what it plotted
// (the calibrations) must not go on.
bool OpenOneFrame(const char* name, double end, double rangeEnd) {
  bool ok = OpenPlotJob();
  if (ok) {
    PlotFrameWindow.rangeEnd = rangeEnd;
    ok = BeginFrame(1, 1, name, 0, end);
  }
  if (!ok) SetFirstError(2);
  return ok;
}

} // namespace

// Maps the park fractions to a point that stays 0.01 inside the edges. With a frame length of
// 3000, ParkX 0 gives 0.01 and ParkX 1 gives 2999.99.
Point2D MoveToTarget() {
  double f = FrameLen(), w = TableWidth.get();
  return {(f - 0.02) * ParkX.get() + 0.01, (w - 0.02) * ParkY.get() + 0.01};
}

void DrawLMark() {
  if (!LMarkOption.get()) {
    PlotMessage("L-mark needs to be selected in the Hardware dialogue");
    return;
  }
  TemporarySettings keep;
  CommonSettings(true, false);
  if (OpenOneFrame("LMark", 99.99, 100)) {
    PlotFrameLMarks(0);
    SendPlotterPtr(0, 0, 0);
    ParkAfterPlot();
  }
  ClosePlotJob();
}

// A nonzero calibration takes precedence over corners; with both zero the whole boundary is drawn.
void PlotTableFrame(uint8_t calibration, uint8_t corners) {
  SetJobStateWord(0);
  TemporarySettings keep;
  CommonSettings(true, false);
  TableSettings(TableWidth.get());
  PenDelay.set(600);
  // Only the whole boundary is slowed down: a speed of 400 becomes 200, while 250 stays.
  if (!calibration && !corners && PenSpeed.get() > 300) PenSpeed.set(200);
  const double F = FrameLen(), W = TableWidth.get();
  const double l = TableLength.get() - 0.01;
  if (OpenOneFrame(calibration ? "Calibrat" : "Boundary", l, l)) {
    auto mv = [](double x, double y) { PlotTo({x, y}, 0); };
    auto dr = [](double x, double y) { PlotTo({x, y}, 1); };
    // On these machines the near marks start at y = 50 and the far ones stand at F - 200, where
    // the other machines have them at the table edges.
    if (calibration && RailSideTypes()) {
      mv(0.02, 50), dr(10, 50);
      mv(0.02, 50), dr(0.02, 60);
      mv(F - 200, 60), dr(F - 200, 50);
      mv(F - 200, W - 10), dr(F - 200, W - 0.02);
      mv(10, W - 0.02), dr(0.02, W - 0.02), dr(0.02, W - 10);
    } else if (calibration) {
      mv(0.02, 0), dr(10, 0);
      mv(0.02, 0), dr(0.02, 10);
      mv(F - 0.02, 10), dr(F - 0.02, 0);
      mv(F - 0.02, W - 10), dr(F - 0.02, W);
      mv(10, W), dr(0.02, W), dr(0.02, W - 10);
    } else if (corners) {
      // Marks three corners of a square with side S. On rail-side machines the shorter dimension
      // is used, so with W = 1800 and F = 1500 the farthest x is 1499.98 and stays within the
      // frame.
      double S = RailSideTypes() ? std::min(W, F) : W;
      mv(5, 0.02), dr(0.02, 0.02), dr(0.02, 5);
      mv(0.02, S - 5), dr(0.02, S - 0.02), dr(5, S - 0.02);
      mv(S - 5, S - 0.02), dr(S - 0.02, S - 0.02), dr(S - 0.02, S - 5);
    } else {
      mv(0.02, 0), dr(F - 0.02, 0), dr(F - 0.02, W), dr(0.02, W), dr(0.02, 0);
    }
    SendPlotterPtr(0, 0, 0);
    ParkAfterPlot();
  }
  ClosePlotJob();
}

void PlotSkewLine() {
  SetJobStateWord(0);
  TemporarySettings keep;
  CommonSettings(true, false);
  TableSettings(TableWidth.get());
  const double W = TableWidth.get();
  if (OpenOneFrame("", TableLength.get(), TableLength.get())) {
    PlotTo(RailSideTypes() ? Point2D{0, W - 0.02} : Point2D{0, 0}, 0);
    PlotTo(MoveToTarget(), 1);
    SendPlotterPtr(1, 0, 0);
  }
  ClosePlotJob();
}

void PlotTestPath(uint8_t cut) {
  SetJobStateWord(0);
  TemporarySettings keep;
  // Pen lines and cut lines exclude each other here: the path is either drawn or cut.
  CommonSettings(!cut, cut);
  TableSettings(TestPathWidth);
  DontHome.set(0);  // "don't home"
  DontHomeX.set(0); // "don't home X"
  if (OpenOneFrame("", TestPathLength, TestPathLength)) {
    StartNewPlotLists();
    // The knife zone is opened before the first point, and the pen zone is restored before the
    // lists are queued, so the whole path falls within the knife zone.
    if (cut) KnifeZoneOn();
    PlotTo({0, 0}, 0);
    for (const Point2D& p : TestPathPoints)
      PlotTo(p, 1);
    PlotTo(MoveToTarget(), 1);
    if (cut) PenZoneOn();
    QueuePenAndCutLists();
    SendPlotQueue(10000);
    KorvidReHomeCheck();
    ParkAfterPlot();
  }
  ClosePlotJob();
}
