#pragma once
// The spinnaker file (.SPN): the design-file head, the stored fields of the spinnaker record
// (its body), the comment and the stored views, through the field primitives of the open
// binary file. The writer writes version 1; the reader takes versions 0 and 1 alike.
#include <cstdint>

#include "spinnaker/SpinModel.h"

constexpr uint16_t SpinFileVersion = 1;

// The open file is written whole; false with "Unable to save sail" when any field failed.
bool WriteSpin();
// File > Save's write: the same, but a spinnaker the reader would refuse (its heights left on
// the wrong side of the mid section by a fit that failed) is not kept: false, in words, and
// the old file stays, so that every file saved opens again.
bool SaveSpin();
// The open file is read into a fresh record. Only a file read whole whose shaping curves run
// from x = 0 to 1 over two points or more and whose dimensions and section shapes lie in the
// dialogs' ranges, and that the open's fit either scales to values the writer can write or
// cannot scale (the user is told in the fit's words and the spinnaker is kept as the file
// holds it, so that its dimensions can be corrected), replaces the spinnaker (its curves
// freed), its owner word, comment and stored views; otherwise "Unable to read sail" (or the
// version message) and false, and the current spinnaker stays. The caller then prepares the
// curves and fits.
bool ReadSpin();
// The body, from the field after the owner word to the comment, in the direction given.
void RWSpinBody(SpinnakerRecord& record, bool reading);
// The same on the current spinnaker.
void RWSpinBody(bool reading);
