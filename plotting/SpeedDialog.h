#pragma once
// The plot options of one fabric: speeds, delays, acceleration, frame length, lifts and the
// cutter's settings, edited on a copy of the fabric record and saved with its fabric file
// (".PST") and the preferences.
#include <cstdint>
#include <string>

// The speeds (mm/s) this machine type accepts.
void GetSpeedLimits(uint16_t& minimum, uint16_t& maximum);

// The comment of the fabric record as one text, and split back into its four strings.
std::string FabricCommentText(const uint8_t* record);
void SetFabricCommentText(uint8_t* record, const std::string& text);

// The acceleration and stop rate radio items as the record gives them (an index the
// dialog cannot show becomes 0).
int ShownAccelIndex(const uint8_t* record);
int ShownStopRate(const uint8_t* record);

// Runs the dialog; true when it was closed with Save.
bool RunSpeedDialog();

// ---- The nesting window's plot options ("plot options : " and the fabric file's name),
// with a page per tool.
// The comment in five strings of 255 characters; false (and nothing changed) when the text
// is longer, after "sorry there are " n " too many characters in comments".
bool SetFabricComment5(uint8_t* record, const std::string& text);
std::string FabricComment5Text(const uint8_t* record);
// Runs the dialog; true when it was closed with Save.
bool EditPlotOptions();
// The same with the dialog's corner at (x, y) of the screen; afterwards it is centred again.
bool EditPlotOptionsAt(int x, int y);

// The fabric file dialogs of both plot options dialogs ("Fabric (*.PST)"): the open dialog
// starts at the current fabric file (or in its folder, or in the data folder when that folder
// is gone), the save dialog in the file's folder with its name. The file chosen, or empty
// on Cancel.
std::string AskFabricFileToOpen();
std::string AskFabricFileToSave();

// The nesting window's display preferences ("Preferences"): "Draw Internal Curves" and
// "Rename after Duplicate"; true on OK, with both stored.
bool RunWinPrefDialog();
// What the nesting window's "Fabric" > "Plot Options" does while the window shows: the
// dialog, then the new fabric width (asked), the envelopes of a changed gap and the question
// whether to compact again.
void RunNestPlotOptions();
// The window's " Nest " > "Preferences" and " Plot " > "Preferences".
void WindowPrefClick();
void PlotPref1Click();
