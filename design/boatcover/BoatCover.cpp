/*
 * Lays out a boat cover from measured triangles, draws and edits it, keeps it in a file and turns
 * it into a nest panel. Cover holds the document, CoverDocStatus its file state, and CoverWindow
 * the current row, mode and view. ComputeTriangulation turns sides and diagonals into points, and
 * the view, the outline and the drawing work from those, so RecomputeCover has to follow a change
 * of measurements. The outline is built as two edges, cut into runs at the corners and made into
 * curves, both for the picture in corner mode and for the nest.
 */
#include "design/boatcover/BoatCover.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/Spline.h"
#include "core/Units.h"
#include "design/DocPaths.h"
#include "panels/NestFileDialog.h"
#include "platform/Errors.h"
#include "platform/ui/Canvas.h"

CoverDoc* Cover = nullptr;
DocStatus CoverDocStatus;
CoverWindowState CoverWindow;

const char* const InvalidTriangleMessage =
    "The highlighted trangle lengths are not valid.  Probably need to increase \"Diagonal\".";

namespace {

constexpr const char* CoverFilter = "cover (*.BTC)|*.BTC";
constexpr double SmallestDiagonal = 0.001;
// Outline points closer than this to the point kept before them are left out.
constexpr double CloseOutlinePoint = 1;

constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t Grey = 0x808080;

// Rows 0 to this number inclusive are in use. Rows 0 and 1 are the two ends of the base, hence the
// minimum of 1; the upper clamp keeps a bad count from running loops past CoverMaxRows.
int32_t RowsInUse(const CoverDoc& doc) {
  return std::clamp(doc.count, 1, CoverMaxRows);
}

Point2D Turned(Point2D p, double cos, double sin) {
  Rotate2D(p, cos, sin);
  return p;
}

void LinkCurve(Panel2D* panel, Curve*& tail, Curve* c) {
  if (tail) {
    tail->next = c;
    c->prev = tail;
  } else {
    panel->firstCurve = c;
  }
  tail = c;
}

// What lies this far outside the picture is not drawn: the canvas walks a line pixel by
// pixel, and a damaged file can lay points out millions of pixels away.
constexpr double DrawMargin = 100;

// The part of a-b over the picture (and its margin), by Liang and Barsky's clipping.
void Line(platform::Canvas& canvas, platform::ScreenPoint a, platform::ScreenPoint b) {
  const double x0 = a.x, y0 = a.y, dx = static_cast<double>(b.x) - a.x,
               dy = static_cast<double>(b.y) - a.y;
  double t0 = 0, t1 = 1;
  // The entries stand for the left, right, top and bottom borders. A negative p gives the t where
  // the line comes inside that border, a positive p the t where it leaves. In a picture 400 wide,
  // x from -300 to 700 enters at t = 0.2 and leaves at 0.8, so x from -100 to 500 is drawn.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 + DrawMargin, canvas.Width() + DrawMargin - x0, y0 + DrawMargin,
                       canvas.Height() + DrawMargin - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return;
  }
  canvas.MoveTo(static_cast<int>(std::lround(x0 + t0 * dx)),
                static_cast<int>(std::lround(y0 + t0 * dy)));
  canvas.LineTo(static_cast<int>(std::lround(x0 + t1 * dx)),
                static_cast<int>(std::lround(y0 + t1 * dy)));
}

void Circle(platform::Canvas& canvas, platform::ScreenPoint c, int radius) {
  if (c.x < -DrawMargin || c.y < -DrawMargin || c.x > canvas.Width() + DrawMargin ||
      c.y > canvas.Height() + DrawMargin)
    return;
  canvas.Ellipse(c.x - radius, c.y - radius, c.x + radius, c.y + radius);
}

// The diagonals, each from the pivot it was measured from.
void DrawDiagonals(platform::Canvas& canvas, const CoverDoc& doc, const CoverView& view) {
  const CoverRow* r = doc.rows;
  Line(canvas, CoverToScreen(view, r[0].apex), CoverToScreen(view, r[1].apex));
  Point2D start = r[1].apex;
  for (int32_t k = 2; k <= RowsInUse(doc); ++k) {
    // Without fan the pivot is the point of the row before, except that row 2 starts from row 0. A
    // fan row keeps the pivot already in use, which is row 1 if row 2 is itself a fan.
    if (!r[k].fan) start = k == 2 ? r[0].apex : r[k - 1].apex;
    Line(canvas, CoverToScreen(view, start), CoverToScreen(view, r[k].apex));
  }
}

void DrawCurve(platform::Canvas& canvas, const CoverView& view, Curve* c) {
  Point2D start, end, normal;
  GetCurveEnds(c, start, end, normal);
  if (c->curveType != SplineCurveType) {
    Line(canvas, CoverToScreen(view, start), CoverToScreen(view, end));
  } else {
    constexpr int Steps = 50;
    platform::ScreenPoint from = CoverToScreen(view, start);
    for (int i = 1; i <= Steps; ++i) {
      const platform::ScreenPoint to = CoverToScreen(
          view, EvalSplineGlobal(c->spline, start, end, normal, static_cast<double>(i) / Steps));
      Line(canvas, from, to);
      from = to;
    }
  }
  Circle(canvas, CoverToScreen(view, start), 5);
  Circle(canvas, CoverToScreen(view, end), 5);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The layout

void NewCover(CoverDoc& doc) {
  doc.count = 1;
  doc.rows[0] = CoverRow{};
  doc.rows[0].diagonal = 100;
  doc.rows[1] = CoverRow{};
  doc.rows[1].diagonal = 100;
  doc.rows[1].apex = {0, 100};
  doc.rows[1].chain = 1;
  ComputeTriangulation(doc);
}

// Walks along the strip from the base: q is the newest point on chain 0, p the newest on chain 1,
// and s the diagonal from q to p. A row swings that diagonal about one end and gives it the row's
// own length; the other end lands on the new apex, one side length from where it was. Apex, a, b,
// chain and valid are rewritten for the rows in use.
void ComputeTriangulation(CoverDoc& doc) {
  const int32_t n = RowsInUse(doc);
  CoverRow* r = doc.rows;
  for (int32_t k = 0; k <= n; ++k)
    if (std::fabs(r[k].diagonal) < 1e-4) r[k].diagonal = SmallestDiagonal;
  r[0].apex = {0, 0};
  r[1].apex = {0, std::fabs(r[1].diagonal)};
  r[0].a = r[0].b = r[0].apex;
  r[1].a = r[1].apex;
  r[1].b = r[0].apex;
  r[0].chain = 0;
  r[1].chain = 1;
  r[0].valid = r[1].valid = 1;
  Point2D q = r[0].apex;
  Point2D p = r[1].apex;
  Point2D s = Subtract2D(q, p);
  bool toggle = false;
  for (int32_t k = 2; k <= n; ++k) {
    const double g = r[k].side;
    const double l = std::fabs(r[k - 1].diagonal);
    double h = std::fabs(r[k].diagonal);
    // Each side must be shorter than the other two together, or the cosine below leaves
    // -1..1 and the turn would stretch the side instead of turning it.
    const bool valid = h + g - l > CoverTriangleMargin && l + g - h > CoverTriangleMargin &&
                       l + h - g > CoverTriangleMargin;
    r[k].valid = valid ? 1 : 0;
    // An invalid triangle is still laid out. With a side above zero, l + 2g makes the cosine
    // exceed 1, it is cut to 1, and the point goes straight on along the previous diagonal: after
    // 100, side 20 and diagonal 150 cannot meet, and the point is put at 140.
    if (!valid) h = std::max(l + 2 * g, SmallestDiagonal);
    // The angle is the one between the two diagonals, opposite the side. For a previous diagonal
    // of 100, side 60 and diagonal 80, c is 12800 / 16000 = 0.8 and t is 0.6.
    double c = CosineRule(g, l, h);
    if (!(c > -1))
      c = -1;
    else if (c > 1)
      c = 1;
    const double t = 1 - c * c > 0 ? std::sqrt(1 - c * c) : 0;
    // s is the previous diagonal as laid out, which an invalid row laid out longer than
    // measured.
    const double length = Length2D(s);
    if (length > 0)
      Scale2D(s, h / length);
    else
      s = {0, h};
    // A fan row shares its pivot with the row before and so stays on the same chain. With no fans,
    // row 2 goes on chain 1, row 3 on chain 0 and so on in zigzag; a fan in row 2 puts that row on
    // chain 0.
    if (!r[k].fan) toggle = !toggle;
    // The ends of the previous diagonal, taken before p or q moves; with apex they are the corners
    // of this row's triangle.
    r[k].a = p;
    r[k].b = q;
    if (toggle) {
      Rotate2D(s, c, -t);
      p = Add2D(q, s);
      r[k].apex = p;
      r[k].chain = 1;
    } else {
      Rotate2D(s, c, t);
      q = Subtract2D(s, p);
      r[k].apex = q;
      r[k].chain = 0;
    }
    s = Subtract2D(q, p);
  }
}

// Turns the strip to lie along the picture, then scales and centres it with 25 pixels spare at
// either end of the direction that limits it. An outline of 100 by 200 in a 450 by 450 picture
// could take 4 across and 2 up, so it gets 2.
CoverView ComputeCoverView(const CoverDoc& doc, int width, int height) {
  CoverView v;
  const int32_t n = RowsInUse(doc);
  const CoverRow* r = doc.rows;
  if (n >= 2) {
    const double half = std::fabs(r[1].diagonal) / 2;
    const Point2D m = Interpolate2D(r[n].a, r[n].b, 0.5);
    const double dx = m.x;
    const double dy = m.y - half;
    const double length = std::sqrt(dx * dx + dy * dy);
    // With n = 2, a and b are the ends of the base, the length is 0 and there is no direction to
    // turn to; the view keeps its default turn.
    if (length > 1) {
      v.sin = -dy / length;
      v.cos = dx / length;
    }
  }
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const Point2D p = Turned(r[k].apex, v.cos, v.sin);
    xMin = std::min(xMin, p.x);
    xMax = std::max(xMax, p.x);
    yMin = std::min(yMin, p.y);
    yMax = std::max(yMax, p.y);
  }
  // A zero extent gets a huge scale so that the other direction decides, as for a bare base, which
  // has no width.
  const double xScale = xMax - xMin > 0 ? (width - 50) / (xMax - xMin) : 1e10;
  const double yScale = yMax - yMin > 0 ? (height - 50) / (yMax - yMin) : 1e10;
  v.scale = std::min(xScale, yScale);
  v.xOffset = width / 2.0 - v.scale * (xMin + xMax) / 2;
  v.yOffset = height / 2.0 + v.scale * (yMin + yMax) / 2;
  return v;
}

platform::ScreenPoint CoverToScreen(const CoverView& view, const Point2D& p) {
  const Point2D q = Turned(p, view.cos, view.sin);
  // A damaged file can lay points out far beyond any screen: they are drawn at its edge.
  auto pixel = [](double v) {
    // The negated test also catches a value that is not a number.
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return static_cast<int>(std::lround(v));
  };
  return {pixel(view.scale * q.x + view.xOffset), pixel(view.yOffset - view.scale * q.y)};
}

int32_t FirstInvalidCoverRow(const CoverDoc& doc) {
  for (int32_t k = 1; k <= RowsInUse(doc); ++k)
    if (!doc.rows[k].valid) return k;
  return 0;
}

// ---------------------------------------------------------------------------------------
// The outline

std::vector<CoverEdgePoint> BuildCoverEdge(const CoverDoc& doc, int side) {
  // Both edges start at one shared point and end at another, so together they close the outline.
  // With P1 and P2 corners, row 2 on chain 1 and row 3 on chain 0, edge 1 is P1, P2 and edge 0 is
  // P1, P0, P3, P2. If P2 is smooth, edge 1 runs on to P3 and edge 0 stops there.
  const CoverRow* r = doc.rows;
  const int32_t n = RowsInUse(doc);
  std::vector<CoverEdgePoint> e;
  // The base belongs to edge 1 when P(1) is smooth and to edge 0 when it is a corner.
  if (side == 1) {
    if (r[1].smooth) e.push_back({r[0].apex, r[0].smooth});
    e.push_back({r[1].apex, r[1].smooth});
  } else {
    if (!r[1].smooth) e.push_back({r[1].apex, r[1].smooth});
    e.push_back({r[0].apex, r[0].smooth});
  }
  for (int32_t k = 2; k <= n; ++k)
    if (r[k].chain == side) e.push_back({r[k].apex, r[k].smooth});
  if (n < 2) return e;
  // The far end closes the outline across the last diagonal, at the corner of whichever
  // edge has one.
  int32_t last1 = 1, last0 = 0;
  for (int32_t k = 0; k <= n; ++k)
    (r[k].chain == 1 ? last1 : last0) = k;
  if (!r[last1].smooth) {
    if (side == 0) e.push_back({r[last1].apex, 0});
  } else if (side == 1) {
    e.push_back({r[last0].apex, 0});
  }
  return e;
}

std::vector<std::vector<Point2D>> CoverEdgeRuns(const CoverDoc& doc, int side) {
  const std::vector<CoverEdgePoint> e = BuildCoverEdge(doc, side);
  std::vector<std::vector<Point2D>> runs;
  // A corner ends one run and starts the next: A, smooth b, corner C, D gives A-b-C and C-D. The
  // first and last points of an edge end a run whatever their flag.
  for (size_t start = 0; start + 1 < e.size();) {
    size_t end = start + 1;
    while (end + 1 < e.size() && e[end].smooth)
      ++end;
    std::vector<Point2D> run{e[start].p};
    // Close points are dropped inside a run, but both its ends stay, so neighbouring runs still
    // meet exactly.
    for (size_t i = start + 1; i < end; ++i)
      if (Distance2D(e[i].p, run.back()) >= CloseOutlinePoint) run.push_back(e[i].p);
    run.push_back(e[end].p);
    // A curve's fit and its file block hold at most MaxFitPoints points: a longer smooth
    // run goes on in a curve of its own from the point where the last one ended.
    for (size_t i = 0; i + 1 < run.size(); i += MaxFitPoints - 1) {
      const size_t last = std::min(run.size() - 1, i + MaxFitPoints - 1);
      runs.emplace_back(run.begin() + static_cast<std::ptrdiff_t>(i),
                        run.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
    start = end;
  }
  return runs;
}

Curve* CoverRunCurve(const std::vector<Point2D>& run, double cos, double sin, bool outline,
                     uint8_t penStyle) {
  // The curve belongs to the caller: DrawCover kills it, the nest panel links it in. Two points
  // stay a straight line, and three or more are converted to a spline and fitted. The points are
  // turned but not scaled, so lengths stay as measured.
  const int32_t n = static_cast<int32_t>(run.size());
  Curve* c = newCurvePtr(LineCurveType, 0, penStyle, outline ? 1 : 0, n, 0, 0, 0, nullptr);
  if (!c) OutOfRam();
  for (const Point2D& p : run)
    AddPtToLineCurve(c->line, Turned(p, cos, sin), true);
  GlobalToLocalArray(c);
  if (n >= 3) {
    Curve* only = c;
    LineCurveToSplineCurve(only, c, 0);
    FitSpline(c->spline);
  }
  c->isOutline = outline ? 1 : 0;
  return c;
}

// ---------------------------------------------------------------------------------------
// Into the nest

Panel2D* MakeCoverNestPanel(const CoverDoc& doc, const CoverView& view) {
  Panel2D* panel = NewPanel2D();
  if (!panel) OutOfRam();
  Curve* tail = nullptr;
  for (const std::vector<Point2D>& run : CoverEdgeRuns(doc, 0))
    LinkCurve(panel, tail, CoverRunCurve(run, view.cos, view.sin, true, PenPlot));
  // Edge 1 backwards, so that the curves run round the outline.
  std::vector<std::vector<Point2D>> back = CoverEdgeRuns(doc, 1);
  // The order of the runs and the points within them are both reversed, so that edge 1 leads from
  // the shared far end back to the shared start.
  std::reverse(back.begin(), back.end());
  for (std::vector<Point2D>& run : back) {
    std::reverse(run.begin(), run.end());
    LinkCurve(panel, tail, CoverRunCurve(run, view.cos, view.sin, true, PenPlot));
  }
  // a to b of row k is diagonal k - 1. Row 2 would repeat the base, and the last diagonal is left
  // out; both lie on the outline. With 5 rows this draws diagonals 2, 3 and 4.
  for (int32_t k = 3; k <= RowsInUse(doc); ++k)
    LinkCurve(
        panel, tail,
        CoverRunCurve({doc.rows[k].a, doc.rows[k].b}, view.cos, view.sin, false, PenPlotBack));
  AddPanelToList(panel, true);
  panel->selected = 1;
  return panel;
}

// Takes the turn from CoverWindow.view, so RecomputeCover must have run since the last change. An
// invalid triangle stops it before a panel is made, with the window put on that row.
bool AddCoverToNesting() {
  if (!Cover) return false;
  const int32_t bad = FirstInvalidCoverRow(*Cover);
  if (bad != 0) {
    CoverWindow.currentRow = bad;
    RefreshCoverWindow();
    FocusCoverDiagonal();
    ShowMsg(InvalidTriangleMessage);
    return false;
  }
  MakeCoverNestPanel(*Cover, CoverWindow.view);
  return true;
}

// ---------------------------------------------------------------------------------------
// The file

namespace {

// The whole format in both directions; false when reading refused the file.
bool ReadWriteCover(CoverDoc& doc) {
  // The order and size of these calls are the file format, so the spare blocks must stay. Chain,
  // a, b and valid are not stored; ReadCover has them worked out again, along with the apexes.
  uint16_t marker = 1;
  ReadWriteWord(marker);
  if (FileReading && FileError == 0 && marker > 1) {
    ShowMsg("Sorry - incorrect version, can not be read");
    DebugWarn("version " + std::to_string(marker));
    return false;
  }
  uint8_t reserved0 = 0, reserved1 = 0;
  ReadWriteByte(reserved0);
  ReadWriteByte(reserved1);
  uint16_t owner = 0;
  ReadWriteWord(owner);
  // A nonzero owner word is followed by one more word, skipped here to stay in step. Writing puts
  // 0 and so no extra word.
  if (FileReading && owner != 0) {
    uint16_t ignored = 0;
    ReadWriteWord(ignored);
  }
  ReadWriteSpareIntegers(50);
  ReadWriteSpareReals(20);
  int32_t count = doc.count;
  ReadWriteInteger(count);
  if (FileReading) {
    // Checked before the loop below fills count + 1 rows.
    if (FileError != 0 || count < 1 || count > CoverMaxRows) {
      ShowMsg("Unable to read triangulation");
      return false;
    }
    doc.count = count;
  }
  ReadWriteSpareIntegers(20);
  ReadWriteSpareReals(4);
  for (int32_t k = 0; k <= count && FileError == 0; ++k) {
    CoverRow& row = doc.rows[k];
    ReadWritePoint(row.apex);
    ReadWriteReal(row.side);
    ReadWriteReal(row.diagonal);
    ReadWriteByte(row.fan);
    ReadWriteByte(row.smooth);
    ReadWriteSpareIntegers(12);
    ReadWriteSpareReals(12);
  }
  ReadWriteSpareIntegers(4);
  ReadWriteSpareReals(7);
  return true;
}

} // namespace

bool WriteCover(const CoverDoc& doc) {
  FileReading = false;
  // Writing leaves the document as it is; the routine takes it as one for both directions.
  CoverDoc& d = const_cast<CoverDoc&>(doc);
  try {
    ReadWriteCover(d);
  } catch (const platform::OverflowError& e) {
    // A value no 6-byte real can hold: the save is given up as a failed write, so that
    // closing the file keeps the old one.
    ShowMsg(e.what());
    if (FileError == 0) FileError = FloatOverflowError;
  }
  WriteHeldFields();
  if (FileError != 0) {
    ShowMsg("Unable to save triangulation");
    return false;
  }
  return true;
}

bool ReadCover(CoverDoc& doc) {
  FileReading = true;
  if (!ReadWriteCover(doc)) return false;
  if (FileError != 0) {
    ShowMsg("Unable to read triangulation");
    return false;
  }
  ComputeTriangulation(doc);
  return true;
}

// ---------------------------------------------------------------------------------------
// The document's commands

bool OpenCoverFile(const std::string& path) {
  if (!Cover) return false;
  if (!ResetFileChecked(path, false)) return false;
  // Reading goes into a scratch document, so a refused file leaves Cover, its status and its path
  // as they were. The file is closed on failure too.
  std::unique_ptr<CoverDoc> fresh(new (std::nothrow) CoverDoc);
  bool read = false;
  if (fresh) read = ReadCover(*fresh);
  CloseBinFile();
  if (!read) return false;
  *Cover = *fresh;
  ClearDocStatus(CoverDocStatus);
  std::string name = path;
  if (name.size() > 255) name.resize(255);
  BoatCoverPath.set(name);
  CoverWindow.caption = NamePart(path);
  CoverWindow.currentRow = 1;
  RecomputeCover();
  return true;
}

bool SaveCoverFile(const std::string& path) {
  if (!Cover) return false;
  if (!RewriteFileChecked(path, false)) return false;
  // Closing is part of the save: FileError is looked at again after it, and the status and path
  // change only when it is clear.
  const bool written = WriteCover(*Cover);
  CloseBinFile();
  // The file layer kept the old file; the document is still unsaved.
  if (!written || FileError != 0) return false;
  CoverDocStatus.modified = 0;
  CoverDocStatus.untitled = 0;
  BoatCoverPath.set(path);
  CoverWindow.caption = NamePart(path);
  return true;
}

bool SaveCover() {
  if (CoverDocStatus.untitled) return SaveCoverAs();
  return SaveCoverFile(BoatCoverPath.get());
}

bool SaveCoverAs() {
  NestFileDialog d;
  d.name = "CoverSaveDialog";
  d.title = "Save As";
  d.filter = CoverFilter;
  d.save = true;
  d.defaultExt = "btc";
  d.overwritePrompt = true;
  const OpenDialogStart start =
      SaveAsStart(BoatCoverPath.get(), CoverDocStatus.untitled, "untitled.btc");
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  if (!RunNestFileDialog(d)) return false;
  std::string chosen = d.fileName;
  if (chosen.size() > 255) chosen.resize(255);
  return SaveCoverFile(chosen);
}

bool AskSaveTriangulation() {
  if (!CoverDocStatus.modified) return true;
  const std::string name =
      CoverDocStatus.untitled ? std::string("untitled") : NamePart(BoatCoverPath.get());
  return AskSave("save triangulation : " + name, CoverDocStatus, [] { SaveCover(); });
}

void CoverFileNew() {
  if (!Cover || !AskSaveTriangulation()) return;
  CoverWindow.caption = "untitled.btc";
  NewCover(*Cover);
  ClearDocStatus(CoverDocStatus);
  // A new cover counts as modified at once, so the next New or Open asks to save it.
  CoverDocStatus.modified = 1;
  CoverDocStatus.untitled = 1;
  CoverWindow.currentRow = 1;
  RecomputeCover();
  RefreshCoverWindow();
  RunCoverTable();
}

void CoverFileOpen() {
  if (!Cover || !AskSaveTriangulation()) return;
  NestFileDialog d;
  d.name = "CoverOpenDialog";
  d.title = "Open";
  d.filter = CoverFilter;
  d.defaultExt = "btc";
  d.mustExist = true;
  const OpenDialogStart start = StoredFileStart(BoatCoverPath.get());
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  if (!RunNestFileDialog(d)) return;
  OpenCoverFile(d.fileName);
  RefreshCoverWindow();
}

// ---------------------------------------------------------------------------------------
// Row edits

void RecomputeCover() {
  // The layout comes first because the view is fitted to its points. The row is clamped last, as a
  // shorter table can leave it past the end.
  if (!Cover) return;
  ComputeTriangulation(*Cover);
  CoverWindow.view = ComputeCoverView(*Cover, CoverWindow.pictureWidth, CoverWindow.pictureHeight);
  CoverWindow.currentRow = std::clamp(CoverWindow.currentRow, 0, RowsInUse(*Cover));
}

void CoverRowsChanged() {
  RecomputeCover();
  CoverDocStatus.modified = 1;
}

bool CoverAddRow() {
  if (!Cover || Cover->count >= CoverMaxRows) return false;
  const int32_t k = CoverWindow.currentRow;
  if (k < 1 || k > Cover->count) return false;
  CoverRow* r = Cover->rows;
  // Moves rows k and after up by one while row k keeps its values, so the new row k + 1 begins as
  // its copy. The ranges overlap, hence the copy from the back.
  std::copy_backward(r + k, r + Cover->count + 1, r + Cover->count + 2);
  ++Cover->count;
  CoverWindow.currentRow = k + 1;
  // A copy of the base has no usable side, so it gets half its diagonal: a base of 100 gives a
  // triangle of 100, 50 and 100.
  if (k + 1 == 2) r[2].side = r[2].diagonal / 2;
  CoverRowsChanged();
  return true;
}

bool CoverDeleteRow() {
  if (!Cover) return false;
  const int32_t k = CoverWindow.currentRow;
  // Rows 0 and 1 are the base and cannot be deleted.
  if (k < 2 || k > Cover->count) return false;
  CoverRow* r = Cover->rows;
  std::copy(r + k + 1, r + Cover->count + 1, r + k);
  --Cover->count;
  CoverWindow.currentRow = k - 1;
  CoverRowsChanged();
  return true;
}

// Compares squared pixel distances with no upper limit, so a press far from the cover still picks
// a row; on a tie the lower one stays.
int32_t NearestCoverRow(const CoverDoc& doc, const CoverView& view, int x, int y) {
  int32_t nearest = 0;
  double best = 0;
  for (int32_t k = 0; k <= RowsInUse(doc); ++k) {
    const platform::ScreenPoint p = CoverToScreen(view, doc.rows[k].apex);
    const double dx = static_cast<double>(p.x) - x, dy = static_cast<double>(p.y) - y;
    const double d = dx * dx + dy * dy;
    if (k == 0 || d < best) {
      best = d;
      nearest = k;
    }
  }
  return nearest;
}

void CoverPicturePress(int x, int y) {
  if (!Cover) return;
  const int32_t k = NearestCoverRow(*Cover, CoverWindow.view, x, y);
  CoverWindow.currentRow = k;
  if (CoverWindow.mode == CoverCornerMode) {
    // The flag shapes the outline but not the layout, so nothing is recomputed.
    Cover->rows[k].smooth = Cover->rows[k].smooth ? 0 : 1;
    CoverDocStatus.modified = 1;
  }
}

void CoverStepRow(int step) {
  if (!Cover) return;
  CoverWindow.currentRow = std::clamp(CoverWindow.currentRow + step, 1, RowsInUse(*Cover));
}

// ---------------------------------------------------------------------------------------
// The measurement table

std::vector<CoverTableRow> CoverTableTexts(const CoverDoc& doc) {
  std::vector<CoverTableRow> rows;
  for (int32_t k = 1; k <= RowsInUse(doc); ++k) {
    const CoverRow& r = doc.rows[k];
    // A minus sign on the diagonal stands for fan, -80 for a fan row of 80, and ApplyCoverTable
    // reads it back that way. Entry 0 of the list is row 1, the base, which has no side.
    const double diagonal = r.fan && k >= 2 ? -std::fabs(r.diagonal) : r.diagonal;
    rows.push_back({k == 1 ? std::string() : RealToText(1, r.side), RealToText(1, diagonal)});
  }
  return rows;
}

int32_t CoverTableRowCount(const CoverDoc& doc) {
  // The table of old had rows 1 to 199; a longer triangulation gets its rows and room for
  // more after them.
  return std::min(CoverMaxRows, std::max(199, RowsInUse(doc) + 20));
}

void ApplyCoverTable(CoverDoc& doc, const std::vector<CoverTableRow>& rows) {
  auto blank = [](const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; };
  const int32_t previous = RowsInUse(doc);
  int32_t count = 1;
  const int32_t held = static_cast<int32_t>(std::min<size_t>(rows.size(), CoverMaxRows));
  // rows[count] is row count + 1 of the cover. Counting stops at the first row with a blank cell
  // and drops what follows: a blank in row 3 gives 2. Row 1 counts even when blank.
  while (count < held && !blank(rows[count].side) && !blank(rows[count].diagonal))
    ++count;
  CoverRow* r = doc.rows;
  if (held >= 1) {
    double base = r[1].diagonal;
    StrToReal(rows[0].diagonal, base);
    r[1].diagonal = std::fabs(base);
  }
  r[1].side = 0;
  for (int32_t k = 2; k <= count; ++k) {
    // Rows past the old count may hold leftovers of deleted ones, so they start afresh, as smooth
    // points.
    if (k > previous) {
      r[k] = CoverRow{};
      r[k].smooth = 1;
    }
    double side = r[k].side;
    double diagonal = r[k].fan ? -r[k].diagonal : r[k].diagonal;
    StrToReal(rows[k - 1].side, side);
    StrToReal(rows[k - 1].diagonal, diagonal);
    r[k].side = side;
    r[k].fan = diagonal < 0 ? 1 : 0;
    r[k].diagonal = std::fabs(diagonal);
  }
  // The points still belong to the old measurements here; the caller has to recompute.
  doc.count = count;
}

// ---------------------------------------------------------------------------------------
// The picture

void DrawCover(platform::Canvas& canvas, const CoverDoc& doc, const CoverWindowState& window) {
  const CoverView& view = window.view;
  const CoverRow* r = doc.rows;
  const int32_t n = RowsInUse(doc);
  canvas.SetPenWidth(1);
  canvas.SetPenStyle(platform::PenStyle::Solid);
  canvas.SetPenMode(platform::PenMode::Copy);
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(WindowColour.get());
  canvas.FillRect({0, 0, canvas.Width(), canvas.Height()});
  canvas.SetBrushStyle(platform::BrushStyle::Clear);
  if (window.mode != CoverCornerMode) {
    canvas.SetPenColor(Blue);
    DrawDiagonals(canvas, doc, view);
    canvas.SetPenColor(White);
    for (int side : {1, 0}) {
      platform::ScreenPoint from = CoverToScreen(view, r[side].apex);
      for (int32_t k = 2; k <= n; ++k)
        if (r[k].chain == side) {
          const platform::ScreenPoint to = CoverToScreen(view, r[k].apex);
          Line(canvas, from, to);
          from = to;
        }
    }
    canvas.SetPenColor(Red);
    const int32_t k = std::clamp(window.currentRow, 0, n);
    Circle(canvas, CoverToScreen(view, r[k].apex), 10);
    if (k >= 2) {
      Line(canvas, CoverToScreen(view, r[k].a), CoverToScreen(view, r[k].apex));
      Line(canvas, CoverToScreen(view, r[k].apex), CoverToScreen(view, r[k].b));
    } else {
      Line(canvas, CoverToScreen(view, r[0].apex), CoverToScreen(view, r[1].apex));
    }
    return;
  }
  canvas.SetPenColor(Grey);
  DrawDiagonals(canvas, doc, view);
  if (n < 2) return;
  canvas.SetPenColor(White);
  for (int side : {0, 1})
    for (const std::vector<Point2D>& run : CoverEdgeRuns(doc, side)) {
      // The turn of 1, 0 leaves the points alone because DrawCurve turns them through
      // CoverToScreen; the view's turn here would be applied twice.
      Curve* c = CoverRunCurve(run, 1, 0, true, PenPlot);
      DrawCurve(canvas, view, c);
      KillCurvePtr(c);
    }
}

// ---------------------------------------------------------------------------------------
// The window

bool ShowBoatCover() {
  // The document outlives the window: while Cover is set, a later showing keeps its rows, and just
  // the current row and the mode start over.
  if (!Cover) {
    Cover = new (std::nothrow) CoverDoc;
    if (!Cover) return false;
    NewCover(*Cover);
    ClearDocStatus(CoverDocStatus);
    CoverDocStatus.untitled = 1;
  }
  CoverWindow.currentRow = 1;
  CoverWindow.mode = CoverEditMode;
  RecomputeCover();
  return RunBoatCoverWindow();
}

void FreeCover() {
  DisposePtr(Cover);
  ClearDocStatus(CoverDocStatus);
  CoverWindow = CoverWindowState{};
}
