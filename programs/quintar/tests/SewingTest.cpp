// Whether the cloth the sail program cuts sews into the sail it was designed for: each kind of
// sail as a user gets it (the sample mainsail opened, a new jib, gennaker and gaff from File >
// New), every layout the chooser offers built on the dialogs' defaults, its panels sent to the
// nesting window, and the design panels and the nest panels measured against the sail's
// surface by the shared sewing check.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr const char* SampleMainsail = "sample mainsail";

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
  sewing::Membrane m = sewtest::SailMembrane(name);
  m.shownArea = MouldArea() * 1e6;
  return m;
}

// The sail laid out with one code and checked, the report and what the build said.
struct Checked {
  sewing::Report report;
  std::string said;
  size_t panels = 0;
};
Checked LayOutAndCheck(TviewScreen& w, const char* kind, const LayoutButton& button) {
  const std::string name = std::string(kind) + ", layout code " + std::to_string(button.code) +
                           (*button.hint ? std::string(" (") + button.hint + ")" : "");
  Checked c;
  for (const std::string& m : NewLayout(w, button.code))
    c.said += "\n  said: " + m;
  if (!PanelLayout.panels) {
    c.report.faults.push_back(name + ": no panels");
    return c;
  }
  std::vector<int> numbers;
  const std::vector<sewing::SewPanel> panels =
      sewtest::DesignSewPanels(numbers, Layout.footCurve.points);
  designtest::NestOnRoll(w, "5000");
  uitest::ResetModalDriver();
  std::string file = std::string("quintar-") + kind + "-code-" + std::to_string(button.code);
  std::replace(file.begin(), file.end(), ' ', '-');
  c.report = sewing::CheckLayout(SailMembrane(name), panels, sewtest::NestSewPieces(numbers),
                                 uitest::TestOutputDir(), file);
  c.panels = panels.size();
  std::printf("%s: %zu panels, worst seam %.3f mm, worst end %.2f per mille, developed %.3f m^2, "
              "surface %.3f m^2\n",
              name.c_str(), c.panels, c.report.worstSeam, c.report.worstEnd,
              c.report.developedArea / 1e6, c.report.surfaceArea / 1e6);
  return c;
}

// The sail's kinds as a user gets them: the sample mainsail the program ships, and the
// program's own new sail of each other kind (File > New of a first start's sail, the chords
// left as they are).
struct SailKind {
  const char* name;
  const char* newItem; // nullptr: the sample
};
constexpr SailKind SailKinds[] = {
    {SampleMainsail, nullptr},
    {"new jib", "jib1"},
    {"new gennaker", "gennaker1"},
    {"new gaff", "Gaff1"},
};

class Sewing : public Quintar {
protected:
  // The program started on the kind's sail: on the sample (copied in at the test's first
  // start), or on the sail a start shows and File > New of the kind.
  void StartOn(const SailKind& kind) {
    const bool again = started_;
    started_ = true;
    if (again) {
      Restart();
      uitest::ResetModalDriver();
    }
    if (!kind.newItem) {
      if (again)
        Start({folder_ + "/mainsail.MAN"});
      else
        StartOnSample();
      return;
    }
    if (again)
      Start();
    else
      FirstStart();
    uitest::ResetModalDriver();
    uitest::AnswerMessage("save sail : untitled", platform::mrNo);
    uitest::AnswerMessage(BSpline, platform::mrNo);
    viewScreen().items.at(kind.newItem)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(0u, uitest::PendingAnswers()) << kind.name;
    uitest::ResetModalDriver();
  }

private:
  bool started_ = false;
};

// The vertical cut's rows: each panel's bottom row is the panel before's top row from the
// luff to the foot, and no panel reaches up the luff over those before it (its ends on the
// boundary are held to it by the whole check below).
TEST_F(Sewing, QuintarVerticalCutRowsSewIntoTheSail) {
  StartOnSample();
  const Checked c = LayOutAndCheck(viewScreen(), SampleMainsail, LayoutButtons[LayoutButtonOf(2)]);
  for (const std::string& f : c.report.faults)
    if (f.find(" on the boundary is ") == std::string::npos &&
        f.find("the layout is drawn in") == std::string::npos)
      ADD_FAILURE() << f << c.said;
  EXPECT_LT(c.report.worstSeam, 0.5);
  EXPECT_NEAR(c.report.surfaceArea, c.report.developedArea, 0.03 * c.report.surfaceArea);
  EXPECT_NEAR(c.report.surfaceArea, c.report.nestArea, 0.03 * c.report.surfaceArea);
  // More than one panel, so that a panel takes its bottom row over from the one before.
  EXPECT_GE(c.panels, 2u);
}

// Every layout the chooser offers on every kind of sail, laid out with every dialog on its
// default: the design panels and the nest panels sew into the sail.
TEST_F(Sewing, Quintar) {
  for (const SailKind& kind : SailKinds) {
    SCOPED_TRACE(kind.name);
    StartOn(kind);
    TviewScreen& w = viewScreen();
    for (const LayoutButton& button : LayoutButtons) {
      SCOPED_TRACE(button.code);
      const Checked c = LayOutAndCheck(w, kind.name, button);
      EXPECT_TRUE(c.report.Ok()) << c.report.Text() << c.said;
    }
  }
}

} // namespace
