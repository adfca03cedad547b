/*
 * Runs the editor's commands, tools and dialogs on small panels and compares the resulting
 * coordinates, contours and selection with values worked out by hand. A test builds a panel,
 * usually opens the editor on it, names the current curve and end in ShapeEditor, and then calls
 * the command directly or through its click handler. The commands share ShapeEditor, FitWin,
 * ShapeMouse, the curve clipboard and the preference record, so a test sets the values its command
 * will read. Message boxes and dialogs are answered by handlers that must be registered before the
 * command runs.
 */
#include "shape_editor/FitCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/Contours.h"
#include "core/Messages.h"
#include "panels/PanelDialogs.h"
#include "panels/PanelDialogsForm.h"
#include "shape_editor/FitAdd.h"
#include "shape_editor/FitDialogForms.h"
#include "shape_editor/FitDialogs.h"
#include "shape_editor/FitTools.h"
#include "shape_editor/tests/ShapeFixture.h"
#include "testing/PanelBuilders.h"

namespace {

// A curve's point at t, in panel coordinates.
Point2D At(Curve* c, double t) {
  // Points are held relative to the curve's own ends, so the frame is fetched anew on each call
  // and stays right after the curve has been moved.
  Point2D s, e, n;
  GetCurveEnds(c, s, e, n);
  return UVToPoint2D(EvalCurve(c, t), s, e, n);
}

using platform::mrOk;
using platform::mrYes;
using CommandTest = ShapeFixture;

int Count(Panel2D* p, bool outlineOnly) {
  int n = 0;
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (!outlineOnly || c->isOutline) ++n;
  return n;
}

// Sums the cross products of the chords, so the order of the curves does not matter, but bulges
// between the ends are ignored. The result is positive for an anticlockwise run, and it is an area
// only if the chosen curves close. With outline set, the contour number plays no part. A 100 by 50
// rectangle from the origin gives (0 + 5000 + 5000 + 0) / 2 = 5000.
double SignedArea(Panel2D* p, bool outline, int32_t contour = 0) {
  double a = 0;
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (outline ? c->isOutline != 0 : c->contour == contour)
      a += c->startPoint.x * c->endPoint.y - c->endPoint.x * c->startPoint.y;
  return a / 2;
}

Panel2D* Triangle() {
  return testsupport::NestPolygon({{0, 0}, {100, 0}, {0, 80}}, false, {.pen = PenCut});
}

TEST_F(CommandTest, DeletingSidesRefusesATriangleAndJoinsASquare) {
  Panel2D* t = Triangle();
  OpenShapeEditor(t);
  // Three sides are the fewest a straight-sided outline can have, so the command must refuse and
  // leave the count as it was.
  ShapeEditor.curve = t->firstCurve;
  uitest::AnswerMessage("unable to remove more sides");
  DeleteCommand(false, true);
  EXPECT_EQ(Count(t, true), 3);
  CloseShapeEditor(false);

  // The panel lies at x = 300, yet its curves count from the panel's own origin, as the expected
  // 100 and 0 below show.
  Panel2D* sq = Rect(300, 0, 100, 100, 2);
  OpenShapeEditor(sq);
  ShapeEditor.curve = sq->firstCurve; // (0,0)-(100,0), its start current
  ShapeEditor.atStart = true;
  DeleteCommand(false, true);
  EXPECT_EQ(Count(sq, true), 3);
  // Looked up again from the list, because the side that was first has just been deleted. The
  // current curve has to move for the same reason.
  Curve* left = findLastCurve(sq->firstCurve);
  EXPECT_EQ(left->endPoint.x, 100); // the left side now runs to the bottom side's far end
  EXPECT_EQ(left->endPoint.y, 0);
  EXPECT_EQ(ShapeEditor.curve, left);
}

TEST_F(CommandTest, DuplicateStepsAtRightAnglesOrRepeatsTheDraggedStep) {
  Panel2D* p = Rect(0, 0, 400, 300);
  Curve* v = AddInternal(p, {50, 50}, {50, 150}, PenPlot, 2);
  OpenShapeEditor(p);
  ShapeEditor.curve = v;
  SelectGroup(v, true);
  ShapeEditor.duplicateRightAngle = true;
  FitWin.duplicateOffset = {0, 100};
  DuplClick();
  Curve* copy = ShapeEditor.curve;
  ASSERT_NE(copy, v);
  // In right-angle mode the 100 mm offset is applied across the vertical line and not along it, so
  // the copy lands at x = 50 + 100.
  EXPECT_EQ(copy->startPoint.x, 150);
  EXPECT_EQ(copy->startPoint.y, 50);
  EXPECT_NE(copy->contour, v->contour);
  EXPECT_FALSE(copy->isOutline);

  // A slanted line, its copy dragged 50 mm further: the next duplicate repeats the full step.
  Curve* s = AddInternal(p, {200, 50}, {230, 90}, PenPlot, 9);
  ShapeEditor.curve = s;
  // Without this the first line's group would still be selected and would be duplicated along with
  // the slanted line.
  ClearSelection();
  SelectGroup(s, true);
  FitWin.duplicateOffset = {20, 0};
  // Forgets the earlier copy, so the next duplicate uses the offset of 20 and not the step between
  // two former curves.
  ShapeEditor.lastDuplicate = ShapeEditor.duplicateSource = nullptr;
  DuplClick();
  Curve* first = ShapeEditor.curve;
  EXPECT_EQ(first->startPoint.x, 220);
  first->startPoint.x += 50;
  first->endPoint.x += 50;
  DuplClick();
  // The copy went from 200 to 220 and was then moved to 270. The step from its source is therefore
  // 70, not the 20 of the offset.
  EXPECT_EQ(ShapeEditor.curve->startPoint.x, 270 + 70);
}

TEST_F(CommandTest, CutAndPasteOfGroupedLinesFollowsTheMouse) {
  Panel2D* p = Rect(0, 0, 200, 100);
  Curve* a = AddInternal(p, {20, 20}, {60, 20}, PenPlot, 2);
  Curve* b = AddInternal(p, {60, 20}, {60, 60}, PenPlot, 2);
  OpenShapeEditor(p);
  ShapeEditor.curve = a;
  SelectGroup(a, true);
  DeleteCommand(true, false);
  // Both lines are gone and the four sides remain. From here the curves are found again through
  // the list, since a and b belong to the time before the cut.
  EXPECT_EQ(Count(p, false), 4);
  static_cast<void>(b);
  IntPoint m = Screen({120, 50});
  PasteCurves(m.x, m.y);
  ASSERT_EQ(Count(p, false), 6);
  std::vector<Curve*> pasted;
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (!c->isOutline) pasted.push_back(c);
  EXPECT_EQ(pasted[0]->contour, pasted[1]->contour);
  EXPECT_TRUE(pasted[0]->selected && pasted[1]->selected);
  // Pasting starts a drag by itself, with no button held. It ends at the next release of the
  // button.
  EXPECT_TRUE(ShapeDragRunning());
  // The press is ignored; the release drops the curves with their centre at the mouse.
  IntPoint drop = Screen({150, 70});
  fit::Shape1MouseMove(0, drop.x, drop.y);
  fit::Shape1MouseDown(ShapeLeftButton, 0, drop.x, drop.y);
  fit::Shape1MouseUp(ShapeLeftButton, 0, drop.x, drop.y);
  EXPECT_FALSE(ShapeDragRunning());
  // The lines form an L from (20, 20) to (60, 60), so the middle between the first start and the
  // last end is the centre of its box. The tolerance covers the rounding of the mouse position to
  // whole pixels.
  double cx = (pasted[0]->startPoint.x + pasted[1]->endPoint.x) / 2;
  double cy = (pasted[0]->startPoint.y + pasted[1]->endPoint.y) / 2;
  EXPECT_NEAR(cx, 150, 1.5);
  EXPECT_NEAR(cy, 70, 1.5);
}

TEST_F(CommandTest, GroupOnlyIfConnected) {
  Panel2D* p = Rect(0, 0, 200, 100);
  Curve* a = AddInternal(p, {10, 10}, {50, 10}, PenPlot, 5);
  // Starts about 0.07 mm from the end of the first line, which still counts as connected. The
  // third line is 50 mm away and does not.
  Curve* b = AddInternal(p, {50.05, 10.05}, {50, 50}, PenPlot, 5);
  Curve* c = AddInternal(p, {100, 10}, {150, 10}, PenPlot, 5);
  OpenShapeEditor(p);
  ShapeEditor.curve = a;
  // The three lines already share contour 5, so the command has to split the loose one off as well
  // as keep the touching pair together.
  for (Curve* k : {a, b, c})
    k->selected = 1;
  GroupIfConnected();
  EXPECT_EQ(a->contour, b->contour);
  EXPECT_NE(a->contour, c->contour);
  EXPECT_NE(c->contour, 0);
  EXPECT_FALSE(c->selected); // the selection is back to the current curve's contour
}

TEST_F(CommandTest, RotateTheWholePanelOrOnlyTheSelection) {
  for (bool outline : {true, false}) {
    Panel2D* p = Rect(0, 0, 100, 50);
    Curve* in = AddInternal(p, {10, 10}, {30, 10}, PenPlot, 2);
    OpenShapeEditor(p);
    ShapeEditor.curve = outline ? p->firstCurve : in;
    ShapeEditor.atStart = true;
    ClearSelection();
    SelectGroup(ShapeEditor.curve, true);
    Point2D centre = ShapeEditor.curve->startPoint;
    // A quarter turn takes an offset (x, y) from the centre to (-y, x). For the panel the centre
    // is (0, 0), so (100, 0) goes to (0, 100) and the inner line's end (30, 10) to (-10, 30). For
    // the inner line alone the centre is (10, 10), so its end goes to (10, 30) and the side stays.
    RotateCurves(90, centre);
    Curve* side = Side(p, 1); // (100,0)-(100,50)
    EXPECT_NEAR(side->startPoint.x, outline ? 0 : 100, 1e-9) << outline;
    EXPECT_NEAR(side->startPoint.y, outline ? 100 : 0, 1e-9) << outline;
    EXPECT_NEAR(in->endPoint.x, outline ? -10 : 10, 1e-9) << outline;
    EXPECT_NEAR(in->endPoint.y, 30, 1e-9) << outline;
    // The next round builds its own panel, so the editor lets go of this one before the list is
    // freed.
    CloseShapeEditor(false);
    KillPanelList(NestList);
  }
}

TEST_F(CommandTest, ScaleByTwoDoublesACircle) {
  Panel2D* p = Rect(0, 0, 200, 100);
  OpenShapeEditor(p);
  ShapeEditor.addRadius = 10;
  Curve* c = AddMarkCurve(CircleCurveType, {50, 40});
  Curve* centreMark = AddMarkCurve(CrossCurveType, {20, 20});
  // The current curve's point is the fixed centre of the scaling. The circle lies (30, 20) away
  // from it, and twice that from (20, 20) gives (80, 60).
  ShapeEditor.curve = centreMark;
  c->selected = centreMark->selected = 1;
  ScaleCurves(2);
  EXPECT_EQ(c->radius(), 20);
  EXPECT_NEAR(c->startPoint.x, 80, 1e-9);
  EXPECT_NEAR(c->startPoint.y, 60, 1e-9);
}

TEST_F(CommandTest, UndoAfterBluePanelRestoresKindAndColour) {
  Panel2D* p = Rect(0, 0, 100, 50);
  p->colour = 0x00FF00;
  OpenShapeEditor(p);
  uitest::AnswerMessage("This can not be reversed", mrYes);
  // Conversion changes the panel's own fields as well as its curves, so undo has to bring back
  // both. The curves are reached through p->firstCurve again after each step.
  fit::BluePanel1Click();
  EXPECT_EQ(p->panelKind, BluePanel);
  EXPECT_EQ(p->colour, 0xFF0000);
  EXPECT_FALSE(p->firstCurve->isOutline);
  EXPECT_EQ(p->firstCurve->penStyle, PenCut);
  UndoClick();
  EXPECT_EQ(p->panelKind, OrdinaryPanel);
  EXPECT_EQ(p->colour, 0x00FF00);
  EXPECT_TRUE(p->firstCurve->isOutline);
}

// Developing cells takes the third curve of the panel and a curve with points: a panel of
// fewer curves, or a circle as current curve, is refused with a message instead.
TEST_F(CommandTest, VazoRefusesPanelsItCannotDevelop) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  ShapeEditor.addRadius = 5;
  Curve* circle = AddMarkCurve(CircleCurveType, {50, 25});
  ShapeEditor.curve = circle;
  uitest::AnswerMessage("Vazo needs");
  fit::VazoClick();
  // Two curves only.
  ShapeEditor.lastDuplicate = ShapeEditor.duplicateSource = nullptr;
  Curve* third = p->firstCurve->next->next;
  // Frees the fourth side and the circle behind it. The duplicate pointers were cleared beforehand
  // because they could still refer to that circle.
  KillCurveList(third->next);
  third->next = nullptr;
  // Unlinks the third side before it is freed, so the list keeps no pointer to it.
  TakeCurveOutOfList(p->firstCurve, third);
  KillCurvePtr(third);
  // The current curve was the circle that has just been freed, so it must be set to a remaining
  // one.
  ShapeEditor.curve = p->firstCurve;
  uitest::AnswerMessage("Vazo needs");
  fit::VazoClick();
  // Neither refusal may leave a half-made panel in the nest.
  EXPECT_EQ(NestList->next, nullptr);
}

TEST_F(CommandTest, VazoDevelopsTwoEdgesIntoANewPanel) {
  Panel2D* p = Rect(0, 0, 1000, 400);
  OpenShapeEditor(p);
  ShapeEditor.curve = p->firstCurve;
  ASSERT_TRUE(DevelopCells(700, 3000));
  // The command puts the new panel into the editor, which is why it is read from there and
  // compared with the old one.
  Panel2D* made = ShapeEditor.panel;
  ASSERT_NE(made, p);
  EXPECT_EQ(Count(made, true), 4);
  // Straight parallel edges stay straight; the first edge runs along +x.
  // A flat strip develops into itself: edges of 1000 mm, 700 mm apart, the first along +x.
  Curve* e1 = made->firstCurve;
  Curve* s2 = findLastCurve(made->firstCurve);
  EXPECT_NEAR(Distance2D(e1->startPoint, e1->endPoint), 1000, 0.5);
  // The 700 comes from the first argument of DevelopCells and not from the panel, which is 400
  // high.
  EXPECT_NEAR(Distance2D(s2->startPoint, s2->endPoint), 700, 0.5);
  EXPECT_NEAR(e1->startPoint.y, e1->endPoint.y, 1e-6);
  EXPECT_GT(e1->endPoint.x, e1->startPoint.x);
  CloseShapeEditor(false);
  EXPECT_EQ(NestList->next, nullptr); // Cancel removes it
}

// ---- Tools

TEST_F(CommandTest, ReflectingARectangleAboutAVerticalSideDoublesIt) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  ShapeEditor.curve = Side(p, 1); // (100,0)-(100,50)
  fit::ReflectpanelClick();
  // Three sides remain on either half once the mirror side is dropped. The top and bottom halves
  // lie in line and are joined, which brings six sides down to four.
  ASSERT_EQ(Count(p, true), 4);
  // The box starts inside out, so the first point added sets all four limits.
  RealRect box{1e9, 1e9, -1e9, -1e9};
  for (Curve* c = p->firstCurve; c; c = c->next) {
    ExtendRealRect(c->startPoint, box);
    ExtendRealRect(c->endPoint, box);
  }
  EXPECT_NEAR(box.xMax - box.xMin, 200, 1e-6);
  EXPECT_NEAR(box.yMax - box.yMin, 50, 1e-6);
  // Mirroring turns the running direction round, so the mirrored sides must be reversed to fit the
  // others. A positive 200 * 50 = 10000 shows that they were.
  EXPECT_GT(SignedArea(p, true), 0);
  EXPECT_NEAR(SignedArea(p, true), 10000, 1e-6);

  uitest::AnswerMessage("Need to select a vertical or horizontal line");
  // Rises 10 over 20, so it is neither vertical nor horizontal and cannot serve as the mirror
  // line.
  Curve* slant = AddInternal(p, {10, 10}, {30, 20}, PenPlot, 3);
  ShapeEditor.curve = slant;
  EXPECT_FALSE(Reflect());
}

TEST_F(CommandTest, FlipKeepsTheRunningDirection) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  const double before = SignedArea(p, true);
  ShapeEditor.curve = p->firstCurve;
  ShapeEditor.atStart = true;
  fit::flipPanelHClick();
  // A plain mirror image would give -5000. The flip therefore also has to reverse the sides and
  // their order.
  EXPECT_NEAR(SignedArea(p, true), before, 1e-9);
  RealRect box{1e9, 1e9, -1e9, -1e9};
  for (Curve* c = p->firstCurve; c; c = c->next)
    ExtendRealRect(c->startPoint, box);
  // The mirror line passes through the current point at x = 0, so the panel now reaches from -100
  // to 0.
  EXPECT_NEAR(box.xMin, -100, 1e-9);
  // Reversing sides without relinking them would keep the box right but break these joints.
  for (Curve* c = p->firstCurve; c && c->next; c = c->next)
    EXPECT_TRUE(Equal2DTol(c->endPoint, c->next->startPoint, 1e-9));
}

TEST_F(CommandTest, ChangeRoundOnParallelSidesIsRefused) {
  // A U: two parallel sides joined by a round across their ends.
  Panel2D* p = NewPanel2D();
  Curve* s1 = NewStraightLineCurve({0, 100}, {0, 0});
  Curve* r = NewBulgeCurve({0, 0}, {40, 0}, -0.5);
  Curve* s2 = NewStraightLineCurve({40, 0}, {40, 100});
  Curve* top = NewStraightLineCurve({40, 100}, {0, 100});
  p->firstCurve = s1;
  InsertCurveAfter(r, s1);
  InsertCurveAfter(s2, r);
  InsertCurveAfter(top, s2);
  // The sides are built by hand here, so the outline flag and the pen must be set on each one
  // before the panel joins the nest.
  for (Curve* k : {s1, r, s2, top}) {
    k->isOutline = 1;
    k->penStyle = PenCut;
  }
  AddPanelToList(p, false);
  UpdatePanelEnvelopes(p, 0);
  OpenShapeEditor(p);
  ShapeEditor.curve = p->firstCurve->next;
  uitest::AnswerMessage("sorry unable to change");
  // The sides beside the round lie on x = 0 and x = 40 and never meet, so there is no corner from
  // which a new round could be made. The panel must come out of the attempt unchanged.
  fit::ChangeRoundClick();
  EXPECT_EQ(Count(p, true), 4);
  EXPECT_EQ(p->firstCurve->next->line.count, 3); // the round is back
}

TEST_F(CommandTest, GroupAreaOfARectangle) {
  Panel2D* p = Rect(0, 0, 300, 200);
  OpenShapeEditor(p);
  ShapeEditor.addWidth = 100;
  ShapeEditor.addHeight = 50;
  FitWin.addTool = AddRectTool;
  FitWin.quarterTurns = 0;
  AddOutlineShape({20, 30});
  std::string centroid;
  // For b = 100 and h = 50 the area is 5000, Ixx is b * h^3 / 12 = 1041666.7 and Iyy is h * b^3 /
  // 12 = 4166666.7, both about the centroid. The weight matches 2700 kg per cubic metre: 0.005 *
  // 2700 = 13.5 per metre.
  EXPECT_EQ(GroupAreaText(&centroid),
            "Area= 5000.0mm2      Weight=13.5kg/m      circumference=300.0    Ixx=1041666.7    "
            "Iyy=4166666.7");
  // The rectangle starts at (20, 30), so its middle is at (20 + 50, 30 + 25).
  EXPECT_EQ(centroid, "centroid x, y = 70.0 , 55.0");
}

TEST_F(CommandTest, TestClosedReversesAClockwiseContour) {
  Panel2D* p = Rect(0, 0, 300, 200);
  // Goes up, right, down and back left, so the signed area is -5000 before the call.
  const Point2D cw[4] = {{10, 10}, {10, 60}, {110, 60}, {110, 10}};
  Curve* first = nullptr;
  for (int i = 0; i < 4; ++i) {
    Curve* c = AddInternal(p, cw[i], cw[(i + 1) % 4], PenPlot, 4);
    if (!first) first = c;
  }
  OpenShapeEditor(p);
  EXPECT_LT(SignedArea(p, false, 4), 0);
  // The return value is the last curve of the closed run, not a yes or no. The run is reversed in
  // place: it still begins with first, and its last curve ends where first starts.
  Curve* last = TestClosed(p, first);
  ASSERT_NE(last, nullptr);
  EXPECT_GT(SignedArea(p, false, 4), 0);
  EXPECT_EQ(findLastCurve(p->firstCurve), last);
  EXPECT_TRUE(Equal2DTol(last->endPoint, first->startPoint, 1e-9));
  // An open run gives nothing.
  Curve* open = AddInternal(p, {200, 10}, {250, 10}, PenPlot, 8);
  EXPECT_EQ(TestClosed(p, open), nullptr);
}

// The selected curves leave their contours for a new one and go back to them, a copy made in
// between carrying its way back too; the others keep theirs throughout.
TEST_F(CommandTest, PartialGroupAndBackKeepEachCurvesContour) {
  Panel2D* p = Rect(0, 0, 300, 200);
  Curve* a = AddInternal(p, {10, 10}, {50, 10}, PenPlot, 4);
  Curve* b = AddInternal(p, {60, 10}, {90, 10}, PenPlot, 7);
  Curve* kept = AddInternal(p, {10, 50}, {50, 50}, PenPlot, 5);
  OpenShapeEditor(p);
  a->selected = b->selected = 1;
  // The two lines come from contours 4 and 7 and share a new one for now. Each keeps its old
  // number in its groupWork value, which the way back needs.
  PartialGroup();
  EXPECT_EQ(a->contour, b->contour);
  EXPECT_NE(a->contour, 4);
  EXPECT_EQ(kept->contour, 5);
  // The copy is not linked into the panel, so the return to full groups does not reach it and its
  // stored 7 is still there. It also has to be freed by hand below.
  Curve* copy = DuplicateCurve(b);
  PartialToFullGroup();
  EXPECT_EQ(a->contour, 4);
  EXPECT_EQ(b->contour, 7);
  EXPECT_EQ(kept->contour, 5);
  EXPECT_EQ(copy->groupWork(), 7);
  KillCurvePtr(copy);
  // Once back, a second return leaves them where they are.
  PartialToFullGroup();
  EXPECT_EQ(a->contour, 4);
  EXPECT_EQ(b->contour, 7);
}

TEST_F(CommandTest, TheDeveloperJoinsTurnAndJoinTwoClosedContours) {
  Panel2D* p = Rect(0, 0, 300, 200);
  const Point2D a[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Point2D b[4] = {{100, 100}, {110, 100}, {110, 110}, {100, 110}};
  Curve* remembered = nullptr;
  Curve* current = nullptr;
  for (int i = 0; i < 4; ++i) {
    Curve* c = AddInternal(p, a[i], a[(i + 1) % 4], PenPlotBack, 2);
    // Remembers the first square's bottom side, from (0, 0) to (10, 0).
    if (i == 0) remembered = c;
  }
  for (int i = 0; i < 4; ++i) {
    Curve* c = AddInternal(p, b[i], b[(i + 1) % 4], PenPlot, 3);
    // Takes the second square's left side, from (100, 110) to (100, 100), against which the first
    // square will be set.
    if (i == 3) current = c;
  }
  Curve* open = AddInternal(p, {200, 10}, {250, 10}, PenPlot, 8);
  OpenShapeEditor(p);
  // Debug mode is switched on for the join commands and off again after them, so that it does not
  // carry over into other tests.
  SetDebugOn(true);
  // Refusals first.
  ShapeEditor.curve = current;
  // The second join needs the curve remembered by the first, so calling it too early is refused.
  uitest::AnswerMessage("need to select join1 first");
  EXPECT_FALSE(JoinSecond());
  ShapeEditor.curve = open;
  uitest::AnswerMessage("not closed");
  EXPECT_FALSE(JoinFirst());
  ShapeEditor.curve = remembered;
  ASSERT_TRUE(JoinFirst());
  ShapeEditor.curve = current;
  ASSERT_TRUE(JoinSecond());
  SetDebugOn(false);
  // The first square is turned a quarter turn and set against the second one's left side:
  // one rectangle 90..110 x 100..110 of six sides in the first contour.
  EXPECT_EQ(Count(p, false), 4 + 6 + 1);
  // The two squares of 100 each now count as one contour. Nothing is left in contour 3, so its sum
  // is 0.
  EXPECT_NEAR(SignedArea(p, false, 2), 200, 1e-6);
  EXPECT_NEAR(SignedArea(p, false, 3), 0, 1e-9);
  RealRect box{1e9, 1e9, -1e9, -1e9};
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (c->contour == 2) {
      ExtendRealRect(c->startPoint, box);
      // The sides taken over from the second square were drawn with PenPlot and must have changed
      // to the pen of the contour they joined.
      EXPECT_EQ(c->penStyle, PenPlotBack);
    }
  EXPECT_NEAR(box.xMin, 90, 1e-9);
  EXPECT_NEAR(box.xMax, 110, 1e-9);
  EXPECT_NEAR(box.yMin, 100, 1e-9);
  EXPECT_NEAR(box.yMax, 110, 1e-9);
  ASSERT_NE(ShapeEditor.curve, nullptr);
  // The two touching sides are gone, and the six that remain must still form one closed run
  // through the current curve.
  EXPECT_NE(TestClosed(p, ShapeEditor.curve), nullptr);
}

TEST_F(CommandTest, ARightClickInPanelModeAsksForThePopup) {
  Panel2D* p = Rect(0, 0, 100, 50);
  Curve* inner = AddInternal(p, {10, 10}, {40, 10}, PenPlot, 2);
  OpenShapeEditor(p);
  // The first row meets the three conditions for the popup: panel mode, no tool under way and the
  // right button. Each of the other rows breaks one of them.
  struct Case {
    uint8_t mode;
    int clickState, button;
    bool popup;
  } cases[] = {{PanelEditMode, ClickIdle, ShapeRightButton, true},
               {PanelEditMode, ClickIdle, ShapeLeftButton, false},
               {PanelEditMode, ClickAddTool, ShapeRightButton, false},
               {SeamEditMode, ClickIdle, ShapeRightButton, false}};
  for (const Case& c : cases) {
    ShapeEditor.mode = c.mode;
    ShapeMouse.clickState = c.clickState;
    // The handler only raises a request for the window to act on, so the flag is cleared before
    // each row; otherwise a true would carry over.
    FitWin.popupRequested = false;
    fit::Shape1MouseUp(c.button, 0, 30, 40);
    EXPECT_EQ(FitWin.popupRequested, c.popup)
        << int(c.mode) << " " << c.clickState << " " << c.button;
    if (c.popup) {
      EXPECT_EQ(FitWin.popupAt.x, 30);
    }
    ShapeMouse.clickState = ClickIdle;
  }
  ShapeEditor.mode = PanelEditMode;
  FitWin.popupRequested = false;
  // Paste only for copied curves that were not outline sides.
  EmptyCurveClipboard();
  bool cut, copy, paste;
  fit::PopupItemsEnabled(cut, copy, paste);
  EXPECT_TRUE(cut && copy);
  EXPECT_FALSE(paste);
  ShapeEditor.curve = inner;
  CopyCurves();
  fit::PopupItemsEnabled(cut, copy, paste);
  EXPECT_TRUE(paste);
  ASSERT_NE(CurveClipboard.current, nullptr);
  // Marks the copied curve as an outline side by hand, which is enough to switch Paste off without
  // copying a real side.
  CurveClipboard.current->isOutline = 1;
  fit::PopupItemsEnabled(cut, copy, paste);
  EXPECT_FALSE(paste);
  EmptyCurveClipboard();
}

TEST_F(CommandTest, NewPanelHidesTheBoxThatWouldReplaceTheNest) {
  for (bool tick : {false, true}) {
    // On the second round the editor still holds a panel from the first, so it is closed before
    // the list is freed and NestList reset.
    if (ShapeEditor.panel) CloseShapeEditor(false);
    KillPanelList(NestList);
    NestList = nullptr;
    Panel2D* p = Rect(0, 0, 100, 50);
    OpenShapeEditor(p);
    bool hiddenDuring = false;
    uitest::Answer(
        [&](platform::Form& f) {
          auto& d = dynamic_cast<TAddToNestingDia&>(f);
          // The state of the box is noted while the dialog is open, since the command may change
          // it again once the dialog closes.
          hiddenDuring = d.replaceBox->isHidden();
          d.replaceBox->setChecked(tick);
          d.OK->click();
        },
        "TAddToNestingDia");
    fit::New1Click();
    EXPECT_TRUE(hiddenDuring);
    int panels = 0;
    for (Panel2D* q = NestList; q; q = q->next)
      ++panels;
    // A box ticked though hidden replaces nothing and adds nothing.
    EXPECT_EQ(panels, tick ? 1 : 2) << tick;
    // With the box ticked the editor stays on the old panel. Without it, the editor moves on to
    // the new one.
    EXPECT_EQ(ShapeEditor.panel == p, tick);
    bool replace = true;
    uitest::Answer(
        [&](platform::Form& f) {
          auto& d = dynamic_cast<TAddToNestingDia&>(f);
          hiddenDuring = d.replaceBox->isHidden();
          d.Cancel->click();
        },
        "TAddToNestingDia");
    EXPECT_FALSE(RunNewShapeDialog(replace));
    EXPECT_FALSE(hiddenDuring); // shown again for the nesting window
  }
}

TEST_F(CommandTest, SmoothRebuildsADenseOutlineKeepingItsCorners) {
  Panel2D* p = NewPanel2D();
  const Point2D corner[4] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  Curve* last = nullptr;
  int before = 0;
  for (int k = 0; k < 4; ++k) {
    Point2D a = corner[k], b = corner[(k + 1) % 4];
    // Gives 101, 51, 101 and 51 points, 304 in all, so the smoothed outline must get by with fewer
    // than 76.
    int n = static_cast<int>(Distance2D(a, b)) + 1; // a point every millimetre
    Curve* c = newCurvePtr(LineCurveType, 0, PenCut, 1, n, 1, 10, 0, nullptr);
    c->next = c->prev = nullptr;
    c->line.count = n;
    for (int i = 0; i < n; ++i)
      c->line.points[i] = {a.x + (b.x - a.x) * i / (n - 1), a.y + (b.y - a.y) * i / (n - 1)};
    c->startPoint = a;
    c->endPoint = b;
    // The points were written in panel coordinates and are converted to the curve's own frame
    // here, after both ends have been set.
    GlobalToLocalArray(c);
    before += n;
    if (last)
      InsertCurveAfter(c, last);
    else
      p->firstCurve = c;
    last = c;
  }
  AddPanelToList(p, false);
  // An inner line the rebuild does not keep: afterwards the list must consist of outline sides
  // alone.
  AddInternal(p, {10, 10}, {40, 10}, PenPlot, 2);
  OpenShapeEditor(p);
  ASSERT_TRUE(SmoothPanel());
  int curves = 0, points = 0;
  std::vector<Point2D> ends;
  for (Curve* c = p->firstCurve; c; c = c->next) {
    ++curves;
    EXPECT_TRUE(c->isOutline);
    EXPECT_EQ(c->curveType, LineCurveType);
    points += c->line.count;
    ends.push_back(c->startPoint);
    // Wraps from the last curve to the first, so the closing joint is checked too.
    Curve* next = c->next ? c->next : p->firstCurve;
    EXPECT_TRUE(Equal2DTol(c->endPoint, next->startPoint, 1e-6));
  }
  EXPECT_GE(curves, 4);
  EXPECT_LT(points, before / 4);
  // A corner survives only if some curve starts exactly there. If smoothing had run across it, the
  // nearest start would lie further off than the tolerance.
  for (const Point2D& k : corner)
    EXPECT_TRUE(std::any_of(ends.begin(), ends.end(),
                            [&](const Point2D& e) { return Distance2D(e, k) < 1e-6; }))
        << k.x << " " << k.y;
  EXPECT_NEAR(SignedArea(p, true), 5000, 1);
  EXPECT_EQ(ShapeEditor.curve, p->firstCurve);
}

TEST_F(CommandTest, AWaveOnAStraightLine) {
  Panel2D* p = Rect(0, 0, 1200, 500);
  Curve* l = AddInternal(p, {0, 100}, {1000, 100}, PenPlot, 2);
  OpenShapeEditor(p);
  ShapeEditor.curve = l;
  WaveCurve(200); // h = 4, marks every 100 mm from 100 to 900
  std::vector<Curve*> parts;
  for (Curve* c = p->firstCurve; c; c = c->next)
    if (!c->isOutline) parts.push_back(c);
  // A straight lead-in, five wave pieces and a straight lead-out make seven curves in one chain.
  ASSERT_EQ(parts.size(), 1u + 1 + 3 + 1 + 1);
  EXPECT_EQ(parts.front()->curveType, LineCurveType);
  EXPECT_EQ(parts.back()->curveType, LineCurveType);
  EXPECT_EQ(ShapeEditor.curve, parts.back());
  EXPECT_NEAR(parts[0]->endPoint.x, 100, 1e-6); // M1 stays on the line
  EXPECT_NEAR(parts[0]->endPoint.y, 100, 1e-6);
  // The crest stands a fifth of the wave length above the line: 0.2 * 200 = 40, so y is about 140.
  // The marks between crest and trough lie at half that height, y = 120.
  EXPECT_NEAR(At(parts[2], 0.5).y, 100 + 0.2 * 200, 5);    // a crest to the left
  EXPECT_NEAR(At(parts[3], 0.5).y, 100, 3);                // a trough on the line
  EXPECT_NEAR(parts[3]->startPoint.y, 100 + 0.1 * 200, 1); // an even mark
  EXPECT_NEAR(parts.back()->startPoint.x, 900, 1e-6);      // the last mark stays
  EXPECT_NEAR(parts.back()->startPoint.y, 100, 1e-6);
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    EXPECT_TRUE(Equal2DTol(parts[i]->endPoint, parts[i + 1]->startPoint, 1e-9)) << i;
}

// ---- Dialogs and the arc tool

TEST_F(CommandTest, DialogValues) {
  // Equal counts give 0, which stands for leaving the points as they are.
  EXPECT_EQ(CurveTypeNewCount(3, 3), 0);
  EXPECT_EQ(CurveTypeNewCount(3, 5), 7);
  // The scroll position is four times the mix, so 1 is at position 4 and 0.25 at position 1, and
  // the two functions undo each other.
  EXPECT_EQ(NickScrollPosition(1), 4);
  EXPECT_EQ(NickMixOfPosition(4), 1);
  EXPECT_EQ(NickMixOfPosition(1), 0.25);
  EXPECT_EQ(RotateFormWidth(300, 200), 370);
  EXPECT_EQ(RotateFormWidth(300, 100), 300);

  Panel2D* p = Rect(0, 0, 100, 50);
  Curve* rtl = AddInternal(p, {80, 20}, {20, 20}, PenPlot, 2);
  TextDialogValues v = OpenTextValues(rtl);
  // The line runs from right to left, so text along it would stand on its head. The dialog
  // therefore opens with the three settings that turn it upright, while the left-to-right bottom
  // side needs none.
  EXPECT_TRUE(v.style.otherEnd && v.style.rotate180 && v.style.otherSide);
  EXPECT_FALSE(OpenTextValues(p->firstCurve).style.otherEnd);
  v.text = "JIB";
  ApplyTextValues(rtl, v);
  ASSERT_TRUE(rtl->hasText() && rtl->textStyle());
  EXPECT_EQ(*rtl->text(), "JIB");
  // Applying an empty text removes the style together with the text, so no style is left on a
  // curve without one.
  v.text.clear();
  ApplyTextValues(rtl, v);
  EXPECT_FALSE(rtl->hasText());
  EXPECT_EQ(rtl->textStyle(), nullptr);
}

// The text and nick values of the last dialog are kept in the preference record, at the
// places its readers expect, and the next curve opens with them.
TEST_F(CommandTest, TextAndNickValuesLiveInThePreferenceRecord) {
  Panel2D* p = Rect(0, 0, 100, 50);
  Curve* a = AddInternal(p, {20, 20}, {80, 20}, PenPlot, 2);
  Curve* b = AddInternal(p, {20, 30}, {80, 30}, PenPlot, 3);
  TextDialogValues v = OpenTextValues(a);
  EXPECT_EQ(v.style.height, 10);
  v.text = "JIB";
  v.style.height = 25;
  v.style.across = -3.5;
  ApplyTextValues(a, v);
  NickBlock n = OpenNickValues(a);
  EXPECT_EQ(n.size, 0.5);
  EXPECT_EQ(n.anglePerNick, 2);
  n.size = 1.5;
  n.anglePerNick = 4;
  n.balance = 0.75;
  ApplyNickValues(a, n);
  // A Real48 takes six bytes, so the three nick values follow one another directly at 10436, 10442
  // and 10448. The test values are exact in binary and survive the conversion unchanged.
  EXPECT_DOUBLE_EQ(Real48ToDouble(PrefRec + 2139), 25);
  EXPECT_DOUBLE_EQ(Real48ToDouble(PrefRec + 2146), -3.5);
  EXPECT_DOUBLE_EQ(Real48ToDouble(PrefRec + 10436), 1.5);
  EXPECT_DOUBLE_EQ(Real48ToDouble(PrefRec + 10442), 4);
  EXPECT_DOUBLE_EQ(Real48ToDouble(PrefRec + 10448), 0.75);
  // The second line has no text or nicks of its own, so what it shows can only come from the
  // record.
  EXPECT_DOUBLE_EQ(OpenTextValues(b).style.height, 25);
  EXPECT_DOUBLE_EQ(OpenTextValues(b).style.across, -3.5);
  EXPECT_DOUBLE_EQ(OpenNickValues(b).balance, 0.75);
}

TEST_F(CommandTest, CurveTypeDialogKeepsAnUnchangedCount) {
  Panel2D* p = Rect(0, 0, 100, 50);
  Curve* c = AddInternal(p, {10, 10}, {60, 10}, PenPlot, 2);
  uint8_t type = 0;
  // Starts at -1 so that the 0 expected below must have been written by the dialog.
  int32_t count = -1;
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = static_cast<TtypeDia&>(f);
        d.SpeedButton2->click();
        d.OK->click();
      },
      "TtypeDia");
  ASSERT_TRUE(AskCurveType(c, type, count));
  EXPECT_EQ(type, SplineCurveType);
  EXPECT_EQ(count, 0);
}

TEST_F(CommandTest, NickScrollBarAtTheBottomGivesEqualWidth) {
  Panel2D* p = Rect(0, 0, 100, 50);
  p->firstCurve->setOuterSeam(10);
  OpenShapeEditor(p);
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = static_cast<TNickDia&>(f);
        // The maximum is the bottom of the bar and stands for a mix of 1.
        d.mixScroll->setValue(d.mixScroll->maximum());
        d.OK->click();
      },
      "TNickDia");
  ASSERT_TRUE(EditNicks(p->firstCurve, nullptr, 1, 10));
  ASSERT_NE(p->firstCurve->nicks(), nullptr);
  EXPECT_EQ(p->firstCurve->nicks()->balance, 1);
  // The accepted value goes both into the side's own block and into the preference for the next
  // one.
  EXPECT_EQ(NickMixPref.get(), 1);
}

TEST_F(CommandTest, TheArcToolsSlotLiesBetweenItsRadii) {
  Panel2D* p = Rect(0, 0, 300, 300);
  OpenShapeEditor(p);
  ShapeEditor.addRadius = 5;
  // The current point (100, 0) is 100 mm from this centre and sets the arc's radius. The add
  // radius of 5 is half the slot's width, so the slot's long sides lie at 105 and 95.
  fit::ArcCentre = {0, 0};
  Curve* circle = AddMarkCurve(CircleCurveType, {100, 0});
  ShapeEditor.curve = circle;
  ASSERT_TRUE(fit::AddArcAboutCentre(90));
  std::vector<Curve*> made;
  for (Curve* c = circle->next; c; c = c->next)
    made.push_back(c);
  ASSERT_EQ(made.size(), 5u);
  // The arc through the current point, then the slot's four sides.
  for (int i = 0; i <= 10; ++i)
    EXPECT_NEAR(Length2D(At(made[0], i / 10.0)), 100, 0.05);
  // Curve 2 is the outer long side and curve 4 the inner one. Curves 1 and 3 are the round ends
  // between them.
  for (int k : {2, 4}) {
    double r = k == 2 ? 105 : 95;
    for (int i = 0; i <= 10; ++i)
      EXPECT_NEAR(Length2D(At(made[k], i / 10.0)), r, 0.05) << k;
  }
  for (int k : {1, 3}) {
    Point2D mid = At(made[k], 0.5);
    Point2D centre{(made[k]->startPoint.x + made[k]->endPoint.x) / 2,
                   (made[k]->startPoint.y + made[k]->endPoint.y) / 2};
    // The chord of a round end is the slot's full width of 10. The middle of a half circle over it
    // lies one radius, 5, from the chord's centre.
    EXPECT_NEAR(Distance2D(mid, centre), 5, 0.05) << k;
  }
  // The half circles close the slot beyond its ends.
  EXPECT_LT(At(made[1], 0.5).y, -4.9);
  EXPECT_LT(At(made[3], 0.5).x, -4.9);
  // The outer side ends at (0, 105), a quarter turn anticlockwise from where it began.
  EXPECT_NEAR(made[2]->endPoint.x, 0, 1e-9);
  EXPECT_NEAR(made[2]->endPoint.y, 105, 1e-9);
  for (size_t i = 1; i + 1 < made.size(); ++i)
    EXPECT_TRUE(Equal2DTol(made[i]->endPoint, made[i + 1]->startPoint, 1e-9));
  // The closing joint leads back to curve 1 and not to curve 0, because the arc is separate from
  // the slot.
  EXPECT_TRUE(Equal2DTol(made.back()->endPoint, made[1]->startPoint, 1e-9));
  EXPECT_EQ(ShapeEditor.curve, made.back());
}

} // namespace

namespace {

// Copy and paste of a side's seam in seam mode: the widths and the end styles go together,
// and a side copied without end styles leaves the side it is pasted on without them.
TEST_F(CommandTest, SeamPasteCarriesTheEndStylesOrRemovesThem) {
  Panel2D* p = Rect(0, 0, 200, 100);
  Curve* styled = Side(p, 0);
  Curve* plain = Side(p, 1);
  Curve* other = Side(p, 2);
  styled->setOuterSeam(12);
  styled->setInnerSeam(4);
  styled->setNicks(new NickBlock{1.5, 4, 0.75});
  plain->setOuterSeam(20);
  other->setNicks(new NickBlock{3, 10, 0});
  OpenShapeEditor(p);
  fit::seamIconClick();
  ASSERT_EQ(ShapeEditor.mode, SeamEditMode);
  struct Case {
    int from, to;
    bool styles;
    NickBlock expected;
    double outer, inner;
  } cases[] = {
      {0, 1, true, {1.5, 4, 0.75}, 12, 4}, // onto a side without end styles: made
      {0, 2, true, {1.5, 4, 0.75}, 12, 4}, // onto one with others: replaced
      {3, 2, false, {}, 0, 0},             // from a side without: removed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    // The sides are looked up in the editor's panel for every case and not taken from the pointers
    // fetched before it was opened.
    ShapeEditor.curve = Side(ShapeEditor.panel, c.from);
    CopySeamWidths();
    ShapeEditor.curve = Side(ShapeEditor.panel, c.to);
    PasteSeamWidths();
    Curve* side = Side(ShapeEditor.panel, c.to);
    EXPECT_EQ(c.outer, side->outerSeam());
    EXPECT_EQ(c.inner, side->innerSeam());
    // The rows depend on their order: the second gives side 2 a copied block, and the third must
    // then take it away again.
    ASSERT_EQ(c.styles, side->nicks() != nullptr);
    if (c.styles) {
      EXPECT_EQ(c.expected.size, side->nicks()->size);
      EXPECT_EQ(c.expected.anglePerNick, side->nicks()->anglePerNick);
      EXPECT_EQ(c.expected.balance, side->nicks()->balance);
      // A shared block would let a later change to one side alter the other as well.
      EXPECT_NE(Side(ShapeEditor.panel, c.from)->nicks(), side->nicks()) << "a block of its own";
    }
  }
  // The copied side keeps its own block.
  ASSERT_NE(nullptr, Side(ShapeEditor.panel, 0)->nicks());
  EXPECT_EQ(1.5, Side(ShapeEditor.panel, 0)->nicks()->size);
}

} // namespace
