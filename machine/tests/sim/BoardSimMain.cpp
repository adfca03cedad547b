// boardsim: runs one simulated board on a pseudo-terminal until interrupted, so that the
// programs can be tried without a machine. The slave's path is printed; point a COM port of
// the port table (COMPORTS.TXT in the data folder, "COM5=/dev/pts/7") at it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "machine/tests/sim/Boards.h"

#include "platform/testing/WaitUntil.h"

namespace {
volatile std::sig_atomic_t interrupted = 0;
void OnSignal(int) {
  interrupted = 1;
}
} // namespace

int main(int argc, char** argv) {
  std::string family = argc > 1 ? argv[1] : "";
  std::unique_ptr<sim::BoardSim> board;
  if (family == "serial")
    board = std::make_unique<sim::SerialBoardSim>(1);
  else if (family == "plexo")
    board = std::make_unique<sim::PlexoSim>(1);
  else if (family == "cutter")
    board = std::make_unique<sim::CutterSim>(1);
  else if (family == "adapter")
    board = std::make_unique<sim::AdapterSim>(1);
  if (!board) {
    std::fprintf(stderr, "usage: boardsim serial|cutter|plexo|adapter\n");
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("%s\n", board->SlavePath().c_str());
  std::fflush(stdout);
  // One session: the board answers one connection and its job, then stays silent.
  board->Start();
  while (!uitest::WaitUntil([] { return interrupted != 0; }))
    continue;
  board->Stop();
  std::printf("%s\n", board->Transcript().c_str());
  return 0;
}
