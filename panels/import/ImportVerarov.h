#pragma once
// Verarov cutter files (.UC, as the Verarov output writes them) as nest panels: pen-up,
// pen-down and cut-point lines become line curves through the run accumulator, comment lines
// give scale factors and object ends, and the curves are separated into panels once per
// object or once for the whole file.
#include <string>

#include "core/maths.h"
#include "panels/RWPanel.h"

// Units of the file: 0 mm, 1 inch.
struct VerarovImportSettings {
  int units = 0;
  bool separateShapes = true;
  double maxGap = 0.1;
  double clipSeam = 0;
};
// Their dialog keeps them with the preference record; until it does they live here.
extern VerarovImportSettings VerarovSettings;

// The settings dialog shown before a file is read: platform::mrOk reads it. Nil (while the
// dialog is not part of the program) reads with the settings as they are.
using VerarovDialogRoutine = int (*)(const ImportRequest& request);
extern VerarovDialogRoutine VerarovDialog;

// The importer of ".UC" for the native-file dispatch (the file opened as TxtFile).
bool ReadVerarovFile(const ImportRequest& request);
// The import of a whole text.
void ReadVerarovText(const std::string& text);

// x up to the line's first blank, y after it up to the next blank; a value that does not
// read is 0. False when the line has no blank.
bool ParseVerarovPoint(const std::string& line, Point2D& p);
// factor := unit factor / N, N the number from the first digit or '.' of `text`, when N
// exceeds 1e-5.
void ParseVerarovScale(double& factor, double unitFactor, const std::string& text);
