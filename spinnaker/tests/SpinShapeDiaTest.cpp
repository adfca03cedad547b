/*
 * Drives the spinnaker's shaping dialog as a user would, with keys, typed values, mouse drags and
 * the scale scroll bar. Each test queues an answer first and then calls RunSpinShapeDia, which
 * runs that answer while the form is open. Checks inside the answer therefore see the live editor
 * state in SpinShapeEd and SelectedPt, and checks after the call see what OK or Cancel left in
 * Spinnaker. Curve edits are undone by Cancel, while the chosen profile, the zero line and the
 * scale outlive it.
 */
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <string>

#include "core/ControlPt.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinShapeDia.h"
#include "spinnaker/tests/SpinDialogTestUtil.h"
#include "spinnaker/tests/SpinTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using platform::mrNone;
using platform::mrOk;
using spintest::EditText;
using spintest::Shown;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

// Every test starts on profile 0 with a newly fitted spinnaker, since the dialog remembers the
// last profile from one run to the next. Percent display is on, so a typed 40 means 0.4.
class SpinShaping : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(2);
    PercentDisplay.set(1);
    LastShapingCurve.set(0);
    spintest::NewFittedSpinnaker();
  }
};

// Gives the pixel position of a point of the profile now shown. Points are numbered from 1 as in
// SelectedPt, so point 2 reads points[1]. The result holds only until the curve or the graph's
// scaling changes, so take it again after a move.
IntPoint OnScreen(int32_t point) {
  const Point2D p = ShapeProfile(SpinShapeEd.profile).points[point - 1];
  IntPoint s;
  WorldToScreen(&SpinShapeEd.graph, p, s);
  return s;
}

void Mouse(Form& f, QEvent::Type type, IntPoint at) {
  sailtest::MouseOnShape(f, type, at);
}

// The scale is 1 minus a tenth of the position: -45 gives 1 + 4.5 = 5.5 and -100 gives 11. Both
// directions are checked, so the two functions must stay inverses of each other.
TEST(ShapeScroll, PositionsAndScales) {
  const std::pair<int, double> cases[] = {{-100, 11}, {0, 1}, {-45, 5.5}};
  for (auto [position, scale] : cases) {
    EXPECT_DOUBLE_EQ(scale, ShapeScaleOfPosition(position)) << position;
    EXPECT_EQ(position, ShapeScrollPosition(scale)) << scale;
  }
}

TEST_F(SpinShaping, OpensMaximisedOnTheLastProfileWithPointTwoAndShowsWhatCanBeTyped) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_TRUE(f.isMaximized());
        EXPECT_TRUE(Child<QAbstractButton>(f, "DepthIcon")->isChecked());
        for (const char* icon : {"DepthIcon", "FootIcon"})
          EXPECT_FALSE(Child<QAbstractButton>(f, icon)->icon().isNull()) << "a drawn picture";
        EXPECT_EQ(2, SelectedPt);
        EXPECT_TRUE(Shown(f, "EditX"));
        EXPECT_TRUE(Shown(f, "EditY"));
        EXPECT_EQ("50%", EditText(f, "EditX"));
        uitest::PressKey(&f, Qt::Key_Left);
        EXPECT_EQ(1, SelectedPt);
        EXPECT_FALSE(Shown(f, "EditX")) << "the first point's x stays at 0";
        EXPECT_TRUE(Shown(f, "Label5"));
        EXPECT_TRUE(Shown(f, "EditY"));
        uitest::PressKey(&f, Qt::Key_Right);
        uitest::PressKey(&f, Qt::Key_Right);
        EXPECT_EQ(3, SelectedPt);
        EXPECT_FALSE(Shown(f, "EditX"));
        EXPECT_FALSE(Shown(f, "EditY")) << "the last point is shown only";
        Click(f, "FootIcon");
        // The foot round has two points, so the selected point 2 is also its last one and neither
        // value can be typed.
        EXPECT_EQ(2, SelectedPt) << "the foot round's last point";
        EXPECT_FALSE(Shown(f, "EditX"));
        EXPECT_FALSE(Shown(f, "EditY"));
        EXPECT_TRUE(Shown(f, "Label6"));
        Click(f, "Cancel");
      },
      "TSShapeDia");
  EXPECT_FALSE(RunSpinShapeDia());
  // The profile is remembered even though the dialog was cancelled, and the second run opens on
  // it.
  EXPECT_EQ(1, LastShapingCurve.get());
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Child<QAbstractButton>(f, "FootIcon")->isChecked()) << "reopens where it was";
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpinShapeDia());
}

TEST_F(SpinShaping, TypedValuesMoveThePointOrAreRefusedAndScaleKeepsAZeroAtZero) {
  double ratio = 0; // of point 1 to point 2 before the scaling
  uitest::Answer([&](Form& f) {
    // 99.5% is 0.995, only 0.005 from the last point at 1, so the value is refused and the box
    // returns to 50%.
    Type(f, "EditX", "99.5");
    Click(f, "default");
    EXPECT_EQ(mrNone, f.ModalResult());
    EXPECT_EQ("50%", EditText(f, "EditX")) << "within 0.01 of the last point";
    Type(f, "EditX", "40");
    Click(f, "default");
    EXPECT_EQ("40%", EditText(f, "EditX"));
    SplineRec& c = Spinnaker.LowerCentreShape;
    EXPECT_NEAR(vToCoord(c, 0.4), c.points[1].y, 1e-9) << "the point keeps to the curve";
    // Taken after the move to 40%, because that move also changes the height of point 2, and
    // before Scale changes both heights. Had point 1 been half as high as point 2, scaling point 2
    // to 0.09 would put point 1 at 0.045.
    ratio = c.points[0].y / c.points[1].y;
    Click(f, "Scale");
    Type(f, "EditY", "9");
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult()) << "the first OK takes the value";
    Click(f, "Ok");
  });
  EXPECT_TRUE(RunSpinShapeDia());
  const SplineRec& c = Spinnaker.LowerCentreShape;
  EXPECT_DOUBLE_EQ(0.4, c.points[1].x);
  EXPECT_NEAR(0.09, c.points[1].y, 1e-12);
  EXPECT_NEAR(ratio * 0.09, c.points[0].y, 1e-12) << "every value in the same ratio";
  EXPECT_EQ(0, c.points[2].y) << "a value of 0 stays 0";
  EXPECT_EQ(1, SpinState.docStatus.modified);
}

TEST_F(SpinShaping, DraggingMovesAPointButNeverTheLastAndCancelPutsTheCurveBack) {
  const SplineRec before = Spinnaker.LowerCentreShape;
  // Plain numbers, so the heights from before the drags stay at hand whatever the dialog does to
  // the curve's points.
  const double y2 = before.points[1].y, y3 = before.points[2].y;
  uitest::Answer([&](Form& f) {
    // A press on the last point starts no drag, so the move and release that follow must leave its
    // height as it was.
    IntPoint last = OnScreen(3);
    Mouse(f, QEvent::MouseButtonPress, last);
    EXPECT_FALSE(SpinShapeEd.dragging);
    Mouse(f, QEvent::MouseMove, {last.x, last.y - 30});
    Mouse(f, QEvent::MouseButtonRelease, {last.x, last.y - 30});
    EXPECT_EQ(y3, Spinnaker.LowerCentreShape.points[2].y);
    IntPoint second = OnScreen(2);
    // The press is 3 pixels off each way, about 4.2 in all, which is inside the 9 pixel reach.
    // Moving on to 43 above the point raises its value, as screen y grows downwards.
    Mouse(f, QEvent::MouseButtonPress, {second.x + 3, second.y - 3});
    EXPECT_TRUE(SpinShapeEd.dragging) << "within 9 pixels of point 2";
    Mouse(f, QEvent::MouseMove, {second.x + 3, second.y - 43});
    Mouse(f, QEvent::MouseButtonRelease, {second.x + 3, second.y - 43});
    EXPECT_FALSE(SpinShapeEd.dragging);
    EXPECT_GT(Spinnaker.LowerCentreShape.points[1].y, y2);
    EXPECT_EQ(before.points[1].x, Spinnaker.LowerCentreShape.points[1].x) << "Move2d unticked";
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpinShapeDia());
  // Stops the test here if the count is wrong, before the points are indexed.
  ASSERT_EQ(3, Spinnaker.LowerCentreShape.count);
  EXPECT_EQ(y2, Spinnaker.LowerCentreShape.points[1].y);
  EXPECT_EQ(y3, Spinnaker.LowerCentreShape.points[2].y);
}

TEST_F(SpinShaping, TheZeroLineMovesAndSurvivesCancel) {
  double offset = 0;
  uitest::Answer([&](Form& f) {
    const int zero = static_cast<int>(SpinShapeEd.graph.originY);
    // Halfway between the graph's left edge and point 2, then 40 pixels on, so that the press
    // takes the zero line and not a point.
    const int x = (SpinShapeEd.graphRect.Left + OnScreen(2).x) / 2 + 40;
    Mouse(f, QEvent::MouseButtonPress, {x, zero - 3});
    EXPECT_EQ(ShapeZeroLine, SpinShapeEd.mouseMode);
    Mouse(f, QEvent::MouseMove, {x, zero - 60});
    Mouse(f, QEvent::MouseButtonRelease, {x, zero - 60});
    EXPECT_EQ(ShapeIdle, SpinShapeEd.mouseMode);
    offset = Spinnaker.graphViews[ShapeLowerCentre][0];
    EXPECT_GT(offset, 0);
    // The line goes to where the mouse is, not by how far it moved: pressed 3 pixels above and
    // released 60 above, it ends 60 up, not 57.
    EXPECT_NEAR(zero - 60, SpinShapeEd.graph.originY, 1);
    Child<QScrollBar>(f, "scaleScroll")->setValue(-100);
    EXPECT_EQ(11, Spinnaker.graphViews[ShapeLowerCentre][1]);
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpinShapeDia());
  // The first value of a graph view is the zero line's offset and the second its scale. Cancel
  // restores the curve's points but leaves both of these.
  EXPECT_EQ(offset, Spinnaker.graphViews[ShapeLowerCentre][0]);
  EXPECT_EQ(11, Spinnaker.graphViews[ShapeLowerCentre][1]);
}

} // namespace
