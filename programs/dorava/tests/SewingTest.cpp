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
  // Panel > New on the dialogs' defaults, then the measure; what was shown goes to `shown`.
  static sewing::Report Measure(TviewScreen& w, const std::string& name, const std::string& file,
                                std::vector<uitest::ShownForm>& shown) {
    shown = NewLayout(w);
    EXPECT_NE(nullptr, PanelLayout.panels);
    std::vector<int> numbers;
    const std::vector<sewing::SewPanel> panels = sewtest::DesignSewPanels(numbers);
    return designtest::MeasureSewing(w, DoravaMembrane(name), panels, numbers, {}, file);
  }
};

// The messages shown that hold `part`.
int MessagesWith(const std::vector<uitest::ShownForm>& shown, const std::string& part) {
  int n = 0;
  for (const uitest::ShownForm& f : shown)
    if (f.text.find(part) != std::string::npos) ++n;
  return n;
}

// The sample hypar meets every line. The dorava gore on its defaults is one panel between
// the luff and the leech: its ends follow both, and over the gore's double curvature that
// single panel then has 15.6 % less cloth than the membrane (0.391 against 0.463 m^2), a
// layout the sailmaker mends with more seams; the program says so and the check finds that
// line, and only that one, failing.
TEST_F(Sewing, Dorava) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  std::vector<uitest::ShownForm> shown;
  {
    SCOPED_TRACE("sample hypar");
    const sewing::Report r = Measure(w, "sample hypar", "dorava-hypar", shown);
    EXPECT_TRUE(r.Ok()) << r.Text();
    EXPECT_EQ(0, MessagesWith(shown, "cloth than its membrane"));
  }
  // Mould > "Dorava", OK on its defaults: a gore.
  uitest::Answer(testsupport::ClickOk);
  w.Click("Area1");
  QApplication::processEvents();
  uitest::ResetModalDriver();
  ASSERT_EQ(DoravaGore, Dorava.ShapeKind);
  SCOPED_TRACE("dorava gore on its defaults: one panel, too few seams for its curvature");
  const sewing::Report r = Measure(w, "dorava gore", "dorava-gore", shown);
  EXPECT_EQ(1, MessagesWith(shown, "The gore's 1 panel has 15.6 % less cloth than its membrane "
                                   "(0.391 against 0.463 sq.m): so few seams cannot follow this "
                                   "much curvature. Add seams in the Twist seams window (Add or "
                                   "Evenly) and lay the panels again."));
  for (const std::string& f : r.faults)
    if (f.find("the developed area is 0.391 m^2 for a surface of 0.463 m^2 (-15.6 %)") ==
            std::string::npos &&
        f.find("the layout is drawn in") == std::string::npos)
      ADD_FAILURE() << f;
  EXPECT_LT(r.developedArea, 0.97 * r.surfaceArea);
  EXPECT_LT(r.worstSeam, 0.5);
}

} // namespace
