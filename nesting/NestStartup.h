#pragma once
// The nesting window's "About..." and "Preferences" items, the problem report "Bugger.dat"
// (every setting and the nest on screen in one file that can be sent in and read back
// here), and "check Preferences", which lists settings that are probably not what the user
// wants. The window's show and close steps are in korvidScreen.h.
#include <cstdint>
#include <string>
#include <vector>

// Who wrote a problem report: the nesting window writes 0; the design programs have codes
// of their own.
constexpr uint16_t NestingReportCode = 0;
// The report's path, the support address and the texts around it: core/FabricData.h.

void WriteBugReport();
// Replaces the preferences, fabric settings, table joins and nest by those of the report
// (after the save question; nothing changes when it is cancelled, when the file cannot be
// opened or when another program wrote it).
void ReadBugReport(bool readIt);
// The nest section in the direction of FileReading; true when the nest was read or written.
bool BugReportNest();
// The message for a report of another program.
std::string OtherProgramReportText(uint16_t code);

// The memo of "check Preferences": a text and an empty line after it.
void AddCheckLine(std::vector<std::string>& memo, const std::string& text);
std::vector<std::string> CheckPrefLines();

// Handlers of the window.
void FormActivate();
void About1Click();
void ColorPrefClick();
void BugReportClick();
void checkPrefClick();

// Qt sides of the handlers (NestStartupForm.cpp).
void HideViewPrefWindow();
void RunNestAboutBox();
// True on OK; the window takes the dialog font afterwards.
bool RunNestColorPrefs();
