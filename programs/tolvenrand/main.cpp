/*
 * Passes the command line to RunTolvenrand and returns its exit code.
 */
#include "programs/tolvenrand/Tolvenrand.h"

int main(int argc, char** argv) {
  return RunTolvenrand(argc, argv);
}
