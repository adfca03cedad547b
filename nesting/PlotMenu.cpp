/*
 * Connects the window's plot and preference menu items, by name, to their handlers. "Move to"
 * borrows the stored park target for a single run: the user picks a corner over the nest view, a
 * plot job starts with it, and the earlier values return.
 */
#include "nesting/PlotMenu.h"

#include "core/PrefData.h"
#include "core/PrefPlot.h"
#include "machine/setup/CalibrateDialogs.h"
#include "machine/setup/Hardware.h"
#include "nesting/korvidScreen.h"
#include "plotting/Korvid.h"
#include "plotting/NestExport.h"
#include "plotting/NestWindowLink.h"
#include "plotting/PlotStart.h"
#include "plotting/SpeedDialog.h"
#include "plotting/TolvenrandOffsets.h"

void Moveto1Click() {
  if (!IsPicMachine() && !IsCarrMachine()) {
    PlotMessage("Sorry only available on Quintar machines");
    return;
  }
  // The corner chosen applies to this one run; the settings keep their own target.
  const double along = ParkX.get(), across = ParkY.get();
  // The drawing area is relative to the window's client area, so the client origin is added: a
  // Left of 40 with an origin of 300 gives 340 on the screen.
  const IntRect& view = Korvid.drawingArea;
  const platform::ScreenRect over{
      view.Left + Korvid.clientOrigin.x, view.Top + Korvid.clientOrigin.y,
      view.Right + Korvid.clientOrigin.x, view.Bottom + Korvid.clientOrigin.y};
  if (RunMoveToWindow(over)) {
    RefreshNestWindow();
    StartPlotJob(5);
  }
  // Restored whether or not a job was started, and only after StartPlotJob, so that the run still
  // sees the chosen corner.
  ParkX.set(along);
  ParkY.set(across);
}

void Speed1Click() {
  if (KorvidShowing()) RunNestPlotOptions();
}

void InstallPlotMenu() {
  InstallPlotCommands();
  SetKorvidMenuHandler("PlotItem", PlotItemClick);
  SetKorvidMenuHandler("Moveto1", Moveto1Click);
  SetKorvidMenuHandler("PlotOther", PlotOtherClick);
  SetKorvidMenuHandler("PlotOtherDXF1", PlotOtherDXF1Click);
  SetKorvidMenuHandler("PlotOtherVerarov", PlotOtherVerarovClick);
  SetKorvidMenuHandler("Screen2", Screen2Click);
  SetKorvidMenuHandler("Offsets1", Offsets1Click);
  SetKorvidMenuHandler("Speed1", Speed1Click);
  SetKorvidMenuHandler("WindowPref", WindowPrefClick);
  SetKorvidMenuHandler("PlotPref1", PlotPref1Click);
}
