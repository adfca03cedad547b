#pragma once
// The spinnaker program's sections of the problem report (design/ProblemReport.h): the
// spinnaker as a .SPN file, then the panel layout and the patches when there are any; no
// pattern. Its window's record takes them (DesignShell::report).
#include <cstdint>

struct DesignReportSections;

// The program kind word of a report written by the spinnaker program.
constexpr uint16_t SpinReportKind = 2;

// The spinnaker with its owner word 0.
void WriteReportSpinnaker();
// "reading sail", the panels erased and the reporter's spinnaker read. One read whole
// replaces the open one and is untitled, so that a Save asks for a name instead of
// overwriting a file of this machine with the reporter's design; a damaged one leaves the
// open spinnaker, its curves and its flags as they were.
bool ReadReportSpinnaker();
// The scroll bars from the rotation stored with the spinnaker, its curves prepared, the view
// rebuilt, the caption and the drawing area.
void RestoreReportSpinnakerView();
// The three with the patches kept and the pattern left out.
DesignReportSections SpinReportSections();
