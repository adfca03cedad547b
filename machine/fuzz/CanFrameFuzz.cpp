// Any bytes as the PlexoCan board's frames during a job: a 16-bit count of the segments sent
// whole and not yet reported, then frames of a count byte and that many bytes. Whatever the
// line brings, a frame that is believed never reports more segments done than were sent, and
// a stop is only a stop reason the board can give.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "machine/boards/UsbBoards.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int32_t unreported = data[0] | data[1] << 8;
  size_t at = 2;
  while (at < size) {
    const int count = data[at++];
    std::vector<uint8_t> frame(data + at, data + std::min(size, at + count));
    at += frame.size();
    const PlexoCanReply r = CheckPlexoCanFrame(count, frame, unreported);
    switch (r.kind) {
    case PlexoCanReply::finished:
      if (r.segments < 0 || r.segments > unreported) abort();
      unreported -= r.segments;
      break;
    case PlexoCanReply::stop:
      if (r.segments > unreported || r.stopWord == 0 || (r.stopWord & 0x1F) != 0) abort();
      break;
    default:
      break;
    }
  }
  return 0;
}
