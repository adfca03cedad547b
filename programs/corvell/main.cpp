/*
 * Hands the command line to RunCorvell and returns its exit status.
 */
#include "programs/corvell/Corvell.h"

int main(int argc, char** argv) {
  return RunCorvell(argc, argv);
}
