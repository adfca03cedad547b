// The vertical cut on the default sails, measured by the sewing check against the sail's
// surface: each panel's bottom row is the panel before's top row from the luff to the foot, no
// panel reaches up the luff over those before it, and the ends on the foot, under the head and
// along the gaff follow the sail's edge.
// The mitre cut on every default sail: every row as long flat as on the surface.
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

void DefaultSailsSewIntoTheirSurface(const std::vector<int>& types) {
  const char* const names[] = {"jib", "main", "gennaker", "gaff"};
  platform::ModalHook oldHook =
      platform::SetModalHook([](platform::Form&) { return platform::mrCancel; }, true);
  for (int type : types) {
    SCOPED_TRACE(names[type]);
    layouttest::LayoutSailOfType(type);
    layouttest::ScriptedDialogs dialogs;
    BuildPanelLayout(2);
    std::vector<int> numbers;
    const std::vector<sewing::SewPanel> panels =
        sewtest::DesignSewPanels(numbers, Layout.footCurve.points);
    const sewing::Membrane m =
        sewtest::SailMembrane(std::string("default ") + names[type] + ", vertical cut");
    const sewing::Report r = sewing::CheckDesignPanels(m, panels);
    EXPECT_TRUE(r.Ok()) << r.Text();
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

TEST(VerticalCut, TheDefaultSailsRowsSewIntoTheirSurface) {
  DefaultSailsSewIntoTheirSurface({SailTypeJib, SailTypeMain, SailTypeGennaker});
}

// On the gaff of 3,000 mm the panels' tops meet the gaff one width apart, so that the panels
// divide it between them: fitted from the throat, the second panel's top ran along the gaff
// and left the panel after it no width there, and that panel's end along the gaff was its
// straight chord (2,051.5 mm flat against 2,093.0 mm on the surface). Near the tack the foot
// seam ran a hair below the foot, taking the last panels' foot ends off the sail.
TEST(VerticalCut, TheDefaultGaffsRowsSewIntoItsSurface) {
  DefaultSailsSewIntoTheirSurface({SailTypeGaff});
}

// The lowest cross-cut panel's top runs along the mitre to its end a hair above the clew, where
// the mitre panel's run-out sewn to it ends too: developed to the clew itself, that top was cut
// 0.5 to 1 mm longer than the run-out on every default sail.
TEST(MitreCut, EveryRowOfTheDefaultSailsIsAsLongFlatAsOnTheSurface) {
  const char* const names[] = {"jib", "main", "gennaker", "gaff"};
  platform::ModalHook oldHook =
      platform::SetModalHook([](platform::Form&) { return platform::mrCancel; }, true);
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(names[type]);
    layouttest::LayoutSailOfType(type);
    layouttest::ScriptedDialogs dialogs;
    BuildPanelLayout(19);
    EXPECT_NE(PanelLayout.panels, nullptr);
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
      for (const bool top : {false, true}) {
        double flat = 0, surface = 0;
        for (int i = (top ? p->topFirst : p->bottomFirst) + 1;
             i <= (top ? p->topLast : p->bottomLast); ++i) {
          const RowPoint& a = top ? TopPt(p, i - 1) : BottomPt(p, i - 1);
          const RowPoint& b = top ? TopPt(p, i) : BottomPt(p, i);
          flat += Distance2D(a.flat, b.flat);
          surface += Distance3D(a.surface.point, b.surface.point);
        }
        EXPECT_NEAR(flat, surface, 0.05) << "panel " << p->number << (top ? " top" : " bottom");
      }
    if (::testing::Test::HasFailure()) {
      std::vector<int> numbers;
      sewing::WriteLayoutSvg(
          uitest::TestOutputDir() + "/mitre-" + names[type] + ".svg",
          sewtest::SailMembrane(std::string("default ") + names[type] + ", mitre cut"),
          sewtest::DesignSewPanels(numbers, Layout.footCurve.points), {});
    }
    DisposeAllPanels();
    FreePanelGroups();
    FreeTwistSeams();
  }
  platform::SetModalHook(std::move(oldHook));
  layouttest::LayoutSailOfType(0);
}

} // namespace
