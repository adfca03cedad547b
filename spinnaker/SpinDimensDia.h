#pragma once
// The spinnaker's "Dimensions" dialog (the eleven dimensions, the lower-girth option and the
// chord sectors) and its "girth" dialog (where the girth the main window measures lies).
// Both work on the current spinnaker; the caller rebuilds the model and the views after OK.
#include <cstdint>

struct SpinnakerRecord;

// Two chord sectors (1) give the third arc of every section no length: L2 becomes 1 - L1 in
// the head, mid and foot shapes. Three (0) change nothing else.
void SetChordSectors(SpinnakerRecord& r, uint8_t twoSectors);

// True on OK, which marks the spinnaker modified; Cancel leaves the record exactly as it
// was when the dialog opened, whatever the chord sectors or Flatten changed meanwhile.
bool RunSpinDimensDia();
// The two reference lengths are those of the current spinnaker; the positions are fractions
// of them. True on OK, which stores the three girth settings and marks the spinnaker
// modified.
bool RunSpinGirthDia(double leechLength, double centreLineLength);
