#pragma once
// What the benchmarks of code that can show a form start with: Qt's offscreen platform, every
// form and message box answered Cancel at once (a search that reports its residue must not
// wait for an answer), the default preferences; then the benchmarks the command line names.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/PrefData.h"
#include "platform/ui/Form.h"

namespace benchoffscreen {

// `setUp` runs after the preferences; 1 when an argument was not understood.
inline int Run(int argc, char** argv, void (*setUp)() = nullptr) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::SetModalHook([](platform::Form&) { return platform::mrCancel; });
  DefaultPrefs();
  if (setUp) setUp();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace benchoffscreen
