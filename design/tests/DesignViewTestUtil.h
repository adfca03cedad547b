#pragma once
// What the design view's tests share: the default sail in a 400 x 400 drawing area with the
// view shown and unrotated, a recorder as the render target, and panels built by hand.
#include <gtest/gtest.h>

#include <vector>

#include "design/DesignView.h"
#include "design/GL.h"
#include "design/GLRecorder.h"
#include "layout/DesignPanel.h"
#include "sail/SailModel.h"
#include "sail/tests/SailTestUtil.h"

namespace viewtest {

class ViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::DefaultSailOfType(SailTypeJib);
    InitDesignView(nullptr);
    DesignView.clientWidth = DesignView.clientHeight = 402;
    DesignView.shape1.bounds = IntRect{0, 0, 402, 402};
    SetDrawClip();
    DesignView.visible = true;
    DesignView.ready = true;
    DesignView.gl = &gl;
  }
  GLRecorder gl;
};

// A panel of kind `kind` whose rows hold the given points, with the triangle order given.
inline Panel3D* HandPanel(const std::vector<Point3D>& bottom, const std::vector<Point3D>& top,
                          const std::vector<uint8_t>& order, uint8_t kind = KindCrossCut) {
  PanelGroupRec g;
  g.kind = kind;
  Panel3D* p = NewPanel(static_cast<int>(std::max(bottom.size(), top.size())), g);
  p->bottomCount = p->bottomLast = static_cast<int>(bottom.size());
  p->topCount = p->topLast = static_cast<int>(top.size());
  for (size_t i = 0; i < bottom.size(); ++i)
    BottomPt(p, static_cast<int>(i) + 1).surface.point = bottom[i];
  for (size_t i = 0; i < top.size(); ++i)
    TopPt(p, static_cast<int>(i) + 1).surface.point = top[i];
  for (size_t k = 0; k < order.size(); ++k)
    p->triangleOrder[k] = order[k];
  return p;
}

inline bool Near(const Point3D& a, const Point3D& b, double tol = 1e-9) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

} // namespace viewtest
