// The road from a designed sail to cut cloth as a user takes it in the program as shipped:
// the sample mainsail, its tri-radial and then its cross-cut layout on the dialogs' defaults,
// each on a first start's roll, the panels sent to the nesting window on that roll, nested
// automatically, plotted to a DXF file and as HP-GL to a plotter on
// a serial port, each read back by a reader of its own; then the sail, the layout and the
// nest saved, and a second start that opens all three.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "nesting/korvidScreen.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/WaitUntil.h"
#include "plotting/tests/WriterFixture.h"
#include "programs/design/tests/RoadSteps.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "nesting/korvidScreenForm.h"
#include "panels/NestFileDialogForm.h"
#include "panels/PanelDialogsForm.h"
#include "programs/quintar/tests/QuintarSession.h"
#include "testing/FormControls.h"
#include <QApplication>

namespace {

using namespace quintartest;

class Road : public Quintar {};

using designtest::AutoNestAFewRounds;
using designtest::Choose;
using designtest::DesignNumbers;
using designtest::FabricLimits;
using designtest::NestNumbers;
using designtest::NestOnTheOfferedRoll;
using designtest::PanelOpen;
using designtest::PlotDxf;
using designtest::PlotHpglToCom1;

// How far along the fabric the nest reaches.
double NestLength() {
  double a = 1e300, b = -1e300;
  for (Panel2D* p = NestList; p; p = p->next) {
    a = std::min(a, p->box.xMin);
    b = std::max(b, p->box.xMax);
  }
  return b - a;
}

TEST_F(Road, SampleMainsailToCutFilesAndBack) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  // The sample's layouts lie on a first start's roll: the tri-radial, then the cross-cut
  // that the road goes on with.
  EXPECT_EQ(std::vector<std::string>{}, FabricLimits(NewLayoutOfCode(w, 6)));
  ASSERT_TRUE(PanelLayoutHasPanels());
  EXPECT_EQ(std::vector<std::string>{}, FabricLimits(NewCrossCutLayout(w)));
  ASSERT_TRUE(PanelLayoutHasPanels());
  const std::vector<int> numbers = DesignNumbers();

  // Window > Nesting: Yes to new panels, on the first start's roll (914.4 mm).
  NestOnTheOfferedRoll(w);
  ASSERT_EQ(0u, uitest::PendingAnswers());
  Tkorvid& k = korvidForm();
  EXPECT_TRUE(k.isVisible());
  EXPECT_EQ(numbers, NestNumbers());
  uitest::ResetModalDriver();

  // Automatic nesting: a few rounds, then Stop.
  const double loose = NestLength();
  AutoNestAFewRounds(k);
  EXPECT_LT(NestLength(), loose);
  EXPECT_EQ(numbers, NestNumbers());

  // Plot Other : DXF, to a file.
  PlotDxf(k, folder_ + "/ROAD.dxf");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  const double nested = NestLength();
  const DxfAudit audit = AuditDxf(folder_ + "/ROAD-1.DXF");
  ASSERT_EQ(0, audit.status) << audit.out;
  EXPECT_EQ(0, audit.errors) << audit.out;
  // In inches: the nest along, the roll across.
  EXPECT_NEAR(nested / 25.4, audit.box.xMax - audit.box.xMin, 0.5) << audit.out;
  EXPECT_NEAR(914.4 / 25.4, audit.box.yMax - audit.box.yMin, 0.5) << audit.out;

  // Plot > Plot to an HP-GL plotter on COM1 (40 units a millimetre, a table longer than the
  // nest, as set in its Hardware dialog), a serial line whose far end is the test's.
  const std::string sent = PlotHpglToCom1(k);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  ASSERT_EQ(0u, sent.rfind("IN;", 0)) << sent.substr(0, 40);
  const Hp2xxReading hp = ReadWithHp2xx(sent, folder_);
  ASSERT_EQ(0, hp.status) << hp.log;
  ASSERT_EQ(1, hp.ranges) << hp.log;
  EXPECT_EQ(0, hp.unexpected) << hp.log;
  const double along = std::max(hp.range.xMax - hp.range.xMin, hp.range.yMax - hp.range.yMin);
  EXPECT_NEAR(nested * 40, along, 40 * 5) << hp.log;
  uitest::ResetModalDriver();

  // Save the sail, the layout and the nest, each under a name of its own.
  const std::string sail = folder_ + "/ROAD.MAN", layout = folder_ + "/ROAD.CNF",
                    nest = folder_ + "/ROAD.PLT";
  Choose(sail);
  w.Click("SaveAs");
  Choose(layout);
  w.Click("SaveAs1");
  Choose(nest);
  k.items.at("FileSaveAs")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(0u, uitest::PendingAnswers());
  for (const std::string& file : {sail, layout, nest})
    EXPECT_TRUE(std::filesystem::exists(file)) << file;

  // A second start on the saved sail; Panel > Open rebuilds the layout through its dialogs,
  // Window > Nesting without new panels, and the nest opened there.
  Restart();
  Start({sail});
  TviewScreen& again = viewScreen();
  EXPECT_EQ(Prefix + "ROAD.MAN", again.windowTitle().toStdString());
  ASSERT_EQ(0u, uitest::PendingAnswers());
  const std::vector<uitest::ShownForm> shown = PanelOpen(again, layout);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ("TTurnoverD", shown[1].className);
  EXPECT_TRUE(again.PanelIcon->isEnabled());
  EXPECT_EQ(numbers, DesignNumbers());
  uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrNo); }, "TCreateNest");
  again.Click("Nesting1");
  QApplication::processEvents();
  Choose(nest);
  uitest::Answer(ClickOk, "TFabricWidthDia");
  k.items.at("Open1")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_TRUE(k.isVisible());
  EXPECT_EQ(numbers, NestNumbers());
  EXPECT_NEAR(nested, NestLength(), 1e-6);
}

} // namespace
