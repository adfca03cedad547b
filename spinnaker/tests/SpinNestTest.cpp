/*
 * Lays out a spinnaker with scripted dialogs, turns its design panels and patch plies into the
 * nest list, and checks which of them appear a second time as a mirror image. The fixture points
 * the NewNestPanel hook at a function that records the design panels' allowances, through a global
 * pointer, before it makes a nest panel. Lay has to run first, since it builds the panels and
 * empties that record; MakeNestList then fills NestList, which Nest copies in list order. The last
 * tests reuse the fixture for the colours dialog, where a position left of the centre line acts on
 * the panel it mirrors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Globals.h"
#include "core/Panel2D.h"
#include "core/View.h"
#include "core/maths.h"
#include "design/ColourDia.h"
#include "design/patches/Patches.h"
#include "layout/DesignPanel.h"
#include "layout/PanelsToNest.h"
#include "layout/tests/ScriptedDialogs.h"
#include "panels/Envelopes.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinNest.h"
#include "spinnaker/tests/CorvellSet.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"

namespace {

// What every design panel's top-row and luff-side allowances are each time a nest panel is
// made; the nth nest panel can be refused.
struct NestPanelWatch {
  // One entry for each nest panel made, in call order. An entry holds two values per design panel,
  // so the panel at place k in the list, from zero, has its top allowance at 2k and its left one
  // at 2k + 1.
  std::vector<std::vector<double>> seen;
  // Counted from zero; at -1 no call is refused, since the size it is compared with is never
  // negative.
  int refuse = -1;
};
NestPanelWatch* Watch = nullptr;

std::vector<double> Allowances() {
  std::vector<double> a;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    a.push_back(p->allowances[AllowTopOuter]);
    a.push_back(p->allowances[AllowLeftOuter]);
  }
  return a;
}

Panel2D* WatchedNewPanel() {
  if (Watch) {
    // The test comes before the record, so a refused call leaves the size as it is and every later
    // call is refused too.
    if (static_cast<int>(Watch->seen.size()) == Watch->refuse) return nullptr;
    Watch->seen.push_back(Allowances());
  }
  return NewPanel2D();
}

std::vector<Panel2D*> Nest() {
  std::vector<Panel2D*> list;
  for (Panel2D* n = NestList; n; n = n->next)
    list.push_back(n);
  return list;
}

// Twice the signed area of a nest panel's outline as it lies on the sheet: its sign is the
// panel's hand.
double SheetTurn(const Panel2D* n) {
  std::vector<Point2D> pts;
  for (const Curve* c = n->firstCurve; c; c = c->next) {
    if (c->isOutline != 1) continue;
    Point2D s, e, normal;
    GetCurveEnds(c, s, e, normal);
    // The curve's ends serve only as the frame its points are converted in; they are not added
    // themselves, and a curve without a point array adds nothing.
    if (const PointArrayHeader* a = CurvePoints(c))
      for (int i = 0; i < a->count; ++i) {
        Point2D q = UVToPoint2D(a->points[i], s, e, normal);
        PanelPointToSheet(n, q);
        pts.push_back(q);
      }
  }
  double twice = 0;
  // The remainder joins the last point to the first and closes the outline. A unit square taken as
  // (0,0), (1,0), (1,1), (0,1) gives 2, and the same corners in reverse order give -2.
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point2D& a = pts[i];
    const Point2D& b = pts[(i + 1) % pts.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice;
}

// The copy lies on the sheet as the original's mirror image: the same outline the other way
// round.
void ExpectMirrorImage(const Panel2D* original, const Panel2D* copy) {
  const double a = SheetTurn(original), b = SheetTurn(copy);
  // An outline without area has no hand, and zero would equal its own negative below. Turning or
  // shifting a panel keeps the sign, so only a mirroring can reverse it.
  EXPECT_GT(std::fabs(a), 1);
  EXPECT_NEAR(-a, b, 1e-6 * std::fabs(a));
}

class SpinNest : public ::testing::Test {
protected:
  void SetUp() override {
    Layout.settings[0].luffPosition = 0.3;
    NewNestPanel = WatchedNewPanel;
    Watch = &watch;
  }
  void TearDown() override {
    Watch = nullptr;
    NewNestPanel = NewPanel2D;
    KillPanelList(NestList);
    FreePatches();
    FreeBSplineBasis();
    SeamsOnBothSidesOption.set(bothSides_);
    LayoutCodePref.set(code_);
  }
  // Clears the last layout first, so a test can call it once per code. Resetting the code means
  // the assertion holds only if BuildSpinLayout sets it, and the record is emptied last so that it
  // starts with the next MakeNestList.
  void Lay(uint8_t code) {
    DisposeAllPanels();
    FreePanelGroups();
    ClearInterfaces();
    Layout.layoutCode = NoLayoutCode;
    sailtest::MessageLog log;
    BuildSpinLayout(code);
    ASSERT_EQ(code, Layout.layoutCode);
    watch = NestPanelWatch{};
  }

  NestPanelWatch watch;
  spintest::CorvellSet corvell;
  spintest::ScriptedSpinDialogs spin;
  layouttest::ScriptedDialogs shared;

private:
  int bothSides_ = SeamsOnBothSidesOption.get();
  int code_ = LayoutCodePref.get();
};

TEST(SpinNestCopies, WhichAllowanceAMirroredCopyLeavesOut) {
  struct Case {
    uint8_t kind, subtype;
    bool copied;
    int allowance;
  } cases[] = {
      {KindCrossCut, 0, false, -1},
      {KindTwist, 0, false, -1},
      {KindRadialHead, 0, true, AllowTopOuter},
      {KindVertical, 1, true, AllowTopOuter},
      {KindRadialClew, 3, true, AllowLeftOuter},
      {KindRadialClew, 1, true, -1},
      {KindFanCut, 0, true, AllowLeftOuter},
      {KindRadialTack, 0, false, -1},
  };
  for (const Case& c : cases) {
    Panel3D p;
    p.kind = c.kind;
    p.subtype = c.subtype;
    // A value the function is not expected to give: the rows that are not copied want -1, so it
    // must write the allowance even when it returns false.
    int allowance = 99;
    EXPECT_EQ(c.copied, MirroredCopyAllowance(&p, allowance)) << int(c.kind);
    EXPECT_EQ(c.allowance, allowance) << int(c.kind) << "/" << int(c.subtype);
  }
}

// Cross-cut panels are laid full width and nested once; a half panel is nested again as its
// mirror image, turned half round: its outline runs the other way round on the sheet.
TEST_F(SpinNest, HalfPanelsReachTheNestTwice) {
  for (uint8_t code : {uint8_t(1), uint8_t(15), uint8_t(7)}) {
    SCOPED_TRACE(int(code));
    Lay(code);
    MakeNestList(false, false, 0);
    const std::vector<Panel2D*> nest = Nest();
    size_t i = 0;
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      ASSERT_LT(i, nest.size());
      EXPECT_EQ(p->number, nest[i]->panelNumber);
      EXPECT_EQ(0, nest[i]->mirrorX + nest[i]->mirrorY);
      EXPECT_EQ(0, nest[i]->rotation);
      ++i;
      int allowance = 0;
      if (!MirroredCopyAllowance(p, allowance)) continue;
      ASSERT_LT(i, nest.size());
      EXPECT_EQ(p->number, nest[i]->panelNumber);
      EXPECT_EQ(180, nest[i]->rotation);
      ExpectMirrorImage(nest[i - 1], nest[i]);
      ++i;
    }
    EXPECT_EQ(nest.size(), i);
    EXPECT_EQ(nest.size(), watch.seen.size());
  }
}

// With seams on one side only the copy leaves out the allowance of the seam the halves
// share; the design panels keep theirs, and have them back after.
TEST_F(SpinNest, TheSharedSeamsAllowanceOnceWhenSeamsLieOnOneSide) {
  for (uint8_t code : {uint8_t(15), uint8_t(7), uint8_t(3)})
    for (bool bothSides : {false, true}) {
      SCOPED_TRACE(testing::Message() << int(code) << (bothSides ? " both sides" : " one side"));
      Lay(code);
      SeamsOnBothSidesOption.set(bothSides ? 1 : 0);
      const std::vector<double> before = Allowances();
      MakeNestList(false, false, 0);
      EXPECT_EQ(before, Allowances());
      // What each conversion saw: the design as it is, but for the copy's shared seam.
      size_t call = 0, index = 0;
      // Counts the copies whose left-out allowance was above zero; setting a zero to zero would
      // prove nothing.
      int dropped = 0;
      for (const Panel3D* p = PanelLayout.panels; p; p = p->next, index += 2) {
        ASSERT_LT(call, watch.seen.size());
        EXPECT_EQ(before, watch.seen[call++]);
        int allowance = -1;
        if (!MirroredCopyAllowance(p, allowance)) continue;
        // The rest of the design has to be unchanged at this call, so an allowance dropped for an
        // earlier copy must be back by now.
        std::vector<double> copy = before;
        if (!bothSides && allowance >= 0) {
          copy[index + (allowance == AllowTopOuter ? 0 : 1)] = 0;
          dropped += before[index + (allowance == AllowTopOuter ? 0 : 1)] > 0;
        }
        ASSERT_LT(call, watch.seen.size());
        EXPECT_EQ(copy, watch.seen[call++]);
      }
      EXPECT_EQ(watch.seen.size(), call);
      if (!bothSides) {
        EXPECT_GT(dropped, 0) << "some copy left an allowance out";
      }
    }
}

TEST_F(SpinNest, ANestPanelThatCannotBeMadeFreesTheNestAndKeepsTheAllowances) {
  Lay(15);
  SeamsOnBothSidesOption.set(0);
  const std::vector<double> before = Allowances();
  for (int refused : {1, 0, 5}) { // the first copy, the first panel, a later copy
    SCOPED_TRACE(refused);
    // Each round needs an empty record: the first leaves one entry in it, and a refusal at 0 would
    // then never match the size.
    watch = NestPanelWatch{};
    watch.refuse = refused;
    sailtest::MessageLog log;
    MakeNestList(false, false, 0);
    EXPECT_EQ(nullptr, NestList);
    ASSERT_EQ(1u, log.texts().size());
    EXPECT_EQ("Memory low : Try selecting \"Erase 3D Panels\"", log.texts()[0]);
    EXPECT_EQ(before, Allowances());
  }
}

// The clew's plies for both clews, the head's once, the tack's never.
TEST_F(SpinNest, PatchPliesForBothClewsAndTheHead) {
  Lay(15);
  NewPatches();
  RebuildPatches();
  Patches.Clew()->plyCount = 2;
  Patches.Head()->plyCount = 1;
  Patches.Tack()->plyCount = 3;
  ConstrainPatches();
  MakeNestList(false, true, 0);
  std::vector<Panel2D*> clew, head;
  for (Panel2D* n : Nest()) {
    if (!n->name) continue;
    EXPECT_NE("t", *n->name);
    if (*n->name == "c") clew.push_back(n);
    if (*n->name == "h") head.push_back(n);
  }
  // Two plies for each of two clews: plies 1 and 2 as they are, then the mirrored 1 and 2, so a
  // copy lies two places after its original.
  ASSERT_EQ(4u, clew.size());
  ASSERT_EQ(1u, head.size());
  for (size_t i = 0; i < 4; ++i) {
    const bool mirrored = i >= 2;
    EXPECT_EQ(mirrored ? 180 : 0, clew[i]->rotation) << i;
    if (mirrored) ExpectMirrorImage(clew[i - 2], clew[i]);
    EXPECT_EQ(i % 2 + 1, clew[i]->panelNumber);
    EXPECT_NE(nullptr, clew[i]->firstCurve);
  }
  EXPECT_EQ(0, head[0]->mirrorX);
  EXPECT_NE(nullptr, head[0]->firstCurve);
}

// The colours picture shows both halves: the left one is the mirror image of the modelled
// half, right of the centre line.
class SpinColours : public SpinNest {
protected:
  void SetUp() override {
    SpinNest::SetUp();
    Lay(15);
    saved_ = ColourDia;
    ColourDia.view = ViewRec{};
    ColourDia.view.originX = 400;
    ColourDia.view.originY = 400;
    ColourDia.view.a11 = ColourDia.view.a22 = 0.04;
    ColourDia.patternMode = false;
    ColourDia.undo.clear();
    uint32_t colour = 0;
    Routine(ColourReset, IntPoint{}, colour);
    Routine(ColourBuildPolygons, IntPoint{}, colour);
  }
  void TearDown() override {
    uint32_t colour = 0;
    Routine(ColourDropPolygons, IntPoint{}, colour);
    ColourDia = saved_;
    SpinNest::TearDown();
  }
  // A point inside the panel on the modelled half.
  static IntPoint Inside(const Panel3D* p) {
    // The middle entry of each row, 4 for a row from 1 to 7; the point is halfway between the two
    // in space and is then projected to the screen.
    const int i = (p->topFirst + p->topLast) / 2, j = (p->bottomFirst + p->bottomLast) / 2;
    const Point3D& a = TopPt(p, i).surface.point;
    const Point3D& b = BottomPt(p, j).surface.point;
    IntPoint s;
    WorldToScreen3D(&ColourDia.view, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, s);
    return s;
  }
  // Counts from zero and only over fan-cut panels, because the decrement runs after the kind has
  // matched: Fan(2) is the third. With too few of them the result is null.
  static Panel3D* Fan(int n) {
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      if (p->kind == KindFanCut && --n < 0) return p;
    return nullptr;
  }

private:
  ColourDiaState saved_;
};

TEST_F(SpinColours, AClickOnTheLeftHalfPaintsThePanelItMirrors) {
  const int cx = CentreLineX();
  EXPECT_EQ(400, cx);
  Panel3D* p = Fan(2);
  ASSERT_NE(nullptr, p);
  const IntPoint at = Inside(p);
  ASSERT_GT(at.x, cx);
  uint32_t colour = 0x123456;
  Routine(ColourPaintAt, {2 * cx - at.x, at.y}, colour);
  for (const Panel3D* q = PanelLayout.panels; q; q = q->next)
    EXPECT_EQ(q == p, q->savedColour == 0x123456u) << q->number;
  uint32_t picked = 0;
  Routine(ColourPick, {2 * cx - at.x, at.y}, picked);
  EXPECT_EQ(0x123456u, picked);
}

TEST_F(SpinColours, ABoxStartedOnTheLeftHalfStopsAtTheCentreLine) {
  const int cx = CentreLineX();
  Panel3D* p = Fan(2);
  ASSERT_NE(nullptr, p);
  const IntPoint at = Inside(p);
  ColourDia.currentColour = 0x00FF00;
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "from the left" : "from the right");
    ColourDia.anchor = left ? IntPoint{2 * cx - at.x, at.y} : at;
    ColourDia.dragState = ColourDragPressed;
    // The mouse goes 300 pixels past the line on the other side from the anchor, yet the box
    // corner has to stay on the line.
    ColourDiaShape1MouseMove({left ? cx + 300 : cx - 300, at.y + 2});
    EXPECT_EQ(cx, ColourDia.boxPoint.x);
    EXPECT_EQ(ColourDragBox, ColourDia.dragState);
    EXPECT_EQ(0x00FF00u, p->savedColour);
    // Cleared so that the second round has to paint the panel itself.
    p->savedColour = 0;
  }
}

} // namespace
