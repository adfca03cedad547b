/*
 * Looks up firmware images by board and tells the user when one is absent. Lookups go through
 * BoardFirmware, which asks the installed source first and falls back on the built-in tables. The
 * source pointer is atomic and the notice flags sit under their own mutex, so threads may use both
 * at once.
 */
#include "machine/FirmwareImages.h"

#include <array>
#include <atomic>
#include <mutex>

#include "machine/link/ComThread.h"

namespace {

std::atomic<FirmwareSource> source{nullptr};

std::mutex noticeLock;
// Indexed by the BoardImage value, so a ninth enumerator needs a larger array. The two USB
// adapters share a name but have separate flags.
std::array<bool, 8> noticed{};

FirmwareImage Tables(BoardImage which) {
  switch (which) {
  case BoardImage::serialBoard:
    return {SerialBoardImageLineCount, GetSerialBoardImageLine};
  case BoardImage::cutter:
    return {CutterImageLineCount, GetCutterImageLine};
  case BoardImage::plexo:
    return {PlexoImageLineCount, GetPlexoImageLine};
  case BoardImage::digitiser:
    return {DigitiserImageLineCount, GetDigitiserImageLine};
  case BoardImage::plexoCan:
    return {PlexoCanImageLineCount, GetPlexoCanImageLine};
  case BoardImage::plexoCan3:
    return {PlexoCan3ImageLineCount, GetPlexoCan3ImageLine};
  case BoardImage::usbCan:
    return {USBCANImageLineCount, GetUSBCANImageLine};
  case BoardImage::usbCan3:
    break;
  }
  return {USBCAN3ImageLineCount, GetUSBCAN3ImageLine};
}

const char* BoardName(BoardImage which) {
  switch (which) {
  case BoardImage::serialBoard:
    return "the controller";
  case BoardImage::cutter:
    return "the cutter";
  case BoardImage::digitiser:
    return "the Digitiser";
  case BoardImage::usbCan:
  case BoardImage::usbCan3:
    return "the USB adapter";
  default:
    return "Plexo";
  }
}

} // namespace

FirmwareImage BoardFirmware(BoardImage which) {
  // Loaded once, so a swap between the test and the call cannot lead to a call through null.
  FirmwareSource s = source.load();
  return s ? s(which) : Tables(which);
}

bool FirmwareAvailable(BoardImage which) {
  return BoardFirmware(which).lineCount() > 0;
}

FirmwareSource SetFirmwareSource(FirmwareSource s) {
  return source.exchange(s);
}

void NoFirmwareNotice(BoardImage which, bool asked) {
  {
    // Held only for the flag: the dialog below opens after the lock is released, so it cannot hold
    // up another thread's notice.
    std::lock_guard<std::mutex> hold(noticeLock);
    bool& shown = noticed[static_cast<size_t>(which)];
    if (shown && !asked) return;
    shown = true;
  }
  const std::string board = BoardName(which);
  ThreadMessageDlg("No firmware update is offered for " + board +
                       ": this program was built without its firmware image, so " + board +
                       " keeps the firmware it has.",
                   2, 4);
}

void ForgetFirmwareNotices() {
  std::lock_guard<std::mutex> hold(noticeLock);
  noticed.fill(false);
}
