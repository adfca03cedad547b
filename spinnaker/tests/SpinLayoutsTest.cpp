#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "sail/DesignModel.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinLayouts.h"
#include "spinnaker/tests/CorvellSet.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"

namespace {

using spintest::ScriptedSpinDialogs;

class SpinLayouts : public ::testing::Test {
protected:
  void SetUp() override {
    GetSurfaceLine(25, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
    GetSurfaceLine(15, 1, true, 0, 0, 0, 1, Layout.luffCurve.points);
  }
  void TearDown() override { LayoutCodePref.set(savedCode_); }

  spintest::CorvellSet corvell;
  ScriptedSpinDialogs dialogs;

private:
  int savedCode_ = LayoutCodePref.get();
};

TEST_F(SpinLayouts, TheChooserOpensOnTheLastCodeAndStoresTheChosenOne) {
  struct Case {
    int stored;
    int opensOn; // the code whose button is down on opening
    int pressed; // the code pressed, 0 for none down
    bool ok;     // the answer
    bool result;
    int storedAfter;
  } cases[] = {
      {15, 15, 3, true, true, 3},
      {3, 3, 3, false, false, 3},
      // A code no button carries opens on two interfaces, stored at once.
      {2, 7, 7, true, true, 7},
      {2, 7, 0, false, false, 7},
      // OK with no button down is Cancel.
      {12, 12, 0, true, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    LayoutCodePref.set(c.stored);
    dialogs.chooser = [&](int& button) {
      button = -1;
      for (int i = 0; i < SpinLayoutButtonCount; ++i)
        if (SpinLayoutButtons[i].code == c.pressed) button = i;
      return c.ok;
    };
    uint8_t code = 99;
    EXPECT_EQ(c.result, SelectSpinLayout(code));
    ASSERT_GE(dialogs.opened, 0);
    EXPECT_EQ(c.opensOn, SpinLayoutButtons[dialogs.opened].code);
    EXPECT_EQ(c.result ? c.pressed : 99, code);
    EXPECT_EQ(c.storedAfter, LayoutCodePref.get());
  }
}

TEST_F(SpinLayouts, InterfacePositionsWithinTheirLimits) {
  Layout.settings[0].luffPosition = 0.4;
  struct Case {
    int interfaceNumber;
    double position;
    bool accepted;
  } cases[] = {
      {1, 0.10, true}, {1, 0.09, false},  {1, 0.90, true}, {1, 0.91, false},
      {2, 0.42, true}, {2, 0.419, false}, {2, 0.5, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.accepted, SinterHPositionAccepted(c.position, SinterHLowerLimit(c.interfaceNumber)))
        << c.interfaceNumber << " " << c.position;
}

// The interface's edge end lies the asked share of the edge down from the head, its centre
// end on the centre line at the same height; the seams go to the side the settings say.
TEST_F(SpinLayouts, AnInterfaceIsLaidAcrossTheHalf) {
  sailtest::MessageLog log;
  dialogs.interH = [](SinterHValues& v, double) {
    v.luffPosition = 0.1;
    v.seamWidth = 25;
    return true;
  };
  InterfaceSettings& s = Layout.settings[0];
  s.seamAbove = 1;
  double above = -1, below = -1;
  ASSERT_TRUE(SinterH(Layout.interfaces[0], s, above, below, 0.1, 4));
  EXPECT_EQ(0.1, s.luffPosition);
  EXPECT_EQ(1, PanelLayout.status.modified);
  const DataPointList& i1 = Layout.interfaces[0].points;
  ASSERT_EQ(21, i1.count);
  const SurfacePoint& c = i1.points[0];
  const SurfacePoint& e = i1.points[20];
  EXPECT_NEAR(0, c.u, 1e-9);
  EXPECT_NEAR(1, e.u, 1e-9);
  // The centre end at the height of the point 10 % of the edge's length down from the head
  // (the strip mode lets the edge end slide along the edge).
  const DataPointList& edge = Layout.leechCurve.points;
  const double wanted = 0.1 * edge.points[edge.count - 1].length;
  double down = 0, v = 1;
  for (int i = edge.count - 1; i > 0; --i) {
    const double step = Distance3D(edge.points[i].point, edge.points[i - 1].point);
    if (down + step >= wanted) {
      const double t = (wanted - down) / step;
      v = edge.points[i].v + t * (edge.points[i - 1].v - edge.points[i].v);
      break;
    }
    down += step;
  }
  EXPECT_NEAR(v, c.v, 1e-3);
  EXPECT_LT(e.v, 1);
  EXPECT_EQ(25, above);
  EXPECT_EQ(0, below);
  EXPECT_EQ(std::vector<std::string>{}, log.texts());
}

TEST_F(SpinLayouts, CancelLeavesTheInterfaceAndPanels) {
  PanelGroupRec g;
  Panel3D* p = NewPanel(5, g);
  InterfaceSettings& s = Layout.settings[0];
  const double position = s.luffPosition;
  Layout.interfaces[0].points.count = 0;
  dialogs.interH = [](SinterHValues& v, double) {
    v.luffPosition = 0.3;
    return false;
  };
  double above = -1, below = -1;
  EXPECT_FALSE(SinterH(Layout.interfaces[0], s, above, below, 0.1, 4));
  EXPECT_EQ(p, CurrentPanel());
  EXPECT_EQ(position, s.luffPosition);
  EXPECT_EQ(0, Layout.interfaces[0].points.count);
  EXPECT_EQ(0, PanelLayout.status.modified);
}

TEST(SpinGradedEdges, EqualPanelsAtRatioOne) {
  double first = 0, last = 0;
  ComputeGradedEdges(1, 5, 5000, first, last);
  EXPECT_NEAR(1000, first, 1e-9);
  EXPECT_NEAR(first, last, 1e-9);
  ComputeGradedEdges(2, 5, 5000, first, last);
  EXPECT_NEAR(2 * first, last, 1e-6);
}

} // namespace
