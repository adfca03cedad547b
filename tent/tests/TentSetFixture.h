#pragma once
// The tent's set of the variants table installed as its start-up installs it (the sail's
// layout set, then the tent's versions in their places), the default tent bound as the
// design model, with its two radial edges as the layout's luff and leech; all put back after
// the test.
#include <gtest/gtest.h>

#include "core/PrefDesign.h"
#include "dorava/DoravaModel.h"
#include "layout/LayoutVariants.h"
#include "layout/tests/LayoutTestUtil.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "tent/TentModel.h"
#include "tent/TentPanels.h"

namespace tenttest {

inline ProgramVariants TentVersions() {
  ProgramVariants set;
  FillSailLayoutVersions(set);
  FillZeraVersions(set);
  return set;
}

class TentSet : public ::testing::Test {
protected:
  void SetUp() override {
    Tent = TentRecord{};
    old_ = InstallProgramVariants(TentVersions());
    oldModel_ = BindDesignModel(&TentDesignModel());
    shapeBoth_ = ShapeBothSides.get();
    GetDoravaGirthArray(15, 1, true, -1, 0, -1, 1, Layout.luffCurve.points);
    GetDoravaGirthArray(15, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
  }
  void TearDown() override {
    ShapeBothSides.set(shapeBoth_);
    BindDesignModel(oldModel_);
    InstallProgramVariants(old_);
  }

private:
  ProgramVariants old_;
  DesignModel* oldModel_ = nullptr;
  uint8_t shapeBoth_ = 0;
};

} // namespace tenttest
