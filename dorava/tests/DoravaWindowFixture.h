#pragma once
// The dorava program's description installed on the shared design window's view, the
// default hypar in a drawing area of the size given, shown, with a canvas for the view and
// a recorder as the render target; the installed description and the layout command's link
// to the window put back after the test.
#include <gtest/gtest.h>

#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/GLRecorder.h"
#include "dorava/DoravaLayout.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaView.h"
#include "dorava/DoravaViewProgram.h"
#include "platform/ui/Canvas.h"

namespace doravatest {

template <int Size> class DoravaWindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    kept_ = CurrentDesignProgram();
    keptLink_ = DoravaLayoutLink();
    InstallDoravaWindow();
    NewDefaultDorava();
    SetupShape(Dorava);
    InitDesignView(&canvas);
    DesignView.clientWidth = DesignView.clientHeight = Size;
    DesignView.shape1.bounds = IntRect{0, 0, Size, Size};
    SetDrawClip();
    DesignView.visible = true;
    DesignView.ready = true;
    DesignView.gl = &gl;
  }
  void TearDown() override {
    InstallDesignProgram(kept_);
    DoravaLayoutLink() = keptLink_;
  }

  platform::Canvas canvas{Size, Size};
  GLRecorder gl;

private:
  DesignShell kept_;
  DoravaLayoutWindow keptLink_;
};

} // namespace doravatest
