// The main of every test executable: Qt on the offscreen platform, the modal driver in
// place, a fixed screen, so that forms can be opened and answered without a display; the
// program-wide records registered with the guard are put back after every test. A passing
// run prints only what its reader needs: the offscreen platform's notes that it has no
// window manager are dropped, and Qt gets a runtime folder of its own when none is set.
#include <QApplication>
#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/GlobalGuard.h"
#include "platform/testing/ModalDriver.h"

namespace {
bool unusedAnswers = false;

class DriverReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    uitest::SnapshotGlobalRecords();
    uitest::ResetModalDriver();
    platform::SetWorkAreaForTest({0, 0, 1600, 1000});
    platform::SetMousePosForTest({800, 500});
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (uitest::PendingAnswers() != 0) {
      fprintf(stderr, "FAILED: %s.%s left %zu queued answer(s) unused\n", info.test_suite_name(),
              info.name(), uitest::PendingAnswers());
      unusedAnswers = true;
    }
    platform::SetIdleHandler({});
    uitest::RestoreGlobalRecords();
  }
};
QtMessageHandler qtHandler = nullptr;

// What the offscreen platform says each time a form is shown or raised: that it has no window
// manager to pass the request to. True of every test, so it tells the reader nothing.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith("This plugin does not support ")) return;
  if (qtHandler) qtHandler(type, context, text);
}

// Qt wants a private runtime folder; without one it warns and picks a shared one in /tmp.
std::string OwnRuntimeFolder() {
  if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return {};
  std::string folder = (std::filesystem::temp_directory_path() / "loft-runtime-XXXXXX").string();
  if (!mkdtemp(folder.data())) return {};
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  return folder;
}
} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string runtime = OwnRuntimeFolder();
  qtHandler = qInstallMessageHandler(QuietHandler);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  uitest::InstallModalDriver();
  ::testing::UnitTest::GetInstance()->listeners().Append(new DriverReset);
  int rc = RUN_ALL_TESTS();
  if (!runtime.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
  }
  return rc != 0 || unusedAnswers ? 1 : 0;
}
