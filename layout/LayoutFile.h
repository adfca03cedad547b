#pragma once
// The panel-layout file: the layout code, the turnovers, every group's parameters, the twist
// seams, the interface and mitre settings, the group colours and a comment, apart from the
// sail. Read and written through the file primitives on the open binary file.
#include <cstdint>

// Reads the open file. The current layout is replaced only by a file read whole and whose
// values lie within what the dialogs accept; otherwise it stays as it was and the result is
// false, with a message. A program that stores some seams with their luff fraction negated
// (the lower half of a hypar) passes the least fraction it stores.
bool ReadConfig(double minTwistLuff = 0);
// Writes the current layout as version 3.
void WriteConfig();
// The widest group seam a file may hold: the dialogs' 200 mm unless a program's own dialogs
// let a group have more (its start-up says so).
void SetLayoutFileMaxGroupSeam(double mm);
