/*
 * Keeps the program's layout of fibre membranes, turns boundary lines into sampled curves with
 * paths between them, lays those on the design panels as marks, and moves the layout to and from
 * its file. New layouts get their segment points from SetMembraneEnds, which has to run before
 * their lines are sampled. SampleMembraneLine, PathFractions and PathBetween then serve
 * ForEachMembranePath, which LayMembraneMarks walks. Reading and writing share one routine steered
 * by the global FileReading, with failures gathered in FileError. The open and save functions wrap
 * the file around it and update status and stored path only after success.
 */
#include "design/fibre/Membranes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/Spline.h"
#include "core/maths.h"
#include "design/DocPaths.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/PanelLines.h"
#include "panels/Envelopes.h"
#include "panels/NestFileDialog.h"
#include "panels/import/PltReading.h"
#include "platform/Errors.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Ui.h"
#include "sail/DesignModel.h"
#include "sail/SailModel.h"

MembraneLayout Membranes;
DocStatus MembraneDocStatus;

namespace {

constexpr const char* MembraneFilter = "fibre layouts (*.MEM)|*.MEM";
constexpr const char* ReadFailure = "Unable to read Membrane";
constexpr const char* SaveFailure = "Unable to save Membrane";
// A run of the marks longer than this shows the progress window (hundredths).
constexpr int64_t ProgressAfter = 100;

Point2D SailPlanPoint(double u, double v) {
  Point3D p;
  GetSurfacePoint(p, u, v);
  return {p.x, p.y};
}

// The first four nodes lie on the chord at 0, 1/3, 2/3 and 1, which suits the starting nodeCount
// of 4 and gives a straight line. Later nodes wait at the far end of the chord.
void StartingLine(MembraneLine& line) {
  line = MembraneLine{};
  for (int k = 0; k < MaxMembraneNodes; ++k)
    line.nodes[k] = {k <= 3 ? k / 3.0 : 1.0, 0};
}

// A leech line slides its start between tack and top and keeps its end at the clew; a luff line
// starts at the tack and slides its end between clew and top. Any other kind has both ends fixed.
// A fixed end is stored as two equal points, which MembraneLineEnds recognises and treats
// differently.
void SetLineEnds(MembraneLine& line, uint8_t kind, const Point2D& tack, const Point2D& clew,
                 const Point2D& top) {
  line.startA = tack;
  line.startB = kind == MembraneLeech ? top : tack;
  line.endA = clew;
  line.endB = kind == MembraneLuff ? top : clew;
}

bool SubCountInRange(int32_t n) {
  return n >= 1 && n <= MaxSubMembranes;
}
bool NodeCountInRange(int32_t n) {
  return n >= MinMembraneNodes && n <= MaxMembraneNodes;
}

// The whole format in both directions; false when reading refused the file (a message is
// shown). Reading checks every count and the path settings before the geometry sees them.
bool ReadWriteMembranes(MembraneLayout& layout) {
  // The order and width of these calls are the file format, for both directions at once. A field
  // added, dropped or moved here shifts everything after it, so files already saved would no
  // longer read back.
  uint16_t version = 1;
  ReadWriteWord(version);
  uint8_t reserved0 = 0, reserved1 = 0;
  ReadWriteByte(reserved0);
  ReadWriteByte(reserved1);
  uint16_t owner = 0;
  ReadWriteWord(owner);
  // A non-zero word here is followed by one more word, which must be consumed to keep the later
  // fields aligned. Writing puts out 0, so it has no such extra word.
  if (FileReading && FileError == 0 && owner != 0) {
    uint16_t ignored = 0;
    ReadWriteWord(ignored);
  }
  ReadWriteSpareReals(8);
  int32_t count = layout.count;
  ReadWriteInteger(count);
  if (FileReading && FileError == 0) {
    if (count > MaxMembranes) {
      ShowMsg("Sorry - too many membranes");
      return false;
    }
    if (count < 0) {
      ShowMsg(ReadFailure);
      return false;
    }
    layout.count = count;
  }
  ReadWriteSpareReals(8);
  for (int32_t i = 0; i < count && i < MaxMembranes && FileError == 0; ++i) {
    MembraneRec& m = layout.membranes[i];
    ReadWriteSpareReals(8);
    ReadWriteString(m.name);
    ReadWriteByte(m.enabled);
    ReadWriteByte(m.shown);
    ReadWriteInteger(m.subCount);
    uint16_t kind = m.kind;
    ReadWriteWord(kind);
    m.kind = static_cast<uint8_t>(kind);
    ReadWriteInteger(m.nodeCount);
    if (FileReading && FileError == 0) {
      if (m.subCount > MaxSubMembranes) {
        ShowMsg("Sorry - too many sub-membranes");
        return false;
      }
      if (m.nodeCount > MaxMembraneNodes) {
        ShowMsg("Sorry - too many control points");
        return false;
      }
      if (!SubCountInRange(m.subCount) || !NodeCountInRange(m.nodeCount)) {
        ShowMsg(ReadFailure);
        return false;
      }
    }
    // Writing never checks the limits; what cannot be held is not written past the arrays.
    const int32_t lines = std::clamp(m.subCount, 0, MaxSubMembranes);
    // The line loop runs from 0 to the sub-membrane count inclusive, because n sub-membranes lie
    // between n + 1 lines: a count of 2 stores three lines.
    const int32_t nodes = std::clamp(m.nodeCount, 0, MaxMembraneNodes);
    for (int32_t k = 0; k <= lines && FileError == 0; ++k) {
      MembraneLine& line = m.lines[k];
      ReadWriteSpareReals(8);
      ReadWriteInteger(line.e1);
      ReadWriteByte(line.on);
      ReadWriteByte(line.direction);
      ReadWriteReal(line.e2);
      ReadWriteReal(line.e3);
      ReadWritePoint(line.startA);
      ReadWritePoint(line.startB);
      ReadWritePoint(line.endA);
      ReadWritePoint(line.endB);
      // Each end's offset and T travel as one point, offset in x and T in y, then go back to their
      // own fields. When writing, the copy back changes nothing.
      Point2D start{line.startOffset, line.startT}, end{line.endOffset, line.endT};
      ReadWritePoint(start);
      ReadWritePoint(end);
      line.startOffset = start.x;
      line.startT = start.y;
      line.endOffset = end.x;
      line.endT = end.y;
      for (int32_t n = 0; n < nodes; ++n)
        ReadWritePoint(line.nodes[n]);
      // The range test on e2 is negated as a whole so that a NaN, which fails both comparisons, is
      // refused too.
      if (FileReading && FileError == 0 &&
          (line.e1 < 0 || line.e1 > MaxMembranePaths || !(line.e2 >= 1 && line.e2 <= 30))) {
        ShowMsg(ReadFailure);
        return false;
      }
    }
  }
  ReadWriteSpareReals(8);
  // A file error also ends up here, since it only stops the loops. True therefore means that no
  // limit was broken, and callers must still test FileError.
  return true;
}

std::string MembranePathName() {
  return MembraneDocStatus.untitled ? std::string("untitled") : NamePart(FibreLayoutPath.get());
}

void StorePath(const std::string& path) {
  std::string name = path;
  if (name.size() > 255) name.resize(255);
  FibreLayoutPath.set(name);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The layout

double MembraneFootLength() {
  return Sail.dims[0];
}

// The new record is built in the slot just past the last membrane and counted only at the end. The
// slot is reset first because it may hold an earlier membrane. The segment points are left for
// SetMembraneEnds.
bool NewMembrane(MembraneLayout& layout, const std::string& name, uint8_t kind) {
  if (layout.count >= MaxMembranes || kind > MembraneFoot) return false;
  MembraneRec& m = layout.membranes[layout.count];
  m = MembraneRec{};
  m.name = name;
  m.kind = kind;
  for (MembraneLine& line : m.lines)
    StartingLine(line);
  // The T values spread the three starting lines: 1.0, 0.6 and, from the default, 0 along the
  // segment that the kind leaves free. A foot membrane has no free segment, so its lines share
  // both ends and are parted by bending the outer two 0.2 to either side of the chord.
  switch (kind) {
  case MembraneLeech:
    m.lines[0].startT = 1.0;
    m.lines[1].startT = 0.6;
    break;
  case MembraneLuff:
    m.lines[0].endT = 1.0;
    m.lines[1].endT = 0.6;
    break;
  default:
    m.lines[0].nodes[1].y = m.lines[0].nodes[2].y = 0.2;
    m.lines[2].nodes[1].y = m.lines[2].nodes[2].y = -0.2;
    break;
  }
  ++layout.count;
  return true;
}

void NewMembraneLayout(bool multiple) {
  ClearDocStatus(MembraneDocStatus);
  MembraneDocStatus.untitled = 1;
  MembraneDocStatus.modified = 1;
  // The folder has to be taken from the old path before StorePath replaces it.
  const std::string folder = FolderOfFile(FibreLayoutPath.get());
  StorePath(folder.empty() ? std::string("untitled.mem") : folder + "/untitled.mem");
  Membranes.count = 0;
  NewMembrane(Membranes, "leech", MembraneLeech);
  NewMembrane(Membranes, "luff", MembraneLuff);
  NewMembrane(Membranes, "foot", MembraneFoot);
  if (!multiple)
    for (int32_t i = 1; i < Membranes.count; ++i)
      Membranes.membranes[i].shown = 0;
}

void SetMembraneEnds(MembraneLayout& layout) {
  const Point2D tack = SailPlanPoint(0, 0), clew = SailPlanPoint(1, 0), top = SailPlanPoint(1, 1);
  for (int32_t i = 0; i < layout.count && i < MaxMembranes; ++i) {
    MembraneRec& m = layout.membranes[i];
    // Every line is set, including those beyond subCount, so raising the count later finds their
    // ends already in place.
    for (MembraneLine& line : m.lines)
      SetLineEnds(line, m.kind, tack, clew, top);
  }
}

// ---------------------------------------------------------------------------------------
// Geometry

void MembraneLineEnds(const MembraneLine& line, Point2D& start, Point2D& end) {
  const double foot = MembraneFootLength();
  // With two different points, T is the fraction between them; with two equal points it has
  // nothing to slide along and becomes a shift in y, in foot lengths. With a foot of 4000, an
  // offset of 0.1 moves x by 400, and a T of 0.05 on equal points moves y by 200.
  start = Interpolate2D(line.startA, line.startB, line.startT);
  start.x += line.startOffset * foot;
  if (Same2D(line.startA, line.startB)) start.y += line.startT * foot;
  end = Interpolate2D(line.endA, line.endB, line.endT);
  end.x += line.endOffset * foot;
  if (Same2D(line.endA, line.endB)) end.y += line.endT * foot;
}

void SampleMembraneLine(const MembraneLine& line, int32_t nodeCount, int32_t samples,
                        std::vector<Point2D>& points) {
  // Both counts are clamped before use: nodeCount bounds the fixed control array, and samples must
  // leave room for the two ends.
  nodeCount = std::clamp(nodeCount, MinMembraneNodes, MaxMembraneNodes);
  samples = std::clamp(samples, 2, MaxBasisSamples);
  Point2D start, end;
  MembraneLineEnds(line, start, end);
  Point2D control[MaxMembraneNodes];
  const Point2D normal = Perpendicular2D(start, end);
  control[0] = start;
  for (int32_t n = 1; n < nodeCount - 1; ++n)
    control[n] = UVToPoint2D(line.nodes[n], start, end, normal);
  control[nodeCount - 1] = end;
  // The basis rows read below belong to this node and sample count, so this call must come before
  // BSplineBasisRow.
  CalcBSplineBasis(nodeCount, samples);
  points.resize(static_cast<size_t>(samples));
  points.front() = start;
  // Rows cover only the inner samples, one place further on in points: with 60 samples, rows 0 to
  // 57 fill points 1 to 58. With 2 samples the loop does not run.
  for (int32_t r = 0; r <= samples - 3; ++r) {
    const double* basis = BSplineBasisRow(r);
    points[static_cast<size_t>(r) + 1] =
        basis ? SumWeightedPoints(control, nodeCount, basis) : start;
  }
  points.back() = end;
}

// Builds n + 1 gaps that change evenly between 1 and e2, then returns their running sums over the
// total. For e1 = 2 and e2 = 3, direction 1 gives gaps 1, 2, 3 and fractions 1/6 and 1/2;
// direction 0 gives 3, 2, 1 and fractions 1/2 and 5/6. The last gap counts only in the total, as
// the upper line is laid separately.
std::vector<double> PathFractions(int32_t e1, uint8_t direction, double e2) {
  std::vector<double> fractions;
  if (e1 <= 0) return fractions;
  const int32_t n = std::min(e1, MaxMembranePaths);
  std::vector<double> gaps(static_cast<size_t>(n) + 1);
  double total = 0;
  for (int32_t i = 0; i <= n; ++i) {
    gaps[i] = direction ? 1 + i * (e2 - 1) / n : e2 + i * (1 - e2) / n;
    total += gaps[i];
  }
  if (!(total > 0)) return fractions;
  fractions.reserve(static_cast<size_t>(n));
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum += gaps[i];
    fractions.push_back(sum / total);
  }
  return fractions;
}

void PathBetween(const std::vector<Point2D>& lower, const std::vector<Point2D>& upper, double f,
                 std::vector<Point2D>& path) {
  const size_t n = std::min(lower.size(), upper.size());
  path.resize(n);
  for (size_t k = 0; k < n; ++k)
    path[k] = Interpolate2D(lower[k], upper[k], f);
}

// ---------------------------------------------------------------------------------------
// Marks

int64_t CountMembranePaths(const MembraneLayout& layout) {
  // Must agree with ForEachMembranePath, since the progress window takes this as its total. Each
  // sub-membrane gives its lower line plus e1 paths, and the last adds its upper line: a starting
  // membrane has 2 * (1 + 10) + 1 = 23.
  int64_t paths = 0;
  for (int32_t i = 0; i < layout.count && i < MaxMembranes; ++i) {
    const MembraneRec& m = layout.membranes[i];
    if (!m.enabled) continue;
    const int32_t subs = std::clamp(m.subCount, 0, MaxSubMembranes);
    for (int32_t k = 1; k <= subs; ++k)
      paths += 1 + std::clamp(m.lines[k].e1, 0, MaxMembranePaths);
    if (subs > 0) ++paths;
  }
  return paths;
}

void LayMembraneMarks(const MembraneLayout& layout,
                      const std::function<void(const std::vector<Point2D>&)>& laid) {
  // Old marks go before new ones are laid, so running this again replaces the paths instead of
  // doubling them.
  DeletePanelMarks(FibreMarkContinue);
  DeletePanelMarks(FibreMarkStart);
  const uint32_t colour = LuffColour.get();
  PanelLineOptions options;
  options.withInside = true; // the marks follow the path inside a panel, not its chord
  options.checkTriangles = false;
  // The panels and their rows stay as they are while the paths are laid: their edges and
  // their developed triangles are gathered once for every path.
  PanelEdgeIndex index{FlatProjection{}};
  DevelopedPointFinder developed;
  PanelMarkAppender marks;
  PanelLine line;
  const int64_t total = CountMembranePaths(layout);
  int64_t done = 0;
  const int64_t started = platform::ClockHundredths();
  bool progressShown = false;
  for (int32_t i = 0; i < layout.count && i < MaxMembranes; ++i) {
    const MembraneRec& m = layout.membranes[i];
    if (!m.enabled) continue;
    ForEachMembranePath(m, MembraneMarkSamples, [&](const std::vector<Point2D>& path, int, int) {
      if (laid) laid(path);
      CalcPanelLine(path.data(), static_cast<int>(path.size()), index, options, line);
      // A piece is the run of items in one panel. Through a corner the path touches the
      // panels that meet there only at that point: it crosses them as it crosses any edge,
      // with no piece of its own.
      for (int n = 1, end = 1; n <= line.count(); n = end + 1) {
        // Items are numbered from 1 and end is inclusive, so the next run begins at end + 1.
        Panel3D* const panel = line.item(n).panel;
        end = n;
        bool onePoint = true;
        while (end < line.count() && line.item(end + 1).panel == panel) {
          ++end;
          onePoint = onePoint && Distance3D(line.item(end).point, line.item(n).point) < 1e-6;
        }
        // A run of one item leaves onePoint true and is skipped as well. For panels A, A, B, C, C
        // with distinct points, A and C each get a start mark and a continue mark, and B gets
        // none.
        if (!panel || onePoint) continue;
        for (int k = n; k <= end; ++k) {
          const PanelLineItem& item = line.item(k);
          // The flat point in the cut panel's frame.
          marks.Add(panel, k > n ? FibreMarkContinue : FibreMarkStart, item.point, 0, 0, 0, 0, 0, 0,
                    colour, developed.Find(panel, item.point));
        }
      }
      ++done;
      // The window opens only while paths remain, so a run that passes the limit on its last path
      // does not flash it up.
      if (!progressShown && platform::ClockHundredths() - started > ProgressAfter && done < total) {
        ShowPanelFileProgress("Membrane", "laying fibre paths", static_cast<int>(total));
        progressShown = true;
      }
      if (progressShown && done % 64 == 0) SetPanelFileProgress(static_cast<int>(done));
    });
  }
  if (progressShown) ClosePanelFileProgress();
}

// ---------------------------------------------------------------------------------------
// The file

bool ReadMembranes(MembraneLayout& layout) {
  FileReading = true;
  // Reading goes into a separate layout, copied over the caller's only once everything has
  // succeeded, so a refused or broken file leaves the current one untouched.
  std::unique_ptr<MembraneLayout> fresh(new (std::nothrow) MembraneLayout);
  if (!fresh) {
    ShowMsg(ReadFailure);
    return false;
  }
  // A broken limit has already shown its message inside the routine; a plain file error has not,
  // so it is reported below.
  if (!ReadWriteMembranes(*fresh)) return false;
  if (FileError != 0) {
    ShowMsg(ReadFailure);
    return false;
  }
  layout = *fresh;
  return true;
}

bool WriteMembranes(const MembraneLayout& layout) {
  FileReading = false;
  // Writing leaves the layout as it is; the routine takes it as one for both directions.
  MembraneLayout& l = const_cast<MembraneLayout&>(layout);
  try {
    ReadWriteMembranes(l);
  } catch (const platform::OverflowError& e) {
    // A value no 6-byte real can hold: the save is given up as a failed write, so that
    // closing the file keeps the old one.
    ShowMsg(e.what());
    if (FileError == 0) FileError = FloatOverflowError;
  }
  // FileError is tested after this call, so an error recorded here also fails the save.
  WriteHeldFields();
  if (FileError != 0) {
    ShowMsg(SaveFailure);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// The document

bool OpenMembraneFile(const std::string& path) {
  if (!ResetFileChecked(path, false)) return false;
  const bool read = ReadMembranes(Membranes);
  CloseBinFile();
  if (!read) return false;
  ClearDocStatus(MembraneDocStatus);
  StorePath(path);
  return true;
}

bool SaveMembraneFile(const std::string& path) {
  if (!RewriteFileChecked(path, false)) return false;
  const bool written = WriteMembranes(Membranes);
  // Closing is part of the save: FileError is tested again afterwards, and status and path change
  // only if that passes too.
  CloseBinFile();
  // The file layer kept the old file; the layout is still unsaved.
  if (!written || FileError != 0) return false;
  MembraneDocStatus.modified = 0;
  MembraneDocStatus.untitled = 0;
  StorePath(path);
  return true;
}

bool SaveMembranes() {
  if (MembraneDocStatus.untitled) return SaveMembranesAs();
  return SaveMembraneFile(FibreLayoutPath.get());
}

bool SaveMembranesAs() {
  NestFileDialog d;
  d.name = "SaveDialog";
  d.title = "Save As";
  d.filter = MembraneFilter;
  d.save = true;
  d.defaultExt = "MEM";
  d.overwritePrompt = true;
  const OpenDialogStart start =
      SaveAsStart(FibreLayoutPath.get(), MembraneDocStatus.untitled, "untitled.MEM");
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  if (!RunNestFileDialog(d)) return false;
  // On success this also stores the chosen path and clears the untitled flag, so the next plain
  // save goes straight to that file.
  return SaveMembraneFile(d.fileName);
}

bool AskSaveMembranes() {
  // The callback drops the result of SaveMembranes. The outcome still shows in MembraneDocStatus,
  // where a successful save clears the modified flag and a failed or cancelled one leaves it.
  return AskSave("save membrane : " + MembranePathName(), MembraneDocStatus,
                 [] { SaveMembranes(); });
}
