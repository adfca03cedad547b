/*
 * Builds the dimensions and offsets reports as plain lists of text lines, with Pad right-aligning
 * values into columns. The dimensions report is read from the global Sail, the offsets report from
 * the panels linked in PanelLayout. For each panel an OffsetBlock carries the output, the
 * preferences and one reused station table, so the table has to be filled by GetPanelOffsets
 * before each row is printed. Steps called without the Sail prefix go through the program variants
 * table, so another program's version can replace them; calling a Sail routine directly bypasses
 * that.
 */
#include "layout/DesignReports.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/Globals.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefPlot.h"
#include "core/Units.h"
#include "layout/DesignPanel.h"
#include "layout/PanelEnds.h"
#include "layout/PanelOffsets.h"
#include "sail/Battens.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"

namespace {

constexpr double RadToDeg = 180 / M_PI;

// Both strings come from one time value, so the date and the time cannot fall on either side of
// midnight.
ReportStamp Now() {
  std::time_t now = std::time(nullptr);
  char date[32], time[32];
  std::strftime(date, sizeof date, "%d/%m/%Y", std::localtime(&now));
  std::strftime(time, sizeof time, "%H:%M:%S", std::localtime(&now));
  return {date, time};
}

std::string L(double mm) {
  return LengthToText(mm, 0);
}

std::string Percent(double fraction) {
  return RealToStr(2, fraction * 100) + "%";
}

// Pads the line up to where the text must start. A 6-character text with n = 20 is preceded by 14
// characters and ends at 20. When the line is already longer than that, nothing is cut: the text
// follows without a space and ends beyond n.
void Pad(std::string& line, const std::string& text, int n) {
  const int want = n - static_cast<int>(text.size());
  if (static_cast<int>(line.size()) < want) line.append(want - line.size(), ' ');
  line += text;
}

// A curve without points counts as zero. A straight one is judged by its second point alone, or by
// its only point when count is 1. The comparison is exact, so a tiny nonzero y still gets the
// curve printed in full.
bool ConstantZero(const SplineRec& c) {
  if (!c.points || c.count < 1) return true;
  if (c.straightFlag) return c.points[std::min(1, c.count - 1)].y == 0;
  for (int i = 0; i < c.count; ++i)
    if (c.points[i].y != 0) return false;
  return true;
}

void PercentCurve(std::vector<std::string>& out, const std::string& title, const SplineRec& c) {
  out.push_back(title);
  PrintDimensionColumns(out, c, Percent, Percent);
}

// The curves given in lengths and then again in percent.
void LengthCurve(std::vector<std::string>& out, const std::string& title, const SplineRec& c,
                 double scale) {
  out.push_back(title);
  // Both coordinates are fractions of the same length: with a scale of 10000 mm, a y of 0.02 is
  // handed to L as 200 mm.
  auto len = [scale](double f) { return L(f * scale); };
  PrintDimensionColumns(out, c, len, len);
  PercentCurve(out, title, c);
}

// Refreshes the full-length battens before reading them, so the lengths shown are current. The
// count is clamped to MaxBattens because it indexes Sail.battens, whose entries are used from 1,
// not 0.
void BattenLines(std::vector<std::string>& out) {
  UpdateFullLengthBattens();
  const int n = std::clamp<int>(Sail.battenCount, 0, MaxBattens);
  if (n == 0) return;
  out.push_back("Batten        Leech          Roach         Length          Angle/Luff Pos.");
  // The printed number runs against the index: with 4 battens, index 4 is printed as 1 and index 1
  // as 4.
  for (int k = n, number = 1; k >= 1; --k, ++number) {
    const BattenRec& b = Sail.battens[k];
    std::string line = std::to_string(number);
    // Positions are stored from the opposite end to the one reported, so 0.3 is printed as 70
    // percent.
    Pad(line, Percent(1 - b.leechPos), 20);
    // Roach is given relative to batten length; a batten of zero length shows 0 instead of
    // dividing by it.
    Pad(line, Percent(b.length != 0 ? b.roach / b.length : 0), 35);
    Pad(line, L(b.length), 50);
    std::string last;
    // Modes 1 and 2 print the angle, the second marked as measured to the luff; every other mode
    // prints the luff position as a percentage.
    switch (b.posMode) {
    case 1:
      last = RealToStr(1, b.angle);
      break;
    case 2:
      last = RealToStr(1, b.angle) + " to luff";
      break;
    default:
      last = Percent(1 - b.luffPos) + " pos.";
      break;
    }
    Pad(line, last, 65);
    out.push_back(line);
  }
  out.push_back("");
}

} // namespace

void PrintDimensionColumns(std::vector<std::string>& out, const SplineRec& c,
                           const std::function<std::string(double)>& xs,
                           const std::function<std::string(double)>& ys) {
  // This return also covers null points and an empty curve, so the loop below may index the points
  // without checks.
  if (ConstantZero(c)) {
    out.push_back("     zero");
    return;
  }
  std::string x = "  x", y = "  y";
  for (int k = 0; k < c.count; ++k) {
    Pad(x, xs(c.points[k].x), 11 + 10 * k);
    Pad(y, ys(c.points[k].y), 11 + 10 * k);
  }
  out.push_back(x);
  out.push_back(y);
}

namespace {

// The gap is a parameter because the two reports space this line differently, three blanks in one
// and two in the other.
std::string Header(const std::string& program, const std::string& gap) {
  return "Program    : " + program + gap + "Created : " + GetVersionDate();
}

// ---- Offsets.

struct OffsetFormat {
  // The stored preferences are read only when no value is given; OffsetFormat{prefs} skips the
  // read and keeps a copy of the options passed in.
  OffsetPrefs prefs = ReadOffsetPrefs();
  std::string Pair(double x, double y) const {
    return "(X= " + FormatOffsetValue(x) + " ,Y= " + FormatOffsetValue(y) + " )";
  }
  // Turns the flat y round so that it is measured from the other side of the cloth. With a fabric
  // width of 900, a bottom outer allowance of 20 and a flat y of 100, it gives 800 when
  // yFromFabricWidth is set and 780 otherwise.
  std::string Point(const Panel3D* p, const Point2D& q) const {
    const double w =
        prefs.yFromFabricWidth ? p->fabricWidth : p->fabricWidth - p->allowances[AllowBottomOuter];
    return Pair(q.x, w - q.y);
  }
};

// Writes the first and last stations as coordinate pairs. The second pair ends at a column set by
// the preferred station number, not by the table's count, so a two-station table lines up with
// full rows: for 10 stations that is column 79.
void AddOffsetPairLine(std::vector<std::string>& out, const OffsetFormat& f,
                       const PanelOffsetTable& t) {
  if (t.count < 1) return;
  const int last = std::min(t.count, MaxOffsetStations) - 1;
  std::string line = f.Pair(t.stations[0].position, t.stations[0].offset);
  PadOffsetColumn(line, f.Pair(t.stations[last].position, t.stations[last].offset),
                  8 * f.prefs.number - 1);
  out.push_back(line);
}

// Takes the table by value because the end offsets may be zeroed below; the caller's table keeps
// its own.
void PrintOffsetTable(std::vector<std::string>& out, const OffsetFormat& f, PanelOffsetTable t,
                      bool endPair) {
  if (t.count < 1) return;
  const int n = std::min(t.count, MaxOffsetStations);
  // A row this short in X has no useful stations between its ends, so at most the pair line is
  // written.
  if (std::fabs(t.stations[n - 1].position - t.stations[0].position) < 0.1) {
    if (endPair) AddOffsetPairLine(out, f, t);
    return;
  }
  // Without an X line the pair is the only place where the end positions appear, so it is written
  // then even if endsAsPairs is off.
  if (endPair && (f.prefs.endsAsPairs || !f.prefs.xPositions)) AddOffsetPairLine(out, f, t);
  if (f.prefs.endsAsPairs) t.stations[0].offset = t.stations[n - 1].offset = 0;
  if (f.prefs.xPositions) {
    std::string x = "X";
    // Value i ends at column 8i + 8, that is 8, 16, 24 and so on, and the Y line uses the same
    // columns so that each offset stands under its position.
    for (int i = 0; i < n; ++i)
      PadOffsetColumn(x, FormatOffsetValue(t.stations[i].position), 8 * i + 8);
    out.push_back(x);
  }
  std::string y = "Y";
  for (int i = 0; i < n; ++i)
    PadOffsetColumn(y, FormatOffsetValue(t.stations[i].offset), 8 * i + 8);
  out.push_back(y);
}

// A kind not listed yields an empty title, which the panel block still writes as an empty line.
const char* KindTitle(uint8_t kind) {
  switch (kind) {
  case KindCrossCut:
    return "CROSS-CUT";
  case KindFanCut:
    return "FAN-CUT";
  case KindVertical:
    return "VERTICAL-CUT";
  case KindRadialHead:
    return "RADIAL-HEAD";
  case KindRadialClew:
    return "RADIAL-CLEW";
  case KindRadialTack:
    return "RADIAL-TACK";
  case KindTwist:
    return "TWIST-SEAMS";
  default:
    return "";
  }
}

// Puts two points on a line and repeats the title on each, so five matching marks take three
// lines. Without a match nothing is written, not even the title.
void MarkPoints(std::vector<std::string>& out, const OffsetFormat& f, const Panel3D* p,
                const std::string& title, bool (*wanted)(const PanelMark&)) {
  std::string line;
  int onLine = 0;
  for (const PanelMark* m = p->marks; m; m = m->next) {
    if (!wanted(*m)) continue;
    if (onLine == 0) line = title;
    line += "  " + f.Point(p, m->flat);
    if (++onLine == 2) {
      out.push_back(line);
      onLine = 0;
    }
  }
  if (onLine > 0) out.push_back(line);
}

} // namespace

std::function<ReportStamp()> ReportClock = Now;
std::string DesignProgramTitle = "Quintar";
std::string ReportPdfPath;

void PadDimensionColumn(std::string& line, const std::string& text, int n) {
  Pad(line, text, n);
}

void PadOffsetColumn(std::string& line, const std::string& text, int n) {
  Pad(line, text, n);
}

std::vector<std::string> DimensionsReportHead(const std::string& fileName) {
  const ReportStamp now = ReportClock();
  return {"Date       : " + now.date + "   " + now.time, Header(DesignProgramTitle, "   "),
          "Mould file : " + (fileName.empty() ? std::string("not named") : fileName), ""};
}

// The area and the angles come from the caller, while everything else is read from Sail, so they
// must belong to the sail as it stands at the call.
std::vector<std::string> DimensionsReportLines(const std::string& fileName, double area,
                                               double tackAngle, double clewAngle,
                                               double headAngle) {
  std::vector<std::string> out = DimensionsReportHead(fileName);
  const SailRec& s = Sail;
  const bool jib = s.sailType == SailTypeJib, gaff = s.sailType == SailTypeGaff;
  if (jib) out.push_back("I= " + L(s.dims[6]) + "    J= " + L(s.dims[7]));
  std::string line = (s.sailType == SailTypeGennaker && s.modeFlag == 0 ? "Forestay=" : "Luff=") +
                     L(s.luffFactor * s.luffLength);
  // A jib with modeFlag set is described by its LP in place of the foot length.
  if (jib && s.modeFlag) {
    line += "  LP=" + L(s.dims[1]);
  } else {
    line += "  Foot=" + L(s.dims[0]);
    if (s.sailType == SailTypeMain) line += " (E=" + L(s.dims[9]) + ")";
  }
  // With clewUpMode 0 the head-clew length is given. Otherwise dims[3] is used, with its sign
  // turned for boom droop: a stored -50 is shown as 50 for a sail other than a jib.
  if (s.clewUpMode == 0)
    line += "  Head-Clew=" + L(s.dims[2]);
  else if (jib)
    line += "  Clew up=" + L(s.dims[3]);
  else
    line += "  Boom Droop=" + L(-s.dims[3]);
  line += (gaff ? "  Gaff=" : "  Head=") + L(s.dims[4]);
  out.push_back(line);
  if (gaff) {
    std::string d = "Diagonal=" + L(s.dims[5]);
    if (s.modeFlag) d += "  Head=" + L(s.headboardWidth);
    out.push_back(d);
  }
  out.push_back("");
  out.push_back("Mould Area = " + RealToStr(2, area) + " sq.m");
  Point3D clew;
  GetSurfacePoint(clew, 1, 0);
  out.push_back("Clew (x,y,z) mm : " + RealToStr(1, clew.x) + ", " + RealToStr(1, clew.y) + ", " +
                RealToStr(1, clew.z) + ", ");
  // One raw byte that never occurs in valid UTF-8, so code that shows or saves this line has to
  // convert it from a single-byte encoding.
  const std::string deg(1, char(0xF8));
  out.push_back("Angles :    " + std::string("    Head = ") + RealToStr(0, headAngle) + deg +
                "    Tack = " + RealToStr(0, tackAngle) + deg +
                "    Clew = " + RealToStr(0, clewAngle) + deg);
  BattenLines(out);
  const SplineRec* c = s.curves;
  // The shelf slope is a tangent, so it goes through the arctangent for the title: a slope of 1
  // reads 45 degrees.
  if (s.shelfFoot)
    PercentCurve(
        out,
        "Depth (shelf Foot = " + RealToStr(1, std::atan(c[SlotDepth].shelfSlope) * RadToDeg) + ")",
        c[SlotDepth]);
  else
    PercentCurve(out, "Depth", c[SlotDepth]);
  PercentCurve(out, "Depth Position", c[SlotDepthPos]);
  PercentCurve(out, "Forward Depth", c[SlotForwardDepth]);
  PercentCurve(out, "Forward Depth Position", c[SlotForwardDepthPos]);
  PercentCurve(out, "Aft Depth", c[SlotAftDepth]);
  PercentCurve(out, "Aft Depth Position", c[SlotAftDepthPos]);
  if (s.bsplineChords) {
    PercentCurve(out, "Forward B-Spline", c[SlotTopLeft]);
    PercentCurve(out, "Aft B-Spline", c[SlotTopRight]);
  }
  // Twist has different units on its axes, a length along the luff for x and radians turned to
  // degrees for y, so it has no percent version.
  out.push_back("Twist");
  PrintDimensionColumns(
      out, c[SlotTwist], [&](double x) { return L(x * s.luffLength); },
      [](double y) { return RealToStr(2, y * RadToDeg); });
  if (!jib) {
    LengthCurve(out, "Mast-Bend", c[SlotLuff], s.luffLength);
    LengthCurve(out, "Transverse Mast-Bend", c[SlotMastBend], s.luffLength);
    if (gaff) LengthCurve(out, "Gaff-Bend", c[SlotGaffRound], s.dims[4]);
  } else {
    LengthCurve(out, "Forestay-Sag", c[SlotForestaySag], s.luffLength);
  }
  // The leech hollow is listed only for a sail without battens.
  if (s.battenCount <= 0) LengthCurve(out, "Leech Hollow", c[SlotLeechHollow], s.dims[2]);
  LengthCurve(out, "Foot Round", c[SlotFootRound], s.dims[0]);
  return out;
}

void SailPrintPanelOffsets(uint8_t& previousKind, Panel3D* p, std::vector<std::string>& out) {
  PrintPanelOffsetBlock(previousKind, p, out, ReadOffsetPrefs());
}

// Writes the bottom row, the top row, the end rounds, the battens and the eyelets, in that order.
// A null panel writes nothing and leaves previousKind alone, so the next panel is still compared
// with the last one printed.
void PrintPanelOffsetBlock(uint8_t& previousKind, Panel3D* p, std::vector<std::string>& out,
                           const OffsetPrefs& prefs) {
  if (!p) return;
  OffsetBlock block;
  block.lines = &out;
  block.panel = p;
  block.prefs = prefs;
  const OffsetFormat f{block.prefs};
  const int n = f.prefs.number;
  out.push_back("");
  // The kind is a heading for a run of panels: it appears only where it differs from the panel
  // before.
  if (p->kind != previousKind) {
    out.push_back(KindTitle(p->kind));
    previousKind = p->kind;
  }
  out.push_back("panel No. " + std::to_string(p->number));
  // A reference into the block, so what GetPanelOffsets stores here is what PrintRowOffsets finds
  // through the block pointer.
  PanelOffsetTable& t = block.table;
  auto row = [&](int r, bool straight) {
    // A straight edge is fully given by its ends, so two stations are fetched and printed as a
    // pair only.
    GetPanelOffsets(p, &t, straight ? 2 : n, r);
    if (straight)
      AddOffsetPairLine(out, f, t);
    else
      PrintRowOffsets(&block);
  };
  row(0, p->bottomStraight != 0);
  const bool strip = p->kind == KindCrossCut || p->kind == KindFanCut;
  // Cross-cut and fan-cut panels whose seam starts at top point 2 or later have a lead-in before
  // it, which gets a row of its own; the others have a single top row.
  if (!strip || p->topFirst < 2) {
    row(1, p->topStraight != 0);
  } else {
    // The top lead-in (top points 1 to top first) and then the top seam's ends.
    Panel3D leadIn = *p;
    // The copy is shallow, so the pointers to marks, rounds and polygons are cleared to detach it
    // from the real panel's data.
    leadIn.marks = nullptr;
    leadIn.leftRound = leadIn.rightRound = nullptr;
    leadIn.screenPolygon = leadIn.regionPolygon = nullptr;
    leadIn.topFirst = 1;
    // With topFirst 4 the lead-in covers points 1 to 4 and the seam goes on from 4, so the two
    // share that point.
    leadIn.topLast = p->topFirst;
    GetPanelOffsets(&leadIn, &t, n, 1);
    PrintRowOffsets(&block);
    // A seam that starts and ends at the same point has no extent and gets no pair line.
    if (p->topFirst < p->topLast) {
      GetPanelOffsets(p, &t, 2, 1);
      AddOffsetPairLine(out, f, t);
    }
  }
  auto round = [&](const RoundPoint* r, int count, const char* title) {
    // Only the middle point is printed, index 1 of 3 or index 3 of 7; a round with another count
    // is left out.
    if (r && (count == 3 || count == 7)) out.push_back(title + f.Point(p, r[count / 2].flat));
  };
  round(p->leftRound, p->leftRoundCount, "Luff Round  : ");
  round(p->rightRound, p->rightRoundCount, "Leech Round : ");
  PrintBattenOffsets(&block);
  MarkPoints(out, f, p, "Eyelets :  ", [](const PanelMark& m) { return m.kind == 0; });
}

void SailPrintRowOffsets(OffsetBlock* block) {
  PrintOffsetRow(block, true);
}

void PrintOffsetRow(OffsetBlock* block, bool endPair) {
  PrintOffsetTable(*block->lines, OffsetFormat{block->prefs}, block->table, endPair);
}

void SailPrintBattenOffsets(OffsetBlock* block) {
  MarkPoints(*block->lines, OffsetFormat{block->prefs}, block->panel, "Battens :  ",
             [](const PanelMark& m) { return (m.kind == 1 || m.kind == 3) && m.option != 0; });
}

void SailPrintTurnoverLine(std::vector<std::string>& out) {
  const TurnoverSettings& t = PanelLayout.turnovers;
  out.push_back("Turnovers :   luff= " + FormatOffsetValue(t.luffOuter) + "   foot= " +
                FormatOffsetValue(t.footOuter) + "   leech= " + FormatOffsetValue(t.leechOuter) +
                "   head= " + FormatOffsetValue(t.headOuter));
}

std::vector<std::string> OffsetsReportLines(const std::string& fileName) {
  std::vector<std::string> out;
  FillOffsetsReport(fileName, out);
  return out;
}

void SailOffsetsReportHead(const std::string& fileName, std::vector<std::string>& out) {
  out.clear();
  const ReportStamp now = ReportClock();
  out.push_back("Date       : " + now.date + "   " + now.time);
  out.push_back(Header(DesignProgramTitle, "  "));
  // An empty name stays blank here, whereas the dimensions report writes "not named".
  out.push_back("Mould file : " + fileName);
  out.push_back("");
  // Setting 1 means centimetres and 3 to 5 decimal inches; all other values, 0 and 2 included, are
  // headed as millimetres.
  const int unit = LengthUnit.get();
  out.push_back(unit == 1                ? "All units in CM"
                : unit >= 3 && unit <= 5 ? "All units in DECIMAL INCHES"
                                         : "All units in MM");
  out.push_back("");
}

void SailOffsetsReportPanels(std::vector<std::string>& out) {
  // Carried through the whole list so that headings appear only at changes of kind; a first panel
  // whose kind is 6 gets none.
  uint8_t previous = 6;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    PrintPanelOffsets(previous, p, out);
}

void SailFillOffsetsReport(const std::string& fileName, std::vector<std::string>& out) {
  SailOffsetsReportHead(fileName, out);
  PrintTurnoverLine(out);
  SailOffsetsReportPanels(out);
}
