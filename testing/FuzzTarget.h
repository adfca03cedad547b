#pragma once
// What every libFuzzer target of the readers starts with: Qt's offscreen platform, each modal
// form answered at once, the default preferences, and its files in the scratch folder.
#include <QApplication>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/PrefData.h"
#include "platform/ui/Form.h"

namespace fuzztarget {

// Every form and message box of the target gets `answer`, which looks at no form's layout,
// so the message boxes are not measured or wrapped; the preferences are the defaults unless
// `defaults` is false (a target that reads the preferences file itself).
inline void Start(int* argc, char*** argv, platform::ModalHook answer, bool defaults = true) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  platform::SetModalHook(std::move(answer), true);
  if (defaults) DefaultPrefs();
}

// What the event loop would deliver between two inputs: a form's changes post events that
// only the loop frees, and an input that leaves more blocks than it frees is run once more
// by libFuzzer, its heap searched for a leak.
inline void Settle() {
  QCoreApplication::sendPostedEvents();
}

// A window a reader shows while it works (its progress) is kept off the screen and never
// painted: shown and hidden for every input it would be painted each time (the form repaints
// itself by hand, its labels shaped and its bar drawn, and the toolkit wakes its painting
// threads), and each showing leaves the platform's events and connections behind. What the
// reader sets on the window is still set.
inline void KeepOffScreen(QWidget* window) {
  if (!window) return;
  window->setAttribute(Qt::WA_DontShowOnScreen);
  window->setUpdatesEnabled(false);
}

inline platform::ModalHook Answer(int result) {
  return [result](platform::Form&) { return result; };
}

// A file of this process in TMPDIR, which scripts/fuzz points at a memory file system, since
// every save is flushed to its disk: "<folder>/<stem>-<pid><ext>".
inline std::string ScratchFile(const std::string& stem, const std::string& ext = "") {
  return std::filesystem::temp_directory_path().string() + "/" + stem + "-" +
         std::to_string(getpid()) + ext;
}

// Straight through the file descriptor: a stream's buffer would be one more heap block
// taken and freed for every input.
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    size -= static_cast<size_t>(n);
  }
  ::close(fd);
}

} // namespace fuzztarget
