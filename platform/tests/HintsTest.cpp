// The application's hints: the pause the toolkit waits before one, the switch that keeps
// every hint down, and the hide pause a shown one stays up for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>

#include "platform/ui/Hints.h"

namespace {

class Hints : public ::testing::Test {
protected:
  void TearDown() override {
    QToolTip::hideText();
    platform::SetHintsShown(true);
  }
};

bool HintShownFor(QWidget& w) {
  QToolTip::hideText();
  // The hint's label goes at the next turn of the loop, not at once.
  for (int i = 0; i < 100 && QToolTip::isVisible(); ++i)
    QApplication::processEvents();
  EXPECT_FALSE(QToolTip::isVisible());
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), w.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&w, &help);
  return QToolTip::isVisible() && QToolTip::text() == w.toolTip();
}

TEST_F(Hints, ThePausesApplyToEveryWindowAndTheSwitchKeepsHintsDown) {
  platform::SetHintPauses(100, 20000);
  EXPECT_EQ(100, QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
  EXPECT_EQ(20000, platform::HintHidePause());
  // Set again, the pauses change without a second style over the first.
  platform::SetHintPauses(250, 5000);
  EXPECT_EQ(250, QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
  platform::SetHintPauses(100, 20000);

  QPushButton button("b");
  button.setToolTip("press me");
  button.show();
  EXPECT_TRUE(HintShownFor(button));
  platform::SetHintsShown(false);
  EXPECT_FALSE(platform::HintsShown());
  EXPECT_FALSE(HintShownFor(button));
  platform::SetHintsShown(true);
  EXPECT_TRUE(HintShownFor(button));
}

} // namespace
