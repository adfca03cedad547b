#include <gtest/gtest.h>

#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternStrips.h"
#include "design/tests/PatternTestSupport.h"
#include "testing/PanelBuilders.h"
#include "testing/PatternSail.h"

using namespace patterntest;

namespace {

class PatternEdit : public PatternTest {
protected:
  // n strips over n stacked panels 1,000 wide and 500 high.
  void Strips(int n) {
    testsupport::MakeStackedSail(n, 1000, 500);
    MakeStrips();
    ASSERT_TRUE(FitStrips());
  }
  static PatternRegion* At(int position) {
    PatternRegion* r = Pattern.regions;
    for (int i = 1; r && i < position; ++i)
      r = r->next;
    return r;
  }
  static std::vector<int32_t> Keys(const PatternBoundary* b) {
    std::vector<int32_t> out;
    for (const BoundaryPoint& p : b->points)
      out.push_back(p.key);
    return out;
  }
};

} // namespace

TEST_F(PatternEdit, StripsFollowTheSeamsOfTheSail) {
  Strips(5);
  ASSERT_EQ(5, RegionCount());
  for (int e = 1; e <= 5; ++e) {
    PatternRegion* r = At(e);
    EXPECT_EQ(e, r->stripKey);
    EXPECT_EQ(1, r->stripFlag);
    EXPECT_EQ(e, r->order);
    ASSERT_NE(nullptr, r->boundary);
    ExpectPartition(r->boundary, r->boundary); // a simple outline of its own
    EXPECT_NEAR(500000, bg::area(ToPolygon(r->boundary)), 1e-6);
    if (e < 5) {
      ASSERT_NE(nullptr, r->interfaceLine);
      EXPECT_EQ(e, r->interfaceLine->identifier);
      EXPECT_EQ(0, r->interfaceLine->kind);
      EXPECT_EQ(2 * e + 3, r->boundary->points.back().key);
      EXPECT_EQ(e, r->boundary->points.back().code); // the top border
    }
  }
  // Strip 1 runs from its top border's descending end down, along the base and up.
  const PatternBoundary* b = At(1)->boundary;
  EXPECT_EQ((std::vector<int32_t>{6, 2, 1, 5}), Keys(b));
  EXPECT_DOUBLE_EQ(1000, b->at(1).p.x);
  EXPECT_DOUBLE_EQ(500, b->at(1).p.y);
  EXPECT_DOUBLE_EQ(0, b->at(4).p.x);
}

TEST_F(PatternEdit, TheSailOutlineClimbsAndDescendsTheStackedPanels) {
  for (double width : {300.0, 301.0}) {
    SCOPED_TRACE(width);
    // Five panels 400 high, each 1 mm above the one below.
    Panel2D** link = &Pattern.crossCutPanels;
    for (int i = 0; i < 5; ++i) {
      const double y0 = i * 401.0, y1 = y0 + 400;
      *link = testsupport::EnvelopePanel({{0, y0}, {width, y0}, {width, y1}, {0, y1}});
      link = &(*link)->next;
    }
    BuildSailOutline();
    const PatternBoundary* o = Pattern.sailOutline;
    ASSERT_NE(nullptr, o);
    std::vector<int32_t> keys;
    for (const BoundaryPoint& p : o->points)
      if (p.key) keys.push_back(p.key);
    EXPECT_EQ((std::vector<int32_t>{2, 1, -2, -3, -4, -5, 3, 4, -1005, -1004, -1003, -1002}), keys);
    int i3 = 0, i4 = 0, seam = 0;
    FindKeyPoint(o, 3, i3);
    FindKeyPoint(o, 4, i4);
    FindKeyPoint(o, -1003, seam);
    EXPECT_DOUBLE_EQ(2 * 401.0, o->at(seam).p.y);
    EXPECT_DOUBLE_EQ(width, o->at(seam).p.x);
    // A far end longer than 300 mm is straightened 1 mm beyond its bulge.
    const double top = width > FarEndStraightenLength ? 4 * 401.0 + 401 : 4 * 401.0 + 400;
    EXPECT_DOUBLE_EQ(top, o->at(i3).p.y);
    EXPECT_DOUBLE_EQ(0, o->at(i3).p.x);
    EXPECT_DOUBLE_EQ(width, o->at(i4).p.x);
    MakeStrips();
    ASSERT_TRUE(FitStrips());
    ASSERT_EQ(5, RegionCount());
    EXPECT_EQ(6, At(1)->boundary->points.front().key);
    EXPECT_EQ(5, At(1)->boundary->points.back().key);
    EXPECT_NEAR(width * 401, bg::area(ToPolygon(At(1)->boundary)), 1e-6);
    Reset();
  }
}

TEST_F(PatternEdit, CrossCutPanelsNeedATopSeamAndLineSides) {
  auto panels = [](Panel2D* first, Panel2D* second) {
    first->next = second;
    Pattern.crossCutPanels = first;
  };
  // A panel below another with no seam on its top.
  panels(testsupport::PolygonPanel({{0, 0}, {1000, 0}, {1000, 400}, {0, 400}}),
         testsupport::PolygonPanel({{0, 0}, {1000, 0}, {1000, 400}, {0, 400}}));
  uitest::AnswerMessage("There is no top seam width on a panel", 1);
  EXPECT_FALSE(CheckCrossCutPanels());
  EXPECT_EQ(1u, uitest::Shown().size());
  Pattern.crossCutPanels->firstCurve->next->next->setOuterSeam(10);
  EXPECT_TRUE(CheckCrossCutPanels());
  KillPanelList(Pattern.crossCutPanels);
  // Spline sides (a round panel's quarters) become lines of 25 points.
  panels(testsupport::CirclePanel(300),
         testsupport::PolygonPanel({{0, 0}, {1000, 0}, {1000, 400}, {0, 400}}));
  EXPECT_TRUE(CheckCrossCutPanels());
  int sides = 0;
  for (const Curve* c = Pattern.crossCutPanels->firstCurve; c; c = c->next, ++sides) {
    EXPECT_EQ(LineCurveType, c->curveType);
    EXPECT_EQ(25, CurvePoints(c)->count);
  }
  EXPECT_EQ(4, sides);
}

TEST_F(PatternEdit, StripKeysBeyondThePanelsAreShifted) {
  testsupport::MakeStackedSail(5, 1000, 500);
  for (int key : {1, 3, 7}) {
    PatternRegion* r = NewRegion(0);
    r->stripFlag = 1;
    r->stripKey = static_cast<uint8_t>(key);
    AppendRegion(r);
  }
  uitest::AnswerMessage("Shifting region borders to fit regions", 1);
  ASSERT_TRUE(FitStrips());
  EXPECT_EQ(1, At(1)->stripKey);
  EXPECT_EQ(2, At(2)->stripKey);
  EXPECT_EQ(5, At(3)->stripKey);
  // Strip 2 now spans panels 2 to 4.
  EXPECT_NEAR(3 * 500000, bg::area(ToPolygon(At(2)->boundary)), 1e-6);
  // More strips than panels cannot be fitted.
  for (int i = 0; i < 3; ++i) {
    PatternRegion* r = NewRegion(0);
    r->stripFlag = 1;
    r->stripKey = 5;
    AppendRegion(r);
  }
  uitest::AnswerMessage("There are not enough cross-cut panels for this pattern", 1);
  EXPECT_FALSE(FitStrips());
}

TEST_F(PatternEdit, SplittingGivesTheNextKeysOrdersAndLine) {
  Strips(7);
  PatternRegion* r = At(3);
  EXPECT_FALSE(SplitByLine(r, {300, 1100}, {600, 1200})); // inside the region
  EXPECT_EQ(nullptr, r->firstChild);
  ASSERT_TRUE(SplitByLine(r, {400, 900}, {400, 1600}));
  EXPECT_EQ(17, r->endA.newKey);
  EXPECT_EQ(18, r->endB.newKey);
  ASSERT_NE(nullptr, r->firstChild);
  EXPECT_EQ(8, r->firstChild->order);
  EXPECT_EQ(9, r->secondChild->order);
  ASSERT_NE(nullptr, r->firstChild->interfaceLine);
  EXPECT_EQ(8, r->firstChild->interfaceLine->identifier);
  EXPECT_EQ(1, r->firstChild->interfaceLine->kind);
  EXPECT_EQ(r->firstChild, Pattern.selectedInterface);
  // The halves share the split line and make up the strip.
  ASSERT_NE(nullptr, r->secondChild->boundary);
  EXPECT_NEAR(400 * 500, bg::area(ToPolygon(r->secondChild->boundary)), 1e-6);
  EXPECT_NEAR(600 * 500, bg::area(ToPolygon(r->firstChild->boundary)), 1e-6);
  // The split ends lie on the borders of strips 2 and 3: the interfaces record them.
  int marks = 0;
  for (PatternRegion* s : {At(2), At(3)})
    for (const InterfacePoint& p : s->interfaceLine->points)
      marks += p.mark == 2;
  EXPECT_EQ(2, marks);
}

TEST_F(PatternEdit, RemovingAStripLowersTheKeysAboveIt) {
  Strips(5);
  // Stored keys: a split of strip 5 and a record on strip 2, both above the border of 3.
  int32_t corners[4];
  testsupport::StripCorners(2, 5, corners);
  testsupport::FillWith(At(2), corners, 2);
  ASSERT_TRUE(SplitByLine(At(5), {500, 1900}, {500, 2600}));
  PatternRegion* five = At(5);
  const int32_t a = five->endA.newKey, b = five->endB.newKey;
  PatternRegion* three = At(3);
  ASSERT_EQ((std::vector<int32_t>{10, 8, 7, 9}), Keys(three->boundary));
  ASSERT_TRUE(RemoveStrip(three));
  EXPECT_EQ(nullptr, three);
  EXPECT_EQ(nullptr, At(2)->pattern);
  EXPECT_EQ(a - 2, five->endA.newKey);
  EXPECT_EQ(b - 2, five->endB.newKey);
  EXPECT_EQ(3, At(3)->order);
  EXPECT_EQ(5, five->firstChild->order);
  EXPECT_EQ(At(2), Pattern.selectedRegion);
  RebuildAll();
  EXPECT_NEAR(2 * 500000, bg::area(ToPolygon(At(2)->boundary)), 1e-6);
  ASSERT_NE(nullptr, five->firstChild->boundary);
  // A strip whose previous region has been split stays.
  uitest::AnswerMessage("Please remove connecting regions below this one", 1);
  ASSERT_TRUE(SplitByLine(At(2), {500, 400}, {500, 1600}));
  PatternRegion* third = At(3);
  EXPECT_FALSE(RemoveStrip(third));
  EXPECT_EQ(1u, uitest::Shown().size());
}

TEST_F(PatternEdit, JoiningMakesALeafAgain) {
  Strips(3);
  PatternRegion* r = At(2);
  ASSERT_TRUE(SplitByLine(r, {500, 400}, {500, 1100}));
  ASSERT_TRUE(SplitByLine(r->firstChild, {800, 400}, {800, 1100}));
  uitest::AnswerMessage("Please remove connecting regions first", 1);
  EXPECT_FALSE(JoinSplit(r));
  PatternRegion* inner = r->firstChild;
  ASSERT_TRUE(JoinSplit(inner));
  EXPECT_EQ(nullptr, inner->firstChild);
  EXPECT_EQ(0, inner->endA.newKey);
  EXPECT_EQ(0, inner->endB.newKey);
  EXPECT_EQ(nullptr, inner->pattern);
  EXPECT_EQ(5, RegionCount());
  ASSERT_TRUE(JoinSplit(r));
  EXPECT_EQ(3, RegionCount());
  Rebuild();
  EXPECT_NEAR(500000, bg::area(ToPolygon(r->boundary)), 1e-6);
}

TEST_F(PatternEdit, ADragPastAKeyPointIsUndone) {
  Strips(3);
  PatternRegion* r = At(2);
  ASSERT_TRUE(SplitByLine(r, {500, 400}, {500, 1100}));
  auto identity = [](const Point2D& p) { return p; };
  EndDrag drag;
  // The top end (B) of the split line, at (500, 1000).
  ASSERT_TRUE(PickEnd(identity, {502, 1000}, drag));
  EXPECT_EQ(r, drag.region);
  EXPECT_FALSE(drag.pickedA);
  const InterfaceEnd before = r->endB;
  // Along the top border: accepted.
  ASSERT_TRUE(DragEnd({300, 1010}, drag));
  EXPECT_NE(before.fraction, r->endB.fraction);
  EXPECT_EQ(before.previousKey, r->endB.previousKey);
  // The line from the mouse to the other end meets the top border a little right of it.
  const double xb = 300 + 200 * 10.0 / 510;
  EXPECT_NEAR((xb + 500) / 2 * 500, bg::area(ToPolygon(r->secondChild->boundary)), 1e-6);
  // Past the strip's top left corner onto its side: undone.
  ASSERT_TRUE(PickEnd(identity, {301, 1001}, drag));
  const InterfaceEnd moved = r->endB;
  EXPECT_FALSE(DragEnd({-200, 800}, drag));
  EXPECT_EQ(moved.previousKey, r->endB.previousKey);
  EXPECT_DOUBLE_EQ(moved.fraction, r->endB.fraction);
}

TEST_F(PatternEdit, NumberingCountsDownThroughTheSequences) {
  Strips(4);
  struct Spec {
    int strip;
    const char* name;
    int sequence;
    double pieces;
  };
  const Spec specs[] = {{1, "A", 0, 2}, {2, "A", 1, 3}, {3, "", 0, 2}, {4, "", 0, 1}};
  for (const Spec& s : specs) {
    int32_t corners[4];
    testsupport::StripCorners(s.strip, 4, corners);
    testsupport::FillWith(At(s.strip), corners, s.pieces);
    At(s.strip)->pattern->name = s.name;
    At(s.strip)->pattern->sequence = s.sequence;
  }
  Rebuild();
  auto labels = [&](int strip) {
    std::vector<int> out;
    for (const PatternBoundary* p = At(strip)->pattern->pieces; p; p = p->next)
      out.push_back(p->labelNumber);
    return out;
  };
  EXPECT_EQ((std::vector<int>{2, 1}), labels(1));
  EXPECT_EQ((std::vector<int>{5, 4, 3}), labels(2));
  EXPECT_EQ((std::vector<int>{3, 2}), labels(3)); // empty names go together
  EXPECT_EQ((std::vector<int>{1}), labels(4));
  // A sequence out of range (an edited file) is numbered after the others and ends.
  At(1)->pattern->sequence = 500;
  At(2)->pattern->sequence = -4;
  NumberPieces();
  EXPECT_EQ((std::vector<int>{5, 4}), labels(1));
  EXPECT_EQ((std::vector<int>{3, 2, 1}), labels(2));
  // A click gives the clicked record sequence 0 and packs the others from 1.
  At(1)->pattern->sequence = 0;
  At(2)->pattern->sequence = 0;
  RenumberFromRegion(At(2));
  EXPECT_EQ(0, At(2)->pattern->sequence);
  EXPECT_EQ(1, At(1)->pattern->sequence);
  EXPECT_EQ((std::vector<int>{5, 4}), labels(1));
  EXPECT_EQ((std::vector<int>{3, 2, 1}), labels(2));
}

TEST_F(PatternEdit, ColoursGoToThePiecesInReverse) {
  Strips(1);
  const int32_t corners[4] = {1, 3, 2, 4};
  testsupport::FillWith(At(1), corners, 5);
  At(1)->colours = NewRegionColor(3);
  for (int i = 0; i < 3; ++i)
    At(1)->colours->colors[i] = uint32_t(i + 1);
  Rebuild();
  std::vector<uint32_t> got;
  for (const PatternBoundary* p = At(1)->pattern->pieces; p; p = p->next) {
    got.push_back(p->colour);
    EXPECT_EQ(1, p->coloured);
  }
  EXPECT_EQ((std::vector<uint32_t>{3, 2, 1, 1, 1}), got);
}
