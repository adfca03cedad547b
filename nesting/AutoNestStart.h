#pragma once
// The nesting window's side of an automatic nesting run: the start command hands the nest
// over and empties the window, the options dialog sets the run's settings, and the result
// handler decides with the user whether the result replaces what the window shows.
#include <cstdint>
#include <string>

#include "core/Globals.h"
#include "core/Panel2D.h"
#include "platform/ui/Ui.h"

// Owned by the nesting window while a run exists.
extern Panel2D* AutoNestList;   // the panels given to the run
extern Panel2D* AutoNestBackup; // a copy taken at the start, for the revert question
struct AutoNestSavedState {
  std::string comment;
  std::string fileName;
  DocStatus status;
};
extern AutoNestSavedState AutoNestSaved;
// What the result handler reads of the run that ended.
extern int32_t AutoNestFirstOverlapEvaluation;
extern double AutoNestRunGap;

// The options dialog's small-gap question in the display unit.
std::string AutoNestSmallGapUnit(int unit);
std::string AutoNestSmallGapQuestion(int unit);
double AutoNestSmallGapValue(int unit);
// The progress window's texts: whole seconds as m:ss, the best length by the display unit,
// the fabric's use.
std::string AutoNestTimeText(int64_t hundredths);
std::string AutoNestLengthText(double mm, int unit);
std::string AutoNestUseText(double totalArea, double length, double stripWidth);
std::string AutoNestGapText();

// The start command (the toolbar's "automatic nesting").
void Image16Click();
// The progress window closed; stopped is 1 when the run ended by Stop or had one gene.
void AutoNestFinished(int stopped);
// Gives the window its automatic nesting command.
void InstallAutoNest();

// The two windows (form files).
// Shows the options dialog modally; true on OK. `pairPanels` is its "pair panels".
bool RunAutoCompactFront(bool& pairPanels);
void ShowAutoCompactDia(const std::string& caption, bool pairPanels);
bool AutoCompactDiaVisible();
void AutoCompactDiaToFront();

// The progress drawing of the best nest into `area` (the drawing frame's bounds): the
// panels' true outlines and labels, the history of best lengths and the frame lines.
struct AutoNestPicture;
namespace platform {
class Canvas;
}
struct AutoNestDrawScale {
  double originX = 0, originY = 0, scaleX = 1, scaleY = 1;
};
AutoNestDrawScale AutoNestDrawTransform(const platform::ScreenRect& frame, double stripWidth,
                                        double spacing, double firstHistory);
void DrawAutoNestPicture(platform::Canvas& canvas, const AutoNestPicture& picture,
                         const platform::ScreenRect& frame);
