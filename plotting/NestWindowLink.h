#pragma once
// What a plot run asks of the nesting window, which sits above plotting: the window fills
// these in as soon as it is part of the program (nesting/korvidScreen.cpp). Unset, plotting
// runs without a window: nothing is redrawn or recompacted, and the efficiency is not known.
#include <string>

struct NestWindowLink {
  // Brings the window up to date with the nest (envelopes, scale, swatch, bars).
  void (*refresh)() = nullptr;
  // Shows what was drawn straight onto the nest canvas outside a paint.
  void (*canvasChanged)() = nullptr;
  // The window does not paint while a plot job runs.
  void (*setPlotRunning)(bool running) = nullptr;
  // A new fabric width for the nest and the view; yMax and yMin are the nest's extents
  // across the old width.
  void (*applyFabricWidth)(double yMax, double yMin, double oldWidth) = nullptr;
  // The window's Compact command.
  void (*compact)() = nullptr;
  // The status bar's "efficiency" text of the nest.
  std::string (*efficiencyText)() = nullptr;
};
extern NestWindowLink PlotNestWindow;

// The calls through the link, each doing nothing while its entry is unset.
void RefreshPlotNestWindow();
void PlotNestCanvasChanged();
void SetNestPlotRunning(bool running);
