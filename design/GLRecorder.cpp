/*
 * Turns the drawing calls into two records: a call list written through Keep, and primitives that
 * Begin opens, Vertex fills and End closes. Material, line width and normal are held as current
 * state, from which Begin and Vertex copy what a primitive needs. Normals and vertices go only
 * into the primitives, not into the call list.
 */
#include "design/GLRecorder.h"

#include <utility>

void GLRecorder::Keep(const char* name, std::vector<double> values) {
  if (keepCalls_) calls.push_back(Call{name, std::move(values)});
}

void GLRecorder::Enable(GLCap cap, bool on) {
  Keep(on ? "Enable" : "Disable", {double(static_cast<int>(cap))});
}

void GLRecorder::Viewport(int x, int y, int width, int height) {
  Keep("Viewport", {double(x), double(y), double(width), double(height)});
}

void GLRecorder::Ortho(double l, double r, double b, double t, double n, double f) {
  Keep("Ortho", {l, r, b, t, n, f});
}

void GLRecorder::ClearColor(const GLColor& c) {
  Keep("ClearColor", {c.r, c.g, c.b, c.a});
}

void GLRecorder::Clear() {
  Keep("Clear", {});
}

void GLRecorder::LightPosition(int light, const float p[4]) {
  Keep("LightPosition", {double(light), p[0], p[1], p[2], p[3]});
}

void GLRecorder::SetMaterial(GLMaterial which, const GLColor& c) {
  material_[static_cast<int>(which)] = c;
  Keep("Material", {double(static_cast<int>(which)), c.r, c.g, c.b, c.a});
}

GLColor GLRecorder::GetMaterial(GLMaterial which) {
  return material_[static_cast<int>(which)];
}

void GLRecorder::Shininess(double value) {
  Keep("Shininess", {value});
}

void GLRecorder::LineWidth(double width) {
  lineWidth_ = width;
  Keep("LineWidth", {width});
}

void GLRecorder::Begin(GLPrimitive primitive) {
  Keep("Begin", {double(static_cast<int>(primitive))});
  GLRecordedPrimitive p;
  p.kind = primitive;
  // Indices 0 and 1 are Ambient and Diffuse in GLMaterial's order. The copy is taken here, so a
  // material set after Begin does not reach this primitive.
  p.ambient = material_[0];
  p.diffuse = material_[1];
  p.lineWidth = lineWidth_;
  primitives.push_back(std::move(p));
  open_ = true;
}

void GLRecorder::Normal(const Point3D& n) {
  normal_ = n;
}

void GLRecorder::Vertex(const Point3D& p) {
  // A vertex outside Begin and End is dropped; otherwise it would join the finished primitive.
  if (!open_) return;
  primitives.back().vertices.push_back(p);
  primitives.back().normals.push_back(normal_);
}

void GLRecorder::End() {
  Keep("End", {});
  open_ = false;
}

void GLRecorder::Flush() {
  Keep("Flush", {});
}

void GLRecorder::SwapBuffers() {
  ++swaps;
  Keep("SwapBuffers", {});
}

// Material, line width and normal survive, as OpenGL state does between frames.
void GLRecorder::Reset() {
  calls.clear();
  primitives.clear();
  swaps = 0;
  open_ = false;
}

std::vector<std::string> GLRecorder::Names() const {
  std::vector<std::string> names;
  for (const Call& c : calls)
    names.push_back(c.name);
  return names;
}
