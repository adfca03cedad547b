// Planning and step encoding of a nest job for the controller boards: the encoder must keep
// ahead of the fastest board's link (1,020,000 baud, ten bits a byte). The counter
// "x_link_rate" is bytes encoded per second over the link's bytes per second.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>

#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/PicMotion.h"
#include "machine/boards/QelPic.h"
#include "machine/boards/StepCode.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"

namespace {

constexpr double LinkBytesPerSecond = 1020000.0 / 10;

int64_t encodedBytes = 0;
// FNV-1a over every encoded entry, so that a faster encoder can be shown to send the same job.
uint32_t streamDigest = 2166136261u;

// One panel: a 1,000 x 500 mm rectangle with one round corner and one internal line.
void Panel(double x0, double y0) {
  PicSendPoint({x0, y0}, 400);
  PicPenDown();
  PicSendPoint({x0 + 1000, y0}, 400);
  PicSendPoint({x0 + 1000, y0 + 450}, 400);
  PicSendArc({x0 + 950, y0 + 500}, {x0 + 950, y0 + 450}, 1, 400);
  PicSendPoint({x0, y0 + 500}, 400);
  PicSendPoint({x0, y0}, 400);
  PicPenUp();
  PicSendPoint({x0 + 100, y0 + 250}, 400);
  PicPenDown();
  PicSendPoint({x0 + 900, y0 + 250}, 400);
  PicPenUp();
}

void BM_PlanAndEncodeNestJob(benchmark::State& state) {
  const int panels = static_cast<int>(state.range(0));
  SetCurrentMachine(MachineKind::Plexo);
  ScreenOnlyFlag = 0;
  SetJobStateWord(0);
  PicPath = PicPathState{};
  PicPath.settings.board = PicBoard::Plexo;
  BuildPicAccelTable(PicPath, 600, 600);
  // Each block is counted and dropped as soon as it is closed, as the thread would send it.
  PicPath.send = [](PicPathState& st, std::vector<MotionSegment>& path) {
    sendlines(st, path);
    ForEachQueuedBlock([](const SendBlock& b) {
      encodedBytes += b.count;
      for (uint16_t e : b.entries)
        streamDigest = (streamDigest ^ e) * 16777619u;
    });
    FreeSendQueue();
    FreeDrawnSegmentQueue();
  };
  int64_t total = 0;
  for (auto _ : state) {
    encodedBytes = 0;
    streamDigest = 2166136261u;
    ClearStaging();
    ResetPicMotionState();
    PicSetPenLoc({0, 0});
    for (int i = 0; i < panels; ++i)
      Panel(1100.0 * (i % 10), 600.0 * (i / 10));
    total += encodedBytes;
    benchmark::DoNotOptimize(encodedBytes);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["bytes_per_job"] = static_cast<double>(encodedBytes);
  state.counters["stream_digest"] = static_cast<double>(streamDigest);
  state.counters["x_link_rate"] = benchmark::Counter(
      static_cast<double>(total) / LinkBytesPerSecond, benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
  ClearStaging();
  PicPath.send = nullptr;
}

int Panels() {
  return std::getenv("LOFT_BENCH_QUICK") ? 20 : 500;
}

} // namespace

BENCHMARK(BM_PlanAndEncodeNestJob)->Arg(Panels())->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
