// A 50 MB DXF drawing of panels (outlines with bulges, internal lines, circles, arcs,
// splines, texts and block inserts) read and separated into nest panels, phase by phase,
// against a plain parse of the same file by an established DXF library (Debian's dxflib) and
// against reading the file's bytes. Each phase's peak memory is that of a fresh process of
// this program that runs the phase once and nothing else; the drawing is written to a
// temporary folder of the run's own, removed at the end. Also the import as the first thing
// of fresh processes against dxflib's in fresh processes, the import's growth over five
// doublings of the drawing, and the many small parts of Debian's librecad-data imported one
// after another against ezdxf reading the same files.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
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

#include "bench/Growth.h"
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

bool Quick() {
  return std::getenv("LOFT_BENCH_QUICK") != nullptr;
}

// A quick run (the test script's once-through) takes a sixteenth of the drawing, and of the
// library parts below: every phase still runs, on less.
size_t DrawingBytes() {
  return Quick() ? TargetBytes / 16 : TargetBytes;
}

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
    std::ofstream(p, std::ios::binary) << MakeDrawing(DrawingBytes());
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

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One run of a phase in a fresh process of its own (started from this program's file, so
// that it holds nothing of the phases measured before it): the process's peak resident
// memory, and the wall and processor time of the phase itself, as the process tells them.
struct FreshRun {
  double peakMB = -1, ms = -1, cpuMs = -1;
};

FreshRun RunFresh(const std::string& name, const std::string& drawing) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string phaseArg = "--phase=" + name;
  std::string drawingArg = "--drawing=" + drawing;
  // The process tells its own peak: the one the system reports for a child keeps the peak of
  // the process it was started from.
  const std::string peakFile = std::filesystem::path(DrawingPath()).parent_path() / "PEAK";
  std::string peakArg = "--peak=" + peakFile;
  std::vector<char*> argv{self.data(), phaseArg.data(), drawingArg.data(), peakArg.data(), nullptr};
  FreshRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  std::ifstream(peakFile) >> run.peakMB >> run.ms >> run.cpuMs;
  return run;
}

double PeakMegabytes(const std::string& name, const std::string& drawing) {
  return RunFresh(name, drawing).peakMB;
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

// The drawing at 1/32 of the large one's size times `scale`, made once in the run's folder.
std::string ScaledDrawing(int scale) {
  static std::map<int, std::string> made;
  auto it = made.find(scale);
  if (it != made.end()) return it->second;
  std::string path = std::filesystem::path(DrawingPath()).parent_path() /
                     ("SCALE" + std::to_string(scale) + ".DXF");
  std::ofstream(path, std::ios::binary) << MakeDrawing(DrawingBytes() / 32 * scale);
  return made[scale] = path;
}

// The whole import of the drawing at 1, 2, 4, 8, 16 and 32 thirty-seconds of the large one
// (five doublings): each size's median time of three imports, its peak in a fresh process,
// and the exponents of time and peak memory over the file's size fitted to all six. A quick
// run takes the two smallest sizes once.
void BM_DXFImportGrowth(benchmark::State& state) {
  const bool quick = Quick();
  const int repeats = quick ? 1 : 3;
  std::vector<double> bytes, ms, peak;
  for (auto _ : state)
    for (int scale = 1; scale <= (quick ? 2 : 32); scale *= 2) {
      const std::string path = ScaledDrawing(scale);
      std::vector<double> times;
      for (int r = 0; r < repeats; ++r) {
        auto start = std::chrono::steady_clock::now();
        ReadDXFFile(path, false);
        times.push_back(MsSince(start));
        ClearNest();
      }
      bytes.push_back(static_cast<double>(std::filesystem::file_size(path)));
      ms.push_back(Median(times));
      peak.push_back(PeakMegabytes("import", path));
      state.counters["ms_" + std::to_string(scale) + "/32"] = ms.back();
      state.counters["peak_MB_" + std::to_string(scale) + "/32"] = peak.back();
    }
  state.counters["time_exponent"] = GrowthExponent(bytes, ms);
  state.counters["memory_exponent"] = GrowthExponent(bytes, peak);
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
  if (Quick()) {
    std::vector<std::string> some;
    for (size_t i = 0; i < parts.size(); i += 16)
      some.push_back(parts[i]);
    parts.swap(some);
  }
  return parts;
}

// The processor time of the whole process (its workers' too) in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void ImportParts(const std::vector<std::string>& parts) {
  for (const std::string& path : parts) {
    ReadDXFFile(path, false);
    ClearNest();
  }
}

// The large import as a user meets it: each run the first thing its process does, in pairs
// of fresh processes with dxflib's plain parse of the same file, which of the two goes first
// alternating from pair to pair so that the machine's load falls on both alike. The ratio is
// the median of the pairs' ratios; the times are the phases' own (what the processes took
// to start is left out of both), the processor time that of all the import's threads, and
// the ratio of the processor times is the median of the pairs' too.
void BM_DXFImportFresh(benchmark::State& state) {
  const int pairs = Quick() ? 1 : 5;
  const std::string& path = DrawingPath();
  std::vector<double> ratio, import, dxflib, cpu, dxflibCpu, cpuRatio;
  double importPeak = 0, dxflibPeak = 0;
  for (auto _ : state)
    for (int i = 0; i < pairs; ++i) {
      FreshRun runs[2];
      for (int k = 0; k < 2; ++k) {
        const int which = (i + k) % 2;
        runs[which] = RunFresh(which == 0 ? "import" : "dxflib", path);
      }
      if (runs[0].ms < 0 || runs[1].ms < 0) {
        state.SkipWithError("a fresh process failed");
        return;
      }
      ratio.push_back(runs[0].ms / runs[1].ms);
      import.push_back(runs[0].ms);
      dxflib.push_back(runs[1].ms);
      cpu.push_back(runs[0].cpuMs);
      dxflibCpu.push_back(runs[1].cpuMs);
      cpuRatio.push_back(runs[0].cpuMs / runs[1].cpuMs);
      importPeak = std::max(importPeak, runs[0].peakMB);
      dxflibPeak = std::max(dxflibPeak, runs[1].peakMB);
    }
  state.counters["pairs"] = pairs;
  state.counters["x_dxflib"] = Median(ratio);
  state.counters["import_ms"] = Median(import);
  state.counters["import_cpu_ms"] = Median(cpu);
  state.counters["dxflib_ms"] = Median(dxflib);
  // Processor time against processor time: on a loaded machine the wall clock of a process
  // on one core mostly measures the others.
  state.counters["dxflib_cpu_ms"] = Median(dxflibCpu);
  state.counters["cpu_x_dxflib"] = Median(cpuRatio);
  state.counters["import_peak_MB"] = importPeak;
  state.counters["dxflib_peak_MB"] = dxflibPeak;
}

// The same folder read by ezdxf (Debian's python3-ezdxf), what a user would pick instead for
// many small drawings: each file read in turn, round after round; the median round's total
// in milliseconds, timed inside the interpreter (its start is left out), and the files it
// could not read. Negative when the interpreter or the module is missing.
struct EzdxfRun {
  double ms = -1;
  int failed = 0;
};

EzdxfRun EzdxfReadAll(const std::vector<std::string>& parts, int rounds) {
  const std::string folder = std::filesystem::path(DrawingPath()).parent_path();
  const std::string list = folder + "/PARTS", result = folder + "/EZDXF";
  {
    std::ofstream out(list);
    for (const std::string& p : parts)
      out << p << '\n';
  }
  static const char* script = R"(import sys, time
import ezdxf
paths = open(sys.argv[1]).read().splitlines()
totals, failed = [], 0
for r in range(int(sys.argv[2])):
    start = time.perf_counter()
    failed = 0
    for p in paths:
        try:
            ezdxf.readfile(p)
        except Exception:
            failed += 1
    totals.append((time.perf_counter() - start) * 1e3)
totals.sort()
open(sys.argv[3], "w").write("%f %d\n" % (totals[len(totals) // 2], failed))
)";
  std::string python = "/usr/bin/python3", dashC = "-c", code = script;
  std::string roundsArg = std::to_string(rounds);
  std::vector<char*> argv{python.data(),    dashC.data(),
                          code.data(),      const_cast<char*>(list.c_str()),
                          roundsArg.data(), const_cast<char*>(result.c_str()),
                          nullptr};
  EzdxfRun run;
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0 ||
      waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return run;
  std::ifstream(result) >> run.ms >> run.failed;
  return run;
}

// The 1,272 parts of Debian's librecad-data imported one after another in one process, as a
// user opens them one by one, against ezdxf reading the same files. Rounds of ours and
// ezdxf's alternate so that the machine's load falls on both alike; each total is the median
// round's. The import's peak is that of a fresh process importing them all once.
void BM_DXFLibraryParts(benchmark::State& state) {
  std::vector<std::string> parts = LibraryParts();
  if (parts.empty()) {
    state.SkipWithError("librecad-data is not installed (scripts/setup)");
    return;
  }
  const int rounds = Quick() ? 1 : 3;
  std::vector<double> ours, theirs;
  int failed = 0;
  for (auto _ : state)
    for (int r = 0; r < rounds; ++r) {
      auto start = std::chrono::steady_clock::now();
      ImportParts(parts);
      ours.push_back(MsSince(start));
      EzdxfRun e = EzdxfReadAll(parts, 1);
      if (e.ms < 0) {
        state.SkipWithError("ezdxf could not be run (python3-ezdxf, scripts/setup)");
        return;
      }
      theirs.push_back(e.ms);
      failed = e.failed;
    }
  state.counters["files"] = static_cast<double>(parts.size());
  state.counters["ours_total_ms"] = Median(ours);
  state.counters["ezdxf_total_ms"] = Median(theirs);
  state.counters["x_ezdxf"] = Median(ours) / Median(theirs);
  state.counters["ezdxf_failed"] = failed;
  state.counters["peak_MB"] = PeakMegabytes("library", DrawingPath());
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
  } else if (name == "library") {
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
BENCHMARK(BM_DXFImportFresh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DXFImportGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);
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
    // The large drawing written to a file of one's choice, to run a phase on by hand.
    if (std::strncmp(argv[i], "--make-drawing=", 15) == 0) {
      std::ofstream(argv[i] + 15, std::ios::binary) << MakeDrawing(DrawingBytes());
      return 0;
    }
  }
  if (!phase.empty()) {
    const double cpu = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    RunPhase(phase);
    const double ms = MsSince(start);
    std::ofstream(peakFile) << StatusMegabytes("VmHWM:") << ' ' << ms << ' '
                            << ProcessCpuMs() - cpu;
    if (!RunFolder.empty()) std::filesystem::remove_all(RunFolder);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ClearNest();
  if (!RunFolder.empty()) std::filesystem::remove_all(RunFolder);
  return 0;
}
