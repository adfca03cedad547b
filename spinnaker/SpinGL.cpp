/*
 * Works out two matching rings of points and their outward directions in view space, then joins
 * them side by side.
 */
#include "spinnaker/SpinGL.h"

#include <cmath>

#include "design/GL.h"
#include "design/GLSink.h"

void DrawCone3D(GLSink& gl, const ViewRec& view, const Point3D& A, const Point3D& B, double rA,
                double rB) {
  constexpr int Sides = 10;
  // A ring in the x-y plane would flatten a tube whose ends share one z, so that case turns the
  // ring upright.
  const bool level = std::fabs(A.z - B.z) <= 0.0001;
  Point3D a[Sides + 1], b[Sides + 1], d[Sides + 1];
  for (int k = 0; k < Sides; ++k) {
    const double t = (36.0 * k) * M_PI / 180;
    const Point3D dk =
        level ? Point3D{std::cos(t), 0, std::sin(t)} : Point3D{std::cos(t), std::sin(t), 0};
    a[k] = RotateToView(view, {A.x + rA * dk.x, A.y + rA * dk.y, A.z + rA * dk.z});
    b[k] = RotateToView(view, {B.x + rB * dk.x, B.y + rB * dk.y, B.z + rB * dk.z});
    d[k] = NormaliseVector(RotateToView(view, dk));
  }
  // The repeated first entry lets side 9 read k + 1 and close the tube.
  a[Sides] = a[0];
  b[Sides] = b[0];
  d[Sides] = d[0];
  gl.Begin(GLPrimitive::Triangles);
  for (int k = 0; k < Sides; ++k) {
    gl.Normal(d[k]);
    gl.Vertex(a[k]);
    gl.Normal(d[k]);
    gl.Vertex(b[k]);
    gl.Normal(d[k + 1]);
    gl.Vertex(a[k + 1]);
    gl.Normal(d[k + 1]);
    gl.Vertex(a[k + 1]);
    gl.Normal(d[k]);
    gl.Vertex(b[k]);
    gl.Normal(d[k + 1]);
    gl.Vertex(b[k + 1]);
  }
  gl.End();
}
