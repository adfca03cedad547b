// boardsim: runs one simulated board on a pseudo-terminal until interrupted, so that the
// programs can be tried without a machine. The slave's path is printed; point a COM port of
// the port table (COMPORTS.TXT in the data folder, "COM5=/dev/pts/7") at it. The board is
// set up as the job tests set it up (it identifies itself with the program's firmware, the
// PlexoCan board reports a scale of 40 steps per mm), and after each session (the PC closed
// the port, or went quiet) it waits for the next one.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "machine/FirmwareImages.h"
#include "machine/link/UsbLink.h"
#include "machine/tests/sim/Boards.h"

#include "platform/testing/WaitUntil.h"
#include "testing/FixtureBytes.h"

namespace {
volatile std::sig_atomic_t interrupted = 0;
void OnSignal(int) {
  interrupted = 1;
}

std::unique_ptr<sim::BoardSim> MakeBoard(const std::string& family) {
  if (family == "serial") {
    auto b = std::make_unique<sim::SerialBoardSim>(1);
    b->parseBlocks = true;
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
    return b;
  }
  if (family == "adapter") {
    auto b = std::make_unique<sim::AdapterSim>(1);
    b->plexoCanBoard = true;
    b->finalCount = -1;
    const std::vector<uint16_t> scale = testsupport::CanLongWords(40);
    std::copy(scale.begin(), scale.end(), b->calibration.begin());
    std::copy(scale.begin(), scale.end(), b->calibration.begin() + 3);
    return b;
  }
  return nullptr;
}
} // namespace

int main(int argc, char** argv) {
  std::string family = argc > 1 ? argv[1] : "";
  std::unique_ptr<sim::BoardSim> board = MakeBoard(family);
  if (!board) {
    std::fprintf(stderr, "usage: boardsim serial|cutter|plexo|adapter\n");
    return 2;
  }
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
  return 0;
}
