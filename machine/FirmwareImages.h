#pragma once
// The firmware images the machine link writes into the boards, from the firmware tables
// (firmware/), and the one place where the link takes an image from. An image whose file was
// not supplied to the build counts 0 lines: it is unavailable, no update is offered from it,
// and a board's program is never compared with it.
#include <string>

#include "firmware/PIC.h"
#include "firmware/PIC16.h"
#include "firmware/PICPlexo.h"
#include "firmware/PICPlexoCAN.h"
#include "firmware/PICPlexoCAN3.h"
#include "firmware/PICUSBCAN.h"
#include "firmware/PICUSBCAN3.h"
#include "firmware/PicDigitise.h"

// An image: its line count and its line routine.
struct FirmwareImage {
  int (*lineCount)();
  void (*line)(int, std::string&);
};

enum class BoardImage {
  serialBoard,
  cutter,
  plexo,
  digitiser,
  plexoCan,
  plexoCan3,
  usbCan,
  usbCan3
};

// The board's image: the firmware tables' unless a test has put its own in place.
FirmwareImage BoardFirmware(BoardImage which);
bool FirmwareAvailable(BoardImage which);
// nullptr puts the firmware tables back; returns the source that was in place.
using FirmwareSource = FirmwareImage (*)(BoardImage);
FirmwareSource SetFirmwareSource(FirmwareSource source);

// Tells the user why no update is offered for the board (its image is not in the program):
// once a run, and every time the user asked for the update (`asked`).
void NoFirmwareNotice(BoardImage which, bool asked);
// The notices count as not shown yet (for the tests).
void ForgetFirmwareNotices();
