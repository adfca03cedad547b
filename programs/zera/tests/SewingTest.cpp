// Whether the cloth the tent program cuts sews into the tent it was designed for: the sample
// tent opened as a user opens it, its cross-cut and its radial layout laid on the dialogs'
// defaults, and each layout's design panels and the nest made of them measured against the
// tent's surface by the shared sewing check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/DesignPanel.h"
#include "layout/tests/SewingPanels.h"
#include "platform/testing/ModalDriver.h"
#include "programs/design/tests/SewingSteps.h"
#include "programs/zera/tests/ZeraSession.h"
#include "sail/DesignModel.h"
#include "testing/SewingCheck.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "testing/FormControls.h"
#include <QApplication>
#include <QRadioButton>

namespace {

using namespace zeratest;

class Sewing : public ZeraProgram {};

TEST_F(Sewing, Zera) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  for (const char* layout : {"CrossCut", "Radial"}) {
    const std::string name = std::string("sample tent, ") + layout;
    SCOPED_TRACE(name);
    // Panel > New with the layout chosen in its dialog and every further dialog answered OK.
    uitest::ResetModalDriver();
    uitest::Answer(
        [layout](platform::Form& f) {
          testsupport::Child<QRadioButton>(f, layout)->setChecked(true);
          testsupport::Click(f, "Ok");
        },
        "TTentPan");
    for (int i = 0; i < 8; ++i)
      uitest::Answer(testsupport::ClickOk);
    w.Click("New1");
    QApplication::processEvents();
    uitest::ResetModalDriver();
    ASSERT_NE(nullptr, PanelLayout.panels);
    std::vector<int> numbers;
    std::vector<sewing::SewPanel> panels = sewtest::DesignSewPanels(numbers);
    designtest::WholeWidthU(panels);
    designtest::CheckSewing(w, designtest::WholeWidthMembrane(name), panels, numbers, {},
                            std::string("zera-") + layout);
  }
}

} // namespace
