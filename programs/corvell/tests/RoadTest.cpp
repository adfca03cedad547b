// The road a sailmaker takes through the spinnaker program: the sample spinnaker, Panel > New
// with the default answers to every dialog (a cross-cut layout, then one with a radial head
// group), the panels drawn with their mirror images, the layout saved and opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Contours.h"
#include "core/FabricData.h"
#include "core/Panel2D.h"
#include "core/PrefDesign.h"
#include "core/View.h"
#include "design/ColourDia.h"
#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/ColourDiaForm.h"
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

// The pixels of the drawing area right of the centre line that differ from its background,
// and how many of them have a drawn pixel (within one either way) at their mirror image.
std::pair<int, int> MirroredPixels(const QImage& picture) {
  const IntRect& r = DesignView.drawRect;
  const int cx = static_cast<int>(DesignView.view.originX);
  const QRgb back = picture.pixel(r.Left + 2, r.Top + 2);
  auto drawn = [&](int x, int y) {
    return x >= r.Left && x < r.Right && picture.pixel(x, y) != back;
  };
  std::pair<int, int> n{0, 0};
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = cx + 3; x < r.Right; ++x) {
      if (!drawn(x, y)) continue;
      ++n.first;
      const int m = 2 * cx - x;
      if (drawn(m - 1, y) || drawn(m, y) || drawn(m + 1, y)) ++n.second;
    }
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

// The half panels of the fan and radial layouts are drawn with their mirror images in both
// 2-D views: without numbers the picture balances about the centre line.
TEST_F(CorvellRoad, HalfPanelLayoutsDrawBothHalvesInThePanelAndConstructionViews) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  // The outlines, not the fill the colours setting gives coloured panels.
  const int numbers = ShowPanelNumbers.get(), fill = DisplayPanelColours.get();
  ShowPanelNumbers.set(0);
  DisplayPanelColours.set(0);
  for (uint8_t code : {15, 3, 5, 7, 9, 13, 16, 17}) {
    SCOPED_TRACE(int(code));
    LayoutCodePref.set(code);
    {
      TakeTheDefaults defaults;
      w.Click("New1");
    }
    ASSERT_NE(nullptr, PanelLayout.panels);
    for (uint8_t view : {uint8_t(ViewPanels), SpinConstructionView}) {
      SCOPED_TRACE(int(view));
      SpinLayoutWindow.pressViewButton(view);
      ASSERT_EQ(view, DesignView.current);
      const auto [drawn, mirrored] = MirroredPixels(walktest::Picture(w));
      EXPECT_GT(drawn, 1000);
      EXPECT_GT(mirrored, 0.9 * drawn) << mirrored << " of " << drawn;
    }
  }
  ShowPanelNumbers.set(numbers);
  DisplayPanelColours.set(fill);
}

// The colours dialog's picture numbers every panel on both halves, in the colour that
// stands out from the panel's.
TEST_F(CorvellRoad, TheColourPanelsPictureNumbersThePanelsOnBothHalves) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  LayoutCodePref.set(15);
  {
    TakeTheDefaults defaults;
    w.Click("New1");
  }
  ASSERT_NE(nullptr, PanelLayout.panels);
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    p->colour = 0x0000FF;
  std::pair<int, int> numbers{0, 0};
  uitest::Answer(
      [&numbers](platform::Form& form) {
        auto& f = dynamic_cast<TColourDia&>(form);
        const platform::Canvas& c = f.Shape1->canvas;
        IntPoint origin;
        WorldToScreen3D(&ColourDia.view, Point3D{0, 0, 0}, origin);
        for (int y = 0; y < c.Height(); ++y)
          for (int x = 0; x < c.Width(); ++x)
            if ((c.Pixel(x, y) & 0xFFFFFF) == 0xFFFF00)
              ++(x < origin.x ? numbers.first : numbers.second);
        f.Cancel->click();
      },
      "TColourDia");
  w.Click("ColourPanels1");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_GT(numbers.first, 20);
  EXPECT_GT(numbers.second, 20);
}

// The width across the roll of a nest piece's outline.
double AcrossTheRoll(const Panel2D* piece) {
  int32_t outer = 0;
  Point2D low, high;
  double area = 0;
  if (!FindOuterContour(piece->firstCurve, outer) ||
      !GetContourBounds(outer, piece->firstCurve, low, high, area))
    return 0;
  return high.y - low.y;
}

// On the sample and every dialog's default, each panel the nest gets wider than the roll is
// named by its number in the layout's message, with the setting that narrows it; the
// default layout needs no such panel.
TEST_F(CorvellRoad, EveryPanelWiderThanTheRollIsNamedWithTheSettingThatNarrowsIt) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  const uint8_t defaultCode = static_cast<uint8_t>(LayoutCodePref.get());
  const double roll = FabricWidth.get();
  for (uint8_t code : {defaultCode, uint8_t(15), uint8_t(16), uint8_t(17), uint8_t(12), uint8_t(3),
                       uint8_t(5), uint8_t(7), uint8_t(9), uint8_t(13)}) {
    SCOPED_TRACE(int(code));
    LayoutCodePref.set(code);
    std::string said;
    {
      TakeTheDefaults defaults;
      w.Click("New1");
      for (const std::string& m : defaults.shown)
        said += m + "\n";
    }
    MakeNestList(false, false, 0);
    int wide = 0;
    for (const Panel2D* n = NestList; n; n = n->next) {
      if (AcrossTheRoll(n) <= roll + 1) continue;
      ++wide;
      EXPECT_NE(std::string::npos, said.find("(panel " + std::to_string(n->panelNumber) + ")"))
          << n->panelNumber << " " << AcrossTheRoll(n) << "\n"
          << said;
    }
    if (wide > 0) {
      EXPECT_NE(std::string::npos, said.find("wider than the roll: ")) << said;
    }
    if (code == defaultCode) {
      EXPECT_EQ(0, wide) << said;
      EXPECT_EQ(std::string::npos, said.find("exceeded")) << said;
    }
  }
  KillPanelList(NestList);
}

int CountNest() {
  MakeNestList(false, false, 0);
  int n = 0;
  for (const Panel2D* p = NestList; p; p = p->next)
    ++n;
  return n;
}

// Panel > New with the code laid already starts from its groups and interfaces, and the
// panels it lays replace the first run's: the same panels, numbered from 1, the same nest.
TEST_F(CorvellRoad, EveryLayoutAppliedAgainReplacesItsPanels) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  for (uint8_t code : {1, 15, 16, 17, 12, 3, 5, 7, 9, 13}) {
    SCOPED_TRACE(int(code));
    LayoutCodePref.set(code);
    int panels[2] = {}, nest[2] = {}, highest[2] = {};
    for (int run = 0; run < 2; ++run) {
      TakeTheDefaults defaults;
      w.Click("New1");
      ASSERT_EQ(code, Layout.layoutCode);
      panels[run] = CountPanels();
      for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
        highest[run] = std::max(highest[run], int(p->number));
      nest[run] = CountNest();
    }
    EXPECT_GT(panels[0], 2);
    EXPECT_EQ(panels[0], panels[1]);
    EXPECT_EQ(panels[1], highest[1]);
    EXPECT_EQ(nest[0], nest[1]);
  }
  KillPanelList(NestList);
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
