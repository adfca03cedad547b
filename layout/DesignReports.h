#pragma once
// The printed reports of a design: the dimensions report (the sail's dimensions, corner
// angles, battens and mould curves) and the offsets report (panel by panel the offsets of
// each seam, the end rounds, the batten and eyelet points), each a list of text lines.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layout/PanelEnds.h"
#include "layout/PanelOffsets.h"

struct Panel3D;
struct SplineRec;

// The date and time the reports are headed with; tests fix them.
struct ReportStamp {
  std::string date;
  std::string time;
};
extern std::function<ReportStamp()> ReportClock;
// The program the reports name; the design start-up sets it to the program's name.
extern std::string DesignProgramTitle;

// The text placed so that it ends at character position n (1-based).
void PadDimensionColumn(std::string& line, const std::string& text, int n);
void PadOffsetColumn(std::string& line, const std::string& text, int n);

// The dimensions report's first lines: the date, the program, the mould file ("not named"
// for an empty name) and an empty line.
std::vector<std::string> DimensionsReportHead(const std::string& fileName);
// A curve's control points as two lines, "  x" and "  y", the k-th value (from 0) ending at
// position 11 + 10k, xs and ys giving a coordinate's text; "     zero" for a curve that is
// constant 0.
void PrintDimensionColumns(std::vector<std::string>& lines, const SplineRec& curve,
                           const std::function<std::string(double)>& xs,
                           const std::function<std::string(double)>& ys);
std::vector<std::string> DimensionsReportLines(const std::string& fileName, double area,
                                               double tackAngle, double clewAngle,
                                               double headAngle);
// The offsets report's lines, as the installed FillOffsetsReport writes them.
std::vector<std::string> OffsetsReportLines(const std::string& fileName);

// One panel's block of the offsets report as its steps hand it on: the lines written to, the
// panel, the options the block is printed with (read once for the block) and the row table
// the row step prints.
struct OffsetBlock {
  std::vector<std::string>* lines = nullptr;
  const Panel3D* panel = nullptr;
  OffsetPrefs prefs;
  PanelOffsetTable table;
};

// The sail program's versions of the report routines of the variants table
// (sail/ProgramVariantList.h), reached there under their own names: the offsets report's
// lines (header, units, turnovers, every panel's block in list order); one panel's block
// (`previousKind` starts at 6 and becomes the panel's kind); a row's offsets (the end pair
// alone for a row whose ends lie within 0.1 in X); the batten points; the turnovers line.
void SailFillOffsetsReport(const std::string& fileName, std::vector<std::string>& lines);
void SailPrintPanelOffsets(uint8_t& previousKind, Panel3D* panel, std::vector<std::string>& lines);
void SailPrintRowOffsets(OffsetBlock* block);
void SailPrintBattenOffsets(OffsetBlock* block);
void SailPrintTurnoverLine(std::vector<std::string>& lines);
// The offsets report's steps, for another program's version: the lines down to the empty
// line after the units line (the lines are cleared first), and every panel's block.
void SailOffsetsReportHead(const std::string& fileName, std::vector<std::string>& lines);
void SailOffsetsReportPanels(std::vector<std::string>& lines);
// The shared block and row with the options another program's version chose: the block read
// with `prefs` in place of the stored "Offsets" group; the row without its end pair line
// when `endPair` is false.
void PrintPanelOffsetBlock(uint8_t& previousKind, Panel3D* panel, std::vector<std::string>& lines,
                           const OffsetPrefs& prefs);
void PrintOffsetRow(OffsetBlock* block, bool endPair);

// The run routines (the form file defines them): the dimensions report for the sail as it
// stands (the sail program's FillDimensionsReport), and the offsets report, which does not
// open without design panels.
void SailFillDimensionsReport(double area, double tackAngle, double clewAngle, double headAngle);
// The dimensions report window on the lines, at the mouse, modal.
void ShowDimensionsReport(const std::vector<std::string>& lines);
void ShowOffsetsReport(const std::string& fileName);
// Where the reports print: a PDF file instead of the print dialog's printer when set.
extern std::string ReportPdfPath;
