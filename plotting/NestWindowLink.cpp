/*
 * Forwards plotting's calls to the nesting window through one shared table of function pointers,
 * skipping entries still unset.
 */
#include "plotting/NestWindowLink.h"

NestWindowLink PlotNestWindow;

void RefreshPlotNestWindow() {
  if (PlotNestWindow.refresh) PlotNestWindow.refresh();
}

void PlotNestCanvasChanged() {
  if (PlotNestWindow.canvasChanged) PlotNestWindow.canvasChanged();
}

void SetNestPlotRunning(bool running) {
  if (PlotNestWindow.setPlotRunning) PlotNestWindow.setPlotRunning(running);
}
