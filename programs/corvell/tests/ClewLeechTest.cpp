// The radial clew panels along the leech: a seam of the clew group that meets the leech before
// the clew ends there, so no panel is left a tail of cloth a millimetre or so wide running on
// beside the leech to the clew; the panel across the seam takes the leech from there, its side
// on the edge.
#include <gtest/gtest.h>

#include <string>

#include "core/PrefDesign.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "programs/corvell/tests/CorvellSession.h"
#include "sail/Girths.h"
#include "sail/LayoutState.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include <QApplication>

namespace {

using namespace corvelltest;

class ClewLeech : public CorvellProgram {};

// A row point this close to the leech is taken to run along it (mm).
constexpr double BesideLeech = 2.0;

void CheckRow(const Panel3D* p, const char* name, int first, int last,
              const RowPoint& (*at)(const Panel3D*, int)) {
  for (int k = first; k <= last; ++k) {
    const SurfacePoint& s = at(p, k).surface;
    const double off = Distance3D(s.point, SurfacePointAt(1, s.v).point);
    if (off < BesideLeech) {
      EXPECT_GE(s.u, 1 - 1e-9) << "panel " << p->number << ", " << name << " row point " << k
                               << " runs " << off << " mm inside the leech at v = " << s.v;
    }
  }
}

const RowPoint& Top(const Panel3D* p, int k) {
  return TopPt(p, k);
}
const RowPoint& Bottom(const Panel3D* p, int k) {
  return BottomPt(p, k);
}

TEST_F(ClewLeech, NoClewPanelRunsOnBesideTheLeech) {
  StartOnSample();
  for (int code : {3, 5, 7, 9, 13, 17}) {
    SCOPED_TRACE("layout code " + std::to_string(code));
    LayoutCodePref.set(code);
    {
      TakeTheDefaults defaults;
      viewScreen().Click("New1");
    }
    int clew = 0;
    for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
      if (p->kind != KindRadialClew) continue;
      ++clew;
      CheckRow(p, "top", p->topFirst, p->topLast, Top);
      CheckRow(p, "bottom", p->bottomFirst, p->bottomLast, Bottom);
      // A panel whose rows end in one point ends in a point in the flat too.
      const RowPoint& t = TopPt(p, p->topLast);
      const RowPoint& b = BottomPt(p, p->bottomLast);
      if (Distance3D(t.surface.point, b.surface.point) < 1e-6) {
        EXPECT_LT(Distance2D(t.flat, b.flat), 0.01) << "panel " << p->number;
      }
    }
    EXPECT_GT(clew, 0);
  }
}

} // namespace
