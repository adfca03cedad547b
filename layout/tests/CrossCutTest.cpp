#include <gtest/gtest.h>

#ifndef BOOST_ALLOW_DEPRECATED_HEADERS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "layout/Fit.h"
#include "layout/Generators.h"
#include "layout/LayoutBuild.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/PlanModel.h"
#include "layout/tests/ScriptedDialogs.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::ScriptedDialogs;
using sailtest::MessageLog;

namespace {

using layouttest::DevelopedArea;
using layouttest::PlanModel;

// The developed height of a panel: its flat rows' spread across the roll.
double DevelopedHeight(const Panel3D* p) {
  double lo = 1e300, hi = -1e300;
  for (int i = p->bottomFirst; i <= p->bottomLast; ++i) {
    lo = std::min(lo, BottomPt(p, i).flat.y);
    hi = std::max(hi, BottomPt(p, i).flat.y);
  }
  for (int i = p->topFirst; i <= p->topLast; ++i) {
    lo = std::min(lo, TopPt(p, i).flat.y);
    hi = std::max(hi, TopPt(p, i).flat.y);
  }
  return hi - lo;
}

std::vector<Panel3D*> OldestFirst() {
  std::vector<Panel3D*> v;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    v.push_back(p);
  std::reverse(v.begin(), v.end());
  return v;
}

// The leech as the build finds it for a stand-in model (the sail's own leech comes from the
// sail record).
void ModelLeech() {
  GetSurfaceLine(17, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
  Layout.leechCurve.points.count = 17;
}

// A cross-cut build on a stand-in model with the dialogs' answers given; the layout was a
// cross-cut already, so the build keeps the leech it finds.
void BuildCross(ScriptedDialogs& dialogs, uint8_t code = 1) {
  (void)dialogs;
  Layout.layoutCode = code;
  ModelLeech();
  BuildPanelLayout(code);
}

struct Plan {
  const char* name;
  double luff, foot, head;
};
const Plan Plans[] = {{"jib", 9000, 3500, 0}, {"main", 12000, 4200, 150}};

TEST(CrossCut, FlatSailsGetFullWidthPanelsDownToTheReferenceSeam) {
  for (const Plan& plan : Plans) {
    MessageLog log;
    PlanModel model(plan.luff, plan.foot, plan.head);
    sailtest::BoundModel bound(model);
    ScriptedDialogs dialogs;
    BuildCross(dialogs);
    std::vector<Panel3D*> panels = OldestFirst();
    ASSERT_GE(panels.size(), 3u) << plan.name;
    // The head panel starts on the head line.
    for (int i = panels[0]->bottomFirst; i <= panels[0]->bottomLast; ++i)
      EXPECT_NEAR(1, BottomPt(panels[0], i).surface.v, 1e-9) << plan.name;
    // Full panels down to the reference seam, then the twist panel to the foot.
    size_t ref = 0;
    for (size_t k = 0; k < panels.size(); ++k)
      if (panels[k]->kind == KindCrossCut && std::fabs(TopPt(panels[k], 1).surface.v - 0.03) < 1e-3)
        ref = k;
    ASSERT_GT(ref, 0u) << plan.name << ": no seam at 3 % of the luff";
    for (size_t k = 1; k <= ref; ++k)
      EXPECT_NEAR(884, DevelopedHeight(panels[k]), 0.1) << plan.name << " panel " << k;
    EXPECT_EQ(KindTwist, panels.back()->kind) << plan.name;
    EXPECT_EQ(1, panels.back()->number);
    double area = 0;
    for (size_t k = 0; k < panels.size(); ++k) {
      Panel3D* p = panels[k];
      EXPECT_EQ(1, p->developed) << plan.name << " panel " << k;
      area += DevelopedArea(p);
      if (k == 0) continue;
      ASSERT_EQ(1, p->bottomInherited) << plan.name << " panel " << k;
      Panel3D* above = panels[k - 1];
      ASSERT_EQ(above->topLast - above->topFirst, p->bottomLast - p->bottomFirst) << k;
      for (int i = 0; i <= p->bottomLast - p->bottomFirst; ++i) {
        const SurfacePoint& b = BottomPt(p, p->bottomFirst + i).surface;
        const SurfacePoint& t = TopPt(above, above->topFirst + i).surface;
        EXPECT_EQ(t.u, b.u);
        EXPECT_EQ(t.v, b.v);
      }
    }
    EXPECT_NEAR(model.Area(), area, 0.005 * model.Area()) << plan.name;
    EXPECT_FALSE(log.Saw("in GetCross")) << plan.name;
  }
}

TEST(CrossCut, WithoutTwistSeamsThePanelsReachTheFootWithItsTurnovers) {
  MessageLog log;
  PlanModel model(9000, 3500, 0);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  dialogs.cross = [](PanelGroupRec& g, bool, bool) {
    g.twistSeams = 0;
    return true;
  };
  PanelLayout.turnovers.footOuter = 35;
  BuildCross(dialogs);
  EXPECT_EQ(0, dialogs.twistCalls);
  Panel3D* last = CurrentPanel();
  ASSERT_TRUE(last);
  EXPECT_EQ(KindCrossCut, last->kind);
  EXPECT_EQ(35, last->allowances[AllowTopOuter]);
  for (int i = last->topFirst; i <= last->topLast; ++i)
    EXPECT_NEAR(0, TopPt(last, i).surface.v, 1e-6) << i;
  double area = 0;
  for (Panel3D* p : OldestFirst())
    area += DevelopedArea(p);
  EXPECT_NEAR(model.Area(), area, 0.005 * model.Area());
  PanelGroupRec* g = nullptr;
  ASSERT_TRUE(FindPanelGroup(KindCrossCut, 0, 1, g));
  EXPECT_EQ(10000, g->number);
}

TEST(CrossCut, TheDialogDecidesBetweenCrossAndFanCut) {
  MessageLog log;
  PlanModel model(9000, 3500, 0);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  uint8_t seen = 255;
  dialogs.cross = [&](PanelGroupRec& g, bool, bool) {
    seen = g.kind;
    g.kind = KindFanCut;
    return true;
  };
  BuildCross(dialogs, 1);
  EXPECT_EQ(KindCrossCut, seen); // the chooser gave cross-cut
  EXPECT_EQ(11, Layout.layoutCode);
  EXPECT_EQ(1, LayoutCodePref.get());
  ASSERT_TRUE(CurrentPanel());
  EXPECT_TRUE(FindPanel(KindFanCut, 0, 1));
  // Building again as fan-cut opens the dialog on the fan-cut button.
  dialogs.cross = [&](PanelGroupRec& g, bool panelsExist, bool) {
    seen = g.kind;
    EXPECT_TRUE(panelsExist);
    return true;
  };
  BuildPanelLayout(11);
  EXPECT_EQ(KindFanCut, seen);
}

TEST(CrossCut, MitreModeHidesTwistSeamsAndShelfFoot) {
  PanelGroupRec g;
  g.twistSeams = 1;
  g.shelfFoot = 1;
  Layout.layoutCode = 11;
  PanelGroupRec copy = g;
  OpenCrossDialog(copy, true);
  EXPECT_EQ(0, copy.twistSeams);
  EXPECT_EQ(0, copy.shelfFoot);
  EXPECT_EQ(KindCrossCut, copy.kind); // the code does not turn a mitre group into fan-cut
  copy.twistSeams = 1;                // a form that showed them anyway
  AcceptCrossDialog(g, copy, true, false);
  EXPECT_EQ(0, g.twistSeams);
  EXPECT_EQ(0, g.shelfFoot);
  EXPECT_EQ(11, Layout.layoutCode);
}

TEST(CrossCut, AFailedHeadSeamAsksForTheDialogAgain) {
  MessageLog log;
  // A wide headboard: the aft head lies well below the luff head across the seams.
  PlanModel model(12000, 4200, 2000);
  sailtest::BoundModel bound(model);
  Layout.layoutCode = 1;
  BuildLuffCurve(1);
  ModelLeech();
  // A reference seam whose highest seam passes above the aft head.
  double failing = -1;
  for (double ref = 0; ref < 0.2 && failing < 0; ref += 0.002) {
    PanelGroupRec g;
    double d = 0;
    if (!HeadSeam(g, ref, d)) failing = ref;
  }
  ASSERT_GE(failing, 0);
  ASSERT_TRUE(log.Saw("head seam intersects headboard"));
  log.Clear();
  ScriptedDialogs dialogs;
  dialogs.cross = [&](PanelGroupRec& g, bool, bool) {
    if (dialogs.crossCalls == 1) g.referenceSeam = failing;
    return dialogs.crossCalls == 1;
  };
  BuildCross(dialogs);
  EXPECT_TRUE(log.Saw("head seam intersects headboard"));
  EXPECT_EQ(2, dialogs.crossCalls);
}

TEST(CrossCut, TheMitreLayoutFillsThePartAboveTheMitre) {
  MessageLog log;
  PlanModel model(9000, 3500, 0);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  bool mitreAsked = false;
  dialogs.mitre = [&] {
    mitreAsked = true;
    return true;
  };
  BuildCross(dialogs, 19);
  EXPECT_TRUE(mitreAsked);
  EXPECT_EQ(19, Layout.layoutCode);
  // The foot panels below the mitre come after the cross-cut ones.
  Panel3D* last = FindPanel(KindCrossCut, 5, 0);
  ASSERT_TRUE(last);
  // The last cross-cut panel closes on the mitre just above the clew; the luff ends stay on or
  // above the mitre's luff end, as the luff below it was cut off.
  EXPECT_NEAR(1, TopPt(last, last->topLast).surface.u, 1e-9);
  EXPECT_NEAR(0.0001, TopPt(last, last->topLast).surface.v, 1e-9);
  const DataPointList& mitre = Layout.interfaces[0].points;
  ASSERT_GE(mitre.count, 2);
  EXPECT_NEAR(0, mitre.points[0].u, 1e-9);
  EXPECT_GT(mitre.points[0].v, 0.05);
  EXPECT_EQ(21, Layout.footCurve.points.count); // the foot is given back
  EXPECT_EQ(0, PanelLayout.fit.footLimitV);
  EXPECT_FALSE(log.Saw("in GetCross"));
}

using BPoint = boost::geometry::model::d2::point_xy<double>;
using BPolygon = boost::geometry::model::polygon<BPoint>;

// A panel's outline in the sail's plane: its bottom row, then its top row back.
BPolygon PlanOutline(const Panel3D* p) {
  BPolygon poly;
  for (int i = p->bottomFirst; i <= p->bottomLast; ++i)
    poly.outer().push_back(BPoint(BottomPt(p, i).surface.point.x, BottomPt(p, i).surface.point.y));
  for (int i = p->topLast; i >= p->topFirst; --i)
    poly.outer().push_back(BPoint(TopPt(p, i).surface.point.x, TopPt(p, i).surface.point.y));
  boost::geometry::correct(poly);
  return poly;
}

TEST(CrossCut, TheCurvedDefaultJibGetsAWholeLayout) {
  MessageLog log;
  sailtest::DefaultSailOfType(SailTypeJib);
  ScriptedDialogs dialogs;
  dialogs.cross = [](PanelGroupRec& g, bool, bool) {
    g.twistSeams = 0;
    return true;
  };
  BuildPanelLayout(1);
  std::vector<Panel3D*> panels = OldestFirst();
  ASSERT_GE(panels.size(), 5u);
  std::vector<BPolygon> outlines;
  for (size_t k = 0; k < panels.size(); ++k) {
    const Panel3D* p = panels[k];
    EXPECT_EQ(1, p->developed) << k;
    EXPECT_EQ(static_cast<int>(panels.size() - k), p->number) << k;
    if (k > 0) {
      EXPECT_EQ(1, p->bottomInherited) << k;
    }
    EXPECT_LE(DevelopedHeight(p), p->fabricWidth - 30 + 0.1) << k;
    outlines.push_back(PlanOutline(p));
  }
  for (size_t i = 0; i < outlines.size(); ++i)
    for (size_t j = i + 1; j < outlines.size(); ++j) {
      std::vector<BPolygon> common;
      boost::geometry::intersection(outlines[i], outlines[j], common);
      double a = 0;
      for (const BPolygon& c : common)
        a += boost::geometry::area(c);
      EXPECT_LT(a, 1.0) << "panels " << i << " and " << j << " overlap";
    }
}

// Each fit of a cross-cut panel the build makes, as FitPanelLoop left it.
struct CrossFit {
  int passes;
  double error;
};

// The default jib, and the same jib with every measure doubled (twice the panels, each twice
// as long at the same roll width): every cross-cut panel meets its tolerance in its first
// pass, so a panel's cost does not grow with its length.
TEST(CrossCut, EveryPanelOfTheJibFitsInOnePassAtEitherSize) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    MessageLog log;
    sailtest::DefaultSailOfType(SailTypeJib);
    Sail.luffLength *= scale;
    for (double& d : Sail.dims)
      d *= scale;
    PrepareSailModel();
    RecalcSailShape();
    std::vector<CrossFit> fits;
    ProgramVariants set = InstalledVariants();
    set.engine.FitPanelLoop = [&fits](FitState& fit, SplineRec* shape, uint8_t& stopped) {
      SailFitPanelLoop(fit, shape, stopped);
      const Panel3D* p = CurrentPanel();
      if (p && p->kind == KindCrossCut && p->topLast > 2) fits.push_back({fit.passes, fit.error});
    };
    const ProgramVariants old = InstallProgramVariants(set);
    ScriptedDialogs dialogs;
    // To the foot; a head seam that meets the headboard moves the reference seam up a little.
    dialogs.cross = [&dialogs](PanelGroupRec& g, bool, bool) {
      g.twistSeams = 0;
      if (dialogs.crossCalls > 1) g.referenceSeam += 0.005;
      return true;
    };
    Layout.layoutCode = NoLayoutCode;
    BuildPanelLayout(1);
    InstallProgramVariants(old);
    const size_t panels = OldestFirst().size();
    EXPECT_GE(panels, scale == 1 ? 10u : 20u);
    ASSERT_GE(fits.size(), panels - 2);
    for (size_t k = 0; k < fits.size(); ++k) {
      EXPECT_EQ(1, fits[k].passes) << k;
      EXPECT_LT(fits[k].error, 0.1) << k;
    }
  }
}

} // namespace
