// HP-GL import throughput against reading the same file's bytes. A plot of many short pen
// moves (hatching, as fills and digitised outlines come) is written once per size; each run
// reads it from disk and parses it into curves, or imports it whole (with the ordering of
// the curves into a panel's contours). The baseline is the block read of the file (64 KB at
// a time, as a plain copy reads it): x_bytes, the parse's or import's time over it, should
// stay flat from size to size, so that the work grows with the plot, and as low as the
// curves it makes allow. x_chars is the time over a read of one character at a time (as a
// text reader takes them), some 20 to 30 times slower than the block read, shown for the
// text layer's own share.
// BM_ParsePlot and BM_ImportPlot time the two plain reads of the same file in the same
// iterations (outside their own timing) and report the ratios. Each run parses or imports
// once before it is timed, so that the larger plots are not measured by the first touch of
// the memory their curves take (some 400 bytes a stroke, 80 MB for the largest plot), which
// the first import of a process pays; that first time is shown as first_ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportHPGL.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/Separate.h"
#include "platform/files/RtlFile.h"
#include "platform/ui/Form.h"

namespace {

// Hatching of `lines` strokes, each of a few points, over several pens and sections.
std::string WritePlot(int lines) {
  std::string path = (std::filesystem::temp_directory_path() / "hpgl_bench.IGL").string();
  std::ofstream out(path, std::ios::binary);
  out << "IN;SP1;PU0,0;PD40000,0,40000,40000,0,40000,0,0;\n";
  for (int i = 0; i < lines; ++i) {
    int y = 20 + (i * 37) % 39960;
    if (i % 5000 == 0) out << "SP" << 1 + (i / 5000) % 6 << ";";
    out << "PU" << 100 + i % 97 << "," << y << ";PD" << 20000 << "," << y + 3 << "," << 39900 << ","
        << y << ";\n";
  }
  return path;
}

void ReadBytes(const std::string& path, std::string& text) {
  ResetFileChecked(path, true);
  text.clear();
  char buffer[65536];
  size_t n;
  while ((n = TxtFile.BlockRead(buffer, sizeof buffer)) > 0)
    text.append(buffer, n);
  platform::IOResult();
  CloseTxtFile();
}

// The bytes one character at a time through the text file, as a text reader takes them.
unsigned ReadChars(const std::string& path) {
  ResetFileChecked(path, true);
  unsigned sum = 0;
  while (!TxtFile.Eof())
    sum += static_cast<unsigned char>(TxtFile.ReadChar());
  CloseTxtFile();
  return sum;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The plain reads of the file timed beside the measured work, with the timing paused.
struct PlainReads {
  double work = 0;
  double bytes = 0;
  double chars = 0;
  std::string text;
  void Measure(benchmark::State& state, const std::string& path) {
    state.PauseTiming();
    auto start = std::chrono::steady_clock::now();
    ReadBytes(path, text);
    bytes += Since(start);
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReadChars(path));
    chars += Since(start);
    state.ResumeTiming();
  }
  void Report(benchmark::State& state) const {
    state.counters["x_chars"] = work / chars;
    state.counters["x_bytes"] = work / bytes;
  }
};

void BM_ReadPlotBytes(benchmark::State& state) {
  std::string path = WritePlot(static_cast<int>(state.range(0)));
  std::string text;
  for (auto _ : state) {
    ReadBytes(path, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ReadPlotChars(benchmark::State& state) {
  std::string path = WritePlot(static_cast<int>(state.range(0)));
  size_t bytes = std::filesystem::file_size(path);
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadChars(path));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_ParsePlot(benchmark::State& state) {
  std::string path = WritePlot(static_cast<int>(state.range(0)));
  HPSettings = HPImportSettings{};
  std::string text;
  PlainReads plain;
  auto parse = [&] {
    auto start = std::chrono::steady_clock::now();
    ReadBytes(path, text);
    ResetImportWork();
    BeginHPGLText(text);
    int section = 0;
    ReadHPGLCurves(section);
    benchmark::DoNotOptimize(ImportCurves);
    ResetImportWork();
    return Since(start);
  };
  state.counters["first_ms"] = parse() * 1000;
  for (auto _ : state) {
    plain.work += parse();
    plain.Measure(state, path);
  }
  plain.Report(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ImportPlot(benchmark::State& state) {
  std::string path = WritePlot(static_cast<int>(state.range(0)));
  HPSettings = HPImportSettings{};
  size_t bytes = std::filesystem::file_size(path);
  PlainReads plain;
  auto import = [&] {
    auto start = std::chrono::steady_clock::now();
    ResetFileChecked(path, true);
    ImportHPGL(ImportRequest{path, ".IGL", false});
    CloseTxtFile();
    return Since(start);
  };
  state.counters["first_ms"] = import() * 1000;
  KillPanelList(NestList);
  for (auto _ : state) {
    plain.work += import();
    state.PauseTiming();
    KillPanelList(NestList);
    state.ResumeTiming();
    plain.Measure(state, path);
  }
  plain.Report(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

} // namespace

// A quick run (the test script's once-through) leaves out the largest plot.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int lines : {2000, 20000, 200000})
    if (lines < 200000 || !std::getenv("LOFT_BENCH_QUICK")) b->Arg(lines);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadPlotBytes)->Apply(Sizes);
BENCHMARK(BM_ReadPlotChars)->Apply(Sizes);
BENCHMARK(BM_ParsePlot)->Apply(Sizes);
BENCHMARK(BM_ImportPlot)->Apply(Sizes);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Messages of the import are answered at once.
  platform::SetModalHook([](platform::Form&) { return platform::mrOk; });
  DefaultPrefs();
  // The import is measured without its settings dialog and reading window.
  HPPrefDialog = nullptr;
  HPReadingWindow = nullptr;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
