/*
 * Turns SIGTERM into an event of the message loop: the signal handler writes a byte to a pipe and
 * starts an alarm, and a socket notifier reads the byte, cancels the alarm and runs the end.
 * Exceptions that escape an event's delivery are caught in notify and go to the installed error
 * handler, or to stderr when there is none. The end and the error handler are process-wide.
 */
#include "platform/ui/Application.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/files/RtlFile.h"

namespace platform {

namespace {
CommandErrorHandler& Handler() {
  static CommandErrorHandler handler;
  return handler;
}
int termPipe[2] = {-1, -1};

// Only what is safe in a signal handler: a byte for the message loop, and the system's own
// end for a main thread that never reads it.
void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(termPipe[1], &byte, 1);
  // SIGALRM ends the process only under its default action, so that is restored before the alarm
  // starts.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGALRM, &fallback, nullptr);
  alarm(5);
}

std::function<void(int)>& TerminationEnd() {
  static std::function<void(int)> end;
  return end;
}
} // namespace

void InstallTerminationHandler(std::function<void(int)> end) {
  TerminationEnd() = std::move(end);
  static QSocketNotifier* notifier = nullptr;
  // A later call replaces only the end; the pipe, once made, is kept.
  if (termPipe[0] < 0) {
    if (::pipe(termPipe) != 0) return;
    // Programs started by exec do not inherit the pipe, and a full pipe fails the handler's write
    // instead of blocking it.
    for (int fd : termPipe)
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(termPipe[1], F_SETFL, O_NONBLOCK);
  }
  if (!notifier) {
    notifier = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
      char byte = 0;
      [[maybe_unused]] const ssize_t n = ::read(termPipe[0], &byte, 1);
      alarm(0);
      if (TerminationEnd())
        TerminationEnd()(128 + SIGTERM);
      else
        std::_Exit(128 + SIGTERM);
    });
  }
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

CommandErrorHandler SetCommandErrorHandler(CommandErrorHandler handler) {
  // The old handler is handed back so that the caller can restore it.
  CommandErrorHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

void ReportCommandError(const std::exception& error) {
  if (Handler()) {
    Handler()(error.what());
  } else {
    std::fprintf(stderr, "%s\n", error.what());
  }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  IgnoreFileSizeSignal();
  InstallTerminationHandler();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const CommandError& e) {
    ReportCommandError(e);
  } catch (const std::bad_alloc&) {
    throw; // out of memory ends the program
  } catch (const std::exception& e) {
    ReportCommandError(e);
  }
  return false;
}

} // namespace platform
