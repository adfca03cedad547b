// A radial panel whose fit the program gives up ("... so it is finished as it stands") on the
// sample spinnaker's clew: its cloth must be the development of the seam it stands at, since
// the next panel takes that seam's points for its own side, and the next panel's side must
// be as long as it to be sewn to it.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "sail/LayoutState.h"
#include "testing/SewingCheck.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include <QApplication>

namespace {

using namespace corvelltest;

class UnfittedPanel : public CorvellProgram {};

const Panel3D* PanelNumbered(int number) {
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->number == number) return p;
  return nullptr;
}

// The numbers of the panels the program told the user it finished as they stand.
std::vector<int> UnfittedNumbers(const std::vector<std::string>& shown) {
  std::vector<int> out;
  const std::regex said("panel ([0-9]+) stays [^\n]* off the edge of the cloth");
  for (const std::string& text : shown)
    for (std::sregex_iterator m(text.begin(), text.end(), said), end; m != end; ++m)
      out.push_back(std::stoi((*m)[1]));
  return out;
}

// The flat lengths of the two sides of the seam where the bottom row of `next` runs along
// the top row of `p` (the same surface points, a clew panel's corner raised 0.1 mm aside).
struct SeamSides {
  int steps = 0;
  double top = 0;    // p's top row
  double bottom = 0; // next's bottom row
};

SeamSides SewnAlongTop(const Panel3D* p, const Panel3D* next) {
  constexpr double same = 0.2;
  SeamSides s;
  for (int j = 1; j <= next->bottomCount; ++j) {
    if (Distance3D(BottomPt(next, j).surface.point, TopPt(p, p->topFirst).surface.point) > same)
      continue;
    for (int i = p->topFirst; i < p->topLast && j < next->bottomCount; ++i, ++j) {
      if (Distance3D(BottomPt(next, j + 1).surface.point, TopPt(p, i + 1).surface.point) > same)
        break;
      s.top += Distance2D(TopPt(p, i).flat, TopPt(p, i + 1).flat);
      s.bottom += Distance2D(BottomPt(next, j).flat, BottomPt(next, j + 1).flat);
      ++s.steps;
    }
    break;
  }
  return s;
}

// Codes 16 and 17 on the dialogs' defaults: the clew group's first panel (panel 8) cannot lay
// its seam straight from interface 1 to the clew, and the program says so. Its cloth was the
// development of its seam before the fit's last moves (its points up to 95 mm along the seam
// from where the next panel took them, the cut outline 8 mm off), and the next panel's side
// came out straightened by the inflexion removal, up to 22.9 mm, and 0.51 mm short.
TEST_F(UnfittedPanel, IsCutAsItStandsAndTheNextPanelSewsToIt) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  for (int code : {16, 17}) {
    SCOPED_TRACE("sample spinnaker, layout code " + std::to_string(code));
    LayoutCodePref.set(static_cast<int16_t>(code));
    std::vector<int> unfitted;
    {
      TakeTheDefaults defaults;
      w.Click("New1");
      unfitted = UnfittedNumbers(defaults.shown);
    }
    ASSERT_FALSE(unfitted.empty()) << "the sample's clew panel is fitted now: pick another case";
    for (int number : unfitted) {
      SCOPED_TRACE("panel " + std::to_string(number));
      const Panel3D* p = PanelNumbered(number);
      ASSERT_NE(nullptr, p);
      // Its seam's every step as long flat as on the surface.
      for (int i = p->topFirst; i < p->topLast; ++i)
        EXPECT_NEAR(Distance3D(TopPt(p, i).surface.point, TopPt(p, i + 1).surface.point),
                    Distance2D(TopPt(p, i).flat, TopPt(p, i + 1).flat), 0.01)
            << "top step " << i;
      // The panel built next on its seam, numbered one less, sewn to it.
      const Panel3D* next = PanelNumbered(number - 1);
      ASSERT_NE(nullptr, next);
      const SeamSides s = SewnAlongTop(p, next);
      EXPECT_EQ(p->topLast - p->topFirst, s.steps);
      EXPECT_NEAR(s.top, s.bottom, sewing::Limits{}.seam);
    }
  }
}

} // namespace
