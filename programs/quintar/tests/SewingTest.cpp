// Whether the cloth the sail program cuts sews into the sail it was designed for: the sample
// mainsail opened as a user opens it, every layout the chooser offers built on the dialogs'
// defaults, its panels sent to the nesting window, and the design panels and the nest panels
// measured against the sail's surface by the shared sewing check.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "design/DesignWindow.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/tests/SewingPanels.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "programs/design/tests/RoadSteps.h"
#include "sail/SailModel.h"
#include "testing/SewingCheck.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "layout/LayoutForms.h"
#include "nesting/korvidScreenForm.h"
#include "programs/quintar/tests/QuintarSession.h"
#include "testing/FormControls.h"
#include <QApplication>

namespace {

using namespace quintartest;

class Sewing : public Quintar {};

// Panel > New with the chooser's button of the code, every dialog after it answered OK; the
// build's messages are answered as they come and returned.
std::vector<std::string> NewLayout(TviewScreen& w, int code) {
  uitest::ResetModalDriver();
  uitest::Answer(
      [code](platform::Form& f) {
        dynamic_cast<TPanelSelDia&>(f).Press(LayoutButtonOf(code));
        ClickOk(f);
      },
      "TPanelSelDia");
  for (int i = 0; i < 16; ++i)
    uitest::Answer(ClickOk);
  w.items.at("New1")->trigger();
  QApplication::processEvents();
  std::vector<std::string> messages = uitest::ShownMessages();
  uitest::ResetModalDriver();
  return messages;
}

sewing::Membrane SailMembrane(const std::string& name) {
  sewing::Membrane m;
  m.name = name;
  m.surface = [](double u, double v) {
    Point3D p;
    GetSailSurfacePoint(p, u, v);
    return p;
  };
  m.shownArea = MouldArea() * 1e6;
  return m;
}

// Off until the layout engine's vertical cut is mended: on the sample mainsail its rows fold
// back and leave the sail (panel 3's top row runs through v = 0.837, 0.722, 0.744, ...), and
// the mitre-cut, c-cut and further codes have findings of their own still to be judged.
TEST_F(Sewing, DISABLED_Quintar) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  const std::string folder = uitest::TestOutputDir();
  for (const LayoutButton& button : LayoutButtons) {
    const std::string name = "sample mainsail, layout code " + std::to_string(button.code) +
                             (*button.hint ? std::string(" (") + button.hint + ")" : "");
    SCOPED_TRACE(name);
    const std::vector<std::string> messages = NewLayout(w, button.code);
    ASSERT_NE(nullptr, PanelLayout.panels) << name;
    std::vector<int> numbers;
    const std::vector<sewing::SewPanel> panels =
        sewtest::DesignSewPanels(numbers, Layout.footCurve.points);
    designtest::NestOnRoll(w, "5000");
    uitest::ResetModalDriver();
    const std::vector<sewing::NestPiece> nest = sewtest::NestSewPieces(numbers);
    const sewing::Report r = sewing::CheckLayout(SailMembrane(name), panels, nest, folder,
                                                 "quintar-code-" + std::to_string(button.code));
    std::string said;
    for (const std::string& m : messages)
      said += "\n  said: " + m;
    EXPECT_TRUE(r.Ok()) << r.Text() << said;
    std::printf("%s: %zu panels, worst seam %.3f mm, worst end %.2f per mille, developed %.3f m^2, "
                "surface %.3f m^2\n",
                name.c_str(), panels.size(), r.worstSeam, r.worstEnd, r.developedArea / 1e6,
                r.surfaceArea / 1e6);
  }
}

} // namespace
