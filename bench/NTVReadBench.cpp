// Importing an NTV file of 200, 2,000 and 20,000 panels (outline polylines, splines, lines,
// circles, arcs and texts, about 2.5 KB a panel) against reading the same file in the same
// run: its bytes in blocks, and every line through the same text file layer. The baseline
// is the block read: x_bytes, the import's time over it, should stay flat from size to size,
// so that the import grows with the file, and as low as the panels it makes allow; x_read,
// the time over the line reading, is shown for the text layer's own share.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportNTV.h"
#include "platform/files/RtlFile.h"
#include "platform/ui/Form.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    auto dir = std::filesystem::temp_directory_path() / "ntv-read-bench";
    std::filesystem::create_directories(dir);
    return dir.string();
  }();
  return folder;
}

std::string FilePath(int panels) {
  return Folder() + "/NEST" + std::to_string(panels) + ".NTV";
}

std::string Pt(double x, double y) {
  char s[64];
  std::snprintf(s, sizeof s, "(%.4f,%.4f)", x, y);
  return s;
}

// A cloth of a sail, with seam lines, a ring, a reef arc and its label.
void WriteFile(int panels) {
  std::ofstream out(FilePath(panels), std::ios::binary);
  for (int i = 0; i < panels; ++i) {
    const double length = 60 + (i % 40) * 3;
    out << "1A 4 P" << (1000 + i) % 10000 << " " << Pt(i * 100.0, 0) << "\r\n";
    // Down the luff and along the foot as one outline polyline, back up the leech as an
    // outline spline: an anticlockwise outline that closes.
    out << "1A P 1 R\r\nP 60";
    for (int k = 0; k < 60; ++k) {
      double u = (k - 29) / 30.0;
      out << (k % 6 == 0 ? "\r\n" : " ")
          << (k < 30 ? Pt(0, 30 * (1 - k / 29.0)) : Pt(length * u, 0.3 * std::sin(3.14159 * u)));
    }
    out << " 0 0\r\n";
    out << "1A S 1 R\r\nS 120";
    for (int k = 0; k < 120; ++k) {
      double t = k / 119.0;
      out << (k % 6 == 0 ? "\r\n" : " ")
          << Pt(length * (1 - t), 30 * t + 1.5 * std::sin(3.14159 * t));
    }
    out << " 0 0\r\n";
    for (int k = 1; k <= 3; ++k)
      out << "1A L 0 P\r\nL " << Pt(5, 7.0 * k) << " " << Pt(length - 20, 7.0 * k) << "\r\n";
    out << "1A C 0 C\r\nC " << Pt(10, 10) << " 0.5\r\n";
    out << "1A A 0 P\r\nA " << Pt(20, 12) << " 3 10 170\r\n";
    out << "1A T 0 P\r\nT 6 CLOTH" << i % 10 << " " << Pt(15, 5) << " 0.8 0 0\r\n";
    out << "0\r\n";
  }
}

void ReadAllLines(const std::string& path) {
  ResetFileChecked(path, true);
  static char buffer[LongLineLength];
  int length = 0;
  int64_t bytes = 0;
  do {
    TxReadNextNonBlankLine(length, buffer);
    bytes += length;
  } while (length > 0);
  benchmark::DoNotOptimize(bytes);
  CloseTxtFile();
}

// The file's bytes in 64 KB blocks, as a plain copy reads them.
void ReadAllBytes(const std::string& path) {
  platform::RtlFile file(platform::RtlFile::Kind::Binary);
  file.Assign(path);
  file.Reset(platform::RtlFile::Access::ReadOnly);
  static char buffer[65536];
  int64_t bytes = 0;
  for (size_t n = 1; n > 0;) {
    n = file.BlockRead(buffer, sizeof buffer);
    bytes += static_cast<int64_t>(n);
  }
  platform::IOResult();
  file.Close();
  benchmark::DoNotOptimize(bytes);
}

void ImportFile(const std::string& path) {
  ResetFileChecked(path, true);
  ImportNTV(ImportRequest{path, ".NTV", false});
  CloseTxtFile();
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration reads the bytes and the lines and then imports, so that all three meet
// the same load of the machine. The panels of the iteration before are freed outside the
// times. The file is imported once before, so that the first touch of the memory its
// panels take is not part of the times.
void BM_ReadNTV(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string path = FilePath(count);
  if (!std::filesystem::exists(path)) WriteFile(count);
  ImportFile(path);
  double read = 0;
  double raw = 0;
  double import = 0;
  for (auto _ : state) {
    KillPanelList(NestList);
    auto start = std::chrono::steady_clock::now();
    ReadAllBytes(path);
    raw += Since(start);
    start = std::chrono::steady_clock::now();
    ReadAllLines(path);
    read += Since(start);
    start = std::chrono::steady_clock::now();
    ImportFile(path);
    import += Since(start);
  }
  int panels = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    ++panels;
  state.counters["panels"] = panels;
  state.counters["x_read"] = import / read;
  state.counters["x_bytes"] = import / raw;
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
  KillPanelList(NestList);
}

} // namespace

// A quick run (the test script's once-through) leaves out the largest file.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int panels : {200, 2000, 20000})
    if (panels < 20000 || !std::getenv("LOFT_BENCH_QUICK")) b->Arg(panels);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadNTV)->Apply(Sizes);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // The question about origins is answered No, every other box OK.
  platform::SetModalHook([](platform::Form&) { return platform::mrNo; });
  DefaultPrefs();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  KillPanelList(NestList);
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  return 0;
}
