/*
 * Passes the command line on unchanged; RunDorava's result becomes the exit status.
 */
#include "programs/dorava/Dorava.h"

int main(int argc, char** argv) {
  return RunDorava(argc, argv);
}
