/*
 * Checks the corner rounding of the shape editor by running it on small panels with its radius
 * dialog answered by script. In most tests a panel is opened, the corner is made current, and an
 * answer is queued before RoundCorner is called, because the dialog runs inside that call. The
 * checks then read the panel's curve list: a successful rounding shortens the two sides and links
 * one new curve between them. Other tests drive the dialog alone, or the joining of two sides into
 * one point array. The fixture expects no queued answer to be left at the end, so each answer has
 * to be used up.
 */
#include "shape_editor/RoundCorner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/Spline.h"
#include "shape_editor/fitForm.h"
#include "shape_editor/tests/ShapeFixture.h"
#include "testing/PanelBuilders.h"

namespace {

using CornerTest = ShapeFixture;

// The radius dialog answered with a kind, a measure and a typed size; the first OK takes the
// typed number over, the second closes.
void AnswerRadius(int kind, int measure, const char* size, double* shownLargest = nullptr) {
  // The handler runs later, when the dialog opens, and it copies only the pointers: the size text
  // and the target of shownLargest must still exist then.
  uitest::Answer(
      [=](platform::Form& f) {
        auto& d = static_cast<TRadiusDia&>(f);
        d.kindGroup->button(kind)->click();
        // The chamfer's measure buttons follow the three shared by the other kinds, so chamfer
        // with measure 1 presses button 4 and arc with measure 1 presses button 1.
        d.SpeedButton[(kind == CornerChamfer ? 3 : 0) + measure]->click();
        // Read after the kind and measure are pressed, so the limit belongs to that choice, and
        // before a size is typed.
        if (shownLargest) *shownLargest = std::stod(d.Label1->text().toStdString());
        d.size->setText(size);
        d.size->setModified(true);
        d.OK->click();
        d.OK->click();
      },
      "TRadiusDia");
}

// The corner of a 100 x 100 square between its bottom and right sides, current at the bottom
// side's end.
Panel2D* SquareAtCorner() {
  Panel2D* p = ShapeFixture::Rect(0, 0, 100, 100);
  OpenShapeEditor(p);
  ShapeEditor.curve = p->firstCurve;
  ShapeEditor.atStart = false;
  return p;
}

TEST_F(CornerTest, ArcOfRadiusTwentyOnARightCorner) {
  Panel2D* p = SquareAtCorner();
  Curve* bottom = p->firstCurve;
  Curve* right = bottom->next;
  double largest = 0;
  AnswerRadius(CornerArc, 0, "20", &largest);
  ASSERT_TRUE(RoundCorner(bottom, false, true));
  EXPECT_NEAR(largest, 99, 1e-9); // 0.99 x 100 x tan 45
  Curve* arc = bottom->next;
  ASSERT_NE(arc, right);
  EXPECT_EQ(arc->next, right);
  // On a right angle the cut back equals the radius, 20 / tan 45 = 20, so the bottom side ends at
  // 100 - 20 = 80 and the right side starts at 20.
  EXPECT_NEAR(bottom->endPoint.x, 80, 1e-6);
  EXPECT_NEAR(bottom->endPoint.y, 0, 1e-6);
  EXPECT_NEAR(right->startPoint.x, 100, 1e-6);
  EXPECT_NEAR(right->startPoint.y, 20, 1e-6);
  EXPECT_TRUE(Equal2D(arc->startPoint, bottom->endPoint));
  EXPECT_TRUE(Equal2D(arc->endPoint, right->startPoint));
  ASSERT_EQ(arc->curveType, SplineCurveType);
  ASSERT_EQ(arc->spline.count, 3);
  EXPECT_NEAR(std::fabs(ArcSideRadius(arc)), 20, 1e-6);
  // The arc bulges toward the old corner.
  Point2D s, e, n;
  GetCurveEnds(arc, s, e, n);
  // The spline's points are stored relative to its ends, so the middle one is converted to panel
  // coordinates before distances are measured.
  Point2D mid = UVToPoint2D(arc->spline.points[1], s, e, n);
  // The arc's centre is (80, 20). The old corner lies 28.28 from it, so a middle point bulging the
  // right way is about 8.28 from the corner.
  EXPECT_NEAR(Distance2D(mid, {80, 20}), 20, 1e-6);
  EXPECT_LT(Distance2D(mid, {100, 0}), Distance2D(mid, {80, 20}));
  EXPECT_EQ(arc->isOutline, 1);
  EXPECT_EQ(ShapeEditor.curve, arc);
  EXPECT_TRUE(CanUndo());
}

TEST_F(CornerTest, TheRadiusDialogSwapsItsMeasureButtonsWithTheKind) {
  RadiusDialogRequest r;
  r.kind = CornerArc;
  r.measure = 2;
  r.size = 10;
  // Five different limits let the label tell which entry it shows: the arc depth reads largest[2],
  // which is 3, and the chamfer depth largest[4], which is 5.
  r.largest[0] = 1, r.largest[1] = 2, r.largest[2] = 3, r.largest[3] = 4, r.largest[4] = 5;
  std::string shown[2];
  bool arcShown = false, chamferShown = true, samePressed = false;
  uitest::Answer(
      [&](platform::Form& f) {
        auto& d = static_cast<TRadiusDia&>(f);
        shown[0] = d.Label1->text().toStdString(); // the arc depth
        arcShown = !d.measurePage[0]->isHidden() && d.measurePage[1]->isHidden();
        d.kindGroup->button(CornerChamfer)->click();
        chamferShown = !d.measurePage[1]->isHidden() && d.measurePage[0]->isHidden();
        samePressed = d.SpeedButton[3 + 2]->isChecked();
        shown[1] = d.Label1->text().toStdString(); // the chamfer depth
        // One OK closes the dialog here because no new size was typed.
        d.OK->click();
      },
      "TRadiusDia");
  ASSERT_TRUE(ShowRadiusDialog(r));
  EXPECT_TRUE(arcShown);
  EXPECT_TRUE(chamferShown);
  EXPECT_TRUE(samePressed);
  EXPECT_DOUBLE_EQ(std::stod(shown[0]), 3);
  EXPECT_DOUBLE_EQ(std::stod(shown[1]), 5);
  EXPECT_EQ(r.kind, CornerChamfer);
  EXPECT_EQ(r.measure, 2);
  EXPECT_FALSE(r.deletePressed);
  // Cancel leaves the request as it was.
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = static_cast<TRadiusDia&>(f);
        d.kindGroup->button(CornerArc)->click();
        d.SpeedButton[0]->click();
        d.Cancel->click();
      },
      "TRadiusDia");
  EXPECT_FALSE(ShowRadiusDialog(r));
  EXPECT_EQ(r.kind, CornerChamfer);
  EXPECT_EQ(r.measure, 2);
}

TEST_F(CornerTest, ChamferBySideDistanceAndTooLarge) {
  Panel2D* p = Rect(0, 0, 100, 100, 2);
  Panel2D* q = Rect(0, 300, 100, 100, 1);
  OpenShapeEditor(p);
  Curve* bottom = p->firstCurve;
  ShapeEditor.curve = bottom;
  ShapeEditor.atStart = false;
  Curve* right = bottom->next;
  AnswerRadius(CornerChamfer, 1, "30");
  ASSERT_TRUE(RoundCorner(bottom, false, true));
  Curve* chamfer = bottom->next;
  // Cutting 30 off both sides of a right angle gives a chamfer of 30 x sqrt 2 = 42.43.
  EXPECT_NEAR(Distance2D(chamfer->startPoint, chamfer->endPoint), 42.43, 0.005);
  EXPECT_NEAR(bottom->endPoint.x, 70, 1e-9);
  EXPECT_NEAR(right->startPoint.y, 30, 1e-9);

  // A side distance longer than a side: the message and no change.
  fit::scrollPanel(EditorPanel(q).orderIndex);
  ASSERT_EQ(ShapeEditor.panel, q);
  Curve* b2 = q->firstCurve;
  ShapeEditor.curve = b2;
  ShapeEditor.atStart = false;
  AnswerRadius(CornerChamfer, 1, "120");
  uitest::AnswerMessage("sorry, value was too large");
  EXPECT_FALSE(RoundCorner(b2, false, true));
  EXPECT_NEAR(q->firstCurve->endPoint.x, 100, 1e-9);
  // Still four sides: no chamfer was linked in.
  EXPECT_EQ(q->firstCurve->next->next->next->next, nullptr);
}

TEST_F(CornerTest, MeasuresFoundBySearch) {
  struct Case {
    int kind, measure;
    const char* size;
    double cutBack; // along each side
  };
  // Arc by tangent distance 25; arc by depth d (radius r = d / (sqrt 2 - 1)), chamfer by its
  // length 42.43 and by its depth 15 (cut back 15 sqrt 2).
  const double depth = 20 * (std::sqrt(2.0) - 1);
  // Must outlive the loop, as the queued handler holds a pointer to this text. The depth for
  // radius 20 is about 8.284.
  char depthText[32];
  std::snprintf(depthText, sizeof depthText, "%.6f", depth);
  for (const Case& k :
       {Case{CornerArc, 1, "25", 25}, Case{CornerArc, 2, depthText, 20},
        Case{CornerChamfer, 0, "42.4264", 30}, Case{CornerChamfer, 2, "15", 15 * std::sqrt(2.0)},
        Case{CornerBSpline, 0, "20", 20}}) {
    Panel2D* p = SquareAtCorner();
    Curve* bottom = p->firstCurve;
    AnswerRadius(k.kind, k.measure, k.size);
    ASSERT_TRUE(RoundCorner(bottom, false, true)) << k.kind << " " << k.measure;
    EXPECT_NEAR(100 - bottom->endPoint.x, k.cutBack, 0.01) << k.kind << " " << k.measure;
    EXPECT_NEAR(bottom->next->next->startPoint.y, k.cutBack, 0.01);
    const Curve* added = bottom->next;
    const uint8_t type = k.kind == CornerChamfer ? LineCurveType
                         : k.kind == CornerArc   ? SplineCurveType
                                                 : BSplineCurveType;
    EXPECT_EQ(added->curveType, type);
    if (k.kind == CornerBSpline) {
      EXPECT_TRUE(added->tangentAtStart() && added->tangentAtEnd());
    }
    // Dropping the edit and freeing the nest gives the next case a fresh square as its only panel.
    CloseShapeEditor(false);
    KillPanelList(NestList);
  }
}

TEST_F(CornerTest, ArcSidesKeepTheirRadius) {
  // A round panel: four quarter circles of radius 100; the corner between two of them is
  // smooth, so give one side a kink first by moving the joint out.
  Panel2D* p = testsupport::CirclePanel(100);
  testsupport::SetContour(p, 1);
  AddPanelToList(p, false);
  Curve* a = p->firstCurve;
  Curve* b = a->next;
  // Both ends move together so that the outline stays closed at the joint.
  a->endPoint = b->startPoint = {0, 160};
  // Measured after the joint has moved, since the rounding must keep the radii the sides have at
  // that moment.
  const double ra = ArcSideRadius(a), rb = ArcSideRadius(b);
  ASSERT_NE(ra, 0);
  OpenShapeEditor(p);
  ShapeEditor.curve = a;
  ShapeEditor.atStart = false;
  AnswerRadius(CornerArc, 0, "10");
  ASSERT_TRUE(RoundCorner(a, false, true));
  Curve* a2 = p->firstCurve;
  // The new arc sits between the two sides, so the second is two steps on.
  Curve* b2 = a2->next->next;
  ASSERT_EQ(a2->curveType, SplineCurveType);
  ASSERT_EQ(b2->curveType, SplineCurveType);
  EXPECT_NEAR(ArcSideRadius(a2), ra, 1e-6);
  EXPECT_NEAR(ArcSideRadius(b2), rb, 1e-6);
  EXPECT_LT(Distance2D(a2->startPoint, a2->endPoint), Distance2D({100, 0}, {0, 160}));
}

TEST_F(CornerTest, DeleteOrTinySizeChangesNothing) {
  Panel2D* p = SquareAtCorner();
  uitest::Answer([](platform::Form& f) { static_cast<TRadiusDia&>(f).Delete->click(); },
                 "TRadiusDia");
  // Delete returns true even though this corner has no rounding to remove, while cancelling
  // returns false; the square keeps its four sides either way.
  EXPECT_TRUE(RoundCorner(p->firstCurve, false, false));
  uitest::AnswerCancel();
  EXPECT_FALSE(RoundCorner(p->firstCurve, false, false));
  EXPECT_EQ(p->firstCurve->next->next->next->next, nullptr);
  EXPECT_EQ(p->firstCurve->endPoint.x, 100);
}

// Two long sides: the joined array holds every point of both, the second side's tail too.
TEST_F(CornerTest, JoinedArrayHoldsBothLongCurves) {
  // Each side's count fits in 16 bits, but the joined 119999 points do not.
  const int n = 60000;
  Curve* a = NewStraightLineCurve({0, 0}, {0, 0});
  Curve* b = NewStraightLineCurve({0, 0}, {0, 0});
  FreePointArray(a->line);
  FreePointArray(b->line);
  NewLine(n, n, a->line, 0);
  NewLine(n, n, b->line, 0);
  for (int i = 0; i < n; ++i) {
    a->line.points[i] = {i * 0.5, 0};
    b->line.points[i] = {(n - 1) * 0.5, i * 0.5};
  }
  int32_t capacity, corner, count;
  std::vector<Point2D> pts;
  GetEnvelopeCurveOfNonZeroLengths(a, b, capacity, corner, count, pts);
  // The joint (29999.5, 0) ends one side and starts the other but is stored once, hence 2n - 1.
  // Its position n counts from one.
  EXPECT_EQ(count, 2 * n - 1);
  EXPECT_EQ(corner, n);
  EXPECT_EQ(pts.back().y, (n - 1) * 0.5);
  // These curves belong to no panel, so the fixture's clean-up would not free them.
  KillCurvePtr(a);
  KillCurvePtr(b);
}

} // namespace
