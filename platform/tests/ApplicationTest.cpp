#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>

#include <unistd.h>

#include "platform/ui/Application.h"

// SIGTERM ends a program from its message loop, never inside the signal handler, where a
// settings file being written would be cut short; and it ends it without waiting for anyone.
TEST(Termination, ASigtermEndsTheProgramOnceItsLoopTakesItUp) {
  int ended = -1;
  platform::InstallTerminationHandler([&ended](int code) { ended = code; });
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ended = -1;
    std::raise(SIGTERM);
    EXPECT_EQ(-1, ended); // the handler only tells the loop
    for (int i = 0; i < 200 && ended < 0; ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(128 + SIGTERM, ended);
    // The system's own end for a stuck loop is called off once the loop has answered.
    EXPECT_EQ(0u, alarm(0));
  }
  platform::InstallTerminationHandler([](int) {});
  std::signal(SIGTERM, SIG_DFL);
}
