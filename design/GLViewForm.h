#pragma once
// The drawing area of the render mode: an OpenGL widget (compatibility profile, so the
// fixed-function calls of the 3-D view run as written) that is the view's render target.
#include <QImage>
#include <QOpenGLWidget>

#include <memory>

class GLSink;
class QPainter;

class TGLView : public QOpenGLWidget {
public:
  explicit TGLView(QWidget* parent = nullptr);
  ~TGLView() override;
  // The render target; valid while the widget's context is current.
  GLSink& Sink();
  // Renders the current view now and shows it (swap) or leaves it in the frame buffer.
  void RenderNow(bool swap);
  // The picture as it stands in the frame buffer.
  QImage Picture();

protected:
  void initializeGL() override;
  void paintGL() override;
  void resizeGL(int width, int height) override;

private:
  struct WidgetSink;
  std::unique_ptr<WidgetSink> sink_;
  bool frameReady_ = false;
};

// The surface format of the 3-D view: RGBA with 24 colour bits and 16 depth bits, double
// buffered, compatibility profile.
void SetGLSurfaceFormat(QOpenGLWidget& widget);
// Makes the widget's context and sets the view's state; false when no context can be made
// (the view then runs in 2-D only).
bool CreateGLContext(TGLView& view);
// Copies the rendered picture onto a page: the source rectangle of the drawing area, its
// height and width scaled by the aspect factors (the part the sail fills), at its own aspect
// within 5 % margins.
void PrintGLView(QPainter& page, const QRect& pageRect, const QImage& picture, const QRect& source,
                 double yAspect, double xAspect);
