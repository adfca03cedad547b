#include <gtest/gtest.h>

#ifndef BOOST_ALLOW_DEPRECATED_HEADERS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout/Chain.h"
#include "layout/Develop.h"
#include "layout/Finish.h"
#include "layout/Hollows.h"
#include "layout/InterfaceForms.h"
#include "layout/LayoutBuild.h"
#include "layout/RadialForms.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/PlanModel.h"
#include "layout/tests/ScriptedDialogs.h"
#include "platform/testing/ModalDriver.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::PlanModel;
using layouttest::ScriptedDialogs;
using sailtest::MessageLog;

namespace {

template <class F> std::function<void(platform::Form&)> On(std::function<void(F&)> act) {
  return [act](platform::Form& f) {
    auto* form = dynamic_cast<F*>(&f);
    ASSERT_NE(nullptr, form);
    act(*form);
  };
}

// A straight far edge across the bound plan at half its height, from the luff to the leech.
InterfaceCurve StraightEdge() {
  InterfaceCurve c;
  GetSurfaceLine(11, 1, true, 0, 0.5, 1, 0.5, c.points);
  c.points.count = 11;
  return c;
}

void Append1(InterfaceCurve& c, const SurfacePoint& s) {
  c.points.points[c.points.count++] = s;
}

std::vector<double> Widths(const EdgeDivisionTable& t) {
  std::vector<double> w;
  for (int i = 2; i <= t.count; ++i)
    w.push_back(t.entries[i - 1].width);
  return w;
}

struct DialogCase {
  double ratio;
  bool reduce;
  double lastOverFirst;
  double used; // the length divided
};

TEST(RadialDialog, RatioAndReduceDivideTheFarEdge) {
  MessageLog log;
  const DialogCase cases[] = {{1, false, 1, 2000}, {2, false, 2, 2000}, {1, true, 1, 1000}};
  PlanModel model(4000, 2000, 2000); // 2000 mm wide at every height
  sailtest::BoundModel bound(model);
  for (const DialogCase& c : cases) {
    RadialDialog d;
    d.group.kind = KindRadialClew;
    d.group.subtype = 2;
    d.group.endMode = 1;
    d.group.number = 4;
    d.group.ratioA = c.ratio;
    d.group.option = c.reduce ? 1 : 0;
    d.group.positionB = 0.5;
    d.far = StraightEdge();
    Append1(d.corner, SurfacePointAt(1, 0));
    OpenRadialDialog(d);
    const std::vector<double> w = Widths(d.farTable);
    ASSERT_EQ(4u, w.size()) << c.ratio;
    EXPECT_NEAR(c.lastOverFirst, w.back() / w.front(), 1e-6) << c.ratio;
    double sum = 0;
    for (double x : w)
      sum += x;
    EXPECT_NEAR(c.used, sum, 1e-6) << c.ratio;
    // Divided from the leech end: the last division ends `used` from it.
    EXPECT_NEAR(2000 - c.used, d.farTable.entries[d.farTable.count - 1].seam.point.x, 1e-6);
  }
  EXPECT_FALSE(log.Saw("edgeCalc"));
}

TEST(RadialDialog, WidthLabelsFollowKindAndSubtype) {
  struct LabelCase {
    uint8_t kind, subtype;
    const char* first;
    const char* second;
    bool swapped;
  };
  const LabelCase cases[] = {
      {KindRadialHead, 0, "luff=", "leech=", false}, {KindRadialHead, 7, "upper=", "lower=", false},
      {KindRadialClew, 2, "luff=", "leech=", false}, {KindRadialClew, 3, "bottom=", "top=", false},
      {KindRadialTack, 3, "bottom=", "top=", false}, {KindRadialTack, 2, "luff=", "leech=", true}};
  for (const LabelCase& c : cases) {
    RadialDialog d;
    d.group.kind = c.kind;
    d.group.subtype = c.subtype;
    d.firstWidth = 100;
    d.lastWidth = 300;
    const RadialWidthText t = RadialWidths(d);
    EXPECT_EQ(c.first, t.firstLabel) << int(c.kind) << "/" << int(c.subtype);
    EXPECT_EQ(c.second, t.secondLabel);
    EXPECT_EQ(c.swapped ? 100 : 300, t.firstValue);
    EXPECT_EQ(c.swapped ? 300 : 100, t.secondValue);
  }
}

TEST(RadialDialog, FiftyDivisionsAreNoError) {
  MessageLog log;
  RadialDialog d;
  d.group.kind = KindRadialClew;
  d.group.subtype = 2;
  d.group.endMode = 1;
  d.group.number = 50;
  PlanModel model(4000, 5000, 5000);
  sailtest::BoundModel bound(model);
  d.far = StraightEdge();
  Append1(d.corner, SurfacePointAt(1, 0));
  OpenRadialDialog(d);
  EXPECT_EQ(51, d.farTable.count);
  EXPECT_FALSE(log.Saw("edgeCalc"));
}

TEST(GroupEdgePoints, NoneWithoutAPanelAndGrowingWithTheRun) {
  GroupEdgePoints list;
  EXPECT_FALSE(GetGroupEdgePts(KindRadialHead, 0, list));
  PanelGroupRec g = layouttest::Group(KindRadialHead);
  PlanModel model(6000, 3000, 0);
  sailtest::BoundModel bound(model);
  // More panels than a division table holds: the list grows.
  for (int i = 0; i < 120; ++i)
    layouttest::StripPanel({}, g);
  ASSERT_TRUE(GetGroupEdgePts(KindRadialHead, 0, list));
  EXPECT_EQ(1u + 2 * 120, list.size());
}

class RadialFormTest : public ::testing::Test {
protected:
  void SetUp() override { uitest::ResetModalDriver(); }
  void TearDown() override { EXPECT_EQ(0u, uitest::PendingAnswers()); }
};

TEST_F(RadialFormTest, AStoredOrientationOf3OpensWithTheFirstButtonAndAPressSetsTheReduce) {
  PlanModel model(6000, 3000, 0);
  sailtest::BoundModel bound(model);
  layouttest::ModelEdges(21);
  RadialDialog d;
  d.group.kind = KindRadialClew;
  d.group.subtype = 2;
  d.group.endMode = 1;
  d.group.orientation = 3;
  d.group.option = 1;
  d.group.positionB = 0.5;
  GetSurfaceLine(11, 1, true, 0, 0.5, 1, 0.5, d.far.points);
  d.far.points.count = 11;
  Append1(d.corner, SurfacePointAt(1, 0));
  d.showLastToEdge = true;
  OpenRadialDialog(d);
  bool first = false, second = false;
  double before = d.group.positionB;
  uitest::Answer(On<TRadDia>([&](TRadDia& f) {
    first = f.orient[0]->isChecked();
    second = f.orient[1]->isChecked();
    EXPECT_EQ("clew", f.windowTitle().toStdString());
    EXPECT_EQ("luff=", f.WidthLabel1->text().toStdString());
    // A press near the luff end of the far edge: the reduce reaches most of the way.
    // A press in the middle of the sketch: the plane from the clew through it crosses the
    // far edge.
    QPointF at(f.Shape1->width() / 2, f.Shape1->height() / 2);
    QMouseEvent e(QEvent::MouseButtonPress, at, f.Shape1->mapToGlobal(at), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Shape1, &e);
    f.Cancel->click();
  }));
  bool changed = false;
  EXPECT_FALSE(RunRadialDia(d, changed));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_NE(before, d.group.positionB);
}

// ---- Whole layouts on a flat sail.

using BPoint = boost::geometry::model::d2::point_xy<double>;
using BPolygon = boost::geometry::model::polygon<BPoint>;

BPolygon PlanOutline(const Panel3D* p) {
  BPolygon poly;
  for (int i = 1; i <= p->bottomCount; ++i)
    poly.outer().push_back(BPoint(BottomPt(p, i).surface.point.x, BottomPt(p, i).surface.point.y));
  for (int i = p->topCount; i >= 1; --i)
    poly.outer().push_back(BPoint(TopPt(p, i).surface.point.x, TopPt(p, i).surface.point.y));
  boost::geometry::correct(poly);
  return poly;
}

int Count(uint8_t kind, int subtype = -1) {
  int n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    n += p->kind == kind && (subtype < 0 || p->subtype == subtype);
  return n;
}

// Every panel developed and numbered; none overlaps another in the plan.
void CheckLayout(const std::string& name) {
  std::vector<BPolygon> outlines;
  std::vector<Panel3D*> panels;
  int number = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    EXPECT_EQ(1, p->developed) << name;
    EXPECT_EQ(++number, p->number) << name;
    panels.push_back(p);
    outlines.push_back(PlanOutline(p));
  }
  for (size_t i = 0; i < outlines.size(); ++i)
    for (size_t j = i + 1; j < outlines.size(); ++j) {
      std::vector<BPolygon> common;
      boost::geometry::intersection(outlines[i], outlines[j], common);
      double a = 0;
      for (const BPolygon& c : common)
        a += boost::geometry::area(c);
      // Neighbours sample a shared curved seam at different points: slivers of a thousandth
      // of the smaller panel are the polylines', not the layout's.
      const double smaller =
          std::min(boost::geometry::area(outlines[i]), boost::geometry::area(outlines[j]));
      EXPECT_LT(a, std::max(1000.0, 1e-3 * smaller))
          << name << ": panels " << i << " and " << j << " overlap";
    }
}

class RadialBuildTest : public ::testing::Test {
protected:
  void SetUp() override {
    uitest::ResetModalDriver();
    InitLayoutState();
  }
  void TearDown() override {
    DisposeAllPanels();
    FreePanelGroups();
    InitLayoutState();
  }
  void Build(uint8_t code) {
    Layout.layoutCode = code;
    GetSurfaceLine(17, 1, true, 1, 0, 1, 1, Layout.leechCurve.points);
    Layout.leechCurve.points.count = 17;
    BuildPanelLayout(code);
  }
};

TEST_F(RadialBuildTest, Code3HeadAndClewGroupsByNumber) {
  for (uint8_t lastToEdge : {1, 0}) {
    PlanModel model(8000, 3000, 3000);
    sailtest::BoundModel bound(model);
    ScriptedDialogs dialogs;
    dialogs.radial = [&](RadialDialog& d) {
      d.group.number = 4;
      d.group.fabricWidth = 10000;
      if (d.group.kind == KindRadialClew && d.group.subtype == 2) d.group.twistSeams = lastToEdge;
      return true;
    };
    Build(3);
    EXPECT_EQ(4, Count(KindRadialHead)) << int(lastToEdge);
    EXPECT_EQ(lastToEdge ? 4 : 3, Count(KindRadialClew, 2));
    CheckLayout("code 3");
    EXPECT_TRUE(uitest::ShownMessages().empty());
    DisposeAllPanels();
    FreePanelGroups();
  }
}

TEST_F(RadialBuildTest, Code7UpperFourLowerSixEndsTwoPanelsOnTheLuff) {
  PlanModel model(8000, 3000, 3000);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  dialogs.radial = [](RadialDialog& d) {
    d.group.fabricWidth = 10000;
    return true;
  };
  dialogs.vertMid = [](VertMidDialog& d) {
    d.group.fabricWidth = 10000;
    SetUpperNumber(d.group, 4);
    d.group.ratioB = 6;
    return true;
  };
  Build(7);
  std::vector<Panel3D*> band;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->kind == KindVertical && p->subtype == 2) band.insert(band.begin(), p);
  ASSERT_EQ(6u, band.size());
  for (size_t k = 4; k < 6; ++k) {
    EXPECT_EQ(3, band[k]->endMode) << k;
    EXPECT_NEAR(0, TopPt(band[k], 1).surface.u, 1e-6) << k;
  }
  CheckLayout("code 7");
}

// The codes each build on a flat sail with every dialog answered OK (a roll wide enough that
// no panel needs splitting): the panels tile the plan.
TEST_F(RadialBuildTest, EveryCodeTilesAFlatSail) {
  for (int code : {3, 4, 5, 6, 7, 8, 10, 14, 19}) {
    PlanModel model(8000, 3000, 3000);
    sailtest::BoundModel bound(model);
    ScriptedDialogs dialogs;
    dialogs.radial = [](RadialDialog& d) {
      d.group.fabricWidth = 10000;
      d.group.angleLimit = 89;
      return true;
    };
    dialogs.vertMid = [](VertMidDialog& d) {
      d.group.fabricWidth = 10000;
      d.group.angleLimit = 89;
      return true;
    };
    dialogs.crossMid = [](PanelGroupRec& g) {
      g.fabricWidth = 1500;
      return true;
    };
    if (code == 19) uitest::AnswerMessage("1 in GetFoot");
    dialogs.cross = [](PanelGroupRec& g, bool, bool) {
      g.fabricWidth = 1500;
      return true;
    };
    Build(static_cast<uint8_t>(code));
    const std::string name = "code " + std::to_string(code);
    ASSERT_TRUE(CurrentPanel()) << name;
    CheckLayout(name);
    double area = 0;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      area += layouttest::DevelopedArea(p);
    EXPECT_NEAR(model.Area(), area, 0.005 * model.Area()) << name;
    if (code != 19) {
      EXPECT_TRUE(uitest::ShownMessages().empty()) << name;
    }
    DisposeAllPanels();
    FreePanelGroups();
    InitLayoutState();
  }
}

// The default main: the tri-radial and the c-cut build end to end, every panel developed,
// chained on its neighbour's seam and numbered.
TEST_F(RadialBuildTest, TheDefaultMainBuildsCodes3And6) {
  for (uint8_t code : {3, 6}) {
    sailtest::DefaultSailOfType(SailTypeMain);
    ScriptedDialogs dialogs;
    dialogs.radial = [](RadialDialog& d) {
      d.group.fabricWidth = 10000;
      d.group.angleLimit = 89;
      return true;
    };
    dialogs.crossMid = [](PanelGroupRec& g) {
      g.fabricWidth = 1500;
      return true;
    };
    uitest::ResetModalDriver();
    Layout.layoutCode = NoLayoutCode;
    BuildPanelLayout(code);
    const std::string name = "main, code " + std::to_string(code);
    ASSERT_TRUE(CurrentPanel()) << name;
    EXPECT_GE(Count(KindRadialHead), 4) << name;
    EXPECT_GE(Count(KindRadialClew), 4) << name;
    if (code == 6) {
      EXPECT_GE(Count(KindRadialTack), 4) << name;
    }
    CheckLayout(name);
    EXPECT_TRUE(uitest::ShownMessages().empty()) << name;
    DisposeAllPanels();
    FreePanelGroups();
    InitLayoutState();
  }
}

TEST_F(RadialBuildTest, ClewSeamsEndAlongTheFootAndAReducedGroupIsFollowed) {
  PlanModel model(8000, 3000, 3000);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  std::vector<SurfacePoint> farStarts;
  dialogs.radial = [&](RadialDialog& d) {
    d.group.fabricWidth = 10000;
    d.group.angleLimit = 89;
    if (d.group.kind == KindRadialClew && d.group.subtype == 2) {
      d.group.rotateFoot = 100;
      d.group.option = d.group.key == 1 ? 1 : 0; // reduce on the first group only
      farStarts.push_back(d.far.points.points[d.far.points.count - 1]);
    }
    return true;
  };
  Build(3);
  ASSERT_EQ(2u, farStarts.size());
  // The second clew dialog's far edge starts where the first group ended, half way along.
  const Panel3D* firstGroupEnd = FindPanel(KindRadialClew, 2, 1);
  ASSERT_TRUE(firstGroupEnd);
  EXPECT_NEAR(TopPt(firstGroupEnd, 1).surface.point.x, farStarts[1].point.x, 1.0);
  EXPECT_NEAR(1500, farStarts[1].point.x, 1.0);
  // The seams end 100, 200, ... mm along the foot from the clew.
  std::vector<Panel3D*> clew;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->kind == KindRadialClew && p->subtype == 2) clew.insert(clew.begin(), p);
  ASSERT_GE(clew.size(), 3u);
  for (size_t k = 0; k < clew.size(); ++k)
    EXPECT_NEAR(3000 - 100.0 * (k + 1), TopPt(clew[k], clew[k]->topLast).surface.point.x, 1.0) << k;
}

TEST_F(RadialBuildTest, WithoutHeadPanelsTheEdgePointsStopTheCode) {
  PlanModel model(8000, 3000, 3000);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  // A head step that reports success but made nothing: the group has no edge points.
  BuildSteps().MakeHeadGroup = [](double) { return true; };
  Build(3);
  EXPECT_EQ(0, dialogs.radialCalls);
  EXPECT_FALSE(CurrentPanel());
}

TEST_F(RadialBuildTest, TheMitreFootSeamsContinueTheCrossCutSeams) {
  PlanModel model(8000, 3000, 3000);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  dialogs.cross = [](PanelGroupRec& g, bool, bool) {
    g.fabricWidth = 1500;
    g.seamWidth = 30;
    return true;
  };
  uitest::AnswerMessage("1 in GetFoot");
  Build(19);
  std::vector<Point3D> seamEnds;
  std::vector<Panel3D*> foot;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (p->kind == KindCrossCut) seamEnds.push_back(TopPt(p, p->topFirst).surface.point);
    if (p->kind == KindVertical && p->subtype == 6) foot.insert(foot.begin(), p);
  }
  ASSERT_GE(foot.size(), 3u);
  int onMitre = 0;
  std::vector<double> luffEnds;
  for (Panel3D* p : foot) {
    const SurfacePoint& a = TopPt(p, 1).surface;
    if (a.v <= 1e-6) continue; // the last panel, closed at the tack
    if (a.u > 0.001) {
      ++onMitre;
      bool found = false;
      for (const Point3D& e : seamEnds)
        found = found || Distance3D(e, a.point) < 1e-6;
      EXPECT_TRUE(found) << a.point.x << ", " << a.point.y;
    } else {
      luffEnds.push_back(a.point.y);
    }
  }
  EXPECT_GE(onMitre, 1);
  for (size_t k = 1; k < luffEnds.size(); ++k)
    EXPECT_NEAR(1470, luffEnds[k - 1] - luffEnds[k], 1.0) << k;
}

TEST(VertMidDialog, SpikesAndReduce) {
  PanelGroupRec g;
  g.number = 4;
  g.ratioB = 4;
  SetSpikes(g, 3);
  EXPECT_EQ(2, g.shelfFoot);
  EXPECT_EQ(4, ShownUpperNumber(g));
  g.ratioB = 1;
  SetSpikes(g, 1);
  EXPECT_EQ(2, g.shelfFoot); // not stored below a lower number of 2
  g.option = 1;
  SetUpperNumber(g, 7);
  EXPECT_EQ(7, g.ratioB);
}

TEST(EdgeHollows, WithoutBattensTheLuffAndLeechEndsTakeSevenRoundPoints) {
  MessageLog log;
  PlanModel model(6000, 3000, 0);
  sailtest::BoundModel bound(model);
  PanelGroupRec g = layouttest::Group(KindCrossCut);
  Panel3D* p = layouttest::StripPanel({5, 5, 0.2, 0.4}, g);
  FlattenPanel(p);
  p->hollows = 1;
  Panel3D* plain = layouttest::StripPanel({5, 5, 0.4, 0.6}, g);
  FlattenPanel(plain);
  Layout.layoutCode = 1;
  ApplyEdgeHollows();
  EXPECT_EQ(7, p->leftRoundCount);
  EXPECT_EQ(7, p->rightRoundCount);
  EXPECT_EQ(0, plain->leftRoundCount);
  // The flat luff is straight: the round points lie on the end's chord.
  const Point2D a = BottomPt(p, 1).flat, b = TopPt(p, 1).flat;
  for (int j = 0; j < 7; ++j) {
    const Point2D q = p->leftRound[j].flat;
    const double cross = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
    EXPECT_NEAR(0, cross / Distance2D(a, b), 0.5) << j;
  }
}

} // namespace

namespace {

// Ten cross-cut bands up a flat sail 9 m high and 3 m wide with three battens 2250 mm apart
// on its straight leech.
struct BattenedSheet {
  PlanModel model{9000, 3000, 3000};
  sailtest::BoundModel bound{model};
  SailRec saved = Sail;
  std::vector<Panel3D*> bands;
  explicit BattenedSheet(double hollow) {
    model.battens = true;
    Sail.battenCount = 3;
    for (int k = 1; k <= 3; ++k) {
      Sail.battens[k].leechPoint = {3000, 2250.0 * k, 0};
      Sail.battens[k].hollow = hollow;
    }
    Sail.topHollow = hollow;
    PanelGroupRec g = layouttest::Group(KindCrossCut);
    for (int k = 0; k < 10; ++k) {
      Panel3D* p = layouttest::StripPanel({5, 5, 1 - 0.1 * k, 0.9 - 0.1 * k}, g);
      FlattenPanel(p);
      bands.push_back(p);
    }
  }
  ~BattenedSheet() { Sail = saved; }
};

// The parabola's depth at height y in the span it lies in.
double SpanDepth(double y, double hollow) {
  const double low = std::floor(y / 2250) * 2250;
  const double s = (y - low) / 2250;
  return 4 * hollow * 2250 * s * (1 - s);
}

} // namespace

TEST(LeechHollow, RowEndsInsideEachSpanMoveInByTheParabola) {
  BattenedSheet sheet(0.05);
  AddLeechHollow();
  for (Panel3D* p : sheet.bands) {
    const double y = TopPt(p, p->topLast).surface.point.y;
    const double wanted = std::fmod(y, 2250) < 1 ? 0 : SpanDepth(y, 0.05);
    EXPECT_NEAR(3000 - wanted, TopPt(p, p->topLast).surface.point.x, 1.0) << "at " << y;
    EXPECT_NEAR(y, TopPt(p, p->topLast).surface.point.y, 1.0);
    EXPECT_GT(p->rightRoundCount, 0);
  }
}

TEST(LeechHollow, NoHollowLeavesTheEndsAndGivesStraightRounds) {
  BattenedSheet sheet(0);
  AddLeechHollow();
  EXPECT_EQ(1000000, LeechRoundRadius(0, 2250));
  EXPECT_EQ(1000000, LeechRoundRadius(1e-6, 2250));
  EXPECT_NE(1000000, LeechRoundRadius(0.05, 2250));
  for (Panel3D* p : sheet.bands) {
    EXPECT_NEAR(3000, TopPt(p, p->topLast).surface.point.x, 1e-9);
    EXPECT_GT(p->rightRoundCount, 0);
  }
}

TEST(LeechHollow, ASpanWithMoreEndsThanTheListHoldsIsRefused) {
  uitest::ResetModalDriver();
  BattenedSheet sheet(0.05);
  // 250 more bands inside the first span give 500 ends there.
  PanelGroupRec g = layouttest::Group(KindCrossCut);
  std::vector<double> before;
  for (int k = 0; k < 250; ++k) {
    Panel3D* p = layouttest::StripPanel({5, 5, 0.01 + 0.0009 * k, 0.0105 + 0.0009 * k}, g);
    before.push_back(TopPt(p, p->topLast).surface.point.x);
  }
  uitest::AnswerMessage("more than 400 panel ends");
  AddLeechHollow();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  // The first span is left as it was; the others still get their hollow.
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    const double y = TopPt(p, p->topLast).surface.point.y;
    if (y < 2250) {
      EXPECT_EQ(3000, TopPt(p, p->topLast).surface.point.x);
    }
  }
  EXPECT_LT(TopPt(sheet.bands[0], sheet.bands[0]->topLast).surface.point.x, 2999);
}

namespace {

// A roll wide enough, and an angle limit loose enough, that no panel needs splitting.
void WideRoll(PanelGroupRec& g) {
  g.fabricWidth = 10000;
  g.angleLimit = 89;
}

double DevelopedTotal() {
  double area = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    area += layouttest::DevelopedArea(p);
  return area;
}

} // namespace

// A part-leech head group: square-head panels between the head and the top of the leech, then
// full-leech panels from the part-leech corner to interface 1.
TEST_F(RadialBuildTest, APartLeechHeadGroupMakesSquareHeadPanels) {
  PlanModel model(8000, 3000, 3000);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  dialogs.radial = [](RadialDialog& d) {
    WideRoll(d.group);
    d.group.number = 3;
    if (d.group.kind == KindRadialHead && d.first) {
      d.group.subtype = 7;
      d.group.referenceSeam = 0.5;
    }
    return true;
  };
  Build(3);
  std::vector<Panel3D*> square;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->kind == KindRadialHead && p->subtype == 7) square.insert(square.begin(), p);
  ASSERT_EQ(3u, square.size());
  EXPECT_EQ(3, Count(KindRadialHead, 0));
  // Each square-head panel's seam runs from the head to the leech above interface 1.
  const double leechEnd =
      Layout.interfaces[0].points.points[Layout.interfaces[0].points.count - 1].point.y;
  for (size_t k = 0; k < square.size(); ++k) {
    const Panel3D* p = square[k];
    EXPECT_NEAR(8000, TopPt(p, 1).surface.point.y, 1e-6) << k;
    EXPECT_NEAR(3000, TopPt(p, p->topLast).surface.point.x, 1e-6) << k;
    EXPECT_GE(TopPt(p, p->topLast).surface.point.y, leechEnd - 1e-6) << k;
    EXPECT_EQ(k == 0 ? 2 : 0, p->orientation) << k;
  }
  // The last square-head seam ends at the part-leech corner, half way along the head, and at
  // interface 1's leech end.
  EXPECT_NEAR(1500, TopPt(square.back(), 1).surface.point.x, 1.0);
  EXPECT_NEAR(leechEnd, TopPt(square.back(), square.back()->topLast).surface.point.y, 1.0);
  CheckLayout("part leech");
  EXPECT_NEAR(model.Area(), DevelopedTotal(), 0.005 * model.Area());
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

namespace {

// A plane tilted about the x axis: every height y lies 0.75 y deep, so lengths up the leech are
// 1.25 times their plan lengths while lengths across stay as drawn.
class TiltedPlane final : public sailtest::PlaneModel {
public:
  TiltedPlane() : PlaneModel(3000, 9000) {}
  void Point(Point3D& p, double u, double v) override { p = {3000 * u, 9000 * v, 6750 * v}; }
  bool Battens() override { return true; }
};

} // namespace

// The hollow is laid on the surface: on a tilted sheet its depth follows the span's true chord
// (1.25 times its plan), and the ends move across by that depth.
TEST(LeechHollow, TheHollowFollowsTheSurfaceAndNotThePlan) {
  TiltedPlane model;
  sailtest::BoundModel bound(model);
  SailRec saved = Sail;
  const double hollow = 0.05;
  Sail.battenCount = 3;
  for (int k = 1; k <= 3; ++k) {
    Sail.battens[k].leechPoint = {3000, 2250.0 * k, 0.75 * 2250 * k};
    Sail.battens[k].hollow = hollow;
  }
  Sail.topHollow = hollow;
  PanelGroupRec g = layouttest::Group(KindCrossCut);
  std::vector<Panel3D*> bands;
  for (int k = 0; k < 10; ++k) {
    Panel3D* p = layouttest::StripPanel({5, 5, 1 - 0.1 * k, 0.9 - 0.1 * k}, g);
    FlattenPanel(p);
    bands.push_back(p);
  }
  AddLeechHollow();
  for (Panel3D* p : bands) {
    const Point3D& end = TopPt(p, p->topLast).surface.point;
    const double s = std::fmod(end.y, 2250) / 2250;
    const double depth = s < 1e-3 ? 0 : 4 * hollow * 1.25 * 2250 * s * (1 - s);
    EXPECT_NEAR(3000 - depth, end.x, 1.0) << "at " << end.y;
    EXPECT_NEAR(0.75 * end.y, end.z, 1e-6);
  }
  Sail = saved;
  DisposeAllPanels();
}

// A part-leech head group on a battened leech: every row point that lay on the leech inside a
// batten span ends on that span's hollow, and the square-head bottom rows never climb.
TEST_F(RadialBuildTest, ThePartLeechRowsTakeTheLeechHollow) {
  PlanModel model(8000, 3000, 3000);
  model.battens = true;
  sailtest::BoundModel bound(model);
  SailRec saved = Sail;
  const double hollow = 0.02;
  const double heights[] = {0, 2000, 4000, 6000, 7200, 8000};
  Sail.battenCount = 4;
  for (int k = 1; k <= 4; ++k) {
    Sail.battens[k].leechPoint = {3000, heights[k], 0};
    Sail.battens[k].hollow = hollow;
    Sail.battens[k].roach = 50; // what makes the build cut the hollow
  }
  Sail.topHollow = hollow;
  ScriptedDialogs dialogs;
  dialogs.radial = [](RadialDialog& d) {
    WideRoll(d.group);
    d.group.number = 4;
    if (d.group.kind == KindRadialHead && d.first) {
      d.group.subtype = 7;
      d.group.referenceSeam = 0.4;
    }
    return true;
  };
  struct OnLeech {
    Panel3D* panel;
    bool top;
    int index;
  };
  std::vector<OnLeech> found;
  BuildSteps().AddLeechHollow = [&] {
    for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
      if (p->kind != KindRadialHead) continue;
      for (int i = 1; i <= p->bottomCount; ++i)
        if (BottomPt(p, i).surface.point.x > 3000 - 1e-6) found.push_back({p, false, i});
      for (int i = 1; i <= p->topCount; ++i)
        if (TopPt(p, i).surface.point.x > 3000 - 1e-6) found.push_back({p, true, i});
    }
    AddLeechHollow();
  };
  Build(3);
  ASSERT_GE(Count(KindRadialHead, 7), 4);
  EXPECT_TRUE(uitest::ShownMessages().empty());
  int inside = 0;
  for (const OnLeech& f : found) {
    const Point3D& q = (f.top ? TopPt(f.panel, f.index) : BottomPt(f.panel, f.index)).surface.point;
    int k = 1;
    while (k < 5 && heights[k] <= q.y)
      ++k;
    const double low = heights[k - 1], high = heights[k];
    const double s = (q.y - low) / (high - low);
    if (s < 1e-4 || s > 1 - 1e-4) continue; // at a batten: the hollow is 0 there
    ++inside;
    EXPECT_NEAR(4 * hollow * (high - low) * s * (1 - s), 3000 - q.x, 1.0)
        << (f.top ? "top " : "bottom ") << f.index << " at " << q.y;
  }
  EXPECT_GT(inside, 10);
  for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (p->kind != KindRadialHead || p->subtype != 7) continue;
    for (int i = 2; i <= p->bottomCount; ++i)
      EXPECT_LE(BottomPt(p, i).surface.point.y, BottomPt(p, i - 1).surface.point.y + 1e-9) << i;
  }
  Sail = saved;
}

// The further groups without end mode on the clew-and-tack corner: each corner's very first
// further panel closes on interface 5 with three more top points, the clew's before its row,
// the tack's after it.
TEST_F(RadialBuildTest, EachCornersFirstFurtherPanelClosesOnInterface5) {
  PlanModel model(8000, 3000, 3000);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  dialogs.radial = [&](RadialDialog& d) {
    WideRoll(d.group);
    if (d.group.subtype == 3) {
      d.group.endMode = 0;
      d.group.fabricWidth = 1530;
      d.group.seamWidth = 30;
    }
    return true;
  };
  Build(6);
  for (uint8_t kind : {KindRadialClew, KindRadialTack}) {
    const std::string name = kind == KindRadialClew ? "clew" : "tack";
    const Panel3D* first = FindLastPanel(kind, 3, 0);
    ASSERT_TRUE(first) << name;
    EXPECT_EQ(23, first->topCount) << name;
    if (kind == KindRadialClew) {
      EXPECT_EQ(4, first->topFirst);
      EXPECT_EQ(23, first->topLast);
      EXPECT_TRUE(Same3D(TopPt(first, 1).surface.point, BottomPt(first, 1).surface.point));
    } else {
      EXPECT_EQ(20, first->topLast);
      EXPECT_TRUE(Same3D(TopPt(first, 23).surface.point,
                         BottomPt(first, first->bottomCount).surface.point));
    }
  }
  CheckLayout("code 6, closing on interface 5");
  EXPECT_NEAR(model.Area(), DevelopedTotal(), 0.005 * model.Area());
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

// A clew panel's radial top row below a far edge that climbs toward the leech: the row leaves
// its seam point along the line to the corner, without a kink where it starts.
TEST(RadialTopRows, AClewRowStartsSmoothlyBelowASlopingFarEdge) {
  PlanModel model(8000, 3000, 3000);
  sailtest::BoundModel bound(model);
  PanelGroupRec g = layouttest::Group(KindRadialClew, 2);
  Panel3D* p = NewPanel(40, g);
  const SurfacePoint a = SurfacePointAt(0.5, 0.57), previous = SurfacePointAt(0.75, 0.605);
  // The lead-in along the far edge, then the previous seam straight down to the clew.
  for (int i = 1; i <= 7; ++i)
    InterpSurfacePoint(a, previous, 0, (i - 1) / 6.0, BottomPt(p, i).surface);
  for (int i = 7; i <= 26; ++i)
    InterpSurfacePoint(previous, SurfacePointAt(1, 0), 0, (i - 7) / 19.0, BottomPt(p, i).surface);
  p->bottomFirst = 7;
  p->bottomLast = p->bottomCount = 26;
  p->topFirst = 1;
  p->topLast = p->topCount = 20;
  SailRadialTopRow(a, SurfacePointAt(1, 0));
  for (int i = 2; i < 20; ++i) {
    const double g = 1 - (i - 1) / 19.0;
    const double straight = 1 - 0.5 * g;
    // At most the row's own 0.01 step inward toward the corner.
    EXPECT_NEAR(straight - 0.01 * (1 - g), TopPt(p, i).surface.u, 0.002) << i;
    EXPECT_NEAR(g * 0.57, TopPt(p, i).surface.v, 1e-9) << i;
  }
  DisposeAllPanels();
}

// A part-leech group with reduce is followed by a second part-leech group that takes the rest
// of the part leech and of the head up to the part-leech corner; the full-leech groups follow.
TEST_F(RadialBuildTest, AReducedPartLeechGroupIsFollowedByAnother) {
  PlanModel model(8000, 3000, 3000);
  sailtest::BoundModel bound(model);
  ScriptedDialogs dialogs;
  std::vector<double> partLeechLengths;
  dialogs.radial = [&](RadialDialog& d) {
    WideRoll(d.group);
    d.group.number = 2;
    if (d.group.kind == KindRadialHead && d.first) {
      d.group.subtype = 7;
      d.group.referenceSeam = 0.5;
      d.group.option = 1;
      d.group.positionB = 0.5;
      d.group.positionC = 0.5;
    }
    if (d.group.kind == KindRadialHead && d.group.subtype == 7) {
      RadialDivisions(d);
      const DataPointList& l = RadialFarEdge(d).points;
      partLeechLengths.push_back(l.points[l.count - 1].length);
    }
    return true;
  };
  Build(3);
  ASSERT_EQ(2u, partLeechLengths.size());
  // The second group's part leech is the half the first left.
  EXPECT_NEAR(partLeechLengths[0] / 2, partLeechLengths[1], 1.0);
  std::vector<Panel3D*> square;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->kind == KindRadialHead && p->subtype == 7) square.insert(square.begin(), p);
  ASSERT_EQ(4u, square.size());
  // The first group ends a quarter of the head from its aft end, the second at the corner.
  EXPECT_NEAR(2250, TopPt(square[1], 1).surface.point.x, 1.0);
  EXPECT_NEAR(1500, TopPt(square[3], 1).surface.point.x, 1.0);
  const DataPointList& i1 = Layout.interfaces[0].points;
  EXPECT_NEAR(
      0,
      Distance3D(i1.points[i1.count - 1].point, TopPt(square[3], square[3]->topLast).surface.point),
      1.0);
  EXPECT_GE(Count(KindRadialHead, 0), 2);
  CheckLayout("part leech, reduced");
  EXPECT_NEAR(model.Area(), DevelopedTotal(), 0.005 * model.Area());
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

// The full-leech head group's first panel lies along the leech down to interface 1: when the
// hollow moves that panel's lowest leech point in, interface 1 is cut back to it.
TEST_F(RadialBuildTest, TheHollowCutsInterface1BackToTheHeadPanel) {
  PlanModel model(8000, 3000, 3000);
  model.battens = true;
  sailtest::BoundModel bound(model);
  SailRec saved = Sail;
  Sail.battenCount = 2;
  Sail.battens[1].leechPoint = {3000, 3000, 0};
  Sail.battens[2].leechPoint = {3000, 7000, 0};
  for (int k = 1; k <= 2; ++k) {
    Sail.battens[k].hollow = 0.02;
    Sail.battens[k].roach = 50;
  }
  Sail.topHollow = 0.02;
  ScriptedDialogs dialogs;
  dialogs.radial = [](RadialDialog& d) {
    WideRoll(d.group);
    return true;
  };
  double leechEndY = 0;
  BuildSteps().AddLeechHollow = [&] {
    const DataPointList& l = Layout.interfaces[0].points;
    leechEndY = l.points[l.count - 1].point.y;
    AddLeechHollow();
  };
  Build(3);
  ASSERT_GT(leechEndY, 3000);
  ASSERT_LT(leechEndY, 7000);
  const Panel3D* first = FindLastPanel(KindRadialHead, 0, 1);
  ASSERT_TRUE(first);
  const Point3D& moved = BottomPt(first, first->bottomLast).surface.point;
  EXPECT_LT(moved.x, 3000 - 1);
  const DataPointList& l = Layout.interfaces[0].points;
  EXPECT_NEAR(0, Distance3D(moved, l.points[l.count - 1].point), 1.0);
  EXPECT_TRUE(uitest::ShownMessages().empty());
  Sail = saved;
}

// A first clew or tack group that stops one seam short of interface 5 (last-to-the-edge 0)
// leaves the piece of the lower interface up to interface 5's first point to the first
// further panel: the clew's takes it as a lead-in before its bottom row, the tack's as a
// six-point run-out after it, and the corners stay covered.
TEST_F(RadialBuildTest, TheFirstFurtherPanelReachesInterface5AfterAShortFirstGroup) {
  // Code 3 has the clew corner alone, code 6 the clew and the tack.
  for (uint8_t code : {3, 6}) {
    PlanModel model(8000, 3000, 3000);
    sailtest::BoundModel bound(model);
    ScriptedDialogs dialogs;
    dialogs.radial = [](RadialDialog& d) {
      WideRoll(d.group);
      if (d.group.subtype == 2) d.group.twistSeams = 0;
      return true;
    };
    Build(code);
    const std::string layout = "code " + std::to_string(code);
    const SurfacePoint i5 = Layout.interfaces[4].points.points[0];
    for (uint8_t kind : {KindRadialClew, KindRadialTack}) {
      if (code == 3 && kind == KindRadialTack) continue;
      const std::string name = layout + (kind == KindRadialClew ? ", clew" : ", tack");
      const Panel3D* previous = FindPanel(kind, 2, 0);
      const Panel3D* first = FindLastPanel(kind, 3, 0);
      ASSERT_TRUE(previous && first) << name;
      if (kind == KindRadialClew) {
        // The lead-in runs from interface 5 toward the leech to the last clew seam.
        ASSERT_EQ(7, first->bottomFirst) << name;
        EXPECT_TRUE(Same3D(i5.point, BottomPt(first, 1).surface.point)) << name;
        for (int i = 2; i <= 7; ++i)
          EXPECT_GT(BottomPt(first, i).surface.u, BottomPt(first, i - 1).surface.u) << name << i;
        EXPECT_TRUE(Same3D(TopPt(previous, 1).surface.point, BottomPt(first, 7).surface.point))
            << name;
      } else {
        const int last = previous->topLast - previous->topFirst + 1;
        ASSERT_EQ(last + 6, first->bottomCount) << name;
        EXPECT_TRUE(Same3D(TopPt(previous, previous->topLast).surface.point,
                           BottomPt(first, last).surface.point));
        for (int j = 1; j <= 6; ++j) {
          SurfacePoint want;
          InterpSurfacePoint(BottomPt(first, last).surface, i5, 0, j / 6.0, want);
          EXPECT_NEAR(0, Distance3D(want.point, BottomPt(first, last + j).surface.point), 1e-6)
              << name << " " << j;
        }
      }
    }
    CheckLayout(layout + ", last to the edge 0");
    EXPECT_NEAR(model.Area(), DevelopedTotal(), 0.005 * model.Area()) << layout;
    EXPECT_TRUE(uitest::ShownMessages().empty()) << layout;
    DisposeAllPanels();
    FreePanelGroups();
    InitLayoutState();
  }
}

// After a part-leech group, the first full-leech panel starts on the last square-head seam;
// on a sail that is not a gaff sail its first bottom point's u is moved 0.1 toward the leech,
// its point on the sail left where the seam put it.
TEST_F(RadialBuildTest, TheFirstFullLeechPanelAfterThePartLeechShiftsItsFirstBottomU) {
  for (bool gaff : {false, true}) {
    PlanModel model(8000, 3000, 3000);
    model.gaff = gaff;
    sailtest::BoundModel bound(model);
    ScriptedDialogs dialogs;
    dialogs.radial = [](RadialDialog& d) {
      WideRoll(d.group);
      d.group.number = 3;
      if (d.group.kind == KindRadialHead && d.first) {
        d.group.subtype = 7;
        d.group.referenceSeam = 0.5;
      }
      return true;
    };
    Build(3);
    const std::string name = gaff ? "gaff" : "not gaff";
    const Panel3D* square = FindPanel(KindRadialHead, 7, 0);
    const Panel3D* full = FindLastPanel(KindRadialHead, 0, 0);
    ASSERT_TRUE(square && full) << name;
    const SurfacePoint& seam = TopPt(square, square->topFirst).surface;
    const SurfacePoint& b = BottomPt(full, 1).surface;
    EXPECT_NEAR(seam.u + (gaff ? 0 : 0.1), b.u, 1e-9) << name;
    EXPECT_EQ(seam.v, b.v) << name;
    EXPECT_TRUE(Same3D(seam.point, b.point)) << name;
    // The later full-leech panels take their bottom rows unchanged.
    for (Panel3D* p = PanelLayout.panels; p && p != full; p = p->next)
      if (p->kind == KindRadialHead && p->subtype == 0) {
        EXPECT_EQ(TopPt(p->next, 1).surface.u, BottomPt(p, 1).surface.u) << name;
      }
    CheckLayout("part leech, " + name);
    EXPECT_NEAR(model.Area(), DevelopedTotal(), 0.005 * model.Area()) << name;
    DisposeAllPanels();
    FreePanelGroups();
    InitLayoutState();
  }
}

namespace {

// The further panels of the corner's run but its last: laid on the roll as the fit lays them,
// each seam end is on the roll's edge and on interface 5, and the panel with its allowances
// is as wide as the roll, less `slack` (what a turnover takes at the corner). Returns the
// number of panels checked.
size_t ExpectRunFillsTheRoll(uint8_t kind, double slack, const std::string& name) {
  const DataPointList& i5 = Layout.interfaces[4].points;
  std::vector<Panel3D*> run;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->kind == kind && p->subtype == 3) run.insert(run.begin(), p);
  for (size_t k = 0; k + 1 < run.size(); ++k) {
    Panel3D* p = run[k];
    const int seamEnd = kind == KindRadialClew ? p->topFirst : p->topLast;
    Panel3D* const head = PanelLayout.panels;
    PanelLayout.panels = p;
    FlattenPanel(p);
    PlaceFlatPanel(PanelLayout.fit);
    PanelLayout.panels = head;
    EXPECT_NEAR(0, TopPt(p, p->topFirst).flat.y, 0.1) << name << " " << k;
    EXPECT_NEAR(0, TopPt(p, p->topLast).flat.y, 0.1) << name << " " << k;
    const Point2D& b0 = BottomPt(p, p->bottomFirst).flat;
    const Point2D& b1 = BottomPt(p, p->bottomLast).flat;
    auto across = [&](const Point2D& q) {
      return ((b1.x - b0.x) * (q.y - b0.y) - (b1.y - b0.y) * (q.x - b0.x)) / Distance2D(b0, b1);
    };
    const double end = across(TopPt(p, seamEnd).flat);
    double reach = 0;
    for (int i = 1; i <= p->bottomCount; ++i)
      reach = std::max(reach, std::fabs(end - across(BottomPt(p, i).flat)));
    const double width = reach + p->allowances[AllowTopOuter] + p->allowances[AllowBottomOuter];
    EXPECT_LE(width, p->fabricWidth + 0.1) << name << " " << k;
    EXPECT_GE(width, p->fabricWidth - slack) << name << " " << k;
    const Point3D& onI5 = TopPt(p, seamEnd).surface.point;
    double nearest = 1e9;
    for (int i = 1; i < i5.count; ++i) {
      const Point3D& a = i5.points[i - 1].point;
      const Point3D& b = i5.points[i].point;
      const Point3D ab = Subtract3D(a, b), as = Subtract3D(a, onI5);
      const double t = std::clamp(Dot3D(as, ab) / Dot3D(ab, ab), 0.0, 1.0);
      nearest = std::min(nearest, Distance3D(onI5, Interpolate3D(a, b, t)));
    }
    EXPECT_LT(nearest, 0.5) << name << " " << k;
  }
  return run.size();
}

// The flat plan, or the default sail of the type.
struct SailUnderTest {
  std::unique_ptr<PlanModel> model;
  std::unique_ptr<sailtest::BoundModel> bound;
  explicit SailUnderTest(int type) {
    if (type < 0) {
      model = std::make_unique<PlanModel>(8000, 3000, 3000);
      bound = std::make_unique<sailtest::BoundModel>(*model);
    } else {
      sailtest::DefaultSailOfType(static_cast<uint8_t>(type));
    }
  }
  std::string Name() const { return model ? "flat" : "default"; }
};

} // namespace

// Further clew panels without end mode: each seam end slides along interface 5 until its
// panel, laid on the roll along its bottom seam, fills the roll; the last takes the rest.
// Code 3 has the clew corner alone, code 6 the clew and the tack.
TEST_F(RadialBuildTest, SlidFurtherClewPanelsFillTheRoll) {
  for (uint8_t code : {3, 6})
    for (bool flat : {false, true}) {
      SailUnderTest sail(flat ? -1 : SailTypeMain);
      ScriptedDialogs dialogs;
      dialogs.radial = [](RadialDialog& d) {
        WideRoll(d.group);
        if (d.group.subtype == 3) {
          d.group.endMode = 0;
          d.group.fabricWidth = 1530;
          d.group.seamWidth = 30;
        }
        return true;
      };
      uitest::ResetModalDriver();
      if (flat) {
        Build(code);
      } else {
        Layout.layoutCode = NoLayoutCode;
        BuildPanelLayout(code);
      }
      const std::string layout =
          std::string(flat ? "flat" : "main") + ", code " + std::to_string(code);
      // On the flat plan's clew-and-tack corner interface 5 runs nearly along the seams:
      // one panel takes all of it.
      EXPECT_GE(ExpectRunFillsTheRoll(KindRadialClew, PanelLayout.turnovers.luffOuter, layout),
                code == 3 ? 2u : 1u)
          << layout;
      CheckLayout(layout);
      if (flat) {
        EXPECT_NEAR(sail.model->Area(), DevelopedTotal(), 0.005 * sail.model->Area()) << layout;
      }
      EXPECT_TRUE(uitest::ShownMessages().empty()) << layout;
      DisposeAllPanels();
      FreePanelGroups();
      InitLayoutState();
    }
}

// Further tack panels without end mode slide their seam ends along interface 5 as the clew's
// do, on the flat plan and on the default main and gaff: each but the last fills the roll,
// also after a first tack group that stopped one seam short of interface 5, whose run-out the
// first further panel takes. Code 3, with the clew corner alone, builds beside them; on the
// flat plan's codes 4 and 10 the first further panel after a short first group is measured
// from the first group's last seam, or it would take more than the roll.
TEST_F(RadialBuildTest, SlidFurtherTackPanelsFillTheRoll) {
  struct Case {
    uint8_t code;
    int type; // -1 the flat plan
    int roll;
    uint8_t lastToEdge;
  };
  std::vector<Case> cases;
  for (uint8_t code : {3, 6})
    for (int type : {-1, int(SailTypeMain), int(SailTypeGaff)})
      for (int roll : {1030, 1530})
        for (uint8_t lastToEdge : {1, 0})
          cases.push_back({code, type, roll, lastToEdge});
  cases.push_back({4, -1, 530, 0});
  cases.push_back({10, -1, 530, 0});
  for (const Case& c : cases) {
    SailUnderTest sail(c.type);
    ScriptedDialogs dialogs;
    dialogs.radial = [&](RadialDialog& d) {
      WideRoll(d.group);
      if (d.group.subtype == 2) d.group.twistSeams = c.lastToEdge;
      if (d.group.subtype == 3) {
        d.group.endMode = 0;
        d.group.fabricWidth = c.roll;
        d.group.seamWidth = 30;
      }
      return true;
    };
    uitest::ResetModalDriver();
    if (c.type < 0) {
      Build(c.code);
    } else {
      Layout.layoutCode = NoLayoutCode;
      BuildPanelLayout(c.code);
    }
    const std::string layout = (c.type < 0               ? std::string("flat")
                                : c.type == SailTypeMain ? "main"
                                                         : "gaff") +
                               ", code " + std::to_string(c.code) + ", roll " +
                               std::to_string(c.roll) + ", last to the edge " +
                               std::to_string(c.lastToEdge);
    const size_t panels = ExpectRunFillsTheRoll(KindRadialTack, 0.1, layout);
    if (c.code == 3) {
      EXPECT_EQ(0u, panels) << layout;
    } else {
      // The flat plan's interface 5 is short: on the wide roll one panel takes all of it.
      EXPECT_GE(panels, c.type < 0 && c.roll > 1500 ? 1u : 2u) << layout;
    }
    CheckLayout(layout);
    if (sail.model) {
      EXPECT_NEAR(sail.model->Area(), DevelopedTotal(), 0.005 * sail.model->Area()) << layout;
    }
    EXPECT_TRUE(uitest::ShownMessages().empty()) << layout;
    DisposeAllPanels();
    FreePanelGroups();
    InitLayoutState();
  }
}
