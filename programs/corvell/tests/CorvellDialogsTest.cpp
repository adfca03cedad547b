// The spinnaker program's dialogs and windows as a user meets them with the mouse and the
// keyboard, started as its main does on the sample spinnaker.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "core/PrefDesign.h"
#include "core/Spline.h"
#include "design/DesignView.h"
#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "spinnaker/SpinModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "testing/FormControls.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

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

} // namespace
