#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "layout/PanelEnds.h"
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

// Every head panel's rows start in the head, which is one point of the surface: its tip stays
// there through the group's joins and finishes (the clipped tip included), and the cut cloth
// closes in it once its ends are laid along the membrane's edges as the layout build lays
// them. A tip moved off the head opens the cloth into a notch some millimetres wide.
TEST_F(SpinHeadGroup, PanelsCloseInTheHead) {
  const uint8_t clip = ClipRadialSeams.get();
  ClipRadialSeams.set(1);
  size_t pass = 0;
  dialogs.radial = [&](RadialDialog& d) {
    d.group.endMode = 1;
    d.group.number = 2;
    d.group.option = pass++ == 0 ? 1 : 0;
    d.group.positionB = 0.5;
    return true;
  };
  const bool built = MakeSpinHeadGroup(0);
  FollowEdgeEndsOfAll(MembraneEdges{{-1, 1}, {0, 1}});
  ClipRadialSeams.set(clip);
  ASSERT_TRUE(built);
  Point3D head;
  GetSurfacePoint(head, 0, 1);
  const std::vector<Panel3D*> heads = HeadPanels();
  ASSERT_EQ(4u, heads.size());
  for (const Panel3D* p : heads) {
    SCOPED_TRACE("head panel " + std::to_string(p->key) + " at u " +
                 std::to_string(TopPt(p, p->topLast).surface.u));
    EXPECT_NEAR(0, Distance3D(head, BottomPt(p, p->bottomFirst).surface.point), 1e-9);
    EXPECT_NEAR(0, Distance3D(head, TopPt(p, p->topFirst).surface.point), 1e-9);
    // The left end as the outline runs it: first bottom point, round points, first top point.
    std::vector<Point2D> end{BottomPt(p, 1).flat};
    for (int k = p->leftRoundCount - 1; k >= 0; --k)
      end.push_back(p->leftRound[k].flat);
    end.push_back(TopPt(p, 1).flat);
    double flat = 0;
    for (size_t k = 1; k < end.size(); ++k)
      flat += Distance2D(end[k - 1], end[k]);
    EXPECT_LT(flat, 0.05);
  }
}

} // namespace
