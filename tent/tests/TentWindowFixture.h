#pragma once
// The tent program's description installed on the shared design window's view, the default
// tent in a drawing area of the size given, shown, with a canvas for the view and a recorder
// as the render target; the installed description put back and the layout build's link to
// the window dropped after the test.
#include <gtest/gtest.h>

#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/GLRecorder.h"
#include "dorava/DoravaLayout.h"
#include "platform/ui/Canvas.h"
#include "tent/TentLayout.h"
#include "tent/TentModel.h"
#include "tent/TentViewProgram.h"

namespace tenttest {

template <int Size> class TentWindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    kept_ = CurrentDesignProgram();
    InstallTentWindow();
    NewDefaultTent();
    InitDesignView(&canvas);
    DesignView.clientWidth = DesignView.clientHeight = Size;
    DesignView.shape1.bounds = IntRect{0, 0, Size, Size};
    SetDrawClip();
    DesignView.visible = true;
    DesignView.ready = true;
    DesignView.gl = &gl;
  }
  void TearDown() override {
    // The installed window linked the layout build to this view.
    TentLayoutLink() = {};
    InstallDesignProgram(kept_);
  }

  static Point3D S(double u, double v) {
    Point3D p;
    GetTentSurfacePoint(p, u, v);
    return p;
  }

  platform::Canvas canvas{Size, Size};
  GLRecorder gl;

private:
  DesignShell kept_;
};

} // namespace tenttest
