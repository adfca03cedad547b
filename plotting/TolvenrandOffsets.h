#pragma once
// The offsets report of the nest: for every panel the positions of its outline points
// measured on the fabric (from the panel's left edge and from the top edge of the fabric),
// the offsets of its curved seams from their chords, its eyelets and battens, so that
// panels can be marked out by hand. The report can be printed.
#include <string>
#include <vector>

struct Panel2D;

// The report's lines for the nest as it stands (header and every panel), without the
// checks.
std::vector<std::string> NestOffsetsReportLines(const std::string& fileName);
// The lines of one panel; `previousLeft` is the left edge of the panel written before it
// (none for the first).
std::vector<std::string> PanelOffsetsLines(Panel2D* panel, const double* previousLeft);

// Fills and shows the report; nothing when the nest is empty or a check (overlapping
// panels, panels off the fabric) reports a problem.
void ShowNestOffsetsReport(const std::string& fileName);

// The report's window (the form file installs it): shows the lines modally.
extern void (*RunOffsetsReportHook)(const std::vector<std::string>& lines);
// The nesting window's "Offsets" command.
void Offsets1Click();
// Gives the report its window and the nesting window its "Offsets" command.
void InstallOffsetsReport();
