/*
 * Exercises the tent's dimensions dialog, the plan lengths dialog it opens, and the geometry
 * between them: lengths taken from the corners and corners rebuilt from lengths. A modal dialog
 * holds up its caller, so a dialog test queues its answers first and then runs the dialog; where
 * the pending count is checked at the end, it shows that each answer was used. The fixture puts
 * back the default tent and a clear modified flag, on which the expected numbers rest.
 */
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dorava/tests/DimDiaTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "tent/TentDimensions.h"
#include "tent/TentTriang.h"
#include "testing/FormControls.h"

using dimdiatest::Text;
using platform::Form;
using platform::mrNone;
using platform::mrOk;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

double Distance(const Point2D& a, const Point2D& b) {
  return Length2D({a.x - b.x, a.y - b.y});
}

class TentDims : public ::testing::Test {
protected:
  void SetUp() override {
    // Up to two decimals are shown, without trailing zeros: 1414.214 appears as 1414.21mm and
    // 1019.804 as 1019.8mm.
    sailtest::ShowMillimetres(2);
    NewDefaultTent();
    TentStatus.modified = 0;
  }
};

TEST_F(TentDims, PlanLengthsRebuildTheCornersWithTopLeftOnTheYAxis) {
  // The default corners are (200, 1000), (1000, 1000) and (1000, 0) with the pole at the origin.
  // Left runs from the pole to the top left corner, so it is the root of 200² + 1000², 1019.804;
  // the diagonal runs from the pole to the top right corner, 1414.214.
  const TentPlanLengths L = TentPlanLengthsOf(Tent);
  EXPECT_NEAR(800, L.top, 1e-9);
  EXPECT_NEAR(1019.804, L.left, 1e-3);
  EXPECT_NEAR(1000, L.right, 1e-9);
  EXPECT_NEAR(1000, L.bottom, 1e-9);
  EXPECT_NEAR(1414.214, L.diagonal, 1e-3);

  // The default plan turned about the pole: every length kept.
  TentRecord T = Tent;
  ASSERT_TRUE(TriangulateTentCorners(L, T));
  // The five lengths leave the turn about the pole open. Putting top left on the y axis settles
  // it, so its x is exactly 0 and its y is the Left length itself.
  EXPECT_EQ(0, T.TopLeft.x);
  EXPECT_NEAR(1019.804, T.TopLeft.y, 1e-3);
  const Point2D origin{0, 0};
  EXPECT_NEAR(L.top, Distance(T.TopLeft, T.TopRight), 1e-9);
  EXPECT_NEAR(L.right, Distance(T.BotRight, T.TopRight), 1e-9);
  EXPECT_NEAR(L.bottom, Distance(T.BotRight, origin), 1e-9);
  EXPECT_NEAR(L.diagonal, Distance(T.TopRight, origin), 1e-9);
  // Clockwise from top left, as the tent's own plan runs.
  EXPECT_GT(T.TopRight.x, 0);
  // The cross product is positive when top right lies counterclockwise of bottom right. A bottom
  // right corner flipped across the diagonal would keep all the lengths but change this sign.
  EXPECT_GT(T.BotRight.x * T.TopRight.y - T.BotRight.y * T.TopRight.x, 0);

  // A plan exists when both triangles on the diagonal close: 500 + 1000 = 1500 is more than
  // 1414.2, but 100 + 1000 = 1100 is not. A valid case whose corners are left at zero is checked
  // for its result alone.
  struct Case {
    TentPlanLengths lengths;
    bool valid;
    Point2D topRight, botRight;
  } const cases[] = {
      {{1000, 1000, 1000, 1000, 1414.2136}, true, {1000, 1000}, {1000, 0}},
      {{800, 1000, 1000, 1000, 1800.5}, false, {}, {}}, // longer than Left + Top
      {{800, 1000, 500, 1000, 1414.2}, true, {}, {}},
      {{800, 1000, 100, 1000, 1414.2}, false, {}, {}}, // Bottom, Right and the diagonal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lengths.diagonal);
    TentRecord R = Tent;
    EXPECT_EQ(c.valid, TriangulateTentCorners(c.lengths, R));
    if (!c.valid) {
      EXPECT_EQ(Tent.TopRight.x, R.TopRight.x) << "the corners stay";
      EXPECT_EQ(Tent.BotRight.y, R.BotRight.y);
    } else if (c.topRight.x > 0) {
      EXPECT_NEAR(0, R.TopLeft.x, 1e-9);
      EXPECT_NEAR(1000, R.TopLeft.y, 1e-9);
      EXPECT_NEAR(c.topRight.x, R.TopRight.x, 1e-3);
      EXPECT_NEAR(c.topRight.y, R.TopRight.y, 1e-3);
      EXPECT_NEAR(c.botRight.x, R.BotRight.x, 1e-3);
      EXPECT_NEAR(c.botRight.y, R.BotRight.y, 1e-3);
    }
  }
}

TEST_F(TentDims, TriangulateShowsTheNewCornersAndOkStoresThem) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Dimensions", f.windowTitle().toStdString());
        EXPECT_EQ("200mm", Text(f, "TopLeftX"));
        Click(f, "Triangulate");
        EXPECT_EQ("0mm", Text(f, "TopLeftX"));
        EXPECT_EQ("1019.8mm", Text(f, "TopLeftY"));
        // One click closes the form here because nothing was typed; a typed field takes a first OK
        // to be read back.
        Click(f, "Ok");
      },
      "TTentDimDia");
  // The Triangulate click above opens this form, so this answer runs inside the first one, and the
  // checks after that click already see the new corners.
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Plan view lengths", f.windowTitle().toStdString());
        EXPECT_EQ("800mm", Text(f, "TopL"));
        EXPECT_EQ("1019.8mm", Text(f, "LeftL"));
        EXPECT_EQ("1414.21mm", Text(f, "DiagonalL"));
        Click(f, "Ok");
      },
      "TTentTriangDia");
  EXPECT_TRUE(RunTentDimDia());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(0, Tent.TopLeft.x);
  EXPECT_NEAR(1019.804, Tent.TopLeft.y, 1e-3);
  EXPECT_NEAR(1414.214, Length2D(Tent.TopRight), 1e-3);
  EXPECT_EQ(1, TentStatus.modified);
  EXPECT_TRUE(TentValuesAllowed(Tent));
}

TEST_F(TentDims, LengthsThatMakeNoPlanAreReportedAndTheCornersStay) {
  uitest::Answer([](Form& f) {
    Click(f, "Triangulate");
    EXPECT_EQ("200mm", Text(f, "TopLeftX"));
    Click(f, "Cancel");
  });
  uitest::Answer([](Form& f) {
    // Left + Top is 1019.8 + 800 = 1819.8, so a diagonal of 1900 closes no triangle.
    Type(f, "DiagonalL", "1900");
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult()) << "the first OK takes the typed length";
    Click(f, "Ok");
  });
  uitest::AnswerMessage("Invalid dimensions");
  EXPECT_FALSE(RunTentDimDia());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(200, Tent.TopLeft.x);
  EXPECT_EQ(0, TentStatus.modified);
}

TEST_F(TentDims, FieldsAreReadBackCheckedAndShownBeforeOkCloses) {
  // A null message marks a value that is accepted. Otherwise the typed text is refused and the
  // field shows its earlier value again. Percentages are stored as fractions, 20% as 0.2.
  struct Case {
    const char *edit, *typed, *message, *shown;
    double TentRecord::*field;
    double value;
  } const cases[] = {
      {"PoleHeight", "600", nullptr, "600mm", &TentRecord::PoleHeight, 600},
      {"HighAngle", "0", "0 outside range 1.00% to 100.00%", "50%", &TentRecord::HighAngle, 0.5},
      {"HighAngle", "20", nullptr, "20%", &TentRecord::HighAngle, 0.2},
      {"LowAngle", "0", nullptr, "0%", &TentRecord::LowAngle, 0},
      {"Control", "1.5", "outside range", "1", &TentRecord::Control, 1},
      {"Radius", "-1", "outside range", "0mm", &TentRecord::Radius, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
    // An accepted value stays in the tent, so each case needs a fresh default to fall back on.
    NewDefaultTent();
    uitest::Answer([&](Form& f) {
      Type(f, c.edit, c.typed);
      // Enter presses the default button.
      uitest::PressKey(Child<QLineEdit>(f, c.edit), Qt::Key_Return);
      // The first Enter takes the typed text, accepted or refused, and keeps the dialog open so
      // that the user sees the outcome; the second one closes it.
      EXPECT_EQ(mrNone, f.ModalResult());
      EXPECT_EQ(c.shown, Text(f, c.edit));
      uitest::PressKey(Child<QLineEdit>(f, c.edit), Qt::Key_Return);
      EXPECT_EQ(mrOk, f.ModalResult());
    });
    if (c.message) uitest::AnswerMessage(c.message);
    EXPECT_TRUE(RunTentDimDia());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_NEAR(c.value, Tent.*c.field, 1e-9);
  }
}

TEST_F(TentDims, ACornerAtThePoleIsRefused) {
  // The coordinate typed last that would put the corner at the pole is the one refused.
  struct Case {
    // Bottom right starts at (1000, 0), so an x of 0 alone reaches the pole and is refused. The
    // top corners start with a y of 1000, so their x goes to 0 first and y is the one refused.
    const char *x, *y, *refused;
  } const cases[] = {{"TopLeftX", "TopLeftY", "TopLeftY"},
                     {"TopRightX", "TopRightY", "TopRightY"},
                     {"BotRightX", "BotRightY", "BotRightX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    NewDefaultTent();
    const TentRecord before = Tent;
    uitest::Answer([&](Form& f) {
      Type(f, c.x, "0");
      Type(f, c.y, "0");
      Click(f, "Ok");
      EXPECT_EQ(mrNone, f.ModalResult());
      EXPECT_EQ("1000mm", Text(f, c.refused)) << "the refused coordinate keeps its value";
      Click(f, "Ok");
    });
    uitest::AnswerMessage("can not be at the pole (0, 0)");
    // OK still succeeds in the end, because the refused coordinate is back at 1000 and the corner
    // is off the pole.
    EXPECT_TRUE(RunTentDimDia());
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_TRUE(TentValuesAllowed(Tent));
    EXPECT_GT(Length2D(Tent.TopLeft), 0);
    EXPECT_GT(Length2D(Tent.TopRight), 0);
    EXPECT_GT(Length2D(Tent.BotRight), 0);
  }
}

TEST_F(TentDims, CancelLeavesTheTentAsItWas) {
  uitest::Answer([](Form& f) {
    Type(f, "PoleHeight", "900");
    Click(f, "Ok");
    EXPECT_EQ("900mm", Text(f, "PoleHeight"));
    // The dialog has already read 900 back by now, so Cancel has to drop accepted values as well
    // as unread text.
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunTentDimDia());
  EXPECT_EQ(500, Tent.PoleHeight);
  EXPECT_EQ(0, TentStatus.modified);
}

} // namespace
