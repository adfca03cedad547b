/*
 * Checks what reaches the nest list when a sail with patch plies is sent to nesting: order, names,
 * numbering, quarter turns for fill, and boundary marks. The fixture lays two design panels and
 * sets up plies at the corners, then each test calls SendPanelsToNesting and walks the global
 * NestList. NestPatches copies the named panels out of that list, so two sends can be compared.
 * Records, preferences and the list are global, so TearDown has to put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/PrefDesign.h"
#include "design/patches/Patches.h"
#include "design/tests/PatchTestSupport.h"
#include "layout/DesignPanel.h"
#include "layout/PanelsToNest.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/NestOutlines.h"
#include "sail/LayoutState.h"
#include "sail/tests/DesignModelDoubles.h"

namespace {

using layouttest::GlobalPoints;
using layouttest::Group;
using layouttest::OutlinePolygon;
using layouttest::SignedArea;
using layouttest::StripPanel;

struct NestPanel {
  std::string name;
  int number;
  std::vector<Point2D> outline;
  int plotted; // lines that are drawn, not cut
};

// Keeps the order of the list, which the table of expected plies below relies on.
std::vector<NestPanel> NestPatches() {
  std::vector<NestPanel> v;
  for (const Panel2D* p = NestList; p; p = p->next) {
    if (!p->name) continue; // a design panel
    int plotted = 0;
    for (const Curve* c = p->firstCurve; c; c = c->next)
      plotted += c->isOutline != 1;
    v.push_back({*p->name, p->panelNumber, OutlinePolygon(p), plotted});
  }
  return v;
}

// Projects q on each edge, the closing one from last to first included, and holds the foot of the
// projection to the edge. For the edge (0,0)-(10,0) and q (13,4), t is 1.3, held to 1, and the
// distance is 5. An edge of no length takes t = 0, which avoids dividing by zero. An empty polygon
// gives 1e300.
double DistanceToPolygon(const Point2D& q, const std::vector<Point2D>& poly) {
  double best = 1e300;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point2D a = poly[i], b = poly[(i + 1) % poly.size()];
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy));
  }
  return best;
}

class PatchesIntoTheNest : public ::testing::Test {
protected:
  patchtest::PatchSail sail{3000, 8000, 200, 300};
  // Declared after the sail it refers to, so it is destroyed first.
  sailtest::BoundModel bound{sail};
  void SetUp() override {
    patchtest::SailEdges(41);
    StripPanel({11, 11, 0, 0.5, 0, 1}, Group(KindCrossCut));
    StripPanel({11, 11, 0.5, 1, 0, 1}, Group(KindCrossCut));
    NewPatches();
    for (auto& r : Patches.records)
      r->firstSize = r->secondSize = 0.15;
    PatchRec* tack = Patches.Tack();
    tack->plyCount = 2;
    // Plies count from 1 here: ply[1] is the first ply, cut as a fan of 4 pieces overlapping by
    // 20, and plyScale[2] sizes the second.
    tack->ply[1] = PlyRec{FanPly, 4, 20, 0, 0};
    tack->plyScale[2] = 0.6;
    PatchRec* clew = Patches.Clew();
    clew->plyCount = 3;
    clew->ply[2].kind = RadialPly; // reaches the nest as a design panel
    clew->plyScale[3] = 0.5;
    Patches.Head()->plyCount = 1;
    Patches.Gaff()->plyCount = 2; // no gaff on this sail
    // Read before the set below, so that TearDown restores the values other tests expect.
    fanSeams = FanPatchSeams.get();
    markBase = MarkBasePatches.get();
    FanPatchSeams.set(1);
  }
  void TearDown() override {
    KillPanelList(NestList);
    FreePatches();
    FreeBSplineBasis();
    MarkBasePatches.set(markBase);
    FanPatchSeams.set(fanSeams);
  }
  uint8_t fanSeams = 0, markBase = 0;
};

TEST_F(PatchesIntoTheNest, PliesFollowTheDesignPanelsAndAFanPlyBecomesItsPieces) {
  SendPanelsToNesting(true, 1);
  int designPanels = 0;
  std::vector<int> orders;
  for (const Panel2D* p = NestList; p; p = p->next) {
    orders.push_back(p->drawingOrder);
    if (!p->name) {
      // The design panels come first.
      EXPECT_EQ(designPanels, int(orders.size()) - 1);
      ++designPanels;
    }
  }
  EXPECT_EQ(2, designPanels);
  // Sorted because only the set of numbers matters here: 1, 2, 2, 4 would fail at the third place,
  // where 3 is due.
  std::sort(orders.begin(), orders.end());
  for (size_t k = 0; k < orders.size(); ++k)
    EXPECT_EQ(int(k) + 1, orders[k]) << "drawing orders without gaps";

  struct Expected {
    const char* name;
    int number;
  };
  // The tack's fan gives four panels that share ply number 1. The clew skips 2, its radial ply.
  const Expected expected[] = {{"t1", 1}, {"t2", 1}, {"t3", 1}, {"t4", 1},
                               {"t", 2},  {"c", 1},  {"c", 3},  {"h", 1}};
  const std::vector<NestPanel> plies = NestPatches();
  // Must stop the test on a mismatch, since the loop indexes both lists by k.
  ASSERT_EQ(std::size(expected), plies.size());
  for (size_t k = 0; k < plies.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(expected[k].name, plies[k].name);
    EXPECT_EQ(expected[k].number, plies[k].number);
    EXPECT_GT(std::fabs(SignedArea(plies[k].outline)), 1000) << "a closed outline of cloth";
  }
  // Each piece keeps the seam where the next one overlaps it; the line it was laid along
  // is gone.
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(k < 3 ? 1 : 0, plies[k].plotted) << plies[k].name;
}

TEST_F(PatchesIntoTheNest, FillLaysEveryPlyAQuarterTurnFromTheWarpExceptTheLaterPlainPlies) {
  SendPanelsToNesting(true, 1);
  const std::vector<NestPanel> warp = NestPatches();
  SendPanelsToNesting(true, 0);
  const std::vector<NestPanel> fill = NestPatches();
  ASSERT_EQ(warp.size(), fill.size());
  for (size_t k = 0; k < warp.size(); ++k) {
    SCOPED_TRACE(warp[k].name + " " + std::to_string(warp[k].number));
    ASSERT_EQ(warp[k].outline.size(), fill[k].outline.size());
    // Fan pieces and first plies turn a quarter clockwise; a later plain ply lies the same.
    const bool turns = warp[k].name.size() > 1 || warp[k].number == 1;
    for (size_t i = 0; i < warp[k].outline.size(); ++i) {
      const Point2D w = warp[k].outline[i];
      // A quarter turn clockwise about the origin takes (10,0) to (0,-10).
      const Point2D want = turns ? Point2D{w.y, -w.x} : w;
      EXPECT_NEAR(0, Distance2D(want, fill[k].outline[i]), 1e-6) << i;
    }
  }
}

TEST_F(PatchesIntoTheNest, TheMarkOfASmallerPlyLiesOnTheTurnedBasePly) {
  MarkBasePatches.set(1);
  // A plain first ply arrives as one panel named t, not as pieces, so there is a single base to
  // carry the mark.
  Patches.Tack()->ply[1] = PlyRec{};
  SendPanelsToNesting(true, 1);
  const Panel2D* base = nullptr;
  for (const Panel2D* p = NestList; p; p = p->next)
    if (p->name && *p->name == "t" && p->panelNumber == 1) base = p;
  ASSERT_NE(nullptr, base);
  const std::vector<Point2D> outline = OutlinePolygon(base);
  int marks = 0;
  for (const Curve* c = base->firstCurve; c; c = c->next) {
    if (c->isOutline == 1) continue;
    ++marks;
    // Ply 2's boundary runs from one side of ply 1 to the other.
    const std::vector<Point2D> pts = GlobalPoints(c);
    EXPECT_NEAR(0, DistanceToPolygon(pts.front(), outline), 1e-6);
    EXPECT_NEAR(0, DistanceToPolygon(pts.back(), outline), 1e-6);
  }
  // Also catches the case of no mark at all, where the loop would check nothing.
  EXPECT_EQ(1, marks);
}

TEST_F(PatchesIntoTheNest, WithoutGeneratingPatchesOnlyTheDesignPanelsArrive) {
  SendPanelsToNesting(false, 1);
  EXPECT_TRUE(NestPatches().empty());
  // Shows that the send did happen, as an empty list would pass the check above too.
  EXPECT_NE(nullptr, NestList);
}

} // namespace
