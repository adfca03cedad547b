// The vertical cut on the default jib, main and gennaker, measured by the sewing check against
// the sail's surface: each panel's bottom row is the panel before's top row from the luff to
// the foot, and no panel reaches up the luff over those before it. The gaff is still to be
// judged: its panel 4 runs along the gaff with no width, and the check pairs its two rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/ScriptedDialogs.h"
#include "layout/tests/SewingPanels.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"
#include "sail/SailModel.h"
#include "testing/SewingCheck.h"

namespace {

TEST(VerticalCut, TheDefaultSailsRowsSewIntoTheirSurface) {
  const char* const names[] = {"jib", "main", "gennaker"};
  platform::ModalHook oldHook =
      platform::SetModalHook([](platform::Form&) { return platform::mrCancel; }, true);
  for (int type = 0; type < 3; ++type) {
    SCOPED_TRACE(names[type]);
    layouttest::LayoutSailOfType(type);
    layouttest::ScriptedDialogs dialogs;
    BuildPanelLayout(2);
    std::vector<int> numbers;
    const std::vector<sewing::SewPanel> panels =
        sewtest::DesignSewPanels(numbers, Layout.footCurve.points);
    sewing::Membrane m;
    m.name = std::string("default ") + names[type] + ", vertical cut";
    m.surface = [](double u, double v) {
      Point3D p;
      GetSailSurfacePoint(p, u, v);
      return p;
    };
    sewing::Report r = sewing::CheckDesignPanels(m, panels);
    // The ends on the foot and under the head are not yet held to the boundary here.
    for (const std::string& f : r.faults)
      if (f.find(" on the boundary is ") == std::string::npos) ADD_FAILURE() << f;
    EXPECT_LT(r.worstSeam, 0.5);
    EXPECT_NEAR(r.surfaceArea, r.developedArea, 0.03 * r.surfaceArea);
    if (::testing::Test::HasFailure()) {
      sewing::WriteLayoutSvg(uitest::TestOutputDir() + "/vertical-" + names[type] + ".svg", m,
                             panels, {});
      break;
    }
    DisposeAllPanels();
    FreePanelGroups();
    FreeTwistSeams();
  }
  platform::SetModalHook(std::move(oldHook));
  DisposeAllPanels();
  FreePanelGroups();
  FreeTwistSeams();
  layouttest::LayoutSailOfType(0);
}

} // namespace
