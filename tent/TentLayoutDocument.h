#pragma once
// The tent's panel-layout document (.TCN, the shared panel-layout format) and the tent's
// sections of the problem report.
#include "design/DesignProgram.h"

extern const char* const TentLayoutOpenFilter;   // "panel layouts (*.TCN)|*.TCN"
extern const char* const TentLayoutSaveFilter;   // "panel layout (*.TCN)|*.TCN"
extern const char* const TentLayoutUntitledName; // "untitled.tcn"

// The shared reader on the open file, taking the corner seams' negative luff fractions (down
// to -1) that the cross-cut layout stores; true when the layout was read whole.
bool ReadTentLayout();

// The tent as its file holds it, with the owner word 0.
void WriteReportTent();
// "reading sail", the panels erased and the reporter's tent read. Only a tent read whole
// replaces the open one; it is then untitled and unmodified, so that a Save asks for a name
// and never overwrites a file here with the reporter's tent. False leaves the open tent and
// its flags as they were.
bool ReadReportTent();
// The tent's sections of the problem report: the tent, its layout through the tent's
// reader, and neither patches nor a pattern (their tags are unknown to the tent). The window
// after a read is the tent window's own.
DesignReportSections TentReportSections();
