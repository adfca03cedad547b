#pragma once
// The board simulator as a loft runs it by hand: the boardsim program in a process of its
// own, reached through the port table. Its first line of output is the pseudo-terminal's
// path; its notes on the sessions (for a person at the terminal) are left out.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace sim {

class BoardSimProgram {
public:
  // `program` is the boardsim executable; `link` (optional) the path of its --link.
  BoardSimProgram(const char* program, const char* family, const char* link = nullptr) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(family),
                    const_cast<char*>(link ? "--link" : nullptr), const_cast<char*>(link), nullptr};
    if (posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // A board answers within its protocol's windows (50 ms for a serial board's reply) however
    // busy the PC is; the simulator standing in for it has the scheduler's preference where
    // the system grants it, and runs as it is where it does not.
    if (pid_ > 0) setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), -10);
    close(out[1]);
    output_ = fdopen(out[0], "r");
    char line[256] = {};
    if (output_ && fgets(line, sizeof line, output_)) path_ = line;
    while (!path_.empty() && path_.back() == '\n')
      path_.pop_back();
  }
  ~BoardSimProgram() {
    if (pid_ > 0 && exitCode_ < 0) Interrupt();
    if (output_) fclose(output_);
  }
  BoardSimProgram(const BoardSimProgram&) = delete;
  BoardSimProgram& operator=(const BoardSimProgram&) = delete;

  const std::string& SlavePath() const { return path_; }
  // Neither interrupted nor killed yet.
  bool Running() const { return pid_ > 0 && exitCode_ < 0; }
  // Interrupts the program as Ctrl-C does; its exit code.
  int Interrupt() {
    if (pid_ <= 0 || exitCode_ >= 0) return exitCode_;
    kill(pid_, SIGINT);
    // It prints every byte of its sessions as it ends: read away, so that a long job's
    // transcript cannot fill the pipe and hold it up.
    char chunk[4096];
    while (output_ && fread(chunk, 1, sizeof chunk, output_) > 0)
      continue;
    int status = 0;
    waitpid(pid_, &status, 0);
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return exitCode_;
  }

  // Ends the program at once, as a cable pulled or a board switched off: its link is left
  // behind, as a run that did not end well leaves it.
  void Kill() {
    if (pid_ <= 0 || exitCode_ >= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exitCode_ = 128 + SIGKILL;
  }

private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  std::string path_;
  int exitCode_ = -1;
};

} // namespace sim
