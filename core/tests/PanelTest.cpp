/*
 * Exercises panels through the global NestList and on their own: defaults, drawing order,
 * numbering, coordinate mapping, copying and moving. Panels made by AddPanels belong to NestList,
 * which the fixture empties after a test, while a panel made by NewPanel2D and never added has to
 * be killed by the test itself. Messages the code under test shows are queued beforehand with
 * AnswerMessage and counted afterwards.
 */
#include "core/Panel2D.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/FabricData.h"
#include "core/Polygons.h"
#include "platform/testing/ModalDriver.h"

namespace {

class PanelTest : public ::testing::Test {
protected:
  void TearDown() override { KillPanelList(NestList); }
  // Returned in creation order, so index 0 is the oldest panel. The pointers are borrowed:
  // NestList keeps the panels and TearDown frees them.
  std::vector<Panel2D*> AddPanels(int n) {
    std::vector<Panel2D*> added;
    for (int i = 0; i < n; ++i) {
      Panel2D* p = NewPanel2D();
      EXPECT_TRUE(AddPanelToList(p, false));
      added.push_back(p);
    }
    return added;
  }
};

// The ends go both into the line's points and into startPoint and endPoint, so the two records
// agree. A curve hung on a panel goes with that panel; one kept loose must be killed by the
// caller.
Curve* SheetLine(const Point2D& a, const Point2D& b) {
  Curve* c = newCurvePtr(LineCurveType, 0, 0, 1, 2, 0, 0, 0, nullptr);
  AddPtToLineCurve(c->line, a, true);
  AddPtToLineCurve(c->line, b, true);
  c->startPoint = a;
  c->endPoint = b;
  return c;
}

TEST_F(PanelTest, NewPanelsStartFromTheirDefaults) {
  FabricWidth.set(1200);
  Panel2D* p = NewPanel2D();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->fabricWidth, 1200);
  EXPECT_EQ(p->heightRef, 1000);
  EXPECT_EQ(p->colour, 0x8000);
  EXPECT_EQ(p->colourIndex, 2);
  EXPECT_EQ(p->factorA, 1);
  EXPECT_EQ(p->textScale, 1);
  EXPECT_EQ(p->firstCurve, nullptr);
  // The pointer is passed by reference and comes back null, which lets NewTrianglePanel fill the
  // same variable next.
  KillPanelPtr(p);
  EXPECT_EQ(p, nullptr);

  NewTrianglePanel(p);
  EXPECT_EQ(p->panelNumber, 1);
  EXPECT_EQ(p->drawingOrder, 1);
  int sides = 0;
  for (Curve* c = p->firstCurve; c; c = c->next, ++sides) {
    EXPECT_EQ(c->isOutline, 1);
    if (c->next) {
      EXPECT_EQ(c->next->prev, c);
      EXPECT_TRUE(Equal2D(c->endPoint, c->next->startPoint));
    }
  }
  EXPECT_EQ(sides, 3);
  KillPanelPtr(p);
}

TEST_F(PanelTest, TheNewestPanelComesFirstInDrawingOrder) {
  std::vector<Panel2D*> p = AddPanels(3);
  // An added panel takes order 1 and pushes the earlier ones back by one, so after three additions
  // the oldest stands at 3.
  EXPECT_EQ(p[0]->drawingOrder, 3);
  EXPECT_EQ(p[1]->drawingOrder, 2);
  EXPECT_EQ(p[2]->drawingOrder, 1);
  EXPECT_EQ(GetMaxDrawingOrder(), 3);
  EXPECT_EQ(DrawingOrderToPanel2D(2), p[1]);

  // Moving the panel at 3 to the front shifts those that stood before it: p[2] goes from 1 to 2
  // and p[1] from 2 to 3.
  PanelToFirstDrawingOrder(p[0]);
  EXPECT_EQ(p[0]->drawingOrder, 1);
  EXPECT_EQ(p[1]->drawingOrder, 3);
  EXPECT_EQ(p[2]->drawingOrder, 2);

  // A duplicate follows its original in the list and comes to the front.
  p[1]->compactOrder = 4;
  p[1]->panelNumber = 1;
  Panel2D* copy = DuplicatePanelInList(p[1], true);
  EXPECT_EQ(p[1]->next, copy);
  EXPECT_EQ(copy->next, p[2]);
  EXPECT_EQ(copy->drawingOrder, 1);
  EXPECT_EQ(copy->compactOrder, 0);
  EXPECT_EQ(copy->panelNumber, 2);
  EXPECT_EQ(GetMaxDrawingOrder(), 4);
  EXPECT_EQ(uitest::ShownMessages().size(), 0u);

  uitest::AnswerMessage("1 in DrawingOrderToPanel2D");
  EXPECT_EQ(DrawingOrderToPanel2D(9), nullptr);
  // Four panels with a highest order of 7 no longer match. The message names both figures, and the
  // highest order found is still returned.
  p[2]->drawingOrder = 7;
  uitest::AnswerMessage("1 in GetMaxDrawingOrder : 4 7");
  EXPECT_EQ(GetMaxDrawingOrder(), 7);
  EXPECT_FALSE(AddPanelToList(nullptr, false));
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

TEST_F(PanelTest, FreePanelNumbersFillTheFirstGap) {
  std::vector<Panel2D*> p = AddPanels(4);
  AssignFreePanelNumber(p[3]);
  EXPECT_EQ(p[3]->panelNumber, 1);
  p[0]->panelNumber = 1;
  p[1]->panelNumber = 2;
  p[2]->panelNumber = 4;
  // The other panels hold 1, 2 and 4, so the first gap is 3.
  AssignFreePanelNumber(p[3]);
  EXPECT_EQ(p[3]->panelNumber, 3);
  // Its own number does not count as taken.
  p[3]->panelNumber = 5;
  p[2]->panelNumber = 3;
  AssignFreePanelNumber(p[3]);
  EXPECT_EQ(p[3]->panelNumber, 4);

  std::string name = "JIB";
  // The panel owns this heap string. The label puts the number before the name and leaves out a
  // number of 0.
  p[3]->name = new std::string(name);
  EXPECT_EQ(GetPanelLabel(p[3]), "4JIB");
  p[3]->panelNumber = 0;
  EXPECT_EQ(GetPanelLabel(p[3]), "JIB");
}

TEST_F(PanelTest, PanelPointsMapToTheSheet) {
  struct Case {
    double rotation;
    uint8_t mirrorX, mirrorY;
    Point2D in, out;
  };
  // A point is mirrored first, then rotated, then shifted by the origin. With rotation 90 and
  // mirrorX, (10, 0) becomes (-10, 0), then (0, 10), then (100, 60); rotating before mirroring
  // would give (100, 40).
  const Case cases[] = {
      {90, 0, 0, {10, 0}, {100, 40}},  {90, 1, 0, {10, 0}, {100, 60}},
      {0, 0, 0, {10, 5}, {110, 55}},   {0, 0, 1, {10, 5}, {110, 45}},
      {180, 1, 1, {10, 5}, {110, 55}}, {-90, 0, 0, {10, 0}, {100, 60}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rotation);
    Panel2D* p = NewPanel2D();
    p->origin = {100, 50};
    p->rotation = k.rotation;
    p->mirrorX = k.mirrorX;
    p->mirrorY = k.mirrorY;
    Point2D q = k.in;
    PanelPointToSheet(p, q);
    EXPECT_NEAR(q.x, k.out.x, 1e-9);
    EXPECT_NEAR(q.y, k.out.y, 1e-9);
    KillPanelPtr(p);
  }
  Panel2D* p = NewPanel2D();
  p->panelKind = TextPanel;
  // The slant moves x by y times its tangent: at 45 degrees, 10 up the y axis adds 10 to x.
  p->slant = 45;
  Point2D q{0, 10};
  PanelPointToSheet(p, q);
  EXPECT_NEAR(q.x, 10, 1e-9);
  EXPECT_NEAR(q.y, 10, 1e-9);
  KillPanelPtr(p);
}

// A chord-local point placed through the mirrored ends lands where mirroring the unmirrored
// point puts it.
TEST_F(PanelTest, MirroredCurveEndsMirrorTheShape) {
  Curve* c = SheetLine({10, 0}, {30, 20});
  Point2D local{0.4, 0.3};
  // Bit 0 is mirrorX and bit 1 is mirrorY, so the loop covers the four combinations, starting with
  // no mirroring.
  for (int flags = 0; flags < 4; ++flags) {
    SCOPED_TRACE(flags);
    Panel2D* p = NewPanel2D();
    p->origin = {5, 7};
    Point2D s, e, n;
    GetCurveEndsInPanel(p, c, s, e, n);
    Point2D plain = UVToPoint2D(local, s, e, n);
    p->mirrorX = flags & 1;
    p->mirrorY = (flags >> 1) & 1;
    GetCurveEndsInPanel(p, c, s, e, n);
    Point2D mirrored = UVToPoint2D(local, s, e, n);
    // MirrorInPanel works in place from the panel's flags, so it must run after they are set; the
    // plain point was computed before that.
    MirrorInPanel(p, plain);
    EXPECT_NEAR(mirrored.x, plain.x, 1e-9);
    EXPECT_NEAR(mirrored.y, plain.y, 1e-9);
    KillPanelPtr(p);
  }
  KillCurvePtr(c);
}

TEST_F(PanelTest, CopiesOwnTheirCurvesAndNames) {
  std::vector<Panel2D*> p = AddPanels(3);
  for (Panel2D* q : p) {
    q->firstCurve = SheetLine({0, 0}, {1, 1});
    q->envelopeList = SheetLine({0, 0}, {2, 2});
    q->polygon = NewPolygon(4);
  }
  p[1]->selected = 1;
  p[1]->name = new std::string("FOOT");
  // With true, the copy takes just the selected panel, hence the null next. Envelope and polygon
  // are left out of it.
  Panel2D* copies = CopyPanelList(NestList, true);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->next, nullptr);
  EXPECT_EQ(*copies->name, "FOOT");
  EXPECT_NE(copies->name, p[1]->name);
  ASSERT_NE(copies->firstCurve, nullptr);
  EXPECT_NE(copies->firstCurve, p[1]->firstCurve);
  EXPECT_EQ(copies->envelopeList, nullptr);
  EXPECT_EQ(copies->polygon, nullptr);
  KillPanelList(copies);

  // Unlike the list copy, a single duplicate gets its own envelope list, though still no polygon.
  // Killing it before looking at the original again shows that nothing was shared.
  Panel2D* dup = DuplicatePanel(p[1]);
  ASSERT_NE(dup->envelopeList, nullptr);
  EXPECT_NE(dup->envelopeList, p[1]->envelopeList);
  EXPECT_EQ(dup->polygon, nullptr);
  KillPanelPtr(dup);
  EXPECT_EQ(*p[1]->name, "FOOT");
  EXPECT_EQ(p[1]->envelopeList->line.points[1].x, 2);

  KillAllPanelPolygons();
  for (Panel2D* q : p)
    EXPECT_EQ(q->polygon, nullptr);
}

TEST_F(PanelTest, MovingAPanelMovesItsSheetListsOnly) {
  Panel2D* p = NewPanel2D();
  p->polygon = NewPolygon(4);
  p->origin = {10, 10};
  p->box = {0, 0, 20, 20};
  p->labelPoint = {12, 8};
  p->firstCurve = SheetLine({0, 0}, {5, 0});
  p->envelopeList = SheetLine({0, 0}, {5, 0});
  p->partnerList = SheetLine({0, 0}, {5, 0});
  p->seamList = newCurvePtr(CrossCurveType, 0, 0, 0, 0, 0, 0, 0, nullptr);
  // A move by nothing must leave the polygon in place; a real move drops it rather than shifting
  // it.
  MovePanel(p, 0, 0);
  EXPECT_NE(p->polygon, nullptr);
  MovePanel(p, 5, -1);
  EXPECT_EQ(p->polygon, nullptr);
  EXPECT_EQ(p->origin.x, 15);
  EXPECT_EQ(p->box.yMax, 19);
  EXPECT_EQ(p->envelopeList->line.points[1].x, 10);
  EXPECT_EQ(p->envelopeList->line.points[1].y, -1);
  EXPECT_EQ(p->seamList->startPoint.x, 5);
  EXPECT_EQ(p->labelPoint.x, 17);
  EXPECT_EQ(p->labelPoint.y, 7);
  // The panel's own curves and partnerList keep their coordinates, while the envelope and seam
  // lists shift with the origin.
  EXPECT_EQ(p->firstCurve->line.points[1].x, 5);
  EXPECT_EQ(p->partnerList->line.points[1].x, 5);
  KillPanelPtr(p);
}

} // namespace
