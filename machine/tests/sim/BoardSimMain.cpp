// boardsim: runs one simulated board on a pseudo-terminal until interrupted, so that the
// programs can be tried without a machine. The slave's path is printed; point a COM port of
// the port table (COMPORTS.TXT in the data folder, "COM5=/dev/pts/7") at it. The board is
// set up as the job tests set it up (it identifies itself with the program's firmware, the
// PlexoCan board reports a scale of 40 steps per mm, every board answers the homing and the
// limit queries before a job, each homing with the steps the board counted since the one
// before), and after each session (the PC closed the port, or went quiet) it waits for the
// next one.
//
// `boardsim FAMILY --link PATH` also makes PATH a symbolic link to the slave, replacing a link
// left there by an earlier run, and removes it at the end: the port table then names PATH once
// for every run.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "machine/FirmwareImages.h"
#include "machine/link/UsbLink.h"
#include "machine/tests/sim/Boards.h"
#include "machine/tests/sim/CarrSim.h"

#include "platform/testing/WaitUntil.h"
#include "testing/FixtureBytes.h"

namespace {
volatile std::sig_atomic_t interrupted = 0;
void OnSignal(int) {
  interrupted = 1;
}

std::unique_ptr<sim::BoardSim> MakeBoard(const std::string& family) {
  if (family == "serial" || family == "serial14" || family == "serial16") {
    auto b = std::make_unique<sim::SerialBoardSim>(1);
    b->parseBlocks = true;
    // Boards 14 and 16 answer the stop-button query with 0 while it is not pressed.
    if (family != "serial") b->stopButtonIdle = 0;
    return b;
  }
  if (family == "cutter") {
    auto b = std::make_unique<sim::CutterSim>(1);
    b->connectFirst = true;
    b->imageSum = ImageSum(BoardFirmware(BoardImage::cutter), 609, 2688);
    return b;
  }
  if (family == "plexo") {
    auto b = std::make_unique<sim::PlexoSim>(1);
    b->connectFirst = true;
    b->altWords = {1};
    b->major = 1;
    b->minor = 2;
    b->imageSum = ImageSum(BoardFirmware(BoardImage::plexo), 1025, 3248);
    // The program homes the board before a job, as a first start leaves it set.
    b->answerDirect = true;
    return b;
  }
  if (family == "adapter") {
    auto b = std::make_unique<sim::AdapterSim>(1);
    b->plexoCanBoard = true;
    b->finalCount = -1;
    b->answerHoming = true;
    const std::vector<uint16_t> scale = testsupport::CanLongWords(40);
    std::copy(scale.begin(), scale.end(), b->calibration.begin());
    std::copy(scale.begin(), scale.end(), b->calibration.begin() + 3);
    return b;
  }
  if (family == "drives") return std::make_unique<sim::CarrSim>(1);
  return nullptr;
}

// The link of `--link`: a path that is already there and is not a link is left alone.
bool MakeLink(const std::string& link, const std::string& target) {
  char old[512];
  if (::readlink(link.c_str(), old, sizeof old) >= 0) {
    ::unlink(link.c_str());
  } else if (::access(link.c_str(), F_OK) == 0) {
    std::fprintf(stderr, "boardsim: %s is there and is not a link; left as it is\n", link.c_str());
    return false;
  }
  if (::symlink(target.c_str(), link.c_str()) == 0) return true;
  std::fprintf(stderr, "boardsim: cannot make the link %s: %s\n", link.c_str(),
               std::strerror(errno));
  return false;
}

void RemoveLink(const std::string& link, const std::string& target) {
  char now[512];
  const ssize_t n = ::readlink(link.c_str(), now, sizeof now - 1);
  if (n < 0) return;
  now[n] = 0;
  // Another run may have taken the path over meanwhile.
  if (target == now) ::unlink(link.c_str());
}
} // namespace

int main(int argc, char** argv) {
  std::string family = argc > 1 ? argv[1] : "";
  std::unique_ptr<sim::BoardSim> board = MakeBoard(family);
  std::string link;
  if (argc == 4 && std::strcmp(argv[2], "--link") == 0) link = argv[3];
  if (!board || (argc != 2 && link.empty())) {
    std::fprintf(
        stderr,
        "usage: boardsim serial|serial14|serial16|cutter|plexo|adapter|drives [--link PATH]\n");
    return 2;
  }
  if (!link.empty() && !MakeLink(link, board->SlavePath())) return 1;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("%s\n", board->SlavePath().c_str());
  std::fflush(stdout);
  int sessions = 0;
  while (!interrupted) {
    const uint64_t before = board->Moves();
    board->Start();
    while (!uitest::WaitUntil([&] { return interrupted != 0 || !board->Running(); }))
      continue;
    board->Stop();
    if (!interrupted && board->Moves() != before)
      std::fprintf(stderr, "boardsim: session %d ended; waiting for the next\n", ++sessions);
  }
  std::printf("%s\n", board->Transcript().c_str());
  if (!link.empty()) RemoveLink(link, board->SlavePath());
  return 0;
}
