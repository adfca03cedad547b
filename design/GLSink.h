#pragma once
// What the 3-D view hands to OpenGL, as a small set of fixed-function calls. The scene is
// computed by the view's logic and drawn through this interface: the view widget passes the
// calls to OpenGL, the recorder keeps them for the tests and the benchmark.
#include <cstdint>

#include "core/maths.h"

struct GLColor {
  float r = 0, g = 0, b = 0, a = 1;
};

enum class GLPrimitive : uint8_t { Lines, LineStrip, Triangles, TriangleStrip, Quads };
enum class GLCap : uint8_t { DepthTest, Lighting, Light0, Light1, Blend, LineSmooth };
// Front-and-back material parameters.
enum class GLMaterial : uint8_t { Ambient, Diffuse, Specular };

class GLSink {
public:
  virtual ~GLSink() = default;
  virtual void Enable(GLCap cap, bool on) = 0;
  virtual void Viewport(int x, int y, int width, int height) = 0;
  virtual void Ortho(double left, double right, double bottom, double top, double nearZ,
                     double farZ) = 0;
  virtual void ClearColor(const GLColor& colour) = 0;
  // The colour, depth and accumulation buffers.
  virtual void Clear() = 0;
  virtual void LightPosition(int light, const float position[4]) = 0;
  virtual void SetMaterial(GLMaterial which, const GLColor& colour) = 0;
  virtual GLColor GetMaterial(GLMaterial which) = 0;
  virtual void Shininess(double value) = 0;
  virtual void LineWidth(double width) = 0;
  virtual double MaxLineWidth() = 0;
  virtual void Begin(GLPrimitive primitive) = 0;
  virtual void Normal(const Point3D& n) = 0;
  virtual void Vertex(const Point3D& p) = 0;
  virtual void End() = 0;
  virtual void Flush() = 0;
  virtual void SwapBuffers() = 0;
};
