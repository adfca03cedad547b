/*
 * Builds the text of the spinnaker's dimensions report from the global Spinnaker record and
 * supplies its steps for the shared offsets report. The dimensions report grows in one vector of
 * lines, each section appending to what is there, so the order of the calls is the order on paper.
 * The offsets steps for panels and rows read the preferences when called, choose the head variants
 * for radial head panels and leave the printing to the shared functions.
 */
#include "spinnaker/SpinReports.h"

#include "core/Globals.h"
#include "core/PrefDisplay.h"
#include "core/Units.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/PanelOffsets.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/SpinGirths.h"
#include "spinnaker/SpinModel.h"

namespace {

// PadDimensionColumn is given the column of the text's last character, so the start column is
// converted: a text of 5 characters starting at column 15 ends at 15 + 5 - 1 = 19.
void StartAt(std::string& line, const std::string& text, int column) {
  PadDimensionColumn(line, text, column + static_cast<int>(text.size()) - 1);
}

std::string Percent(double fraction) {
  return RealToStr(1, fraction * 100) + "%";
}

std::string InUnit(int unit, int decimals, double value) {
  std::string text;
  LengthToStr(unit, decimals, 1, value, text);
  return text;
}

// Radial head panels are listed by the "Head offsets" group, the zeroed ends its Y choice 1.
bool HeadPanel(const Panel3D* panel) {
  return panel && panel->kind == KindRadialHead;
}

} // namespace

// A label longer than 17 characters is not cut; its "= " then moves right, out of line with the
// others.
std::string PrintDimensionValue(const std::string& label, int unit, int decimals, double value) {
  std::string line = label;
  if (line.size() < 17) line.append(17 - line.size(), ' ');
  return line + "= " + InUnit(unit, decimals, value);
}

// The number of arcs comes from the global Spinnaker, not from the shape passed in, so the shape
// has to belong to the current spinnaker. The last arc's length is not read but is what the others
// leave: L1 0.3 and L2 0.4 print 30, 40 and 30 percent, while with two arcs L2 is ignored and the
// second prints 70. The first radius is a fixed 100%.
void PrintChordSection(std::vector<std::string>& out, const std::string& title,
                       const ChordShape& c) {
  const bool twoArcs = Spinnaker.ChordSectors == 1;
  out.push_back(title);
  std::string length = "  length";
  StartAt(length, Percent(c.L1), 15);
  if (twoArcs) {
    StartAt(length, Percent(1 - c.L1), 25);
  } else {
    StartAt(length, Percent(c.L2), 25);
    StartAt(length, Percent(1 - c.L1 - c.L2), 35);
  }
  out.push_back(length);
  std::string radius = "  radius";
  StartAt(radius, "100%", 15);
  StartAt(radius, Percent(c.R2), 25);
  if (!twoArcs) StartAt(radius, Percent(c.R3), 35);
  out.push_back(radius);
  out.push_back("");
}

std::vector<std::string> SpinDimensionsReportLines(const std::string& fileName, double area) {
  std::vector<std::string> out = DimensionsReportHead(fileName);
  const SpinnakerRecord& r = Spinnaker;
  const int unit = LengthUnit.get(), decimals = Decimals.get();
  out.push_back("mould area = " + RealToStr(1, area) + " sq.m");
  out.push_back("");
  // Unit codes differ by row, and Head-Luff is stored as a share of the luff, so it is multiplied
  // out before it is printed as a length: a luff of 12 and a share of 0.5 give 6.
  const struct {
    const char* label;
    int unit;
    double value;
  } values[] = {{"Luff", unit, r.Luff},
                {"Head-Luff", unit, r.HeadLuff * r.Luff},
                {"Mid. Girth", unit, r.MidGirth},
                {"Foot Girth", unit, r.FootGirth},
                {"Head Entry", 7, r.HeadEntry},
                {"Foot Entry", 7, r.FootEntry},
                {"Head Control", 6, r.HeadControl},
                {"Foot Control", 6, r.FootControl},
                {"Foot Rotation", 7, r.FootRotate},
                {"Head Rotation", 7, r.HeadRotate}};
  for (const auto& v : values)
    out.push_back(PrintDimensionValue(v.label, v.unit, decimals, v.value));
  if (r.UseLowerGirth)
    out.push_back(PrintDimensionValue("Lower Girth", unit, decimals, r.LowerGirth));
  out.push_back("");
  PrintChordSection(out, "Head Chord", r.headShape);
  PrintChordSection(out, "Mid Chord", r.midShape);
  PrintChordSection(out, "Foot Chord", r.footShape);
  out.push_back("Lower Butt");
  // Both columns of this curve are shares and keep 2 decimals whatever the Decimals preference
  // says.
  auto percent = [](double x) { return InUnit(6, 2, x); };
  PrintDimensionColumns(out, r.LowerCentreShape, percent, percent);
  out.push_back("Foot Round");
  // The foot round is stored in shares of the half foot, in x as well as y: with a foot girth of
  // 8, a stored 0.25 prints as the length 1.
  const double halfFoot = r.FootGirth / 2;
  auto length = [=](double x) { return InUnit(unit, decimals, x * halfFoot); };
  PrintDimensionColumns(out, r.FootRound, length, length);
  return out;
}

void SpinFillDimensionsReport(double area, double, double, double) {
  ShowDimensionsReport(
      SpinDimensionsReportLines(SpinState.docStatus.untitled ? std::string() : SpinFileName, area));
}

// The three zeros take the places of the angles, which SpinFillDimensionsReport leaves unnamed.
void SpinDimensionsReportCommand() {
  PanelLayout.dimensionsReported = true;
  FillDimensionsReport(GetMouldArea(), 0, 0, 0);
}

void SpinOffsetsReportCommand() {
  ShowOffsetsReport(SpinState.docStatus.untitled ? "not named" : SpinFileName);
}

// The head preferences overwrite a local copy, so they hold for this panel and the next call
// starts from the stored ones again.
void SpinPrintPanelOffsets(uint8_t& previousKind, Panel3D* panel, std::vector<std::string>& out) {
  OffsetPrefs prefs = ReadOffsetPrefs();
  if (HeadPanel(panel)) {
    prefs.number = prefs.headNumber;
    prefs.xPositions = prefs.headXPositions;
    prefs.endsAsPairs = prefs.headYMode == 1;
  }
  PrintPanelOffsetBlock(previousKind, panel, out, prefs);
}

// The flag passed on is false for a head panel with Y choice 2 and true otherwise. A block without
// a panel counts as no head panel, but the block itself must exist.
void SpinPrintRowOffsets(OffsetBlock* block) {
  PrintOffsetRow(block, !(HeadPanel(block->panel) && ReadOffsetPrefs().headYMode == 2));
}

void SpinPrintBattenOffsets(OffsetBlock*) {}

void SpinPrintTurnoverLine(std::vector<std::string>& out) {
  const TurnoverSettings& t = PanelLayout.turnovers;
  out.push_back("Turnovers :   butt= " + FormatOffsetValue(t.luffOuter) + "   foot= " +
                FormatOffsetValue(t.footOuter) + "   leech= " + FormatOffsetValue(t.leechOuter));
}
