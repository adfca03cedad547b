/*
 * Checks the arithmetic behind the sheeting and chord windows without opening them: angles and
 * distances from the centre line, the steps in chord height, picking and moving a curve's
 * adjustment points, and how far a drag changes each handle's value. The curve tests make their
 * own splines, which have to be fitted again after a point is set by hand and killed at the end.
 * Questions put to the user are answered through a message log that must exist before the call
 * that asks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/PrefDesign.h"
#include "platform/ui/Ui.h"
#include "sail/MouldDias.h"
#include "sail/SailModel.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::DefaultSailOfType;
using sailtest::MessageLog;

namespace {

TEST(Sheeting, AngleAndDistanceFromTheCentreLine) {
  DefaultSailOfType(SailTypeMain);
  double f = SheetingFootChord();
  ASSERT_GT(f, 1000);
  // The distance is the chord times the sine of the angle, and the sine of 30 degrees is 0.5; the
  // next check goes back from distance to angle.
  EXPECT_NEAR(f * 0.5, FromCentreLine(f, 30), 1e-9);
  double angle = 7;
  ASSERT_TRUE(SheetingAngleFor(f, f * 0.5, angle));
  EXPECT_NEAR(30, angle, 1e-9);
  // A foot chord of 1 mm or less gives no angle: the typed one stays.
  for (double chord : {1.0, 0.5, 0.0}) {
    angle = 7;
    EXPECT_FALSE(SheetingAngleFor(chord, 0.3, angle));
    EXPECT_EQ(7, angle);
  }
}

TEST(ChordWindow, HeightsAndTheirSteps) {
  EXPECT_EQ(1.0, ChordHeight(0));
  EXPECT_EQ(0.0, ChordHeight(20));
  EXPECT_EQ("100%", ChordHeightLabel(0));
  // The heights run from head to foot in twenty steps of 5%: index 7 is 1 - 7/20 = 0.65.
  EXPECT_EQ("65%", ChordHeightLabel(7));
  EXPECT_EQ("0%", ChordHeightLabel(20));
  int top = 0, foot = 20, mid = 5;
  // A step beyond either end answers false and leaves the index alone.
  EXPECT_FALSE(StepChordHeight(top, -1)); // Page Up at the head
  EXPECT_EQ(0, top);
  EXPECT_FALSE(StepChordHeight(foot, 1));
  EXPECT_EQ(20, foot);
  EXPECT_TRUE(StepChordHeight(mid, -1));
  EXPECT_EQ(4, mid);
}

TEST(ChordWindow, AConstantCurveMovesAsAWholeThenOnlyTheAddedPoint) {
  SplineRec c;
  NewSpline(2, 10, c, 0.4);
  FitSpline(c);
  int32_t index = -1;
  ASSERT_TRUE(PickAdjustmentPoint(c, 0.5, index));
  // Index 0 stands for the whole curve, so moving it sets both points.
  EXPECT_EQ(0, index);
  ASSERT_TRUE(MoveAdjustmentPoint(c, index, 0.45));
  EXPECT_EQ(0.45, c.points[0].y);
  EXPECT_EQ(0.45, c.points[1].y);
  EXPECT_FALSE(MoveAdjustmentPoint(c, index, 0.45)); // same value: nothing happens

  // A second point makes the curve vary; a press far from every point asks for a point,
  // and OK adds it without starting a drag.
  c.points[1].y = 0.5;
  FitSpline(c);
  {
    MessageLog log({{"Add an Adjustment Point at this height", platform::mrOk}});
    // The answer is false although a point was added, so the caller does not begin a drag with
    // this press.
    EXPECT_FALSE(PickAdjustmentPoint(c, 0.5, index));
    EXPECT_TRUE(log.Saw("Add an Adjustment Point at this height"));
  }
  ASSERT_EQ(3, c.count);
  EXPECT_EQ(0.5, c.points[1].x);
  // The new point takes the height the curve already had there, so adding it does not make the
  // curve jump.
  EXPECT_NEAR(vToCoord(c, 0.5), c.points[1].y, 1e-12);
  ASSERT_TRUE(PickAdjustmentPoint(c, 0.6, index));
  // On a varying curve the index counts from 1: 2 means points[1], the point at 0.5, which is
  // nearest to 0.6. The move below therefore leaves points[0] and points[2] alone.
  EXPECT_EQ(2, index);
  ASSERT_TRUE(MoveAdjustmentPoint(c, index, 0.6));
  EXPECT_EQ(0.45, c.points[0].y);
  EXPECT_EQ(0.5, c.points[2].y);
  {
    // Cancel adds nothing.
    MessageLog log;
    c.points[0].x = 0;
    SplineRec d;
    NewSpline(2, 2, d, 0.1);
    d.points[1].y = 0.3;
    EXPECT_FALSE(PickAdjustmentPoint(d, 0.5, index));
    EXPECT_EQ(2, d.count);
    KillSpline(d);
  }
  KillSpline(c);
}

TEST(ChordWindow, DragGainsPerHandle) {
  struct Case {
    const char* handle;
    // The wanted value is start + delta / height * gain, held between lo and hi. For the depth
    // that is 0.1 + 30 / 300 * 0.4 = 0.14; the aft depth would reach 0.85 + 0.2 = 1.05 and stops
    // at 0.9.
    double start, delta, gain, lo, hi, want;
  };
  // Shape1 300 px high; the delta is 30 px (a tenth of it).
  const Case cases[] = {
      {"depth", 0.1, 30, 0.4, 0, 1, 0.14},
      {"depth position", 0.5, 30, 0.4, 0, 1, 0.54},
      {"forward depth", 0.6, 30, 2.0, 0.55, 0.9, 0.8},
      {"aft depth at its limit", 0.85, 30, 2.0, 0.55, 0.9, 0.9},
      {"B-spline forward depth", 0.6, 30, 2.0, 0, 1.5, 0.8},
      {"forward depth position", 0.5, 30, -5.0, 0, 1, 0.0},
      {"B-spline forward position", 0.5, 30, 1.0, 0.05, 0.95, 0.6},
      {"aft depth position", 0.5, 6, 5.0, 0, 1, 0.6},
      {"B-spline aft position", 0.5, 30, -1.0, 0.05, 0.95, 0.4},
      {"top left", 0.5, 30, -1.0, 0.05, 0.95, 0.4},
      {"top right", 0.9, 30, 1.0, 0.05, 0.95, 0.95},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.want, ChordDragValue(c.start, c.delta, 300, c.gain, c.lo, c.hi), 1e-12)
        << c.handle;
}

TEST(ChordWindow, HandlesAndTheirGainsPerProfile) {
  struct Case {
    uint8_t bspline, extra;
    std::vector<int> kinds;
    std::vector<double> gains;
    double depthHi, posLo;
  };
  const Case cases[] = {
      {0, 0, {9, 1, 2, 10}, {2.0, 0.4, 0.4, 2.0}, 0.9, 0},
      {0, 1, {9, 1, 2, 10, 13, 14}, {2.0, 0.4, 0.4, 2.0, -5.0, 5.0}, 0.9, 0},
      {1, 0, {9, 1, 2, 10, 13, 14, 15, 16}, {2.0, 0.4, 0.4, 2.0, 1.0, -1.0, -1.0, 1.0}, 1.5, 0.05},
  };
  for (const Case& c : cases) {
    // The default sail is loaded first, since setting the profile before it could be undone by the
    // load.
    DefaultSailOfType(SailTypeMain);
    Sail.bsplineChords = c.bspline;
    AdjustExtraDepth.set(c.extra);
    // Eight is the largest set, the one for B-spline chords.
    ChordHandle h[8];
    int n = ChordHandles(0.5, h);
    // The count must match before the loop, which reads the expected lists with the same index.
    ASSERT_EQ(static_cast<int>(c.kinds.size()), n) << int(c.bspline) << int(c.extra);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(c.kinds[i], h[i].dragKind) << i;
      EXPECT_EQ(c.gains[i], h[i].gain) << i;
    }
    EXPECT_EQ(c.depthHi, h[0].hi);
    // Handles from the fifth on exist only with the extra depths or B-spline chords, so the plain
    // profile has no h[4] to check.
    if (n > 4) {
      EXPECT_EQ(c.posLo, h[4].lo);
    }
    // The depth handle stands on the turned section at its depth position.
    ChordPicture pic;
    DrawChordPicture(pic, 0.5, 40, false);
    // Turning the point (p, d) by the section's angle gives x = p * cos - d * sin.
    double x = pic.p * std::cos(pic.angle) - pic.d * std::sin(pic.angle);
    EXPECT_NEAR(x, h[1].at.x, 1e-12);
  }
  // This preference is kept outside the sail, so it is put back for the tests that follow.
  AdjustExtraDepth.set(0);
}

} // namespace
