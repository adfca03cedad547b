// The road from a designed tent to cut cloth as a user takes it in the program as shipped:
// the sample tent, its cross-cut and then its radial panels laid on the dialogs' defaults,
// each on a first start's roll, sent to the nesting window on that roll and nested
// automatically, plotted to an HP-GL plotter whose output hp2xx reads; then the
// tent and the layout saved, and a second start that opens both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout/DesignPanel.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/tests/WriterFixture.h"
#include "programs/design/tests/RoadSteps.h"
#include "programs/zera/tests/ZeraSession.h"
#include "sail/LayoutState.h"
#include "tent/TentLayout.h"
#include "tent/TentModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "nesting/korvidScreenForm.h"
#include "testing/FormControls.h"
#include <QApplication>
#include <QRadioButton>

namespace {

using namespace zeratest;
using designtest::AutoNestAFewRounds;
using designtest::Choose;
using designtest::DesignNumbers;
using designtest::FabricLimits;
using designtest::NestNumbers;
using designtest::NestOnTheOfferedRoll;
using designtest::PanelOpen;
using designtest::PlotHpglToCom1;
using designtest::SaveDesignAndLayout;
using testsupport::Child;
using testsupport::ClickOk;

class Road : public ZeraProgram {};

// Panel > New with the layout chosen in its dialog and every further dialog answered OK.
std::vector<uitest::ShownForm> NewLayoutOf(TviewScreen& w, const char* layout) {
  uitest::ResetModalDriver();
  uitest::Answer(
      [layout](platform::Form& f) {
        Child<QRadioButton>(f, layout)->setChecked(true);
        testsupport::Click(f, "Ok");
      },
      "TTentPan");
  for (int i = 0; i < 8; ++i)
    uitest::Answer(ClickOk);
  w.Click("New1");
  QApplication::processEvents();
  std::vector<uitest::ShownForm> shown = uitest::Shown();
  uitest::ResetModalDriver();
  return shown;
}

// The longer side of the nest's panels' box, mm.
double NestLength() {
  RealRect r{1e300, 1e300, -1e300, -1e300};
  for (const Panel2D* p = NestList; p; p = p->next) {
    r.xMin = std::min(r.xMin, p->box.xMin);
    r.yMin = std::min(r.yMin, p->box.yMin);
    r.xMax = std::max(r.xMax, p->box.xMax);
    r.yMax = std::max(r.yMax, p->box.yMax);
  }
  return std::max(r.xMax - r.xMin, r.yMax - r.yMin);
}

TEST_F(Road, SampleTentToAnHpglPlotAndBack) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  // Cross-cut, then radial.
  // Both layouts lie on a first start's roll.
  std::vector<uitest::ShownForm> build = NewLayoutOf(w, "CrossCut");
  ASSERT_GE(build.size(), 2u);
  EXPECT_EQ("TTentPan", build[0].className);
  EXPECT_EQ("TTurnoverD", build[1].className);
  ASSERT_NE(nullptr, PanelLayout.panels);
  EXPECT_EQ(TentCrossCutCode, Layout.layoutCode);
  EXPECT_EQ(std::vector<std::string>{}, FabricLimits(build));
  build = NewLayoutOf(w, "Radial");
  ASSERT_GE(build.size(), 3u);
  EXPECT_EQ("TVertMidDia", build[2].className);
  ASSERT_NE(nullptr, PanelLayout.panels);
  EXPECT_EQ(TentRadialCode, Layout.layoutCode);
  EXPECT_EQ(std::vector<std::string>{}, FabricLimits(build));
  const std::vector<int> numbers = DesignNumbers();

  // Window > Nesting, Yes to new panels on the first start's roll.
  NestOnTheOfferedRoll(w);
  ASSERT_EQ(0u, uitest::PendingAnswers());
  Tkorvid& k = korvidForm();
  EXPECT_TRUE(k.isVisible());
  EXPECT_EQ(numbers, NestNumbers());
  uitest::ResetModalDriver();

  // Automatic nesting starts on that roll: a few rounds, then Stop.
  AutoNestAFewRounds(k);
  EXPECT_EQ(numbers, NestNumbers());

  // Plot > Plot to an HP-GL plotter on COM1.
  const std::string sent = PlotHpglToCom1(k);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  ASSERT_EQ(0u, sent.rfind("IN;", 0)) << sent.substr(0, 40);
  const Hp2xxReading hp = ReadWithHp2xx(sent, folder_);
  ASSERT_EQ(0, hp.status) << hp.log;
  EXPECT_EQ(0, hp.unexpected) << hp.log;
  const double along = std::max(hp.range.xMax - hp.range.xMin, hp.range.yMax - hp.range.yMin);
  EXPECT_NEAR(NestLength() * 40, along, 40 * 5) << hp.log;
  uitest::ResetModalDriver();

  // The tent and the layout, each under a name of its own.
  const std::string tent = folder_ + "/CAMP.TNT", layout = folder_ + "/CAMP.TCN";
  SaveDesignAndLayout(w, tent, layout);
  const double pole = Tent.PoleHeight;

  // A second start on the saved tent; Panel > Open lays the layout through its dialogs.
  Restart();
  Start({tent});
  TviewScreen& again = viewScreen();
  EXPECT_EQ(Prefix + "CAMP.TNT", again.windowTitle().toStdString());
  EXPECT_DOUBLE_EQ(pole, Tent.PoleHeight);
  ASSERT_EQ(0u, uitest::PendingAnswers());
  const std::vector<uitest::ShownForm> shown = PanelOpen(again, layout);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ("TTurnoverD", shown[1].className);
  EXPECT_EQ(TentRadialCode, Layout.layoutCode);
  EXPECT_EQ(numbers, DesignNumbers());
}

} // namespace
