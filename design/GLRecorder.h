#pragma once
// A render target that keeps what it was given: each call with its values, and the
// primitives with their vertices and normals. The tests read it; the benchmark renders into
// it to time the scene without a window.
#include <string>
#include <vector>

#include "design/GLSink.h"

struct GLRecordedPrimitive {
  GLPrimitive kind = GLPrimitive::Lines;
  std::vector<Point3D> vertices;
  std::vector<Point3D> normals; // the normal current at each vertex
  GLColor ambient, diffuse;     // the material it was drawn with
  double lineWidth = 1;
};

class GLRecorder : public GLSink {
public:
  struct Call {
    std::string name;
    std::vector<double> values;
  };
  // Keep every call (false: only the primitives, as the benchmark wants).
  explicit GLRecorder(bool keepCalls = true) : keepCalls_(keepCalls) {}

  void Enable(GLCap cap, bool on) override;
  void Viewport(int x, int y, int width, int height) override;
  void Ortho(double left, double right, double bottom, double top, double nearZ,
             double farZ) override;
  void ClearColor(const GLColor& colour) override;
  void Clear() override;
  void LightPosition(int light, const float position[4]) override;
  void SetMaterial(GLMaterial which, const GLColor& colour) override;
  GLColor GetMaterial(GLMaterial which) override;
  void Shininess(double value) override;
  void LineWidth(double width) override;
  double MaxLineWidth() override { return 10; }
  void Begin(GLPrimitive primitive) override;
  void Normal(const Point3D& n) override;
  void Vertex(const Point3D& p) override;
  void End() override;
  void Flush() override;
  void SwapBuffers() override;

  std::vector<Call> calls;
  std::vector<GLRecordedPrimitive> primitives;
  int swaps = 0;
  void Reset();
  // The names of the calls in order, one letter group per call, for pass-order checks.
  std::vector<std::string> Names() const;

private:
  void Keep(const char* name, std::vector<double> values);
  bool keepCalls_;
  bool open_ = false;
  Point3D normal_;
  GLColor material_[3];
  double lineWidth_ = 1;
};
