/*
 * Checks that the second half of a symmetrical drawing can be made from the first: items already
 * in a view's display list are appended again with x negated. The fixture owns one view on a small
 * canvas; a test fills its list through Fill, calls AddMirroredDisplayPoints and reads the list
 * back. InitView has to come before Fill, because the list hangs on the view.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/View.h"
#include "platform/ui/Canvas.h"
#include "spinnaker/MirrorDisplay.h"

namespace {

struct Item {
  bool line;
  Point3D p;
};

class MirrorDisplay : public ::testing::Test {
protected:
  void TearDown() override { KillDisplayList(&view); }
  // A list filled to its capacity, so that the first mirrored item already moves it.
  void Fill(bool is2D, const std::vector<Item>& items) {
    ASSERT_TRUE(NewDisplayList(&view, static_cast<int32_t>(items.size()), is2D));
    for (const Item& i : items)
      if (is2D)
        AddDisplayPoint(&view, Point2D{i.p.x, i.p.y}, i.line);
      else
        AddDisplayPoint3D(&view, i.p, i.line);
    ASSERT_EQ(view.displayList->capacity, view.displayList->count);
  }
  platform::Canvas canvas{10, 10};
  ViewRec view;
};

const std::vector<Item> kHalf = {
    {false, {0, 0, 0}}, {true, {100, 20, 7}}, {true, {250, -40, 3}}, {false, {30, 5, -2}}};

TEST_F(MirrorDisplay, AppendsTheItemsFromFirstMirroredWithTheirFlagsAndTheCurrentPen) {
  for (bool is2D : {true, false}) {
    // The start counts from 1: with four items, 2 appends copies of items 2 to 4 (7 in the list)
    // and 4 appends just the last (5 in the list).
    for (int32_t first : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << (is2D ? "2-D" : "3-D") << " from " << first);
      InitView(&canvas, view);
      canvas.SetPenColor(0x112233);
      Fill(is2D, kHalf);
      // The pen changes after the fill, so a copy that took its source item's colour would show.
      canvas.SetPenColor(0xAA00FF);
      AddMirroredDisplayPoints(&view, first);
      const DisplayList& list = *view.displayList;
      const int32_t n = static_cast<int32_t>(kHalf.size());
      ASSERT_EQ(n + (n - first + 1), list.count);
      for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(kHalf[i].p.x, list.items[i].world.x);
        EXPECT_EQ(0x112233u, list.items[i].color);
      }
      for (int32_t k = 0; k < n - first + 1; ++k) {
        const Item& from = kHalf[first - 1 + k];
        const DisplayItem& got = list.items[n + k];
        EXPECT_EQ(-from.p.x, got.world.x);
        EXPECT_EQ(from.p.y, got.world.y);
        EXPECT_EQ(is2D ? 0 : from.p.z, got.world.z);
        EXPECT_EQ(from.line ? 1 : 0, got.isLine);
        EXPECT_EQ(0xAA00FFu, got.color);
      }
      // Released here because TearDown runs once, after the last pass, and would free just one
      // list.
      KillDisplayList(&view);
    }
  }
}

TEST_F(MirrorDisplay, DoesNothingWithoutAListOrFromBeyondItsEnd) {
  InitView(&canvas, view);
  AddMirroredDisplayPoints(&view, 1);
  AddMirroredDisplayPoints(nullptr, 1);
  EXPECT_EQ(nullptr, view.displayList);

  Fill(false, kHalf);
  // Item 5 is the first one past the four in the list.
  AddMirroredDisplayPoints(&view, 5);
  EXPECT_EQ(4, view.displayList->count);
  ASSERT_TRUE(NewDisplayList(&view, 10, true));
  // Here the list has room for ten items but holds none, so even item 1 lies past its end.
  AddMirroredDisplayPoints(&view, 1);
  EXPECT_EQ(0, view.displayList->count);
}

} // namespace
