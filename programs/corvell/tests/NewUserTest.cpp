// The spinnaker program as a new user runs it on the sample spinnaker, under Xvfb with a real
// OpenGL context: the rendered sail with its head rod, its dimensions changed, saved under a
// new name and opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "design/DesignView.h"
#include "design/GL.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/XvfbRerun.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "programs/design/tests/RenderSteps.h"
#include "spinnaker/SpinModel.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "design/GLViewForm.h"
#include "panels/NestFileDialogForm.h"
#include "testing/DesignWindowInput.h"
#include "testing/FormControls.h"
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QToolButton>

namespace {

using namespace corvelltest;

inline constexpr const char* ChildFlag = "LOFT_CORVELL_SMOKE_CHILD";

class NewUser : public CorvellProgram {
protected:
  const char* XvfbChildFlag() const override { return ChildFlag; }
};

TEST_F(NewUser, RendersTheSampleSpinnakerChangesItsLuffAndSavesIt) {
  if (!designtest::InXvfbRun(ChildFlag)) return;
  StartOnSample();
  TviewScreen& w = viewScreen();
  if (!designtest::Rendering(w)) GTEST_SKIP() << "no OpenGL context under Xvfb";
  EXPECT_TRUE(w.menus.at("ViewMenu")->menuAction()->isVisible());
  EXPECT_TRUE(w.WireSolidIcon->isVisible());
  w.WireSolidIcon->click();
  QApplication::processEvents();
  ASSERT_TRUE(DesignView.renderMode);
  w.glView->RenderNow(false);
  const QImage before = w.glView->Picture();
  EXPECT_GT(walktest::DrawnPixels(before), 1000) << "the spinnaker was not rendered";

  // A longer luff, fitted and rendered again.
  AnswerDimensionsWithLuff("12000");
  w.Click("Dimensions1");
  EXPECT_EQ(12000, Spinnaker.Luff);
  w.glView->RenderNow(false);
  EXPECT_NE(before, w.glView->Picture()) << "the new luff changed nothing";

  // Saved under a new name and opened again after a restart.
  const std::string saved = folder_ + "/KITE.SPN";
  uitest::Answer([saved](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({saved}); },
                 "TNestFileDialog");
  w.Click("SaveAs");
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(Prefix + "KITE.SPN", w.windowTitle().toStdString());
  EXPECT_TRUE(w.close());
  EXPECT_EQ(0u, uitest::PendingAnswers());

  Restart();
  Start({saved});
  EXPECT_EQ(Prefix + "KITE.SPN", viewScreen().windowTitle().toStdString());
  EXPECT_EQ(12000, Spinnaker.Luff);
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// The rendered view turns with the bars and the keys as the 2-D view does, and the whole
// spinnaker stays in view.
TEST_F(NewUser, TheRenderedSpinnakerTurnsWithEveryRotationAndStaysInView) {
  if (!designtest::InXvfbRun(ChildFlag)) return;
  StartOnSample();
  TviewScreen& w = viewScreen();
  if (!designtest::Rendering(w)) GTEST_SKIP() << "no OpenGL context under Xvfb";
  designtest::RenderFollowsEveryRotation(w, "corvell");
}

// View > toolbox opens the 3-D light window where it hides no menu and no view button, and
// the window follows the item.
TEST_F(NewUser, TheLightWindowFollowsTheToolboxItem) {
  if (!designtest::InXvfbRun(ChildFlag)) return;
  StartOnSample();
  TviewScreen& w = viewScreen();
  if (!designtest::Rendering(w)) GTEST_SKIP() << "no OpenGL context under Xvfb";
  designtest::LightWindowFollowsItsItem(w, "ViewMenu", "toolbox");
}

} // namespace
