/*
 * Tests the dialogs that set the layout's interfaces, the curves and panel deletions that follow
 * from them, and the small seam-point helpers. A dialog test queues a handler that plays the user,
 * then calls the function that opens the dialog, and afterwards checks settings, curve points and
 * surviving panels. The handler has to be queued before that call, because it runs while the call
 * is in progress. Results land in the global Layout and PanelLayout, so the fixture first sets a
 * flat model and known preferences, and on teardown restores the preferences and checks that no
 * queued answer is left.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QMouseEvent>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/Units.h"
#include "core/View.h"
#include "layout/InterfaceForms.h"
#include "layout/Interfaces.h"
#include "layout/tests/LayoutTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"
#include "sail/EdgeCalc.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "testing/FormControls.h"

using layouttest::Group;
using layouttest::StripPanel;
using testsupport::Type;

namespace {

// Adapts a handler for one form type to the base type the modal driver passes. If another dialog
// opens, the cast gives null and the assertion leaves the lambda before act runs, so the test
// fails instead of driving the wrong form.
template <class F> std::function<void(platform::Form&)> On(std::function<void(F&)> act) {
  return [act](platform::Form& f) {
    auto* form = dynamic_cast<F*>(&f);
    ASSERT_NE(nullptr, form);
    act(*form);
  };
}

// A flat sail 3 m wide and 6 m high: the luff at x = 0, the leech at x = 3000, the foot at
// y = 0, the head at y = 6000; percent display, millimetres.
class InterfacesTest : public ::testing::Test {
protected:
  InterfacesTest() : bound(plane) {}
  // The preferences are global and outlive the test, so their old values are saved before being
  // overwritten.
  void SetUp() override {
    uitest::ResetModalDriver();
    // The interface curves checked below are expected to have this same number of points, 21.
    layouttest::ModelEdges(21);
    percent = PercentDisplay.get();
    unit = LengthUnit.get();
    decimals = Decimals.get();
    PercentDisplay.set(1);
    LengthUnit.set(0);
    Decimals.set(1);
    Sail.headPoint = {0, 6000};
    window = WindowColour.get();
    lines = LineColour.get();
    // The picture test searches for pure black pixels, so neither the window nor the line colour
    // may be black.
    WindowColour.set(0xFFFFFF);
    LineColour.set(0x800000);
  }
  void TearDown() override {
    PercentDisplay.set(percent);
    LengthUnit.set(unit);
    Decimals.set(decimals);
    WindowColour.set(window);
    LineColour.set(lines);
    // An answer still queued means that an expected dialog did not open, which the test's own
    // checks could miss.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  // Reads the text of a line edit or a label. The second cast is unchecked, so a widget that is
  // not a QLineEdit has to be a QLabel.
  std::string Text(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return platform::FromQString(e->text());
    return platform::FromQString(static_cast<QLabel*>(w)->text());
  }

  // Has to stay declared before bound: members are built in declaration order, and bound is
  // constructed from this model.
  sailtest::PlaneModel plane{3000, 6000};
  sailtest::BoundModel bound;
  uint8_t percent = 0, unit = 0;
  int16_t decimals = 0;
  uint32_t window = 0, lines = 0;
};

TEST_F(InterfacesTest, SquareEndsFollowTheClewToHeadDirection) {
  struct Case {
    bool fromLuff, fromLeech;
    double luffY, leechY;
  };
  // Square means on the plane through the other end across the clew-to-head direction
  // (-3000, 6000); the luff end square from the leech wins when both are set.
  const Case cases[] = {{true, false, 3000, 4500},
                        {false, true, 1500, 3000},
                        {true, true, 1500, 3000},
                        {false, false, 3000, 3000}};
  for (const Case& c : cases) {
    // The walk position is kept in the global curves, so both are initialised again for every
    // case.
    InitInterfaceWalk(Layout.luffCurve, -1);
    InitInterfaceWalk(Layout.leechCurve, -1);
    SurfacePoint luffEnd, leechEnd;
    // The last two arguments are the heights of the luff and leech ends; an end that is not square
    // keeps its height, as the last case shows.
    GetLeftRightUVPt(c.fromLuff, c.fromLeech, luffEnd, leechEnd, 3000, 3000);
    SCOPED_TRACE(testing::Message() << c.fromLuff << c.fromLeech);
    EXPECT_NEAR(0, luffEnd.point.x, 1e-6);
    EXPECT_NEAR(c.luffY, luffEnd.point.y, 1e-6);
    EXPECT_NEAR(3000, leechEnd.point.x, 1e-6);
    EXPECT_NEAR(c.leechY, leechEnd.point.y, 1e-6);
  }
}

TEST(SeamPointIndex, NeverTheFirstOrTheLastAndHalvesToEven) {
  struct Case {
    int count;
    double fraction;
    int index;
  };
  // The values follow from rounding fraction * (count - 1), adding 1 and clamping to 2 .. count -
  // 1. For 6 points, 0.5 gives 2.5, rounded to the even 2, so index 3; 0.7 gives 3.5, rounded to
  // 4, so index 5. Fraction 0.1 gives 0.5, rounded to 0, and index 1 is clamped to 2.
  const Case cases[] = {{6, 0, 2},   {6, 1.0, 5},  {6, 0.5, 3},  {6, 0.7, 5}, {6, 0.3, 3},
                        {6, 0.1, 2}, {10, 0.5, 5}, {11, 0.5, 6}, {3, 1.0, 2}, {3, 0.0, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(c.index, SeamPointIndex(c.count, c.fraction)) << c.count << " " << c.fraction;
}

TEST(PickSeamPoint, TheNearestPointUnlessItIsTheFirstOrTheSame) {
  // Five points make four spans, so point i, counted from 0, stands for the fraction i / 4. The
  // starting 0.5 is therefore the point at x = 20, and 0.75 the one at x = 30.
  const IntPoint points[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
  double fraction = 0.5;
  EXPECT_FALSE(PickSeamPoint(points, 5, {1, 3}, fraction)); // the first point
  EXPECT_EQ(0.5, fraction);
  EXPECT_FALSE(PickSeamPoint(points, 5, {21, 5}, fraction)); // the point already chosen
  EXPECT_TRUE(PickSeamPoint(points, 5, {31, -2}, fraction));
  EXPECT_EQ(0.75, fraction);
  // x = 15 is equally far from the points at 10 and 20; the earlier one wins, which gives 1 / 4.
  EXPECT_TRUE(PickSeamPoint(points, 5, {15, 0}, fraction)); // a tie: the first found
  EXPECT_EQ(0.25, fraction);
}

// Panels of every kind the interfaces govern, as (kind, subtype, key).
struct Made {
  uint8_t kind, subtype;
  int32_t key;
  // std::set needs the ordering, and comparing two sets needs the equality. Both have to cover the
  // same three fields, or panels that differ would be merged or pass as equal.
  bool operator<(const Made& o) const {
    return std::tie(kind, subtype, key) < std::tie(o.kind, o.subtype, o.key);
  }
  bool operator==(const Made& o) const {
    return kind == o.kind && subtype == o.subtype && key == o.key;
  }
};
// Some entries differ in nothing but the key, such as vertical subtype 3 with keys 0 and 1, so a
// deletion that matches too widely is noticed.
const Made AllKinds[] = {{KindCrossCut, 0, 1}, {KindRadialClew, 0, 1}, {KindRadialTack, 1, 2},
                         {KindVertical, 2, 1}, {KindVertical, 3, 0},   {KindVertical, 3, 1},
                         {KindVertical, 4, 0}, {KindVertical, 4, 2},   {KindRadialHead, 0, 1}};

// Collects what is left in the panel list as a set, so the order of the list does not matter to
// the comparison.
std::set<Made> Remaining() {
  std::set<Made> left;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    left.insert({p->kind, p->subtype, p->key});
  return left;
}

TEST_F(InterfacesTest, OkDeletesThePanelsBuiltOnTheInterface) {
  struct Case {
    int interface;
    std::set<Made> left;
  };
  // Interface 1 takes every panel with it, while 2 spares the cross-cut and radial head panels.
  // Interfaces 3 and 4 also spare most of the vertical ones: 3 removes subtype 3 key 1 and subtype
  // 4 key 2, and 4 removes just the latter of these two.
  const Case cases[] = {
      {1, {}},
      {2, {{KindCrossCut, 0, 1}, {KindRadialHead, 0, 1}}},
      {3,
       {{KindCrossCut, 0, 1},
        {KindVertical, 2, 1},
        {KindVertical, 3, 0},
        {KindVertical, 4, 0},
        {KindRadialHead, 0, 1}}},
      {4,
       {{KindCrossCut, 0, 1},
        {KindVertical, 2, 1},
        {KindVertical, 3, 0},
        {KindVertical, 3, 1},
        {KindVertical, 4, 0},
        {KindRadialHead, 0, 1}}},
  };
  for (const Case& c : cases) {
    for (const Made& m : AllKinds)
      StripPanel({3, 3, 0.1, 0.2}, Group(m.kind, m.subtype, m.key));
    // Gives interface 5 some old points, to show that accepting one of interfaces 1 to 4 empties
    // it.
    Layout.interfaces[4].points.count = 5;
    uitest::Answer(On<THorizInter>([](THorizInter& f) { f.OK->click(); }));
    // Neither result can be -1, so a value that was not written shows up.
    double below = -1, above = -1;
    // The interfaces are numbered from 1, the arrays from 0.
    InterfaceSettings& s = Layout.settings[c.interface - 1];
    EXPECT_TRUE(interH(nullptr, nullptr, Layout.interfaces[c.interface - 1], below, above, s));
    EXPECT_EQ(c.left, Remaining()) << "interface " << c.interface;
    EXPECT_EQ(0, Layout.interfaces[4].points.count);
    EXPECT_EQ(21, Layout.interfaces[c.interface - 1].points.count);
    // The full seam width goes to one side and the other gets 0. seamAbove picks the side: set, as
    // here, the 20 goes above; cleared, as in the tests below, it goes below.
    EXPECT_EQ(20, above);
    EXPECT_EQ(0, below);
    DisposeAllPanels();
  }
}

TEST_F(InterfacesTest, ARecordThatIsNoInterfaceChangesNothing) {
  for (const Made& m : AllKinds)
    StripPanel({3, 3, 0.1, 0.2}, Group(m.kind, m.subtype, m.key));
  // The settings and the curve are local objects, not entries of Layout, and so belong to none of
  // the interfaces. The call reports this and returns false, yet still hands back the seam widths
  // from the settings it was given.
  InterfaceSettings stray;
  stray.seamAbove = 0;
  stray.seamWidth = 35;
  InterfaceCurve curve;
  uitest::AnswerMessage("10 in interH");
  double below = -1, above = -1;
  EXPECT_FALSE(interH(nullptr, nullptr, curve, below, above, stray));
  EXPECT_EQ(std::set<Made>(std::begin(AllKinds), std::end(AllKinds)), Remaining());
  EXPECT_EQ(0, curve.points.count);
  EXPECT_EQ(35, below);
  EXPECT_EQ(0, above);
}

// On a flat sail with both ends by position the interface is the straight seam across at
// the set fractions of the luff and the leech, measured from the head.
TEST_F(InterfacesTest, AFlatSailsInterfaceIsASeamLineAtTheSetFractions) {
  InterfaceSettings& s = Layout.settings[1];
  PanelLayout.status.modified = 0;
  uitest::Answer(On<THorizInter>([&](THorizInter& f) {
    EXPECT_EQ("horizontal", platform::FromQString(f.windowTitle()));
    EXPECT_FALSE(f.EditLeech->isVisible()); // square from the luff: no leech position
    EXPECT_EQ(f.EditLuff, QApplication::focusWidget());
    // Turns off the square luff setting, which brings the leech edit into view.
    f.SpeedButton1->click();
    EXPECT_TRUE(f.EditLeech->isVisible());
    // An OK that finds a typed value applies that value and leaves the dialog open, so two edits
    // take three clicks: one for each value and a last one to close.
    Type(f.EditLuff, "25");
    Type(f.EditLeech, "40");
    f.OK->click(); // applies the luff
    f.OK->click(); // applies the leech
    // The picture shows the interface in black between its two ends.
    const QImage picture = f.Shape1->grab().toImage();
    // Sets up a view of the picture's own size, so that points on the sail can be mapped to pixels
    // of the grabbed image.
    ViewRec view;
    InterfacePictureView(nullptr, f.Shape1->width(), f.Shape1->height(), view);
    KillDisplayList(&view);
    // Looks at the 3 by 3 pixels round the projected point, which allows for a pixel of rounding
    // when the line is drawn.
    auto blackNear = [&](const Point3D& p) {
      IntPoint s;
      WorldToScreen3D(&view, p, s);
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if (picture.pixelColor(s.x + dx, s.y + dy) == QColor(Qt::black)) return true;
      return false;
    };
    // The line falls from 4500 at the luff to 3600 at the leech, so it passes 4050 at x = 1500 and
    // 4275 at x = 750. The point at 3000 lies well off it and guards against a picture that is
    // black all over.
    const bool drawn =
        blackNear({1500, 4050, 0}) && blackNear({750, 4275, 0}) && !blackNear({1500, 3000, 0});
    EXPECT_TRUE(drawn) << "picture in " << uitest::TestOutputDir() << "/horizontal.png";
    if (!drawn) picture.save(QString::fromStdString(uitest::TestOutputDir() + "/horizontal.png"));
    f.OK->click();
  }));
  double below, above;
  ASSERT_TRUE(interH(nullptr, nullptr, Layout.interfaces[1], below, above, s));
  EXPECT_EQ(0, s.squareFromLuff);
  EXPECT_DOUBLE_EQ(0.25, s.luffPosition);
  EXPECT_DOUBLE_EQ(0.4, s.leechPosition);
  EXPECT_EQ(1, PanelLayout.status.modified);
  const DataPointList& line = Layout.interfaces[1].points;
  ASSERT_EQ(21, line.count);
  EXPECT_NEAR(0, line.points[0].point.x, 1e-6);
  // Positions count down from the head: 0.25 leaves 6000 * 0.75 = 4500, and 0.4 leaves 6000 * 0.6
  // = 3600.
  EXPECT_NEAR(6000 * 0.75, line.points[0].point.y, 1e-6);
  EXPECT_NEAR(3000, line.points[20].point.x, 1e-6);
  EXPECT_NEAR(6000 * 0.6, line.points[20].point.y, 1e-6);
  for (int i = 1; i < 20; ++i) { // straight across the plane
    double t = line.points[i].point.x / 3000;
    EXPECT_NEAR(4500 - 900 * t, line.points[i].point.y, 0.5) << i;
  }
  // The walks go on from the interface's ends.
  EXPECT_NEAR(4500, Layout.luffCurve.walkPoint.y, 1e-6);
  EXPECT_NEAR(3600, Layout.leechCurve.walkPoint.y, 1e-6);
}

TEST_F(InterfacesTest, CancelLeavesSettingsAndPanelsButReportsTheSeams) {
  StripPanel({3, 3, 0.1, 0.2}, Group(KindCrossCut));
  InterfaceSettings& s = Layout.settings[0];
  s.seamAbove = 0;
  // A copy, because s refers to the live settings that the dialog must leave alone.
  const InterfaceSettings before = s;
  uitest::Answer(On<THorizInter>([](THorizInter& f) {
    // These changes stay in the dialog: Cancel drops the typed text as well as what the buttons
    // switched.
    Type(f.EditLuff, "30");
    f.SpeedButton3->click();
    f.SpeedButton4->click();
    f.Cancel->click();
  }));
  double below = -1, above = -1;
  EXPECT_FALSE(interH(nullptr, nullptr, Layout.interfaces[0], below, above, s));
  EXPECT_EQ(before.luffPosition, s.luffPosition);
  EXPECT_EQ(before.squareFromLeech, s.squareFromLeech);
  EXPECT_EQ(0, s.seamAbove);
  EXPECT_NE(nullptr, PanelLayout.panels);
  EXPECT_EQ(0, Layout.interfaces[0].points.count);
  // The seam widths are reported after Cancel too, taken from the unchanged settings; with
  // seamAbove at 0 the 20 goes below.
  EXPECT_EQ(20, below);
  EXPECT_EQ(0, above);
}

TEST_F(InterfacesTest, OkAfterTypingAppliesAndStaysOpen) {
  THorizInter& f = HorizInter();
  uitest::Answer(On<THorizInter>([&](THorizInter& f) {
    Type(f.EditSeam, "35");
    f.OK->click();
    // The first OK moves the typed width into the form's working copy and clears the modal result,
    // so the dialog stays open. The second finds nothing left to apply and closes it.
    EXPECT_EQ(platform::mrNone, f.ModalResult());
    EXPECT_EQ(35, f.work.seamWidth);
    f.OK->click();
    EXPECT_EQ(platform::mrOk, f.ModalResult());
  }));
  InterfaceSettings s = Layout.settings[2];
  EXPECT_TRUE(RunHorizInterDia(nullptr, nullptr, s, 6000, 6000));
  EXPECT_EQ(35, s.seamWidth);
  // Out of range: the old value stays and the dialog stays open.
  uitest::Answer(On<THorizInter>([&](THorizInter& f) {
    Type(f.EditLuff, "2");
    f.OK->click();
    EXPECT_EQ(platform::mrNone, f.ModalResult());
    f.Cancel->click();
  }));
  // Queued after the form's handler but before the run, since the message appears while the
  // handler is clicking OK.
  uitest::AnswerMessage("outside range");
  EXPECT_FALSE(RunHorizInterDia(nullptr, nullptr, s, 6000, 6000));
  EXPECT_EQ(Layout.settings[2].luffPosition, s.luffPosition);
  (void)f;
}

TEST_F(InterfacesTest, UnitsTogglesPercentAndTheArrowKeysMove) {
  uitest::Answer(On<THorizInter>([&](THorizInter& f) {
    // The leech edit has to be visible for the Down key to have somewhere to move the focus.
    f.SpeedButton1->click();
    EXPECT_EQ("50%", Text(f.EditLuff));
    f.Units->click();
    EXPECT_EQ(0, PercentDisplay.get());
    // Half of the 6000 that is passed to RunHorizInterDia below.
    EXPECT_EQ("3000mm", Text(f.EditLuff));
    f.Units->click();
    f.EditLuff->setFocus();
    uitest::PressKey(f.EditLuff, Qt::Key_Down);
    EXPECT_EQ(f.EditLeech, QApplication::focusWidget());
    f.Cancel->click();
  }));
  InterfaceSettings s = Layout.settings[0];
  EXPECT_FALSE(RunHorizInterDia(nullptr, nullptr, s, 6000, 6000));
}

// Sends a mouse event straight to a widget at a position in the widget's own coordinates.
// sendEvent delivers at once and does not take ownership, so the event can live on the stack and
// its effects can be checked on return.
void Press(QWidget* w, IntPoint p, QEvent::Type type = QEvent::MouseButtonPress) {
  QPointF at(p.x, p.y);
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A division table of the upper curve, six seam points across the sail at v = 0.8.
EdgeDivisionTable& UpperDivision() {
  // Static, so the reference stays valid after the return; every call fills in the same six
  // entries again.
  static EdgeDivisionTable table;
  table.count = 6;
  for (int i = 0; i < 6; ++i) {
    SurfacePoint& s = table.entries[i].seam;
    // Entries 0 to 5 lie at u = 0, 0.2, 0.4, 0.6, 0.8 and 1.
    s.u = i / 5.0;
    s.v = 0.8;
    GetSurfacePoint(s.point, s.u, s.v);
  }
  return table;
}

TEST_F(InterfacesTest, TheVerticalInterfaceSnapsToThePickedSeamPoint) {
  // The vertical interface starts from interface 1, so that curve is filled first, at the same v =
  // 0.8 as the division table.
  GetSurfaceLine(21, 1, true, 0, 0.8, 1, 0.8, Layout.interfaces[0].points);
  InterfaceSettings& s = Layout.settings[4];
  s.snapToSeam = 1;
  s.seamPointFraction = 0.5;
  s.leechPosition = 0.25;
  EdgeDivisionTable& table = UpperDivision();
  StripPanel({3, 3, 0.1, 0.2}, Group(KindRadialClew));
  StripPanel({3, 3, 0.1, 0.2}, Group(KindVertical));
  uitest::Answer(On<TvertInter>([&](TvertInter& f) {
    EXPECT_EQ("vertical", platform::FromQString(f.windowTitle()));
    EXPECT_TRUE(f.SpeedButton2->isVisible());
    EXPECT_FALSE(f.EditUpper->isVisible());
    ViewRec view;
    InterfacePictureView(nullptr, f.Shape1->width(), f.Shape1->height(), view);
    KillDisplayList(&view);
    IntPoint first, fourth;
    WorldToScreen3D(&view, table.entries[0].seam.point, first);
    WorldToScreen3D(&view, table.entries[3].seam.point, fourth);
    Press(f.Shape1, first); // the first point changes nothing
    EXPECT_EQ(0.5, f.work.seamPointFraction);
    Press(f.Shape1, fourth);
    // Entry 3, counted from 0, over five spans gives 3 / 5.
    EXPECT_DOUBLE_EQ(0.6, f.work.seamPointFraction);
    // Clicked twice, so the setting ends as it began and the lower end still comes from
    // leechPosition.
    f.CheckTack->click();
    EXPECT_FALSE(f.EditLower->isVisible());
    f.CheckTack->click();
    f.OK->click();
  }));
  double tack = -1, clew = -1;
  PanelLayout.status.modified = 0;
  ASSERT_TRUE(GetVInterface(Layout.interfaces[0], &table, tack, clew));
  EXPECT_DOUBLE_EQ(0.6, s.seamPointFraction);
  EXPECT_EQ(1, PanelLayout.status.modified); // a new seam point is a change to save
  EXPECT_EQ(20, tack);
  EXPECT_EQ(0, clew);
  EXPECT_EQ(21, Layout.footCurve.points.count); // built first, when it was empty
  const DataPointList& line = Layout.interfaces[4].points;
  ASSERT_EQ(21, line.count);
  // Fraction 0.6 of five spans is division point 4, at u 0.6; the lower end a quarter of
  // the foot from the clew.
  EXPECT_NEAR(1800, line.points[0].point.x, 1e-6);
  EXPECT_NEAR(4800, line.points[0].point.y, 1e-6);
  // A quarter of the 3000 foot back from the clew is 3000 - 750 = 2250.
  EXPECT_NEAR(2250, line.points[20].point.x, 0.5);
  EXPECT_NEAR(0, line.points[20].point.y, 0.5);
  // The clew and tack panels go; the vertical one stays.
  ASSERT_NE(nullptr, PanelLayout.panels);
  EXPECT_EQ(KindVertical, PanelLayout.panels->kind);
  EXPECT_EQ(nullptr, PanelLayout.panels->next);
}

TEST_F(InterfacesTest, WithoutADivisionTableTheVerticalDialogHasNoSeamButtons) {
  GetSurfaceLine(21, 1, true, 0, 0.8, 1, 0.8, Layout.interfaces[0].points);
  Layout.settings[4].snapToSeam = 1;
  uitest::Answer(On<TvertInter>([&](TvertInter& f) {
    EXPECT_FALSE(f.SpeedButton1->isVisible());
    EXPECT_FALSE(f.SpeedButton2->isVisible());
    EXPECT_TRUE(f.EditUpper->isVisible());
    // The dialog clears the snap in its working copy, as there are no seam points to snap to.
    // After Cancel the stored setting is still 1.
    EXPECT_EQ(0, f.work.snapToSeam);
    f.Cancel->click();
  }));
  double tack = -1, clew = -1;
  EXPECT_FALSE(GetVInterface(Layout.interfaces[0], nullptr, tack, clew));
  EXPECT_EQ(1, Layout.settings[4].snapToSeam);
  EXPECT_EQ(20, tack);
}

TEST_F(InterfacesTest, TheBaseOfTheHeadPanelsIsChosenAmongPanelsClearOfTheHead) {
  // Cross-cut panels whose bottom seams meet the luff at 97 %, 80 % and 50 % of the head's
  // height, with a radial head panel lower still.
  Panel3D* low = StripPanel({3, 3, 0.5, 0.8}, Group(KindCrossCut));
  Panel3D* mid = StripPanel({3, 3, 0.8, 0.97}, Group(KindCrossCut));
  Panel3D* top = StripPanel({3, 3, 0.97, 1}, Group(KindCrossCut));
  StripPanel({3, 3, 0.3, 0.5}, Group(KindRadialHead));
  EXPECT_FALSE(IsClearOfHead(top));
  EXPECT_TRUE(IsClearOfHead(mid));
  EXPECT_EQ(mid, NearestCrossPanel(0.96)); // the top panel is too near the head
  // The radial head panel at 0.3 is nearer to 0.2 but is not a cross-cut panel, so the one at 0.5
  // is found.
  EXPECT_EQ(low, NearestCrossPanel(0.2));

  InterfaceSettings s = Layout.settings[0];
  // Matches the bottom seam of mid, so the dialog opens with that panel selected.
  s.luffPosition = 0.8;
  uitest::Answer(On<ThorizCrossDia>([&](ThorizCrossDia& f) {
    EXPECT_EQ("base of head panels", platform::FromQString(f.windowTitle()));
    EXPECT_EQ(mid, f.selected);
    EXPECT_EQ("luff = 80%", platform::FromQString(f.LabelLuff->text()));
    ViewRec view;
    InterfacePictureView(nullptr, f.Shape1->width(), f.Shape1->height(), view);
    KillDisplayList(&view);
    IntPoint near;
    Point3D p;
    // Just under the bottom seam of low at v = 0.5, so the click should pick that panel.
    GetSurfacePoint(p, 0.5, 0.49);
    WorldToScreen3D(&view, p, near);
    Press(f.Shape1, near);
    EXPECT_EQ(low, f.selected);
    EXPECT_EQ("luff = 50%", platform::FromQString(f.LabelLuff->text()));
    f.OK->click();
  }));
  Panel3D* next = nullptr;
  ASSERT_TRUE(RunHorizCrossDia(s, next));
  // The caller gets the panel after the chosen one in the list, while luffPosition takes the
  // height of the chosen panel's bottom seam.
  EXPECT_EQ(low->next, next);
  EXPECT_DOUBLE_EQ(0.5, s.luffPosition);
}

TEST_F(InterfacesTest, TheMitreDialogWorksOnACopy) {
  const MitreSettings before = Layout.mitre;
  PanelLayout.status.modified = 0;
  uitest::Answer(On<TMitre>([](TMitre& f) {
    EXPECT_EQ("Mitre", platform::FromQString(f.windowTitle()));
    EXPECT_EQ(f.EditUpMitre, QApplication::focusWidget());
    // The text starts out fully selected, so typing replaces it.
    EXPECT_EQ(f.EditUpMitre->text(), f.EditUpMitre->selectedText());
    Type(f.EditUpMitre, "-5");
    f.topSeam->click();
    f.Cancel->click();
  }));
  EXPECT_FALSE(RunMitreDia());
  EXPECT_EQ(before.mitreUpLuff, Layout.mitre.mitreUpLuff);
  EXPECT_EQ(before.mitreTopSeam, Layout.mitre.mitreTopSeam);
  EXPECT_EQ(0, PanelLayout.status.modified);
  uitest::Answer(On<TMitre>([](TMitre& f) {
    Type(f.EditUpMitre, "-5");
    f.OK->click();
    f.botSeam->click();
    // The first OK has already applied the -5. This value is refused with a message and the dialog
    // stays open, so the last OK closes it with the old width of 30.
    Type(f.EditSeam, "600"); // beyond 500 mm
    f.OK->click();
    EXPECT_EQ(platform::mrNone, f.ModalResult());
    f.OK->click();
  }));
  uitest::AnswerMessage("outside range");
  EXPECT_TRUE(RunMitreDia());
  // The percentage typed is stored as a fraction: -5 becomes -0.05.
  EXPECT_DOUBLE_EQ(-0.05, Layout.mitre.mitreUpLuff);
  EXPECT_EQ(30, Layout.mitre.mitreSeamWidth);
  EXPECT_EQ(0, Layout.mitre.mitreTopSeam);
  EXPECT_EQ(1, PanelLayout.status.modified);
}

} // namespace
