#include "design/GLViewForm.h"

#include <QOpenGLContext>
#include <QPainter>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "design/DesignView.h"
#include "design/GL.h"
#include "design/GLSink.h"
#include "platform/ui/Ui.h"

namespace {

GLenum ToGL(GLPrimitive p) {
  switch (p) {
  case GLPrimitive::Lines:
    return GL_LINES;
  case GLPrimitive::LineStrip:
    return GL_LINE_STRIP;
  case GLPrimitive::Triangles:
    return GL_TRIANGLES;
  case GLPrimitive::TriangleStrip:
    return GL_TRIANGLE_STRIP;
  case GLPrimitive::Quads:
    return GL_QUADS;
  }
  return GL_LINES;
}

GLenum ToGL(GLCap c) {
  switch (c) {
  case GLCap::DepthTest:
    return GL_DEPTH_TEST;
  case GLCap::Lighting:
    return GL_LIGHTING;
  case GLCap::Light0:
    return GL_LIGHT0;
  case GLCap::Light1:
    return GL_LIGHT1;
  case GLCap::Blend:
    return GL_BLEND;
  case GLCap::LineSmooth:
    return GL_LINE_SMOOTH;
  }
  return GL_DEPTH_TEST;
}

GLenum ToGL(GLMaterial m) {
  switch (m) {
  case GLMaterial::Ambient:
    return GL_AMBIENT;
  case GLMaterial::Diffuse:
    return GL_DIFFUSE;
  case GLMaterial::Specular:
    return GL_SPECULAR;
  }
  return GL_AMBIENT;
}

} // namespace

struct TGLView::WidgetSink : GLSink {
  explicit WidgetSink(TGLView& w) : widget(w) {}
  TGLView& widget;
  void Enable(GLCap cap, bool on) override { on ? glEnable(ToGL(cap)) : glDisable(ToGL(cap)); }
  // The view asks for the drawing area's place in the window's client area; this widget is
  // the drawing area itself, so that place is the whole of its own frame. Offset by the
  // drawing area's place within the window, the picture would slide up and lose its top.
  void Viewport(int, int, int width, int height) override {
    double r = widget.devicePixelRatioF();
    glViewport(0, 0, static_cast<GLint>(width * r), static_cast<GLint>(height * r));
  }
  void Ortho(double l, double r, double b, double t, double n, double f) override {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void ClearColor(const GLColor& c) override { glClearColor(c.r, c.g, c.b, c.a); }
  void Clear() override {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
  }
  void LightPosition(int light, const float p[4]) override {
    glLightfv(light == 0 ? GL_LIGHT0 : GL_LIGHT1, GL_POSITION, p);
  }
  void SetMaterial(GLMaterial which, const GLColor& c) override {
    const float v[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(GL_FRONT_AND_BACK, ToGL(which), v);
  }
  GLColor GetMaterial(GLMaterial which) override {
    float v[4] = {0, 0, 0, 1};
    glGetMaterialfv(GL_FRONT, ToGL(which), v);
    return GLColor{v[0], v[1], v[2], v[3]};
  }
  void Shininess(double value) override {
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<float>(std::min(value, 128.0)));
  }
  void LineWidth(double w) override { glLineWidth(static_cast<float>(w)); }
  double MaxLineWidth() override {
    float range[2] = {1, 1};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    return range[1];
  }
  void Begin(GLPrimitive p) override { glBegin(ToGL(p)); }
  void Normal(const Point3D& n) override { glNormal3d(n.x, n.y, n.z); }
  void Vertex(const Point3D& p) override { glVertex3d(p.x, p.y, p.z); }
  void End() override { glEnd(); }
  void Flush() override { glFlush(); }
  void SwapBuffers() override {
    widget.frameReady_ = true;
    widget.update();
  }
};

TGLView::TGLView(QWidget* parent)
    : QOpenGLWidget(parent), sink_(std::make_unique<WidgetSink>(*this)) {
  SetGLSurfaceFormat(*this);
  // The frame stays as rendered between paints: a paint only shows it.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

TGLView::~TGLView() {
  if (DesignView.gl == sink_.get()) DesignView.gl = nullptr;
}

GLSink& TGLView::Sink() {
  return *sink_;
}

void TGLView::initializeGL() {
  glEnable(GL_DEPTH_TEST);
  const float white[4] = {1, 1, 1, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, white);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  const float dark[4] = {0, 0, 0, 1};
  const float half[4] = {0.5f, 0.5f, 0.5f, 1};
  const float viewer[4] = {0, 0, 1, 0};
  glLightfv(GL_LIGHT1, GL_AMBIENT, dark);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, half);
  glLightfv(GL_LIGHT1, GL_SPECULAR, half);
  glLightfv(GL_LIGHT1, GL_POSITION, viewer);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glShadeModel(GL_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) DebugWarn("VideoCardSetup");
}

void TGLView::RenderNow(bool swap) {
  makeCurrent();
  RenderView3D(*sink_, swap);
  doneCurrent();
  if (!swap) frameReady_ = true;
}

void TGLView::paintGL() {
  // A frame already rendered is shown as it stands; a fresh frame buffer is rendered.
  if (frameReady_) return;
  RenderView3D(*sink_, false);
  frameReady_ = true;
}

void TGLView::resizeGL(int, int) {
  frameReady_ = false;
}

QImage TGLView::Picture() {
  return grabFramebuffer();
}

void SetGLSurfaceFormat(QOpenGLWidget& widget) {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setVersion(2, 1);
  f.setRedBufferSize(8);
  f.setGreenBufferSize(8);
  f.setBlueBufferSize(8);
  f.setDepthBufferSize(16);
  f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  widget.setFormat(f);
}

bool CreateGLContext(TGLView& view) {
  if (!view.isVisible()) view.show();
  // The widget makes its context on its first show; without one the view stays 2-D.
  view.grabFramebuffer();
  QOpenGLContext* context = view.context();
  bool ok = context && context->isValid();
  View3D.hasContext = ok;
  if (ok) {
    DesignView.gl = &view.Sink();
    DesignView.render = [&view](bool swap) { view.RenderNow(swap); };
    // Paints in render mode only ask for a render; the idle serves them.
    platform::SetIdleHandler([](bool& done) {
      MyIdleHandler();
      done = true;
    });
  } else {
    DebugWarn("VideoCardSetup");
  }
  return ok;
}

void PrintGLView(QPainter& page, const QRect& pageRect, const QImage& picture, const QRect& source,
                 double yAspect, double xAspect) {
  int mx = pageRect.width() * 5 / 100, my = pageRect.height() * 5 / 100;
  QRect target = pageRect.adjusted(mx, my, -mx, -my);
  // Only the part of the drawing area the sail fills, at most 5000 pixels wide.
  int sw = std::min(5000, static_cast<int>(source.width() * xAspect));
  int sh = static_cast<int>(source.height() * yAspect);
  QRect src(source.left() + (source.width() - sw) / 2, source.top() + (source.height() - sh) / 2,
            sw, sh);
  src = src.intersected(picture.rect());
  if (src.width() <= 0 || src.height() <= 0 || target.width() <= 0 || target.height() <= 0) return;
  // The page rectangle takes the source's aspect; the sail's part is never cut further.
  double srcAspect = double(src.height()) / src.width();
  if (srcAspect * target.width() <= target.height())
    target.setHeight(static_cast<int>(std::lround(target.width() * srcAspect)));
  else
    target.setWidth(static_cast<int>(std::lround(target.height() / srcAspect)));
  page.drawImage(target, picture, src);
}
