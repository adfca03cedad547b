#include "shape_editor/FitNFP.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shape_editor/tests/ShapeFixture.h"

namespace {

using NFPTest = ShapeFixture;

double Area(const std::vector<Point2D>& p) {
  double a = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
  return a / 2;
}

RealRect Box(const std::vector<Point2D>& p) {
  RealRect r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const Point2D& q : p)
    ExtendRealRect(q, r);
  return r;
}

Panel2D* Outline(const std::vector<Point2D>& pts, uint16_t number) {
  Panel2D* p = NewPanel2D();
  Curve* last = nullptr;
  for (size_t i = 0; i < pts.size(); ++i) {
    Curve* c = NewStraightLineCurve(pts[i], pts[(i + 1) % pts.size()]);
    c->isOutline = 1;
    c->penStyle = PenCut;
    if (last)
      InsertCurveAfter(c, last);
    else
      p->firstCurve = c;
    last = c;
  }
  p->panelNumber = number;
  AddPanelToList(p, false);
  return p;
}

TEST_F(NFPTest, TwoSquaresGiveTheSquareOfTheirSidesSum) {
  const double a = 100, b = 40;
  Panel2D* fixed = Outline({{0, 0}, {a, 0}, {a, a}, {0, a}}, 1);
  Panel2D* moving = Outline({{0, 0}, {b, 0}, {b, b}, {0, b}}, 2);
  OuterNFP nfp = GetOuterNFP(NFPSegments(GetEnvelopeArray(fixed, false), GetEnvelopeArray(moving, true)));
  ASSERT_TRUE(nfp.closed);
  RealRect box = Box(nfp.contour);
  EXPECT_NEAR(box.xMax - box.xMin, a + b, 1e-9);
  EXPECT_NEAR(box.yMax - box.yMin, a + b, 1e-9);
  EXPECT_NEAR(Area(nfp.contour), (a + b) * (a + b), 1e-6);
  EXPECT_NEAR(nfp.reference.x, box.xMin, 1e-9);
}

TEST_F(NFPTest, AnLShapedPiecesTraceCloses) {
  Panel2D* fixed = Outline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1);
  Panel2D* piece = Outline({{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}}, 2);
  OpenShapeEditor(fixed);
  OuterNFP nfp = ShowPairNFP(fixed, piece);
  ASSERT_TRUE(nfp.closed);
  ASSERT_GT(nfp.contour.size(), 4u);
  EXPECT_NEAR(nfp.contour.front().x, nfp.contour.back().x, 0.01);
  EXPECT_NEAR(nfp.contour.front().y, nfp.contour.back().y, 0.01);
  RealRect box = Box(nfp.contour);
  EXPECT_NEAR(box.xMax - box.xMin, 160, 1e-6);
  EXPECT_NEAR(box.yMax - box.yMin, 150, 1e-6);
  // The outer contour encloses the square grown by the piece: more than the square alone and
  // no more than the box.
  EXPECT_GT(Area(nfp.contour), 100 * 100);
  EXPECT_LE(Area(nfp.contour), 160 * 150 + 1e-6);
  // Drawn into the edited panel.
  int curves = 0;
  for (Curve* c = fixed->firstCurve; c; c = c->next)
    ++curves;
  EXPECT_GT(curves, 4);
}

} // namespace
