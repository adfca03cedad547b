#pragma once
// The 3-D view drawing the spinnaker, dorava and tent programs add to the shared one.
#include "core/maths.h"

class GLSink;
struct ViewRec;

// A 10-sided tube from A (radius rA) to B (radius rB) as one run of independent triangles,
// each vertex lit by its ring direction. The rings lie across z, or in the x-z plane when A
// and B are at the same z.
void DrawCone3D(GLSink& gl, const ViewRec& view, const Point3D& A, const Point3D& B, double rA,
                double rB);
