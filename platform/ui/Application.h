#pragma once
// The application object of every program: the message loop's default handling of errors
// that abandon a command (a failed file transfer, a real that cannot be stored): the
// command ends, its message is shown, and the program carries on.
#include <QApplication>

#include <exception>
#include <functional>
#include <string>

namespace platform {

class Application : public QApplication {
public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the message of an abandoned command; the programs route it to their message box.
using CommandErrorHandler = std::function<void(const std::string&)>;
CommandErrorHandler SetCommandErrorHandler(CommandErrorHandler handler);
void ReportCommandError(const std::exception& error);

} // namespace platform
