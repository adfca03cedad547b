#pragma once
// The application object of every program: the message loop's default handling of errors
// that abandon a command (a failed file transfer, a real that cannot be stored): the
// command ends, its message is shown, and the program carries on.
#include <QApplication>

#include <exception>
#include <functional>
#include <string>

namespace platform {

// The programs' answer to SIGTERM (a logout, a shutdown, a `kill`): the program ends at once
// with the exit code 143, asking nothing and saving nothing. The signal is taken up by the main
// thread's message loop, so a settings file being written when it comes is written whole
// first; a main thread that does not come back to its loop within five seconds is ended by the
// system. Documents not saved stay as they were on disk.
class Application : public QApplication {
public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Installs the SIGTERM handling above (the Application does so itself). `end` replaces the
// process's end, for a test.
void InstallTerminationHandler(std::function<void(int)> end = {});

// Shows the message of an abandoned command; the programs route it to their message box.
using CommandErrorHandler = std::function<void(const std::string&)>;
CommandErrorHandler SetCommandErrorHandler(CommandErrorHandler handler);
void ReportCommandError(const std::exception& error);

} // namespace platform
