/*
 * Hands the command line to the sail program, whose result becomes the exit code.
 */
#include "programs/quintar/Quintar.h"

int main(int argc, char** argv) {
  return RunQuintar(argc, argv);
}
