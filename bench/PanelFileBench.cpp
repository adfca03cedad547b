// Reading and writing a nest of 5,000 sail panels as a panel file, against a plain `cp` of
// the same file (a process of its own, as a user would copy it) in the same iteration. The
// counter x_cp is the work's time over cp's: reading and writing together must stay within
// 2. x_layer_copy is the file layer's own copy of the file (its bytes read and written in
// one block each way, saved as every file is saved: to disk before it replaces the old
// file) over cp's, the floor under any format's read and write. x_floor (with read and
// write) is plain code's read and write of the same records over cp's.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Panel2D.h"
#include "panels/RWPanel.h"

namespace {

constexpr int PanelCount = 5000;

std::string Folder() {
  static std::string folder = [] {
    auto dir = std::filesystem::temp_directory_path() / "panel-file-bench";
    std::filesystem::create_directories(dir);
    return dir.string();
  }();
  return folder;
}

std::string NestPath() {
  return Folder() + "/NEST5000.PLT";
}

Curve* Edge(Curve* last, Panel2D* p, Point2D a, Point2D b, int points, double bulge, double seam) {
  Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 1, points, 1, seam, 0, nullptr);
  c->startPoint = a;
  c->endPoint = b;
  for (int i = 0; i < points; ++i) {
    double t = i / double(points - 1);
    c->line.points[i] = {t, bulge * 4 * t * (1 - t)};
  }
  c->line.count = points;
  c->box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (last)
    InsertCurveAfter(c, last);
  else
    p->firstCurve = c;
  return c;
}

// Cloths of a mainsail: a straight foot and head, a curved leech and a slightly curved luff.
void BuildNest() {
  KillPanelList(NestList);
  Panel2D* last = nullptr;
  for (int i = 0; i < PanelCount; ++i) {
    Panel2D* p = NewPanel2D();
    double length = 1500 + (i % 40) * 90;
    p->panelNumber = static_cast<uint16_t>(i + 1);
    p->drawingOrder = static_cast<uint16_t>(i + 1);
    p->name = new std::string(std::string("M").append(std::to_string(i % 100)));
    p->origin = {i * 3000.0, 50};
    p->box = {p->origin.x, 40, p->origin.x + length + 20, 870};
    Curve* c = Edge(nullptr, p, {0, 0}, {length, 0}, 2, 0, 10);
    SetCurveText(c, std::string("FOOT ").append(std::to_string(i)));
    c = Edge(c, p, {length, 0}, {length - 200, 800}, 24, 0.03, 15);
    c = Edge(c, p, {length - 200, 800}, {0, 800}, 2, 0, 10);
    Edge(c, p, {0, 800}, {0, 0}, 12, -0.01, 25);
    (last ? last->next : NestList) = p;
    last = p;
  }
}

void WriteNest(const std::string& path) {
  RewriteFileChecked(path, false);
  WriteNestingFile();
  CloseBinFile();
}

void ReadNest(const std::string& path) {
  OpenNestingFile(path, false);
}

void PlainCopy(const std::string& from, const std::string& to) {
  FileReading = true;
  ResetFileChecked(from, false);
  int32_t size = 0;
  CurrentFileSize(size);
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size)]);
  ReadWriteLargeBlock(bytes.get(), static_cast<size_t>(size));
  CloseBinFile();
  FileReading = false;
  RewriteFileChecked(to, false);
  ReadWriteLargeBlock(bytes.get(), static_cast<size_t>(size));
  CloseBinFile();
  FileReading = true;
}

void CopyNest() {
  PlainCopy(NestPath(), Folder() + "/COPY.PLT");
}

// The floor under the reader and the writer, in plain code: the read takes the file's bytes
// in one block and makes the same records as the nest's (a copy of the nest read) in place
// of the ones made before, with no field parsed; the write hands the file's bytes over in
// 1 MB blocks and saves them as every file is saved, with no field formatted.
Panel2D* floorNest = nullptr;
std::vector<uint8_t> floorBytes;

void FloorRead() {
  FileReading = true;
  ResetFileChecked(NestPath(), false);
  int32_t size = 0;
  CurrentFileSize(size);
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size)]);
  ReadWriteLargeBlock(bytes.get(), static_cast<size_t>(size));
  CloseBinFile();
  Panel2D* made = CopyPanelList(NestList, false);
  KillPanelList(floorNest);
  floorNest = made;
  if (floorBytes.empty()) floorBytes.assign(bytes.get(), bytes.get() + size);
}

void FloorWrite() {
  FileReading = false;
  RewriteFileChecked(Folder() + "/FLOOR.PLT", false);
  constexpr size_t Block = 1 << 20;
  for (size_t at = 0; at < floorBytes.size(); at += Block)
    ReadWriteLargeBlock(floorBytes.data() + at, std::min(Block, floorBytes.size() - at));
  CloseBinFile();
  FileReading = true;
}

void SystemCopy(const std::string& from, const std::string& to) {
  std::string cp = "cp";
  std::vector<char*> argv{cp.data(), const_cast<char*>(from.c_str()), const_cast<char*>(to.c_str()),
                          nullptr};
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
      waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::perror("cp");
    std::exit(1);
  }
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration copies the file with cp, through the file layer, and then runs the work,
// so that all three meet the same load of the machine; the ratios are of their totals. The
// benchmark's own time is that of all three.
template <class F> void Measure(benchmark::State& state, F run, bool floor = false) {
  static bool built = [] {
    BuildNest();
    WriteNest(NestPath());
    return true;
  }();
  benchmark::DoNotOptimize(built);
  double cp = 0, copy = 0, work = 0, floorRead = 0, floorWrite = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    SystemCopy(NestPath(), Folder() + "/CP.PLT");
    cp += Since(start);
    start = std::chrono::steady_clock::now();
    CopyNest();
    copy += Since(start);
    start = std::chrono::steady_clock::now();
    run();
    work += Since(start);
    if (floor) {
      start = std::chrono::steady_clock::now();
      FloorRead();
      floorRead += Since(start);
      start = std::chrono::steady_clock::now();
      FloorWrite();
      floorWrite += Since(start);
    }
  }
  if (floor) {
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_read_ms"] = 1e3 * floorRead / n;
    state.counters["floor_write_ms"] = 1e3 * floorWrite / n;
    // The plain code's read and write over cp's: the least x_cp that these records and a
    // durable save allow.
    state.counters["x_floor"] = (floorRead + floorWrite) / cp;
  }
  state.counters["x_cp"] = work / cp;
  state.counters["x_layer_copy"] = copy / cp;
  state.counters["work_ms"] = 1e3 * work / static_cast<double>(state.iterations());
  state.counters["cp_ms"] = 1e3 * cp / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(NestPath())));
}

void BM_ReadNest(benchmark::State& state) {
  Measure(state, [] { ReadNest(NestPath()); });
}

void BM_WriteNest(benchmark::State& state) {
  Measure(state, [] { WriteNest(Folder() + "/OUT.PLT"); });
}

void BM_ReadAndWriteNest(benchmark::State& state) {
  Measure(
      state,
      [] {
        ReadNest(NestPath());
        WriteNest(Folder() + "/OUT.PLT");
      },
      true);
}

} // namespace

BENCHMARK(BM_ReadNest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndWriteNest)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The progress window is part of what a read and a write cost.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  KillPanelList(NestList);
  KillPanelList(floorNest);
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  return 0;
}
