#pragma once
// The nesting window's zoom pictures and commands, and its developer menu: the random test
// path, the developer preset of machine and plot settings, the added square, the group
// diagnostics and the sound device behind the USB adapter.
#include <cstdint>
#include <istream>
#include <string>

#include "core/View.h"
#include "core/maths.h"

// "Zoom": the zoom box waits for the place to zoom; "Unzoom": back to the whole nest.
void Zoom1Click();
void Unzoom1Click();
// The zoom and squash pictures: "Zoom" in fit mode, else "Unzoom".
void Image3Click();

// ---- The random test path ("random plot", "random cut").
// The area the points are drawn in, by machine type (length along, width across the table).
Point2D RandomTestArea(int machineType);
// The file that keeps the last path; "random.dat" in the current folder.
extern std::string RandomPathFile;
// Fills the test path of the plot jobs from the file (when the user repeats it) or afresh;
// false when the user cancelled.
bool MakeRandomTestPath();
void FreeRandomTestPath();

void yorv1Click();
void Yorv2Click();
void Yorv3Click();
void randomCutClick();
void kivPref1Click();
void dxfDrawClick();
void addsquare1Click();
void groupid1Click();
void ultraSound1Click();
void wavClick();
// "PID": the carriage drives' tuning dialog (with diagnostics on).
void PID1Click();

// The developer preset's settings that belong to the shape editor; the program that has the
// editor installs them. Nil: none.
extern void (*DeveloperPresetEditorHook)();
// "dxf draw grouping": the view and the first panel's origin kept when it was chosen.
struct DxfDrawTrace {
  bool on = false;
  ViewRec view;
  Point2D origin;
};
extern DxfDrawTrace DxfDrawGrouping;

// ---- The sound device behind the USB adapter (device 30 of the adapter's bus).
bool ReadAdapterByte(uint8_t& value, int hundredths);
bool ReadAdapterReply(uint8_t& value, int hundredths);
void SendAdapterByteCommand(uint8_t value);
void SendAdapterWordCommand(uint16_t value);
void EndAdapterSession();
void OpenWaveFile(const std::string& name);
// Checks the header of an open wave file and streams its samples; false where it stopped.
bool SendWaveFile(std::istream& in);

// Gives the window's zoom pictures and developer items their routines.
void InstallDeveloperMenu();
