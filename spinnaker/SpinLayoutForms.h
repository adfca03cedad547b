#pragma once
// The forms of the spinnaker's layout dialogs: the "Layout" chooser, the "horizontal"
// interface, the two "Cross-cut" dialogs and the "Turnovers" rows, as the SpinLayoutDialogs
// the program's start-up installs.
class SpinLayoutDialogs;

SpinLayoutDialogs& SpinLayoutForms();
// What the program's start-up installs for its layouts: these forms, and the widest group
// seam its layout files may hold (the graded group's 1,000 mm).
void InstallSpinLayoutForms();
