// The 3-D view rendered for real: OpenGL under an X server of its own (Xvfb with Mesa's
// software renderer). The test runs itself again under xvfb-run on the X platform; where no
// X server or no OpenGL context can be had it says so and skips.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/PrefDisplay.h"
#include "design/DesignView.h"
#include "design/DesignViewForm.h"
#include "design/GL.h"
#include "design/GLViewForm.h"
#include "platform/testing/XvfbRerun.h"
#include "platform/ui/Ui.h"
#include "sail/DesignModel.h"
#include "sail/SailModel.h"
#include "sail/StoredViews.h"
#include "sail/tests/SailTestUtil.h"

namespace {

constexpr const char* ChildFlag = "LOFT_GL_RENDER_CHILD";

bool InChild() {
  return uitest::InXvfbChild(ChildFlag);
}

// The Windows colour layout of a pixel.
uint32_t PixelColour(const QImage& image, int x, int y) {
  QRgb c = image.pixel(x, y);
  return static_cast<uint32_t>(qRed(c)) | static_cast<uint32_t>(qGreen(c)) << 8 |
         static_cast<uint32_t>(qBlue(c)) << 16;
}

int Difference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8)
    d += std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF));
  return d;
}

// Where a surface point lies in the picture.
QPoint OnScreen(double u, double v, int width, int height) {
  Point3D p;
  GetSurfacePoint(p, u, v);
  Point3D q = RotateToView(DesignView.view, p);
  const RealRect& b = View3D.viewBox;
  return QPoint(static_cast<int>((q.x - b.xMin) / (b.xMax - b.xMin) * width),
                static_cast<int>((q.y - b.yMin) / (b.yMax - b.yMin) * height));
}

void SavePictures(const QImage& lit, const QImage& dim) {
  const char* out = std::getenv("LOFT_TEST_OUTPUT");
  if (!out) return;
  QDir().mkpath(out);
  lit.save(QString(out) + "/GLRender-lit.png");
  dim.save(QString(out) + "/GLRender-dim.png");
}

void RenderInChild() {
  sailtest::DefaultSailOfType(SailTypeJib);
  BackColour.set(0xC0C0C0);
  ModelColour.set(0x008A8A);
  Transparency.set(0);
  AmbientLight.set(0.4);
  const int w = 320, h = 320;
  InitDesignView(nullptr);
  DesignView.clientWidth = DesignView.clientHeight = h;
  DesignView.shape1.bounds = IntRect{-1, -1, w + 1, h + 1};
  SetDrawClip();
  DesignView.visible = DesignView.ready = true;
  DesignView.renderMode = true;
  DesignView.current = ViewMould;
  TGLView view;
  view.resize(w, h);
  if (!CreateGLContext(view)) GTEST_SKIP() << "no OpenGL context could be made";
  GetRenderSurface();
  // The widget's idle serves the paints: three of them give one render.
  int before = DesignView.renderCount;
  for (int i = 0; i < 3; ++i)
    FormPaint(DesignView.drawRect);
  bool done = false;
  EXPECT_TRUE(platform::RunIdleHandler(done));
  EXPECT_TRUE(platform::RunIdleHandler(done));
  EXPECT_EQ(DesignView.renderCount, before + 1);

  auto render = [&](double azimuth, double elevation) {
    DesignViews.lightAzimuth = azimuth;
    DesignViews.lightElevation = elevation;
    UpdateLightVector();
    view.RenderNow(false);
    return view.Picture().convertToFormat(QImage::Format_RGB32);
  };
  QImage lit = render(0, 0);
  ASSERT_EQ(lit.width(), w);
  QPoint centre = OnScreen(0.4, 0.4, w, h);
  ASSERT_TRUE(lit.rect().contains(centre));
  const uint32_t background = 0xC0C0C0;
  for (QPoint corner : {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2)})
    EXPECT_LE(Difference(PixelColour(lit, corner.x(), corner.y()), background), 3)
        << corner.x() << "," << corner.y();
  uint32_t sail = PixelColour(lit, centre.x(), centre.y());
  EXPECT_GT(Difference(sail, background), 30) << std::hex << sail;

  // The light from behind and below leaves the sail darker where it faced the light.
  QImage dim = render(0, -150);
  uint32_t shaded = PixelColour(dim, centre.x(), centre.y());
  EXPECT_GT(Difference(sail, shaded), 10) << std::hex << sail << " " << shaded;
  if (::testing::Test::HasFailure()) SavePictures(lit, dim);

  // Printed in render mode: the rendered picture on a PDF page, the controls back after.
  QTemporaryDir dir;
  std::string pdf = dir.filePath("render.pdf").toStdString();
  EXPECT_TRUE(Screen1Click(&view, pdf));
  QFile f(QString::fromStdString(pdf));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
  EXPECT_TRUE(DesignView.o.visible && DesignView.bitBtn1.visible);
}

TEST(GLRender, DefaultSailSolidView) {
  if (InChild()) {
    RenderInChild();
    return;
  }
  uitest::XvfbRerun run;
  run.childFlag = ChildFlag;
  run.screen = "640x480x24";
  run.timeoutMs = 180000;
  run.childMaySkip = true; // where Mesa gives no OpenGL context
  uitest::RunUnderXvfb(run);
}

} // namespace
