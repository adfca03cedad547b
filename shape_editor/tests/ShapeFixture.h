#pragma once
// A nest of small panels and the editor opened on one of them, headless: the editor draws on
// a canvas of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/PrefData.h"
#include "core/PrefRecord.h"
#include "panels/Envelopes.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "shape_editor/FitEdit.h"
#include "shape_editor/FitShap2.h"
#include "shape_editor/fit.h"
#include "testing/PanelBuilders.h"

class ShapeFixture : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultPrefs();
    FabricWidth.set(1000);
    NestList = nullptr;
    ClearDocStatus(NestDocStatus);
    savedHooks_ = ShapeEditorEvents;
    ShapeEditorEvents = {};
    savedCanvas_ = ShapeEditor.canvas;
    savedRect_ = ShapeEditor.drawRect;
    ShapeEditor.canvas = &canvas;
    ShapeEditor.drawRect = {0, 0, canvas.Width() - 1, canvas.Height() - 1};
    ShapeEditor.showAllChecked = true;
    ShapeEditor.viewPlot = ShapeEditor.viewPlotBack = true;
    ShapeEditor.lengthSameDir = false;
  }
  void TearDown() override {
    if (ShapeEditor.panel) CloseShapeEditor(false);
    KillPanelList(NestList);
    ShapeEditorEvents = savedHooks_;
    ShapeEditor.canvas = savedCanvas_;
    ShapeEditor.drawRect = savedRect_;
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
  }

public:
  // A w x h rectangle panel at (x, y) on the fabric, its sides one contour.
  static Panel2D* Rect(double x, double y, double w, double h, uint16_t number = 1) {
    Panel2D* p = testsupport::RectanglePanel(x, y, w, h);
    testsupport::SetContour(p, 1);
    p->panelNumber = number;
    return testsupport::AddToNest(p);
  }
  // An internal straight curve of its own contour at the end of the panel's list.
  static Curve* AddInternal(Panel2D* p, Point2D a, Point2D b, uint8_t pen, int32_t contour) {
    Curve* c = NewStraightLineCurve(a, b);
    c->isOutline = 0;
    c->penStyle = pen;
    c->contour = contour;
    Curve* last = findLastCurve(p->firstCurve);
    InsertCurveAfter(c, last);
    return c;
  }
  static Curve* Side(Panel2D* p, int n) {
    Curve* c = p->firstCurve;
    for (int i = 0; i < n && c; ++i)
      c = c->next;
    return c;
  }
  static IntPoint Screen(const Point2D& w) {
    IntPoint s;
    WorldToScreen(&ShapeEditor.view, w, s);
    return s;
  }

protected:
  platform::Canvas canvas{400, 300};

private:
  ShapeEditorHooks savedHooks_;
  platform::Canvas* savedCanvas_ = nullptr;
  IntRect savedRect_;
};
