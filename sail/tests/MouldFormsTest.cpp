/*
 * Drives the mould dialogs the way a user would and checks both the forms and the sail model
 * behind them. Each test queues a callback with uitest::Answer before it calls the function that
 * opens the modal window; the callback gets the open form, checks it, and must close it so that
 * the call can return. Checks after the call look at its result and at what was kept. The tests
 * share global state, namely Sail, ShapeEd, SelectedPt and the stored preferences, so the fixture
 * sets a known start before each one.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ControlPt.h"
#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "platform/testing/ModalDriver.h"
#include "sail/MouldDias.h"
#include "sail/MouldShape.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/ShapeDia.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using sailtest::DefaultSailOfType;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

// Takes the same screen points that WorldToScreen gives for the graph, so a test can aim at a
// curve point.
void Mouse(Form& f, QEvent::Type type, IntPoint at) {
  sailtest::MouseOnShape(f, type, at);
}

class MouldForms : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(1);
    // Holds the curve's code less 7, so 4 opens code 11, the mast bend of a main.
    LastShapingCurve.set(4);
    MastBendChangesDepth.set(0);
    AdjustExtraDepth.set(0);
    ChordShowAll.set(0);
    // Counts steps of 5 % up from the foot, so 10 opens the chord window at 50 %.
    ChordHeightStep.set(10);
    DefaultSailOfType(SailTypeMain);
    // Comes last because the derived shape has to match the sail and preferences just set.
    RecalcSailShape();
  }
  void TearDown() override { uitest::ResetModalDriver(); }
};

TEST_F(MouldForms, ShapingDragChangesTheSurfaceAndOkKeepsIt) {
  // A reference into the global sail, so it sees what the dialog does to the curve.
  SplineRec& depth = Sail.curves[SlotDepth];
  LastShapingCurve.set(0); // the depth graph
  double before = 0;
  double v = 0;
  uitest::Answer(
      [&](Form& f) {
        EXPECT_EQ("shaping", f.windowTitle().toStdString());
        EXPECT_TRUE(Child<QToolButton>(f, "depthIcon")->isChecked());
        // Fails only when the icon shows on a sail with battens; without battens either state
        // passes.
        EXPECT_FALSE(Child<QWidget>(f, "leechIcon")->isVisible() && SailHasBattens());
        // The height and value are noted before the drag, the height to find the section again and
        // the value to compare with.
        v = depth.points[0].x;
        before = depth.points[0].y;
        IntPoint s;
        WorldToScreen(&ShapeEd.graph, depth.points[0], s);
        Mouse(f, QEvent::MouseButtonPress, s);
        // Screen y grows downwards, so a smaller y raises the value.
        Mouse(f, QEvent::MouseMove, {s.x, s.y - 10});
        Mouse(f, QEvent::MouseMove, {s.x, s.y - 20});
        Mouse(f, QEvent::MouseButtonRelease, {s.x, s.y - 20});
        EXPECT_GT(depth.points[0].y, before);
        SailSection sec;
        GetSailSection(sec, v);
        // The curve holds depth as a fraction of the chord, the section as a length: 0.1 on a
        // chord of 2000 is 200.
        EXPECT_NEAR(depth.points[0].y * GetChordLength(v), sec.depth, 1e-6);
        // Right and Left step the selection round the points.
        SelectedPt = depth.count;
        // SelectedPt counts from 1, so count is the last point: Right wraps from it to 1, and Left
        // wraps back.
        uitest::PressKey(&f, Qt::Key_Right);
        EXPECT_EQ(1, SelectedPt);
        uitest::PressKey(&f, Qt::Key_Left);
        EXPECT_EQ(depth.count, SelectedPt);
        Click(f, "Ok");
      },
      "TshapeDia");
  EXPECT_TRUE(RunShapeDia());
  EXPECT_GT(depth.points[0].y, before);
  EXPECT_TRUE(Sail.docStatus.modified);
}

TEST_F(MouldForms, ShapingOkNamesCurvesOutOfRangeAndCancelRestores) {
  double kept = Sail.curves[SlotForwardDepth].points[0].y;
  uitest::Answer(
      [&](Form& f) {
        // Written straight into the model while the window is open, so that Ok has two curves to
        // object to and Cancel has a change to undo.
        Sail.curves[SlotForwardDepth].points[0].y = 0.99;
        Sail.curves[SlotAftDepth].points[0].y = 0.2;
        // Both answers must be queued before the click, because the messages appear while Ok is
        // still being handled.
        uitest::AnswerMessage("Forward depth is outside range");
        uitest::AnswerMessage("Aft depth is outside range");
        Click(f, "Ok"); // stays open
        // Nothing left pending proves that both messages came up.
        EXPECT_EQ(0u, uitest::PendingAnswers());
        Click(f, "Cancel");
      },
      "TshapeDia");
  EXPECT_FALSE(RunShapeDia());
  EXPECT_EQ(kept, Sail.curves[SlotForwardDepth].points[0].y);
}

TEST_F(MouldForms, ShapingIconsBySailTypeAndPreferences) {
  // One sail with its preferences, and the names of icons that must be visible or hidden for it.
  struct Case {
    uint8_t type;
    int battens;
    uint8_t mastGirth, extraDepth, bspline;
    std::vector<const char*> shown, hidden;
  };
  // The cases cover a jib, where the mast girth preference has no effect; a main whose battens
  // hide the leech icon; a main without battens, where extra depth brings in the position icons;
  // and a gaff sail, where B-spline chords swap the plain depth icons for their own.
  const Case cases[] = {
      {SailTypeJib,
       0,
       1,
       0,
       0,
       {"forestayIcon", "leechIcon", "foreDepthIcon"},
       {"mastIcon", "sideMastIcon", "mastGirthIcon", "gaffIcon", "forePosIcon"}},
      {SailTypeMain,
       3,
       1,
       0,
       0,
       {"mastIcon", "sideMastIcon", "mastGirthIcon", "aftDepthIcon"},
       {"leechIcon", "forestayIcon", "forePosIcon", "forBsplineIcon", "gaffIcon"}},
      {SailTypeMain,
       0,
       0,
       1,
       0,
       {"leechIcon", "forePosIcon", "aftPosIcon"},
       {"mastGirthIcon", "ForePosBsplineIcon", "aftBSplineIcon"}},
      {SailTypeGaff,
       0,
       0,
       0,
       1,
       {"gaffIcon", "foreBsplineDepthIcon", "ForePosBsplineIcon", "forBsplineIcon",
        "aftBSplineIcon"},
       {"foreDepthIcon", "forePosIcon", "aftPosIcon"}},
  };
  for (const Case& c : cases) {
    DefaultSailOfType(c.type);
    Sail.battenCount = c.battens;
    // Battens are numbered from 1, and a count of 0 skips the loop.
    for (int i = 1; i <= Sail.battenCount; ++i)
      Sail.battens[i].inUse = 1;
    Sail.bsplineChords = c.bspline;
    MastBendChangesDepth.set(c.mastGirth);
    AdjustExtraDepth.set(c.extraDepth);
    RecalcSailShape();
    uitest::Answer(
        [&](Form& f) {
          // Checked while the form is open, since a Qt widget counts as visible only when its
          // window is shown too.
          for (const char* name : c.shown)
            EXPECT_TRUE(Child<QWidget>(f, name)->isVisible()) << int(c.type) << " " << name;
          for (const char* name : c.hidden)
            EXPECT_FALSE(Child<QWidget>(f, name)->isVisible()) << int(c.type) << " " << name;
          Click(f, "Cancel");
        },
        "TshapeDia");
    EXPECT_FALSE(RunShapeDia());
  }
}

// The icons show pictures, and each curve's graph reaches well up its area at the window's
// first size and maximised alike (the zero line at the foot of the graph).
TEST_F(MouldForms, ShapingIconsArePicturesAndTheGraphFillsItsArea) {
  const struct {
    int code;
    uint8_t type;
    double value; // given to every point
  } curves[] = {{7, SailTypeMain, 0.12}, {9, SailTypeMain, 0.2}, {12, SailTypeJib, 0.02}};
  for (const auto& c : curves) {
    DefaultSailOfType(c.type);
    Sail.bsplineChords = 0;
    RecalcSailShape();
    LastShapingCurve.set(static_cast<int16_t>(c.code - 7));
    SplineRec& curve = Sail.curves[ShapeCurveSlot(c.code)];
    // A flat curve puts its points at one known value, whatever the default sail holds.
    for (int32_t i = 0; i < curve.count; ++i)
      curve.points[i].y = c.value;
    ShapeGraphSettings(c.code) = {0, 1, 1};
    uitest::Answer(
        [&](Form& f) {
          // The list is built before the first resize, so f.size() is the size the window opened
          // with.
          for (const QSize size : {f.size(), QSize(1600, 1200)}) {
            SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(size.width()));
            f.resize(size);
            // Lets the resize and layout events run, so that the graph is measured at its new
            // size.
            QApplication::processEvents();
            sailtest::ExpectPicturesOrWords(f);
            const IntRect& graph = ShapeEd.graphArea;
            // Starts at the foot and takes the smallest y, which is the highest point on the
            // screen.
            double highest = graph.Bottom;
            for (int32_t i = 0; i < curve.count; ++i) {
              IntPoint s;
              WorldToScreen(&ShapeEd.graph, curve.points[i], s);
              highest = std::min<double>(highest, s.y);
            }
            EXPECT_GT(graph.Bottom - graph.Top, f.height() / 2);
            // The curve must reach the top 30 % of the area: in a graph 500 pixels high, less than
            // 150 below its top.
            EXPECT_LT(highest - graph.Top, 0.3 * (graph.Bottom - graph.Top));
            EXPECT_GE(highest, graph.Top);
          }
          Click(f, "Cancel");
        },
        "TshapeDia");
    EXPECT_FALSE(RunShapeDia());
  }
}

TEST_F(MouldForms, ShapingMenusGirthsAndPreferences) {
  uitest::Answer(
      [&](Form& f) {
        EXPECT_FALSE(Child<QWidget>(f, "mastGirthIcon")->isVisible());
        // Window > Preferences: the icons follow the new choice.
        uitest::Answer(
            [](Form& p) {
              Click(p, "mastGirth");
              Click(p, "Ok");
            },
            "TmouldPredDia");
        // Returns only after the preferences dialog has closed, so the next check sees its effect.
        Child<QAction>(f, "Preferences1")->trigger();
        EXPECT_TRUE(Child<QWidget>(f, "mastGirthIcon")->isVisible());
        // Window > Units: the units dialog.
        uitest::AnswerCancel();
        Child<QAction>(f, "Units1")->trigger();
        // Girths: the girths dialog, after which the panels must be built again even when
        // the window is cancelled.
        uitest::AnswerCancel();
        Click(f, "Girths");
        // With diagnostics on, Chords marks the selected point as a break of the spline
        // instead of opening the chord window.
        SetDebugOn(true);
        auto* c = static_cast<SplineRec*>(EditedProfile);
        SelectedPt = 2;
        Click(f, "Chords");
        // Stops the callback here on null, before the flags are read.
        ASSERT_NE(nullptr, BreakFlags(*c));
        // The selection counts from 1 and the flags from 0, so point 2 has flag 1.
        EXPECT_EQ(1, BreakFlags(*c)[1]);
        Click(f, "Chords");
        EXPECT_EQ(0, BreakFlags(*c)[1]);
        SetDebugOn(false);
        Click(f, "Cancel");
      },
      "TshapeDia");
  EXPECT_TRUE(RunShapeDia());
  // The forms are listed in the order they opened, the shaping window first. Chords adds none, as
  // diagnostics were on.
  ASSERT_EQ(4u, uitest::Shown().size());
  EXPECT_EQ("TmouldPredDia", uitest::Shown()[1].className);
  EXPECT_EQ("TUnitsDia", uitest::Shown()[2].className);
  EXPECT_EQ("TgirthDia", uitest::Shown()[3].className);
  // The preference was accepted in its own dialog, so cancelling the shaping window does not take
  // it back.
  EXPECT_EQ(1, MastBendChangesDepth.get());
}

TEST_F(MouldForms, ChordWindowShowAllAndHeightKeys) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("ChordDia", f.windowTitle().toStdString());
        auto* scroll = Child<QScrollBar>(f, "vScroll");
        EXPECT_EQ(10, scroll->value());
        // The scroll bar runs from the head down in steps of 5 %: 0 is 100 %, 1 is 95 % and 10 is
        // 50 %.
        EXPECT_EQ("50%", Child<QLabel>(f, "H")->text().toStdString());
        scroll->setValue(0);
        uitest::PressKey(&f, Qt::Key_PageUp);
        EXPECT_EQ(0, scroll->value());
        EXPECT_EQ("100%", Child<QLabel>(f, "H")->text().toStdString());
        uitest::PressKey(&f, Qt::Key_PageDown);
        EXPECT_EQ(1, scroll->value());
        EXPECT_EQ("95%", Child<QLabel>(f, "H")->text().toStdString());
        EXPECT_FALSE(Child<QWidget>(f, "Welmok")->isVisible());
        // Over the section the status shows the chord position and the depth there; over
        // the form beside it the status is cleared.
        auto* status = Child<QLabel>(f, "status0");
        // Walks right until the pointer meets the section; the limit of 600 ends the search if it
        // never does.
        for (int x = 0; x < 600 && status->text().isEmpty(); x += 10)
          Mouse(f, QEvent::MouseMove, {x, 120});
        EXPECT_FALSE(status->text().isEmpty());
        EXPECT_FALSE(Child<QLabel>(f, "status1")->text().isEmpty());
        // Sent to the form itself and not through Mouse, because it has to land beside the
        // section.
        QMouseEvent off(QEvent::MouseMove, QPointF(2, 2), f.mapToGlobal(QPointF(2, 2)),
                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&f, &off);
        EXPECT_TRUE(status->text().isEmpty());
        Click(f, "showAll");
        EXPECT_FALSE(scroll->isVisible());
        // Nothing drags in "show All": a press on the depth handle's place changes nothing.
        double d = Sail.curves[SlotDepth].points[0].y;
        // Ten drags of 50 pixels upwards, at x from 20 to 380, sweep the section without needing
        // the handle's exact place.
        for (int x = 20; x < 400; x += 40) {
          Mouse(f, QEvent::MouseButtonPress, {x, 150});
          Mouse(f, QEvent::MouseMove, {x, 100});
          Mouse(f, QEvent::MouseButtonRelease, {x, 100});
        }
        EXPECT_EQ(d, Sail.curves[SlotDepth].points[0].y);
        Child<QAction>(f, "Esc2")->trigger();
      },
      "TChordDia");
  EXPECT_FALSE(RunChordDia());
  EXPECT_EQ(1, ChordShowAll.get());
  // The stored step counts up from the foot while the scroll bar counts down from the head, so
  // position 1 is kept as 20 - 1 = 19. It is kept although the call returned false.
  EXPECT_EQ(19, ChordHeightStep.get());
}

TEST_F(MouldForms, SheetingTypedAngleShowsTheDistanceFirst) {
  double foot = SheetingFootChord();
  uitest::Answer(
      [&](Form& f) {
        EXPECT_EQ("Sheeting", f.windowTitle().toStdString());
        Type(f, "EditAngle", "30");
        Click(f, "Ok"); // applies, stays open
        double shown = std::stod(Child<QLineEdit>(f, "EditCL")->text().toStdString());
        // The distance is the foot chord times the sine of the angle; sin 30° is 0.5, so a foot of
        // 3000 gives 1500.
        EXPECT_NEAR(foot * 0.5, shown, 0.1);
        Click(f, "Ok");
      },
      "TSheetDia");
  EXPECT_TRUE(RunSheetDia());
  EXPECT_NEAR(30, Sail.sheetingAngle, 1e-9);
  // One form in the list shows that the first Ok left the same dialog open and raised no other.
  EXPECT_EQ(1u, uitest::Shown().size());
}

// Stands in for the real edge: up to 20 points 100 apart, rising in half a sine wave to about 20
// and back to 0. It never writes past capacity, and needs room for at least two points because it
// divides by n - 1.
int FakeEdge(bool, bool, Point2D* p, int capacity) {
  int n = std::min(capacity, 20);
  for (int i = 0; i < n; ++i)
    p[i] = {i * 100.0, 20 * std::sin(i * 3.14159 / (n - 1))};
  return n;
}

TEST_F(MouldForms, RoundDisplayClosesOnAnyKeyOrClick) {
  RoundEdgeSource = FakeEdge;
  // The preference picks the second word of the title and the first argument of ShowRoundDisplay
  // the edge, so the two runs cover both values of each.
  RoundFlattened.set(1);
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("luff flattened", f.windowTitle().toStdString());
        // Renders the form, so the painting code runs on the supplied points; the picture itself
        // is not checked.
        f.grab();
        uitest::PressKey(&f, Qt::Key_A, "a");
        EXPECT_EQ(platform::mrOk, f.ModalResult());
      },
      "ThollowDia");
  ShowRoundDisplay(true, 5);
  RoundFlattened.set(0);
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("leech fanned", f.windowTitle().toStdString());
        Mouse(f, QEvent::MouseButtonPress, {50, 50});
        EXPECT_EQ(platform::mrOk, f.ModalResult());
      },
      "ThollowDia");
  ShowRoundDisplay(false, 5);
  RoundEdgeSource = nullptr;
}

} // namespace
