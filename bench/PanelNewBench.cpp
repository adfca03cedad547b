// Panel > New on the default mainsail in the sail program as its main starts it: the layout
// chooser (cross-cut), the turnovers, the cross-cut and twist-seam dialogs each answered by
// a click on its OK, timed from the last OK to the painted panels (finish line: one 60 Hz
// frame, 16.7 ms); beside it, in the same run, the layout build alone with every dialog
// answered OK unchanged. The build's message boxes are answered at once, unmeasured. Each
// figure carries the peak resident memory of the run.
#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/AcceptAllDialogs.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "platform/ui/Form.h"
#include "programs/quintar/Quintar.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "layout/LayoutForms.h"
#include "panels/NestFileDialogForm.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point LastOk;
long Messages = 0;

// The user: OK on every form as it comes (the chooser's cross-cut pressed first), No to a
// question, Cancel to a note.
int Answer(platform::Form& f) {
  const std::string text = f.MessageText();
  if (!text.empty()) {
    ++Messages;
    return text.find('?') != std::string::npos ? platform::mrNo : platform::mrCancel;
  }
  if (dynamic_cast<TNestFileDialog*>(&f)) return platform::mrCancel;
  if (auto* chooser = dynamic_cast<TPanelSelDia*>(&f)) chooser->Press(LayoutButtonOf(1));
  for (QPushButton* b : f.findChildren<QPushButton*>())
    if (b->isEnabled() && b->text().compare("OK", Qt::CaseInsensitive) == 0) {
      b->click();
      break;
    }
  const int result = f.ModalResult() == platform::mrNone ? platform::mrOk : f.ModalResult();
  LastOk = Clock::now();
  return result;
}

void ReportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
}

int CountPanels() {
  int n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++n;
  return n;
}

void BM_PanelNew(benchmark::State& state) {
  TviewScreen& w = viewScreen();
  double seconds = 0;
  for (auto _ : state) {
    w.Click("New1");
    w.client->repaint();
    const std::chrono::duration<double> d = Clock::now() - LastOk;
    state.SetIterationTime(d.count());
    seconds += d.count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["panels"] = CountPanels();
  state.counters["ms"] = seconds / n * 1e3;
  state.counters["frames"] = seconds / n / (1.0 / 60);
  state.counters["messages"] = Messages / n;
  Messages = 0;
  ReportPeak(state);
}
BENCHMARK(BM_PanelNew)->UseManualTime()->Unit(benchmark::kMillisecond);

using benchdialogs::AcceptAll;

void BM_LayoutBuildAlone(benchmark::State& state) {
  AcceptAll accept;
  LayoutDialogs* forms = InstallLayoutDialogs(&accept);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    BuildPanelLayout(1);
    const std::chrono::duration<double> d = Clock::now() - start;
    state.SetIterationTime(d.count());
    seconds += d.count();
  }
  InstallLayoutDialogs(forms);
  const double n = static_cast<double>(state.iterations());
  state.counters["panels"] = CountPanels();
  state.counters["ms"] = seconds / n * 1e3;
  state.counters["messages"] = Messages / n;
  Messages = 0;
  ReportPeak(state);
}
BENCHMARK(BM_LayoutBuildAlone)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The program's settings files in a folder of the run's own.
  char folder[] = "/tmp/panelnew-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) return 1;
  SetFloatingPointControl();
  QApplication app(argc, argv);
  platform::SetModalHook(Answer, true);
  // The first start (its Open dialog cancelled), then File > New >
  // Mainsail: the default mainsail.
  QuintarStartup({});
  viewScreen().show();
  QApplication::processEvents();
  viewScreen().Click("Mainsail1");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
