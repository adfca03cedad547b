// Layouts of the default sails with the dialogs' default answers, as a first user builds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/Radial.h"
#include "layout/tests/ScriptedDialogs.h"
#include "sail/DesignModel.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::ScriptedDialogs;
using sailtest::MessageLog;

namespace {

void DefaultSail(uint8_t type) {
  sailtest::DefaultSailOfType(type);
  RecalcSailShape();
}

int Count(const MessageLog& log, const std::string& part) {
  int n = 0;
  for (const std::string& t : log.texts())
    n += t.find(part) != std::string::npos;
  return n;
}

TEST(DefaultSails, ATooWidePanelIsNamedAndTheFirstBuildSaysWhatToChange) {
  MessageLog log;
  DefaultSail(SailTypeMain);
  ScriptedDialogs dialogs;
  BuildPanelLayout(1);
  // The twist panel under the cross-cut panels spans the foot's wedge: wider than 914 mm.
  ASSERT_EQ(1u, log.texts().size());
  const std::string& first = log.texts()[0];
  EXPECT_EQ(0u, first.find("exceeded fabric limit by ")) << first;
  EXPECT_NE(std::string::npos, first.find("(panel 1)")) << first;
  EXPECT_EQ(KindTwist, CurrentPanel()->kind);
  EXPECT_NE(std::string::npos, first.find("\"Twist seams\"")) << first;
  // The next build names the panel again, without the advice.
  log.Clear();
  BuildPanelLayout(1);
  ASSERT_EQ(1u, log.texts().size());
  EXPECT_NE(std::string::npos, log.texts()[0].find("(panel 1)"));
  EXPECT_EQ(std::string::npos, log.texts()[0].find("Twist seams")) << log.texts()[0];
  // A roll wide enough: nothing to say.
  log.Clear();
  dialogs.cross = [](PanelGroupRec& g, bool, bool) {
    g.fabricWidth = 2000;
    return true;
  };
  BuildPanelLayout(1);
  EXPECT_EQ(0, Count(log, "exceeded fabric limit"));
}

// A panel changed after it was finished (the edge rounds of a run bend its run-outs) is
// judged as the layout leaves it.
TEST(DefaultSails, APanelWidenedAfterItWasFinishedIsStillNamed) {
  MessageLog log;
  DefaultSail(SailTypeMain);
  ScriptedDialogs dialogs;
  dialogs.cross = [](PanelGroupRec& g, bool, bool) {
    g.fabricWidth = 2000;
    return true;
  };
  BuildPanelLayout(1);
  ASSERT_TRUE(log.texts().empty());
  Panel3D* bent = CurrentPanel()->next;
  BuildSteps().AddBattenMarks = [&bent] {
    bent = CurrentPanel()->next;
    BottomPt(bent, bent->bottomCount).flat.y += 2000;
  };
  BuildPanelLayout(1);
  ASSERT_EQ(1u, log.texts().size());
  EXPECT_EQ(0u, log.texts()[0].find("exceeded fabric limit by ")) << log.texts()[0];
  EXPECT_NE(std::string::npos, log.texts()[0].find("(panel 2)")) << log.texts()[0];
}

// The panels' developed outlines, row by row, for comparing two builds.
std::vector<double> Outlines() {
  std::vector<double> v;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    for (int i = 1; i <= p->topCount; ++i)
      v.insert(v.end(), {TopPt(p, i).surface.point.x, TopPt(p, i).surface.point.y});
    for (int i = 1; i <= p->bottomCount; ++i)
      v.insert(v.end(), {BottomPt(p, i).surface.point.x, BottomPt(p, i).surface.point.y});
  }
  return v;
}

TEST(DefaultSails, ARebuildAfterTheSailChangedSizeFollowsTheSailAsItIsNow) {
  for (uint8_t code : {1, 2}) {
    MessageLog log;
    DefaultSail(SailTypeMain);
    ScriptedDialogs dialogs;
    BuildPanelLayout(code);
    const std::vector<double> before = Outlines();
    Sail.luffLength *= 0.8;
    Sail.needsRecalc = 1;
    RecalcSailShape();
    BuildPanelLayout(code); // the same code: groups and curves kept
    const std::vector<double> rebuilt = Outlines();
    ASSERT_NE(before, rebuilt) << int(code);
    // A first build of the changed sail.
    DisposeAllPanels();
    FreePanelGroups();
    ClearInterfaces();
    Layout.layoutCode = 20;
    BuildPanelLayout(code);
    EXPECT_EQ(Outlines(), rebuilt) << int(code);
    const DataPointList& leech = Layout.leechCurve.points;
    Point3D head;
    GetSurfacePoint(head, 1, 1);
    EXPECT_NEAR(0, Distance3D(head, leech.points[leech.count - 1].point), 1e-9) << int(code);
  }
}

// Every default sail with every layout code, the dialogs answered OK on their defaults and,
// for the clew-only corners and the cross-cut middle, on a narrow roll: no build asks whether
// to go on fitting. A panel whose fit cannot converge is finished and named once, with why.
TEST(DefaultSails, EveryLayoutCodeBuildsWithoutAskingAboutProgress) {
  struct Case {
    uint8_t code;
    double roll; // 0: the dialogs' own fabric width
  };
  std::vector<Case> cases;
  for (const LayoutButton& b : LayoutButtons)
    cases.push_back({static_cast<uint8_t>(b.code), 0});
  for (uint8_t code : {3, 5})
    for (double roll : {600.0, 450.0})
      cases.push_back({code, roll});
  for (uint8_t type : {SailTypeJib, SailTypeMain, SailTypeGennaker, SailTypeGaff})
    for (const Case& c : cases) {
      SCOPED_TRACE("sail type " + std::to_string(type) + ", code " + std::to_string(c.code) +
                   ", roll " + std::to_string(c.roll));
      MessageLog log;
      DefaultSail(type);
      ScriptedDialogs dialogs;
      if (c.roll > 0) {
        const double w = c.roll;
        dialogs.crossMid = [w](PanelGroupRec& g) {
          g.fabricWidth = w;
          return true;
        };
        dialogs.radial = [w](RadialDialog& d) {
          d.group.fabricWidth = w;
          return true;
        };
      }
      BuildPanelLayout(c.code);
      EXPECT_EQ(0, Count(log, "progress"));
      EXPECT_LE(Count(log, "no longer gain"), 1);
      int panels = 0;
      for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
        ++panels;
      // Each panel left off the cloth's edge is named by a number the layout has.
      for (const std::string& t : log.texts()) {
        std::istringstream lines(t);
        for (std::string line; std::getline(lines, line);) {
          if (line.find(" stays ") == std::string::npos) continue;
          ASSERT_EQ(0u, line.find("panel ")) << line;
          const int n = std::atoi(line.c_str() + 6);
          EXPECT_GE(n, 1) << line;
          EXPECT_LE(n, panels) << line;
        }
      }
      DisposeAllPanels();
      FreePanelGroups();
      FreeTwistSeams();
      ClearInterfaces();
      Layout.layoutCode = 20;
    }
}

} // namespace
