#pragma once
// Eastman cutting files (.TXT) as nest panels: panel, notch and segment records, read line by
// line into line curves through the run accumulator and separated into panels once per panel
// record or once for the whole file.
#include <string>

#include "core/maths.h"
#include "panels/RWPanel.h"

// Units of the file: 0 mm, 1 cm, 2 inch.
struct EastmanImportSettings {
  int units = 0;
  bool separateShapes = true;
  double maxGap = 0.1;
  double clipSeam = 0;
  double shiftNotches = 0; // mm, along a notch mark towards its first point
};
// Their dialog keeps them with the preference record; until it does they live here.
extern EastmanImportSettings EastmanSettings;

// The settings dialog shown before a file is read: platform::mrOk reads it. Nil (while the
// dialog is not part of the program) reads with the settings as they are.
using EastmanDialogRoutine = int (*)(const ImportRequest& request);
extern EastmanDialogRoutine EastmanDialog;

// The importer of ".TXT" for the native-file dispatch (the file opened as TxtFile).
bool ReadEastmanFile(const ImportRequest& request);
// The import of a whole text.
void ReadEastmanText(const std::string& text);

// x from the first digit or '.' of the line to the next blank, y from the next digit or '.'
// after it; a '-' right before a number's first digit or '.' is its sign. A value that does
// not read is 0; false only for an empty line.
bool ParseEastmanPoint(const std::string& line, Point2D& p);
