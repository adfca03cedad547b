// A 50 MB DXF drawing of panels (outlines with bulges, internal lines, circles, arcs,
// splines, texts and block inserts) read and separated into nest panels, phase by phase,
// against a plain parse of the same file by an established DXF library (Debian's dxflib) and
// against reading the file's bytes. Each phase's peak memory is that of a fresh process of
// this program that runs the phase once and nothing else; the drawing is written to a
// temporary folder of the run's own, removed at the end. Also the import's growth from a
// sixteenth of the drawing to all of it, and the many small parts of Debian's librecad-data
// imported one by one on one thread and on all, the two in turn.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "core/Parallel.h"
#include "core/PrefData.h"
#include "panels/dxf/DXFImport.h"
#include "panels/dxf/DXFRead.h"
#include "panels/import/Separate.h"
#include "platform/ui/Form.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

namespace {

constexpr size_t TargetBytes = 50u << 20;

class DrawingWriter {
public:
  void Pair(int code, const std::string& value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d\n", code);
    out_ += buf;
    out_ += value;
    out_ += '\n';
  }
  void Num(int code, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    Pair(code, buf);
  }
  void Entity(const char* kind, const char* subclass, const std::string& layer) {
    Pair(0, kind);
    char handle[16];
    std::snprintf(handle, sizeof handle, "%X", ++handle_);
    Pair(5, handle);
    Pair(100, "AcDbEntity");
    Pair(8, layer);
    Pair(100, subclass);
  }
  // One panel at (x, y): a bulged square outline and its internal drawing.
  void Panel(double x, double y, int number) {
    Entity("LWPOLYLINE", "AcDbPolyline", "OUTLINE");
    Pair(90, "4");
    Pair(70, "1");
    const double corner[4][2] = {{0, 0}, {500, 0}, {500, 500}, {0, 500}};
    for (int k = 0; k < 4; ++k) {
      Num(10, x + corner[k][0]);
      Num(20, y + corner[k][1]);
      if (k == 0) Num(42, -0.1);
    }
    for (int k = 0; k < 8; ++k) {
      Entity("LINE", "AcDbLine", "SEAMS");
      Num(10, x + 50 + 50 * k);
      Num(20, y + 40);
      Num(11, x + 60 + 50 * k);
      Num(21, y + 460);
    }
    Entity("CIRCLE", "AcDbCircle", "HOLES");
    Num(10, x + 250);
    Num(20, y + 250);
    Num(40, 40);
    Entity("ARC", "AcDbCircle", "SEAMS");
    Num(10, x + 250);
    Num(20, y + 250);
    Num(40, 120);
    Pair(100, "AcDbArc");
    Num(50, 20);
    Num(51, 160);
    Entity("SPLINE", "AcDbSpline", "SEAMS");
    Pair(70, "8");
    Pair(71, "3");
    Pair(72, "8");
    Pair(73, "4");
    for (const char* k : {"0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "1.0"})
      Pair(40, k);
    const double cp[4][2] = {{60, 60}, {200, 300}, {300, 100}, {440, 300}};
    for (const auto& p : cp) {
      Num(10, x + p[0]);
      Num(20, y + p[1]);
      Num(30, 0);
    }
    Entity("TEXT", "AcDbText", "TEXT");
    Num(10, x + 100);
    Num(20, y + 420);
    Num(40, 10);
    std::string name = "P";
    name += std::to_string(number);
    Pair(1, name);
  }
  void Insert(const std::string& block, double x, double y) {
    Entity("INSERT", "AcDbBlockReference", "OUTLINE");
    Pair(2, block);
    Num(10, x);
    Num(20, y);
  }
  std::string out_;
  int handle_ = 0x100;
};

std::string MakeDrawing(size_t targetBytes = TargetBytes) {
  DrawingWriter w;
  for (auto [code, value] : {std::pair<int, const char*>{0, "SECTION"},
                             {2, "HEADER"},
                             {9, "$ACADVER"},
                             {1, "AC1015"},
                             {9, "$INSUNITS"},
                             {70, "4"},
                             {0, "ENDSEC"},
                             {0, "SECTION"},
                             {2, "BLOCKS"},
                             {0, "BLOCK"},
                             {8, "0"},
                             {2, "PANEL"},
                             {70, "0"},
                             {10, "0.0"},
                             {20, "0.0"}})
    w.Pair(code, value);
  w.Panel(0, 0, 0);
  w.Pair(0, "ENDBLK");
  w.Pair(0, "ENDSEC");
  w.Pair(0, "SECTION");
  w.Pair(2, "ENTITIES");
  int number = 0;
  for (int row = 0; w.out_.size() < targetBytes; ++row)
    for (int col = 0; col < 100 && w.out_.size() < targetBytes; ++col) {
      double x = 600.0 * col, y = 600.0 * row;
      // Every fourth panel comes through the block.
      if (number % 4 == 3)
        w.Insert("PANEL", x, y);
      else
        w.Panel(x, y, number);
      ++number;
    }
  w.Pair(0, "ENDSEC");
  w.Pair(0, "EOF");
  return w.out_;
}

// The run's own folder, made on first use; a phase run in a process of its own is handed the
// drawing's path instead.
std::string GivenDrawing;
std::string RunFolder;

const std::string& DrawingPath() {
  static const std::string path = [] {
    if (!GivenDrawing.empty()) return GivenDrawing;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "loft_dxfbench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    RunFolder = pattern;
    std::string p = RunFolder + "/DRAWING.DXF";
    std::ofstream(p, std::ios::binary) << MakeDrawing();
    return p;
  }();
  return path;
}

// Straight into a string of the file's size: a copy through a stream would double the
// text's share of each phase's peak.
std::string ReadBytes(const std::string& path) {
  std::string text(std::filesystem::file_size(path), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

// A line of this process's status in megabytes: "VmRSS:" now, "VmHWM:" at its peak.
double StatusMegabytes(const std::string& which) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == which) {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(1 << 20, '\n');
  }
  return -1;
}

double ResidentMegabytes() {
  return StatusMegabytes("VmRSS:");
}

// The peak resident memory of one run of the phase, in a fresh process of its own (started
// from this program's file, so that it holds nothing of the phases measured before it).
double PeakMegabytes(const std::string& name, const std::string& drawing) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string phaseArg = "--phase=" + name;
  std::string drawingArg = "--drawing=" + drawing;
  // The process tells its own peak: the one the system reports for a child keeps the peak of
  // the process it was started from.
  const std::string peakFile = std::filesystem::path(DrawingPath()).parent_path() / "PEAK";
  std::string peakArg = "--peak=" + peakFile;
  std::vector<char*> argv{self.data(), phaseArg.data(), drawingArg.data(), peakArg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  double peak = -1;
  std::ifstream(peakFile) >> peak;
  return peak;
}

double PeakMegabytes(const std::string& name) {
  return PeakMegabytes(name, DrawingPath());
}

// Each benchmark's phase by the name its fresh process is given (defined below them).
void RunPhase(const std::string& name);

void ReportPeak(benchmark::State& state, const std::string& name) {
  state.counters["peak_MB"] = PeakMegabytes(name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(DrawingPath())));
}

void ClearNest() {
  KillPanelList(NestList);
  KillCurveList(ImportCurves);
}

void BM_ReadBytes(benchmark::State& state) {
  const std::string& path = DrawingPath();
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadBytes(path).size());
  ReportPeak(state, "bytes");
}

// Counts what the library hands over, so that its parse is not cut short.
struct CountingAdapter : DL_CreationAdapter {
  long entities = 0;
  void addLine(const DL_LineData&) override { ++entities; }
  void addArc(const DL_ArcData&) override { ++entities; }
  void addCircle(const DL_CircleData&) override { ++entities; }
  void addPolyline(const DL_PolylineData&) override { ++entities; }
  void addVertex(const DL_VertexData&) override { ++entities; }
  void addSpline(const DL_SplineData&) override { ++entities; }
  void addControlPoint(const DL_ControlPointData&) override { ++entities; }
  void addKnot(const DL_KnotData&) override { ++entities; }
  void addText(const DL_TextData&) override { ++entities; }
  void addInsert(const DL_InsertData&) override { ++entities; }
};

long DxflibParse(const std::string& path) {
  DL_Dxf dxf;
  CountingAdapter adapter;
  dxf.in(path, &adapter);
  return adapter.entities;
}

void BM_DxflibParse(benchmark::State& state) {
  const std::string& path = DrawingPath();
  long entities = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(entities = DxflibParse(path));
  state.counters["entities"] = static_cast<double>(entities);
  ReportPeak(state, "dxflib");
}

// The pair stream alone, as a plain parse sees the file: the file read as the import reads
// it, every pair split into its code and trimmed value, and the values of the coordinate,
// size and angle codes taken as numbers; no curves are made.
void BM_DXFPairs(benchmark::State& state) {
  const std::string& path = DrawingPath();
  auto phase = [&] {
    DXFFileText text;
    ReadDXFFileText(path, text);
    DXFReader pairs(text.view());
    double sum = 0;
    while (pairs.ReadPair()) {
      int32_t code = pairs.Code();
      if (code >= 10 && code < 60) sum += pairs.Real();
    }
    benchmark::DoNotOptimize(sum);
  };
  for (auto _ : state)
    phase();
  ReportPeak(state, "pairs");
}

// Reading: the file read as the import reads it, its pairs into blocks, inserts expanded,
// the curves in ImportCurves. The first repetition is the first import of a fresh process,
// whose record memory is touched for the first time.
void BM_DXFRead(benchmark::State& state) {
  const std::string& path = DrawingPath();
  auto phase = [&] {
    DXFFileText text;
    ReadDXFFileText(path, text);
    ParseDXF(text.view());
  };
  for (auto _ : state) {
    phase();
    state.PauseTiming();
    KillCurveList(ImportCurves);
    state.ResumeTiming();
  }
  ReportPeak(state, "read");
}

// Separation alone, from the read drawing with its stand-in curves.
void BM_DXFSeparate(benchmark::State& state) {
  const std::string text = ReadBytes(DrawingPath());
  auto prepare = [&] {
    ParseDXF(text);
    createAltCurveList(ImportCurves);
    KillLayerIndexLists(ImportCurves);
  };
  auto separate = [] {
    bool blue = false, red = false;
    SeparateClosedShapes(true, false, false, 0.1, 0, 10, false, "BENCH.DXF", true, blue, red);
  };
  int64_t panels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearNest();
    prepare();
    state.ResumeTiming();
    separate();
    state.PauseTiming();
    panels = 0;
    for (Panel2D* p = NestList; p; p = p->next)
      ++panels;
    ClearNest();
    state.ResumeTiming();
  }
  state.counters["panels"] = static_cast<double>(panels);
  ReportPeak(state, "separate");
}

// The whole import as the nest's Open runs it.
void BM_DXFImport(benchmark::State& state) {
  const std::string& path = DrawingPath();
  for (auto _ : state) {
    ReadDXFFile(path, false);
    state.PauseTiming();
    ClearNest();
    state.ResumeTiming();
  }
  ReportPeak(state, "import");
}

// What stays of an import once its nest is freed: the resident memory after it, less that
// before it, in a process of its own; and the threads left (none but the caller's).
void BM_DXFImportGivenBack(benchmark::State& state) {
  const std::string& path = DrawingPath();
  double kept = 0, threads = 0;
  for (auto _ : state) {
    double before = ResidentMegabytes();
    ReadDXFFile(path, false);
    ClearNest();
    kept = ResidentMegabytes() - before;
    threads =
        static_cast<double>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
  }
  state.counters["kept_MB"] = kept;
  state.counters["threads_after"] = threads;
  ReportPeak(state, "given-back");
}

// The drawing at 1/16 of the large one's size times `scale`, made once in the run's folder.
std::string ScaledDrawing(int scale) {
  static std::map<int, std::string> made;
  auto it = made.find(scale);
  if (it != made.end()) return it->second;
  std::string path = std::filesystem::path(DrawingPath()).parent_path() /
                     ("SCALE" + std::to_string(scale) + ".DXF");
  std::ofstream(path, std::ios::binary) << MakeDrawing(TargetBytes / 16 * scale);
  return made[scale] = path;
}

// The whole import of the drawing at 1, 2, 4, 8 and 16 sixteenths of the large one: time and
// peak memory should grow as the drawing does.
void BM_DXFImportScaled(benchmark::State& state, int scale) {
  std::string path = ScaledDrawing(scale);
  for (auto _ : state) {
    ReadDXFFile(path, false);
    state.PauseTiming();
    ClearNest();
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["peak_MB"] = PeakMegabytes("import", path);
}

// The parts of Debian's librecad-data: many small drawings, as a user opens them one by one.
std::vector<std::string> LibraryParts() {
  std::vector<std::string> parts;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it("/usr/share/librecad/library", error), end;
       !error && it != end; it.increment(error)) {
    std::string ext = it->path().extension().string();
    for (char& c : ext)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (it->is_regular_file() && ext == ".dxf") parts.push_back(it->path().string());
  }
  std::sort(parts.begin(), parts.end());
  return parts;
}

// The processor time of the whole process (its workers' too) in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One part's import: its wall time and the processor time of all threads, in milliseconds.
struct PartTime {
  double wall = 0, cpu = 0;
};

PartTime ImportPart(const std::string& path) {
  double cpu = ProcessCpuMs();
  auto start = std::chrono::steady_clock::now();
  ReadDXFFile(path, false);
  auto stop = std::chrono::steady_clock::now();
  PartTime t{std::chrono::duration<double, std::milli>(stop - start).count(), ProcessCpuMs() - cpu};
  ClearNest();
  return t;
}

void ImportParts(const std::vector<std::string>& parts) {
  for (const std::string& path : parts)
    ImportPart(path);
}

size_t NestCurves() {
  size_t curves = 0;
  for (const Panel2D* p = NestList; p; p = p->next)
    for (const Curve* c = p->firstCurve; c; c = c->next)
      ++curves;
  return curves;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Every part of librecad-data imported on one thread and on all. Each file is imported both
// ways one right after the other (which goes first alternates), round after round, so that
// the machine's load and the state of the heap fall on both settings alike; a file's time is
// its median over the rounds, which one preempted import does not move. For each setting:
// the total of the files' times, wall and processor (of all threads), that of the files
// large enough to be shared out (the others run the same code either way), each file's
// median and 99th percentile, in milliseconds, and the ratios all threads / one thread. With
// LOFT_BENCH_PARTS set, a line per file goes to that file: "bytes curves" and the medians
// "wall cpu" on one thread, then on all, so that the size below which an import is best left
// on the calling thread can be read off.
void BM_DXFLibraryParts(benchmark::State& state) {
  std::vector<std::string> parts = LibraryParts();
  if (parts.empty()) {
    state.SkipWithError("librecad-data is not installed (scripts/setup)");
    return;
  }
  const int rounds = std::getenv("LOFT_BENCH_QUICK") ? 1 : 7;
  const int settings[2] = {1, 0}; // one thread, all threads
  // [setting][file][round]
  std::vector<std::vector<std::vector<PartTime>>> times(
      2, std::vector<std::vector<PartTime>>(parts.size()));
  for (auto _ : state)
    for (int r = 0; r < rounds; ++r)
      for (size_t f = 0; f < parts.size(); ++f)
        for (int k = 0; k < 2; ++k) {
          int which = (static_cast<size_t>(r) + f) % 2 == 0 ? k : 1 - k;
          parallel::SetWorkers(settings[which]);
          times[which][f].push_back(ImportPart(parts[f]));
        }
  parallel::SetWorkers(0);
  // [setting][file]
  std::vector<std::vector<PartTime>> median(2, std::vector<PartTime>(parts.size()));
  for (int k = 0; k < 2; ++k)
    for (size_t f = 0; f < parts.size(); ++f) {
      std::vector<double> w, c;
      for (const PartTime& t : times[k][f]) {
        w.push_back(t.wall);
        c.push_back(t.cpu);
      }
      median[k][f] = {Median(w), Median(c)};
    }
  if (const char* tableName = std::getenv("LOFT_BENCH_PARTS")) {
    std::ofstream table(tableName);
    for (size_t f = 0; f < parts.size(); ++f) {
      ReadDXFFile(parts[f], false);
      table << std::filesystem::file_size(parts[f]) << ' ' << NestCurves();
      ClearNest();
      for (int k = 0; k < 2; ++k)
        table << ' ' << median[k][f].wall << ' ' << median[k][f].cpu;
      table << '\n';
    }
  }
  const char* names[2] = {"one_", "all_"};
  double total[2] = {0, 0}, cpu[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    std::vector<double> wallOfFile;
    double shared = 0;
    for (size_t f = 0; f < parts.size(); ++f) {
      wallOfFile.push_back(median[k][f].wall);
      total[k] += median[k][f].wall;
      cpu[k] += median[k][f].cpu;
      if (std::filesystem::file_size(parts[f]) >= parallel::MinSharedDXFBytes)
        shared += median[k][f].wall;
    }
    std::sort(wallOfFile.begin(), wallOfFile.end());
    std::string n = names[k];
    state.counters[n + "total_ms"] = total[k];
    state.counters[n + "cpu_ms"] = cpu[k];
    state.counters[n + "large_ms"] = shared;
    state.counters[n + "median_ms"] = wallOfFile[wallOfFile.size() / 2];
    state.counters[n + "p99_ms"] =
        wallOfFile[std::min(wallOfFile.size() - 1, wallOfFile.size() * 99 / 100)];
    state.counters[n + "peak_MB"] = PeakMegabytes("library-" + std::to_string(settings[k]));
  }
  state.counters["files"] = static_cast<double>(parts.size());
  state.counters["rounds"] = rounds;
  state.counters["all_over_one"] = total[1] / total[0];
  state.counters["all_over_one_cpu"] = cpu[1] / cpu[0];
}

// A digest of the finished nest, panel by panel and curve by curve in list order: what a
// change to how curves are kept must leave as it was.
class NestDigest {
public:
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
      hash_ = (hash_ ^ b[i]) * 1099511628211ull;
  }
  template <class T> void Add(T v) { Bytes(&v, sizeof v); }
  void Add(const Point2D& p) {
    Add(p.x);
    Add(p.y);
  }
  void AddCurve(const Curve* c) {
    Add(int(c->curveType));
    Add(int(c->isOutline));
    Add(int(c->penStyle));
    Add(int(c->hasText()));
    Add(int(c->rightAngleAtStart()));
    Add(int(c->rightAngleAtEnd()));
    Add(int(c->tangentAtStart()));
    Add(int(c->tangentAtEnd()));
    Add(int(c->extraFlags));
    Add(int(c->selected));
    Add(int(c->workMark));
    Add(int(c->available));
    Add(int(c->markCode()));
    Add(c->contour);
    Add(c->startPoint);
    Add(c->endPoint);
    Add(c->box.xMin);
    Add(c->box.yMin);
    Add(c->box.xMax);
    Add(c->box.yMax);
    Add(c->radius());
    Add(c->outerSeam());
    Add(c->innerSeam());
    Add(c->altRadius());
    if (const std::string* t = c->text()) Bytes(t->data(), t->size());
    Add(-1);
    for (const LayerIndexNode* n = c->firstDxfLayer; n; n = n->next)
      Add(n->index);
    Add(-2);
    if (const PointArrayHeader* a = CurvePoints(c)) {
      Add(a->count);
      for (int32_t i = 0; i < a->count; ++i)
        Add(a->points[i]);
    }
    if (c->curveType == LineCurveType || c->curveType == BSplineCurveType) Add(int(c->isCurved));
    if (c->curveType == SplineCurveType) {
      Add(int(c->spline.endFlag));
      Add(int(c->spline.straightFlag));
      Add(int(c->spline.shelfFlag));
      Add(c->spline.shelfSlope);
    }
    if (const Curve* alt = c->altCurve()) {
      Add(-3);
      AddCurve(alt);
    }
  }
  void Nest() {
    int32_t panel = 0;
    for (const Panel2D* p = NestList; p; p = p->next, ++panel) {
      Add(panel);
      for (const Curve* c = p->firstCurve; c; c = c->next)
        AddCurve(c);
    }
    Add(-4);
    for (const Curve* c = ImportCurves; c; c = c->next)
      AddCurve(c);
  }
  uint64_t Value() const { return hash_; }

private:
  uint64_t hash_ = 14695981039346656037ull;
};

// The digest of the large drawing's import ("digest-drawing-N") or of every librecad part's
// ("digest-library-N") on N workers (0: all), printed.
bool PrintDigest(const std::string& name) {
  NestDigest d;
  if (name.rfind("digest-drawing-", 0) == 0) {
    parallel::SetWorkers(std::atoi(name.c_str() + 15));
    ReadDXFFile(DrawingPath(), false);
    d.Nest();
  } else if (name.rfind("digest-library-", 0) == 0) {
    parallel::SetWorkers(std::atoi(name.c_str() + 15));
    for (const std::string& path : LibraryParts()) {
      ReadDXFFile(path, false);
      d.Nest();
      ClearNest();
    }
  } else {
    return false;
  }
  std::printf("%s %016llx\n", name.c_str(), static_cast<unsigned long long>(d.Value()));
  return true;
}

void RunPhase(const std::string& name) {
  if (PrintDigest(name)) return;
  const std::string& path = DrawingPath();
  if (name == "bytes") {
    benchmark::DoNotOptimize(ReadBytes(path).size());
  } else if (name == "dxflib") {
    DxflibParse(path);
  } else if (name == "pairs") {
    DXFFileText text;
    ReadDXFFileText(path, text);
    DXFReader pairs(text.view());
    double sum = 0;
    while (pairs.ReadPair())
      if (pairs.Code() >= 10 && pairs.Code() < 60) sum += pairs.Real();
    benchmark::DoNotOptimize(sum);
  } else if (name == "read") {
    DXFFileText text;
    ReadDXFFileText(path, text);
    ParseDXF(text.view());
  } else if (name == "separate") {
    const std::string text = ReadBytes(path);
    ParseDXF(text);
    createAltCurveList(ImportCurves);
    KillLayerIndexLists(ImportCurves);
    bool blue = false, red = false;
    SeparateClosedShapes(true, false, false, 0.1, 0, 10, false, "BENCH.DXF", true, blue, red);
  } else if (name == "import") {
    ReadDXFFile(path, false);
  } else if (name.rfind("library-", 0) == 0) {
    parallel::SetWorkers(std::atoi(name.c_str() + 8));
    ImportParts(LibraryParts());
  } else if (name == "given-back") {
    ReadDXFFile(path, false);
    ClearNest();
  } else {
    std::fprintf(stderr, "no phase %s\n", name.c_str());
    std::exit(1);
  }
}

BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxflibParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXFPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXFRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXFSeparate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXFImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXFImportGivenBack)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DXFLibraryParts)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Nothing is asked while the benchmark runs.
  platform::SetModalHook([](platform::Form&) { return platform::mrCancel; });
  DefaultPrefs();
  // A process started to measure one phase runs it once and ends.
  std::string phase, peakFile;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--phase=", 8) == 0) phase = argv[i] + 8;
    if (std::strncmp(argv[i], "--drawing=", 10) == 0) GivenDrawing = argv[i] + 10;
    if (std::strncmp(argv[i], "--peak=", 7) == 0) peakFile = argv[i] + 7;
  }
  if (!phase.empty()) {
    RunPhase(phase);
    std::ofstream(peakFile) << StatusMegabytes("VmHWM:");
    if (!RunFolder.empty()) std::filesystem::remove_all(RunFolder);
    return 0;
  }
  // The growth from 1x to 16x; a quick run takes the smallest drawing only.
  bool quick = std::getenv("LOFT_BENCH_QUICK") != nullptr;
  for (int scale : {1, 2, 4, 8, 16}) {
    if (quick && scale > 1) break;
    benchmark::RegisterBenchmark(("BM_DXFImportScaled/" + std::to_string(scale)).c_str(),
                                 [scale](benchmark::State& state) {
                                   state.SetLabel(std::to_string(scale) + "/16");
                                   BM_DXFImportScaled(state, scale);
                                 })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ClearNest();
  if (!RunFolder.empty()) std::filesystem::remove_all(RunFolder);
  return 0;
}
