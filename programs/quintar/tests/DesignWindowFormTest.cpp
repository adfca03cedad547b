// The sail program's main window as its start-up makes it: the drawing area's size as the
// window changes, the pictures of its buttons, and the picture after the commands that use
// the view's display list for their sums.
#include <gtest/gtest.h>

#include <string>

#include "design/DesignView.h"
#include "design/GL.h"
#include "platform/testing/ModalDriver.h"
#include "sail/tests/SailDialogTestUtil.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "programs/quintar/tests/QuintarSession.h"
#include <QApplication>
#include <QImage>
#include <QPalette>

namespace {

// A first start in a folder of its own: an untitled jib shown in the grid view.
class DesignWindowForm : public quintartest::Quintar {
protected:
  void SetUp() override {
    Quintar::SetUp();
    FirstStart();
    ASSERT_EQ(0u, uitest::PendingAnswers());
  }

  // The pixels of the drawing rectangle that are not the background: the sail's lines.
  static int DrawnPixels() {
    TviewScreen& w = viewScreen();
    const QImage picture = w.client->grab().toImage();
    const uint32_t background = GetBackgroundColor();
    const QColor back(background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF);
    const IntRect& r = DesignView.drawRect;
    int drawn = 0;
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (int x = r.Left + 1; x < r.Right - 1; ++x)
        if (picture.pixelColor(x, y) != back) ++drawn;
    return drawn;
  }
};

// The drawing area lies between the rotation bars over the whole client area, at the first
// show, maximised and after every resize.
TEST_F(DesignWindowForm, TheViewFillsTheWindowAndFollowsItsSize) {
  TviewScreen& w = viewScreen();
  auto expectFilled = [&w](const std::string& when) {
    SCOPED_TRACE(when);
    QApplication::processEvents();
    const QWidget* central = w.centralWidget();
    EXPECT_EQ(central->width(), w.client->geometry().right() + 1);
    EXPECT_EQ(central->height(), w.client->height());
    const DesignViewState& d = DesignView;
    EXPECT_EQ(w.client->width(), d.clientWidth);
    EXPECT_EQ(w.client->height(), d.clientHeight);
    EXPECT_EQ(d.tBar.bounds.Right, d.shape1.bounds.Left);
    EXPECT_EQ(d.vBar.bounds.Left, d.shape1.bounds.Right);
    EXPECT_EQ(d.hBar.bounds.Top, d.shape1.bounds.Bottom);
    EXPECT_EQ(0, d.shape1.bounds.Top);
    // The bars take 16 pixels each, and a window away from the screen's right edge 16 more.
    EXPECT_GE(d.shape1.bounds.Right, d.clientWidth - 32);
    EXPECT_EQ(d.clientHeight - 32, d.shape1.bounds.Bottom);
    IntRect inset = d.shape1.bounds;
    ShrinkRect(inset, 1);
    EXPECT_TRUE(RectEquals(inset, d.drawRect));
    EXPECT_EQ(QRect(d.vBar.bounds.Left, d.vBar.bounds.Top, 16, d.vBar.bounds.Bottom),
              w.vScroll->geometry());
    EXPECT_GT(DrawnPixels(), 0);
    // Right of the bars only the window's colour, whatever was drawn at another size.
    const QImage picture = w.client->grab().toImage();
    const QColor form = w.palette().color(QPalette::Window);
    int other = 0;
    for (int y = 0; y < d.vBar.bounds.Bottom; ++y)
      for (int x = d.vBar.bounds.Right; x < d.clientWidth; ++x)
        if (picture.pixelColor(x, y) != form) ++other;
    EXPECT_EQ(0, other);
  };
  expectFilled("first show");
  for (const QSize size : {QSize(1200, 900), QSize(700, 520), QSize(1500, 1000), QSize(900, 700)}) {
    w.resize(size);
    expectFilled(std::to_string(size.width()) + " x " + std::to_string(size.height()));
  }
  w.showMaximized();
  expectFilled("maximised");
  EXPECT_GT(DesignView.drawRect.Right, w.width() * 8 / 10);
  w.showNormal();
  expectFilled("restored");
  sailtest::ExpectPicturesOrWords(w);
}

// The area and the dimensions report build a grid of their own over the view's display
// list; the picture is there again at once.
TEST_F(DesignWindowForm, AreaAndDimensionsLeaveThePictureDrawn) {
  TviewScreen& w = viewScreen();
  for (uint8_t view : {ViewGrid, ViewMould}) {
    ImageClick(view);
    w.client->update();
    const int before = DrawnPixels();
    ASSERT_GT(before, 100) << int(view);
    uitest::AnswerMessage("mould area = ", platform::mrOk);
    w.Click("Area1");
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_GT(DrawnPixels(), before / 2) << "Area in view " << int(view);
    uitest::Answer([](platform::Form& f) { f.SetModalResult(platform::mrCancel); }, "TPrintDim");
    w.Click("Dimensions2");
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_GT(DrawnPixels(), before / 2) << "Dimensions in view " << int(view);
  }
}

} // namespace
