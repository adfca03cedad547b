#pragma once
// The Plotter status window's polling and the Motors Hold window's time-out. The window asks
// the machine about its switches, knife sensor, temperature and encoders from the idle event
// while it is open; the passes below do the asking and leave what to show in a view the form
// copies onto its labels, so they run without a window.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The rows of the window, top to bottom.
enum PlotterStatusRow {
  StatusXyLimits,
  StatusZLimit,
  StatusStopButton,
  StatusKnife,
  StatusOther1,
  StatusOther2,
  StatusOther3,
  StatusTemperature,
  PlotterStatusRowCount
};

// Colours in the Windows layout (red in the low byte).
inline constexpr uint32_t StatusOnColour = 0x008000;
inline constexpr uint32_t StatusOffColour = 0x0000FF;
inline constexpr uint32_t StatusTextColour = 0x000000;

struct PlotterStatusLine {
  std::string caption;
  std::string text = "empty";
  uint32_t colour = StatusTextColour;
  // The state last drawn; 10 is no reply's value, so the first reply always draws.
  int tag = 10;
  bool visible = true;
};

struct PlotterStatusView {
  std::array<PlotterStatusLine, PlotterStatusRowCount> rows;
  PlotterStatusView();
  // The captions as designed (the Test Hardware dialog renames some before a show).
  void DefaultCaptions();
};

// The temperature filter: a reading is requested, fetched at least 0.1 s later, and the mean
// of the last samples shown once enough have come.
struct StatusTemperatureFilter {
  bool pending = false;
  int64_t requestTime = 0;
  std::vector<double> samples; // at most 10, oldest first
  double shown = -100;
  // Adds a sample (dropping the oldest of ten); true when the mean of more than five differs
  // from the shown value by more than `step` and so becomes the shown value.
  bool Add(double value, double step);
  double Mean() const;
};
extern StatusTemperatureFilter StatusTempFilter;

// A serial cutter's temperature reading b in degrees C, rounded.
int SerialCutterTemperature(int reading);
// The PlexoCan board's temperature from its two reply bytes.
double PlexoCanTemperature(int low, int high);

// The state at a show: tags back to 10, the value texts of the temperature and auxiliary rows
// cleared, the rows shown by machine type, the filter emptied.
void PreparePlotterStatusView(PlotterStatusView& view);

// One polling pass of each machine family; `done` as the idle event hands it.
void PicStatusPass(PlotterStatusView& view, bool& done);
void PicStatusPassCAN(PlotterStatusView& view, bool& done);
void CarrStatusPass(PlotterStatusView& view, bool& done);

// The Motors Hold window closes by itself after this long, unless diagnostics are on.
inline constexpr int64_t MotorsHoldTimeout = 6000;
bool MotorsHoldExpired(int64_t start, int64_t now);

// The windows (created on first use, kept for the run).
void ShowPlotterStatus();
void ShowMotorsHold();
// The Test Hardware procedure renames rows and places the status window before it shows it.
PlotterStatusView& PlotterStatusRows();
void PlacePlotterStatus(int left, int top);
