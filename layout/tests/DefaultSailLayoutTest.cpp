// Layouts of the default sails with the dialogs' default answers, as a first user builds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/LayoutBuild.h"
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

} // namespace
