// The road a sailmaker takes through the spinnaker program: the sample spinnaker, Panel > New
// with the default answers to every dialog (a cross-cut layout, then one with a radial head
// group), the panels drawn with their mirror images, the layout saved and opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "sail/LayoutState.h"
#include "spinnaker/SpinModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "panels/NestFileDialogForm.h"
#include "testing/DesignWindowInput.h"
#include "testing/MenuWalk.h"
#include <QAction>
#include <QImage>
#include <QKeySequence>
#include <QMenu>

namespace {

using namespace corvelltest;

int CountPanels(uint8_t kind = 255) {
  int n = 0;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (kind == 255 || p->kind == kind) ++n;
  return n;
}

// The pixels of the drawing area that are not its background, left and right of the
// picture's centre line.
std::pair<int, int> DrawnHalves(const QImage& picture, int centreX) {
  const QRgb back = picture.pixel(2, 2);
  std::pair<int, int> n{0, 0};
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != back) ++(x < centreX ? n.first : n.second);
  return n;
}

bool SaveEnabled(TviewScreen& w) {
  emit w.menus.at("Panel1")->aboutToShow();
  return w.items.at("Save1")->isEnabled();
}

class CorvellRoad : public CorvellProgram {};

TEST_F(CorvellRoad, NewLayoutsWithTheDefaultsAreDrawnWithTheirMirrorsSavedAndOpenedAgain) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  struct Case {
    uint8_t code;
    uint8_t kind; // a kind of panel the layout must hold
  } const cases[] = {{1, KindCrossCut}, {12, KindRadialHead}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    LayoutCodePref.set(c.code);
    int panels = 0;
    {
      corvelltest::TakeTheDefaults defaults;
      w.Click("New1");
      for (const std::string& m : defaults.shown)
        EXPECT_EQ(std::string::npos, m.find("progress")) << m;
      EXPECT_EQ("TPanelSelDia", defaults.shown.front());
      panels = CountPanels();
      EXPECT_GT(panels, 5);
      EXPECT_GT(CountPanels(c.kind), 0);
      EXPECT_EQ(c.code, Layout.layoutCode);
      EXPECT_EQ(1, PanelLayout.status.modified);
      EXPECT_EQ(1, PanelLayout.status.untitled);
      EXPECT_TRUE(SaveEnabled(w));
    }
    // Seen from the front, the half panels' mirrors balance the picture about the centre.
    ASSERT_TRUE(DesignView.current == ViewPanels || DesignView.current == ViewDeveloped);
    const auto [left, right] =
        DrawnHalves(walktest::Picture(w), static_cast<int>(DesignView.view.originX));
    EXPECT_GT(left, 1000);
    EXPECT_NEAR(1.0, double(left) / right, 0.1) << left << " " << right;

    // Saved, then opened again: the same panels, and nothing to save.
    const std::string file = folder_ + "/LAYOUT" + std::to_string(c.code) + ".SCN";
    uitest::Answer([file](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({file}); },
                   "TNestFileDialog");
    w.Click("SaveAs1");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(0, PanelLayout.status.modified);
    uitest::Answer([file](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({file}); },
                   "TNestFileDialog");
    {
      corvelltest::TakeTheDefaults defaults;
      w.Click("Open1");
    }
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(c.code, Layout.layoutCode);
    EXPECT_EQ(panels, CountPanels());
    EXPECT_FALSE(SaveEnabled(w)) << "just read";
  }
}

TEST_F(CorvellRoad, PanelOpenChecksTheExtension) {
  StartOnSample();
  const std::string wrong = folder_ + "/layout.CNF";
  std::filesystem::copy_file(folder_ + "/spinnaker.SPN", wrong);
  uitest::Answer([wrong](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({wrong}); },
                 "TNestFileDialog");
  uitest::AnswerMessage("invalid extension : " + wrong);
  viewScreen().Click("Open1");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(nullptr, PanelLayout.panels);
}

TEST_F(CorvellRoad, ChordsKeepTheLayoutShapingErasesItAndCtrlCIsTheChords) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  EXPECT_EQ(QKeySequence("Ctrl+C"), w.items.at("Chords2")->shortcut());
  EXPECT_TRUE(w.items.at("Flatten1")->shortcut().isEmpty());
  LayoutCodePref.set(1);
  TakeTheDefaults defaults;
  w.Click("New1");
  const int panels = CountPanels();
  ASSERT_GT(panels, 0);
  SpinState.docStatus.modified = 0;
  w.Click("Chords2");
  EXPECT_EQ(panels, CountPanels());
  EXPECT_EQ(1, SpinState.docStatus.modified);
  w.Click("Shaping1");
  EXPECT_EQ(nullptr, PanelLayout.panels);
  EXPECT_TRUE(SpinState.rescaleNeeded);
  EXPECT_NE(ViewPanels, DesignView.current);
  EXPECT_NE(ViewDeveloped, DesignView.current);
  EXPECT_EQ(std::vector<std::string>({"TchordsDia", "TSShapeDia"}),
            std::vector<std::string>(defaults.shown.end() - 2, defaults.shown.end()));
}

// A layout whose save failed stays modified and untitled, and its question stays unanswered.
TEST_F(CorvellRoad, AFailedLayoutSaveLeavesTheLayoutModified) {
  StartOnSampleWithLayout(1);
  TviewScreen& w = viewScreen();
  ASSERT_NE(nullptr, PanelLayout.panels);
  const std::string blocked = folder_ + "/BLOCKED.SCN";
  std::filesystem::create_directory(blocked);
  uitest::Answer(
      [blocked](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({blocked}); },
      "TNestFileDialog");
  uitest::AnswerMessage("file error rewrite : 5  " + blocked);
  w.Click("Save1");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(1, PanelLayout.status.modified);
  EXPECT_EQ(1, PanelLayout.status.untitled);
  EXPECT_TRUE(SaveEnabled(w));
}

} // namespace
