// Curve preparation: circles, cutting curves short, partial cutting, cut under at blade
// corners, check marks, edge marks, smoothing and the reduction of point runs.
#include <algorithm>
#include <cmath>

#include "PlotFixture.h"
#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/Spline.h"
#include "plotting/PlotCurves.h"
#include "plotting/PlotFrame.h"

namespace {

class PlotCurvesTest : public PlotFixture {
protected:
  void SetUp() override {
    PlotFixture::SetUp();
    FabricWidth.set(1000);
    PenLift.set(0);
    RotaryKnifeLift.set(0);
    RotaryExtraUnder.set(0);
    PlotSectionLength.set(0);
    CutSectionLength.set(0);
    KnifeActiveFlag.set(1);
    PenOffsetX.set(0);
    PenOffsetY.set(0);
    OutwardPlotting.set(0);
    PlotPlotLines.set(1);
    PlotInternalLines.set(0);
    SmoothCurves.set(0);
    keptJoins = AllJoins;
    AllJoins = 0;
    Fresh();
  }
  void TearDown() override {
    AllJoins = keptJoins;
    PlotFixture::TearDown();
  }
  static void Fresh() {
    KillPlotList(PlotPenList);
    KillPlotList(PlotCutList);
    BeginFrame(1, 1, "", 0, 100000);
  }
  struct Item {
    uint8_t kind;
    Point2D at;
  };
  static std::vector<Item> ItemsOf(PlotItem* list) {
    std::vector<Item> out;
    for (PlotItem* p = list; p; p = p->next)
      out.push_back({p->kind, p->target});
    return out;
  }
  static PlotRun Run(const std::vector<Point2D>& pts) {
    PlotRun run;
    for (const Point2D& p : pts) {
      RunEntry e;
      e.point = p;
      run.push_back(e);
    }
    return run;
  }
  uint8_t keptJoins = 0;
};

TEST_F(PlotCurvesTest, CircleSegmentCounts) {
  const std::pair<double, int> cases[] = {{20, 90}, {20.5, 100}, {50, 100}, {60, 101}, {150, 101}};
  for (auto [radius, segments] : cases) {
    Curve* circle = newCurvePtr(CircleCurveType, 0, PenCut, 0, 0, 0, 0, 0, nullptr);
    circle->setRadius(radius);
    circle->startPoint = {500, 500};
    Curve* pc = nullptr;
    double f;
    Point2D c, e, s;
    uint8_t kind;
    GetPlotCurve(nullptr, circle, pc, 0, f, c, e, s, kind);
    ASSERT_EQ(PlotCurvePolyline, kind);
    ASSERT_NE(nullptr, pc);
    EXPECT_EQ(segments + 1, pc->line.count) << radius;
    EXPECT_TRUE(Equal2DTol(pc->line.points[0], pc->line.points[pc->line.count - 1], 1e-9));
    for (int32_t i = 0; i < pc->line.count; ++i)
      EXPECT_NEAR(radius, Distance2D(pc->line.points[i], {500, 500}), 1e-9);
    KillCurvePtr(pc);
    GetPlotCurve(nullptr, circle, pc, 1, f, c, e, s, kind);
    EXPECT_EQ(PlotCurveCircle, kind);
    EXPECT_EQ(nullptr, pc);
    KillCurvePtr(circle);
  }
}

// A spline of the arc kind is a true arc only where arcs are allowed, off text panels and
// below a 30 m radius; otherwise it is flattened.
TEST_F(PlotCurvesTest, SplineArcsAreArcsWhereAllowed) {
  struct Case {
    double middle; // height of the middle point over the 100 mm chord, in chord lengths
    uint8_t allow;
    bool textPanel;
    uint8_t kind;
  } cases[] = {{0.5, 1, false, PlotCurveArc},      {-0.5, 1, false, PlotCurveArc},
               {0.5, 0, false, PlotCurvePolyline}, {0.5, 1, true, PlotCurvePolyline},
               {0.5e-3, 1, false, PlotCurveArc},   {0.3e-3, 1, false, PlotCurvePolyline}};
  Panel2D* panel = NewPanel2D();
  panel->origin = {1000, 0};
  for (const Case& k : cases) {
    panel->panelKind = k.textPanel ? TextPanel : OrdinaryPanel;
    Curve* arc = newCurvePtr(SplineCurveType, 0, PenCut, 0, 3, 0, 0, 0, nullptr);
    for (Point2D p : {Point2D{0, 0}, Point2D{0.5, k.middle}, Point2D{1, 0}})
      AddPtToLineCurve(*CurvePoints(arc), p, true);
    FitSpline(arc->spline);
    arc->startPoint = {0, 0};
    arc->endPoint = {100, 0};
    Curve* pc = nullptr;
    double f;
    Point2D c, e, s;
    uint8_t kind = 0;
    GetPlotCurve(panel, arc, pc, k.allow, f, c, e, s, kind);
    EXPECT_EQ(k.kind, kind) << k.middle << " " << int(k.allow) << k.textPanel;
    if (kind == PlotCurveArc) {
      EXPECT_EQ(nullptr, pc);
      Point2D s0 = arc->startPoint, e0 = arc->endPoint;
      PanelPointToSheet(panel, s0);
      PanelPointToSheet(panel, e0);
      EXPECT_TRUE(Equal2DTol(s, s0, 1e-9));
      EXPECT_TRUE(Equal2DTol(e, e0, 1e-9));
      EXPECT_NEAR(Distance2D(c, s), Distance2D(c, e), 1e-6);
      const double h = std::fabs(k.middle) * 100;
      EXPECT_NEAR(Distance2D(c, s), (50 * 50 + h * h) / (2 * h), 1e-6 * (50 * 50) / h);
    } else {
      EXPECT_NE(nullptr, pc);
    }
    KillCurvePtr(pc);
    KillCurvePtr(arc);
  }
  KillPanelPtr(panel);
}

TEST_F(PlotCurvesTest, TruncateCurveCases) {
  std::vector<Point2D> pts = {{0, 0}, {20, 0}, {40, 0}, {60, 0}};
  struct Case {
    double length;
    bool result;
    double reached;
    std::vector<Point2D> head, rest; // empty: none
  };
  const Case cases[] = {
      {0.1, true, 0, {}, {{0, 0}, {20, 0}, {40, 0}, {60, 0}}},
      {30, true, 30, {{0, 0}, {20, 0}, {30, 0}}, {{30, 0}, {40, 0}, {60, 0}}},
      {60, false, 60, {{0, 0}, {20, 0}, {40, 0}, {60, 0}}, {}},
      {75, false, 60, {{0, 0}, {20, 0}, {40, 0}, {60, 0}}, {}},
  };
  auto same = [](const Curve* curve, const std::vector<Point2D>& want) {
    if (want.empty()) return curve == nullptr;
    if (!curve || curve->line.count != static_cast<int32_t>(want.size())) return false;
    for (size_t i = 0; i < want.size(); ++i)
      if (!Equal2DTol(curve->line.points[i], want[i], 1e-9)) return false;
    return true;
  };
  for (const Case& c : cases) {
    Curve* head = NewPlotLineCurve(pts, nullptr);
    Curve* rest = nullptr;
    double reached = -1;
    EXPECT_EQ(c.result, TruncateCurve(head, rest, reached, c.length)) << c.length;
    EXPECT_DOUBLE_EQ(c.reached, reached) << c.length;
    EXPECT_TRUE(same(head, c.head)) << c.length;
    EXPECT_TRUE(same(rest, c.rest)) << c.length;
    KillCurvePtr(head);
    KillCurvePtr(rest);
  }
  // A long curve cut near its start hands back every remaining point.
  std::vector<Point2D> many;
  for (int i = 0; i < 300; ++i)
    many.push_back({static_cast<double>(i), 0});
  Curve* head = NewPlotLineCurve(many, nullptr);
  Curve* rest = nullptr;
  double reached;
  ASSERT_TRUE(TruncateCurve(head, rest, reached, 1.5));
  ASSERT_NE(nullptr, rest);
  EXPECT_EQ(299, rest->line.count);
  EXPECT_TRUE(Equal2DTol(rest->line.points[rest->line.count - 1], {299, 0}, 1e-9));
  KillCurvePtr(head);
  KillCurvePtr(rest);
}

TEST_F(PlotCurvesTest, PartialCutLeavesGaps) {
  struct Case {
    double cut, gap;
    std::vector<Item> want;
  };
  const Case cases[] = {
      {30,
       10,
       {{PlotKindMove, {0, 100}},
        {PlotKindLine, {30, 100}},
        {PlotKindMove, {40, 100}},
        {PlotKindLine, {50, 100}},
        {PlotKindLine, {70, 100}},
        {PlotKindMove, {80, 100}},
        {PlotKindLine, {100, 100}}}},
      {30, 0, {{PlotKindMove, {0, 100}}, {PlotKindLine, {50, 100}}, {PlotKindLine, {100, 100}}}},
  };
  for (const Case& c : cases) {
    Fresh();
    CutSectionLength.set(c.cut);
    PlotSectionLength.set(c.gap);
    PartialCut(Run({{0, 100}, {50, 100}, {100, 100}}), 0, 2);
    std::vector<Item> got = ItemsOf(PlotCutList);
    ASSERT_EQ(c.want.size(), got.size()) << c.gap;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(c.want[i].kind, got[i].kind) << i;
      EXPECT_TRUE(Equal2DTol(c.want[i].at, got[i].at, 1e-9)) << i;
    }
  }
}

TEST_F(PlotCurvesTest, CutUnderShortensInternalCutsAndLiftingCorners) {
  RotaryExtraUnder.set(5);
  struct Case {
    uint8_t internal;
    int32_t startKind, endKind;
    double from, to; // x where the cut starts and ends
  };
  const Case cases[] = {
      {1, 0, 0, 5, 95},    // an internal line, both ends
      {0, 0, 0, 0, 100},   // an outline side between plain corners
      {0, -2, 0, 5, 100},  // the blade lifts at its start
      {0, 0, -2, 0, 95},   // and at its end
      {0, -1, -1, 0, 100}, // corners the blade turns at without lifting
  };
  for (const Case& c : cases) {
    Fresh();
    PlotRun run = Run({{0, 100}, {40, 100}, {100, 100}});
    run[0].kind = c.startKind;
    run[2].kind = c.endKind;
    CutPiece(run, 0, 2, c.internal);
    std::vector<Item> got = ItemsOf(PlotCutList);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(PlotKindMove, got.front().kind);
    EXPECT_NEAR(c.from, got.front().at.x, 1e-9) << int(c.internal) << c.startKind << c.endKind;
    EXPECT_NEAR(c.to, got.back().at.x, 1e-9) << int(c.internal) << c.startKind << c.endKind;
    // The run's ends are put back.
    EXPECT_EQ(0, run[0].point.x);
    EXPECT_EQ(100, run[2].point.x);
  }
  // A piece not longer than the distance is not cut at all.
  Fresh();
  PlotRun shortRun = Run({{0, 100}, {4, 100}});
  CutPiece(shortRun, 0, 1, 1);
  EXPECT_EQ(nullptr, PlotCutList);
}

// A panel at (500, 500) of one outline side 100 mm long; a mirrored one runs the other way.
Panel2D* SidePanel(double seam, bool mirrored) {
  Panel2D* p = NewPanel2D();
  p->origin = {500, 500};
  Curve* side = NewStraightLineCurve({0, 0}, {100, 0});
  side->isOutline = 1;
  side->setOuterSeam(seam);
  p->firstCurve = side;
  p->mirrorX = mirrored ? 1 : 0;
  return p;
}

// The tick at each end lies left (+1) or right (-1) of the direction into the curve.
TEST_F(PlotCurvesTest, CheckMarksTurnByTheSeamTheMirrorAndTheEnd) {
  CheckMarks.set(1);
  CheckMarkCount.set(0);
  CheckMarkMinSide.set(10);
  struct Case {
    double seam;
    bool mirrored;
    int startSide, endSide;
    size_t itemsPerMark;
  };
  const Case cases[] = {
      {0, false, +1, -1, 2},
      {10, false, -1, +1, 4}, // a seamed edge also gets the 5 mm stroke along it
      {0, true, -1, +1, 2},
      {10, true, +1, -1, 4},
  };
  for (const Case& c : cases) {
    Fresh();
    Panel2D* panel = SidePanel(c.seam, c.mirrored);
    PlotCheckMarks(panel);
    std::vector<Item> got = ItemsOf(PlotPenList);
    ASSERT_EQ(2 * c.itemsPerMark, got.size()) << c.seam << c.mirrored;
    const Point2D ends[2] = {got[0].at, got[c.itemsPerMark].at};
    const double len = Distance2D(ends[0], ends[1]);
    ASSERT_NEAR(100, len, 1e-9);
    int sides[2];
    for (int m = 0; m < 2; ++m) {
      const Item* mark = &got[m * c.itemsPerMark];
      const Point2D e = ends[m], other = ends[1 - m];
      const Point2D inward{(other.x - e.x) / len, (other.y - e.y) / len};
      if (c.seam > 0) {
        EXPECT_TRUE(Equal2DTol(mark[1].at, {e.x + 5 * inward.x, e.y + 5 * inward.y}, 1e-9));
        EXPECT_NEAR(2.5, Distance2D(mark[2].at, e), 1e-9); // half a tick behind the end
      }
      const Item& tickEnd = mark[c.itemsPerMark - 1];
      EXPECT_NEAR(5, Distance2D(tickEnd.at, e), 1e-9);
      double cross = inward.x * (tickEnd.at.y - e.y) - inward.y * (tickEnd.at.x - e.x);
      sides[m] = cross > 0 ? 1 : -1;
    }
    EXPECT_EQ(c.startSide, sides[0]) << c.seam << c.mirrored;
    EXPECT_EQ(c.endSide, sides[1]) << c.seam << c.mirrored;
    KillPanelPtr(panel);
  }
}

// A curved outline with a nick record: marks across its seam, as many as its turning asks.
TEST_F(PlotCurvesTest, EdgeMarksFollowTheTurningOfTheCurve) {
  struct Case {
    double turning; // degrees of the arc the curve follows
    double perMark;
    int marks;
  };
  const Case cases[] = {{90, 30, 2}, {90, 60, 1}, {90, 100, 0}, {0, 30, 0}};
  for (const Case& c : cases) {
    Fresh();
    KnifeZoneOn();
    Panel2D* panel = NewPanel2D();
    std::vector<Point2D> pts;
    for (int k = 0; k <= 90; ++k) {
      if (c.turning == 0) {
        pts.push_back({500 + k * 2.0, 300});
      } else {
        double a = (c.turning * k / 90 - 90) * M_PI / 180; // from the bottom of the circle
        pts.push_back({500 + 200 * std::cos(a), 500 + 200 * std::sin(a)});
      }
    }
    Curve* line = NewPlotLineCurve(pts, nullptr);
    line->isOutline = 1;
    line->setOuterSeam(20);
    GlobalToLocalArray(line); // a panel's curves keep their points along the chord
    line->setNicks(new NickBlock);
    line->nicks()->anglePerNick = c.perMark;
    line->nicks()->size = 0.5;
    panel->firstCurve = line;
    PlotEdgeMarks(panel);
    std::vector<Item> got = ItemsOf(PlotCutList);
    ASSERT_EQ(2u * c.marks, got.size()) << c.turning << " " << c.perMark;
    for (int m = 0; m < c.marks; ++m) {
      // Each mark runs half the seam's width across it, out to the seam's far edge.
      EXPECT_EQ(PlotKindMove, got[2 * m].kind);
      EXPECT_EQ(PlotKindLine, got[2 * m + 1].kind);
      EXPECT_NEAR(10, Distance2D(got[2 * m].at, got[2 * m + 1].at), 0.5);
      EXPECT_NEAR(220, Distance2D(got[2 * m + 1].at, {500, 500}), 0.5);
    }
    PenZoneOn();
    KillPanelPtr(panel);
  }
}

TEST_F(PlotCurvesTest, SmoothingRoundsABendOnItsParabola) {
  struct Case {
    uint8_t smooth, curved;
    std::vector<Point2D> pts;
    int32_t count;
  };
  const Case cases[] = {
      {1, 1, {{0, 0}, {50, 10}, {100, 0}}, 9},  // a clear bend: seven points on the parabola
      {0, 1, {{0, 0}, {50, 10}, {100, 0}}, 3},  // smoothing off
      {1, 0, {{0, 0}, {50, 10}, {100, 0}}, 3},  // a line that samples no curved edge
      {1, 1, {{0, 0}, {50, 0.1}, {100, 0}}, 3}, // hardly a bend
  };
  for (const Case& c : cases) {
    SmoothCurves.set(c.smooth);
    Curve* curve = NewPlotLineCurve(c.pts, nullptr);
    curve->isCurved = c.curved;
    InterpolateSmoothArray(curve);
    ASSERT_EQ(c.count, curve->line.count);
    EXPECT_TRUE(Equal2DTol(curve->line.points[0], c.pts.front(), 1e-12));
    EXPECT_TRUE(Equal2DTol(curve->line.points[c.count - 1], c.pts.back(), 1e-12));
    // The parabola through the three points is y = 0.4 x (100 - x) / 100.
    if (c.count == 9)
      for (int32_t i = 0; i < c.count; ++i) {
        const Point2D& p = curve->line.points[i];
        EXPECT_NEAR(0.4 * p.x * (100 - p.x) / 100, p.y, 1e-9);
      }
    KillCurvePtr(curve);
  }
}

// A closed square sampled densely from the middle of a side comes out as its corners and
// the point where the reduction's walk began, a side at a time.
TEST_F(PlotCurvesTest, APointRunIsReducedToItsCorners) {
  PenSmoothing.set(3);
  PenCuspAngle.set(15);
  const Point2D c[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}};
  std::vector<Point2D> pts;
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 100; ++k)
      pts.push_back(Interpolate2D(c[s], c[s + 1], k / 100.0));
  std::rotate(pts.begin(), pts.begin() + 50, pts.end()); // start mid-side
  pts.push_back(pts.front());
  PlotRun run = Run(pts);
  int32_t count = static_cast<int32_t>(run.size());
  PlotPointRun(run, count, 0, 0);
  EXPECT_EQ(6, count); // five points and the first again
  int lines = 0, corners = 0;
  for (const Item& item : ItemsOf(PlotPenList)) {
    bool onSquare = std::fabs(item.at.x - 100) < 1e-9 || std::fabs(item.at.x - 200) < 1e-9 ||
                    std::fabs(item.at.y - 100) < 1e-9 || std::fabs(item.at.y - 200) < 1e-9;
    EXPECT_TRUE(onSquare) << item.at.x << " " << item.at.y;
    lines += item.kind == PlotKindLine;
    if (item.kind == PlotKindLine)
      for (int k = 0; k < 4; ++k)
        corners += Equal2DTol(item.at, c[k], 1e-9);
  }
  EXPECT_EQ(5, lines);
  EXPECT_EQ(4, corners);
}

} // namespace
