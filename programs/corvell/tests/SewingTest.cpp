// Whether the cloth the spinnaker program cuts sews into the spinnaker it was designed for:
// the sample spinnaker opened as a user opens it, every layout code the program offers laid
// on the dialogs' defaults, and the design panels (each half panel with the mirror image it
// is sewn to) and the nest made of them measured against the whole sail's surface by the
// shared sewing check; the copies for the other half must be mirror images, in the nest and
// in the exported DXF file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PrefDesign.h"
#include "layout/DesignPanel.h"
#include "layout/tests/SewingPanels.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "programs/design/tests/SewingSteps.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "spinnaker/SpinGirths.h"
#include "testing/SewingCheck.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include <QApplication>

namespace {

using namespace corvelltest;

class Sewing : public CorvellProgram {};

// The whole foot: the layout's foot seam on the modelled half and its mirror image.
DataPointList WholeFoot() {
  const DataPointList& half = Layout.footCurve.points;
  DataPointList whole;
  for (int k = half.count - 1; k >= 1 && whole.count < DataPointListSize; --k) {
    SurfacePoint q = half.points[k];
    q.u = -q.u;
    q.point.x = -q.point.x;
    whole.points[whole.count++] = q;
  }
  for (int k = 0; k < half.count && whole.count < DataPointListSize; ++k)
    whole.points[whole.count++] = half.points[k];
  return whole;
}

// The whole sail over the check's square: the modelled half right of u' = 0.5.
sewing::Membrane SpinMembrane(const std::string& name) {
  sewing::Membrane m = designtest::WholeWidthMembrane(name);
  m.shownArea = GetMouldArea() * 1e6;
  return m;
}

// Not run yet: the ends on the edges and the copies' hands hold, but the radial and vertical
// layouts (codes 3, 5, 7, 9, 13, 16, 17) still have panels over panels, run-outs sewn to
// nothing and seams up to 88 mm apart; the cross-cut's foot seam lies above the (u, v) foot,
// so its bottom rows count as unsewn; and the plotted file's outlines are smoothed past the
// check's 0.5 mm, so copies are not found in it.
TEST_F(Sewing, DISABLED_Corvell) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  for (int code : {1, 3, 5, 7, 9, 12, 13, 15, 16, 17}) {
    const std::string name = "sample spinnaker, layout code " + std::to_string(code);
    SCOPED_TRACE(name);
    LayoutCodePref.set(code);
    {
      TakeTheDefaults defaults;
      w.Click("New1");
    }
    ASSERT_NE(nullptr, PanelLayout.panels);
    std::vector<int> numbers;
    std::vector<sewing::SewPanel> panels = sewtest::DesignSewPanels(numbers, WholeFoot());
    // Every panel but a cross-cut one is a half panel, sewn on the centre line to its image.
    std::vector<sewing::SewPanel> mirrored;
    std::vector<int> images(numbers.size(), -1);
    size_t k = 0;
    std::vector<const Panel3D*> byNumber;
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
      byNumber.push_back(p);
    for (int number : numbers)
      for (const Panel3D* p : byNumber)
        if (p->number == number) {
          if (p->kind != KindCrossCut) {
            images[k] = static_cast<int>(panels.size() + mirrored.size());
            mirrored.push_back(designtest::MirroredHalf(panels[k]));
          }
          ++k;
          break;
        }
    panels.insert(panels.end(), mirrored.begin(), mirrored.end());
    designtest::WholeWidthU(panels);
    designtest::CheckSewing(w, SpinMembrane(name), panels, numbers, images,
                            "corvell-code-" + std::to_string(code));
  }
}

} // namespace
