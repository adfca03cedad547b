// The tent program as a new user runs it on the sample tent, under Xvfb with a real OpenGL
// context: the rendered bay with its pole, turned, saved under a new name and opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "design/DesignView.h"
#include "design/GL.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/XvfbRerun.h"
#include "programs/design/tests/RenderSteps.h"
#include "programs/zera/tests/ZeraSession.h"
#include "tent/TentModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "design/GLViewForm.h"
#include "panels/NestFileDialogForm.h"
#include <QApplication>
#include <QImage>
#include <QToolButton>

namespace {

using namespace zeratest;

inline constexpr const char* ChildFlag = "LOFT_ZERA_SMOKE_CHILD";

class NewUser : public ZeraProgram {
protected:
  const char* XvfbChildFlag() const override { return ChildFlag; }
};

// The pixels of the picture that are not the background colour of its corner.
int Drawn(const QImage& picture) {
  const QRgb back = picture.pixel(1, 1);
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != back) ++n;
  return n;
}

TEST_F(NewUser, RendersTheSampleTentTurnsItAndSavesIt) {
  if (!designtest::InXvfbRun(ChildFlag)) return;
  StartOnSample();
  TviewScreen& w = viewScreen();
  if (!designtest::Rendering(w)) GTEST_SKIP() << "no OpenGL context under Xvfb";
  w.WireSolidIcon->click();
  QApplication::processEvents();
  ASSERT_TRUE(DesignView.renderMode);
  w.glView->RenderNow(false);
  const QImage first = w.glView->Picture();
  EXPECT_GT(Drawn(first), 1000) << "the tent was not rendered";

  // Turned by its bar: another picture, and the tent keeps the angle.
  w.hScroll->setValue(w.hScroll->value() + 300);
  QApplication::processEvents();
  w.glView->RenderNow(false);
  EXPECT_NE(first, w.glView->Picture()) << "turning the tent changed nothing";
  const int turned = w.hScroll->value();
  EXPECT_EQ(turned, Tent.viewAngles[1]);

  // Saved under a new name and opened again after a restart, as it was left.
  const std::string saved = folder_ + "/BAY.TNT";
  uitest::Answer([saved](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({saved}); },
                 "TNestFileDialog");
  w.Click("SaveAs");
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(Prefix + "BAY.TNT", w.windowTitle().toStdString());
  EXPECT_TRUE(w.close());
  EXPECT_EQ(0u, uitest::PendingAnswers());

  Restart();
  Start({saved});
  EXPECT_EQ(Prefix + "BAY.TNT", viewScreen().windowTitle().toStdString());
  EXPECT_EQ(turned, viewScreen().hScroll->value());
  EXPECT_EQ(60, Tent.Radius);
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// The rendered view turns with the bars and the keys as the 2-D view does, and the whole
// tent stays in view.
TEST_F(NewUser, TheRenderedTentTurnsWithEveryRotationAndStaysInView) {
  if (!designtest::InXvfbRun(ChildFlag)) return;
  StartOnSample();
  TviewScreen& w = viewScreen();
  if (!designtest::Rendering(w)) GTEST_SKIP() << "no OpenGL context under Xvfb";
  designtest::RenderFollowsEveryRotation(w, "zera");
}

} // namespace
