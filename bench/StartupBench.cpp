// The programs' start in a fresh process, from the spawn to the first painted main window:
// the sail program's, and its Open of a mainsail with a cross-cut layout (the sail given as
// the argument, then the layout opened) to the painted 3-D view, and the spinnaker
// program's on its default spinnaker, each against the cutting program's own start to its
// first painted window in the same run (finish line: at most 2 times). The processes run under an X
// server of their own (Xvfb, OpenGL through Mesa); without one they run offscreen in 2-D and say
// so. Every modal show is answered at once (Cancel, or No to a question), as by a user who does
// nothing but dismiss. Each figure carries the child's peak resident memory.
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
#include "programs/quintar/Quintar.h"
#include "programs/tolvenrand/Tolvenrand.h"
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
    TolvenrandStartup({});
    window = &korvidForm();
  } else if (mode == "corvell") {
    // The spinnaker program on its default spinnaker (its first Open cancelled).
    CorvellStartup({});
    window = &viewScreen();
  } else {
    const bool open = mode == "quintar-open";
    QuintarStartup(open ? std::vector<std::string>{folder + "/BENCH.MAN"}
                        : std::vector<std::string>{});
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

// An X server of the bench's own, on the first free display from :90.
void StartXServer() {
  if (access("/usr/bin/Xvfb", X_OK) != 0) return;
  for (int display = 90; display < 100; ++display) {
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
    for (int k = 0; k < 100 && access(socket.c_str(), F_OK) != 0; ++k)
      usleep(50000);
    Env.xvfb = pid;
    Env.gl = true;
    Env.env.push_back("DISPLAY=" + name);
    Env.env.push_back("QT_QPA_PLATFORM=xcb");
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
  StartXServer();
  if (!Env.gl) Env.env.push_back("QT_QPA_PLATFORM=offscreen");
  if (chdir(Env.folder.c_str()) != 0) return;
  double s = 0;
  long kb = 0;
  // The settings files of both programs, written by their first starts, and the sail.
  SpawnChild("tolvenrand", s, kb);
  SpawnChild("quintar", s, kb);
  SpawnChild("corvell", s, kb);
  if (!SpawnChild("prepare", s, kb)) std::fprintf(stderr, "the bench's sail was not made\n");
}

void BM_Start(benchmark::State& state, const std::string& mode) {
  double total = 0;
  long peak = 0;
  for (auto _ : state) {
    double seconds = 0;
    long kb = 0;
    if (!SpawnChild(mode, seconds, kb)) {
      state.SkipWithError("the program did not paint");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    peak = std::max(peak, kb);
  }
  state.counters["ms"] = total * 1e3 / static_cast<double>(state.iterations());
  state.counters["peak_MB"] = peak / 1024.0;
  state.counters["gl"] = Env.gl ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--child=", 8) == 0)
    return RunChild(argv[1] + 8, argc, argv);
  Prepare();
  const int runs = std::getenv("LOFT_BENCH_QUICK") ? 1 : 5;
  for (const char* mode : {"tolvenrand", "quintar", "quintar-open", "corvell"})
    benchmark::RegisterBenchmark((std::string("BM_StartToPaint/") + mode).c_str(),
                                 [m = std::string(mode)](benchmark::State& s) { BM_Start(s, m); })
        ->UseManualTime()
        ->Iterations(runs)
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
