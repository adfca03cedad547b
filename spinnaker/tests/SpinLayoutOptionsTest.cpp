#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/View.h"
#include "layout/DesignPanel.h"
#include "layout/PanelLines.h"
#include "layout/PanelOffsets.h"
#include "layout/tests/ScriptedDialogs.h"
#include "platform/ui/Canvas.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinLayoutOptions.h"
#include "spinnaker/SpinPanelDrawing.h"
#include "spinnaker/tests/CorvellSet.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"

namespace {

class SpinLayoutOptions : public ::testing::Test {
protected:
  void Build(uint8_t code) {
    DisposeAllPanels();
    FreePanelGroups();
    ClearInterfaces();
    Layout.layoutCode = NoLayoutCode;
    Layout.settings[0].luffPosition = 0.3;
    sailtest::MessageLog log;
    BuildSpinLayout(code);
  }
  static Panel3D* Last(uint8_t kind, uint8_t subtype) {
    Panel3D* found = nullptr;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      if (p->kind == kind && p->subtype == subtype && !found) found = p;
    return found; // the newest
  }
  static Panel3D* Oldest(uint8_t kind) {
    Panel3D* found = nullptr;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      if (p->kind == kind) found = p;
    return found;
  }

  spintest::CorvellSet corvell;
  spintest::ScriptedSpinDialogs spin;
  layouttest::ScriptedDialogs shared;
};

// The triangles of the cross-cut and fan panels of the layouts that close at the head are
// walked the other way round; the points a line has in them are the ones the shared walk
// finds, however the triangles turn.
TEST_F(SpinLayoutOptions, TheReversedTriangleWalkFindsThePanelsPoints) {
  for (uint8_t code : {1, 15, 16, 17}) {
    SCOPED_TRACE(int(code));
    Build(code);
    // The lowest panel: the newest may have closed in the head point.
    Panel3D* p = Oldest(code == 15 || code == 16 ? KindFanCut : KindCrossCut);
    ASSERT_NE(nullptr, p);
    // A vertex half way between the rows at every other entry, and one outside the panel.
    std::vector<Point2D> vertices;
    FlatProjection view;
    for (int i = 1; i < p->bottomCount; i += 2)
      vertices.push_back(view.Map(Interpolate3D(
          BottomPt(p, i).surface.point, TopPt(p, std::min(i, p->topCount)).surface.point, 0.5)));
    vertices.push_back({1e6, 1e6});
    auto walk = [&](bool (*locate)(Panel3D*, PanelLineItems*)) {
      std::vector<PanelLineItems::Found> found;
      PanelLineItems items;
      items.vertices = vertices.data();
      items.count = int(vertices.size());
      items.view = view;
      items.found = &found;
      locate(p, &items);
      std::set<int> positions;
      for (const auto& f : found)
        positions.insert(f.item.position);
      return positions;
    };
    const std::set<int> spinFound = walk(SpinLocatePointsInPanel);
    EXPECT_EQ(walk(SailLocatePointsInPanel), spinFound);
    EXPECT_GE(spinFound.size(), 3u);
    EXPECT_EQ(0u, spinFound.count(int(vertices.size())));
  }
}

// A radial head panel's offset outline exaggerates both rows' offsets; any other panel's
// top row stays at true size.
TEST_F(SpinLayoutOptions, TheHeadPanelsOffsetOutlineScalesBothRows) {
  Build(3);
  platform::Canvas canvas(100, 100);
  auto record = [&](const Panel3D* p, double scale) {
    ViewRec view;
    InitView(&canvas, view);
    EXPECT_TRUE(NewDisplayList(&view, 400, true));
    SpinDrawPanelOffsetOutline(&view, p, scale, false);
    std::vector<Point3D> points;
    for (int i = 0; i < view.displayList->count; ++i)
      points.push_back(view.displayList->items[i].world);
    KillDisplayList(&view);
    return points;
  };
  auto moved = [&](const Panel3D* p) {
    const std::vector<Point3D> a = record(p, 1), b = record(p, 4);
    EXPECT_EQ(a.size(), b.size());
    int n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      if (Distance3D(a[i], b[i]) > 1e-6) ++n;
    return n;
  };
  const Panel3D* head = Last(KindRadialHead, 0);
  const Panel3D* clew = Last(KindRadialClew, 2);
  ASSERT_TRUE(head && clew);
  ASSERT_FALSE(head->bottomStraight || head->topStraight);
  const int headInner =
      (head->bottomLast - head->bottomFirst - 1) + (head->topLast - head->topFirst - 1);
  EXPECT_EQ(headInner, moved(head));
  EXPECT_EQ(clew->bottomStraight ? 0 : clew->bottomLast - clew->bottomFirst - 1, moved(clew));
}

// A vertical-middle group closes at the centre line on a vertical row, from its last panel's
// bottom row down to interface 2's centre end, not on that one point.
TEST_F(SpinLayoutOptions, TheVerticalMiddleGroupClosesOnAVerticalRow) {
  Build(7);
  const Panel3D* last = Last(KindVertical, 2);
  ASSERT_NE(nullptr, last);
  const SurfacePoint end = Layout.interfaces[1].points.points[0];
  for (int i = last->topFirst; i <= last->topLast; ++i)
    EXPECT_NEAR(end.u, TopPt(last, i).surface.u, 1e-9) << i;
  EXPECT_NEAR(end.v, TopPt(last, last->topLast).surface.v, 1e-6);
  EXPECT_GT(TopPt(last, last->topFirst).surface.v - end.v, 0.01);
}

} // namespace
