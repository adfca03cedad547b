#pragma once
// The spinnaker's printed reports: its own dimensions report (the dimensions, the three
// chord sections and the two shaping curves) and its steps of the shared offsets report
// (layout/DesignReports.h): radial head panels listed by the "Head offsets" preferences, no
// battens, and a turnovers line that names the butt seam.
#include <cstdint>
#include <string>
#include <vector>

struct ChordShape;
struct OffsetBlock;
struct Panel3D;

// "Luff" padded to 17 characters, "= " and the value in the unit (7 degrees, 6 percent of 1,
// else a length) with the decimals.
std::string PrintDimensionValue(const std::string& label, int unit, int decimals, double value);
// The title, the arc lengths and the arc radii of a section (each value starting at column
// 15, 25 or 35; with two chord sectors no third arc), then an empty line.
void PrintChordSection(std::vector<std::string>& lines, const std::string& title,
                       const ChordShape& section);
// The report of the current spinnaker; an empty file name is "not named". Area in sq.m.
std::vector<std::string> SpinDimensionsReportLines(const std::string& fileName, double area);

// Print > Dimensions: the dimensions report marked as the last one prepared, shown with the
// mould area. Print > Offsets: the offsets report titled "not named" for an untitled
// spinnaker, else with its path.
void SpinDimensionsReportCommand();
void SpinOffsetsReportCommand();

// The spinnaker's versions of the report entries of the variants table. The dimensions report
// shown for the current spinnaker (the angles are the sail's and not used).
void SpinFillDimensionsReport(double area, double tackAngle, double clewAngle, double headAngle);
void SpinPrintPanelOffsets(uint8_t& previousKind, Panel3D* panel, std::vector<std::string>& lines);
void SpinPrintRowOffsets(OffsetBlock* block);
void SpinPrintBattenOffsets(OffsetBlock* block);
void SpinPrintTurnoverLine(std::vector<std::string>& lines);
