// The spinnaker program's dialogs and windows as a user meets them with the mouse and the
// keyboard, started as its main does on the sample spinnaker.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "core/PrefDesign.h"
#include "core/Spline.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "spinnaker/SpinFlatten.h"
#include "spinnaker/SpinModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "nesting/korvidScreenForm.h"
#include "panels/PanelDialogsForm.h"
#include "testing/FormControls.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QSize>

namespace {

using namespace corvelltest;

std::vector<Point2D> Points(const SplineRec& s) {
  std::vector<Point2D> out;
  for (int i = 0; i < s.count; ++i)
    out.push_back(s.points[i]);
  return out;
}

bool Same(const std::vector<Point2D>& a, const std::vector<Point2D>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

void PressReturn(QWidget* w) {
  uitest::PressKey(w, Qt::Key_Return, "\r");
}

// Mould > Shaping with a point moved by typing, then closed with the mouse on Cancel, with
// Escape, or with the mouse on OK: Cancel and Escape put the shape back, OK keeps it, and the
// pointer passing over the buttons on its way does no harm.
TEST_F(CorvellProgram, ShapingClosedWithTheMouseOrEscapeKeepsOrRestoresTheShape) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  enum Close { CancelButton, Escape, OkButton };
  for (Close close : {CancelButton, Escape, OkButton}) {
    SCOPED_TRACE(close);
    const std::vector<Point2D> before = Points(Spinnaker.LowerCentreShape);
    ASSERT_GT(before.size(), 2u);
    uitest::Answer(
        [close](platform::Form& f) {
          auto* y = testsupport::Child<QLineEdit>(f, "EditY");
          ASSERT_TRUE(y->isVisible());
          testsupport::Type(y, "7");
          y->setFocus();
          PressReturn(y);
          ASSERT_EQ(platform::mrNone, f.ModalResult()) << "Enter only applies the typed value";
          for (const char* over : {"Add", "Delete"}) {
            auto* b = testsupport::Child<QPushButton>(f, over);
            QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), b->mapToGlobal(QPointF(3, 3)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(b, &move);
          }
          if (close == CancelButton) testsupport::MouseClick(f, "Cancel");
          if (close == OkButton) testsupport::MouseClick(f, "Ok");
          if (close == Escape) uitest::PressKey(&f, Qt::Key_Escape);
        },
        "TSShapeDia");
    w.Click("Shaping1");
    EXPECT_EQ(0u, uitest::PendingAnswers());
    const std::vector<Point2D> after = Points(Spinnaker.LowerCentreShape);
    if (close == OkButton)
      EXPECT_FALSE(Same(before, after)) << "OK lost the typed point";
    else
      EXPECT_TRUE(Same(before, after)) << "the shape was not put back";
  }
}

// Panel > New: Enter in the Turnovers dialog presses OK, as in the spinnaker's other layout
// dialogs; a value typed first is applied by the first Enter and the second closes.
TEST_F(CorvellProgram, EnterPressesOkInTheTurnoversDialog) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  LayoutCodePref.set(1);
  int closedAfter = 0;
  auto hook = platform::SetModalHook([&](platform::Form& f) {
    const std::string cls = walktest::ClassName(typeid(f));
    if (cls != "TTurnoverD")
      return f.MessageText().find('?') != std::string::npos ? platform::mrYes : platform::mrOk;
    f.show();
    QApplication::processEvents();
    auto* foot = testsupport::Child<QLineEdit>(f, "footOut");
    foot->setFocus();
    testsupport::Type(foot, "37");
    for (int i = 1; i <= 3 && f.ModalResult() == platform::mrNone; ++i) {
      PressReturn(QApplication::focusWidget() ? QApplication::focusWidget() : foot);
      closedAfter = i;
    }
    const int result = f.ModalResult();
    f.hide();
    return result == platform::mrNone ? platform::mrCancel : result;
  });
  w.Click("New1");
  platform::SetModalHook(hook);
  EXPECT_EQ(2, closedAfter) << "Enter did not press OK";
  EXPECT_EQ(37, PanelLayout.turnovers.footOuter);
  EXPECT_NE(nullptr, PanelLayout.panels);
}

// Window > Flatten at the size it first opens: the nine offsets written at the edges' quarter
// points stand clear of each other, as the window lays them out for that size.
TEST_F(CorvellProgram, FlattenOpensWithItsOffsetsReadable) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  QSize area;
  uitest::Answer(
      [&](platform::Form& f) {
        QApplication::processEvents();
        area = testsupport::Child<QWidget>(f, "Shape1")->size();
        f.SetModalResult(platform::mrCancel);
      },
      "TSFlatDia");
  w.Click("Flatten1");
  ASSERT_EQ(0u, uitest::PendingAnswers());
  ASSERT_GT(area.height(), 0);
  FlatOutline outline;
  FlattenSpinOutline(outline);
  platform::Canvas canvas(area.width(), area.height());
  ViewRec view;
  InitView(&canvas, view);
  NewDisplayList(&view, 100, true);
  DrawFlatOutline(&view, outline);
  // The drawing area 1 pixel inside, with 20 pixels kept at the top and the bottom.
  ZoomToFit(&view, {1, 21, area.width() - 1, area.height() - 21});
  const auto placed = [](const Point2D& p, const Point2D& o, double c, double s) {
    return Point2D{o.x + p.x * c - p.y * s, o.y + p.x * s + p.y * c};
  };
  struct Edge {
    const EdgeRecords* records;
    Point2D origin;
    int textOffset;
    double c, s;
  } const edges[] = {{&outline.A, {0, 0}, -20, 1, 0},
                     {&outline.B, outline.K, 5, outline.cosPhi, outline.sinPhi},
                     {&outline.C, outline.K, -20, outline.cosPhi, outline.sinPhi}};
  std::vector<QRect> labels;
  std::vector<std::string> texts;
  for (const Edge& e : edges)
    for (int j = 1; j <= 3; ++j) {
      const Point2D p = FlatEdgePointAt(*e.records, j / 4.0);
      IntPoint end;
      WorldToScreen(&view, placed(p, e.origin, e.c, e.s), end);
      const std::string text = FlatOffsetText(*e.records, p.y, e.textOffset);
      labels.emplace_back(end.x - 10, end.y + e.textOffset, canvas.TextWidth(text),
                          canvas.TextHeight(text));
      texts.push_back(text);
    }
  KillDisplayList(&view);
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t k = i + 1; k < labels.size(); ++k)
      EXPECT_FALSE(labels[i].intersects(labels[k]))
          << texts[i] << " and " << texts[k] << " overlap at " << area.width() << " x "
          << area.height();
}

// Window > Nesting with new panels while the nesting window stands behind the design window:
// it comes to the front with them.
TEST_F(CorvellProgram, NewPanelsBringTheNestingWindowToTheFront) {
  StartOnSampleWithLayout(1);
  TviewScreen& w = viewScreen();
  ASSERT_NE(nullptr, PanelLayout.panels);
  Tkorvid& k = korvidForm();
  k.show();
  QApplication::processEvents();
  w.raise();
  w.activateWindow();
  QApplication::processEvents();
  if (QApplication::activeWindow() != &w) GTEST_SKIP() << "the platform activates no window";
  uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrYes); }, "TCreateNest");
  uitest::Answer(
      [](platform::Form& f) {
        auto& d = dynamic_cast<TFabricWidthDia&>(f);
        d.OK->click();
        if (d.ModalResult() == platform::mrNone) d.OK->click();
      },
      "TFabricWidthDia");
  w.Click("Nesting1");
  QApplication::processEvents();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_TRUE(k.isVisible());
  EXPECT_EQ(&k, QApplication::activeWindow()) << "the nesting window stays behind";
}

} // namespace
