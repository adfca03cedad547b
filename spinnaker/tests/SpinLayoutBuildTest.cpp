#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "core/maths.h"
#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/Radial.h"
#include "layout/VertMid.h"
#include "layout/tests/ScriptedDialogs.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/Girths.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinLayouts.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/tests/CorvellSet.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"

using sailtest::MessageLog;

namespace {

int CountPanels(uint8_t kind = 255) {
  int n = 0;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (kind == 255 || p->kind == kind) ++n;
  return n;
}

std::vector<Panel3D*> PanelsOf(uint8_t kind, uint8_t subtype) {
  std::vector<Panel3D*> list;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->kind == kind && p->subtype == subtype) list.push_back(p);
  return list;
}

// A new layout state, as after ErasePanels.
void FreshLayout() {
  DisposeAllPanels();
  FreePanelGroups();
  ClearInterfaces();
  Layout.layoutCode = NoLayoutCode;
}

class SpinLayoutBuild : public ::testing::Test {
protected:
  void SetUp() override { Layout.settings[0].luffPosition = 0.3; }
  void TearDown() override {
    LayoutCodePref.set(savedCode_);
    SpinLayoutWindow = SpinLayoutWindowLink{};
    DesignView = view_;
  }

  spintest::CorvellSet corvell;
  spintest::ScriptedSpinDialogs spin;
  layouttest::ScriptedDialogs shared;

private:
  int savedCode_ = LayoutCodePref.get();
  DesignViewState view_ = DesignView;
};

// With every dialog answered OK as it opens, each code builds its panels; what passes the
// roll or stays off its edge is said once, by panel number, and nothing asks "progress".
TEST_F(SpinLayoutBuild, EveryCodeBuildsWithTheDefaultAnswers) {
  struct Case {
    uint8_t code;
    std::vector<uint8_t> kinds; // each has panels
  } cases[] = {
      {1, {KindCrossCut}},
      {15, {KindFanCut}},
      {12, {KindRadialHead, KindCrossCut}},
      {3, {KindRadialHead, KindRadialClew}},
      {5, {KindRadialHead, KindCrossCut, KindRadialClew}},
      {7, {KindRadialHead, KindVertical, KindRadialClew}},
      {9, {KindRadialHead, KindVertical, KindRadialClew}},
      {13, {KindRadialHead, KindVertical, KindRadialClew}},
      {16, {KindFanCut, KindRadialClew}},
      {17, {KindCrossCut, KindRadialClew}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    FreshLayout();
    MessageLog log;
    BuildSpinLayout(c.code);
    EXPECT_EQ(c.code, Layout.layoutCode);
    for (uint8_t kind : c.kinds)
      EXPECT_GT(CountPanels(kind), 0) << int(kind);
    ASSERT_LE(log.texts().size(), 1u);
    for (const std::string& t : log.texts()) {
      EXPECT_EQ(std::string::npos, t.find("progress")) << t;
      EXPECT_NE(std::string::npos, t.find("panel ")) << t;
    }
    // Cross-cut panels are full width, reflected from their halves; numbered from the newest.
    int number = 0;
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      EXPECT_EQ(++number, p->number);
      if (p->kind == KindCrossCut) {
        EXPECT_EQ(1, p->bottomCount % 2);
        EXPECT_NEAR(-1, BottomPt(p, 1).surface.u, 1e-9);
        EXPECT_NEAR(1, BottomPt(p, p->bottomCount).surface.u, 1e-9);
      }
    }
  }
}

TEST_F(SpinLayoutBuild, CrossCutAndFanCutFromTheFoot) {
  MessageLog log;
  BuildSpinLayout(1);
  const std::vector<Panel3D*> cross = PanelsOf(KindCrossCut, 0);
  ASSERT_GT(cross.size(), 2u);
  for (const Panel3D* p : cross)
    EXPECT_EQ(39, p->topCount);
  // The lowest panel lies on the foot curve, the newest reaches the head.
  const Panel3D* lowest = cross.back();
  const DataPointList& foot = Layout.footCurve.points;
  EXPECT_NEAR(foot.points[0].v, BottomPt(lowest, 20).surface.v, 1e-9);
  EXPECT_NEAR(1, TopPt(cross.front(), 20).surface.v, 1e-9);
  EXPECT_EQ(0, Layout.interfaces[4].points.count);

  FreshLayout();
  BuildSpinLayout(15);
  for (const Panel3D* p : PanelsOf(KindFanCut, 0)) {
    EXPECT_EQ(20, p->topCount);
    EXPECT_EQ(PanelLayout.turnovers.luffOuter, p->allowances[AllowLeftOuter]);
  }
}

// Interface 5 is the centre line from interface 1, or from the head, down to the foot
// curve; the cross-cut layout empties it.
TEST_F(SpinLayoutBuild, WhatInterface5HoldsAfterALayout) {
  struct Case {
    uint8_t code;
    int count;
    bool fromHead;
  } cases[] = {{1, 0, false}, {16, 25, true}, {17, 10, false}, {12, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    FreshLayout();
    MessageLog log;
    BuildSpinLayout(c.code);
    const DataPointList& i5 = Layout.interfaces[4].points;
    ASSERT_EQ(c.count, i5.count);
    if (!c.count) continue;
    const double top = c.fromHead ? 1 : Layout.interfaces[0].points.points[0].v;
    EXPECT_NEAR(top, i5.points[0].v, 1e-9);
    EXPECT_NEAR(Layout.footCurve.points.points[0].v, i5.points[i5.count - 1].v, 1e-9);
    for (int i = 0; i < i5.count; ++i)
      EXPECT_EQ(0, i5.points[i].u);
  }
}

// Five graded panels of ratio 100 % share the centre line between interface 1 and the foot
// equally, and the last one's lower row is the foot curve.
TEST_F(SpinLayoutBuild, GradedPanelsDownToTheFoot) {
  double shownLength = 0;
  spin.graded = [&](PanelGroupRec& g, double length) {
    g.number = 5;
    g.ratioA = 1;
    shownLength = length;
    return true;
  };
  MessageLog log;
  BuildSpinLayout(12);
  std::vector<Panel3D*> graded = PanelsOf(KindCrossCut, 1);
  ASSERT_EQ(5u, graded.size());
  EXPECT_GT(shownLength, 1000);
  std::vector<double> widths;
  for (const Panel3D* p : graded) {
    const int centre = (p->topCount + 1) / 2;
    widths.push_back(Distance3D(BottomPt(p, centre).surface.point, TopPt(p, centre).surface.point));
  }
  for (double w : widths)
    EXPECT_NEAR(widths[0], w, 0.02 * widths[0]);
  const Panel3D* last = graded.front();
  const DataPointList& foot = Layout.footCurve.points;
  const int n = (last->topCount + 1) / 2;
  ASSERT_EQ(foot.count, n);
  for (int k = 1; k <= n; ++k)
    EXPECT_LT(Distance3D(foot.points[k - 1].point, TopPt(last, n - 1 + k).surface.point), 1e-6);
}

// Cancel in a builder's dialog leaves the panels it would replace as they were; a value read
// back marks the layout modified, OK without one does not.
TEST_F(SpinLayoutBuild, CancelKeepsThePanelsAndOnlyAChangeMarksTheLayout) {
  MessageLog log;
  BuildSpinLayout(1);
  const int before = CountPanels();
  const Panel3D* head = PanelLayout.panels;
  spin.fabric = [](PanelGroupRec&) { return false; };
  EXPECT_FALSE(BuildSpinCrossCut(false, Layout.footCurve, 20));
  EXPECT_EQ(before, CountPanels());
  EXPECT_EQ(head, PanelLayout.panels);
  spin.fabric = nullptr;
  for (bool changes : {false, true}) {
    PanelLayout.status.modified = 0;
    spin.changes = changes;
    EXPECT_TRUE(BuildSpinCrossCut(false, Layout.footCurve, 20));
    EXPECT_EQ(changes ? 1 : 0, PanelLayout.status.modified);
  }
  FreshLayout();
  BuildSpinLayout(12);
  const int graded = int(PanelsOf(KindCrossCut, 1).size());
  ASSERT_GT(graded, 0);
  spin.graded = [](PanelGroupRec&, double) { return false; };
  EXPECT_FALSE(GetMidCrossSpinPanels(false, 0));
  EXPECT_EQ(graded, int(PanelsOf(KindCrossCut, 1).size()));
}

// Code 7 asks for interface 2 only once the head group below interface 1 is built, and from
// 105 % of interface 1's position.
TEST_F(SpinLayoutBuild, TheSecondInterfaceComesAfterTheHeadGroup) {
  std::vector<std::string> order;
  std::vector<double> limits;
  spin.interH = [&](SinterHValues& v, double lowerLimit) {
    order.push_back("interface");
    limits.push_back(lowerLimit);
    if (limits.size() == 2) v.luffPosition = 0.6;
    return true;
  };
  shared.radial = [&](RadialDialog&) {
    order.push_back("radial");
    return true;
  };
  shared.vertMid = [&](VertMidDialog&) {
    order.push_back("vertical");
    return true;
  };
  MessageLog log;
  BuildSpinLayout(7);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ("interface", order[0]);
  EXPECT_EQ("radial", order[1]);
  const auto second = std::find(order.begin() + 1, order.end(), "interface");
  ASSERT_NE(order.end(), second);
  EXPECT_EQ("vertical", *(second + 1));
  ASSERT_EQ(2u, limits.size());
  EXPECT_DOUBLE_EQ(0.1, limits[0]);
  EXPECT_DOUBLE_EQ(1.05 * Layout.settings[0].luffPosition, limits[1]);
}

// The clew groups of code 5 start with the larger of interface 1's two seams; those of code 3
// with the seam below it.
TEST_F(SpinLayoutBuild, TheClewGroupsAllowance) {
  spin.interH = [](SinterHValues& v, double) {
    v.seamWidth = 25;
    return true;
  };
  Layout.settings[0].seamAbove = 1; // the seam above interface 1 gets the width
  struct Case {
    uint8_t code;
    double allowance;
  } cases[] = {{5, 25}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    FreshLayout();
    Layout.settings[0].seamAbove = 1;
    MessageLog log;
    BuildSpinLayout(c.code);
    const std::vector<Panel3D*> clew = PanelsOf(KindRadialClew, 2);
    ASSERT_FALSE(clew.empty());
    EXPECT_EQ(c.allowance, clew.back()->allowances[AllowLeftOuter]);
  }
}

// The same code again keeps the groups and interface 1, so their dialogs open on what they
// were given; another code starts from an empty layout. Curves already laid stay.
TEST_F(SpinLayoutBuild, ApplyingACodeAgainKeepsItsGroups) {
  MessageLog log;
  BuildSpinLayout(3);
  PanelGroupRec* head = nullptr;
  ASSERT_TRUE(FindPanelGroup(KindRadialHead, 0, 1, head));
  head->seamWidth = 33;
  const double v1 = Layout.interfaces[0].points.points[0].v;
  GetSurfaceLine(7, 1, true, 0, 0, 0, 1, Layout.luffCurve.points);
  const int luffCount = Layout.luffCurve.points.count;
  double seenSeam = 0;
  shared.radial = [&](RadialDialog& d) {
    if (d.group.kind == KindRadialHead) seenSeam = d.group.seamWidth;
    return true;
  };
  BuildSpinLayout(3);
  EXPECT_EQ(33, seenSeam);
  EXPECT_NEAR(v1, Layout.interfaces[0].points.points[0].v, 1e-9);
  EXPECT_EQ(luffCount, Layout.luffCurve.points.count);
  seenSeam = 0;
  BuildSpinLayout(12);
  EXPECT_NE(0, seenSeam);
  EXPECT_NE(33, seenSeam);
  EXPECT_EQ(15, Layout.luffCurve.points.count);
  EXPECT_EQ(25, Layout.leechCurve.points.count);
}

// The length offset: the distance from the foot centre to the foot curve's first point,
// negative above it, so that the vertical girth is the centre line's length when the foot
// seam starts at the foot centre.
TEST_F(SpinLayoutBuild, TheLengthOffsetFollowsTheFootCurve) {
  MessageLog log;
  BuildSpinLayout(1);
  const SurfacePoint first = Layout.footCurve.points.points[0];
  const SurfacePoint centre = SurfacePointAt(0, 0);
  ASSERT_GT(first.point.y, centre.point.y);
  EXPECT_NEAR(-Distance3D(first.point, centre.point), SpinState.lengthOffset, 1e-9);
  FreshLayout();
  Layout.layoutCode = 1; // the same code keeps the foot curve laid here
  GetSurfaceLine(21, 1, true, 0, 0, 1, 0, Layout.footCurve.points);
  BuildSpinLayout(1);
  EXPECT_NEAR(0, SpinState.lengthOffset, 1e-9);
  FreshLayout();
  BuildSpinLayout(2);
  EXPECT_TRUE(log.Saw("configuration not available"));
  EXPECT_EQ(0, SpinState.lengthOffset);
}

// Panel > New and the layout command around the build.
TEST_F(SpinLayoutBuild, TheLayoutCommand) {
  MessageLog log;
  DesignView.renderMode = true;
  DesignView.lastPanelDeveloped = true;
  std::vector<int> pressed;
  SpinLayoutWindow.pressViewButton = [&](uint8_t b) { pressed.push_back(b); };
  spin.turnovers = [](TurnoverSettings&) { return false; };
  ApplyLayout(1);
  EXPECT_EQ(NoLayoutCode, Layout.layoutCode) << "Cancel in the turnovers builds nothing";
  EXPECT_TRUE(pressed.empty());
  spin.turnovers = nullptr;
  // A model that cannot be fitted builds nothing.
  SpinState.rescaleNeeded = true;
  int rescales = 0;
  SpinLayoutWindow.rescaleDesign = [&] { ++rescales; };
  ApplyLayout(1);
  EXPECT_EQ(1, rescales);
  EXPECT_EQ(nullptr, PanelLayout.panels);
  SpinLayoutWindow.rescaleDesign = [&] { SpinState.rescaleNeeded = false; };
  ApplyLayout(1);
  EXPECT_NE(nullptr, PanelLayout.panels);
  EXPECT_EQ((std::vector<int>{SpinConstructionView, SpinConstructionView}), pressed);
  EXPECT_TRUE(DesignView.panelButtonsEnabled);
  EXPECT_TRUE(DesignView.renderMode);
  // Panel > New: the chooser's code, the layout new and modified.
  spin.chooser = [](int& button) {
    button = 2; // star-cut
    return true;
  };
  ClearDocStatus(PanelLayout.status);
  EXPECT_TRUE(NewSpinLayoutCommand());
  EXPECT_EQ(3, Layout.layoutCode);
  EXPECT_EQ(1, PanelLayout.status.modified);
  EXPECT_EQ(1, PanelLayout.status.untitled);
  spin.chooser = [](int&) { return false; };
  EXPECT_FALSE(NewSpinLayoutCommand());
  EXPECT_EQ(3, Layout.layoutCode);
  // Cancel in the turnovers of a New leaves the layout document as it was.
  spin.chooser = [](int& button) {
    button = 2;
    return true;
  };
  spin.turnovers = [](TurnoverSettings&) { return false; };
  ClearDocStatus(PanelLayout.status);
  Panel3D* panels = PanelLayout.panels;
  EXPECT_FALSE(NewSpinLayoutCommand());
  EXPECT_EQ(0, PanelLayout.status.modified);
  EXPECT_EQ(0, PanelLayout.status.untitled);
  EXPECT_EQ(panels, PanelLayout.panels);
  EXPECT_EQ(3, Layout.layoutCode);
  spin.turnovers = nullptr;
}

// The clew's further group, laid on interface 5 (the centre line) below the first group: its
// last panel closes in the clew corner, the top row along the foot curve to the point that
// ends its bottom row.
TEST_F(SpinLayoutBuild, TheClewSubGroupClosesInTheClewCorner) {
  MessageLog log;
  BuildSpinLayout(3);
  const std::vector<Panel3D*> further = PanelsOf(KindRadialClew, 3);
  ASSERT_FALSE(further.empty());
  const Panel3D* last = further.front(); // the newest
  const DataPointList& i5 = Layout.interfaces[4].points;
  ASSERT_GT(i5.count, 1);
  EXPECT_EQ(0, i5.points[i5.count - 1].u);
  EXPECT_TRUE(Same3D(BottomPt(last, last->bottomCount).surface.point,
                     TopPt(last, last->topLast).surface.point));
  const DataPointList& foot = Layout.footCurve.points;
  for (int i = last->topFirst + 1; i < last->topLast; ++i) {
    SurfacePoint onFoot;
    int k = 0;
    LineInterpInterData(foot, false, false, onFoot, k, TopPt(last, i).surface.u);
    EXPECT_NEAR(onFoot.v, TopPt(last, i).surface.v, 1e-6) << i;
  }
}

// Every radial clew panel's rows run into the clew, a point of the surface (or, beside the
// leech, into the point where its seam meets the leech), and its cut cloth closes there: with the
// radial seams clipped its corner stays in the clew through every finish, and the end along the
// edge between its two clew points has no length. A corner raised off the surface was given an end
// that runs out half a millimetre and back.
TEST_F(SpinLayoutBuild, ClewPanelsCloseInTheClew) {
  const uint8_t clip = ClipRadialSeams.get();
  ClipRadialSeams.set(1);
  Point3D clew;
  GetSurfacePoint(clew, 1, 0);
  for (uint8_t code : {3, 16}) {
    SCOPED_TRACE(int(code));
    FreshLayout();
    MessageLog log;
    BuildSpinLayout(code);
    int clews = 0;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
      if (p->kind != KindRadialClew) continue;
      ++clews;
      SCOPED_TRACE("clew panel " + std::to_string(p->number));
      // A panel between the leech and a seam that meets it before the clew closes where they
      // meet, on the leech; every other one in the clew.
      const SurfacePoint& last = BottomPt(p, p->bottomCount).surface;
      const bool onLeech = last.u >= 1 - 1e-9 && Distance3D(clew, last.point) > 1;
      const Point3D corner = onLeech ? last.point : clew;
      EXPECT_NEAR(0, Distance3D(corner, last.point), 1e-9);
      EXPECT_NEAR(0, Distance3D(corner, TopPt(p, p->topEdgeEnd).surface.point), 1e-9);
      // The right end as the outline runs it: the top's edge end, round points, last bottom
      // point.
      std::vector<Point2D> end{TopPt(p, p->topEdgeEnd).flat};
      for (int k = 0; k < p->rightRoundCount; ++k)
        end.push_back(p->rightRound[k].flat);
      end.push_back(BottomPt(p, p->bottomCount).flat);
      double flat = 0;
      for (size_t k = 1; k < end.size(); ++k)
        flat += Distance2D(end[k - 1], end[k]);
      EXPECT_LT(flat, 0.05);
    }
    EXPECT_GT(clews, 0);
  }
  ClipRadialSeams.set(clip);
}

} // namespace
