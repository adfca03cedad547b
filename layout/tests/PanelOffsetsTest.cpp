/*
 * Drives the panel-offset dialogs and the offset drawing, then checks what they show and what they
 * store. A dialog is modal, so a test first queues a lambda with uitest::Answer and then makes the
 * call that opens the form. Checks inside the lambda run while the form is open, and those after
 * the call see what OK wrote back. Preferences and the panel layout are global state shared by the
 * tests and the code they exercise.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefPlot.h"
#include "core/View.h"
#include "layout/Develop.h"
#include "layout/LayoutVariants.h"
#include "layout/PanelOffsets.h"
#include "layout/PanelOffsetsForm.h"
#include "layout/tests/LayoutTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/DesignModelDoubles.h"
#include "testing/FormControls.h"

using layouttest::Group;
using layouttest::StripPanel;
using testsupport::Child;
using testsupport::Click;

namespace {

class PanelOffsetsTest : public ::testing::Test {
protected:
  // Unit 0 gives the " mm" suffix, so the tests start in a known unit whatever was stored before.
  PanelOffsetsTest() : bound(plane) {
    uitest::ResetModalDriver();
    LengthUnit.set(0);
  }
  // An answer still queued here means that a dialog the test expected did not open, and that fails
  // the test.
  ~PanelOffsetsTest() override { EXPECT_EQ(0u, uitest::PendingAnswers()); }
  // A panel whose bottom row sags 20 below its chord and whose top row is straight.
  Panel3D* SaggingPanel(bool topStraight) {
    Panel3D* p = StripPanel({5, 5, 0, 0.2, 0, 1}, Group(KindCrossCut));
    // Points count from 1. The ends, 1 and 5, stay put so that the chord is unchanged and the
    // three inner points alone leave it.
    for (int i = 2; i <= 4; ++i) {
      BottomPt(p, i).surface.point.y -= 20;
    }
    // Flattening has to follow the sag, or the flat rows would not carry it.
    FlattenPanel(p);
    p->topStraight = topStraight ? 1 : 0;
    p->fabricWidth = 1000;
    return p;
  }
  // Members are built in declaration order and bound takes plane in its constructor, so plane must
  // stay above it.
  sailtest::PlaneModel plane{1000, 1000};
  sailtest::BoundModel bound;
};

TEST_F(PanelOffsetsTest, WithOnePanelTheWheelAndPageKeysStayAndAStraightTopShowsNoOffsets) {
  SaggingPanel(true);
  uitest::Answer([](platform::Form& f) {
    auto* bar = Child<QScrollBar>(f, "vScroll");
    // With one panel the range is 1 to 1, so neither keys nor wheel can move the bar.
    EXPECT_EQ(1, bar->minimum());
    EXPECT_EQ(1, bar->maximum());
    for (int key : {Qt::Key_PageUp, Qt::Key_PageDown})
      uitest::PressKey(&f, key);
    // An angle delta of 120 is one notch of an ordinary mouse wheel.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &wheel);
    EXPECT_EQ(1, bar->value());
    // With topStraight set it is the bot labels that go blank, while the top labels stay filled.
    // The next test shows bot filled when the flag is clear.
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(Child<QLabel>(f, ("bot" + std::to_string(i)).c_str())->text().isEmpty()) << i;
      EXPECT_FALSE(Child<QLabel>(f, ("top" + std::to_string(i)).c_str())->text().isEmpty()) << i;
    }
    EXPECT_TRUE(Child<QLabel>(f, "top4")->text().endsWith(" mm"));
    Click(f, "OK");
  });
  ShowPanelOffsets(false);
}

TEST_F(PanelOffsetsTest, TheScrollBarWalksThePanelListFromTheHead) {
  Panel3D* older = SaggingPanel(false);
  Panel3D* newer = SaggingPanel(false);
  // Positions count from the panel made first: of two, the older is 1 and the newer 2.
  EXPECT_EQ(newer, PanelAtPosition(2));
  EXPECT_EQ(older, PanelAtPosition(1));
  const PanelOffsetLabels l = GetPanelOffsetLabels(newer);
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(l.bot[i].empty()) << i;
  uitest::Answer([](platform::Form& f) {
    auto* bar = Child<QScrollBar>(f, "vScroll");
    EXPECT_EQ(2, bar->value());
    uitest::PressKey(&f, Qt::Key_PageUp);
    EXPECT_EQ(1, bar->value());
    Click(f, "OK");
  });
  ShowPanelOffsets(false);
  // The position reached with Page Up outlives the dialog.
  EXPECT_EQ(1, PanelLayout.offsetsPanel);
}

// The outline's points: the bottom seam's three inner points come right after its first.
std::vector<Point3D> Outline(const Panel3D* p, double scale) {
  ViewRec view;
  InitView(nullptr, view);
  NewDisplayList(&view, 100, true);
  DrawPanelOffsetOutline(&view, p, scale, false);
  // The points are copied out because the display list is destroyed before the function returns.
  std::vector<Point3D> points;
  for (int i = 0; i < view.displayList->count; ++i)
    points.push_back(view.displayList->items[i].world);
  KillDisplayList(&view);
  return points;
}

TEST_F(PanelOffsetsTest, RaisingTheScaleExaggeratesOnlyTheBottomRow) {
  const Panel3D* p = SaggingPanel(false);
  const std::vector<Point3D> plain = Outline(p, 1), raised = Outline(p, 10);
  ASSERT_EQ(plain.size(), raised.size());
  const Point2D a = BottomPt(p, 1).flat, b = BottomPt(p, 5).flat;
  // Signed distance from the chord a-b: the cross product divided by the chord's length. With a at
  // (0,0), b at (1000,0) and q at (500,-20) it is 1000 * -20 / 1000 = -20.
  auto offset = [&](const Point3D& q) {
    return ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / Distance2D(a, b);
  };
  for (size_t i = 0; i < plain.size(); ++i) {
    if (i >= 1 && i <= 3) {
      EXPECT_NEAR(10 * offset(plain[i]), offset(raised[i]), 1e-6) << i;
      // Without this a flat row would pass the check above, since ten times zero is still zero.
      EXPECT_GT(std::fabs(offset(plain[i])), 10) << i;
    } else {
      EXPECT_NEAR(plain[i].x, raised[i].x, 1e-9) << i;
      EXPECT_NEAR(plain[i].y, raised[i].y, 1e-9) << i;
    }
  }
}

TEST_F(PanelOffsetsTest, OffsetValuesFollowTheDisplayUnit) {
  struct Case {
    int unit;
    const char* value;
    const char* suffix;
  } cases[] = {{0, "254.0", " mm"}, {1, "25.40", " cm"}, {4, "10.00", " \""}, {5, "10.00", " \""}};
  // The value goes in as millimetres: 254 / 10 is 25.40 cm and 254 / 25.4 is 10.00 inches. Units 4
  // and 5 must print alike.
  for (const Case& c : cases) {
    LengthUnit.set(static_cast<int16_t>(c.unit));
    EXPECT_EQ(c.value, FormatOffsetValue(254)) << c.unit;
    EXPECT_EQ(c.suffix, OffsetUnitSuffix()) << c.unit;
  }
}

TEST_F(PanelOffsetsTest, AStoredCountOutsideFiveToNineOpensAsFive) {
  OffsetDivisions.set(12);
  Pref29.set(7);
  uitest::Answer([](platform::Form& f) {
    EXPECT_EQ("5", Child<QComboBox>(f, "Num")->currentText().toStdString());
    EXPECT_FALSE(Child<QComboBox>(f, "Num")->isEnabled());
    Click(f, "OK");
  });
  // OK writes the corrected count back even though its box is disabled, so 12 becomes 5, and
  // Pref29 goes from 7 to 0.
  EXPECT_TRUE(SailEditOffsetPrefs(false));
  EXPECT_EQ(5, OffsetDivisions.get());
  EXPECT_EQ(0, Pref29.get());
}

TEST_F(PanelOffsetsTest, ThePanelPreferencesWriteEveryBoxBack) {
  const prefs::ByteField fields[] = {DisplayPanelColours,    ClipRadialSeams,
                                     RemoveInflexionsPref,   BattenInternalMarks,
                                     SeamsOnBothSidesOption, InnerSeamsWithTurnovers};
  // Clearing the fields first means that a 1 found afterwards was written by the dialog. A box
  // wired to the wrong field would leave its own at 0.
  for (const prefs::ByteField& f : fields)
    f.set(0);
  uitest::Answer([](platform::Form& f) {
    for (const char* name : {"PanelColours", "ClipRadial", "removeInfl", "InternalMarks",
                             "seamsBothSides", "innerSeamsEqual"})
      Child<QCheckBox>(f, name)->setChecked(true);
    Click(f, "OK");
  });
  EXPECT_TRUE(SailRunPanelPrefDia());
  for (const prefs::ByteField& f : fields)
    EXPECT_EQ(1, f.get());
}

} // namespace
