#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "layout/DesignPanel.h"
#include "layout/Radial.h"
#include "layout/tests/ScriptedDialogs.h"
#include "sail/DesignModel.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinReflect.h"
#include "spinnaker/tests/CorvellSet.h"

namespace {

// The head interface (interface 1) across the half at v = 0.7, from the centre line to the
// edge.
class SpinHeadGroup : public ::testing::Test {
protected:
  void SetUp() override {
    GetSurfaceLine(21, 1, true, 0, 0, 0, 1, Layout.luffCurve.points);
    GetSurfaceLine(21, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
    GetSurfaceLine(11, 1, true, 0, 0.7, 1, 0.7, Layout.interfaces[0].points);
  }

  static std::vector<Panel3D*> HeadPanels() {
    std::vector<Panel3D*> list;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      if (p->kind == KindRadialHead) list.push_back(p);
    return list;
  }
  static std::set<int32_t> Keys() {
    std::set<int32_t> keys;
    for (Panel3D* p : HeadPanels())
      keys.insert(p->key);
    return keys;
  }

  spintest::CorvellSet corvell;
  layouttest::ScriptedDialogs dialogs;
};

// One dialog answer per pass: OK with a number of panels and whether another pass follows,
// or Cancel.
struct Answer {
  bool ok;
  double number;
  bool more;
};

TEST_F(SpinHeadGroup, PassesBuildUntilOneEndsOrIsCancelled) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    bool result;
    std::set<int32_t> keys;
    size_t panels;
    bool lastOnCentreLine;
  } cases[] = {
      {"one pass", {{true, 6, false}}, true, {1}, 6, true},
      {"two passes", {{true, 3, true}, {true, 3, false}}, true, {1, 2}, 6, true},
      // The second pass cancelled: the first pass's panels stay, unfinished at the centre.
      {"later cancel", {{true, 3, true}, {false, 0, false}}, false, {1}, 3, false},
      {"first cancel", {{false, 0, false}}, false, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisposeAllPanels();
    FreePanelGroups();
    size_t pass = 0;
    dialogs.radial = [&](RadialDialog& d) {
      const Answer a = c.answers.at(pass++);
      d.group.endMode = 1;
      d.group.number = a.number;
      d.group.option = a.more ? 1 : 0;
      d.group.positionB = 0.5;
      return a.ok;
    };
    sailtest::MessageLog log;
    EXPECT_EQ(c.result, MakeSpinHeadGroup(12));
    EXPECT_EQ(c.answers.size(), pass);
    EXPECT_EQ(std::vector<std::string>{}, log.texts());
    EXPECT_EQ(c.keys, Keys());
    const std::vector<Panel3D*> heads = HeadPanels();
    ASSERT_EQ(c.panels, heads.size());
    for (size_t i = 0; i + 1 < heads.size(); ++i)
      for (int k = 1; k <= heads[i]->bottomCount; ++k)
        EXPECT_TRUE(
            Same3D(BottomPt(heads[i], k).surface.point, TopPt(heads[i + 1], k).surface.point))
            << i << " " << k;
    for (Panel3D* p : heads)
      EXPECT_EQ(12, p->allowances[AllowRightOuter]);
    // The seams reach the head interface one after the other towards the centre line, a
    // later pass going on where the one before it ended.
    for (size_t i = 0; i + 1 < heads.size(); ++i)
      EXPECT_LT(TopPt(heads[i], heads[i]->topLast).surface.u,
                TopPt(heads[i + 1], heads[i + 1]->topLast).surface.u)
          << i;
    if (heads.empty()) continue;
    // The first panel's bottom row runs down the edge from the head to the interface.
    Panel3D* first = heads.back();
    EXPECT_EQ(1, BottomPt(first, 1).surface.u);
    EXPECT_NEAR(0.7, BottomPt(first, first->bottomLast).surface.v, 1e-9);
    Panel3D* last = heads.front();
    bool onCentre = true;
    for (int i = last->topFirst; i <= last->topLast; ++i)
      onCentre = onCentre && TopPt(last, i).surface.u == 0;
    EXPECT_EQ(c.lastOnCentreLine, onCentre);
  }
}

// Cancelling the first pass of a group already built leaves its panels as they are.
TEST_F(SpinHeadGroup, CancelKeepsAnExistingGroup) {
  dialogs.radial = [](RadialDialog& d) {
    d.group.endMode = 1;
    d.group.number = 3;
    d.group.option = 0;
    return true;
  };
  ASSERT_TRUE(MakeSpinHeadGroup(0));
  const std::vector<Panel3D*> before = HeadPanels();
  ASSERT_EQ(3u, before.size());
  dialogs.radial = [](RadialDialog&) { return false; };
  EXPECT_TRUE(MakeSpinHeadGroup(0));
  EXPECT_EQ(before, HeadPanels());
}

} // namespace
