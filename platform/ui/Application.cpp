#include "platform/ui/Application.h"

#include <cstdio>

#include "platform/Errors.h"
#include "platform/files/RtlFile.h"

namespace platform {

namespace {
CommandErrorHandler& Handler() {
  static CommandErrorHandler handler;
  return handler;
}
} // namespace

CommandErrorHandler SetCommandErrorHandler(CommandErrorHandler handler) {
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
