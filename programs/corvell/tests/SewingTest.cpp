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

// The whole foot: the layout's foot seam on the modelled half, from the centre line out, and
// its mirror image before it, its length running on from the mirrored clew to the other.
DataPointList WholeFoot() {
  const DataPointList& half = Layout.footCurve.points;
  DataPointList whole;
  if (half.count < 1) return whole;
  const double centre = half.points[0].length;
  const double mirrored = half.points[half.count - 1].length - centre;
  for (int k = half.count - 1; k >= 1 && whole.count < DataPointListSize; --k) {
    SurfacePoint q = half.points[k];
    q.u = -q.u;
    q.point.x = -q.point.x;
    q.length = mirrored - (half.points[k].length - centre);
    whole.points[whole.count++] = q;
  }
  for (int k = 0; k < half.count && whole.count < DataPointListSize; ++k) {
    SurfacePoint q = half.points[k];
    q.length = mirrored + (half.points[k].length - centre);
    whole.points[whole.count++] = q;
  }
  return whole;
}

// The whole sail over the check's square: the modelled half right of u' = 0.5.
sewing::Membrane SpinMembrane(const std::string& name) {
  sewing::Membrane m = designtest::WholeWidthMembrane(name);
  m.shownArea = GetMouldArea() * 1e6;
  return m;
}

// Panel > New with layout code `code` on the dialogs' defaults, and the measure of its design
// panels (each half panel with its mirror image), the nest made of them and the plotted file.
sewing::Report LayOutAndMeasure(TviewScreen& w, int code) {
  const std::string name = "sample spinnaker, layout code " + std::to_string(code);
  LayoutCodePref.set(code);
  {
    TakeTheDefaults defaults;
    w.Click("New1");
  }
  EXPECT_NE(nullptr, PanelLayout.panels);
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
  return designtest::MeasureSewing(w, SpinMembrane(name), panels, numbers, images,
                                   "corvell-code-" + std::to_string(code));
}

// Every layout code the program offers, laid on the dialogs' defaults: the design panels,
// the nest panels and the copies' hands in the plotted file.
TEST_F(Sewing, Corvell) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  for (int code : {1, 3, 5, 7, 9, 12, 13, 15, 16, 17}) {
    SCOPED_TRACE("sample spinnaker, layout code " + std::to_string(code));
    const sewing::Report r = LayOutAndMeasure(w, code);
    EXPECT_TRUE(r.Ok()) << r.Text();
  }
}

} // namespace
