/*
 * Drives the fibre window as a user would, with clicks, menu triggers and mouse events sent to its
 * drawing area, and checks the layout, the view and the drawn pixels that result. The window edits
 * global state, so the fixture resets the membranes, their document status and the window's
 * switches around each test and binds a triangular test sail as the model. Run queues a callback
 * first and then opens the window; the callback does its checks while the window is up and closes
 * it by OK or cancel. What the tests check after Run is therefore what OK kept or cancel put back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "design/DesignView.h"
#include "design/fibre/FibreDialog.h"
#include "design/fibre/FibreDialogForms.h"
#include "design/tests/FibreTestUtil.h"
#include "layout/DesignPanel.h"
#include "layout/tests/LayoutTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "testing/FormControls.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Child;

using fibretest::TriangleSail;

// Delivers the event straight to the widget and returns once it is handled, so the next line can
// check its effect. A release carries no held buttons, while a press or move reports the left one
// as down.
void Mouse(QWidget* w, QEvent::Type type, const IntPoint& p) {
  const QPointF at(p.x, p.y);
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Converts through the window's current view, so a position taken before a zoom no longer fits
// after it.
IntPoint Screen(const Point2D& p) {
  IntPoint s;
  WorldToScreen(&FibreWindow.view, p, s);
  return s;
}

// Walks every panel's mark list and counts the two fibre kinds; each comparison adds 0 or 1.
int FibreMarks() {
  int n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    for (PanelMark* m = p->marks; m; m = m->next)
      n += m->kind == FibreMarkStart || m->kind == FibreMarkContinue;
  return n;
}

class FibreWindowTest : public ::testing::Test {
protected:
  FibreWindowTest() : bound(sail) {}
  void SetUp() override {
    uitest::ResetModalDriver();
    // The foot length is global and is put back in TearDown. At 1000 it equals the triangle's
    // foot, so a fraction of 1 means 1000 sail units.
    foot_ = Sail.dims[0];
    Sail.dims[0] = 1000;
    Membranes = MembraneLayout{};
    MembraneDocStatus = DocStatus{};
    FibreWindow.multiple = false;
    FibreWindow.fitNodes = false;
    // Named after the running test, so that tests do not share files; whatever an earlier run left
    // there is removed first.
    folder_ = fs::absolute(uitest::TestOutputDir()) /
              ("fibre-window-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    FibreLayoutPath.set((folder_ / "KEPT.MEM").string());
    // The leech is there already; the design view holds the sail's outline.
    Layout.leechCurve.points.count = 2;
    // Four points draw three sides, the last one repeating the first to close the triangle.
    ASSERT_TRUE(NewDisplayList(&DesignView.view, 10, true));
    for (Point2D p : {Point2D{0, 0}, Point2D{1000, 0}, Point2D{1000, 1000}, Point2D{0, 0}})
      AddDisplayPoint(&DesignView.view, p, true);
  }
  void TearDown() override {
    Sail.dims[0] = foot_;
    Membranes = MembraneLayout{};
    MembraneDocStatus = DocStatus{};
    FibreWindow.multiple = false;
    FibreWindow.fitNodes = false;
    FibreWindow.clip = false;
    // An answer still queued means that a window or message the test expected never came up.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  // Runs the window with `act` answering it; true on OK.
  bool Run(std::function<void(TfibreDia&)> act) {
    // Queued before the window opens, because RunFibreWindow returns only after the window has
    // closed. The callback has to end by setting a modal result or clicking OK.
    uitest::Answer([act](platform::Form& f) { act(dynamic_cast<TfibreDia&>(f)); }, "TfibreDia");
    return RunFibreWindow();
  }
  // Declared before bound, which takes it in its constructor: members are built in this order and
  // destroyed in reverse, so the sail outlives the binding.
  TriangleSail sail;
  sailtest::BoundModel bound;
  double foot_ = 0;
  fs::path folder_;
};

} // namespace

TEST_F(FibreWindowTest, OpensOnTheStartingLayoutWithOneMembraneShownAtATime) {
  EXPECT_FALSE(Run([](TfibreDia& f) {
    ASSERT_EQ(3, Membranes.count);
    const char* names[] = {"leech", "luff", "foot"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(names[i], Membranes.membranes[i].name);
      EXPECT_EQ(names[i], f.mems[i]->text().toStdString());
      EXPECT_EQ(i == 0, f.mems[i]->isChecked()) << i;
    }
    // The fourth button exists but has no membrane to stand for. Asking for visibility relative to
    // the form leaves out whether the form itself is on screen.
    EXPECT_FALSE(f.mems[3]->isVisibleTo(&f));
    // The leech's two rows.
    EXPECT_TRUE(Child<QWidget>(f, "Panel2")->isVisibleTo(&f));
    EXPECT_EQ("10", Child<QLineEdit>(f, "Panel1e1")->text().toStdString());
    EXPECT_FALSE(Child<QLineEdit>(f, "Panel1e3")->isVisibleTo(&f));
    sailtest::ExpectPicturesOrWords(f);

    f.mems[1]->click(); // a second membrane without "multiple": the first goes
    EXPECT_FALSE(f.mems[0]->isChecked());
    EXPECT_TRUE(f.mems[1]->isChecked());
    EXPECT_EQ(0, Membranes.membranes[0].shown);
    f.Multiple->click();
    f.mems[2]->click();
    EXPECT_TRUE(f.mems[1]->isChecked());
    EXPECT_TRUE(f.mems[2]->isChecked());
    EXPECT_EQ(4u, FibreRows().size());
    f.SetModalResult(platform::mrCancel);
  }));
  // Cancel gives back the layout the window opened on: none.
  EXPECT_EQ(0, Membranes.count);
}

TEST_F(FibreWindowTest, InsertSplitsASubMembraneAndTheCommandsStopAtTheLimits) {
  EXPECT_FALSE(Run([](TfibreDia& f) {
    MembraneRec& leech = Membranes.membranes[0];
    // Copies, since the insert changes the rows in place. With starts A and B the rows become A,
    // (A + B) / 2 and B: the old second row moves to index 2 and the new one lies halfway.
    const MembraneLine line0 = leech.lines[0], line1 = leech.lines[1];
    f.Button4MouseUp(0); // the leech's first row
    ASSERT_TRUE(f.Duplicate2->isEnabled());
    f.Duplicate2->trigger();
    ASSERT_EQ(3, leech.subCount);
    EXPECT_EQ(10, leech.lines[1].e1);
    EXPECT_EQ(10, leech.lines[2].e1);
    EXPECT_DOUBLE_EQ((line0.startT + line1.startT) / 2, leech.lines[1].startT);
    EXPECT_DOUBLE_EQ(line1.startT, leech.lines[2].startT);
    EXPECT_TRUE(Child<QWidget>(f, "Panel3")->isVisibleTo(&f));

    // The assertion also ends the loop should an insert be refused before the limit.
    while (leech.subCount < MaxSubMembranes)
      ASSERT_TRUE(FibreInsert(0));
    // The mouse-up works out again which menu entries are enabled, so it is repeated once the
    // limit is reached. The direct call after it shows that the command refuses by itself, not
    // only through the greyed entry.
    f.Button4MouseUp(0);
    EXPECT_FALSE(f.Duplicate2->isEnabled());
    EXPECT_FALSE(FibreInsert(0));
    EXPECT_EQ(MaxSubMembranes, leech.subCount);

    f.B1MouseUp(0);
    while (leech.nodeCount < MaxMembraneNodes)
      ASSERT_TRUE(FibreAddNode());
    f.B1MouseUp(0);
    EXPECT_FALSE(f.AddControl1->isEnabled());
    EXPECT_FALSE(FibreAddNode());

    // "Add" offers the kinds that are missing, and none once the layout is full.
    Membranes.membranes[2].kind = MembraneLuff;
    f.Add1Click();
    EXPECT_FALSE(f.Leech1->isEnabled());
    EXPECT_FALSE(f.Luff1->isEnabled());
    EXPECT_TRUE(f.Foot1->isEnabled());
    Membranes.membranes[2].kind = MembraneFoot;
    f.Add1Click();
    EXPECT_FALSE(f.Foot1->isEnabled());
    // Makes the foot kind missing again, so that its entry can now be disabled only by the full
    // layout and not by a foot already present.
    Membranes.membranes[2].kind = MembraneLuff;
    while (Membranes.count < MaxMembranes)
      NewMembrane(Membranes, "more", MembraneLeech);
    f.Add1Click();
    EXPECT_FALSE(f.Foot1->isEnabled());
    EXPECT_FALSE(FibreAddMembrane(MembraneFoot));
    f.B1MouseUp(0);
    EXPECT_FALSE(f.Duplicate1->isEnabled());
    f.SetModalResult(platform::mrCancel);
  }));
}

TEST_F(FibreWindowTest, DraggingAFixedStartUpOneFootLengthSetsItsFractionToOne) {
  EXPECT_FALSE(Run([](TfibreDia& f) {
    f.mems[1]->click(); // the luff alone
    FibreWindow.nodesVisible = true;
    MembraneRec& luff = Membranes.membranes[1];
    // Every luff line starts at the tack; the first line found there is picked.
    const IntPoint tack = Screen({0, 0});
    Mouse(f.Shape1, QEvent::MouseButtonPress, tack);
    // Asserted because the picked line serves as an index below.
    ASSERT_EQ(1, FibreWindow.pickMembrane);
    EXPECT_EQ(1, FibreWindow.pickNode);
    // Kept now, since the release clears the pick.
    const int32_t line = FibreWindow.pickLine;
    Mouse(f.Shape1, QEvent::MouseMove, Screen({0, 500}));
    Mouse(f.Shape1, QEvent::MouseMove, Screen({0, 1000}));
    Mouse(f.Shape1, QEvent::MouseButtonRelease, Screen({0, 1000}));
    EXPECT_EQ(-1, FibreWindow.pickMembrane);
    // The view's a11 is pixels per sail unit, and mouse positions are whole pixels, so the drag
    // can be no more exact than this. At a scale of 0.4, one pixel is 2.5 units or 0.0025 foot
    // lengths.
    const double pixel = 1 / FibreWindow.view.a11 / 1000; // one pixel in foot lengths
    EXPECT_NEAR(1, luff.lines[line].startT, pixel);
    EXPECT_NEAR(0, luff.lines[line].startOffset, pixel);
    Point2D start, end;
    MembraneLineEnds(luff.lines[line], start, end);
    EXPECT_NEAR(1000, start.y, 1 / FibreWindow.view.a11);
    f.SetModalResult(platform::mrCancel);
  }));
  EXPECT_EQ(0, Membranes.count);
}

TEST_F(FibreWindowTest, OkTwiceLeavesOneSetOfMarksAndCancelBringsADeletedMembraneBack) {
  // Four strips, each a quarter of the height, cover the whole sail: k = 1 runs from 0.25 to 0.5.
  for (int k = 0; k < 4; ++k)
    layouttest::StripPanel({6, 6, k * 0.25, (k + 1) * 0.25},
                           layouttest::Group(KindCrossCut, 0, k + 1))
        ->developed = 1;
  EXPECT_TRUE(Run([](TfibreDia& f) { f.OK->click(); }));
  const int once = FibreMarks();
  EXPECT_GT(once, 0);
  EXPECT_EQ(1, MembraneDocStatus.modified);
  EXPECT_TRUE(Run([](TfibreDia& f) {
    f.clip->click(); // the paths drawn cut into the panels
    f.OK->click();
  }));
  // An equal count shows that the second OK replaced the marks of the first instead of adding to
  // them, and that clipping the drawing leaves the marks alone.
  EXPECT_EQ(once, FibreMarks());

  EXPECT_FALSE(Run([](TfibreDia& f) {
    f.B1MouseUp(1);
    f.Remove1->trigger();
    EXPECT_EQ(2, Membranes.count);
    // With the luff gone the foot moves up to index 1, and the third button has nothing to show.
    EXPECT_FALSE(f.mems[2]->isVisibleTo(&f));
    f.SetModalResult(platform::mrCancel);
  }));
  ASSERT_EQ(3, Membranes.count);
  EXPECT_EQ("luff", Membranes.membranes[1].name);
}

TEST_F(FibreWindowTest, CancelAlsoPutsBackThePathAndStatusAnOpenChanged) {
  // A saved layout of one membrane, then the window on an unsaved one of three.
  NewMembraneLayout(false);
  Membranes.count = 1;
  const fs::path other = folder_ / "OTHER.MEM";
  ASSERT_TRUE(SaveMembraneFile(other.string()));
  NewMembraneLayout(false);
  // Set after the save and the new layout, so that this is the path the window opens on and cancel
  // must return.
  FibreLayoutPath.set((folder_ / "KEPT.MEM").string());
  EXPECT_FALSE(Run([&](TfibreDia& f) {
    FibreOpenChosen(other.string());
    EXPECT_EQ(1, Membranes.count);
    EXPECT_EQ(0, MembraneDocStatus.modified);
    EXPECT_EQ("OTHER.MEM", f.windowTitle().toStdString());
    // A name without the extension is refused and nothing is read.
    uitest::AnswerMessage("invalid extension : ");
    FibreOpenChosen((folder_ / "OTHER.TXT").string());
    EXPECT_EQ(1, Membranes.count);
    f.SetModalResult(platform::mrCancel);
  }));
  // Count, status and path all come from before the window opened, although the open inside it had
  // replaced the layout and cleared the modified flag.
  EXPECT_EQ(3, Membranes.count);
  EXPECT_EQ(1, MembraneDocStatus.modified);
  EXPECT_EQ(1, MembraneDocStatus.untitled);
  EXPECT_EQ((folder_ / "KEPT.MEM").string(), FibreLayoutPath.get());
}

TEST_F(FibreWindowTest, TheZoomBoxAndTheWheelZoomAboutWhatTheUserPoints) {
  EXPECT_FALSE(Run([](TfibreDia& f) {
    const double before = FibreWindow.view.a11;
    // The wheel keeps the sail point under the pointer where it is.
    const IntPoint pointer{200, 150};
    Point2D under, after;
    ScreenToWorld(&FibreWindow.view, pointer, under);
    FibreWheel(pointer, true);
    // One wheel step changes the scale by a factor of 1.05.
    EXPECT_NEAR(before * 1.05, FibreWindow.view.a11, 1e-12);
    ScreenToWorld(&FibreWindow.view, pointer, after);
    EXPECT_NEAR(under.x, after.x, 1e-6);
    EXPECT_NEAR(under.y, after.y, 1e-6);

    // A box a quarter of the window wide fills it: four times the scale.
    f.Zoom1->trigger();
    const IntRect r = FibreWindow.drawRect;
    // Whole-number division makes the box slightly narrower than a quarter: a width of 402 gives
    // 100 and a ratio near 4.02, which the tolerance of 0.05 allows for.
    const int w = (r.Right - r.Left) / 4;
    const double wheeled = FibreWindow.view.a11;
    Mouse(f.Shape1, QEvent::MouseButtonPress, {100, 100});
    Mouse(f.Shape1, QEvent::MouseMove, {100 + w, 100 + w});
    Mouse(f.Shape1, QEvent::MouseButtonRelease, {100 + w, 100 + w});
    // The zoom mode ends with the one box, so the next drag is not taken as another.
    EXPECT_EQ(0, FibreWindow.zoomMode);
    EXPECT_TRUE(FibreWindow.zoomedByHand);
    EXPECT_NEAR(4, FibreWindow.view.a11 / wheeled, 0.05);
    f.SetModalResult(platform::mrCancel);
  }));
}

TEST_F(FibreWindowTest, WithClipThePathsAreDrawnOnlyInsideThePanels) {
  // Neither colour is black, so the black pixels counted below are not background or lines in
  // these colours.
  BackColour.set(0xC0C0C0);
  LineColour.set(0xFFFFFF);
  // Panels over the lower half of the sail only.
  for (int k = 0; k < 4; ++k)
    layouttest::StripPanel({6, 6, k * 0.125, (k + 1) * 0.125},
                           layouttest::Group(KindCrossCut, 0, k + 1))
        ->developed = 1;
  EXPECT_FALSE(Run([](TfibreDia& f) {
    f.mems[2]->click(); // the foot membrane, bowed up into the upper half
    Membranes.membranes[2].lines[0].nodes[1].y = Membranes.membranes[2].lines[0].nodes[2].y = 0.8;
    // The panels end at v = 0.5, which on this sail is y = 500. Screen y grows downwards, so
    // smaller values lie above that edge; the three-pixel margin counts pixels right at it as
    // below.
    const int half = Screen({0, 500}).y;
    auto blackAboveAndBelow = [&](int& above, int& below) {
      f.Redraw();
      const platform::Canvas& c = f.Shape1->canvas;
      above = below = 0;
      for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
          if ((c.Pixel(x, y) & 0xFFFFFF) == 0) (y < half - 3 ? above : below)++;
    };
    int above = 0, below = 0;
    blackAboveAndBelow(above, below);
    // Without clipping the path must reach the upper half, or finding nothing there later would
    // prove nothing.
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    f.clip->click();
    blackAboveAndBelow(above, below);
    EXPECT_EQ(0, above);
    // Guards against a clip that simply removes the whole drawing.
    EXPECT_GT(below, 0);
    f.SetModalResult(platform::mrCancel);
  }));
}
