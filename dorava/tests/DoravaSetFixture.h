#pragma once
// The dorava's set of the variants table installed as its start-up installs it (the sail's
// layout set, then the dorava's versions in their places), the default gore set up and the
// dorava model bound, with the gore's edges as the layout's luff and leech; all put back
// after the test.
#include <gtest/gtest.h>

#include "dorava/DoravaModel.h"
#include "dorava/DoravaPanels.h"
#include "layout/LayoutVariants.h"
#include "layout/tests/LayoutTestUtil.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

namespace doravatest {

class DoravaSet : public ::testing::Test {
protected:
  void SetUp() override {
    Dorava = DoravaRecord{};
    SetupShape(Dorava);
    ProgramVariants set;
    FillSailLayoutVersions(set);
    FillDoravaVersions(set);
    old_ = InstallProgramVariants(set);
    oldModel_ = BindDesignModel(&DoravaDesignModel());
    layouttest::ModelEdges();
  }
  void TearDown() override {
    BindDesignModel(oldModel_);
    InstallProgramVariants(old_);
  }

private:
  ProgramVariants old_;
  DesignModel* oldModel_ = nullptr;
};

} // namespace doravatest
