// The main of every test executable: Qt on the offscreen platform, the modal driver in
// place, a fixed screen, so that forms can be opened and answered without a display; the
// program-wide records registered with the guard are put back after every test.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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
} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  uitest::InstallModalDriver();
  ::testing::UnitTest::GetInstance()->listeners().Append(new DriverReset);
  int rc = RUN_ALL_TESTS();
  return rc != 0 || unusedAnswers ? 1 : 0;
}
