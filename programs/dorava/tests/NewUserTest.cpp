// The dorava program as a new user runs it on the sample hypar, under Xvfb with a real
// OpenGL context: the rendered roof, its poles hidden and shown again, saved and opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/PrefDesign.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "dorava/DoravaModel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/XvfbRerun.h"
#include "programs/design/tests/RenderSteps.h"
#include "programs/dorava/tests/DoravaSession.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "design/GLViewForm.h"
#include "panels/NestFileDialogForm.h"
#include "testing/DesignWindowInput.h"
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QToolButton>

namespace {

using namespace doravatest;

inline constexpr const char* ChildFlag = "LOFT_DORAVA_SMOKE_CHILD";

class NewUser : public DoravaProgram {
protected:
  const char* XvfbChildFlag() const override { return ChildFlag; }
};

TEST_F(NewUser, RendersTheSampleHyparWithItsPolesAndSavesIt) {
  if (!designtest::InXvfbRun(ChildFlag)) return;
  StartOnSample();
  TviewScreen& w = viewScreen();
  if (!designtest::Rendering(w)) GTEST_SKIP() << "no OpenGL context under Xvfb";
  ShowHyparPoles.set(1);
  w.WireSolidIcon->click();
  QApplication::processEvents();
  ASSERT_TRUE(DesignView.renderMode);
  w.glView->RenderNow(false);
  const QImage withPoles = w.glView->Picture();
  EXPECT_GT(walktest::DrawnPixels(withPoles), 1000) << "the roof was not rendered";

  // The Mould menu opened as the user opens it, then its poles item.
  emit w.menus.at("Mould1")->aboutToShow();
  w.Click("ShowHidePoles1");
  w.glView->RenderNow(false);
  const QImage without = w.glView->Picture();
  EXPECT_NE(withPoles, without) << "hiding the poles changed nothing";
  EXPECT_EQ(0, ShowHyparPoles.get());

  // Saved under a new name and opened again after a restart.
  const std::string saved = folder_ + "/ROOF.PGD";
  uitest::Answer([saved](platform::Form& f) { dynamic_cast<TNestFileDialog&>(f).Choose({saved}); },
                 "TNestFileDialog");
  w.Click("SaveAs");
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(Prefix + "ROOF.PGD", w.windowTitle().toStdString());
  EXPECT_TRUE(w.close());
  EXPECT_EQ(0u, uitest::PendingAnswers());

  Restart();
  Start({saved});
  EXPECT_EQ(Prefix + "ROOF.PGD", viewScreen().windowTitle().toStdString());
  EXPECT_EQ(DoravaHypar, Dorava.ShapeKind);
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// The rendered view turns with the bars and the keys as the 2-D view does, and the whole
// hypar stays in view.
TEST_F(NewUser, TheRenderedHyparTurnsWithEveryRotationAndStaysInView) {
  if (!designtest::InXvfbRun(ChildFlag)) return;
  StartOnSample();
  TviewScreen& w = viewScreen();
  if (!designtest::Rendering(w)) GTEST_SKIP() << "no OpenGL context under Xvfb";
  designtest::RenderFollowsEveryRotation(w, "dorava");
}

// View > toolbox opens the 3-D light window where it hides no menu and no view button, and
// the window follows the item.
TEST_F(NewUser, TheLightWindowFollowsTheToolboxItem) {
  if (!designtest::InXvfbRun(ChildFlag)) return;
  StartOnSample();
  TviewScreen& w = viewScreen();
  if (!designtest::Rendering(w)) GTEST_SKIP() << "no OpenGL context under Xvfb";
  designtest::LightWindowFollowsItsItem(w, "viewmenu", "showToolbox");
}

} // namespace
