#include <gtest/gtest.h>

#include <cmath>

#include "core/View.h"
#include "design/GLRecorder.h"
#include "spinnaker/SpinGL.h"

namespace {

TEST(DrawCone3D, ATenSidedTubeAcrossZOrInTheXZPlaneAtOneHeight) {
  ViewRec view; // the identity: view coordinates are world coordinates
  view.a33 = 1;
  struct Case {
    Point3D A, B;
    double rA, rB;
    int axis; // the coordinate along which the tube runs: 2 z, 1 y
  } const cases[] = {
      {{10, 20, 0}, {10, 20, 300}, 5, 5, 2},
      {{0, 0, 40}, {0, 100, 40}, 8, 3, 1},
  };
  for (const Case& c : cases) {
    GLRecorder gl;
    DrawCone3D(gl, view, c.A, c.B, c.rA, c.rB);
    ASSERT_EQ(1u, gl.primitives.size());
    const GLRecordedPrimitive& p = gl.primitives[0];
    EXPECT_EQ(GLPrimitive::Triangles, p.kind);
    ASSERT_EQ(60u, p.vertices.size());
    for (size_t i = 0; i < p.vertices.size(); ++i) {
      const Point3D& v = p.vertices[i];
      const Point3D& n = p.normals[i];
      const bool atA = c.axis == 2 ? v.z == c.A.z : std::fabs(v.y - c.A.y) < 1e-12;
      const Point3D& end = atA ? c.A : c.B;
      const double r = atA ? c.rA : c.rB;
      // Each vertex on its ring round the axis, its normal the unit ring direction.
      const Point3D d{v.x - end.x, v.y - end.y, v.z - end.z};
      EXPECT_NEAR(r, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1e-9) << i;
      EXPECT_NEAR(0, c.axis == 2 ? d.z : d.y, 1e-9) << i;
      EXPECT_NEAR(1, std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1e-12) << i;
      EXPECT_NEAR(d.x / r, n.x, 1e-9) << i;
      EXPECT_NEAR(d.y / r, n.y, 1e-9) << i;
      EXPECT_NEAR(d.z / r, n.z, 1e-9) << i;
    }
    // The side k joins ring points k and k + 1 at both ends; the last closes on the first.
    for (int k : {0, 1})
      EXPECT_EQ(0, Distance3D(p.vertices[k], p.vertices[56 + 3 * k])) << k;
  }
}

} // namespace
