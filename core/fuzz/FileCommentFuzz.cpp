// Any bytes as a file beside an open dialog whose comment window shows its comment: the
// first byte chooses the kind (the extension the dialog names), the rest is the file. A
// comment found lies whole inside the file and is at most a block's text (a line feed back
// after each carriage return). Nothing is ever shown.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Comments.h"
#include "platform/ui/Form.h"
#include "testing/FuzzTarget.h"

namespace {
const char* const Kinds[] = {".PLT", ".MAN", ".JIB", ".GEN", ".GAF", ".PTN", ".SPN", ".TNT",
                             ".PGD", ".RAD", ".CNF", ".SCN", ".PCN", ".TCN", ".PTC", ".XYZ"};
constexpr size_t KindCount = sizeof Kinds / sizeof Kinds[0];
std::string path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A message box would be a fault: the reader shows nothing.
  fuzztarget::Start(argc, argv, [](platform::Form&) -> int { abort(); });
  path = fuzztarget::ScratchFile("commentfuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string kind = Kinds[data[0] % KindCount];
  const std::string file = path + kind;
  fuzztarget::WriteInput(file, data + 1, size - 1);
  std::string text;
  int32_t at = 0;
  if (ReadFileComment(file, kind, text, at)) {
    if (at <= 0 || size_t(at) + size_t{CommentBlockSize} > size - 1) abort();
    if (text.size() > size_t{2 * MaxCommentLength}) abort();
  }
  std::filesystem::remove(file);
  return 0;
}
