#pragma once
// The spinnaker program's sections of the problem report (design/ProblemReport.h): the
// spinnaker as a .SPN file, then the panel layout and the patches when there are any; no
// pattern. Its versions of the variants table's report entries.
#include <cstdint>

// The program kind word of a report written by the spinnaker program.
constexpr uint16_t SpinReportKind = 2;

void SpinWriteReportSections();
// A spinnaker read whole replaces the open one and is untitled, so that a Save asks for a
// name instead of overwriting a file of this machine with the reporter's design; one that
// is damaged leaves the open spinnaker and its flags as they were.
int SpinReadReportSection(uint16_t tag);
// The scroll bars from the rotation stored with the spinnaker, its curves prepared, the view
// rebuilt, the caption and the drawing area.
void SpinRestoreReportView();
