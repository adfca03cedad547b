#include "plotting/NestExport.h"

#include <cmath>
#include <filesystem>
#include <functional>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/link/LegacyUart.h"
#include "panels/NestFileDialog.h"
#include "panels/RWPanel.h"
#include "panels/StrokeFont.h"
#include "platform/Errors.h"
#include "platform/files/RtlFile.h"
#include "plotting/PlotCurves.h"
#include "plotting/PlotStart.h"
#include "plotting/PlotterInfo.h"

namespace {

constexpr double MmPerInch = 25.4;

void Line(std::string text) {
  TxReadWriteString(text);
}

std::string Inch(double mm) {
  return RealToStr(6, mm / MmPerInch);
}
std::string Num6(double v) {
  return RealToStr(6, v);
}

// What a curve is written as.
struct ExportShape {
  enum Kind { Polyline, Arc, Circle, Cross } kind = Polyline;
  std::vector<Point2D> points; // sheet mm
  Point2D centre;
  double radius = 0;
  Point2D start, end;
  bool middleLeft = false; // arcs: the middle point lies left of the chord
};

// The curve in sheet coordinates, as the plot job converts it: with `keep` a spline arc
// stays an arc and a circle a circle; a cross keeps its centre; everything else is a
// polyline, a spline sampled and rounded. `sheet` false: the curve belongs to a sheet list
// (the envelopes and inner seams), whose points are sheet points as they stand; a curved
// one is rounded as the plot job rounds it.
ExportShape ShapeOf(const Panel2D* panel, const Curve* c, bool sheet, bool keep) {
  ExportShape s;
  if (!sheet && c->curveType == LineCurveType) {
    Curve* copy = DuplicateCurve(c);
    if (copy->isCurved) InterpolateSmoothArray(copy);
    s.points = StoredPointsOfCurve(copy);
    KillCurvePtr(copy);
    return s;
  }
  Curve* pc = nullptr;
  double factor = 1;
  uint8_t kind = 0;
  GetPlotCurve(sheet ? panel : nullptr, const_cast<Curve*>(c), pc, keep ? 1 : 0, factor, s.centre,
               s.end, s.start, kind);
  switch (kind) {
  case PlotCurveArc:
    s.kind = ExportShape::Arc;
    s.middleLeft = CurvePoints(c)->points[1].y > 0;
    break;
  case PlotCurveCircle:
    s.kind = ExportShape::Circle;
    s.centre = s.start;
    s.radius = c->radius();
    break;
  case PlotCurveCross:
    s.kind = ExportShape::Cross;
    s.centre = s.start;
    break;
  default:
    if (pc) s.points = StoredPointsOfCurve(pc);
    break;
  }
  KillCurvePtr(pc);
  return s;
}

Point2D Minus(const Point2D& a, const Point2D& b) {
  return {a.x - b.x, a.y - b.y};
}

std::string NtvPoint(const Point2D& p, const Point2D& r) {
  return "(" + Inch(p.x - r.x) + "," + Inch(p.y - r.y) + ") ";
}

void WriteNtvCurve(const Panel2D* panel, const Curve* c, bool cut, const Point2D& r, bool sheet) {
  ExportShape s = ShapeOf(panel, c, sheet, c->curveType == CircleCurveType);
  const char* style = cut ? "C 0 0 0" : "P 0 0 0";
  switch (s.kind) {
  case ExportShape::Arc: // not kept here
  case ExportShape::Circle:
    WriteNtvCircle(s.centre, cut, r, s.radius);
    break;
  case ExportShape::Cross:
    WriteNtvCross(s.centre, r);
    break;
  case ExportShape::Polyline:
    if (s.points.empty()) break;
    Line(std::string("1A P 0 ") + style);
    WriteNtvPoints(s.points, r);
    break;
  }
}

// Rows 2 to 5 of what a panel holds besides its cut line, in their order: the sewing
// lines, the inner seams, the internal cut lines and the internal pen lines.
template <class Visit> void PanelLines(const Panel2D* panel, Visit visit) {
  for (const Curve* c = panel->firstCurve; c; c = c->next)
    if (c->isOutline == 1 && c->penStyle == 0 && c->outerSeam() > 0.001) visit(c, false, true);
  for (const Curve* c = panel->partnerList; c; c = c->next)
    visit(c, false, false);
  for (const Curve* c = panel->firstCurve; c; c = c->next)
    if (c->isOutline == 0 && c->penStyle == 1) visit(c, true, true);
  for (const Curve* c = panel->firstCurve; c; c = c->next)
    if (c->isOutline == 0 && c->penStyle == 0) visit(c, false, true);
}

Point2D BoxCentre(const RealRect& b) {
  return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// Row 6: the label of a numbered panel, unless it is a text or a blue panel (the label
// layout itself looks at the two numbering settings).
bool PanelTakesLabel(const Panel2D* panel) {
  return (NumberSeamedPanels.get() || NumberUnseamedPanels.get()) &&
         panel->panelKind != TextPanel && panel->panelKind != BluePanel;
}

// ---- DXF.

std::string DxfX(double mm) {
  return Num6(OutputXScale.get() * mm / MmPerInch);
}
std::string DxfY(double mm) {
  return Num6(OutputYScale.get() * mm / MmPerInch);
}

void WriteDxfPolyline(const std::vector<Point2D>& pts, const std::string& layer,
                      const std::string& colour) {
  WriteDxfPolylineHead(layer, colour);
  for (const Point2D& p : pts) {
    WriteDxfPair("  0", "VERTEX");
    WriteDxfPair("  8", layer);
    WriteDxfPair(" 10", DxfX(p.x));
    WriteDxfPair(" 20", DxfY(p.y));
  }
  WriteDxfPair("  0", "SEQEND");
}

void WriteDxfCurve(const Panel2D* panel, const Curve* c, const std::string& layer, bool raw,
                   const std::string& colour, bool sheet) {
  if (c->textStyle() && c->textStyle()->textOnly) return;
  // Circles and arcs of unequal scales are ellipses: they go as their points, as does a
  // raw curve.
  bool sameScales = std::fabs(OutputXScale.get() - OutputYScale.get()) < 0.00001;
  ExportShape s = ShapeOf(panel, c, sheet, sameScales && !raw);
  switch (s.kind) {
  case ExportShape::Polyline:
    if (!s.points.empty()) WriteDxfPolyline(s.points, layer, colour);
    break;
  case ExportShape::Arc: {
    bool mirroredOnce = (panel->mirrorX != 0) != (panel->mirrorY != 0);
    WriteDxfArc(s.centre, s.start, s.end, s.middleLeft != mirroredOnce, layer, colour);
    break;
  }
  case ExportShape::Circle:
    WriteDxfPair("  0", "CIRCLE");
    WriteDxfPair("  8", layer);
    WriteDxfPair(" 62", colour);
    WriteDxfPair(" 66", "1");
    WriteDxfPair(" 10", DxfX(s.centre.x));
    WriteDxfPair(" 20", DxfY(s.centre.y));
    WriteDxfPair(" 40", Num6(OutputYScale.get() * s.radius / MmPerInch));
    WriteDxfPair("  0", "SEQEND");
    break;
  case ExportShape::Cross: {
    Point2D q = s.centre;
    WriteDxfPolyline({{q.x - 6, q.y}, {q.x + 6, q.y}}, layer, colour);
    WriteDxfPolyline({{q.x, q.y - 6}, {q.x, q.y + 6}}, layer, colour);
    break;
  }
  }
}

// The machine the export's labels and curve texts are plotted on, for the length of the
// export: without its mirroring options, with the DXF cutter's strokes in the AAMA layout, and
// writing to the file even when the last plot was to the screen only.
class ExportMachineState {
public:
  explicit ExportMachineState(uint8_t type)
      : type_(MachineType.get()), word_(MachineOptions.get()), screen_(ScreenOnlyFlag),
        screenPlot_(ScreenPlotOnly.get()), aama_(AamaOutput.get()) {
    // The option bytes are what the machine layer reads; the packed word may be stale (the
    // defaults leave it 0 until the Hardware dialog packs it), so the bytes are what is kept.
    PackOptions();
    options_ = MachineOptions.get();
    MachineType.set(type);
    NegativeHomeOption.set(0);
    NegativeXOption.set(0);
    PackOptions();
    ScreenOnlyFlag = 0;
    ScreenPlotOnly.set(0);
    AamaOutput.set(1);
  }
  ~ExportMachineState() {
    MachineOptions.set(options_);
    UnpackOptions();
    MachineOptions.set(word_);
    MachineType.set(type_);
    ScreenOnlyFlag = screen_;
    ScreenPlotOnly.set(screenPlot_);
    AamaOutput.set(aama_);
  }

private:
  uint8_t type_;
  uint16_t word_;
  uint16_t options_ = 0;
  uint8_t screen_;
  uint8_t screenPlot_;
  uint8_t aama_;
};

} // namespace

namespace {

bool WriteExportText(const std::string& path, const std::function<void()>& write) {
  try {
    write();
  } catch (const platform::InOutError& e) {
    // A line that could not be written (a full disk, a file-size limit) ends the export
    // here: the half-written temporary goes, the target is released as it was, and the user
    // is told why rather than given a bare I/O code.
    TxtFile.Discard();
    platform::IOResult();
    FileError = e.code;
    ShowMsg("The file \"" + path + "\" could not be written: " + SaveFailureReason(e.code) +
            ".  It is as it was before.");
    return false;
  }
  CloseTxtFile();
  return FileError == 0;
}

} // namespace

std::string ExportProposedName(const std::string& nestFile, bool untitled) {
  if (untitled) return "untitled";
  std::string name = nestFile.substr(nestFile.find_last_of("/\\") + 1);
  return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

std::string ExportChosenName(const std::string& chosen, const std::string& defaultExt) {
  size_t cut = defaultExt.size() + 1;
  return chosen.size() > cut ? chosen.substr(0, chosen.size() - cut) : chosen;
}

void WriteNtvPoints(const std::vector<Point2D>& points, const Point2D& r) {
  std::string line = "A " + std::to_string(points.size()) + "  ";
  size_t onLine = 0;
  size_t perLine = 5;
  for (const Point2D& p : points) {
    if (onLine == perLine) {
      Line(line);
      line.clear();
      onLine = 0;
      perLine = 6;
    }
    line += NtvPoint(p, r);
    ++onLine;
  }
  Line(line + "0 0");
}

void WriteNtvCircle(const Point2D& centre, bool cut, const Point2D& r, double radius) {
  Line(std::string("1A C 0 ") + (cut ? "C 0 0 0" : "P 0 0 0"));
  Line("A (" + Inch(centre.x - r.x) + "," + Inch(centre.y - r.y) + ") " + Inch(radius) + " 0 0");
}

void WriteNtvCross(const Point2D& centre, const Point2D& r) {
  const double d = 0.236220;
  double x = (centre.x - r.x) / MmPerInch;
  double y = (centre.y - r.y) / MmPerInch;
  Line("1A L 0 P 0 0 0");
  Line("A (" + Num6(x - d) + "," + Num6(y) + ") " + " (" + Num6(x + d) + "," + Num6(y) + ") 0 0");
  Line("1A L 0 P 0 0 0");
  Line("A (" + Num6(x) + "," + Num6(y - d) + ") " + " (" + Num6(x) + "," + Num6(y + d) + ") 0 0");
}

void WriteNtvText(const std::string& text, const Point2D& r, const Point2D& anchor,
                  double angleDeg) {
  double h = NumberSize.get() == 1 ? 0.393701 : 0.196850;
  double n = static_cast<double>(text.size());
  double c = std::cos(angleDeg * DegreeFactor);
  double s = std::sin(angleDeg * DegreeFactor);
  Point2D o{(n * c - s) * h * 12.7, (n * s + c) * h * 12.7};
  Point2D at = Minus(Minus(anchor, r), o);
  Line("1A T 0 P 0 0 0");
  Line("A " + std::to_string(text.size()) + " " + text + "  (" + Inch(at.x) + "," + Inch(at.y) +
       ") " + Num6(h) + " 0 " + Num6(angleDeg) + " 0 0 0 0");
}

void WriteNtvPanel(const Panel2D* panel) {
  Point2D r = BoxCentre(panel->envelopeBox);
  std::string label = GetPanelLabel(panel);
  if (label.empty()) label = " ";
  Line("1A " + std::to_string(label.size()) + " " + label + " (" + Inch(r.x) + ", " + Inch(r.y) +
       ") 0 0 0 0 0 0");
  if (panel->panelKind == OrdinaryPanel)
    for (const Curve* c = panel->envelopeList; c; c = c->next) {
      ExportShape s = ShapeOf(panel, c, false, false);
      if (s.kind != ExportShape::Polyline || s.points.empty()) continue;
      Line("1A P 1 C 0 0 0");
      WriteNtvPoints(s.points, r);
    }
  PanelLines(panel,
             [&](const Curve* c, bool cut, bool own) { WriteNtvCurve(panel, c, cut, r, own); });
  if (PanelTakesLabel(panel)) {
    // For the NTV machine the layout only finds the label's place; the text record holds it.
    NtvLabelOrigin = r;
    if (PlotPanelLabel(nullptr, panel, 0)) {
      Point2D a = NtvLabelOrigin;
      Point2D towards{a.x + NtvLabelDirection.x, a.y + NtvLabelDirection.y};
      WriteNtvText(label, r, a, LineAngleDeg(a, towards));
    }
  }
  Line("0");
}

bool ExportNtvTo(const std::string& path) {
  FileReading = false;
  if (!RewriteFileChecked(path, true)) return false;
  return WriteExportText(path, [] {
    ExportMachineState state(18);
    Line("A 6 tt.ntv 1 1 0 0 0 0");
    for (const Panel2D* p = NestList; p; p = p->next)
      WriteNtvPanel(p);
    Line("0");
  });
}

void WriteDxfPair(const std::string& code, const std::string& value) {
  Line(code);
  Line(value);
}

void WriteDxfPolylineHead(const std::string& layer, const std::string& colour) {
  WriteDxfPair("  0", "POLYLINE");
  WriteDxfPair("  8", layer);
  WriteDxfPair(" 62", colour);
  WriteDxfPair(" 66", "1");
}

void WriteDxfArc(const Point2D& centre, const Point2D& start, const Point2D& end, bool clockwise,
                 const std::string& layer, const std::string& colour) {
  double radius = Distance2D(centre, start);
  if (radius <= 0.00001) return;
  Point2D c = centre, s = start, e = end;
  // A clockwise arc is written anticlockwise seen from below: x negated, extrusion down.
  if (clockwise) {
    c.x = -c.x;
    s.x = -s.x;
    e.x = -e.x;
  }
  WriteDxfPair("  0", "ARC");
  WriteDxfPair("  8", layer);
  WriteDxfPair(" 62", colour);
  WriteDxfPair(" 66", "1");
  if (clockwise) {
    // The extrusion written whole: readers that take its three groups as one point (from
    // group 210 on) would otherwise keep the upward default and draw the arc mirrored.
    WriteDxfPair(" 210", "0.0");
    WriteDxfPair(" 220", "0.0");
    WriteDxfPair(" 230", "-1");
  }
  WriteDxfPair(" 10", DxfX(c.x));
  WriteDxfPair(" 20", DxfY(c.y));
  WriteDxfPair(" 40", Num6(OutputYScale.get() * radius / MmPerInch));
  WriteDxfPair(" 50", Num6(VectorAngleDeg((s.x - c.x) / radius, (s.y - c.y) / radius)));
  WriteDxfPair(" 51", Num6(VectorAngleDeg((e.x - c.x) / radius, (e.y - c.y) / radius)));
  WriteDxfPair("  0", "SEQEND");
}

void WriteDxfPanel(const Panel2D* panel) {
  bool seamed = false;
  for (const Curve* c = panel->firstCurve; c && c->isOutline == 1; c = c->next)
    if (std::fabs(c->outerSeam()) > 0.0001) seamed = true;
  if (seamed) {
    for (const Curve* c = panel->envelopeList; c; c = c->next)
      WriteDxfCurve(panel, c, "CUT", true, "1", false);
  } else {
    for (const Curve* c = panel->firstCurve; c && c->isOutline == 1; c = c->next)
      WriteDxfCurve(panel, c, "CUT", false, "1", true);
  }
  PanelLines(panel, [&](const Curve* c, bool cut, bool own) {
    WriteDxfCurve(panel, c, cut ? "INTCUT" : "DRAW", false, cut ? "1" : "5", own);
  });
  // The stroke font writes the label and the curve texts into the block as lines.
  if (PanelTakesLabel(panel)) PlotPanelLabel(nullptr, panel, 0);
  if (PlotTextFlag.get()) PlotPanelTexts(panel);
}

bool ExportAamaDxfTo(const std::string& path, bool plotSelectedOnly) {
  FileReading = false;
  if (!RewriteFileChecked(path, true)) return false;
  return WriteExportText(path, [plotSelectedOnly] {
    ExportMachineState state(10);
    WriteDxfPair("  0", "SECTION");
    WriteDxfPair("  2", "HEADER");
    if (DebugOn()) {
      bool mm = std::fabs(OutputXScale.get() - 25.4) < 0.001 &&
                std::fabs(OutputYScale.get() - 25.4) < 0.001;
      WriteDxfPair("  9", "$INSUNITS");
      WriteDxfPair("  70", mm ? "4" : "1");
    }
    WriteDxfPair("  0", "ENDSEC");
    WriteDxfPair("  0", "SECTION");
    WriteDxfPair("  2", "BLOCKS");
    int i = 0;
    for (const Panel2D* p = NestList; p; p = p->next) {
      ++i;
      WriteDxfPair("  0", "BLOCK");
      WriteDxfPair("  2", std::to_string(i));
      WriteDxfPair(" 70", "0");
      WriteDxfPair(" 10", "0.0");
      WriteDxfPair(" 20", "0.0");
      WriteDxfPair(" 30", "0.0");
      if (!plotSelectedOnly || p->selected) WriteDxfPanel(p);
      WriteDxfPair("  0", "ENDBLK");
    }
    WriteDxfPair("  0", "ENDSEC");
    WriteDxfPair("  0", "SECTION");
    WriteDxfPair("  2", "ENTITIES");
    i = 0;
    for (const Panel2D* p = NestList; p; p = p->next) {
      ++i;
      WriteDxfPair("  0", "INSERT");
      WriteDxfPair("  8", "L");
      WriteDxfPair("  2", std::to_string(i));
      WriteDxfPair(" 10", "0.0");
      WriteDxfPair(" 20", "0.0");
      WriteDxfPair(" 30", "0.0");
    }
    WriteDxfPair("  0", "ENDSEC");
    WriteDxfPair("  0", "EOF");
  });
}

std::string ExportName() {
  return DocPathSlot(18).get();
}

bool PlotToFile(const std::string& filter, const std::string& defaultExt) {
  NestFileDialog d;
  d.name = "PlotToFile";
  d.filter = filter;
  d.defaultExt = defaultExt;
  d.save = true;
  d.overwritePrompt = false;
  std::error_code ec;
  std::filesystem::path kept(ExportName());
  d.initialDir = kept.has_parent_path() && std::filesystem::is_directory(kept.parent_path(), ec)
                     ? kept.parent_path().string()
                     : DataFolder();
  d.fileName = ExportProposedName(NestFileName.get(), NestDocStatus.untitled != 0);
  if (!RunNestFileDialog(d)) return false;
  DocPathSlot(18).set(ExportChosenName(d.fileName, defaultExt));
  // What follows creates and writes the text files.
  FileReading = false;
  return true;
}

void ExportNtv() {
  if (PlotToFile("NTV (*.NTV)|*.NTV", "ntv")) ExportNtvTo(ExportName() + ".NTV");
}

void ExportAamaDxf() {
  if (PlotToFile("DXF (*.DXF)|*.DXF", "dxf"))
    ExportAamaDxfTo(ExportName() + ".DXF", PlotterInfoPlotSelected());
}

void InstallNestExports() {
  ExportNtvHook = ExportNtv;
}
