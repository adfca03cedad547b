#pragma once
// What the eyelets and marks window does with its lines, apart from its form: a working copy
// of the sail's lines with their own placed points, the current line, adding, deleting and
// choosing lines, and the captions of the layer choices.
#include <memory>
#include <string>

#include "core/maths.h"
#include "layout/EyeletMarks.h"
#include "layout/PanelLines.h"

struct EyeDiaState {
  std::unique_ptr<EyeletLineList> work = std::make_unique<EyeletLineList>();
  int current = 0; // 1-based; 0 none
  double luffReference = 0;
  EyeletLine* Current() { return current >= 1 ? &work->lines[current - 1] : nullptr; }
  int count() const { return work->count; }
};
EyeDiaState& EyeDia();

// "1st", "2nd", "3rd", then "4th" and so on.
std::string LayerOrdinal(int n);
// The captions of the line choices 2 and 3 for the current line.
std::string DivideLayerCaption(const EyeDiaState& s);
std::string AddLayerCaption(const EyeDiaState& s);

// Opening: the sail's lines placed, their marks of kinds 0, 5, 6, 8 and 9 taken off the
// panels and a working copy made with its own placed points; the last line is current.
void OpenEyeletLines(EyeDiaState& s);
// Closing: on OK the working copy becomes the sail's list; either way the sail's lines mark
// the panels again.
void CloseEyeletLines(EyeDiaState& s, bool ok);

// Adds a line of the kind: a copy of the current one when it is of that kind, at half the
// lowest luff and leech positions of the list. False (nothing added) at 200 lines.
bool AddEyeletLine(EyeDiaState& s, uint16_t kind);
bool EyeletListFull(const EyeDiaState& s);
void DeleteEyeletLine(EyeDiaState& s);
// The line nearest to a point of the picture's world (each line the segment from its first
// to its last placed point); true when the current line changed.
bool SelectNearestLine(EyeDiaState& s, const Point2D& world);
// Page Up / Page Down: the next line above or below by luff position.
bool StepToLine(EyeDiaState& s, bool up);
// Left / Right arrow: the previous or next line of the list.
bool StepLineIndex(EyeDiaState& s, bool forward);
// Runs the window; false at once without design panels or a picture to copy, true on OK.
bool RunEyeDia();
// The eyelet spacing of a reef line.
double EyeletSpacing(const EyeletLine& line);
