#include "panels/import/ImportASCII.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportRuns.h"
#include "platform/Errors.h"

namespace {

// Counts outside this range read no lines.
constexpr int MaxListCount = 999;
// Eyelet numbers are compared as numbers; longer digit runs cannot follow on anyway.
constexpr int64_t MaxEyeletNumber = 1000000000;
constexpr int NoEyelet = -10;

// The reader's state: the file has ended, the pen of the lines drawn now, the eyelet
// sequence being linked, and whether any panel building left lines outside the panels.
struct ASCIIState {
  bool ended = false;
  uint8_t pen = PenPlot;
  bool sequenceOpen = false;
  Point2D firstEyelet;
  Point2D lastEyelet;
  int64_t previousEyelet = NoEyelet;
  bool bluePanelMade = false;
};
ASCIIState A;

std::string Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
    --e;
  return s.substr(b, e - b);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ')
    --e;
  return s.substr(0, e);
}

std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool Contains(const std::string& upperLine, const char* keyword) {
  return upperLine.find(keyword) != std::string::npos;
}

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// The next non-empty line, trimmed; empty once the file has ended.
std::string ASCIIReadLine() {
  static char buffer[LongLineLength];
  while (!A.ended) {
    int length = 0;
    TxReadNextNonBlankLine(length, buffer);
    if (length <= 0) {
      A.ended = true;
      break;
    }
    std::string line = Trim(std::string(buffer, static_cast<size_t>(length)));
    if (!line.empty()) return line;
  }
  return {};
}

// A whole number as the count lines hold it; anything else abandons the import.
int StrToInt(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  size_t digits = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, ++digits) {
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{2147483648}) break;
  }
  if (digits == 0 || i != s.size() || v > (negative ? int64_t{2147483648} : int64_t{2147483647}))
    throw platform::ConvertError("'" + s + "' is not a valid integer value");
  return static_cast<int>(negative ? -v : v);
}

// A count line; a file that ends before it gives 0.
int ReadCount() {
  std::string line = ASCIIReadLine();
  if (A.ended && line.empty()) return 0;
  return StrToInt(line);
}

bool InListRange(int n) {
  return n >= 1 && n <= MaxListCount;
}

void DrawPointRun(const std::vector<Point2D>& points, uint8_t pen) {
  if (points.size() < 2) return;
  StartImportRun(points[0]);
  for (size_t i = 1; i < points.size(); ++i)
    AddImportPoint(points[i], pen);
  FlushImportRun(pen);
}

void DrawLine(const Point2D& a, const Point2D& b) {
  StartImportRun(a);
  AddImportPoint(b, A.pen);
  FlushImportRun(A.pen);
}

// Each segment its own curve.
void DrawSegments(const std::vector<Point2D>& points) {
  for (size_t i = 1; i < points.size(); ++i)
    DrawLine(points[i - 1], points[i]);
}

void DrawCross(const Point2D& p, double h) {
  DrawLine({p.x, p.y - h}, {p.x, p.y + h});
  DrawLine({p.x - h, p.y}, {p.x + h, p.y});
}

// Two dashes of at most 5 mm at the ends of the link from a to b.
void DrawLink(const Point2D& a, const Point2D& b) {
  double d = Distance2D(a, b);
  if (d <= 0.1) return;
  double t = std::min(5 / d, 0.5);
  DrawLine(a, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
  DrawLine({b.x + t * (a.x - b.x), b.y + t * (a.y - b.y)}, b);
}

void CloseEyeletSequence() {
  if (A.sequenceOpen) DrawLink(A.lastEyelet, A.firstEyelet);
  A.sequenceOpen = false;
}

// The number a code ends in; false when it does not end in a digit.
bool TrailingNumber(const std::string& code, int64_t& k) {
  size_t i = code.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(code[i - 1])))
    --i;
  if (i == code.size()) return false;
  k = 0;
  for (size_t j = i; j < code.size(); ++j)
    k = std::min(k * 10 + (code[j] - '0'), MaxEyeletNumber);
  return true;
}

std::vector<Point2D> Offsets(const Point2D& p, std::initializer_list<Point2D> d) {
  std::vector<Point2D> out;
  for (const Point2D& o : d)
    out.push_back({p.x + o.x, p.y + o.y});
  return out;
}

void ReadASCIIEyelet() {
  std::string line = ASCIIReadLine();
  ASCIIReadLine(); // the further line of the eyelet is not interpreted
  Point2D p;
  std::string rawCode;
  if (!ParseASCIIPoint(line, p, rawCode)) {
    InformationBox("problem adding an eyelet: " + Quoted(line));
    return;
  }
  const std::string code = TrimRight(rawCode);
  int64_t number = NoEyelet;
  int64_t k = 0;
  if (code == "Di") {
    DrawSegments(Offsets(p, {{0, -10}, {10, 0}, {0, 10}, {-10, 0}, {-0.2, -10}}));
  } else if (code == "C") {
    DrawSegments(Offsets(p, {{2.5, -2.5},
                             {1.65, -3.5},
                             {0, -3.5},
                             {-0.85, -2.5},
                             {-0.85, 2.5},
                             {0, 3.5},
                             {1.65, 3.5},
                             {2.5, 2.5}}));
  } else if (code == "T") {
    DrawLine({p.x - 2.5, p.y}, {p.x + 2.5, p.y});
    DrawLine(p, {p.x, p.y - 10});
  } else if (code == "S") {
    DrawSegments(Offsets(p, {{-5, -10}, {5, -10}, {5, 0}, {-5, 0}, {-5, 10}, {5, 10}}));
  } else if (TrailingNumber(code, k)) {
    if (k == 1) {
      // A sequence still open is dropped without its closing link.
      A.sequenceOpen = true;
      A.firstEyelet = A.lastEyelet = p;
      number = 1;
    } else if (A.sequenceOpen && k == A.previousEyelet + 1) {
      DrawLink(A.lastEyelet, p);
      A.lastEyelet = p;
      number = k;
    } else {
      DrawCross(p, 5);
    }
  } else {
    if (!code.empty()) InformationBox("unknown eyelet: " + Quoted(line));
    DrawCross(p, 5);
  }
  if (number == NoEyelet) CloseEyeletSequence();
  A.previousEyelet = number;
}

void ReadASCIIBatten() {
  std::string line = ASCIIReadLine();
  ASCIIReadLine(); // the further line of the batten is not interpreted
  Point2D p;
  std::string code;
  if (ParseASCIIPoint(line, p, code))
    DrawCross(p, 10);
  else
    InformationBox("problem adding a batten: " + Quoted(line));
}

// n point lines; those that do not read are reported and left out.
std::vector<Point2D> ReadPoints(int n, const char* problem) {
  std::vector<Point2D> points;
  if (!InListRange(n)) return points;
  for (int i = 0; i < n && !A.ended; ++i) {
    std::string line = ASCIIReadLine();
    if (A.ended && line.empty()) break;
    Point2D p;
    std::string code;
    if (ParseASCIIPoint(line, p, code))
      points.push_back(p);
    else
      InformationBox(problem + Quoted(line));
  }
  return points;
}

void ReadASCIIShape(uint8_t pen) {
  int n = ReadCount();
  DrawPointRun(ReadPoints(n, "problem adding a point: "), pen);
}

void ReadASCIIShapes(uint8_t pen) {
  int shapes = ReadCount();
  if (!InListRange(shapes)) return;
  for (int i = 0; i < shapes && !A.ended; ++i) {
    ASCIIReadLine(); // the shape's header line is not interpreted
    ReadASCIIShape(pen);
  }
}

void ReadASCIIEyelets() {
  int n = ReadCount();
  if (InListRange(n))
    for (int i = 0; i < n && !A.ended; ++i)
      ReadASCIIEyelet();
  CloseEyeletSequence();
}

void ReadASCIIBattens() {
  int n = ReadCount();
  if (InListRange(n))
    for (int i = 0; i < n && !A.ended; ++i)
      ReadASCIIBatten();
}

// An edge and its seam line: with a seam line the edge is plotted and the seam cut,
// without one the edge itself is cut.
void ReadASCIISide() {
  std::vector<Point2D> edge = ReadPoints(ReadCount(), "problem adding a side point: ");
  std::vector<Point2D> seam;
  std::string line = ASCIIReadLine();
  if (!Contains(Upper(line), "SEAM"))
    InformationBox("was expecting a seam: " + Quoted(line));
  else
    seam = ReadPoints(ReadCount(), "problem adding a seam point: ");
  if (!seam.empty()) {
    DrawPointRun(edge, PenPlot);
    DrawPointRun(seam, PenCut);
  } else {
    DrawPointRun(edge, PenCut);
  }
}

void FinishASCIIPanel(const std::string& label) {
  Panel2D* lastBefore = LastNestPanel();
  BuildPanelsArgs args;
  args.separate = asciiSeparateShapes.get() != 0;
  args.cutOnly = true;
  args.multiColour = false;
  args.nameFromFile = false;
  args.angle = 15;
  args.clipSeam = asciiClipSeam.get();
  args.maxGap = asciiMaxGap.get();
  bool blue = false, red = false;
  BuildPanelsV2(args, blue, red);
  if (blue) A.bluePanelMade = true;
  NumberNewPanels(lastBefore, label, PanelLabelStyle::NumberAndName);
}

// One panel, from the line that may name it up to the line that ends it (which becomes
// `line` for the next panel).
void ReadASCIIPanel(std::string& line) {
  A.sequenceOpen = false;
  A.previousEyelet = NoEyelet;
  A.pen = PenPlot;
  StartImportRun({0, 0});
  std::string label;
  if (Contains(Upper(line), "PANEL NUMBER")) {
    std::string next = ASCIIReadLine();
    if (Upper(next) != "ENVELOPE") label = next;
  }
  while (!A.ended && !Contains(Upper(ASCIIReadLine()), "NUMBER OF PANEL EDGES")) {
  }
  ReadCount(); // the number of edges is not used
  for (line = ASCIIReadLine(); !A.ended || !line.empty(); line = ASCIIReadLine()) {
    const std::string u = Upper(line);
    if (Contains(u, "NUMBER OF PLOTTED SHAPES"))
      ReadASCIIShapes(PenPlot);
    else if (Contains(u, "NUMBER OF CUT SHAPES"))
      ReadASCIIShapes(PenCut);
    else if (Contains(u, "NUMBER OF EYELETS"))
      ReadASCIIEyelets();
    else if (Contains(u, "NUMBER OF BATTENS"))
      ReadASCIIBattens();
    else if (Contains(u, "---"))
      break;
    else if (Contains(u, "LEECH POINTS") || Contains(u, "HEAD POINTS") ||
             Contains(u, "LUFF POINTS") || Contains(u, "FOOT POINTS"))
      ReadASCIISide();
    else
      InformationBox("unknown side: " + Quoted(line));
  }
  if (asciiSeparateShapes.get()) FinishASCIIPanel(label);
}

void ReadASCIIBody() {
  int panels = 0;
  if (Upper(ASCIIReadLine()) == "NUMBER OF PANELS") panels = ReadCount();
  std::string line = ASCIIReadLine();
  for (int i = 0; i < panels; ++i) {
    ReadASCIIPanel(line);
    // Further panels of an ended file would all be empty.
    if (A.ended) break;
  }
  if (!asciiSeparateShapes.get())
    FinishASCIIPanel("");
  else if (A.bluePanelMade)
    InformationBox("Some points were found outside panels.  Blue panel created");
}

} // namespace

bool ParseASCIIPoint(const std::string& line, Point2D& point, std::string& code) {
  size_t sep = line.find_first_of(" \t");
  std::string xText = line.substr(0, sep);
  std::string yText;
  code.clear();
  if (sep != std::string::npos) {
    size_t i = sep + 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '-' || line[i] == '.' ||
                               std::isdigit(static_cast<unsigned char>(line[i]))))
      yText += line[i++];
    code = line.substr(i);
  }
  double x = 0, y = 0;
  if (StrToReal(xText, x) && StrToReal(Trim(yText), y)) {
    point = {x, -y};
    return true;
  }
  DebugWarn("failed to find x in " + Quoted(line));
  return false;
}

bool ReadSailMakerASCIIFile() {
  if (!RunASCIIDialog()) return false;
  A = ASCIIState{};
  if (Upper(ASCIIReadLine()).rfind("ASCII", 0) != 0) {
    InformationBox("Sorry - This is not an SailMaker ASCII file");
    return false;
  }
  ResetImportWork();
  try {
    ReadASCIIBody();
  } catch (const platform::CommandError& e) {
    // The import ends here; the panels already made stay.
    ShowMsg(e.what());
  }
  ResetImportWork();
  return true;
}

bool ImportSailMakerASCII(const ImportRequest& /*request*/) {
  return ReadSailMakerASCIIFile();
}
