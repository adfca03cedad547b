/*
 * Turns HPGL plot text, or the numbered lines of ".EIN" strips, into curves and builds nest panels
 * from them. Two-letter commands are picked out character by character; their points gather in the
 * shared run, FlushHPRun makes each run a curve, and the curves of a section are then taken as a
 * list and made into panels. The reader R, the current pen, the counters and the colour list are
 * shared by the routines here, so an import resets the import work and the HP state and sets the
 * text before it reads. The same reading also serves a scan that only collects the pens used.
 */
#include "panels/import/ImportHPGL.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Contours.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "panels/import/ImportMemory.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/Separate.h"
#include "panels/import/TextNumber.h"
#include "platform/files/RtlFile.h"

HPImportSettings HPSettings;
HPPrefDialogRoutine HPPrefDialog = RunHPPrefDialog;
HPReadingRoutine HPReadingWindow = HPReadingDisplay;
std::vector<std::string> HPColourList;

namespace {

constexpr size_t MaxColours = 100;
constexpr size_t MaxTokenLength = 250;
constexpr size_t MaxLabelLength = 100;
constexpr size_t MaxStripLineLength = 255;

// The text being read and the parser's state.
struct HPReader {
  // Points at the caller's string, which must stay alive and unchanged while it is read.
  const std::string* text = nullptr;
  // The command parser looks one character ahead: once it has started, pos is one past the
  // character in cur. The strip reader uses pos alone, as the start of the next line.
  size_t pos = 0;
  char cur = 0;
  bool more = false;
  bool terminated = false; // the current parameter list has ended
  bool penDown = false;
  bool absolute = true;
  // File units per millimetre, used only when both IP and SC gave usable values.
  double scaleX = 40;
  double scaleY = 40;
  bool ipSeen = false;
  bool scSeen = false;
  double ipDx = 0, ipDy = 0;
  double scDx = 0, scDy = 0;
  bool stopAtLabel = true; // flavours 1 to 4: LB ends a section
  bool primed = false;     // the first character has been taken
};
HPReader R;

void Report(HPReadingStep step, const std::string& text = {}) {
  if (HPReadingWindow) HPReadingWindow(step, text);
}

std::string CountsText() {
  return "points, curves :" + std::to_string(ImportPointCount) + " , " +
         std::to_string(ImportCurveCount);
}

// A stored flavour outside the known range reads as the standard one, so the comparisons elsewhere
// need no check of their own.
int Flavour() {
  return HPSettings.flavour < HPStandard || HPSettings.flavour > HPExtended ? HPStandard
                                                                            : HPSettings.flavour;
}

bool LabelFlavour() {
  int f = Flavour();
  return f >= HPDravik && f <= HPSolmek;
}

// The end of the text counts as a terminator after its last character, so a file that ends
// without ';' or a line end still has its last number read in full.
void NextChar() {
  if (R.pos < R.text->size()) {
    char c = (*R.text)[R.pos++];
    // Letters are raised to upper case here, so "pd" is found as PD.
    R.cur = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    R.more = true;
  } else {
    R.cur = 0;
    R.more = false;
  }
}

// The character parser takes its first character when it starts; strips read lines.
void BeginTextAt(const std::string& text) {
  R.text = &text;
  R.pos = 0;
  R.more = !text.empty();
  R.primed = false;
}

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// One parameter's text, where it stands in the file: the list ends at ';', any other
// character or the end of the text, which stays current for the main loop. A number longer
// than MaxTokenLength counts by its first characters; the rest is passed over.
std::string_view NextNumberText() {
  // Stays empty for a missing parameter, as between the two commas of "1,,2"; the comma is still
  // used up, so the parameters after it keep their places.
  std::string_view token;
  if (R.terminated) return token;
  const std::string& text = *R.text;
  while (true) {
    if (!R.more) {
      R.terminated = true;
      break;
    }
    char c = R.cur;
    if (c == ' ' || c == '\r' || c == '\n') {
      NextChar();
      if (token.empty()) continue;
      break;
    }
    if (c == ',') {
      NextChar();
      break;
    }
    if (IsNumberChar(c)) {
      // cur is a digit, sign or point at this place and pos is already past it, so the number
      // starts one back.
      const size_t start = R.pos - 1;
      size_t end = R.pos;
      while (end < text.size() && IsNumberChar(text[end]))
        ++end;
      token = std::string_view(text).substr(start, std::min(end - start, MaxTokenLength));
      R.pos = end;
      NextChar();
      // Goes round once more so that the character after the number is handled too: a blank or
      // comma is used up, while ';' or a letter ends the list. In "20;" the list is therefore
      // marked as ended by the same call that returns 20.
      continue;
    }
    R.terminated = true;
    break;
  }
  return token;
}

// No plot spans a trillion plotter units; such a number would only overflow the geometry
// that follows, so it does not read.
constexpr double MaxParameter = 1e12;

// The text must be there, convert, and be within MaxParameter; on false the caller must not use
// value.
bool NextNumber(double& value) {
  std::string_view token = NextNumberText();
  return !token.empty() && ViewToReal(token, value) && std::fabs(value) <= MaxParameter;
}

bool SavedScalesApply() {
  return HPSettings.useSavedUnits && R.ipSeen && R.scSeen;
}

double ToMm(double v, bool isX) {
  // With both scales known the file counts in the user units of SC, so the chosen unit setting is
  // passed over.
  if (SavedScalesApply()) return v / (isX ? R.scaleX : R.scaleY);
  switch (HPSettings.units) {
  case HPPerMm:
    return v;
  case HP1016PerInch:
    // 25.4 mm / 1016 = 0.025, so 1016 units become 25.4 mm. The next case is 25.4 / 1020 in the
    // same way.
    return v * 0.025;
  case HP1020PerInch:
    return v * 0.02490196;
  default:
    // A stored scale of zero would make every point infinite.
    return HPSettings.unitsPerMm > 1e-9 ? v / HPSettings.unitsPerMm : v;
  }
}

bool NextCoord(double& v, bool isX) {
  if (!NextNumber(v)) return false;
  v = ToMm(v, isX);
  return true;
}

// Gives user units per millimetre, from plotter units of 40 to the millimetre. With IP
// 0,0,4000,4000 and SC 0,1000,0,1000, sx is 1000 * 40 / 4000 = 10, so a coordinate of 500 becomes
// 50 mm. The results may be negative, which mirrors that axis.
void RecomputeScales() {
  double sx = R.scDx * 40 / R.ipDx;
  double sy = R.scDy * 40 / R.ipDy;
  // A frame or scale of no size gives no scale; the units rule stays in force.
  if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) {
    R.scSeen = false;
    return;
  }
  R.scaleX = sx;
  R.scaleY = sy;
}

// Keeps each pen number once, as text, in the order the pens are first selected; once the list is
// full, further pens are left out.
void AddColour(int pen) {
  std::string text = std::to_string(pen);
  if (std::find(HPColourList.begin(), HPColourList.end(), text) != HPColourList.end()) return;
  if (HPColourList.size() < MaxColours) HPColourList.push_back(text);
}

// Pens of the flavours that carry no pen number give their curves contour 0.
int32_t CurveContour() {
  // The contour carries the pen number from here to SplitCurvesByPen, which groups by it.
  int f = Flavour();
  return f == HPSolmek || f == HPOther ? 0 : ImportPen;
}

void MovePoint(Point2D p) {
  // In relative mode the point counts from the last point of the run, so the run must hold its
  // current point even while the pen is up.
  if (!R.absolute) p = Add2D(CurrentRunPoint(), p);
  ++ImportPointCount;
  if (HPReadingWindow && ImportPointCount % 10 == 0)
    HPReadingWindow(HPReadingStep::Points, std::to_string(ImportPointCount));
  if (R.penDown) {
    AddHPPoint(p);
  } else {
    // A move with the pen up ends the line drawn so far and makes p the start of the next one. PU
    // without coordinates does not end the run itself; the next move does.
    FlushHPRun();
    StartImportRun(p);
  }
}

void ReadPoints() {
  while (!R.terminated) {
    double x, y;
    // Both values are read before either is tested, so a bad one drops its whole pair and the next
    // pairs stay in step: "PA1,2,,4,5,6;" gives (1,2) and (5,6). The loop ends because each read
    // uses up text or marks the list as ended.
    bool hasX = NextCoord(x, true);
    bool hasY = NextCoord(y, false);
    if (hasX && hasY) MovePoint({x, y});
  }
}

Curve* NewCircleCurve(const Point2D& centre, double radius) {
  Curve* c = newCurvePtr(CircleCurveType, 0, PenPlot, 0, 0, 0, 1, 0, nullptr);
  if (!c) OutOfRam();
  // A circle has no ends of its own; both end points hold the centre.
  c->startPoint = c->endPoint = centre;
  c->setRadius(radius);
  c->contour = CurveContour();
  return c;
}

void AddCurve(Curve* c) {
  if (!c) return;
  AddImportCurve(c);
  ++ImportCurveCount;
}

// Reads a centre and a sweep in degrees. The arc starts at the current run point, and its radius
// is the distance from there to the centre. The sweep is read with NextNumber because an angle
// must not be scaled to millimetres.
void PlotArc(bool relative) {
  double cx, cy, sweep;
  bool hasX = NextCoord(cx, true);
  bool hasY = NextCoord(cy, false);
  if (!hasX || !hasY) {
    InformationBox("1 in plotarc");
    return;
  }
  if (!NextNumber(sweep)) {
    InformationBox("2 in plotarc");
    return;
  }
  Point2D s = CurrentRunPoint();
  Point2D centre{cx, cy};
  if (relative) centre = Add2D(s, centre);
  if (R.penDown) {
    // The line up to the arc becomes its own curve first; the flush starts the run again at the
    // same point s.
    FlushHPRun();
    double radius = Distance2D(s, centre);
    // A sweep of 360 either way ends where it began, so three points on it could not define the
    // arc; it is made a circle instead.
    if (std::fabs(std::fabs(sweep) - 360) < 0.001) {
      AddCurve(NewCircleCurve(centre, radius));
    } else {
      // The vector between centre and start is turned by half the sweep for the middle point and
      // by all of it for the end; a sweep of 90 puts them at 45 and 90 degrees.
      Point2D d = Subtract2D(centre, s);
      Point2D m = d, e = d;
      double half = sweep / 2 * DegreeFactor;
      Rotate2D(m, std::cos(half), std::sin(half));
      Rotate2D(e, std::cos(2 * half), std::sin(2 * half));
      m = Add2D(centre, m);
      e = Add2D(centre, e);
      // The three points stay in drawing coordinates here; the spline is fitted as the arc
      // through them once it is made chord-local.
      Curve* arc = newCurvePtr(SplineCurveType, 0, PenPlot, 0, 3, 1, ImportSeamWidth, 0, nullptr);
      if (!arc) OutOfRam();
      for (const Point2D& p : {s, m, e})
        AddPtToLineCurve(arc->spline, p, true);
      arc->startPoint = s;
      arc->endPoint = e;
      arc->contour = CurveContour();
      AddCurve(arc);
      // The next line goes on from the end of the arc.
      StartImportRun(e);
    }
  } else {
    DebugWarn("3 in plotarc");
  }
  if (!R.terminated) NextChar();
}

void ReadCircle() {
  double r;
  if (!NextCoord(r, true)) return;
  // The flush leaves the current point in place, so it can still be read as the centre on the next
  // line. The circle is drawn whether the pen is up or down.
  FlushHPRun();
  AddCurve(NewCircleCurve(CurrentRunPoint(), std::fabs(r)));
}

void SelectPen() {
  double n;
  // SP without a number, or with 0, leaves the last pen selected. The upper limit keeps the number
  // within int16_t.
  if (!NextNumber(n) || !(n > 0 && n < 32000)) return;
  // Must come before the pen changes, since FlushHPRun takes contour and pen style from ImportPen
  // and the waiting run belongs to the old pen.
  FlushHPRun();
  ImportPen = static_cast<int16_t>(std::lround(n));
  AddColour(ImportPen);
}

// Reads up to four raw numbers; a missing first one drops the command silently, a later one
// with "<i> in <routine>".
bool ReadFour(double v[4], const char* routine) {
  for (int i = 0; i < 4; ++i) {
    if (!NextNumber(v[i])) {
      if (i > 0) InformationBox(std::to_string(i + 1) + " in " + routine);
      return false;
    }
  }
  return true;
}

void ReadIP() {
  if (!HPSettings.useSavedUnits) return;
  double v[4];
  if (!ReadFour(v, "GetIPDiff")) return;
  // IP gives two corners as x1,y1,x2,y2, whereas SC gives its ranges as xmin,xmax,ymin,ymax; hence
  // the different index pairs in the two routines.
  R.ipDx = v[2] - v[0];
  R.ipDy = v[3] - v[1];
  R.ipSeen = true;
  // IP and SC may come in either order; whichever is second works out the scales.
  if (R.scSeen) RecomputeScales();
}

void ReadSC() {
  if (!HPSettings.useSavedUnits) return;
  double v[4];
  if (!ReadFour(v, "GetSCDiff")) return;
  if (std::fabs(v[1] - v[0]) <= 1e-7) return;
  R.scDx = v[1] - v[0];
  R.scDy = v[3] - v[2];
  R.scSeen = true;
  if (R.ipSeen) RecomputeScales();
}

// Takes the label up to ';', a line end or the end of the text, and strips what is neither digit
// nor point from both ends: " PANEL 12" gives 12. A minus sign is stripped as well, so the result
// is not negative. A label without a usable number shows the message and gives 0.
double ReadLabelNumber(const char* message) {
  std::string text;
  while (R.more && R.cur != ';' && R.cur != '\r' && R.cur != '\n') {
    if (text.size() < MaxLabelLength) text += R.cur;
    NextChar();
  }
  auto keep = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  size_t b = 0, e = text.size();
  while (b < e && !keep(text[b]))
    ++b;
  while (e > b && !keep(text[e - 1]))
    --e;
  double v = 0;
  if (b < e && StrToReal(text.substr(b, e - b), v) && std::fabs(v) < 32000) return std::fabs(v);
  InformationBox(message);
  return 0;
}

// Reads commands until a section label or the end of the text. Pen position and IP/SC scales start
// afresh in each section, while absolute or relative mode, the pen number and the seam width carry
// over from the section before.
void ReadCurvesOfSection(int& section) {
  // Only the first section takes a character here. A later one starts with the character at which
  // the last label stopped, and another NextChar would lose it.
  if (!R.primed) {
    NextChar();
    R.primed = true;
  }
  R.penDown = false;
  R.scaleX = R.scaleY = 40;
  R.ipSeen = R.scSeen = false;
  StartImportRun({0, 0});
  bool labels = R.stopAtLabel && LabelFlavour();
  while (R.more) {
    char first = R.cur;
    // Characters that cannot start a known command are passed over one at a time, which also skips
    // ';' and the parameters of commands not handled below.
    if (first != 'A' && first != 'C' && first != 'I' && first != 'P' && first != 'S' &&
        first != 'L' && first != 'F') {
      NextChar();
      continue;
    }
    NextChar();
    if (!R.more) break;
    char second = R.cur;
    NextChar();
    // Opens the parameter list of the new command; left set from the last one, NextNumberText
    // would return nothing.
    R.terminated = false;
    bool sectionEnds = false;
    switch (first) {
    case 'P':
      if (second == 'A') {
        R.absolute = true;
        ReadPoints();
      } else if (second == 'R') {
        R.absolute = false;
        ReadPoints();
      } else if (second == 'D') {
        R.penDown = true;
        ReadPoints();
      } else if (second == 'U') {
        R.penDown = false;
        ReadPoints();
      }
      break;
    case 'A':
      if (second == 'A' || second == 'R') PlotArc(second == 'R');
      break;
    case 'C':
      if (second == 'I') ReadCircle();
      break;
    case 'S':
      if (second == 'P') {
        SelectPen();
      } else if (second == 'C') {
        ReadSC();
      } else if (second == 'W' && LabelFlavour()) {
        ImportSeamWidth = ReadLabelNumber("invalid seam width");
        DebugWarn1("seam : ", ImportSeamWidth);
      }
      break;
    case 'I':
      if (second == 'P') ReadIP();
      break;
    case 'L':
      if (second == 'B' && labels) {
        // The label closes the section it numbers: the curves read before it belong to this
        // number, and those after it to the next section.
        section = static_cast<int>(std::lround(ReadLabelNumber("invalid panel number")));
        sectionEnds = true;
      }
      break;
    case 'F':
      if (second == 'R' && HPSettings.ignoreFrame) {
        // Jumps to the end of the text, so that with this setting only the first frame is read.
        R.pos = R.text->size();
        NextChar();
      }
      break;
    }
    if (sectionEnds) break;
  }
  // The last line has no later move to end it; without this flush it would be missing from the
  // section's curves.
  FlushHPRun();
}

// Columns `from` to `to` (counted from 1) as a number; blanks around it are allowed.
bool ColumnNumber(const std::string& line, size_t from, size_t to, double& v) {
  // A line cut short inside the columns is still read with what it has; only one that ends before
  // the first column is refused.
  if (line.size() < from) return false;
  std::string_view part = std::string_view(line).substr(from - 1, to - from + 1);
  size_t b = part.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  size_t e = part.find_last_not_of(' ');
  return ViewToReal(part.substr(b, e - b + 1), v) && std::isfinite(v);
}

// One line as a text file reads it (CR LF, CR or LF), of which the first 255 characters
// count. False at the end of the text.
bool NextLine(std::string& line) {
  const std::string& t = *R.text;
  if (R.pos >= t.size()) return false;
  size_t end = R.pos;
  while (end < t.size() && t[end] != '\r' && t[end] != '\n')
    ++end;
  line.assign(t, R.pos, std::min(end - R.pos, MaxStripLineLength));
  R.pos = end;
  if (R.pos < t.size() && t[R.pos] == '\r') ++R.pos;
  if (R.pos < t.size() && t[R.pos] == '\n') ++R.pos;
  return true;
}

// Skips to the next line starting with STRIP, takes the strip number from columns 6 to 8, then
// reads point lines numbered 1, 2, 3 and so on in columns 10 to 12. An unreadable strip number
// leaves section as the caller set it. False when no further STRIP line is found.
bool ReadStrip(int& section) {
  std::string line;
  while (true) {
    if (!NextLine(line)) return false;
    if (line.compare(0, 5, "STRIP") == 0) break;
  }
  double v;
  if (ColumnNumber(line, 6, 8, v) && std::fabs(v) < 1e9) section = static_cast<int>(std::lround(v));
  int next = 1;
  bool havePoint = false;
  Point2D firstPoint;
  while (NextLine(line)) {
    double i;
    if (!ColumnNumber(line, 10, 12, i) || i != next) break;
    // Counted before the coordinates are tested, so a line with unreadable ones is left out
    // without ending the strip.
    ++next;
    double y, x;
    if (!ColumnNumber(line, 13, 27, y) || !ColumnNumber(line, 28, 42, x)) continue;
    // The file has y before x, and 0.5 there becomes 500 in the drawing.
    Point2D p{x * 1000, y * 1000};
    ++ImportPointCount;
    if (!havePoint) {
      FlushHPRun();
      StartImportRun(p);
      firstPoint = p;
      havePoint = true;
    } else {
      AddHPPoint(p);
    }
  }
  if (havePoint) {
    // Goes back to the first point to close the outline.
    AddHPPoint(firstPoint);
    ++ImportPointCount;
    FlushHPRun();
  }
  return true;
}

// Standard flavour with one panel per pen: `curves` (used up) by the pen that drew them.
std::vector<Curve*> SplitCurvesByPen(Curve*& curves) {
  std::vector<Curve*> groups;
  if (!(Flavour() == HPStandard && HPSettings.oneColourPerPanel)) {
    groups.push_back(curves);
    curves = nullptr;
    return groups;
  }
  // Each pass takes all curves with the pen of the first one left, so pens 1,2,1,3 give the groups
  // {1,1}, {2} and {3}, with the order inside a group kept. At least one curve goes in each pass,
  // so the loop ends.
  while (curves) {
    int32_t pen = curves->contour;
    DebugWarn1("pen Color ", pen);
    Curve* group = nullptr;
    Curve* tail = nullptr;
    for (Curve* c = curves; c;) {
      // Read before the curve is taken out, because its links are rewritten below.
      Curve* next = c->next;
      if (c->contour == pen) {
        TakeCurveOutOfList(curves, c);
        // The pen number has done its work once the curve is grouped, and is cleared from the
        // contour.
        c->contour = 0;
        c->prev = tail;
        c->next = nullptr;
        if (tail)
          tail->next = c;
        else
          group = c;
        tail = c;
      }
      c = next;
    }
    groups.push_back(group);
  }
  return groups;
}

std::string WithoutFolder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Starts reading in sections for ReadHPGLCurves or ReadEINStrip. The text is not copied, so it
// must outlive those calls.
void BeginHPGLText(const std::string& text) {
  BeginTextAt(text);
  R.stopAtLabel = true;
}

void ReadHPGLCurves(int& section) {
  ReadCurvesOfSection(section);
}

bool ReadEINStrip(int& section) {
  return ReadStrip(section);
}

// Puts back the state that lasts across sections; what belongs to a single section is set by
// ReadCurvesOfSection.
void ResetHPState() {
  ImportSeamWidth = 0;
  R.absolute = true;
  ImportPen = 0;
  ImportPointCount = 0;
  ImportCurveCount = 0;
}

// Where AddRunPoint breaks the run, it does so through FlushHPRun, so the pieces get the same
// contour and pen style as any other curve of that pen.
void AddHPPoint(const Point2D& p) {
  AddRunPoint(
      p, importSmoothAngle.get(), [](uint8_t) { FlushHPRun(); }, PenPlot);
}

// Makes the waiting run a curve in the style of the flavour and pen, then starts a new run at its
// last point so that drawing can go on from there. Under HPSolmek pen 2 plots a spline, pen 3 cuts
// a line, pen 4 cuts a spline, and other pens plot lines.
void FlushHPRun() {
  int f = Flavour();
  bool spline = f == HPSolmek && (ImportPen == 2 || ImportPen == 4);
  Curve* curve = nullptr;
  if (spline) {
    ThinImportRun();
    // Tested after thinning, which may leave too few points for a spline.
    if (ImportRunCount >= 2) {
      curve = newCurvePtr(SplineCurveType, 0, PenPlot, 0, ImportRunCount, 1, ImportSeamWidth, 0,
                          nullptr);
      if (!curve) OutOfRam();
      for (int32_t i = 0; i < ImportRunCount; ++i)
        AddPtToLineCurve(curve->spline, ImportRun[i], true);
      curve->startPoint = ImportRun[0];
      curve->endPoint = ImportRun[ImportRunCount - 1];
    }
  } else {
    curve = RunToLineCurve(PenPlot);
  }
  if (curve) {
    curve->contour = CurveContour();
    if (f == HPSolmek && (ImportPen == 3 || ImportPen == 4)) curve->penStyle = PenCut;
    if (f == HPOther && ImportPen == HPSettings.cutPen) curve->penStyle = PenCut;
    if (f == HPExtended && HPSettings.internalCutLines && ImportPen == HPSettings.cutPen)
      curve->penStyle = PenCut;
    AddCurve(curve);
  }
  // With an empty run the index is held at 0 instead of -1.
  StartImportRun(ImportRun[std::max(ImportRunCount, 1) - 1]);
}

void ReadHPGLFile(const std::string& text, const std::string& ext) {
  Report(HPReadingStep::Show);
  ResetImportWork();
  ResetHPState();
  bool strips = ext == ".EIN";
  BeginTextAt(text);
  R.stopAtLabel = true;
  int flavour = Flavour();
  int section = 0;
  // A text without a single section still gets the message of a file without points.
  bool first = true;
  // Strips are followed by text position, because they read whole lines and do not keep R.more up
  // to date.
  while (strips ? R.pos < text.size() : R.more || first) {
    first = false;
    ++section;
    ImportPointCount = 0;
    ImportCurveCount = 0;
    HPColourList.clear();
    if (strips) {
      ReadStrip(section);
    } else {
      ReadCurvesOfSection(section);
    }
    Report(HPReadingStep::Section, CountsText());
    HeldCurves curves(TakeImportCurves());
    if (!curves.list) {
      if (flavour == HPStandard && !strips) InformationBox("no points found in this file");
      continue;
    }
    // The groups no panel has taken yet are freed if the import gives up.
    struct Groups {
      std::vector<Curve*> lists;
      ~Groups() {
        for (Curve*& list : lists)
          KillCurveList(list);
      }
    } groups{SplitCurvesByPen(curves.list)};
    // The loop below counts up before use, so the first group gets the section's own number: three
    // pens in section 1 make panels 1, 2 and 3, and the next section starts from 4.
    --section;
    for (Curve*& group : groups.lists) {
      ++section;
      CountImportRecord();
      Panel2D* panel = NewPanel2D();
      if (!panel) OutOfRam();
      panel->panelKind = BluePanel;
      panel->panelNumber = static_cast<uint16_t>(section);
      AddPanelToList(panel, false);
      // The exchange empties the group as its curves are handed over, so the destructor of Groups
      // does not free curves the panel now has.
      orderHPCurves(std::exchange(group, nullptr), panel, flavour, HPSettings.seamWidth);
    }
  }
  FreeImportCurves();
  Report(HPReadingStep::Close);
}

// Reads the whole text as one section, since labels do not divide it here, and leaves it to the
// panel builders to find the shapes among the curves.
void ReadExtendedHPGLFile(const std::string& text, const std::string& fileName) {
  Report(HPReadingStep::Show);
  ResetImportWork();
  ResetHPState();
  HPColourList.clear();
  BeginTextAt(text);
  R.stopAtLabel = false;
  int section = 0;
  ReadCurvesOfSection(section);
  Report(HPReadingStep::Section, CountsText());
  // Closed before the panels are built, so the messages below come after the reading window.
  Report(HPReadingStep::Close);
  HeldCurves curves(TakeImportCurves());
  if (!curves.list) {
    InformationBox("no points found in " + WithoutFolder(fileName));
    return;
  }
  if (HPSettings.readerVersion <= 1) {
    BuildPanelsV1(curves.list, fileName, HPSettings.seamWidth);
  } else {
    // Noted before building, so that the seam width can be applied to the panels added after this
    // one.
    Panel2D* lastBefore = LastNestPanel();
    BuildPanelsArgs args;
    args.separate = importSeparateShapes.get() != 0;
    args.cutOnly = false;
    args.multiColour = importMultiColourShapes.get() != 0;
    args.nameFromFile = importNameFromFile.get() != 0;
    args.angle = importSmoothAngle.get();
    args.clipSeam = importClipSeam.get();
    args.maxGap = importMaxGap.get();
    args.fileName = fileName;
    bool blue = false, red = false;
    BuildPanelsV2(curves.list, args, blue, red);
    if (HPSettings.seamWidth > 0.0001) ApplyImportSeamWidth(lastBefore, HPSettings.seamWidth);
    if (blue && args.separate)
      InformationBox("Some points were found outside panels.  Blue panel created");
    if (red) InformationBox("Red panel(s) overlap themselves");
  }
  FreeImportCurves();
}

bool ImportHPGL(const ImportRequest& request) {
  // Without a dialog the import goes on with the settings as they are; any answer other than 1
  // cancels it.
  if (HPPrefDialog && HPPrefDialog(request) != 1) return false;
  std::string text;
  if (!ReadImportText(text)) {
    ShowMsg("file error reset: " + std::to_string(FileError) + " " + request.path);
    return false;
  }
  return RunImport([&] {
    try {
      if (Flavour() == HPExtended)
        ReadExtendedHPGLFile(text, request.path);
      else
        ReadHPGLFile(text, request.ext);
    } catch (const std::bad_alloc&) {
      Report(HPReadingStep::Close);
      throw;
    }
    return true;
  });
}

// Runs the normal command reading over the file just for its list of pens. It replaces the reader
// state and clears the import work, so it must not be called in the middle of an import. On false
// the list is empty.
bool LookForHPColours(const std::string& path, std::vector<std::string>& colours) {
  colours.clear();
  platform::RtlFile file(platform::RtlFile::Kind::Text);
  // Clears an error left by earlier file work, which would otherwise look like a failure to open
  // this file.
  platform::IOResult();
  file.Assign(path);
  file.Reset(platform::RtlFile::Access::ReadOnly);
  if (platform::IOResult() != 0) return false;
  std::string text;
  file.ReadRest(text);
  file.Close();
  platform::IOResult();
  ResetImportWork();
  ResetHPState();
  HPColourList.clear();
  BeginTextAt(text);
  R.stopAtLabel = true;
  int section = 0;
  ReadCurvesOfSection(section);
  // The scan only wants the pens; its curves are dropped.
  FreeImportCurves();
  StartImportRun({0, 0});
  colours = HPColourList;
  return true;
}
