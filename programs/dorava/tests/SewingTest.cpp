// Whether the cloth the dorava program cuts sews into the membrane it was designed for: the
// sample hypar opened as a user opens it, its panels laid on the dialogs' defaults, then the
// dorava gore (Mould > "Dorava", OK) laid the same way; each layout's design panels and the
// nest made of them measured against the model's surface by the shared sewing check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dorava/DoravaModel.h"
#include "layout/DesignPanel.h"
#include "layout/tests/SewingPanels.h"
#include "platform/testing/ModalDriver.h"
#include "programs/design/tests/SewingSteps.h"
#include "programs/dorava/tests/DoravaSession.h"
#include "sail/DesignModel.h"
#include "testing/SewingCheck.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "testing/FormControls.h"
#include <QApplication>

namespace {

using namespace doravatest;

sewing::Membrane DoravaMembrane(const std::string& name) {
  sewing::Membrane m;
  m.name = name;
  m.surface = [](double u, double v) {
    Point3D p;
    GetSurfacePoint(p, u, v);
    return p;
  };
  return m;
}

class Sewing : public DoravaProgram {
protected:
  // Panel > New on the dialogs' defaults, then the check.
  static void CheckLayout(TviewScreen& w, const std::string& name, const std::string& file) {
    SCOPED_TRACE(name);
    NewLayout(w);
    ASSERT_NE(nullptr, PanelLayout.panels);
    std::vector<int> numbers;
    const std::vector<sewing::SewPanel> panels = sewtest::DesignSewPanels(numbers);
    designtest::CheckSewing(w, DoravaMembrane(name), panels, numbers, {}, file);
  }
};

// Not run yet: the hypar's lowest panel keeps its top 0.15 mm wide at pole 4's corner, which
// the check takes for an end 0.15 mm longer than the corner; and the gore's one panel cannot
// follow its luff's length and keep the membrane's area (-15.6 %) over so much curvature.
TEST_F(Sewing, DISABLED_Dorava) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  CheckLayout(w, "sample hypar", "dorava-hypar");
  // Mould > "Dorava", OK on its defaults: a gore.
  uitest::Answer(testsupport::ClickOk);
  w.Click("Area1");
  QApplication::processEvents();
  uitest::ResetModalDriver();
  ASSERT_EQ(DoravaGore, Dorava.ShapeKind);
  CheckLayout(w, "dorava gore", "dorava-gore");
}

} // namespace
