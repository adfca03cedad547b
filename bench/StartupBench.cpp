// The programs' start in a fresh process, from the spawn to the first painted main window,
// each on its sample (samples/): the cutting program on its nest, the sail program on its
// mainsail, the spinnaker, dorava and tent programs on theirs, and the sail program's Open of
// a mainsail with a cross-cut layout (the sail given as the argument, then the layout opened)
// to the painted 3-D view. The programs run in rounds, one start of each a round in turn
// (each round starting one further along), so that the machine's load falls on all alike;
// each is given as the ratio of its median to the cutting program's in the same run (finish
// line: at most 1.5 times). The processes run under an X server of the bench's own (Xvfb,
// OpenGL through Mesa) on the first display number free from :9100 to :9199, which the bench
// prints; without one they run offscreen in 2-D and say so. Every modal show is answered at
// once (Cancel, or No to a question), as by a user who does nothing but dismiss. Each figure
// carries the child's peak resident memory.
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/AcceptAllDialogs.h"
#include "core/PrefFiles.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/DesignWindowForm.h"
#include "design/GLViewForm.h"
#include "layout/LayoutBuild.h"
#include "nesting/korvidScreenForm.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "programs/corvell/Corvell.h"
#include "programs/dorava/Dorava.h"
#include "programs/quintar/Quintar.h"
#include "programs/tolvenrand/Tolvenrand.h"
#include "programs/zera/Zera.h"
#include "sail/SailModel.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// ---- The child: one program started as its main starts it.

using benchdialogs::AcceptAll;

void DismissEveryModal() {
  platform::SetModalHook([](platform::Form& f) {
    return f.MessageText().find('?') != std::string::npos ? platform::mrNo : platform::mrCancel;
  });
}

// Reports once the first paint of a widget of `window` has been handled, then ends.
class FirstPaint : public QObject {
public:
  explicit FirstPaint(QWidget* target) : target_(target) {}
  bool armed = true;
  std::function<void()> then;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (armed && event->type() == QEvent::Paint && watched->isWidgetType() &&
        (watched == target_ || target_->isAncestorOf(static_cast<QWidget*>(watched)))) {
      armed = false;
      QTimer::singleShot(0, [this] { then(); });
    }
    return false;
  }

private:
  QWidget* target_;
};

[[noreturn]] void Report() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("painted %ld\n", usage.ru_maxrss);
  std::fflush(stdout);
  _exit(0);
}

int RunChild(const std::string& mode, int argc, char** argv) {
  SetFloatingPointControl();
  platform::Application app(argc, argv);
  DismissEveryModal();
  // Over the forms the start-up installs.
  AcceptAll accept;
  const std::string folder = std::filesystem::current_path().string();
  if (mode == "prepare") {
    // The sail and its layout, written by the program's own commands.
    QuintarStartup({});
    InstallLayoutDialogs(&accept);
    viewScreen().show();
    NewSailCommand(".MAN");
    SailFileName = folder + "/BENCH.MAN";
    NewLayoutCommand();
    DocPathSlot(11).set(folder + "/BENCH.CNF");
    const bool ok = SaveSailFile() && SaveLayoutFile() && PanelLayoutHasPanels();
    _exit(ok ? 0 : 1);
  }
  QWidget* window = nullptr;
  FirstPaint paint(nullptr);
  if (mode == "tolvenrand") {
    TolvenrandStartup({folder + "/mainsail-nest.PLT"});
    window = &korvidForm();
  } else if (mode == "corvell") {
    CorvellStartup({folder + "/spinnaker.SPN"});
    window = &viewScreen();
  } else if (mode == "dorava") {
    DoravaStartup({folder + "/hypar.PGD"});
    window = &viewScreen();
  } else if (mode == "zera") {
    ZeraStartup({folder + "/tent.TNT"});
    window = &viewScreen();
  } else {
    const bool open = mode == "quintar-open";
    QuintarStartup({folder + (open ? "/BENCH.MAN" : "/mainsail.MAN")});
    InstallLayoutDialogs(&accept);
    window = &viewScreen();
    if (open) DesignView.renderMode = true;
  }
  FirstPaint* filter = new FirstPaint(window);
  filter->then = [mode, folder, filter] {
    if (mode != "quintar-open") Report();
    // The layout opened and built, then its 3-D view painted.
    // Replacing `then` ends this closure: what it still needs is taken out first.
    const std::string layout = folder + "/BENCH.CNF";
    filter->armed = true;
    filter->then = [] { Report(); };
    OpenLayoutFile(layout);
    if (!DesignView.renderMode) {
      // No OpenGL: the 2-D repaint of the developed panels stands for it.
      viewScreen().client->update();
    } else {
      viewScreen().glView->update();
    }
  };
  app.installEventFilter(filter);
  window->show();
  return app.exec();
}

// ---- The parent.

std::string SelfPath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

struct Environment {
  std::string folder;
  std::vector<std::string> env;
  pid_t xvfb = 0;
  bool gl = false;
};
Environment Env;

// Spawns the child in the bench's data folder; the seconds to its report and its peak.
bool SpawnChild(const std::string& mode, double& seconds, long& peakKB) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string self = SelfPath();
  const std::string flag = "--child=" + mode;
  char* args[] = {const_cast<char*>(self.c_str()), const_cast<char*>(flag.c_str()), nullptr};
  std::vector<char*> envp;
  for (std::string& e : Env.env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, args, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  std::string out;
  char buffer[256];
  ssize_t n;
  while (out.find('\n') == std::string::npos && (n = read(fds[0], buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<size_t>(n));
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  peakKB = 0;
  if (out.rfind("painted ", 0) != 0)
    return mode == "prepare" && WIFEXITED(status) && !WEXITSTATUS(status);
  peakKB = std::atol(out.c_str() + 8);
  return true;
}

// An X server of the bench's own, on the first display number from :9100 to :9199 whose
// server starts (the tests take theirs below); the number is printed.
void StartXServer() {
  if (access("/usr/bin/Xvfb", X_OK) != 0) return;
  for (int display = 9100; display < 9200; ++display) {
    const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
    if (access(lock.c_str(), F_OK) == 0) continue;
    const std::string name = ":" + std::to_string(display);
    char* args[] = {const_cast<char*>("Xvfb"),         const_cast<char*>(name.c_str()),
                    const_cast<char*>("-screen"),      const_cast<char*>("0"),
                    const_cast<char*>("1280x1024x24"), const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"),          nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid, "/usr/bin/Xvfb", &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    bool up = false;
    for (int k = 0; k < 100 && !up; ++k) {
      up = access(socket.c_str(), F_OK) == 0;
      if (!up) usleep(50000);
      // A server that lost the number to another one ends: the next number is tried.
      if (!up && waitpid(pid, nullptr, WNOHANG) == pid) break;
    }
    if (!up) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      continue;
    }
    Env.xvfb = pid;
    Env.gl = true;
    Env.env.push_back("DISPLAY=" + name);
    Env.env.push_back("QT_QPA_PLATFORM=xcb");
    std::printf("X display %s (Xvfb, from the bench's numbers :9100 to :9199)\n", name.c_str());
    return;
  }
}

void Prepare() {
  Env.folder =
      (std::filesystem::temp_directory_path() / ("startup-bench-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(Env.folder);
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    if (s.rfind("DISPLAY=", 0) == 0 || s.rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
    Env.env.push_back(s);
  }
  // The programs' data folder: the fixed folder option off, so the folder of the start holds
  // the settings.
  Env.env.push_back("HOME=" + Env.folder);
  std::filesystem::create_directories(Env.folder + "/run");
  chmod((Env.folder + "/run").c_str(), 0700);
  Env.env.push_back("XDG_RUNTIME_DIR=" + Env.folder + "/run");
  std::filesystem::create_directories(Env.folder + "/.config/quintarw");
  std::FILE* option = std::fopen((Env.folder + "/.config/quintarw/fixed-data-folder").c_str(), "w");
  if (option) {
    std::fputs("0", option);
    std::fclose(option);
  }
  // The samples, copied: the programs may write beside what they open.
  for (const char* sample :
       {"mainsail-nest.PLT", "mainsail.MAN", "spinnaker.SPN", "hypar.PGD", "tent.TNT"})
    std::filesystem::copy_file(std::string(LOFT_SOURCE_DIR) + "/samples/" + sample,
                               Env.folder + "/" + sample,
                               std::filesystem::copy_options::overwrite_existing);
  StartXServer();
  if (!Env.gl) {
    Env.env.push_back("QT_QPA_PLATFORM=offscreen");
    std::printf("no X server: the programs run offscreen, in 2-D\n");
  }
  if (chdir(Env.folder.c_str()) != 0) return;
  double s = 0;
  long kb = 0;
  // The settings files of the programs, written by their first starts, and the sail.
  for (const char* mode : {"tolvenrand", "quintar", "corvell", "dorava", "zera"})
    SpawnChild(mode, s, kb);
  if (!SpawnChild("prepare", s, kb)) std::fprintf(stderr, "the bench's sail was not made\n");
}

// The cutting program first: the others are given as ratios to it.
const char* const Modes[] = {"tolvenrand", "quintar", "corvell", "dorava", "zera", "quintar-open"};
constexpr size_t ModeCount = sizeof Modes / sizeof Modes[0];

struct Starts {
  std::vector<double> seconds;
  long peakKB = 0;
  bool failed = false;
};
Starts Measured[ModeCount];

// `rounds` rounds of one start of every program, round k beginning with the k-th.
void RunRounds(int rounds) {
  for (int k = 0; k < rounds; ++k)
    for (size_t i = 0; i < ModeCount; ++i) {
      const size_t m = (static_cast<size_t>(k) + i) % ModeCount;
      double seconds = 0;
      long kb = 0;
      if (!SpawnChild(Modes[m], seconds, kb)) {
        Measured[m].failed = true;
        continue;
      }
      Measured[m].seconds.push_back(seconds);
      Measured[m].peakKB = std::max(Measured[m].peakKB, kb);
    }
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Gives the starts measured in the rounds: one iteration for each.
void BM_Start(benchmark::State& state, size_t m) {
  const Starts& s = Measured[m];
  if (s.failed || s.seconds.empty()) {
    state.SkipWithError("the program did not paint");
    return;
  }
  size_t k = 0;
  for (auto _ : state)
    state.SetIterationTime(s.seconds[k++ % s.seconds.size()]);
  const double median = Median(s.seconds);
  const double cutting = Median(Measured[0].seconds);
  state.counters["median_ms"] = median * 1e3;
  state.counters["vs_tolvenrand"] = cutting > 0 ? median / cutting : 0;
  state.counters["peak_MB"] = static_cast<double>(s.peakKB) / 1024.0;
  state.counters["gl"] = Env.gl ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--child=", 8) == 0)
    return RunChild(argv[1] + 8, argc, argv);
  Prepare();
  const int rounds = std::getenv("LOFT_BENCH_QUICK") ? 1 : 5;
  RunRounds(rounds);
  for (size_t m = 0; m < ModeCount; ++m)
    benchmark::RegisterBenchmark((std::string("BM_StartToPaint/") + Modes[m]).c_str(),
                                 [m](benchmark::State& s) { BM_Start(s, m); })
        ->UseManualTime()
        ->Iterations(
            static_cast<benchmark::IterationCount>(std::max<size_t>(Measured[m].seconds.size(), 1)))
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Env.xvfb > 0) {
    kill(Env.xvfb, SIGTERM);
    waitpid(Env.xvfb, nullptr, 0);
  }
  std::filesystem::remove_all(Env.folder);
  return 0;
}
