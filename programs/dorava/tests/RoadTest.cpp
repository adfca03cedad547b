// The road from a designed hypar roof to cut cloth as a user takes it in the program as
// shipped: the sample hypar, its panels laid on the dialogs' defaults, sent to the nesting
// window on a first start's roll and nested automatically, plotted to a DXF file that ezdxf audits;
// then the design and the layout saved, and a second start that opens both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Panel2D.h"
#include "dorava/DoravaModel.h"
#include "layout/DesignPanel.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/tests/WriterFixture.h"
#include "programs/design/tests/RoadSteps.h"
#include "programs/dorava/tests/DoravaSession.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "nesting/korvidScreenForm.h"
#include "testing/FormControls.h"
#include <QApplication>

namespace {

using namespace doravatest;
using designtest::AutoNestAFewRounds;
using designtest::DesignNumbers;
using designtest::FabricLimits;
using designtest::NestNumbers;
using designtest::NestOnTheOfferedRoll;
using designtest::PanelOpen;
using designtest::PlotDxf;
using designtest::SaveDesignAndLayout;

class Road : public DoravaProgram {};

// The box of the nest's panels, mm.
RealRect NestBox() {
  RealRect r{1e300, 1e300, -1e300, -1e300};
  for (const Panel2D* p = NestList; p; p = p->next) {
    r.xMin = std::min(r.xMin, p->box.xMin);
    r.yMin = std::min(r.yMin, p->box.yMin);
    r.xMax = std::max(r.xMax, p->box.xMax);
    r.yMax = std::max(r.yMax, p->box.yMax);
  }
  return r;
}

TEST_F(Road, SampleHyparToADxfFileAndBack) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  const std::vector<uitest::ShownForm> build = NewLayout(w);
  ASSERT_FALSE(build.empty());
  EXPECT_EQ("TTurnDia", build[0].className);
  ASSERT_NE(nullptr, PanelLayout.panels);
  // Every panel lies on a first start's roll.
  EXPECT_EQ(std::vector<std::string>{}, FabricLimits(build));
  const std::vector<int> numbers = DesignNumbers();

  // Window > Nesting, Yes to new panels on the first start's roll.
  NestOnTheOfferedRoll(w);
  ASSERT_EQ(0u, uitest::PendingAnswers());
  Tkorvid& k = korvidForm();
  EXPECT_TRUE(k.isVisible());
  // One nest panel for each design panel.
  EXPECT_EQ(numbers, NestNumbers());
  uitest::ResetModalDriver();

  // Automatic nesting starts on that roll: a few rounds, then Stop.
  AutoNestAFewRounds(k);
  EXPECT_EQ(numbers, NestNumbers());

  // Plot Other : DXF, to a file.
  PlotDxf(k, folder_ + "/ROOF.dxf");
  EXPECT_EQ(0u, uitest::PendingAnswers());
  const DxfAudit audit = AuditDxf(folder_ + "/ROOF-1.DXF");
  ASSERT_EQ(0, audit.status) << audit.out;
  EXPECT_EQ(0, audit.errors) << audit.out;
  // In inches, the nest's extent both ways.
  const RealRect nest = NestBox();
  EXPECT_NEAR((nest.xMax - nest.xMin) / 25.4, audit.box.xMax - audit.box.xMin, 0.5) << audit.out;
  EXPECT_NEAR((nest.yMax - nest.yMin) / 25.4, audit.box.yMax - audit.box.yMin, 0.5) << audit.out;
  uitest::ResetModalDriver();

  // The design and the layout, each under a name of its own.
  const std::string design = folder_ + "/ROOF.PGD", layout = folder_ + "/ROOF.PCN";
  SaveDesignAndLayout(w, design, layout);
  const double diagonal = Dorava.Diagonal;

  // A second start on the saved design; Panel > Open lays the layout through its dialogs.
  Restart();
  Start({design});
  TviewScreen& again = viewScreen();
  EXPECT_EQ(Prefix + "ROOF.PGD", again.windowTitle().toStdString());
  EXPECT_DOUBLE_EQ(diagonal, Dorava.Diagonal);
  ASSERT_EQ(0u, uitest::PendingAnswers());
  const std::vector<uitest::ShownForm> shown = PanelOpen(again, layout);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ("TTurnDia", shown[1].className);
  EXPECT_TRUE(again.PanelIcon->isEnabled());
  EXPECT_EQ(numbers, DesignNumbers());
}

} // namespace
