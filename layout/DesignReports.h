#pragma once
// The printed reports of a design: the dimensions report (the sail's dimensions, corner
// angles, battens and mould curves) and the offsets report (panel by panel the offsets of
// each seam, the end rounds, the batten and eyelet points), each a list of text lines.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Panel3D;

// The date and time the reports are headed with; tests fix them.
struct ReportStamp {
  std::string date;
  std::string time;
};
extern std::function<ReportStamp()> ReportClock;
extern const char* const DesignProgramTitle;

// The text placed so that it ends at character position n (1-based).
void PadDimensionColumn(std::string& line, const std::string& text, int n);
void PadOffsetColumn(std::string& line, const std::string& text, int n);

std::vector<std::string> DimensionsReportLines(const std::string& fileName, double area,
                                               double tackAngle, double clewAngle,
                                               double headAngle);
std::vector<std::string> OffsetsReportLines(const std::string& fileName);
// One panel's block; `previousKind` starts at 6 and becomes the panel's kind.
void AppendPanelOffsets(uint8_t& previousKind, Panel3D* panel, std::vector<std::string>& lines);

// The run routines (the form file defines them): the dimensions report for the sail as it
// stands, and the offsets report, which does not open without design panels.
void SailFillDimensionsReport(double area, double tackAngle, double clewAngle, double headAngle);
void ShowOffsetsReport(const std::string& fileName);
// Where the reports print: a PDF file instead of the print dialog's printer when set.
extern std::string ReportPdfPath;
