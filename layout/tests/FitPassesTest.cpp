#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/Fit.h"
#include "layout/LayoutBuild.h"
#include "layout/tests/ScriptedDialogs.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::ScriptedDialogs;
using sailtest::MessageLog;

namespace {

struct RadialFit {
  int kind;
  int passes;
  double error;
};

// The default main of the layout benchmarks, every measure times `scale`.
void MainOfScale(int scale) {
  sailtest::DefaultSailOfType(SailTypeMain);
  Sail.clewUpMode = 0;
  Sail.luffLength = 12000 * scale;
  for (double& d : Sail.dims)
    d *= scale;
  Sail.dims[2] = 12300 * scale;
  PrepareSailModel();
  RecalcSailShape();
}

// The c-cut main with every dialog at its start values: its radial groups are made by number,
// so the doubled sail's panels are twice as long at the same roll width. Each fit of a head
// or clew panel still meets its tolerance in its first pass.
TEST(RadialFits, EveryRadialPanelOfTheMainFitsInOnePassAtEitherSize) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    MessageLog log;
    MainOfScale(scale);
    std::vector<RadialFit> fits;
    ProgramVariants set = InstalledVariants();
    set.engine.FitPanelLoop = [&fits](FitState& fit, SplineRec* shape, uint8_t& stopped) {
      SailFitPanelLoop(fit, shape, stopped);
      const Panel3D* p = CurrentPanel();
      if (p && (p->kind == KindRadialHead || p->kind == KindRadialClew) && p->topLast > 2)
        fits.push_back({p->kind, fit.passes, fit.error});
    };
    const ProgramVariants old = InstallProgramVariants(set);
    {
      ScriptedDialogs dialogs;
      Layout.layoutCode = NoLayoutCode;
      BuildPanelLayout(3);
    }
    InstallProgramVariants(old);
    ASSERT_GE(fits.size(), 8u);
    for (size_t k = 0; k < fits.size(); ++k) {
      EXPECT_EQ(1, fits[k].passes) << k << " kind " << fits[k].kind;
      EXPECT_LT(fits[k].error, 0.1) << k << " kind " << fits[k].kind;
    }
    DisposeAllPanels();
    FreePanelGroups();
  }
}

} // namespace
