#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/FirmwareImages.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "platform/testing/ModalDriver.h"

extern char** environ;

namespace {

constexpr int SimCom = 14;

// The board simulator as a loft would run it by hand: its own process, the program reaching
// it through the port table.
class BoardSimProgram {
public:
  explicit BoardSimProgram(const char* family, const char* link = nullptr) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Its notes on the sessions are for a person at the terminal.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(LOFT_BOARDSIM), const_cast<char*>(family),
                    const_cast<char*>(link ? "--link" : nullptr), const_cast<char*>(link), nullptr};
    if (posix_spawn(&pid_, LOFT_BOARDSIM, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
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
  const std::string& SlavePath() const { return path_; }
  // Interrupts the program as Ctrl-C does; its exit code.
  int Interrupt() {
    kill(pid_, SIGINT);
    int status = 0;
    waitpid(pid_, &status, 0);
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return exitCode_;
  }

private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  std::string path_;
  int exitCode_ = -1;
};

struct BoardSimByHand : ::testing::Test {
  // The program's own firmware, as the simulator program has it (not the tests' fixtures).
  FirmwareSource savedFirmware = SetFirmwareSource(nullptr);
  HomingSteps savedHoming =
      SetHomingSteps({[] { return true; }, [] { return true; }, [](double, double) {}});
  void SetUp() override {
    ComPortIndex.set(SimCom - 1);
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
    QuintarUSB.set(0);
    PrefRec[221] = 0;
  }
  void TearDown() override {
    CloseCommPort();
    SetComPortDevice(SimCom, "");
    SetJobStateWord(0);
    SetHomingSteps(savedHoming);
    SetFirmwareSource(savedFirmware);
  }
};

// Each family's simulator, started by hand, is connected to without a word of trouble; it
// stays up after a session and a quiet spell longer than its read time-out, and takes the
// next connection, until it is interrupted.
TEST_F(BoardSimByHand, EachFamilyConnectsAgainAfterAQuietSpellUntilInterrupted) {
  struct Case {
    const char* family;
    uint8_t type;
  } cases[] = {{"cutter", 17}, {"plexo", 19}, {"serial", 13}, {"adapter", 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    uitest::ResetModalDriver();
    MachineType.set(c.type);
    BoardSimProgram board(c.family);
    ASSERT_EQ(0u, board.SlavePath().rfind("/dev/", 0)) << board.SlavePath();
    SetComPortDevice(SimCom, board.SlavePath());
    for (int session = 0; session < 2; ++session) {
      SCOPED_TRACE(session);
      ASSERT_TRUE(PicOpen(false, 0, 0, 0));
      PicClosePlotter();
      EXPECT_TRUE(uitest::ShownMessages().empty())
          << ::testing::PrintToString(uitest::ShownMessages());
      // Longer than the simulator's two seconds of waiting for the PC (once is enough).
      if (session == 0 && c.type == 17)
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      // The serial board takes the PC's goodbye followed by a quiet line as the end of a
      // session; a person connects again only after a moment, and on a loaded machine a
      // connection at once can reach the board before it has seen the line fall quiet.
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(0, board.Interrupt());
  }
}

// Given a fixed path, the simulator makes it a link to its pseudo-terminal, so that the port
// table is written once: a link an earlier run left there is taken over, the program connects
// through the link, and the link is gone when the simulator ends.
TEST_F(BoardSimByHand, AFixedPathLinksToTheBoardWhileItRuns) {
  const std::string link = uitest::TestOutputDir() + "/boardsim-link";
  unlink(link.c_str());
  ASSERT_EQ(0, symlink("/dev/null", link.c_str())); // left by an earlier run
  MachineType.set(13);
  {
    BoardSimProgram board("serial", link.c_str());
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(board.SlavePath(), target);
    SetComPortDevice(SimCom, link);
    ASSERT_TRUE(PicOpen(false, 0, 0, 0));
    PicClosePlotter();
    EXPECT_TRUE(uitest::ShownMessages().empty())
        << ::testing::PrintToString(uitest::ShownMessages());
    EXPECT_EQ(0, board.Interrupt());
  }
  EXPECT_NE(0, access(link.c_str(), F_OK));
  // A path that is not a link is never replaced.
  {
    FILE* f = fopen(link.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    BoardSimProgram board("serial", link.c_str());
    EXPECT_EQ("", board.SlavePath());
  }
  char target[8];
  EXPECT_LT(readlink(link.c_str(), target, sizeof target), 0);
  unlink(link.c_str());
}

} // namespace
