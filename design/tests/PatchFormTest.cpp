/*
 * Drives the patch window as a user would and checks the global Patches behind it. A test queues a
 * routine with uitest::Answer, then calls RunPatchDia, which runs that routine on the open form
 * and returns whether it was closed with Ok. Expectations about the form therefore sit inside the
 * routine, and those about the kept or restored set come after the call. The last test opens no
 * form: it draws both pictures on canvases and looks for the seam at computed pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <filesystem>

#include "core/PrefDisplay.h"
#include "design/patches/PatchForms.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchWindow.h"
#include "design/patches/Patches.h"
#include "design/tests/PatchTestSupport.h"
#include "layout/DesignPanel.h"
#include "layout/Develop.h"
#include "layout/tests/LayoutTestUtil.h"
#include "panels/Envelopes.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/DesignModelDoubles.h"
#include "testing/FormControls.h"

namespace {

using testsupport::Child;

// Qt reports in buttons() what is held after the event, so a release carries no button there.
// sendEvent delivers at once, so the outcome can be checked straight after the call.
void Mouse(QWidget* w, QEvent::Type type, IntPoint p) {
  const QPointF at(p.x, p.y);
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Presses at `from` in the patch view, drags to `to` and lets go.
void Drag(TPatchDia& f, IntPoint from, IntPoint to) {
  // The halfway move makes the view follow a drag in steps instead of one jump to the target.
  Mouse(f.Shape1, QEvent::MouseButtonPress, from);
  Mouse(f.Shape1, QEvent::MouseMove, {(from.x + to.x) / 2, (from.y + to.y) / 2});
  Mouse(f.Shape1, QEvent::MouseMove, to);
  Mouse(f.Shape1, QEvent::MouseButtonRelease, to);
}

// The shared state is put in order on both sides of a test, because the set, the layout and the
// queued answers outlive the fixture.
class PatchWindowTest : public ::testing::Test {
protected:
  sailtest::PlaneModel sail{3000, 8000};
  sailtest::BoundModel bound{sail};
  void SetUp() override {
    uitest::ResetModalDriver();
    patchtest::SailEdges();
    FreePatches();
    // Sizes are then typed in percent: 20 in an edit is stored as 0.2.
    PercentDisplay.set(1);
  }
  void TearDown() override {
    FreePatches();
    FreeBSplineBasis();
    // An answer still queued means that an expected form or message never came up.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  // A tack patch with plies, current when the window opens.
  static void TackSet() {
    NewPatches();
    Patches.Tack()->plyCount = 2;
    Patches.currentCorner = TackCorner;
  }
};

TEST_F(PatchWindowTest, OpeningWithoutASetMakesAnUntitledOneThatCancelKeeps) {
  // The answer must be queued before RunPatchDia, which does not return until the form is closed.
  uitest::Answer(
      [](platform::Form& f) {
        EXPECT_EQ("untitled", f.windowTitle().toStdString());
        EXPECT_EQ("Tack Patches :", Child<QLabel>(f, "LabelPatch")->text().toStdString());
        testsupport::Click(f, "Cancel");
      },
      "TPatchDia");
  EXPECT_FALSE(RunPatchDia());
  ASSERT_TRUE(Patches.Exists());
  // Cancel drops edits but not the set made on opening, which stays untitled and without plies.
  EXPECT_EQ(1, Patches.status.untitled);
  for (auto& r : Patches.records)
    EXPECT_EQ(0, r->plyCount);
}

TEST_F(PatchWindowTest, APlyCountShowsTheControlsOfThosePliesOnly) {
  TackSet();
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatchDia&>(form);
    f.PatchNumber->setCurrentIndex(3);
    // Setting the index from code does not emit activated in Qt, so the signal a user's choice
    // would send is emitted by hand.
    emit f.PatchNumber->activated(3);
    EXPECT_EQ(3, Patches.Tack()->plyCount);
    // Starts at 2 because the first ply is sized through EditFoot, which is checked separately.
    for (int k = 2; k <= 7; ++k) {
      EXPECT_EQ(k <= 3, f.patch[k]->isVisibleTo(&f)) << k;
      EXPECT_EQ(k <= 3, f.Edit[k]->isVisibleTo(&f)) << k;
    }
    EXPECT_TRUE(f.EditFoot->isVisibleTo(&f));
    f.PatchNumber->setCurrentIndex(0);
    emit f.PatchNumber->activated(0);
    EXPECT_FALSE(f.EditFoot->isVisibleTo(&f));
    EXPECT_FALSE(f.patch[1]->isVisibleTo(&f));
    // The count box has to stay when no plies are left, or there would be no way to choose a count
    // again.
    EXPECT_TRUE(f.PatchNumber->isVisibleTo(&f));
    f.Ok->click();
  });
  EXPECT_TRUE(RunPatchDia());
  EXPECT_EQ(1, Patches.status.modified);
}

TEST_F(PatchWindowTest, DraggingControlPointsAndTheOrientationHandle) {
  TackSet();
  Patches.Tack()->orientation = OrientOther;
  Patches.Tack()->orientFraction = 0.3;
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatchDia&>(form);
    PatchRec* rec = Patches.Tack();
    // Works out the corner and side ends that GetPlyLine and the screen points below are taken
    // from.
    ASSERT_TRUE(GetPatch12(rec, true));
    PlyLine line;
    GetPlyLine(rec, line, 1);
    // Control point 1 onto the first end of ply 1.
    Drag(f, PatchScreenPoint(line.p[1]), PatchScreenPoint(line.p[0]));
    // One screen pixel as a fraction of the first side: at a scale of 0.5 and a side of 300, 2 /
    // 300 or about 0.0067. Control points are stored in fractions of the two sides, so the first
    // side's end is (1, 0).
    const double pixel =
        1 / PatchWindow.patchView.scale / Distance2D(rec->firstCorner, rec->firstEnd);
    EXPECT_NEAR(1, rec->control[1].x, 2 * pixel);
    EXPECT_NEAR(0, rec->control[1].y, 2 * pixel);
    // The handle released on the second side: the whole corner.
    Point2D handle;
    GetPatchOrientPoint(rec, handle);
    // Released 0.8 of the way along the second side, not at its end: the direction from the corner
    // decides the fraction, not the distance, so it still comes to 1.
    Drag(f, PatchScreenPoint(handle),
         PatchScreenPoint(Interpolate2D(rec->secondCorner, rec->secondEnd, 0.8)));
    EXPECT_NEAR(1, rec->orientFraction, 0.005); // to the pixel
    // The release must end the drag, and -1 stands for no point being held.
    EXPECT_EQ(-1, PatchWindow.dragIndex);
    f.Ok->click();
  });
  EXPECT_TRUE(RunPatchDia());
  EXPECT_EQ(1, Patches.status.modified);
}

TEST_F(PatchWindowTest, EnterTakesAnEditAndOkThenCloses) {
  TackSet();
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatchDia&>(form);
    f.EditFoot->setFocus();
    testsupport::Type(f.EditFoot, "20");
    // Return takes the typed text into the record but leaves the form open.
    uitest::PressKey(f.EditFoot, Qt::Key_Return);
    EXPECT_NEAR(0.2, Patches.Tack()->firstSize, 1e-9);
    EXPECT_TRUE(f.isVisible());
    uitest::PressKey(f.EditFoot, Qt::Key_Return); // nothing pending: nothing closes
    EXPECT_TRUE(f.isVisible());
    testsupport::Type(f.Edit[2], "50");
    f.Ok->click(); // takes the edit and stays
    EXPECT_NEAR(0.5, Patches.Tack()->plyScale[2], 1e-9);
    EXPECT_TRUE(f.isVisible());
    // Nothing is pending any more, so this second click closes the form.
    f.Ok->click();
  });
  EXPECT_TRUE(RunPatchDia());
}

TEST_F(PatchWindowTest, CancelPutsBackRecordsPlyTypesPathAndStatus) {
  TackSet();
  SetPatchFilePath("/work/set.PTC");
  Patches.status.modified = 0;
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatchDia&>(form);
    // Queued from inside the outer routine, because the click on patch[2] below opens the type
    // form and returns only when that one has closed.
    uitest::Answer(
        [](platform::Form& d) {
          auto& t = dynamic_cast<TpatchTypeDia&>(d);
          t.TheType[1]->click();
          EXPECT_TRUE(t.EditNumber->isVisibleTo(&t));
          testsupport::Type(t.EditNumber, "6");
          t.OK->click();
        },
        "TpatchTypeDia");
    f.patch[2]->click();
    EXPECT_EQ(FanPly, Patches.Tack()->ply[2].kind);
    EXPECT_EQ(6, Patches.Tack()->ply[2].number);
    f.PatchNumber->setCurrentIndex(5);
    emit f.PatchNumber->activated(5);
    // Changed behind the form's back, on a corner that is not current, to show that Cancel
    // restores the other records and the path as well.
    Patches.Clew()->plyCount = 4;
    SetPatchFilePath("/elsewhere/other.PTC");
    f.Cancel->click();
  });
  EXPECT_FALSE(RunPatchDia());
  EXPECT_EQ(PlainPly, Patches.Tack()->ply[2].kind);
  // 4 is the number the ply had before the type form set it to 6.
  EXPECT_EQ(4, Patches.Tack()->ply[2].number);
  EXPECT_EQ(2, Patches.Tack()->plyCount);
  EXPECT_EQ(0, Patches.Clew()->plyCount);
  EXPECT_EQ("/work/set.PTC", PatchFilePath());
  EXPECT_EQ(0, Patches.status.modified);
}

TEST_F(PatchWindowTest, AskingToSaveCountsOnlyASaveThatWorked) {
  TackSet();
  Patches.status.modified = 1;
  // The folder does not exist, so the save that follows the Yes has to fail.
  SetPatchFilePath((std::filesystem::path(::testing::TempDir()) / "no folder" / "p.PTC").string());
  uitest::AnswerMessage("save patches : p.PTC", platform::mrYes);
  uitest::AnswerMessage("", platform::mrOk); // the file could not be made
  uitest::AnswerMessage("Patches not saved", platform::mrOk);
  // True means the caller may go on. A Yes whose save failed counts like Cancel, since going on
  // would lose the changes.
  EXPECT_FALSE(AskSavePatches());
  EXPECT_EQ(1, Patches.status.modified);
  uitest::ResetModalDriver();
  uitest::AnswerMessage("save patches", platform::mrNo);
  EXPECT_TRUE(AskSavePatches());
  // The question comes again because No left the set marked as modified.
  uitest::AnswerMessage("save patches", platform::mrCancel);
  EXPECT_FALSE(AskSavePatches());
  Patches.status.modified = 0;
  EXPECT_TRUE(AskSavePatches()); // nothing to ask
}

TEST_F(PatchWindowTest, AnEdgeWithoutTwoPointsKeepsTheWindowShut) {
  TackSet();
  // One point gives no direction for the leech. The count is checked again at the end to show that
  // the refusal leaves the layout as it was.
  Layout.leechCurve.points.count = 1;
  EXPECT_FALSE(RunPatchDia());
  EXPECT_TRUE(uitest::Shown().empty());
  EXPECT_EQ(1, Layout.leechCurve.points.count);
}

// Whether anything but the background lies within a pixel of the point.
bool Drawn(const platform::Canvas& c, IntPoint p) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (c.Pixel(p.x + dx, p.y + dy) != 0xFFFFFFu) return true;
  return false;
}

TEST(PatchWindowPictures, BothShowTheDesignPanelsTheViewInThePatchsFlatFrame) {
  // Cambered, so that laying the tack's foot side flat turns the sail.
  patchtest::PatchSail sail(3000, 8000, 200, 600);
  sailtest::BoundModel bound(sail);
  patchtest::SailEdges();
  // A panel whose ends run up the sail where the camber is deep.
  Panel3D* panel =
      layouttest::StripPanel({11, 11, 0, 0.2, 0.25, 0.35}, layouttest::Group(KindCrossCut));
  FlattenPanel(panel); // only developed panels are drawn
  NewPatches();
  PatchRec* tack = Patches.Tack();
  tack->plyCount = 1;
  tack->firstSize = tack->secondSize = 0.3;
  PatchWindow.current = tack;
  // No form is open to supply sizes, so they are set by hand to match the canvases below.
  // FitPatchViews needs them, and the drawing needs the fitted views.
  PatchWindow.patchWidth = PatchWindow.patchHeight = 400;
  PatchWindow.sketchWidth = PatchWindow.sketchHeight = 200;
  FitPatchViews();
  platform::Canvas view(400, 400), sketch(200, 200);
  DrawPatchView(view);
  DrawPatchSketch(sketch);
  double c = 1, s = 0;
  uint8_t axis = 0;
  ASSERT_TRUE(GetPatch12(tack, true));
  SailGetPatchDirection(tack, c, s, axis);
  // With hardly any turn, the turned and plain positions would coincide and the test would prove
  // nothing.
  ASSERT_GT(std::fabs(s), 0.01);
  // The top seam's last points: turned, they lie past where the seam would end in plan.
  IntPoint plainEnd;
  const Point3D& end = TopPt(panel, 11).surface.point;
  WorldToScreen(&PatchWindow.patchView, {end.x, end.y}, plainEnd);
  for (const int i : {9, 10}) {
    SCOPED_TRACE(i);
    const Point3D& p = TopPt(panel, i).surface.point;
    IntPoint at;
    // The patch view turns the sail about the y axis, so x becomes c * x - s * z and y stays. The
    // sketch below shows plain x and y.
    WorldToScreen(&PatchWindow.patchView, {c * p.x - s * p.z, p.y}, at);
    // Drawn accepts a neighbouring pixel, so the point must lie well away from the plain seam's
    // end for a hit to count as the turned seam.
    ASSERT_GT(std::abs(at.x - plainEnd.x), 5);
    EXPECT_TRUE(Drawn(view, at));
    WorldToScreen(&PatchWindow.sketchView, {p.x, p.y}, at);
    EXPECT_TRUE(Drawn(sketch, at));
  }
  // This test has no fixture, so it frees the set and the spline basis itself.
  FreePatches();
  FreeBSplineBasis();
}

} // namespace
