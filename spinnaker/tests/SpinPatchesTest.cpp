/*
 * Lays out the spinnaker in several layout codes and checks what its clew and head patches do
 * there: their direction and ply lines, the marks they leave on the panels, picking a corner, the
 * outline for the nest and the patches window. Lay builds the panels first, then the patch
 * records, and ties these with ConstrainPatches after setting the ply counts. GetPatch12 comes
 * before a test asks for a patch's direction or ply line, and MarkAllPatchPlies hangs marks on the
 * panels, where Marks collects them. Where the clew should act as the sail's does, the Sail
 * functions give the expected values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/patches/PatchForms.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchOutline.h"
#include "design/patches/PatchWindow.h"
#include "design/patches/Patches.h"
#include "layout/DesignPanel.h"
#include "layout/PanelLines.h"
#include "layout/tests/ScriptedDialogs.h"
#include "panels/Envelopes.h"
#include "platform/testing/ModalDriver.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinPatches.h"
#include "spinnaker/tests/CorvellSet.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"
#include "testing/FormControls.h"

namespace {

// A spinnaker laid out with a code, every layout dialog answered OK, with clew and head
// patches of one ply each (and a tack record with plies, which the spinnaker never uses).
class SpinPatches : public ::testing::Test {
protected:
  void SetUp() override {
    uitest::ResetModalDriver();
    Layout.settings[0].luffPosition = 0.3;
    percent_ = PercentDisplay.get();
  }
  void TearDown() override {
    FreePatches();
    FreeBSplineBasis();
    PercentDisplay.set(percent_);
    LayoutCodePref.set(code_);
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  void Lay(uint8_t code) {
    DisposeAllPanels();
    FreePanelGroups();
    ClearInterfaces();
    Layout.layoutCode = NoLayoutCode;
    sailtest::MessageLog log; // a roll too narrow is said, and answered
    BuildSpinLayout(code);
    ASSERT_EQ(code, Layout.layoutCode);
    // The records are made once and kept when a test lays out another code; they are rebuilt after
    // each layout and get one ply each again.
    if (!Patches.Exists()) NewPatches();
    RebuildPatches();
    for (PatchRec* rec : {Patches.Clew(), Patches.Head(), Patches.Tack()})
      rec->plyCount = 1;
    ConstrainPatches();
  }
  // The marks still belong to their panels, so the pointers hold only until the marks are deleted
  // or made again.
  static std::vector<PanelMark*> Marks() {
    std::vector<PanelMark*> marks;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      for (PanelMark* m = p->marks; m; m = m->next)
        marks.push_back(m);
    return marks;
  }

  spintest::CorvellSet corvell;
  spintest::ScriptedSpinDialogs spin;
  layouttest::ScriptedDialogs shared;

private:
  uint8_t percent_ = 0;
  int code_ = LayoutCodePref.get();
};

TEST_F(SpinPatches, TheHeadLiesFlatAboutTheXAxis) {
  Lay(15);
  PatchRec* head = Patches.Head();
  double c = 0, s = 0;
  uint8_t flag = 9;
  ASSERT_TRUE(GetPatch12(head, false));
  GetPatchDirection(head, c, s, flag);
  const Point3D d = Subtract3D(head->firstCorner3D, head->firstEndPoint.point);
  // The turn is about the x axis, so x is left out of the length. With d.y = -3 and d.z = 4 the
  // length is 5, the cosine 0.6 and the sine 0.8.
  const double l = std::hypot(d.y, d.z);
  EXPECT_EQ(0, flag);
  EXPECT_NEAR(-d.y / l, c, 1e-12);
  EXPECT_NEAR(d.z / l, s, 1e-12);
  EXPECT_GT(c, 0) << "down the centre line from the head";
  // No length to take a direction from: the start values, the head's flag.
  head->firstEndPoint.point = head->firstCorner3D;
  // Both values still hold the earlier direction, so the 1 and 0 of no turn have to be written
  // afresh.
  GetPatchDirection(head, c, s, flag);
  EXPECT_EQ(1.0, c);
  EXPECT_EQ(0.0, s);
  EXPECT_EQ(0, flag);
  // The clew turns about the vertical axis as the sail's does.
  PatchRec* clew = Patches.Clew();
  ASSERT_TRUE(GetPatch12(clew, false));
  GetPatchDirection(clew, c, s, flag);
  double sc = 0, ss = 0;
  uint8_t sflag = 0;
  SailGetPatchDirection(clew, sc, ss, sflag);
  EXPECT_EQ(1, flag);
  EXPECT_DOUBLE_EQ(sc, c);
  EXPECT_DOUBLE_EQ(ss, s);
}

TEST_F(SpinPatches, TheHeadsLastControlPointSitsAcrossFromTheCentreLine) {
  Lay(15);
  PatchRec* head = Patches.Head();
  ASSERT_TRUE(GetPatch12(head, true));
  PlyLine line;
  GetPlyLine(head, line, 1);
  ASSERT_EQ(3, line.count) << "one control point";
  // The control point lies six tenths of the way from the first end to the last, at 60 for ends at
  // 0 and 100, and level with the first end.
  EXPECT_NEAR(0.4 * line.p[0].x + 0.6 * line.p[2].x, line.p[1].x, 1e-9);
  EXPECT_DOUBLE_EQ(line.p[0].y, line.p[1].y);
  // The clew's line is the sail's.
  PatchRec* clew = Patches.Clew();
  ASSERT_TRUE(GetPatch12(clew, true));
  DataPointList x, y;
  SailGetPlyLines(clew, x, y, 1);
  GetPlyLine(clew, line, 1);
  EXPECT_DOUBLE_EQ(x.points[1].v, line.p[1].x);
  EXPECT_DOUBLE_EQ(y.points[1].v, line.p[1].y);
}

// Head lines cross both halves in the fan-cut and cross-cut layouts; the clew's run from the
// leech end but in codes 15 and 1, and are copied to the other half in 15, 12 and 1.
TEST_F(SpinPatches, MarkLinesByLayout) {
  // The three answers vary separately: in 16 and 17 the head crosses while the clew starts at the
  // leech and is not copied, and in 12 the clew is copied but the head stays on one half.
  struct Case {
    uint8_t code;
    bool headBoth, clewFromFoot, clewCopied;
  } cases[] = {
      {15, true, true, true}, {16, true, false, false}, {17, true, false, false},
      {1, true, true, true},  {12, false, false, true}, {3, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    Lay(c.code);
    std::vector<Point2D> points;
    FlatProjection view;
    bool both = false;
    ASSERT_TRUE(SpinPatchMarkLine(Patches.Head(), 1, points, view, both));
    EXPECT_EQ(c.headBoth, both);
    EXPECT_FALSE(view.axisFlag);
    if (c.headBoth) {
      ASSERT_EQ(41u, points.size()) << "21 ends mirrored, the centre end once";
      for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(-points[i].x, points[40 - i].x, 1e-9);
        EXPECT_NEAR(points[i].y, points[40 - i].y, 1e-9);
      }
      EXPECT_NEAR(0, points[20].x, 1e-6) << "on the centre line";
      EXPECT_GT(points[0].x, 0) << "from the leech end of the modelled half";
    } else {
      EXPECT_EQ(50u, points.size());
    }
    PatchRec* clew = Patches.Clew();
    ASSERT_TRUE(SpinPatchMarkLine(clew, 1, points, view, both));
    ASSERT_EQ(50u, points.size());
    const Point2D& foot = clew->firstEnd;
    const Point2D& leech = clew->secondEnd;
    const Point2D& start = c.clewFromFoot ? foot : leech;
    EXPECT_NEAR(start.x, points.front().x, 1e-9);
    EXPECT_NEAR(start.y, points.front().y, 1e-9);

    MarkAllPatchPlies();
    int copied = 0, headLeft = 0;
    for (const PanelMark* m : Marks()) {
      EXPECT_TRUE(m->kind == 10 || m->kind == 11);
      // A word1 of 1 tells a copy made for the other half. The head's own marks there have 0, and
      // the 10 units of margin keep marks close to the centre line from counting.
      copied += m->word1 == 1;
      headLeft += m->word1 == 0 && m->point.x < -10;
    }
    EXPECT_EQ(c.clewCopied, copied > 0);
    // Only full-width panels lie under the head's line on the other half.
    if (c.code == 1 || c.code == 17) {
      EXPECT_GT(headLeft, 0);
    }
    // Codes 15 and 16 fall in neither branch: the head's line crosses over there, but no marks are
    // demanded on the left.
    if (!c.headBoth) {
      EXPECT_EQ(0, headLeft);
    }
  }
}

TEST_F(SpinPatches, ATackRecordMarksNothing) {
  Lay(1);
  Patches.Clew()->plyCount = Patches.Head()->plyCount = 0;
  Patches.Tack()->plyCount = 3;
  MarkAllPatchPlies();
  EXPECT_TRUE(Marks().empty());
}

TEST_F(SpinPatches, MirroredMarksAreCopiesOnTheOtherHalf) {
  Lay(12); // radial head panels above cross-cut ones
  DeletePanelMarks(AllMarkKinds);
  Panel3D* cross = nullptr;
  Panel3D* radial = nullptr;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (p->kind == KindCrossCut && !cross) cross = p;
    if (p->kind == KindRadialHead && !radial) radial = p;
  }
  ASSERT_TRUE(cross && radial);
  AddPanelMark(cross, 10, {100, 200, 30}, 0, 0, 5, 0, 0, 0, 0xFF, {40, 7});
  AddPanelMark(cross, 11, {150, 210, 31}, 0, 0, 5, 0, 0, 0, 0xFF, {90, 8});
  AddPanelMark(radial, 10, {50, 3000, 0}, 0, 0, 0, 0, 0, 0, 0, {1, 2});
  MirrorPanelMarks();
  // The copy is measured from the other end of the flat row: in a panel 1000 wide a mark at 40 has
  // its copy at 960.
  const double width = TopPt(cross, cross->topLast).flat.x - TopPt(cross, cross->topFirst).flat.x;
  std::vector<PanelMark> list;
  for (PanelMark* m = cross->marks; m; m = m->next)
    list.push_back(*m);
  ASSERT_EQ(4u, list.size());
  // The copies come after both originals and in the same order, so mark i pairs with i + 2.
  for (int i = 0; i < 2; ++i) {
    const PanelMark& a = list[i];
    const PanelMark& b = list[i + 2];
    EXPECT_EQ(0, a.word1);
    EXPECT_EQ(1, b.word1);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.word2, b.word2);
    EXPECT_EQ(-a.point.x, b.point.x);
    EXPECT_EQ(a.point.y, b.point.y);
    EXPECT_NEAR(width - a.flat.x, b.flat.x, 1e-9);
    EXPECT_EQ(a.flat.y, b.flat.y);
  }
  EXPECT_EQ(nullptr, radial->marks->next) << "only cross-cut and fan panels";
}

TEST_F(SpinPatches, ACornerIsPickedByItsHeightOnEitherHalf) {
  Lay(15);
  ViewRec view;
  view.originX = 300;
  view.originY = 500;
  view.a11 = view.a22 = 0.05;
  IntPoint clew, head;
  const Point3D& c = Patches.Clew()->firstCorner3D;
  const Point3D& h = Patches.Head()->firstCorner3D;
  WorldToScreen(&view, {c.x, c.y}, clew);
  WorldToScreen(&view, {h.x, h.y}, head);
  // Only the height counts: a click 250 pixels to the side still finds the clew, one 100 pixels
  // off in height does not. The mirrored clew lies at 600 - x, as the origin is at 300.
  struct Case {
    IntPoint at;
    int corner;
  } cases[] = {
      {{clew.x, clew.y}, ClewCorner},
      {{2 * static_cast<int>(view.originX) - clew.x, clew.y + 3}, ClewCorner}, // the mirrored clew
      {{clew.x - 250, clew.y - 5}, ClewCorner},
      {{head.x + 40, head.y + 2}, HeadCorner},
      {{clew.x, clew.y - 100}, NoPatchCorner}, // 100 pixels is out of reach
      {{(clew.x + head.x) / 2, (clew.y + head.y) / 2}, NoPatchCorner},
  };
  for (const Case& k : cases)
    EXPECT_EQ(k.corner, FindPatchCorner(&view, k.at)) << k.at.x << "," << k.at.y;
}

TEST_F(SpinPatches, TheHeadReachesEquallyFarDownBothEdges) {
  Lay(15);
  PatchRec* head = Patches.Head();
  PatchRec* clew = Patches.Clew();
  // The control count, orientation and curve are set to values the head may not keep, so the
  // checks at the end show that the constraint replaced them.
  head->firstSize = 0.08;
  head->controlCount = 3;
  head->orientation = OrientOther;
  head->curved = 0;
  const double lu = Layout.luffCurve.points.points[Layout.luffCurve.points.count - 1].length;
  const double le = Layout.leechCurve.points.points[Layout.leechCurve.points.count - 1].length;
  // Of the four orientations given, the clew keeps only OrientOther; the rest become the leech's,
  // which leaves the two choices the window offers.
  for (uint8_t given : {OrientLuff, OrientHeadClew, OrientLeech, OrientOther}) {
    clew->orientation = given;
    ConstrainPatches();
    EXPECT_EQ(given == OrientOther ? OrientOther : OrientLeech, clew->orientation);
  }
  // The sizes are fractions of their edges, so an equal reach needs the ratio of the lengths: with
  // edges of 10 and 8, 0.08 becomes 0.1.
  EXPECT_NEAR(0.08 * lu / le, head->secondSize, 1e-12);
  EXPECT_EQ(1, head->controlCount);
  EXPECT_EQ(OrientLuff, head->orientation);
  EXPECT_EQ(1, head->curved);
}

// The head's outline for the nest: symmetric about the centre line, closed through it.
TEST_F(SpinPatches, TheHeadPlysOutlineIsSymmetric) {
  Lay(15);
  PlyOutline o;
  double c = 0, s = 0;
  ASSERT_TRUE(BuildPlyOutline(Patches.Head(), 1, o, c, s));
  ASSERT_EQ(o.firstSide.size(), o.secondSide.size());
  for (size_t i = 0; i < o.firstSide.size(); ++i) {
    // Each side's x is measured from its own first point, so the sides may start apart; y is
    // compared as it stands.
    EXPECT_NEAR(o.firstSide[i].x - o.firstSide[0].x, -(o.secondSide[i].x - o.secondSide[0].x),
                1e-9);
    EXPECT_NEAR(o.firstSide[i].y, o.secondSide[i].y, 1e-9);
  }
  ASSERT_EQ(3u, o.boundary.size());
  EXPECT_NEAR(o.firstSide.back().x, o.boundary.front().x, 1e-9);
  EXPECT_NEAR(o.secondSide.back().x, o.boundary.back().x, 1e-9);
  const Polyline2D closed = ClosedOutline(o);
  EXPECT_GT(closed.size(), 8u);
  // Cut down the centre line along the cloth (the head's orientation is the luff's).
  EXPECT_NEAR(1, std::hypot(c, s), 1e-9);
}

TEST_F(SpinPatches, ThePatchesWindowOffersClewAndHeadOnly) {
  Lay(15);
  Patches.currentCorner = TackCorner;
  // The size is a fraction of the half foot that is modelled, so 0.2 of it shows as 10% of the
  // whole foot, and typing 15 gives 0.3.
  Patches.Clew()->firstSize = 0.2;
  PercentDisplay.set(1);
  // Queued here and run once RunPatchDia opens the window below, so the settings above and the
  // copy of the tack are in place first.
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatchDia&>(form);
    EXPECT_EQ("Clew Patches :", f.LabelPatch->text().toStdString()) << "not the tack";
    ASSERT_EQ(2, f.Orientate->count());
    EXPECT_EQ("leech", f.Orientate->itemText(0).toStdString());
    EXPECT_EQ("other", f.Orientate->itemText(1).toStdString());
    EXPECT_EQ("10%", f.EditFoot->text().toStdString()) << "a percentage of the whole foot";
    testsupport::Type(f.EditFoot, "15");
    f.Ok->click(); // takes the edit
    EXPECT_NEAR(0.3, Patches.Clew()->firstSize, 1e-9);
    // Setting the index from code does not send Qt's activated signal, which only a user's choice
    // does, so the test emits it.
    f.Orientate->setCurrentIndex(1);
    emit f.Orientate->activated(1);
    EXPECT_EQ(OrientOther, Patches.Clew()->orientation);
    f.Orientate->setCurrentIndex(0);
    emit f.Orientate->activated(0);
    EXPECT_EQ(OrientLeech, Patches.Clew()->orientation);
    // The head: its first length is a radius; what follows from it is not offered.
    const Point3D& h = Patches.Head()->firstCorner3D;
    IntPoint at;
    WorldToScreen(&PatchWindow.sketchView, {h.x, h.y}, at);
    f.Shape2MouseDown(at.x, at.y);
    EXPECT_EQ(Patches.Head(), PatchWindow.current);
    EXPECT_EQ("Head Patches :", f.LabelPatch->text().toStdString());
    EXPECT_EQ("radius", f.LabelFoot->text().toStdString());
    EXPECT_TRUE(f.EditFoot->isVisibleTo(&f));
    for (QWidget* w : {static_cast<QWidget*>(f.EditLeech), static_cast<QWidget*>(f.CheckCurved),
                       static_cast<QWidget*>(f.Orientate), static_cast<QWidget*>(f.Control)})
      EXPECT_FALSE(w->isVisibleTo(&f)) << w->objectName().toStdString();
    f.Ok->click();
  });
  const PatchRec tack = *Patches.Tack();
  EXPECT_TRUE(RunPatchDia());
  EXPECT_EQ(tack.plyCount, Patches.Tack()->plyCount);
  EXPECT_EQ(tack.firstSize, Patches.Tack()->firstSize);
  EXPECT_FALSE(Marks().empty()) << "the clew and head marked again";
}

// Cancel puts the records back and the panels show the marks of what they hold, tied again.
TEST_F(SpinPatches, CancelMarksThePutBackRecordsAgain) {
  Lay(1);
  Patches.Clew()->plyCount = 0;
  Patches.Head()->plyCount = 2;
  Patches.Head()->secondSize = 0.5; // untied
  uitest::Answer([](platform::Form& form) {
    auto& f = dynamic_cast<TPatchDia&>(form);
    // The choice goes into the current record at once, so Cancel has something to undo.
    f.PatchNumber->setCurrentIndex(3);
    emit f.PatchNumber->activated(3);
    EXPECT_EQ(3, PatchWindow.current->plyCount);
    f.Cancel->click();
  });
  EXPECT_FALSE(RunPatchDia());
  EXPECT_EQ(0, Patches.Clew()->plyCount);
  EXPECT_EQ(2, Patches.Head()->plyCount);
  const double lu = Layout.luffCurve.points.points[Layout.luffCurve.points.count - 1].length;
  const double le = Layout.leechCurve.points.points[Layout.leechCurve.points.count - 1].length;
  // The put-back 0.5 is not kept: cancelling ties the second size to the first again.
  EXPECT_NEAR(Patches.Head()->firstSize * lu / le, Patches.Head()->secondSize, 1e-12);
  const size_t shown = Marks().size();
  ASSERT_GT(shown, 0u);
  // Marking replaces the marks that are there, so the count stays the same instead of doubling.
  MarkAllPatchPlies();
  EXPECT_EQ(shown, Marks().size()) << "the marks of the records as they are";
}

} // namespace
