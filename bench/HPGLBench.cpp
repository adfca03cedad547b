// HP-GL import throughput against reading the same file's bytes. A plot of many short pen
// moves (hatching, as fills and digitised outlines come) is written once; each run reads it
// from disk and parses it into curves, or imports it whole (with the ordering of the curves
// into a panel's contours). Read the ratios to the plain reads (in one block, and one
// character at a time as a text reader takes them): the parse should stay within ten times
// the character read, and the whole import should grow with the plot as the parse does.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "panels/ImportHPGL.h"
#include "panels/ImportRuns.h"
#include "panels/RWPanel.h"
#include "panels/Separate.h"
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

void BM_ReadPlotBytes(benchmark::State& state) {
  std::string path = WritePlot(static_cast<int>(state.range(0)));
  std::string text;
  for (auto _ : state) {
    ReadBytes(path, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The bytes one character at a time through the text file, as a text reader takes them.
void BM_ReadPlotChars(benchmark::State& state) {
  std::string path = WritePlot(static_cast<int>(state.range(0)));
  size_t bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    ResetFileChecked(path, true);
    unsigned sum = 0;
    while (!TxtFile.Eof())
      sum += static_cast<unsigned char>(TxtFile.ReadChar());
    CloseTxtFile();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_ParsePlot(benchmark::State& state) {
  std::string path = WritePlot(static_cast<int>(state.range(0)));
  HPSettings = HPImportSettings{};
  std::string text;
  for (auto _ : state) {
    ReadBytes(path, text);
    ResetImportWork();
    BeginHPGLText(text);
    int section = 0;
    ReadHPGLCurves(section);
    benchmark::DoNotOptimize(ImportCurves);
    ResetImportWork();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ImportPlot(benchmark::State& state) {
  std::string path = WritePlot(static_cast<int>(state.range(0)));
  HPSettings = HPImportSettings{};
  size_t bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    ResetFileChecked(path, true);
    ImportHPGL(ImportRequest{path, ".IGL", false});
    CloseTxtFile();
    state.PauseTiming();
    KillPanelList(NestList);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

} // namespace

BENCHMARK(BM_ReadPlotBytes)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlotChars)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePlot)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPlot)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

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
