#pragma once
// What the sail tests share: a log of the message boxes a call shows (answered at once, so
// a search that reports its residue does not stop the test) and sails of each type built
// from the default sail.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Form.h"
#include "sail/SailModel.h"

namespace sailtest {

// While it lives, every modal show is a message box whose text is recorded; a question
// whose text contains one of the keys gets that answer, anything else Cancel (which also
// closes a box that only has "Ok"). A form that is not a message box fails the test.
class MessageLog {
public:
  explicit MessageLog(std::vector<std::pair<std::string, int>> answers = {})
      : answers_(std::move(answers)) {
    old_ = platform::SetModalHook([this](platform::Form& f) {
      std::string text = f.MessageText();
      EXPECT_FALSE(text.empty()) << "a form was shown where only messages were expected";
      texts_.push_back(text);
      for (const auto& [key, result] : answers_)
        if (text.find(key) != std::string::npos) return result;
      return static_cast<int>(platform::mrCancel);
    });
  }
  ~MessageLog() { platform::SetModalHook(std::move(old_)); }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  const std::vector<std::string>& texts() const { return texts_; }
  bool Saw(const std::string& part) const {
    for (const std::string& t : texts_)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  void Clear() { texts_.clear(); }

private:
  std::vector<std::pair<std::string, int>> answers_;
  std::vector<std::string> texts_;
  platform::ModalHook old_;
};

inline const char* Extension(uint8_t type) {
  static const char* const ext[] = {".JIB", ".MAN", ".GEN", ".GAF"};
  return ext[type & 3];
}

// The default sail turned into the type, with the fields a new sail of that type gets.
inline void DefaultSailOfType(uint8_t type) {
  FreeSailCurves();
  InitSailCurves();
  NewDefaultSail();
  SailFileName = std::string("untitled") + Extension(type);
  Sail.sailType = type;
  if (type == SailTypeMain || type == SailTypeGaff) {
    Sail.luffFactor = 1.0;
    Sail.modeFlag = 0;
  }
  if (type == SailTypeGaff) {
    Sail.clewUpMode = 0;
    Sail.dims[4] = 3000;
  }
  PrepareSailModel();
}

} // namespace sailtest
