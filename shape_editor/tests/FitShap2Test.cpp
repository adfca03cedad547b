#include "shape_editor/FitShap2.h"

#include <gtest/gtest.h>

#include <cmath>

#include "panels/RWPanel.h"
#include "shape_editor/tests/ShapeFixture.h"

namespace {

using StateTest = ShapeFixture;

double CornerX(Panel2D* p) {
  return p->firstCurve->endPoint.x;
}

// The end of side 1 moved by one millimetre, as a typed X would.
void Nudge() {
  ShapeEditor.curve = ShapeEditor.panel->firstCurve;
  ShapeEditor.atStart = false;
  SetPointXY({ShapeEditor.curve->endPoint.x + 1, ShapeEditor.curve->endPoint.y}, false);
}

TEST_F(StateTest, FiftyUndoStepsAndRedoDroppedByAChange) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  EXPECT_FALSE(CanUndo()); // right after opening
  for (int i = 0; i < 60; ++i)
    Nudge();
  EXPECT_EQ(CornerX(p), 160);
  EXPECT_EQ(p->undoCount, 51);
  for (int i = 0; i < 50; ++i)
    UndoClick();
  EXPECT_EQ(CornerX(p), 110);
  EXPECT_FALSE(CanUndo());
  UndoClick();
  EXPECT_EQ(CornerX(p), 110);

  RedoClick();
  EXPECT_EQ(CornerX(p), 111);
  UndoClick();
  EXPECT_TRUE(CanRedo());
  Nudge(); // a change after undos
  EXPECT_FALSE(CanRedo());
  RedoClick();
  EXPECT_EQ(CornerX(p), 111);
  UndoClick();
  EXPECT_EQ(CornerX(p), 110);
}

TEST_F(StateTest, EachPanelKeepsItsOwnHistory) {
  Panel2D* a = Rect(0, 0, 100, 50, 2);
  Panel2D* b = Rect(200, 0, 100, 50, 1);
  OpenShapeEditor(a);
  ASSERT_EQ(EditorPanel(a).orderIndex, 1);
  Nudge();
  fit::scrollPanel(2);
  ASSERT_EQ(ShapeEditor.panel, b);
  Nudge();
  Nudge();
  fit::scrollPanel(1);
  UndoClick();
  EXPECT_EQ(CornerX(a), 100);
  EXPECT_FALSE(CanUndo());
  fit::scrollPanel(2);
  UndoClick();
  EXPECT_EQ(CornerX(b), 101);
  EXPECT_TRUE(CanUndo());
}

TEST_F(StateTest, CancelRestoresEveryPanelAndDropsNewOnes) {
  Panel2D* a = Rect(0, 0, 100, 50, 2);
  Panel2D* b = Rect(200, 0, 100, 50, 1);
  a->colour = 0x123456;
  OpenShapeEditor(a);
  Nudge();
  a->panelKind = BluePanel;
  a->colour = 0xFF0000;
  MarkChangedAndAddUndo();
  fit::scrollPanel(2);
  Nudge();
  Panel2D* made = Rect(400, 0, 10, 10, 3);
  CloseShapeEditor(false);
  ASSERT_EQ(NestList, a);
  ASSERT_EQ(a->next, b);
  EXPECT_EQ(b->next, nullptr) << "the panel made in the window is gone";
  (void)made;
  EXPECT_EQ(CornerX(a), 100);
  EXPECT_EQ(CornerX(b), 100);
  EXPECT_EQ(a->panelKind, OrdinaryPanel);
  EXPECT_EQ(a->colour, 0x123456);
  EXPECT_EQ(a->undoFirst, nullptr);
}

TEST_F(StateTest, OkKeepsTheBoxCornerOnTheFabricAndNormalisesSeams) {
  Panel2D* a = Rect(300, 100, 100, 50);
  Panel2D* b = Rect(600, 100, 100, 50, 2);
  const RealRect boxB = b->box;
  Curve* bottom = a->firstCurve;
  bottom->setOuterSeam(5);
  bottom->setInnerSeam(-8);
  const Point2D corner{a->box.xMin, a->box.yMin};
  OpenShapeEditor(a);
  // The first corner goes 40 mm left and 30 mm down: the panel grows there.
  ShapeEditor.curve = bottom;
  ShapeEditor.atStart = true;
  SetPointXY({-40, -30}, false);
  CloseShapeEditor(true);
  EXPECT_NEAR(a->box.xMin, corner.x, 1e-9);
  EXPECT_NEAR(a->box.yMin, corner.y, 1e-9);
  EXPECT_EQ(bottom->outerSeam(), 8);
  EXPECT_EQ(bottom->innerSeam(), -5);
  EXPECT_EQ(NestDocStatus.modified, 1);
  // The panel that was only viewed is untouched.
  EXPECT_EQ(b->box.xMin, boxB.xMin);
  EXPECT_EQ(b->box.yMax, boxB.yMax);

  // A panel near the far edge that grows across it comes back onto the fabric.
  Panel2D* c = Rect(100, 940, 50, 50, 3);
  OpenShapeEditor(c);
  ShapeEditor.curve = Side(c, 2);
  ShapeEditor.atStart = true;
  SetPointXY({50, 120}, false);
  CloseShapeEditor(true);
  EXPECT_NEAR(c->box.yMax - c->box.yMin, 120, 1e-6);
  EXPECT_LE(c->box.yMax, 1000 + 1e-6);
  EXPECT_GE(c->box.yMin, -1e-6);
}

TEST_F(StateTest, ViewFilterHidesPlotCurvesButNotCutCurves) {
  Panel2D* p = Rect(0, 0, 200, 100);
  AddInternal(p, {20, 30}, {180, 30}, PenPlot, 2);
  AddInternal(p, {20, 70}, {180, 70}, PenCut, 3);
  OpenShapeEditor(p);
  ShapeEditor.curve = p->firstCurve;
  RedrawShapeWindow();
  IntPoint plot = Screen({100, 30}), cut = Screen({100, 70});
  EXPECT_EQ(canvas.Pixel(plot.x, plot.y), ShapePlotColour);
  EXPECT_EQ(canvas.Pixel(cut.x, cut.y), ShapeCutColour);
  fit::viewplotClick();
  EXPECT_FALSE(ShapeEditor.viewPlot);
  EXPECT_EQ(canvas.Pixel(plot.x, plot.y), ShapeBackgroundColour);
  // The cut curve is still drawn (it is now the current one, in the selected colour).
  EXPECT_NE(canvas.Pixel(cut.x, cut.y), ShapeBackgroundColour);
}

// A curve's text is drawn in its curve's colour and hidden with it by the View filters.
TEST_F(StateTest, CurveTextsDrawnAndFilteredWithTheirCurves) {
  Panel2D* p = Rect(0, 0, 200, 100);
  Curve* plot = AddInternal(p, {20, 30}, {180, 30}, PenPlot, 2);
  Curve* cut = AddInternal(p, {20, 70}, {180, 70}, PenCut, 3);
  for (Curve* c : {plot, cut}) {
    SetCurveText(c, "AB8");
    c->textStyle()->height = 10;
    c->textStyle()->across = 12;
  }
  OpenShapeEditor(p);
  ShapeEditor.curve = Side(p, 0);
  auto count = [&](uint32_t colour) {
    int n = 0;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x)
        n += canvas.Pixel(x, y) == colour;
    return n;
  };
  auto drawn = [&](bool withText) {
    plot->setHasText(withText);
    cut->setHasText(withText);
    RedrawShapeWindow();
    return std::pair{count(ShapePlotColour), count(ShapeCutColour)};
  };
  auto [plotBare, cutBare] = drawn(false);
  auto [plotText, cutText] = drawn(true);
  EXPECT_GT(plotText, plotBare + 20);
  EXPECT_GT(cutText, cutBare + 20);
  ShapeEditor.viewPlot = false;
  auto [plotHiddenBare, cutShownBare] = drawn(false);
  auto [plotHidden, cutShown] = drawn(true);
  EXPECT_EQ(plotHidden, plotHiddenBare);
  EXPECT_GT(cutShown, cutShownBare + 20);
}

TEST_F(StateTest, NicksSitAtTheirMixPositions) {
  // A quarter circle of radius 100 as a line of 91 points, with its tangent straight run
  // of 100 mm: the turning is all in the arc.
  Curve* c = NewStraightLineCurve({0, 0}, {0, 0});
  FreePointArray(c->line);
  NewLine(0, 200, c->line, 0);
  for (int i = 0; i <= 90; ++i) {
    double a = i * M_PI / 180;
    AddPtToLineCurve(c->line, {100 * std::sin(a), 100 - 100 * std::cos(a)}, true);
  }
  AddPtToLineCurve(c->line, {100, 200}, true);
  const double arc = 100 * M_PI / 2;
  struct Case {
    double mix;
    std::vector<double> along; // distances of the nicks from the start
  };
  // mix 1 spaces by length over the whole curve, mix 0 by turning: all within the arc.
  const double total = arc + 100;
  for (const Case& k : {Case{1, {total / 3, 2 * total / 3}}, Case{0, {arc / 3, 2 * arc / 3}}}) {
    auto nicks = NickPositions(c, k.mix, 30, 5);
    ASSERT_EQ(nicks.size(), k.along.size()) << "mix " << k.mix;
    for (size_t i = 0; i < nicks.size(); ++i) {
      Point2D on = nicks[i].first;
      double along =
          on.y > 100 + 1e-6 ? arc + on.y - 100 : 100 * std::asin(std::min(1.0, on.x / 100));
      EXPECT_NEAR(along, k.along[i], 2.5) << "mix " << k.mix << " nick " << i;
      EXPECT_NEAR(Distance2D(on, nicks[i].second), 5, 1e-9);
    }
  }
  EXPECT_EQ(NickPositions(c, 1, 60, 5).size(), 1u); // 90 / 60 rounds to 2 divisions
  EXPECT_TRUE(NickPositions(c, 1, 100, 5).empty()); // fewer than 2 divisions
  KillCurvePtr(c);
}

TEST_F(StateTest, BoxSelectionActsOnlyPastTenPixels) {
  Panel2D* p = Rect(0, 0, 200, 100);
  Curve* inner = AddInternal(p, {50, 50}, {60, 50}, PenPlot, 2);
  OpenShapeEditor(p);
  ClearSelection();
  SaveSelection();
  IntPoint a = Screen({-10, -10});
  EXPECT_FALSE(BoxSelect(a, {a.x + 5, a.y - 4}, false));
  EXPECT_EQ(inner->selected, 0);
  IntPoint b = Screen({70, 60});
  EXPECT_TRUE(BoxSelect(a, b, false));
  EXPECT_EQ(inner->selected, 1);
  EXPECT_EQ(p->firstCurve->selected, 0) << "outline sides are never box selected";
}

TEST_F(StateTest, StepCurrentWalksTheOutlineCornerByCorner) {
  Panel2D* p = Rect(0, 0, 100, 50);
  OpenShapeEditor(p);
  ShapeEditor.curve = p->firstCurve;
  ShapeEditor.atStart = true;
  // Toward the start from a current start: the previous side, its start current.
  std::vector<Point2D> seen;
  for (int i = 0; i < 4; ++i) {
    StepCurrent(false, true);
    seen.push_back(ShapeEditor.curve->startPoint);
    EXPECT_TRUE(ShapeEditor.atStart);
  }
  EXPECT_EQ(ShapeEditor.curve, p->firstCurve);
  const std::vector<Point2D> expected{{0, 50}, {100, 50}, {100, 0}, {0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].x, expected[i].x);
    EXPECT_EQ(seen[i].y, expected[i].y);
  }
  // Toward the end from a current start only switches the end.
  StepCurrent(false, false);
  EXPECT_EQ(ShapeEditor.curve, p->firstCurve);
  EXPECT_FALSE(ShapeEditor.atStart);
  StepCurrent(false, false);
  EXPECT_EQ(ShapeEditor.curve, Side(p, 1));
}

} // namespace

namespace {

TEST_F(StateTest, CurveModeShowsTheProfileItsGirthAndDragsAPoint) {
  Panel2D* p = Rect(0, 0, 200, 100);
  // A line of three points from (20, 50) to (120, 50) through (70, 70).
  Curve* line = NewBulgeCurve({20, 50}, {120, 50}, 0.2);
  line->isOutline = 0;
  line->contour = 2;
  InsertCurveAfter(line, findLastCurve(p->firstCurve));
  OpenShapeEditor(p);
  ShapeEditor.curve = line;
  fit::curveIconClick();
  ASSERT_EQ(ShapeEditor.mode, CurveEditMode);
  EXPECT_NEAR(ShowCurveGirth(), 2 * std::hypot(50, 20), 1e-6);
  EXPECT_EQ(FitWin.status[2], "girth=");
  // The middle point's marker and a drag of it straight up by 20 pixels.
  ASSERT_EQ(ShapeEditor.pointIndex, 2);
  IntPoint m;
  WorldToScreen(&ShapeEditor.view, line->line.points[1], m);
  fit::Shape1MouseDown(ShapeLeftButton, 0, m.x, m.y);
  fit::Shape1MouseMove(0, m.x, m.y - 20);
  fit::Shape1MouseUp(ShapeLeftButton, 0, m.x, m.y - 20);
  EXPECT_NEAR(line->line.points[1].x, 0.5, 1e-12);
  EXPECT_NEAR(line->line.points[1].y, 0.2 + 20 / ShapeEditor.view.a22, 1 / ShapeEditor.view.a22);
  EXPECT_GT(line->line.points[1].y, 0.2);
  // Right steps to the last point; leaving for panel mode shows the panel unmirrored again.
  fit::FormKeyDown(ShapeKey::Right, 0);
  EXPECT_EQ(ShapeEditor.pointIndex, 3);
  UndoClick(); // the curves are copies of the snapshot's now
  line = ShapeEditor.curve;
  EXPECT_EQ(ShapeEditor.mode, CurveEditMode);
  EXPECT_NEAR(line->line.points[1].y, 0.2, 1e-12);
  fit::panelIconClick();
  EXPECT_EQ(ShapeEditor.mode, PanelEditMode);
  EXPECT_GT(ShapeEditor.view.a11, 0);
  EXPECT_GT(ShapeEditor.view.a22, 0);
}

} // namespace

namespace {

TEST_F(StateTest, SeamModeDrawsTheSeamOutsideTheSide) {
  Panel2D* p = Rect(0, 0, 200, 100);
  p->firstCurve->setOuterSeam(10);
  OpenShapeEditor(p);
  ShapeEditor.curve = Side(p, 2);
  fit::seamIconClick();
  ASSERT_EQ(ShapeEditor.mode, SeamEditMode);
  EXPECT_EQ(ShapeEditor.curve, Side(p, 2)) << "an outline side stays current";
  IntPoint seam = Screen({100, -10}), inside = Screen({100, 10});
  EXPECT_EQ(canvas.Pixel(seam.x, seam.y), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(inside.x, inside.y), ShapeBackgroundColour);
  // A blue panel shows its name in seam mode and no seams.
  p->panelKind = BluePanel;
  KillDisplayList(&ShapeEditor.view);
  RedrawShapeWindow();
  EXPECT_EQ(canvas.Pixel(seam.x, seam.y), ShapeBackgroundColour);
}

} // namespace
