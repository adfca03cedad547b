#include "shape_editor/FitCursor.h"

#include <gtest/gtest.h>

#include <functional>

#include "shape_editor/tests/ShapeFixture.h"

namespace {

using CursorTest = ShapeFixture;

std::vector<uint32_t> Pixels(const platform::Canvas& c) {
  std::vector<uint32_t> out;
  out.reserve(static_cast<size_t>(c.Width()) * c.Height());
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      out.push_back(c.Pixel(x, y));
  return out;
}

// Every rubber band is drawn over the kept image: a mark painted on the image after the press
// outlives the moves, and moving away and back leaves the very same pixels (the old cursor
// taken off, nothing left behind).
TEST_F(CursorTest, RubberBandsAreDrawnOverTheKeptImage) {
  struct Row {
    const char* name;
    std::function<void(Panel2D*)> press; // arms and presses
    Point2D to1, to2;                    // the two places the mouse moves to
  };
  const Row rows[] = {
      {"zoom box",
       [](Panel2D*) {
         fit::zoom2Click();
         IntPoint a = Screen({20, 10});
         fit::Shape1MouseDown(ShapeLeftButton, 0, a.x, a.y);
       },
       {60, 30},
       {80, 45}},
      {"selection box",
       [](Panel2D*) {
         IntPoint a = Screen({30, 20});
         fit::Shape1MouseDown(ShapeLeftButton, 0, a.x, a.y);
       },
       {70, 40},
       {60, 30}},
      {"selection move",
       [](Panel2D* p) {
         AddInternal(p, {20, 25}, {80, 25}, PenPlot, 2);
         IntPoint a = Screen({50, 25});
         fit::Shape1MouseDown(ShapeLeftButton, ShapeCtrl, a.x, a.y);
       },
       {60, 35},
       {40, 10}},
      {"corner drag",
       [](Panel2D*) {
         IntPoint a = Screen({100, 50});
         fit::Shape1MouseDown(ShapeLeftButton, ShapeCtrl, a.x, a.y);
       },
       {120, 70},
       {110, 40}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Panel2D* p = Rect(0, 0, 100, 50);
    OpenShapeEditor(p);
    r.press(p);
    ASSERT_TRUE(ShapeDragRunning());
    canvas.SetBrushColor(0x0000FF);
    canvas.FillRect({1, 1, 4, 4});
    IntPoint m1 = Screen(r.to1), m2 = Screen(r.to2);
    fit::Shape1MouseMove(ShapeCtrl, m1.x, m1.y);
    EXPECT_TRUE(ShapeCursorShown());
    const std::vector<uint32_t> first = Pixels(canvas);
    fit::Shape1MouseMove(ShapeCtrl, m2.x, m2.y);
    EXPECT_NE(Pixels(canvas), first);
    if (ShapeMouse.clickState == ClickZoomBox) {
      // Ctrl twice: the box centred and back, each form taken off before the other is drawn.
      fit::FormKeyDown(ShapeKey::Ctrl, 0);
      fit::FormKeyDown(ShapeKey::Ctrl, 0);
    }
    fit::Shape1MouseMove(ShapeCtrl, m1.x, m1.y);
    EXPECT_EQ(Pixels(canvas), first);
    EXPECT_EQ(canvas.Pixel(2, 2), 0x0000FFu); // never redrawn
    fit::Shape1MouseUp(ShapeLeftButton, ShapeCtrl, m1.x, m1.y);
    EXPECT_FALSE(ShapeCursorShown());
    EXPECT_FALSE(ShapeDragRunning());
    CloseShapeEditor(false);
    KillPanelList(NestList);
  }
}

// The cross-hair that waits for the zoom box's first corner goes with Esc and leaves the
// image as it was.
TEST_F(CursorTest, EscTakesTheZoomCrossHairOff) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  const std::vector<uint32_t> before = Pixels(canvas);
  fit::zoom2Click();
  IntPoint m = Screen({50, 25});
  fit::Shape1MouseMove(0, m.x, m.y);
  EXPECT_NE(Pixels(canvas), before);
  fit::FormKeyDown(ShapeKey::Escape, 0);
  EXPECT_EQ(Pixels(canvas), before);
  EXPECT_EQ(ShapeMouse.clickState, ClickIdle);
}

} // namespace
