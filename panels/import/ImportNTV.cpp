#include "panels/import/ImportNTV.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/Spline.h"
#include "core/maths.h"
#include "panels/import/ImportMemory.h"
#include "panels/import/TextNumber.h"
#include "platform/Errors.h"
#include "platform/files/RtlFile.h"

namespace {

constexpr double InchToMm = 25.4;
constexpr double Pi = 3.14159265358979323846;
// P and L records make line curves of at most this many points.
constexpr int RunBufferSize = 98;
// Counts beyond this are as good as endless: the file ends long before.
constexpr double MaxCount = 1e9;

// The whole file, read at once and split into lines as the text file layer splits them: a
// line ends at CR or LF, a line of nothing but blanks is passed over, and a line longer than
// LongLineLength goes on as the next one. A line is handed on as it stands, leading blanks
// and all: the header rules and the fixed places of the data items count from position 1.
struct Source {
  std::string text;
  size_t pos = 0;
};
Source F;

bool SourceEnded() {
  return F.pos >= F.text.size();
}

bool ReadLine(std::string_view& out) {
  const std::string& t = F.text;
  const size_t size = t.size();
  while (F.pos < size) {
    const size_t begin = F.pos;
    const size_t limit = std::min(size, begin + static_cast<size_t>(LongLineLength));
    size_t end = begin;
    bool blank = true;
    while (end < limit && t[end] != '\r' && t[end] != '\n') {
      if (t[end] != ' ') blank = false;
      ++end;
    }
    // A line cut at its greatest length goes on as the next line.
    F.pos = end < limit ? end + 1 : end;
    if (blank) continue;
    out = std::string_view(t).substr(begin, end - begin);
    return true;
  }
  out = {};
  return false;
}

// The data line being scanned. Positions are 1-based; a position past the end of the line
// means the line is used up, and only the scanners that pass over text go on to the next
// non-blank line. `ended` tells that the file ended while a scanner wanted more.
struct Scanner {
  std::string header; // the header line after the blanks of its first two places were dropped
  std::string_view line;
  int pos = 1;
  bool ended = false;
};
Scanner S;

// What one panel has read so far.
struct PanelState {
  Curve* head = nullptr;
  Curve* last = nullptr;
  bool hasName = false;
  std::string name;
  Point2D origin;
  Point2D run[RunBufferSize];
  int runCount = 0;
  int headerLines = 0;
};
PanelState P;

// The record's header flags.
struct Flags {
  bool outline = false;
  bool cut = false;
};

int LineLength() {
  return static_cast<int>(S.line.size());
}

char Cur() {
  return S.pos >= 1 && S.pos <= LineLength() ? S.line[S.pos - 1] : '\0';
}

void NTVNextChar() {
  if (S.ended) return;
  ++S.pos;
  if (S.pos > LineLength()) {
    if (!ReadLine(S.line)) S.ended = true;
    S.pos = 1;
  }
}

void NTVSkipBlanks() {
  while (!S.ended && (Cur() == ' ' || S.pos > LineLength()))
    NTVNextChar();
}

void StartData(std::string_view line, int pos) {
  S.line = line;
  S.pos = pos;
}

std::string LineCountText() {
  return RealToStr(0, P.headerLines);
}

// A number of the file in inches, in millimetres; false when it does not convert (or is
// too large to be a length at all).
bool InchesToMm(std::string_view text, double& mm) {
  double v = 0;
  if (!ViewToReal(text, v) || !std::isfinite(v * InchToMm)) return false;
  mm = v * InchToMm;
  return true;
}

// "(x,y)": anything up to the bracket is passed over, across line ends.
// The 1-based position of the first `c` at or after `pos` in the current line (which holds
// `pos`), or one past its end.
int PosOf(char c, int pos) {
  const char* d = S.line.data();
  const int n = LineLength();
  while (pos <= n && d[pos - 1] != c)
    ++pos;
  return pos;
}

bool ExtractPt(Point2D& point) {
  while (!S.ended) {
    if (S.pos >= 1 && S.pos <= LineLength()) {
      int at = PosOf('(', S.pos);
      if (at <= LineLength()) {
        S.pos = at;
        break;
      }
      S.pos = LineLength();
    }
    NTVNextChar();
  }
  if (S.ended) return false;
  ++S.pos;
  auto textTo = [](char stop) {
    const int from = S.pos;
    if (S.pos >= 1 && S.pos <= LineLength()) S.pos = PosOf(stop, S.pos);
    std::string_view text = from <= LineLength() ? S.line.substr(static_cast<size_t>(from - 1),
                                                                 static_cast<size_t>(S.pos - from))
                                                 : std::string_view();
    ++S.pos;
    return text;
  };
  const std::string_view x = textTo(',');
  const std::string_view y = textTo(')');
  point = {0, 0};
  if (!InchesToMm(x, point.x)) {
    InformationBox("1 in ExtractPt at line " + LineCountText());
    if (DebugOn()) DebugWarn(std::string(x));
  }
  if (!InchesToMm(y, point.y)) InformationBox("2 in ExtractPt at line " + LineCountText());
  return true;
}

bool IsValueChar(char c) {
  return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

double ExtractValue() {
  NTVSkipBlanks();
  const int from = S.pos;
  while (S.pos <= LineLength() && IsValueChar(Cur()))
    ++S.pos;
  std::string_view text =
      S.pos > from ? S.line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(S.pos - from))
                   : std::string_view();
  double v = 0;
  if (!ViewToReal(text, v) || !std::isfinite(v * InchToMm)) {
    InformationBox("1 in ExtractValue");
    return 0;
  }
  return v;
}

// The count item at `start` of the current line.
bool NTVReadCount(int start, int& count) {
  if (LineLength() <= 3) return false;
  S.pos = start;
  const int from = S.pos;
  while (S.pos <= LineLength() && Cur() != ' ')
    ++S.pos;
  std::string_view text =
      S.pos > from ? S.line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(S.pos - from))
                   : std::string_view();
  double v = 0;
  if (!ViewToReal(text, v)) return false;
  v = std::round(std::min(v, MaxCount));
  if (v < 1) return false;
  count = static_cast<int>(v);
  if (count <= 254) ++S.pos;
  return true;
}

std::string NTVText(int count) {
  std::string text;
  int from = S.pos;
  if (from >= 1 && from <= LineLength())
    text = std::string(S.line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count)));
  S.pos = from + count;
  if (text.size() > 255) text.resize(255);
  return text;
}

void NTVEndOfCurve() {
  if (!DebugOn()) return;
  NTVSkipBlanks();
  if (Cur() != '0') {
    InformationBox("endofcurve " + std::to_string(LineLength()) + ": " + std::to_string(S.pos) +
                   ": " + std::string(S.line));
    return;
  }
  NTVNextChar();
  NTVSkipBlanks();
  if (Cur() != '0')
    DebugWarn("no1 " + std::to_string(S.pos) + " , " + std::string(1, Cur() ? Cur() : ' '));
}

Curve* NTVNewCurve(uint8_t curveType, int capacity) {
  Curve* c = newCurvePtr(curveType, 0, PenPlot, 0, capacity, 0, 0, 0, P.last);
  if (!c) OutOfRam();
  if (P.last)
    P.last->next = c;
  else
    P.head = c;
  P.last = c;
  CountImportRecord();
  return c;
}

// Takes the newest curve off the panel again (a record the file cut short).
void DropLastCurve() {
  Curve* c = P.last;
  if (!c) return;
  P.last = c->prev;
  if (P.last)
    P.last->next = nullptr;
  else
    P.head = nullptr;
  KillCurvePtr(c);
}

void SetPen(Curve* c, const Flags& f) {
  if (f.outline) {
    c->isOutline = 1;
    c->penStyle = PenCut;
  } else if (f.cut) {
    c->penStyle = PenCut;
  }
}

void TextCurve(const Point2D& p, double height, double angleDeg, const std::string& text) {
  Curve* c = NTVNewCurve(LineCurveType, 2);
  double a = angleDeg * Pi / 180;
  AddPtToLineCurve(c->line, p, true);
  AddPtToLineCurve(c->line, {p.x + 10 * std::cos(a), p.y + 10 * std::sin(a)}, true);
  GlobalToLocalArray(c);
  SetCurveText(c, text);
  c->textStyle()->kind = 1;
  c->textStyle()->height = height * InchToMm;
  c->textStyle()->along = 0;
  c->textStyle()->across = 0;
  c->textStyle()->otherEnd = 0;
  c->textStyle()->rotate180 = 0;
  c->textStyle()->otherSide = 0;
  c->textStyle()->textOnly = 1;
}

void NTVTextRecord() {
  int count = 0;
  if (!NTVReadCount(3, count)) return;
  std::string text = NTVText(count);
  Point2D p;
  if (!ExtractPt(p)) return;
  double height = ExtractValue();
  ExtractValue(); // read, not used
  double angle = ExtractValue();
  if (S.ended) return;
  TextCurve(p, height, angle, text);
}

void NTVLabelRecord() {
  S.pos = 2;
  NTVSkipBlanks();
  std::string text;
  for (int i = 0; i < 2; ++i) {
    if (S.pos <= LineLength()) text += S.line[S.pos - 1];
    ++S.pos;
  }
  Point2D p;
  if (!ExtractPt(p)) return;
  double height = ExtractValue();
  double angle = ExtractValue();
  if (S.ended) return;
  TextCurve(p, height, angle, text);
}

// One spline curve of n points; `carried` (when set) is its first point, read by the run
// before. Points closer in t than 0.01 to a neighbour are thinned out. False when the file
// ended inside the run (nothing is kept then).
bool NTVSplineRun(int n, const Flags& f, const Point2D* carried, Point2D& lastPoint) {
  Curve* c = NTVNewCurve(SplineCurveType, n);
  PointArrayHeader& a = c->spline;
  if (carried) AddPtToLineCurve(a, *carried, true);
  while (a.count < n) {
    Point2D p;
    if (!ExtractPt(p)) {
      DropLastCurve();
      return false;
    }
    AddPtToLineCurve(a, p, true);
  }
  lastPoint = a.points[a.count - 1];
  if (a.count < 2) {
    // A single point draws nothing.
    DropLastCurve();
    return true;
  }
  GlobalToLocalArray(c);
  Point2D* pts = a.points;
  int i = 1;
  while (i < a.count - 1) {
    double t = pts[i].x;
    if (std::fabs(t - pts[i - 1].x) < 0.01 || std::fabs(t - pts[i + 1].x) < 0.01) {
      std::copy(pts + i + 1, pts + a.count, pts + i);
      --a.count;
    } else {
      ++i;
    }
  }
  FitSpline(c->spline);
  SetPen(c, f);
  return true;
}

void NTVSplineRecord(const Flags& f) {
  int n = 0;
  if (!NTVReadCount(3, n)) return;
  Point2D last;
  const Point2D* carried = nullptr;
  // Long splines are cut into runs of 97 points; each run starts on the last point of the
  // one before, so neighbouring curves share their end points.
  while (n > 100) {
    if (!NTVSplineRun(97, f, carried, last)) return;
    carried = &last;
    n -= 96;
  }
  Point2D end;
  if (!NTVSplineRun(n, f, carried, end)) return;
  NTVEndOfCurve();
}

void NTVFinishRun(const Flags& f) {
  if (P.runCount >= 2) {
    Curve* c = NTVNewCurve(LineCurveType, P.runCount);
    for (int i = 0; i < P.runCount; ++i)
      AddPtToLineCurve(c->line, P.run[i], true);
    GlobalToLocalArray(c);
    SetPen(c, f);
  }
  if (P.runCount > 0) {
    P.run[0] = P.run[P.runCount - 1];
    P.runCount = 1;
  }
}

// Direction2D of a segment the run rules compare, worked out once: the newest segment is
// compared again when the next point comes, and the run's first one with every point.
struct SegmentDirection {
  Point2D a, b, direction;
  bool valid = false;
};
SegmentDirection LastSegment, FirstSegment;

bool SameBits(const Point2D& p, const Point2D& q) {
  return std::memcmp(&p, &q, sizeof(Point2D)) == 0;
}

Point2D DirectionOf(SegmentDirection& cache, const Point2D& a, const Point2D& b) {
  if (!(cache.valid && SameBits(cache.a, a) && SameBits(cache.b, b)))
    cache = {a, b, Direction2D(a, b), true};
  return cache.direction;
}

// A polyline is cut into line curves at every corner of more than 5 degrees, wherever it
// has turned more than 90 degrees from the start of the current curve, and after 98 points.
void NTVAddRunPoint(const Point2D& q, const Flags& f) {
  static const double Cos5 = std::cos(5 * Pi / 180);
  int k = P.runCount;
  if (k == 0) {
    P.run[0] = q;
    P.runCount = 1;
    return;
  }
  const Point2D& last = P.run[k - 1];
  if (q.x == last.x && q.y == last.y) return;
  if (k == 1) {
    P.run[1] = q;
    P.runCount = 2;
    return;
  }
  if (k > 96) {
    P.run[k] = q;
    P.runCount = k + 1;
    NTVFinishRun(f);
    return;
  }
  const Point2D lastDirection = DirectionOf(LastSegment, P.run[k - 2], P.run[k - 1]);
  const Point2D newDirection = Direction2D(P.run[k - 1], q);
  LastSegment = {P.run[k - 1], q, newDirection, true};
  if (Dot2D(lastDirection, newDirection) < Cos5) {
    NTVFinishRun(f);
  } else if (Dot2D(DirectionOf(FirstSegment, P.run[0], P.run[1]), newDirection) < 0) {
    NTVFinishRun(f);
  }
  P.run[P.runCount++] = q;
}

void NTVPolyRecord(const Flags& f) {
  int n = 0;
  if (!NTVReadCount(3, n)) return;
  P.runCount = 0;
  for (int i = 0; i < n; ++i) {
    Point2D p;
    if (!ExtractPt(p)) return;
    NTVAddRunPoint(p, f);
  }
  NTVFinishRun(f);
  NTVEndOfCurve();
}

void NTVLineRecord(const Flags& f) {
  S.pos = 2;
  NTVSkipBlanks();
  P.runCount = 0;
  for (int i = 0; i < 2; ++i) {
    Point2D p;
    if (!ExtractPt(p)) return;
    NTVAddRunPoint(p, f);
  }
  NTVFinishRun(f);
}

void NTVCircleRecord(bool cutPen) {
  S.pos = 2;
  Point2D centre;
  if (!ExtractPt(centre)) return;
  double r = ExtractValue() * InchToMm;
  if (S.ended) return;
  Curve* c = NTVNewCurve(CircleCurveType, 0);
  c->startPoint = centre;
  c->endPoint = centre;
  c->setRadius(r);
  if (cutPen) c->penStyle = PenCut;
}

void NTVArcRecord(const Flags& f) {
  S.pos = 2;
  Point2D centre;
  if (!ExtractPt(centre)) return;
  double r = ExtractValue() * InchToMm;
  double a1 = ExtractValue();
  double a2 = ExtractValue();
  if (S.ended) return;
  // Counter-clockwise from a1 to a2; an end below the start passes through 0 degrees, with
  // its middle opposite the mean angle.
  double m = (a1 + a2) / 2 * Pi / 180;
  double rm = a2 < a1 ? -r : r;
  auto at = [&](double deg, double radius) {
    double a = deg * Pi / 180;
    return Point2D{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
  };
  Curve* c = NTVNewCurve(SplineCurveType, 3);
  AddPtToLineCurve(c->spline, at(a1, r), true);
  AddPtToLineCurve(c->spline, {centre.x + rm * std::cos(m), centre.y + rm * std::sin(m)}, true);
  AddPtToLineCurve(c->spline, at(a2, r), true);
  GlobalToLocalArray(c);
  FitSpline(c->spline);
  if (f.outline)
    c->isOutline = 1;
  else if (f.cut)
    c->penStyle = PenCut;
}

void NTVNameRecord(const std::string& header) {
  StartData(header, 4);
  int start = Cur() == ' ' ? 5 : 4;
  int count = 0;
  if (!NTVReadCount(start, count)) return;
  std::string name = NTVText(count);
  Point2D origin;
  if (!ExtractPt(origin)) return;
  if (!P.hasName) {
    P.hasName = true;
    P.name = name;
  }
  P.origin = origin;
}

char At(const std::string& s, int pos) {
  return pos >= 1 && pos <= static_cast<int>(s.size()) ? s[pos - 1] : '\0';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

void ForEachCurve(Curve* head, void (*f)(Curve*)) {
  for (Curve* c = head; c; c = c->next)
    f(c);
}

void ToGlobal(Curve* c) {
  if (!HasPointArray(c)) return;
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  LocalToGlobalArray(c, s, e, n);
}

void ToLocal(Curve* c) {
  if (!HasPointArray(c)) return;
  GlobalToLocalArray(c);
  if (c->curveType == SplineCurveType) FitSpline(c->spline);
}

bool OutlineComesFirst(const Curve* head) {
  bool other = false;
  for (const Curve* c = head; c; c = c->next) {
    if (!c->isOutline)
      other = true;
    else if (other)
      return false;
  }
  return true;
}

// An outline whose curves do not follow on from each other is chained anew.
void checkNTVDirection(Panel2D* panel) {
  Curve* list = panel->firstCurve;
  if (!list || !OutlineComesFirst(list)) return;
  bool joined = true;
  for (Curve* c = list->next; c && joined; c = c->next)
    if (c->isOutline && !Equal2DTol(c->startPoint, c->prev->endPoint, 0.001)) joined = false;
  if (joined) return;
  ForEachCurve(list, ToGlobal);
  DebugWarn("change direction in checkNTVDirection for one panel");
  int32_t counter = -1;
  Curve* target = nullptr;
  JoinCurvesIntoContours(list, target, counter);
  panel->firstCurve = target;
  ForEachCurve(target, ToLocal);
}

void OrderNTVOutline(Panel2D* panel) {
  Curve* first = panel->firstCurve;
  bool passes = first && first->isOutline && OutlineComesFirst(first);
  for (Curve* c = first; c && passes; c = c->next)
    if (c->isOutline && c->next && c->curveType != LineCurveType && c->curveType != SplineCurveType)
      passes = false;
  if (!passes) {
    panel->panelKind = BluePanel;
    int32_t n = 0;
    for (Curve* c = first; c; c = c->next) {
      c->isOutline = 0;
      c->contour = n++;
    }
    return;
  }
  Curve* last = first;
  for (Curve* c = first; c && c->isOutline; c = c->next) {
    if (c->curveType != LineCurveType && c->curveType != SplineCurveType)
      DebugWarn("pe1 in ReadNTv");
    last = c;
  }
  int32_t n = 1;
  for (Curve* c = last->next; c; c = c->next)
    c->contour = n++;
  if (!AntiClockwiseFirstCurve(first, last, true)) ReverseCurves(panel->firstCurve, last, true);
}

void BuildNTVPanel(bool useOrigin) {
  Panel2D* panel = NewPanel2D();
  if (!panel) OutOfRam();
  if (useOrigin) panel->origin = P.origin;
  PrependPanel(NestList, panel);
  panel->firstCurve = P.head;
  P.head = P.last = nullptr;
  if (P.hasName) panel->name = new std::string(P.name);

  Curve* first = panel->firstCurve;
  if (first->curveType == CircleCurveType) {
    // A round panel: its outline is drawn about the panel's own zero point.
    Curve* rest = first->next;
    if (rest) rest->prev = nullptr;
    panel->firstCurve = nullptr;
    MakeShapeCurves(panel, 1, first->radius(), 0);
    panel->panelNumber = 1;
    panel->drawingOrder = 1;
    if (rest) {
      Curve* tail = findLastCurve(panel->firstCurve);
      tail->next = rest;
      rest->prev = tail;
    }
    first->next = nullptr;
    KillCurvePtr(first);
  } else if (!first->next) {
    panel->panelKind = BluePanel;
    first->isOutline = 0;
  }
  checkNTVDirection(panel);
  OrderNTVOutline(panel);
}

void ReadNTVPanel(bool useOrigin) {
  P = PanelState{};
  S = Scanner{};
  bool endMet = false;
  std::string_view line;
  std::string& header = S.header;
  while (!S.ended && ReadLine(line)) {
    ++P.headerLines;
    header.assign(line);
    if (At(header, 1) == ' ') header.erase(0, 1);
    if (At(header, 2) == ' ') header.erase(1, 1);
    if (At(header, 1) == '0') {
      endMet = true;
      break;
    }
    if (header.size() <= 3 || header.compare(0, 2, "1A") != 0) continue;
    char kind = At(header, 4);
    if (IsDigit(kind) || (kind == ' ' && IsDigit(At(header, 5)))) {
      NTVNameRecord(header);
      continue;
    }
    if (std::string("T+SPLCA").find(kind) == std::string::npos) continue;
    const char pen = At(header, 8);
    Flags f;
    f.cut = pen == 'R' || pen == 'C';
    f.outline = At(header, 6) == '1' && f.cut;
    std::string_view data;
    if (!ReadLine(data)) break;
    StartData(data, 1);
    switch (kind) {
    case 'T':
      NTVTextRecord();
      break;
    case '+':
      NTVLabelRecord();
      break;
    case 'S':
      NTVSplineRecord(f);
      break;
    case 'P':
      NTVPolyRecord(f);
      break;
    case 'L':
      NTVLineRecord(f);
      break;
    case 'C':
      NTVCircleRecord(pen == 'C');
      break;
    case 'A':
      NTVArcRecord(f);
      break;
    }
  }
  if (endMet && P.head) {
    BuildNTVPanel(useOrigin);
  } else {
    KillCurveList(P.head);
    P.last = nullptr;
  }
}

} // namespace

void ReadNTv() {
  platform::ScreenPoint mouse = platform::MousePos();
  bool useOrigin =
      MessageBoxAt("use origin information?", false, true, 7, mouse.y, mouse.x) == platform::mrYes;
  F = Source{};
  TxtFile.ReadRest(F.text);
  int code = platform::IOResult();
  if (code != 0 && code != platform::ioReadPastEnd)
    ShowMsg("file error reset: " + std::to_string(code) + " " + TxtFile.Path());
  while (!SourceEnded())
    ReadNTVPanel(useOrigin);
  F = Source{};
  if (NestList && NestList->firstCurve && !NestList->firstCurve->next) InformationBox("readNTV1");
}

bool ImportNTV(const ImportRequest& /*request*/) {
  try {
    ReadNTv();
  } catch (const platform::CommandError& e) {
    // A file that cannot be read on ends the import; the panels read so far stay.
    KillCurveList(P.head);
    P.last = nullptr;
    ShowMsg(e.what());
  } catch (const std::bad_alloc&) {
    // Out of memory ends it with nothing kept (the dispatch gives the panels back).
    KillCurveList(P.head);
    P.last = nullptr;
    F = Source{};
    throw;
  }
  return true;
}
