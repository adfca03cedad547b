/*
 * Checks the operations that change the panels of a nest: selecting, grouping, colouring,
 * deleting, duplicating, flipping, rotating and keeping them on the fabric. A test builds
 * rectangles into the global NestList, calls a routine on one panel or on the selection, and reads
 * the flags, orders, boxes and origins back from the panels. Dialogs are answered by handlers
 * queued before the call that opens them. The fixture resets the shared globals around every test.
 * Where a test changes seams by hand, it calls UpdatePanelEnvelopes before the routine that
 * depends on the envelopes.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/MessagesForms.h"
#include "core/Polygons.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

namespace {

constexpr double W = 1000;

class NestListTest : public ::testing::Test {
protected:
  void SetUp() override {
    FabricWidth.set(W);
    // With no gap and no seams, the envelope of a rectangle coincides with its box, so expected
    // values can be read straight off the coordinates.
    PanelGap.set(0);
    NestList = nullptr;
  }
  void TearDown() override {
    KillPanelList(NestList);
    // Tests check the modified status and NestChanged after a change, so a value left over from an
    // earlier test would let them pass wrongly.
    ClearDocStatus(NestDocStatus);
    NestChanged = false;
    NestBackgroundColour = 0x808000;
    NestView = ViewRec{};
    NestDirtyRect = EmptyRect;
    NestFitMode = false;
    NestSquashFactor = 1;
    FreeBSplineBasis();
  }

  // A w x h rectangle with its own (0, 0) at (x, y), in the nest, envelopes built.
  static Panel2D* Rect(double x, double y, double w, double h, int32_t group = 0) {
    // New panels go to the end of the list but take drawing order 1 and push the others back, so
    // the two orders run opposite ways: after a, b and c, the drawing orders are 3, 2 and 1. Group
    // 0 means ungrouped.
    Panel2D* p = testsupport::RectanglePanel(x, y, w, h);
    p->group = group;
    return testsupport::AddToNest(p);
  }

  // The result is in list order, whatever the order of selecting, and the expected vectors have to
  // be written that way.
  static std::vector<Panel2D*> Selected() {
    std::vector<Panel2D*> out;
    for (Panel2D* p = NestList; p; p = p->next)
      if (p->selected) out.push_back(p);
    return out;
  }
};

// Compares with a small tolerance, because boxes of rotated panels come out of sines and cosines.
void ExpectBox(const RealRect& b, double x0, double y0, double x1, double y1) {
  EXPECT_NEAR(x0, b.xMin, 1e-6);
  EXPECT_NEAR(y0, b.yMin, 1e-6);
  EXPECT_NEAR(x1, b.xMax, 1e-6);
  EXPECT_NEAR(y1, b.yMax, 1e-6);
}

// ---------------------------------------------------------------------------------------
// Selection

TEST_F(NestListTest, SelectionRoutinesSetExactlyTheFlagsAsked) {
  Panel2D* a = Rect(0, 0, 100, 50);
  Panel2D* b = Rect(200, 0, 100, 50);
  Panel2D* c = Rect(400, 0, 100, 50);
  Panel2D* first = nullptr;
  // Without a selection the routine returns false and leaves null in its argument.
  EXPECT_FALSE(FirstSelectedPanel(first));
  EXPECT_EQ(nullptr, first);

  SelectAllPanels(true);
  EXPECT_EQ(3, CountSelectedPanels());
  // With b the one panel left out, inverting must leave b alone selected.
  b->selected = 0;
  InvertPanelSelection();
  EXPECT_EQ(std::vector<Panel2D*>{b}, Selected());
  ASSERT_TRUE(FirstSelectedPanel(first));
  EXPECT_EQ(b, first);

  // Same colour and style as the first selected panel, and only those.
  a->colour = c->colour = 0x0000FF;
  b->colour = 0x0000FF;
  // c shares the colour but not the style, so it must stay out; a matches b in both and is taken
  // in although it comes earlier in the list.
  c->fillStyle = 6;
  a->selected = 0;
  SelectSameColourAndStyle();
  EXPECT_EQ((std::vector<Panel2D*>{a, b}), Selected());
  SetSelectedPanelsStyle(7);
  EXPECT_EQ(7, a->fillStyle);
  EXPECT_EQ(7, b->fillStyle);
  EXPECT_EQ(6, c->fillStyle);

  SelectAllPanels(false);
  SelectSameColourAndStyle(); // nothing selected: nothing to match
  EXPECT_EQ(0, CountSelectedPanels());
}

TEST_F(NestListTest, SelectPanelGroupActsOnTheWholeGroupAndBringsItToTheFront) {
  Panel2D* a = Rect(0, 0, 100, 50, 3);
  Panel2D* b = Rect(200, 0, 100, 50, 3);
  Panel2D* c = Rect(400, 0, 100, 50);
  ASSERT_EQ(1, c->drawingOrder);

  // The second argument is 1 to select, 2 to toggle and 0 to deselect. The group moves to the
  // front with its inner order kept: b and a go from 2 and 3 to 1 and 2, and c drops from 1 to 3.
  SelectPanelGroup(b, 1);
  EXPECT_EQ((std::vector<Panel2D*>{a, b}), Selected());
  EXPECT_EQ(1, b->drawingOrder);
  EXPECT_EQ(2, a->drawingOrder);
  EXPECT_EQ(3, c->drawingOrder);

  a->selected = 0;
  // Each member flips its own flag, so a group with one panel selected swaps which one it is,
  // instead of ending up all on or all off.
  SelectPanelGroup(a, 2); // toggle
  EXPECT_EQ(1, a->selected);
  EXPECT_EQ(0, b->selected);
  SelectPanelGroup(c, 2);
  SelectPanelGroup(a, 0);
  EXPECT_EQ(std::vector<Panel2D*>{c}, Selected());
}

TEST_F(NestListTest, SelectNeighbourPanelWalksAlongTheFabricByGroupsAndWraps) {
  // List order differs from the order along the fabric on purpose.
  Panel2D* b = Rect(100, 0, 50, 50);
  Panel2D* c = Rect(200, 0, 50, 50);
  Panel2D* a = Rect(0, 0, 50, 50);
  Panel2D* d = Rect(300, 0, 50, 50, 5);
  Panel2D* e = Rect(320, 100, 50, 50, 5);
  // Level with b, placed later by compaction.
  Panel2D* f = Rect(100, 200, 50, 50);
  // b and f start at the same x, so compactOrder decides between them: b comes before f.
  b->compactOrder = 1;
  f->compactOrder = 2;

  struct Case {
    Panel2D* from;
    bool forward;
    std::vector<Panel2D*> selected;
  };
  // Going forward the walk is a, b, f, c, then d and e together, then a again. Starting from e
  // skips d, which is in the same group. Backward, c leads to b rather than f, and from a the
  // selection stays on a.
  const Case cases[] = {
      {nullptr, true, {a}}, {a, true, {b}},  {b, true, {f}},  {f, true, {c}},  {c, true, {d, e}},
      {e, true, {a}},       {e, false, {c}}, {c, false, {b}}, {a, false, {a}},
  };
  for (const Case& k : cases) {
    SelectNeighbourPanel(k.from, k.forward);
    EXPECT_EQ(k.selected, Selected())
        << "from x " << (k.from ? k.from->box.xMin : -1) << (k.forward ? " forward" : " backward");
  }
}

// ---------------------------------------------------------------------------------------
// Groups and colours

TEST_F(NestListTest, FreeGroupNumbersLookOnlyAtTheKindOfPanelsAsked) {
  Panel2D* a = Rect(0, 0, 10, 10, 1);
  Rect(20, 0, 10, 10, 2);
  Panel2D* c = Rect(40, 0, 10, 10, 4);
  int32_t n = 0;
  // The first argument picks whose groups count as taken. With 2 all panels count, and 1, 2 and 4
  // leave 3 free.
  FindFreeGroupNumber(2, n);
  EXPECT_EQ(3, n);
  a->selected = 1;
  c->selected = 1;
  // With 1 the selected panels count: groups 1 and 4 are taken, so 2 is free although an
  // unselected panel uses it. With 0 the unselected ones count, and their group 2 leaves 1 free.
  FindFreeGroupNumber(1, n);
  EXPECT_EQ(2, n);
  FindFreeGroupNumber(0, n);
  EXPECT_EQ(1, n);
}

TEST_F(NestListTest, GroupingTakesAFreeNumberAndRegroupingSeparatesTheSelection) {
  Panel2D* a = Rect(0, 0, 10, 10, 1);
  Panel2D* b = Rect(20, 0, 10, 10, 1);
  Panel2D* c = Rect(40, 0, 10, 10);
  Panel2D* d = Rect(60, 0, 10, 10);
  c->selected = d->selected = 1;
  // Group 1 is in use by a and b, so 2 is the lowest free number. The change also marks the nest
  // as modified.
  SetSelectedPanelsGroup(true);
  EXPECT_EQ(2, c->group);
  EXPECT_EQ(2, d->group);
  EXPECT_EQ(1, NestDocStatus.modified);
  EXPECT_TRUE(NestChanged);

  // b leaves group 1 for a group of its own, with d; c stays behind in group 2.
  c->selected = 0;
  b->selected = 1;
  RegroupSelectedPanels();
  EXPECT_EQ(1, a->group);
  EXPECT_EQ(2, c->group);
  EXPECT_NE(b->group, 1);
  EXPECT_NE(d->group, 2);
  // The exact new numbers are left open; what counts is that no unselected panel shares one with b
  // or d, or it would move along with them.
  for (Panel2D* p = NestList; p; p = p->next)
    if (!p->selected) {
      EXPECT_NE(p->group, b->group);
      EXPECT_NE(p->group, d->group);
    }

  // Passing false ungroups the selection by setting its group to 0.
  SetSelectedPanelsGroup(false);
  EXPECT_EQ(0, b->group);
  EXPECT_EQ(0, d->group);
}

// A colour outside the cycle has no successor and comes back unchanged. That includes 0, with
// which a panel shows the default colour.
TEST_F(NestListTest, NextPanelColourStepsTheCycleAndSkipsTheBackground) {
  struct Case {
    uint32_t colour;
    uint32_t background;
    uint32_t next;
  };
  const Case cases[] = {
      {0xFFFFFF, 0x808000, 0x800000}, // white wraps to navy
      {0xFFFFFF, 0x800000, 0x008000}, // navy is the background: green
      {0x008000, 0x808000, 0x000080}, // green, teal skipped: maroon
      {0x00FFFF, 0x808000, 0xFFFFFF}, // yellow to white
      {0x000000, 0x808000, 0x000000}, // not in the cycle: left alone
      {0x030201, 0x808000, 0x030201},
  };
  Panel2D* p = Rect(0, 0, 10, 10);
  for (const Case& k : cases) {
    p->colour = static_cast<int32_t>(k.colour);
    NestBackgroundColour = k.background;
    NextPanelColour(p);
    EXPECT_EQ(k.next, static_cast<uint32_t>(p->colour)) << std::hex << k.colour;
  }
}

TEST_F(NestListTest, AskedNumberAndTextGoToEverySelectedPanel) {
  Panel2D* a = Rect(0, 0, 10, 10);
  Panel2D* b = Rect(20, 0, 10, 10);
  Panel2D* c = Rect(40, 0, 10, 10);
  a->panelNumber = 4;
  a->selected = b->selected = 1;
  // The handler runs while the dialog is open inside AskPanelNumber, so it has to be queued first.
  // The cast to a reference throws if a different form comes up.
  uitest::Answer([](platform::Form& f) {
    auto& d = dynamic_cast<TGetReal&>(f);
    EXPECT_EQ(10000, d.max);
    EXPECT_EQ(8, d.unit);
    EXPECT_EQ(4, d.value); // the panel's own number is offered
    d.Edit1->setText("12.6");
    // QLineEdit clears its modified flag in setText, so the flag is set by hand to make the entry
    // look typed.
    d.Edit1->setModified(true);
    d.OK->click(); // reads the entry
    d.OK->click();
  });
  EXPECT_TRUE(AskPanelNumber(a));
  // The entry is rounded to a whole number, 12.6 to 13, and given to b as well as to the panel
  // asked about.
  EXPECT_EQ(13, a->panelNumber);
  EXPECT_EQ(13, b->panelNumber);
  EXPECT_EQ(0, c->panelNumber);
  EXPECT_EQ(1, NestDocStatus.modified);

  uitest::Answer([](platform::Form& f) {
    auto& d = dynamic_cast<TGetString&>(f);
    d.Edit1->setText("jib");
    d.OK->click();
  });
  EXPECT_TRUE(AskPanelText(a));
  ASSERT_NE(nullptr, b->name);
  EXPECT_EQ("jib", *b->name);
  EXPECT_EQ(nullptr, c->name);

  // Cleared so that the zero at the end shows that cancelling does not mark the nest as modified.
  ClearDocStatus(NestDocStatus);
  uitest::AnswerCancel();
  EXPECT_FALSE(AskPanelNumber(a));
  EXPECT_EQ(13, a->panelNumber);
  EXPECT_EQ(0, NestDocStatus.modified);
}

// ---------------------------------------------------------------------------------------
// Deleting and duplicating

TEST_F(NestListTest, DeletingClosesTheGapInTheDrawingOrder) {
  Panel2D* a = Rect(0, 0, 10, 10);
  Panel2D* b = Rect(20, 0, 10, 10);
  Panel2D* c = Rect(40, 0, 10, 10);
  ASSERT_EQ(2, b->drawingOrder);
  DeletePanel(b);
  EXPECT_EQ(a, NestList);
  EXPECT_EQ(c, a->next);
  // a moves up from 3 to 2 to fill the place of b, while c, in front of the gap, stays at 1.
  EXPECT_EQ(2, a->drawingOrder);
  EXPECT_EQ(1, c->drawingOrder);

  // The head and the last panel both selected.
  Panel2D* d = Rect(60, 0, 10, 10);
  // With d added, the orders are a 3, c 2 and d 1. Taking out the head and the tail together makes
  // c both the head of the list and order 1.
  a->selected = d->selected = 1;
  DeleteSelectedPanels();
  EXPECT_EQ(c, NestList);
  EXPECT_EQ(nullptr, c->next);
  EXPECT_EQ(1, c->drawingOrder);
  EXPECT_EQ(1, NestDocStatus.modified);
}

TEST_F(NestListTest, DuplicatesFollowTheirPanelsShiftedAndSelectedInANewGroup) {
  RenameAfterDuplicate.set(1);
  Panel2D* a = Rect(0, 0, 100, 50, 1);
  Panel2D* b = Rect(500, 0, 200, 50, 1);
  Panel2D* c = Rect(900, 0, 10, 10, 1);
  a->panelNumber = 1;
  b->panelNumber = 2;
  c->panelNumber = 3;
  a->selected = b->selected = 1;
  DuplicateSelectedPanels();

  // Each copy is inserted right behind its own original, giving a, a2, b, b2, c, and the selection
  // passes from the originals to the copies.
  Panel2D* a2 = a->next;
  ASSERT_NE(b, a2);
  Panel2D* b2 = b->next;
  ASSERT_NE(c, b2);
  EXPECT_EQ(b, a2->next);
  EXPECT_EQ((std::vector<Panel2D*>{a2, b2}), Selected());
  // A quarter of the first selected panel's length, for every copy.
  ExpectBox(a2->box, 25, 0, 125, 50);
  // The shift is 100 / 4 = 25 for both copies; a quarter of b's own length would have been 50 and
  // would have changed the distance between them.
  ExpectBox(b2->box, 525, 0, 725, 50);
  // Numbering goes on from the highest number in the nest, the 3 of the unselected c.
  EXPECT_EQ(4, a2->panelNumber);
  EXPECT_EQ(5, b2->panelNumber);
  EXPECT_EQ(1, b2->drawingOrder); // the newest is in front
  EXPECT_EQ(2, a2->drawingOrder);
  // The copies no longer share the group of their originals.
  EXPECT_EQ(a2->group, b2->group);
  EXPECT_NE(1, a2->group);
  EXPECT_EQ(1, NestDocStatus.modified);
}

// ---------------------------------------------------------------------------------------
// Flipping and rotating

TEST_F(NestListTest, FlipPanelMirrorsInPlaceAndNegatesTheRotation) {
  Panel2D* p = Rect(100, 100, 100, 50);
  // The first flag mirrors along y and the second along x. Mirroring alone would swing the panel
  // across its origin, so the origin has to move too for the box to stay in place.
  FlipPanel(p, false, true);
  EXPECT_EQ(1, p->mirrorX);
  ExpectBox(p->box, 100, 100, 200, 150);
  ExpectBox(p->envelopeBox, 100, 100, 200, 150);

  p->rotation = 30;
  FlipPanel(p, true, false);
  EXPECT_EQ(1, p->mirrorY);
  EXPECT_DOUBLE_EQ(-30, p->rotation);
  // Two mirrors at once negate the rotation twice, so it stays at -30, while both mirror flags
  // toggle back to 0.
  FlipPanel(p, true, true);
  EXPECT_DOUBLE_EQ(-30, p->rotation);
  EXPECT_EQ(0, p->mirrorX);
  EXPECT_EQ(0, p->mirrorY);
}

TEST_F(NestListTest, GroupsFlipAsOnePiece) {
  for (bool flipX : {true, false}) {
    // Both passes need a fresh nest, since the first one leaves its panels flipped and in new
    // places.
    KillPanelList(NestList);
    Panel2D* a = Rect(0, 0, 100, 50, 1);
    Panel2D* b = Rect(200, 0, 100, 100, 1);
    Panel2D* loose = Rect(500, 0, 100, 50);
    a->selected = b->selected = loose->selected = 1;
    // The group's common box is 300 by 100. Mirrored along x, a goes from 0..100 to 200..300 and b
    // takes its place; mirrored along y, a goes from 0..50 to 50..100 and b, as high as the box,
    // stays.
    FlipSelectedPanels(!flipX, flipX);
    if (flipX) {
      ExpectBox(a->box, 200, 0, 300, 50);
      ExpectBox(b->box, 0, 0, 100, 100);
      EXPECT_EQ(1, a->mirrorX);
    } else {
      ExpectBox(a->box, 0, 50, 100, 100);
      ExpectBox(b->box, 200, 0, 300, 100);
      EXPECT_EQ(1, a->mirrorY);
    }
    // An ungrouped panel flips in place.
    ExpectBox(loose->box, 500, 0, 600, 50);
    EXPECT_EQ(1, a->workMark);
  }
}

TEST_F(NestListTest, RotationOnlyForTheNestAddsUpAndDropsWholeTurns) {
  Panel2D* p = Rect(100, 0, 10, 10);
  // The first flag keeps the turn in the panel's rotation field, and the second adds the angle to
  // what is there; without the second the angle replaces it.
  RotatePanel(p, true, true, 30);
  RotatePanel(p, true, true, 30);
  EXPECT_DOUBLE_EQ(60, p->rotation);
  RotatePanel(p, true, false, 350);
  RotatePanel(p, true, true, 20);
  // 350 + 20 = 370, less one whole turn. The -30 set next stays negative and does not become 330.
  EXPECT_NEAR(10, p->rotation, 1e-9);
  RotatePanel(p, true, false, -30);
  EXPECT_DOUBLE_EQ(-30, p->rotation);

  // The origin turns about the sheet origin with the panel, clockwise.
  Panel2D* q = Rect(100, 0, 10, 10);
  RotatePanel(q, true, false, 90);
  // y points up, so going from (100, 0) to (0, -100) is a clockwise quarter turn.
  EXPECT_NEAR(0, q->origin.x, 1e-9);
  EXPECT_NEAR(-100, q->origin.y, 1e-9);
}

TEST_F(NestListTest, ARotationBuiltIntoTheCurvesLeavesThePanelWhereTheNestRotationPutsIt) {
  // Bit 0 stands for mirrorX and bit 1 for mirrorY, so the four passes cover every combination.
  for (int mirrors = 0; mirrors < 4; ++mirrors) {
    KillPanelList(NestList);
    Panel2D* built = Rect(300, 200, 100, 40);
    // A corner that tells the turn from its mirror image.
    built->firstCurve->endPoint = {100, 10};
    built->firstCurve->next->startPoint = {100, 10};
    built->mirrorX = mirrors & 1;
    built->mirrorY = (mirrors >> 1) & 1;
    built->rotation = 30;
    // Copied before either panel is turned, so both start from the same curves, origin, mirrors
    // and rotation.
    Panel2D* nest = DuplicatePanel(built);
    AddPanelToList(nest, false);

    // The rotation of 30 and the added 60 both go into the curves, which is why the field ends at
    // 0 while the other panel keeps 90 there.
    RotatePanel(built, false, true, 60);
    RotatePanel(nest, true, true, 60);
    EXPECT_DOUBLE_EQ(0, built->rotation);
    EXPECT_DOUBLE_EQ(90, nest->rotation);
    for (Curve *c = built->firstCurve, *d = nest->firstCurve; c && d; c = c->next, d = d->next) {
      Point2D p = c->startPoint, q = d->startPoint;
      PanelPointToSheet(built, p);
      PanelPointToSheet(nest, q);
      EXPECT_NEAR(q.x, p.x, 1e-9) << "mirrors " << mirrors;
      EXPECT_NEAR(q.y, p.y, 1e-9) << "mirrors " << mirrors;
    }
  }
}

TEST_F(NestListTest, GroupsTurnAsOnePieceAboutTheCentreOfTheirBox) {
  Panel2D* a = Rect(0, 0, 100, 50, 1);
  Panel2D* b = Rect(200, 0, 100, 100, 1);
  Panel2D* loose = Rect(500, 100, 100, 50);
  a->selected = b->selected = loose->selected = 1;
  RotateSelectedPanels(true, true, 180, false);
  // The group's box is 300 by 100 with its centre at (150, 50). Half a turn about it takes a from
  // the lower left to the upper right, whereas the ungrouped panel turns about its own centre and
  // keeps its box.
  ExpectBox(a->box, 200, 50, 300, 100);
  ExpectBox(b->box, 0, 0, 100, 100);
  ExpectBox(loose->box, 500, 100, 600, 150);
  EXPECT_DOUBLE_EQ(180, a->rotation);
  EXPECT_EQ(1, NestDocStatus.modified);

  // A quarter turn of a panel at the near edge is brought back onto the fabric.
  SelectAllPanels(false);
  Panel2D* low = Rect(800, 0, 200, 20);
  low->selected = 1;
  RotateSelectedPanels(true, true, 90, false);
  // Turned about its centre (900, 10), the panel would reach from -90 to 110 across the fabric;
  // moving it up by 90 gives 0 to 200.
  ExpectBox(low->box, 890, 0, 910, 200);
}

// ---------------------------------------------------------------------------------------
// Keeping panels on the fabric

TEST_F(NestListTest, KeepPanelOnFabricMovesTheEnvelopeBackOnTheFabric) {
  struct Case {
    Point2D origin;
    double height;
    double bottomSeam; // a seamed bottom edge makes the panel prefer the far edge
    RealRect box;
  };
  // A panel 1200 high cannot fit the 1000 wide fabric, so the edge it prefers decides: 0 to 1200
  // at the near edge, -200 to 1000 at the far one. The seam of 0.01 is enough to switch the
  // preference, yet stays within the tolerance of 0.02 used below.
  const Case cases[] = {
      {{-10, 100}, 50, 0, {0.0001, 100, 100.0001, 150}},
      {{50, -20}, 50, 0, {50, 0, 150, 50}},
      {{50, 980}, 50, 0, {50, 950, 150, 1000}},
      {{50, 300}, 50, 0, {50, 300, 150, 350}},
      {{50, -100}, 1200, 0, {50, 0, 150, 1200}},
      {{50, -100}, 1200, 0.01, {50, -200, 150, 1000}},
      // Wider than the fabric and off one edge only: still on the edge it prefers.
      {{50, 100}, 1200, 0, {50, 0, 150, 1200}},
      {{50, -500}, 1200, 0.01, {50, -200, 150, 1000}},
  };
  for (const Case& k : cases) {
    KillPanelList(NestList);
    Panel2D* p = Rect(k.origin.x, k.origin.y, 100, k.height);
    p->firstCurve->setOuterSeam(k.bottomSeam);
    // The seam is part of the envelope, and the envelope is what has to lie on the fabric, so it
    // is rebuilt before the move.
    UpdatePanelEnvelopes(p, 0);
    KeepPanelOnFabric(p);
    const RealRect& b = p->envelopeBox;
    EXPECT_NEAR(k.box.xMin, b.xMin, 0.02) << k.origin.x << ", " << k.origin.y;
    EXPECT_NEAR(k.box.yMin, b.yMin, 0.02) << k.origin.x << ", " << k.origin.y;
    EXPECT_NEAR(k.box.yMax, b.yMax, 0.02) << k.origin.x << ", " << k.origin.y;
  }

  // A grouped panel takes its group along.
  KillPanelList(NestList);
  Panel2D* a = Rect(0, -20, 100, 50, 2);
  Panel2D* b = Rect(200, 300, 100, 50, 2);
  KeepPanelOnFabric(a);
  EXPECT_NEAR(0, a->envelopeBox.yMin, 1e-9);
  // b was on the fabric already but takes the same shift of 20 as a, which keeps the group
  // together.
  EXPECT_NEAR(320, b->envelopeBox.yMin, 1e-9);
}

TEST_F(NestListTest, TheSelectionIsKeptOnTheFabricByItsLargestShiftAsOne) {
  Panel2D* a = Rect(0, -20, 100, 50);
  Panel2D* b = Rect(200, -50, 100, 50);
  Panel2D* c = Rect(400, -30, 100, 50);
  a->selected = b->selected = 1;
  KeepSelectedPanelsOnFabric();
  // a alone needs 20 and b needs 50. Both move by 50, so their distance is kept and a ends at 30;
  // the unselected c does not move until all panels are asked for.
  EXPECT_NEAR(30, a->envelopeBox.yMin, 1e-9);
  EXPECT_NEAR(0, b->envelopeBox.yMin, 1e-9);
  EXPECT_NEAR(-30, c->envelopeBox.yMin, 1e-9);
  KeepAllPanelsOnFabric();
  EXPECT_NEAR(0, c->envelopeBox.yMin, 1e-9);
}

TEST_F(NestListTest, PrefersFarEdgeByAStraightEdgeOrElseByTheEdgesWeights) {
  // Both triangles have one edge of 100 along the fabric, at the bottom in the first and at the
  // top in the second. Their longest edge is the slanted one, about 141, and it must not decide.
  auto triangle = [](Point2D p0, Point2D p1, Point2D p2, double seam) {
    return testsupport::NestPolygon({p0, p1, p2}, false, {.outerSeam = seam});
  };
  // Straight unseamed edges along the fabric decide.
  EXPECT_FALSE(PrefersFarEdge(triangle({0, 0}, {100, 0}, {0, 100}, 0)));
  EXPECT_TRUE(PrefersFarEdge(triangle({0, 0}, {100, 100}, {0, 100}, 0)));
  // All seamed: the longest edge near the top or the bottom of the box.
  EXPECT_FALSE(PrefersFarEdge(triangle({0, 0}, {100, 0}, {0, 100}, 1)));
  EXPECT_TRUE(PrefersFarEdge(triangle({0, 0}, {100, 100}, {0, 100}, 1)));
  // A seamed bottom edge is passed over for the unseamed top one.
  Panel2D* r = Rect(0, 0, 100, 50);
  r->firstCurve->setOuterSeam(5);
  UpdatePanelEnvelopes(r, 0);
  EXPECT_TRUE(PrefersFarEdge(r));
}

// ---------------------------------------------------------------------------------------
// Preparing for compaction and new fabric widths

TEST_F(NestListTest, SpreadAndFlipAlternatePrepareANestForCompaction) {
  Panel2D* a = Rect(0, 100, 100, 200);
  Panel2D* b = Rect(0, 100, 100, 200);
  Panel2D* c = Rect(0, 100, 100, 200);
  FlipAlternatePanels();
  EXPECT_EQ(0, a->mirrorX + a->mirrorY);
  EXPECT_EQ(0, c->mirrorX + c->mirrorY);
  EXPECT_NE(nullptr, c->envelopeList);
  EXPECT_EQ(1, b->mirrorX);
  EXPECT_EQ(1, b->mirrorY);
  // A flipped panel loses its envelope and compaction curves, which no longer fit its shape; the
  // panels left alone keep their envelope.
  EXPECT_EQ(nullptr, b->envelopeList);
  EXPECT_EQ(nullptr, b->compactList);
  // The top was at 300 and the width is 1000, so the origin rises by 700, from 100 to 800.
  EXPECT_NEAR(800, b->origin.y, 1e-9); // by the width less its old top

  SpreadPanels();
  // The panels are set 100,000 apart in list order, and the boxes move along with the origins.
  EXPECT_DOUBLE_EQ(100000, a->origin.x);
  EXPECT_DOUBLE_EQ(200000, b->origin.x);
  EXPECT_DOUBLE_EQ(300000, c->origin.x);
  EXPECT_DOUBLE_EQ(100000, a->box.xMin);
}

TEST_F(NestListTest, PanelsMoveToTheEdgeTheyPrefer) {
  Panel2D* nearPanel = Rect(0, 300, 100, 50);
  Panel2D* farPanel = Rect(200, 300, 100, 50);
  // A seam on the bottom edge leaves the top as the unseamed one, which makes this panel prefer
  // the far edge.
  farPanel->firstCurve->setOuterSeam(5);
  UpdatePanelEnvelopes(farPanel, 0);
  MovePanelsToFabricEdges();
  EXPECT_NEAR(0, nearPanel->envelopeBox.yMin, 1e-9);
  EXPECT_NEAR(W, farPanel->envelopeBox.yMax, 1e-9);
}

TEST_F(NestListTest, ApplyFabricWidthKeepsTheNestOnTheNewWidth) {
  struct Case {
    double oldWidth;
    double newWidth;
    bool negativeHome;
    double y;        // the panel's near edge before
    double expected; // and after
  };
  // The panel is 200 high. 700 to 900 overhangs a width of 800 by 100 and so moves to 600. With
  // the option set, the move is the change in width: +200 takes 100 to 300, and -200 would give
  // -100, which is held at 0.
  const Case cases[] = {
      {1000, 800, false, 700, 600}, // over the new far edge: down by the overhang
      {1000, 900, false, 100, 100}, // fits: stays
      {1000, 1200, true, 100, 300}, // "-ve Home": keeps its distance to the far edge
      {1000, 800, true, 100, 0},    // ... but not past the near edge
      {1000, 150, false, 100, 0},   // wider than the fabric: kept on it at its edge
  };
  for (const Case& k : cases) {
    KillPanelList(NestList);
    FabricWidth.set(k.oldWidth);
    // ApplyFabricWidth is not passed the old width, so the order matters: the panel is built under
    // the old width, and the new one is set afterwards.
    Panel2D* p = Rect(10, k.y, 100, 200);
    NegativeHomeOption.set(k.negativeHome ? 1 : 0);
    FabricWidth.set(k.newWidth);
    double yMin, yMax, height;
    GetNestWidthExtents(yMin, yMax, height);
    ApplyFabricWidth(yMax, yMin);
    EXPECT_NEAR(k.expected, p->envelopeBox.yMin, 1e-6) << k.newWidth << " " << k.negativeHome;
    EXPECT_DOUBLE_EQ(k.newWidth, p->fabricWidth);
  }
  KillPanelList(NestList);
  ApplyFabricWidth(10, 0); // an empty nest
}

TEST_F(NestListTest, NestExtentsStartFromTheirSentinels) {
  double x0, x1, y0, y1, h;
  GetNestLengthExtents(x0, x1);
  GetNestWidthExtents(y0, y1, h);
  // In an empty nest the lower limits lie above the upper ones, so a caller must not take their
  // difference as a size.
  EXPECT_EQ(100000000, x0);
  EXPECT_EQ(0, x1);
  EXPECT_EQ(1000000, y0);
  EXPECT_EQ(-1000000, y1);
  EXPECT_EQ(0, h);
  Rect(50, 100, 100, 300);
  Rect(-20, -10, 40, 20);
  GetNestLengthExtents(x0, x1);
  GetNestWidthExtents(y0, y1, h);
  EXPECT_DOUBLE_EQ(-20, x0);
  EXPECT_DOUBLE_EQ(150, x1);
  EXPECT_DOUBLE_EQ(-10, y0);
  EXPECT_DOUBLE_EQ(400, y1);
  // The height is that of the tallest single panel, 300, and not the 410 between the lowest and
  // the highest point of the nest.
  EXPECT_DOUBLE_EQ(300, h);
}

// ---------------------------------------------------------------------------------------
// Drag support, pen styles and a fresh nest

TEST_F(NestListTest, MovePanelFromSavedPlacesThePanelFromItsSavedState) {
  NestView.a11 = NestView.a22 = 0.5;
  NestView.originY = 500;
  Panel2D* p = Rect(100, 100, 100, 50);
  // The polygon has to exist before the place is saved, so that the saved state includes it for
  // the comparison at the end.
  CalcPanel2DPolyPoints(p);
  ASSERT_NE(nullptr, p->polygon);
  IntRect before = p->polygon->bounds;
  SavedPanelPlace saved;
  SavePanelPlace(p, saved);
  // Moves the panel elsewhere first. Ending at 110 and 120 then proves that the offset is counted
  // from the saved place and not from the current one.
  MovePanel(p, 400, 300);
  MovePanelFromSaved(p, saved, 10, 20);
  EXPECT_DOUBLE_EQ(110, p->origin.x);
  EXPECT_DOUBLE_EQ(120, p->origin.y);
  ExpectBox(p->box, 110, 120, 210, 170);
  EXPECT_DOUBLE_EQ(110, p->envelopeList->line.points[0].x);
  EXPECT_DOUBLE_EQ(100, saved.envelopeList->line.points[0].x); // the saved copy is untouched
  ASSERT_NE(nullptr, p->polygon);
  // At 0.5 pixels a unit, 10 along is 5 pixels to the right, and 20 across is 10 pixels up, which
  // lowers Top.
  EXPECT_EQ(before.Left + 5, p->polygon->bounds.Left);
  EXPECT_EQ(before.Top - 10, p->polygon->bounds.Top);
  // The saved state holds its own copies of the envelope and the polygon, so it is released
  // separately from the panel.
  KillSavedPanelPlace(saved);
  EXPECT_EQ(nullptr, saved.polygon);
}

TEST_F(NestListTest, ReplaceCurvePenStyleTellsWhetherAnyCurveHadIt) {
  Panel2D* p = Rect(0, 0, 10, 10);
  p->firstCurve->next->penStyle = PenPlot;
  p->firstCurve->penStyle = PenCut;
  bool found = false;
  ReplaceCurvePenStyle(p, PenCut, PenPlotBack, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(PenPlotBack, p->firstCurve->penStyle);
  EXPECT_EQ(PenPlot, p->firstCurve->next->penStyle);
  // found is still true from the first call, so the routine has to write false itself when no
  // curve has the style.
  ReplaceCurvePenStyle(p, PenCut, PenPlot, found);
  EXPECT_FALSE(found);
}

TEST_F(NestListTest, InitNestListForgetsTheNestAndResetsTheView) {
  platform::Canvas canvas(10, 10);
  NestView.canvas = &canvas;
  NestView.originX = 40;
  NestView.a11 = 3;
  NestFitMode = false;
  NestSquashFactor = 0.5;
  Panel2D* p = Rect(0, 0, 10, 10);
  SetNestModified();
  // Gives InitNestList a basis to drop; without it the null check on BSplineBasis would hold from
  // the start.
  CalcBSplineBasis(4, 10);
  InitNestList();
  EXPECT_EQ(nullptr, NestList);
  EXPECT_EQ(nullptr, BSplineBasis);
  EXPECT_TRUE(NestFitMode);
  EXPECT_EQ(1.0, NestSquashFactor);
  EXPECT_EQ(0, NestView.originX);
  EXPECT_EQ(1, NestView.a11);
  // The canvas is the one part of the view that is checked to survive the reset, since the view
  // still has to draw on it.
  EXPECT_EQ(&canvas, NestView.canvas);
  EXPECT_EQ(0, NestDocStatus.modified);
  EXPECT_FALSE(NestChanged);
  KillPanelPtr(p); // not freed by InitNestList
}

} // namespace
