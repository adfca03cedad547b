/*
 * Tests the flattening of half a spinnaker into an outline, from the plane geometry up to the
 * window that shows it. The first tests feed hand-made numbers to the helpers for the foot corner,
 * the points on an edge and the offset text. The fixture tests then flatten a fitted sail,
 * comparing the outline with lengths measured on the 3D surface, and drive the modal window
 * through callbacks registered before the call that opens it.
 */
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>

#include "core/PrefDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "spinnaker/SpinDesignModel.h"
#include "spinnaker/SpinFlatten.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/tests/SpinTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using testsupport::Child;
using testsupport::Click;

namespace {

class SpinFlatten : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(0);
    // The guard in SpinGuard.cpp binds the sail model again after a test, so the spinnaker model
    // has to be bound for each one.
    BindDesignModel(&SpinnakerDesignModel());
    spintest::NewFittedSpinnaker();
  }
};

// The chain of the seven strips' sides at u, from the foot to the head.
double StripSidesLength(double u) {
  double s = 0;
  Point3D below;
  SpinSurfacePoint(below, u, 0);
  // Strip k spans heights (k - 1)/7 to k/7, and its side counts as the straight chord between
  // them, not the curve of the surface.
  for (int k = 1; k <= 7; ++k) {
    Point3D above;
    SpinSurfacePoint(above, u, k / 7.0);
    s += Distance3D(below, above);
    below = above;
  }
  return s;
}

TEST(FlatFootCorner, ClosesTheTriangleOrFallsOnTheAxis) {
  struct Case {
    double a, b, f;
    bool triangle;
  } const cases[] = {
      {10, 10, 6, true}, {9000, 8800, 3000, true}, {10, 2, 3, false}, {10, 7, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.f);
    Point2D K;
    double cs = 0, sn = 0;
    FlatFootCorner(c.a, c.b, c.f, K, cs, sn);
    if (c.triangle) {
      EXPECT_LT(K.y, 0);
      EXPECT_NEAR(c.f, std::hypot(K.x, K.y), 1e-9 * c.a);
      EXPECT_NEAR(c.b, std::hypot(c.a - K.x, K.y), 1e-9 * c.a);
      // From K along the direction for b reaches the head.
      EXPECT_NEAR(c.a, K.x + c.b * cs, 1e-9 * c.a);
      EXPECT_NEAR(0, K.y + c.b * sn, 1e-9 * c.a);
    } else {
      EXPECT_EQ(0, K.y);
      EXPECT_NEAR((c.a * c.a - c.b * c.b + c.f * c.f) / (2 * c.a), K.x, 1e-12);
    }
  }
}

TEST(FlatEdgePointAt, InterpolatesByLengthAndTakesTheFirstEntryOfAnEmptySpan) {
  EdgeRecords e{};
  for (int i = 0; i < EdgeRecordCount; ++i)
    e[i] = {0, double(i), 2.0 * i};
  // A quarter of the way to the last x, 19, is 4.75, between entries 4 and 5; y is twice that.
  Point2D p = FlatEdgePointAt(e, 0.25);
  EXPECT_NEAR(4.75, p.x, 1e-12);
  EXPECT_NEAR(9.5, p.y, 1e-12);
  // An edge of no length: the first entry, not a point of no number.
  for (int i = 0; i < EdgeRecordCount; ++i)
    e[i] = {0, 0, double(i)};
  p = FlatEdgePointAt(e, 0.25);
  EXPECT_EQ(0, p.x);
  EXPECT_EQ(0, p.y);
}

TEST(FlatOffsetText, ALengthOrAShareOfTheEdge) {
  EdgeRecords e{};
  e[EdgeRecordCount - 1].x = 2000;
  sailtest::ShowMillimetres(0);
  EXPECT_EQ("-100mm", FlatOffsetText(e, -100, -20));
  EXPECT_EQ("100mm", FlatOffsetText(e, -100, 5)) << "the text below the edge reads the other way";
  PercentDisplay.set(1);
  EXPECT_EQ("-5%", FlatOffsetText(e, -100, -20));
}

TEST_F(SpinFlatten, TheEdgesKeepTheirLengthsAndKClosesTheFoot) {
  FlatOutline o;
  FlattenSpinOutline(o);
  // The half laid flat as seven strips end to end: each edge runs along the strips' sides,
  // whose lengths developing keeps, so its chord is as long as the sides' chain seen end to
  // end, and the centre line lies curved as the strips fan out.
  const double a = o.A[EdgeRecordCount - 1].x, b = o.B[EdgeRecordCount - 1].x;
  // A chord cannot exceed the chain it spans, and the fan may shorten it by less than 3%: a chain
  // of 9000 allows 8730 to 9000.
  EXPECT_LT(a, StripSidesLength(0) + 1e-6);
  EXPECT_GT(a, 0.97 * StripSidesLength(0));
  EXPECT_LT(b, StripSidesLength(1) + 1e-6);
  EXPECT_GT(b, 0.97 * StripSidesLength(1));
  EXPECT_GT(std::fabs(FlatEdgePointAt(o.A, 0.5).y), 0.02 * a) << "the strips fan out";
  EXPECT_EQ(0, o.A[0].x);
  EXPECT_NEAR(0, o.A[EdgeRecordCount - 1].y, 1e-6 * a) << "the chord along x";
  EXPECT_NEAR(b, o.C[EdgeRecordCount - 1].x, 1e-9 * b) << "the strip takes B's length";
  // Only half the sail is laid flat, so the foot side of the triangle is half the girth.
  const double f = Spinnaker.FootGirth / 2;
  EXPECT_LT(o.K.y, 0);
  EXPECT_NEAR(f, std::hypot(o.K.x, o.K.y), 1e-6 * f);
  EXPECT_NEAR(b, std::hypot(a - o.K.x, o.K.y), 1e-6 * b);
  EXPECT_NEAR(1, o.cosPhi * o.cosPhi + o.sinPhi * o.sinPhi, 1e-9);
}

TEST_F(SpinFlatten, TheWindowShowsTheOutlineSwitchesUnitsAndAnyClickOrKeyClosesIt) {
  WindowColour.set(0x800000);
  // Kept to show that opening the window twice leaves the model as it was.
  const SpinnakerRecord before = Spinnaker;
  const bool percent = PercentDisplay.get() != 0;
  int white = 0;
  uitest::Answer(
      [&](Form& f) {
        EXPECT_EQ("Flattened", f.windowTitle().toStdString());
        EXPECT_EQ("mm", Child<QPushButton>(f, "Units")->text().toStdString());
        // Grabbed before the click on Units, so the count is of the first drawing.
        QImage shot = Child<QWidget>(f, "Shape1")->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
          for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 255, 255)) ++white;
        Click(f, "Units");
        EXPECT_EQ(!percent, PercentDisplay.get() != 0);
        EXPECT_EQ("%", Child<QPushButton>(f, "Units")->text().toStdString());
        sailtest::MouseOnShape(f, QEvent::MouseButtonPress, {20, 20});
        EXPECT_EQ(platform::mrCancel, f.ModalResult());
      },
      "TSFlatDia");
  ShowFlattened();
  EXPECT_GT(white, 100) << "the outline in white on the background";
  uitest::Answer([](Form& f) {
    uitest::PressKey(&f, Qt::Key_A, "a");
    EXPECT_EQ(platform::mrCancel, f.ModalResult());
  });
  ShowFlattened();
  EXPECT_EQ(before.headPoint.y, Spinnaker.headPoint.y);
  EXPECT_EQ(before.footCentre.y, Spinnaker.footCentre.y);
  EXPECT_EQ(before.Luff, Spinnaker.Luff);
}

TEST_F(SpinFlatten, TheDialogsFlattenFitsFirst) {
  Spinnaker.Luff = 10000;
  SpinState.rescaleNeeded = true;
  const double headBefore = Spinnaker.headPoint.y;
  bool fitted = false;
  uitest::Answer([&](Form& f) {
    // Read while the window is open, so the fit must have run before it was shown. The moved head
    // shows that the new luff was really fitted, not just the flag cleared.
    fitted = !SpinState.rescaleNeeded && Spinnaker.headPoint.y != headBefore;
    f.SetModalResult(platform::mrCancel);
  });
  FitAndShowFlattened();
  EXPECT_TRUE(fitted);
  EXPECT_LT(std::fabs(SpinState.headError), 1.0);
}

} // namespace
