/*
 * Passes the command line to RunZera and returns its result as the exit code.
 */
#include "programs/zera/Zera.h"

int main(int argc, char** argv) {
  return RunZera(argc, argv);
}
