#include "platform/testing/XvfbRerun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstdlib>

namespace uitest {

namespace {

std::string SelfPath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string CurrentTest() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

} // namespace

bool InXvfbChild(const char* childFlag) {
  return std::getenv(childFlag) != nullptr;
}

void RunUnderXvfb(const XvfbRerun& run) {
  const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed: no X server";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(run.childFlag, "1");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  // A run that repeats its tests through the environment repeats this parent already.
  env.remove("GTEST_REPEAT");
  const std::string filter = run.filter.empty() ? CurrentTest() : run.filter;
  // Test binaries run side by side each take a server number from their own range, so that
  // two of them never race for the same free number; a server that still fails to start
  // (its number taken between the check and the start) is tried once more on the next one.
  const int firstServer = 100 + static_cast<int>(getpid() % 900) * 10;
  QProcess child;
  std::string output;
  for (int attempt = 0; attempt < 3; ++attempt) {
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun, {"-a", "-n", QString::number(firstServer + attempt), "-s",
                          QString::fromStdString("-screen 0 " + run.screen),
                          QString::fromLocal8Bit(SelfPath().c_str()),
                          QString::fromStdString("--gtest_filter=" + filter)});
    ASSERT_TRUE(child.waitForStarted(10000));
    if (!child.waitForFinished(run.timeoutMs)) {
      child.kill();
      child.waitForFinished(10000);
      FAIL() << "the test under Xvfb did not finish in " << run.timeoutMs << " ms";
    }
    output = child.readAll().toStdString();
    if (output.find("Xvfb failed to start") == std::string::npos) break;
  }
  if (run.childMaySkip && child.exitCode() == 0 && output.find("[  SKIPPED ]") != std::string::npos)
    GTEST_SKIP() << output;
  EXPECT_EQ(QProcess::NormalExit, child.exitStatus()) << output;
  EXPECT_EQ(0, child.exitCode()) << output;
  EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test")) << output;
}

} // namespace uitest
