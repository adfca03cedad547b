#pragma once
// The spinnaker program started as its main does, in a data folder of its own: each test's
// start is a new user's first start unless the test starts it again in the same folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "design/DesignView.h"
#include "layout/LayoutBuild.h"
#include "platform/testing/ModalDriver.h"
#include "programs/corvell/Corvell.h"
#include "programs/design/tests/DesignSession.h"
#include "spinnaker/SpinModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "testing/FormControls.h"
#include "testing/MenuWalk.h"
#include <QApplication>

namespace corvelltest {

using designtest::ColourReset;
using designtest::DefaultsNote;
using designtest::NoPrefsFile;
inline const std::string Prefix = std::string("Quintar") + std::string(18, ' ');

// Every form answered OK as it opens and every question Yes, as by a user who takes the
// defaults; what was shown is kept. The file dialogs stay the modal driver's, which comes
// back whole with the object's end.
class TakeTheDefaults {
public:
  TakeTheDefaults()
      : old_(platform::SetModalHook([this](platform::Form& f) {
          if (walktest::ClassName(typeid(f)) == "TNestFileDialog") return old_(f);
          const std::string text = f.MessageText();
          shown.push_back(text.empty() ? walktest::ClassName(typeid(f)) : text);
          return text.find('?') != std::string::npos ? platform::mrYes : platform::mrOk;
        })) {}
  ~TakeTheDefaults() { platform::SetModalHook(old_); }
  TakeTheDefaults(const TakeTheDefaults&) = delete;
  TakeTheDefaults& operator=(const TakeTheDefaults&) = delete;
  std::vector<std::string> shown;

private:
  platform::ModalHook old_;
};

// The Dimensions dialog's answer: the luff typed, OK to take it, OK again to close.
inline void AnswerDimensionsWithLuff(const char* luff) {
  uitest::Answer(
      [luff](platform::Form& f) {
        testsupport::Type(f, "EditLuff", luff);
        testsupport::Click(f, "Ok");
        testsupport::Click(f, "Ok");
      },
      "TSDimensDia");
}

class CorvellProgram : public designtest::ProgramSession<CorvellStartup> {
protected:
  void ForgetModel() override {
    KillSpinSplines();
    Spinnaker = SpinnakerRecord{};
    SpinState = SpinModelState{};
    SpinFileName.clear();
  }

  std::string StartOnSample() { return StartOnSampleFile("spinnaker.SPN"); }

  // The sample with Panel > New of layout `code`, every dialog on its defaults.
  void StartOnSampleWithLayout(int16_t code) {
    StartOnSample();
    LayoutCodePref.set(code);
    TakeTheDefaults defaults;
    viewScreen().Click("New1");
  }
};

} // namespace corvelltest
