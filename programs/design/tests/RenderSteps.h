#pragma once
// The rendered 3-D view of a design program's window as the user works it: each input (the
// rotation bars, the arrow keys, 3-D turned on after a tilt in 2-D) is followed by what the
// message loop does next, its idle, and then the picture is taken as the window shows it.
// Run under Xvfb with a real OpenGL context.
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "design/DesignView.h"
#include "design/GL.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/XvfbRerun.h"
#include "platform/ui/Ui.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "core/DisplayPrefsForms.h"
#include "design/DesignWindowForm.h"
#include "design/GLViewForm.h"
#include <QMenu>
#include <QMenuBar>

namespace designtest {

// Outside the X server's run: the calling test is run again under Xvfb (a run that finds no
// OpenGL context skips) and false is returned; in that run, true.
inline bool InXvfbRun(const char* childFlag) {
  if (uitest::InXvfbChild(childFlag)) return true;
  uitest::XvfbRerun run;
  run.childFlag = childFlag;
  run.childMaySkip = true;
  uitest::RunUnderXvfb(run);
  return false;
}

// The window has its OpenGL view.
inline bool Rendering(TviewScreen& w) {
  return w.glView && View3D.hasContext;
}

// The picture after the events and the idle that follow an input.
inline QImage Shown3D(TviewScreen& w) {
  QApplication::processEvents();
  bool done = true;
  platform::RunIdleHandler(done);
  QApplication::processEvents();
  return w.glView->Picture();
}

// True when nothing but the background touches the picture's edges: the whole membrane is in
// view.
inline bool InsideEdges(const QImage& picture) {
  const uint32_t back = GetBackgroundColor();
  const QRgb clear = qRgb(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF);
  const int w = picture.width(), h = picture.height();
  for (int x = 0; x < w; ++x)
    if ((picture.pixel(x, 0) & 0xFFFFFF) != (clear & 0xFFFFFF) ||
        (picture.pixel(x, h - 1) & 0xFFFFFF) != (clear & 0xFFFFFF))
      return false;
  for (int y = 0; y < h; ++y)
    if ((picture.pixel(0, y) & 0xFFFFFF) != (clear & 0xFFFFFF) ||
        (picture.pixel(w - 1, y) & 0xFFFFFF) != (clear & 0xFFFFFF))
      return false;
  return true;
}

// A bar moved by 30 degrees, towards its middle.
inline void Turn(QScrollBar* bar) {
  bar->setValue(bar->value() + (bar->value() > 0 ? -300 : 300));
}

inline void SavePicture(const QImage& picture, const std::string& name) {
  picture.save(QString::fromStdString(uitest::TestOutputDir() + "/" + name + ".png"));
}

// 3-D turned on after the 2-D view was tilted shows the tilt; every rotation bar and both
// arrow keys then turn the rendered picture, and the membrane stays whole in view.
inline void RenderFollowsEveryRotation(TviewScreen& w, const std::string& name) {
  ASSERT_FALSE(DesignView.renderMode);
  w.WireSolidIcon->click();
  ASSERT_TRUE(DesignView.renderMode);
  const QImage before = Shown3D(w);
  EXPECT_TRUE(InsideEdges(before)) << "the membrane is cut off by the view's edge";
  SavePicture(before, name + "-3d");
  w.WireSolidIcon->click();
  ASSERT_FALSE(DesignView.renderMode);
  Turn(w.vScroll);
  w.WireSolidIcon->click();
  QImage last = Shown3D(w);
  EXPECT_NE(before, last) << "3-D turned on after a tilt shows the view before it";
  EXPECT_TRUE(InsideEdges(last)) << "the tilted membrane is cut off by the view's edge";
  SavePicture(last, name + "-tilted");
  struct Input {
    const char* name;
    QScrollBar* bar;
    int key;
  } const inputs[] = {{"horizontal bar", w.hScroll, 0},
                      {"turn bar", w.tScroll, 0},
                      {"vertical bar", w.vScroll, 0},
                      {"Left", nullptr, Qt::Key_Left},
                      {"Right", nullptr, Qt::Key_Right}};
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    if (in.bar) {
      Turn(in.bar);
    } else {
      uitest::PressKey(&w, in.key);
      uitest::PressKey(&w, in.key);
    }
    const QImage now = Shown3D(w);
    EXPECT_NE(last, now) << "the rendered view did not turn";
    EXPECT_TRUE(InsideEdges(now)) << "the turned membrane is cut off by the view's edge";
    last = now;
  }
  SavePicture(last, name + "-turned");
}

inline QRect GlobalRect(const QWidget* w) {
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The toolbox item as the user chooses it from its menu (opened first, as it sets the tick).
inline bool ChooseToolbox(TviewScreen& w, const std::string& menu, const std::string& item) {
  emit w.menus.at(menu)->aboutToShow();
  w.items.at(item)->trigger();
  QApplication::processEvents();
  emit w.menus.at(menu)->aboutToShow();
  return w.items.at(item)->isChecked();
}

// The 3-D light window follows the toolbox item: shown, it stands clear of the window's menus,
// view buttons and bars, and the item is ticked; its close box puts it away for good (the
// window taking the focus back does not bring it again) and clears the tick; chosen twice,
// it opens and goes again.
inline void LightWindowFollowsItsItem(TviewScreen& w, const std::string& menu,
                                      const std::string& item) {
  TViewPrefDia& light = ViewPrefDia();
  // The item is offered in 3-D, which shows the light window at once while it is wanted.
  if (!DesignView.renderMode) w.WireSolidIcon->click();
  ASSERT_TRUE(DesignView.renderMode);
  QApplication::processEvents();
  if (!light.isVisible()) ChooseToolbox(w, menu, item);
  emit w.menus.at(menu)->aboutToShow();
  EXPECT_TRUE(w.items.at(item)->isChecked()) << "the item is not ticked";
  EXPECT_TRUE(light.isVisible());
  const QRect at = light.frameGeometry();
  EXPECT_FALSE(at.intersects(GlobalRect(w.menuBar()))) << "the light window hides the menus";
  for (const QWidget* c : std::initializer_list<const QWidget*>{
           w.MouldIcon, w.GridIcon, w.PanelIcon, w.DevelIcon, w.WireSolidIcon, w.o, w.BitBtn1})
    if (c->isVisible()) {
      EXPECT_FALSE(at.intersects(GlobalRect(c)))
          << "the light window hides " << c->objectName().toStdString();
    }

  EXPECT_TRUE(light.close());
  QApplication::processEvents();
  w.activateWindow();
  QApplication::processEvents();
  QEvent activation(QEvent::ActivationChange);
  QApplication::sendEvent(&w, &activation);
  QApplication::processEvents();
  EXPECT_FALSE(light.isVisible()) << "the closed light window came back";
  emit w.menus.at(menu)->aboutToShow();
  EXPECT_FALSE(w.items.at(item)->isChecked()) << "the item stays ticked";

  EXPECT_TRUE(ChooseToolbox(w, menu, item));
  EXPECT_TRUE(light.isVisible());
  EXPECT_FALSE(ChooseToolbox(w, menu, item));
  EXPECT_FALSE(light.isVisible());
}

} // namespace designtest
