/*
 * Checks the girths measured across a sail from luff to leech: where a row's two ends lie, that
 * the shortest girth is a local minimum, how the gennaker's girth runs, and what the girth dialog
 * stores. The tests work on the global sail and layout, so the fixture builds a sail of the wanted
 * type and its girth lines before a row is measured. Dialog tests queue their answer first and
 * then open the window, because the queued function runs while the modal dialog is up. The checks
 * on the stored positions, flags and window setting follow once the dialog has closed.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cmath>

#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"
#include "sail/Battens.h"
#include "sail/DesignModel.h"
#include "sail/GirthDia.h"
#include "sail/Girths.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using sailtest::DefaultSailOfType;
using sailtest::MessageLog;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

class Girths : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(1);
    Layout.leechCurve.points.count = 0;
  }
  void TearDown() override { Layout.leechCurve.points.count = 0; }

  // The order matters: the shape is recalculated for the new type, then the leech curve is emptied
  // so that no points of an earlier sail remain, and only then are the girth lines built from that
  // shape.
  void Prepare(uint8_t type) {
    DefaultSailOfType(type);
    RecalcSailShape();
    Layout.leechCurve.points.count = 0;
    PrepareGirthLines();
  }
};

// Measures the girth from the luff (u = 0) at height luffV to a given leech end, so that a found
// shortest girth can be compared with its neighbours.
double LengthTo(double luffV, const SurfacePoint& leechEnd) {
  SurfacePoint a;
  a.u = 0;
  a.v = luffV;
  GetSurfacePoint(a.point, 0, luffV);
  DataPointList line;
  GirthLine(a, leechEnd, line);
  return LineLength(line);
}

TEST_F(Girths, LeechEndRunsFromTheHeadEndToJustShortOfTheClew) {
  Prepare(SailTypeMain);
  const DataPointList& leech = Layout.leechCurve.points;
  ASSERT_GE(leech.count, 2);
  SurfacePoint luffEnd, leechEnd;
  DataPointList line;
  double length;
  GirthOfRow(false, luffEnd, leechEnd, length, 0, 0, line);
  // Position 0 is the head end, which is the last point of both lines, since they run upward from
  // the foot.
  EXPECT_LT(Distance3D(leech.points[leech.count - 1].point, leechEnd.point), 1e-6);
  EXPECT_LT(Distance3D(GirthLuffLine.points[GirthLuffLine.count - 1].point, luffEnd.point), 1e-6);
  GirthOfRow(false, luffEnd, leechEnd, length, 1, 1, line);
  // Position 1 stops 0.1 short of the first point instead of meeting it, on the leech and the luff
  // alike.
  EXPECT_NEAR(0.1, Distance3D(leech.points[0].point, leechEnd.point), 1e-3);
  EXPECT_NEAR(0.1, Distance3D(GirthLuffLine.points[0].point, luffEnd.point), 1e-3);
  GirthOfRow(false, luffEnd, leechEnd, length, 0.5, 0.5, line);
  double chord = Distance3D(luffEnd.point, leechEnd.point);
  // A line over the surface cannot be shorter than the straight distance between its ends; the 5%
  // above it leaves room for the sail's depth.
  EXPECT_GE(length, chord);
  EXPECT_LT(length, 1.05 * chord);
  EXPECT_NEAR(0.5, leechEnd.v, 0.1);
}

TEST_F(Girths, ShortestGirthLuffEndIsALocalMinimum) {
  for (uint8_t type : {SailTypeJib, SailTypeMain, SailTypeGaff}) {
    Prepare(type);
    for (double f : {0.25, 0.5, 0.75}) {
      SurfacePoint luffEnd, leechEnd;
      DataPointList line;
      double length;
      GirthOfRow(true, luffEnd, leechEnd, length, f, 0, line);
      SCOPED_TRACE(testing::Message() << "type " << int(type) << " at " << f);
      EXPECT_EQ(0, luffEnd.u);
      // Moving the luff end 0.01 up or down must not give a shorter girth. This proves a local
      // minimum only; the 1e-9 absorbs rounding.
      EXPECT_LE(length, LengthTo(luffEnd.v + 0.01, leechEnd) + 1e-9);
      EXPECT_LE(length, LengthTo(luffEnd.v - 0.01, leechEnd) + 1e-9);
    }
  }
}

// A membrane that does not change with v: every girth is as long as any other.
class FanModel : public sailtest::PlaneModel {
public:
  FanModel() : PlaneModel(1000, 5000) {}
  // With v ignored, the whole luff falls on the origin and the whole leech on (1000, 2500, 0), so
  // a girth measures about 2692.6 from whatever height it starts.
  void Point(Point3D& p, double u, double) override { p = {u * 1000, u * 2500, 0}; }
  void Line(int n, uint8_t mode, bool withLength, double uA, double vA, double uB, double vB,
            DataPointList& list) override {
    sailtest::DoubleLine(*this, n, mode, withLength, uA, vA, uB, vB, list);
  }
};

TEST_F(Girths, ShortestGirthSearchStopsWhereTheSlopeDoesNotChange) {
  DefaultSailOfType(SailTypeMain);
  FanModel fan;
  // The model is a local object, so the old one is bound again before the first ASSERT: a failing
  // ASSERT leaves the test at once and would keep a pointer to a dead object bound.
  DesignModel* old = BindDesignModel(&fan);
  SurfacePoint leechEnd;
  leechEnd.u = 1;
  leechEnd.v = 0.5;
  fan.Point(leechEnd.point, 1, 0.5);
  double v = ShortestGirthLuffV(leechEnd, 0.5);
  BindDesignModel(old);
  // Equal girths give a slope that does not change, and dividing by that change would make the
  // height infinite or not a number.
  ASSERT_TRUE(std::isfinite(v));
  EXPECT_NEAR(0.501, v, 1e-12) << "the last height before the flat slope";
}

TEST_F(Girths, GennakerGirthFollowsThePlaneCut) {
  Prepare(SailTypeGennaker);
  SurfacePoint luffEnd, leechEnd;
  DataPointList line;
  double length;
  GirthOfRow(false, luffEnd, leechEnd, length, 0.5, 0.5, line);
  // Enough points are needed for the middle one to stand well away from both ends, as it fixes the
  // plane below.
  ASSERT_GT(line.count, 10);
  EXPECT_LT(Distance3D(luffEnd.point, line.points[0].point), 1e-9);
  EXPECT_LT(Distance3D(leechEnd.point, line.points[line.count - 1].point), 1e-9);
  // All points lie in one plane through both ends.
  Point3D ab = Subtract3D(luffEnd.point, leechEnd.point);
  Point3D am = Subtract3D(luffEnd.point, line.points[line.count / 2].point);
  // The two ends and the middle point span the plane. Dividing by the normal's length turns the
  // dot product into a distance from that plane, which is why the length must not be zero.
  Point3D n = Cross3D(ab, am);
  double nl = Length3D(n);
  ASSERT_GT(nl, 0);
  for (int k = 1; k + 1 < line.count; ++k)
    EXPECT_NEAR(0, Dot3D(n, Subtract3D(luffEnd.point, line.points[k].point)) / nl, 1e-6) << k;
  // Its points run across the sail, not straight through the flat plan.
  DataPointList straight;
  // Joins the same two ends by the ordinary surface line; a different length shows that the girth
  // took another path.
  GetSurfaceLine(17, 0, true, luffEnd.u, luffEnd.v, leechEnd.u, leechEnd.v, straight);
  EXPECT_NE(LineLength(straight), length);
  EXPECT_GE(length, Distance3D(luffEnd.point, leechEnd.point));
}

TEST_F(Girths, DialogStoresPositionsAndMinChoicesOnOkOnly) {
  Prepare(SailTypeMain);
  Point2D before[3];
  std::copy(std::begin(Sail.girthPositions), std::end(Sail.girthPositions), before);
  // Cancel after typing changes nothing.
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("girths", f.windowTitle().toStdString());
        Click(f, "CheckBox2");
        Type(f, "leech1", "10");
        Click(f, "Cancel");
      },
      "TgirthDia");
  EXPECT_FALSE(ShowGirthDialog());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(before[i].x, Sail.girthPositions[i].x);
    EXPECT_EQ(before[i].y, Sail.girthPositions[i].y);
    EXPECT_EQ(0, Sail.girthEnabled[i]);
  }
  // Cleared here so that the 1 checked at the end can only come from accepting the dialog.
  Sail.docStatus.modified = 0;
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Child<QLineEdit>(f, "luff2")->isEnabled());
    std::string girth = Child<QLabel>(f, "girth2")->text().toStdString();
    // With the shortest girth chosen for row 2 its luff end is searched for, so the edit is locked
    // and the shown length changes.
    Click(f, "CheckBox2");
    EXPECT_FALSE(Child<QLineEdit>(f, "luff2")->isEnabled());
    EXPECT_NE(girth, Child<QLabel>(f, "girth2")->text().toStdString());
    // The disabled edit shows how far down the luff the shortest girth starts.
    double down = std::stod(Child<QLineEdit>(f, "luff2")->text().toStdString());
    EXPECT_GT(down, 0);
    EXPECT_LT(down, Sail.luffLength);
    // From here the entries are percentages: 40 is stored as 0.4, and 101 is refused.
    Click(f, "Units");
    Type(f, "leech1", "40");
    Type(f, "luff3", "101");
    // The answer to the message has to be queued before the click that raises it, since the
    // message blocks inside that click.
    uitest::AnswerMessage("outside range");
    Click(f, "Ok");
    EXPECT_EQ(platform::mrNone, f.ModalResult());
    Type(f, "luff3", "60");
    Click(f, "Ok");
    EXPECT_EQ(platform::mrNone, f.ModalResult()) << "the first OK applies the typed value";
    Click(f, "Ok");
  });
  EXPECT_TRUE(ShowGirthDialog());
  EXPECT_NEAR(0.4, Sail.girthPositions[0].y, 1e-12);
  EXPECT_NEAR(0.6, Sail.girthPositions[2].x, 1e-12);
  EXPECT_EQ(before[1].x, Sail.girthPositions[1].x);
  EXPECT_EQ(1, Sail.girthEnabled[1]);
  EXPECT_EQ(0, Sail.girthEnabled[0]);
  EXPECT_EQ(1, Sail.docStatus.modified);
  // An answer still waiting would mean that the range message never appeared.
  EXPECT_EQ(0u, uitest::PendingAnswers());
  sailtest::ExpectRecalcAndFileRoundTrip();
}

// The window records at each close whether it was maximised, for the next start.
TEST_F(Girths, TheWindowRecordsWhetherItWasClosedMaximised) {
  Prepare(SailTypeMain);
  for (bool maximised : {true, false}) {
    SCOPED_TRACE(maximised);
    // The setting starts at the opposite of the expected value, so the check passes only if
    // closing the window wrote it, even by Cancel.
    GirthWindowMaximised.set(maximised ? 0 : 1);
    uitest::Answer([maximised](Form& f) {
      f.setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
      Click(f, "Cancel");
    });
    EXPECT_FALSE(ShowGirthDialog());
    EXPECT_EQ(maximised ? 1 : 0, GirthWindowMaximised.get());
  }
  EXPECT_FALSE(GirthWindow().isMaximized());
}

TEST_F(Girths, LuffAndVerticalGirths) {
  Prepare(SailTypeJib);
  double luff = LuffGirthLength();
  EXPECT_GT(luff, Sail.luffLength - 1);
  EXPECT_LT(luff, Sail.luffLength * 1.05);
  DataPointList vertical;
  double v = VerticalGirthLength(vertical);
  ASSERT_GE(vertical.count, 2);
  EXPECT_GT(v, 0);
  // Both ends have the same u, so this girth runs up the sail at a constant share of its width.
  EXPECT_NEAR(vertical.points[0].u, vertical.points[vertical.count - 1].u, 1e-12);
}

} // namespace
