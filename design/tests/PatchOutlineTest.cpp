#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <optional>
#include <vector>

#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/PrefDesign.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchOutline.h"
#include "design/patches/Patches.h"
#include "design/tests/PatchTestSupport.h"
#include "layout/DesignPanel.h"
#include "layout/Fit.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/NestOutlines.h"
#include "panels/Envelopes.h"
#include "platform/testing/ModalDriver.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/DesignModelDoubles.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, false>;
using BMulti = bg::model::multi_polygon<BPolygon>;

using CamberedSail = patchtest::PatchSail;

void Edge(InterfaceCurve& c, double uA, double vA, double uB, double vB) {
  patchtest::Edge(c, 41, uA, vA, uB, vB);
}

class PatchOutlines : public ::testing::Test {
protected:
  CamberedSail sail{3000, 8000, 200, 300};
  sailtest::BoundModel bound{sail};
  void SetUp() override {
    Edge(Layout.footCurve, 0, 0, 1, 0);
    Edge(Layout.luffCurve, 0, 0, 0, 1);
    Edge(Layout.leechCurve, 1, 0, 1, 1);
    NewPatches();
    for (auto& r : Patches.records) {
      r->plyCount = 2;
      r->firstSize = r->secondSize = 0.15;
    }
  }
  void TearDown() override {
    FreePatches();
    FreeBSplineBasis();
  }
};

double SeamBetween(const SurfacePoint& a, const SurfacePoint& b, uint8_t kind, int count) {
  DataPointList line;
  FitState fit;
  SeamLineBetween(fit, a, b, nullptr, line, 2, kind, count);
  double l = 0;
  for (int i = 1; i < line.count; ++i)
    l += Distance3D(line.points[i - 1].point, line.points[i].point);
  return l;
}

BPolygon ToPolygon(const Polyline2D& cycle) {
  BPolygon poly;
  for (const Point2D& p : cycle)
    bg::append(poly.outer(), BPoint(p.x, p.y));
  bg::correct(poly);
  return poly;
}

TEST_F(PatchOutlines, EveryCornerGivesAClosedOutlineAtTheOrigin) {
  for (const auto& r : Patches.records) {
    SCOPED_TRACE(int(r->corner));
    if (r->corner == GaffCorner) continue; // no gaff on this sail
    PlyOutline o;
    double c = 0, s = 0;
    ASSERT_TRUE(BuildPlyOutline(r.get(), 1, o, c, s));
    EXPECT_NEAR(1, std::hypot(c, s), 1e-9);
    Polyline2D cycle = ClosedOutline(o);
    ASSERT_GT(cycle.size(), 50u);
    EXPECT_NEAR(0, Distance2D(cycle.front(), cycle.back()), 1e-6);
    EXPECT_NEAR(0, Distance2D(o.firstSide.front(), {0, 0}), 1e-9);
    EXPECT_GT(bg::area(ToPolygon(cycle)), 1000);
    std::string why;
    EXPECT_TRUE(bg::is_valid(ToPolygon(cycle), why)) << why;
  }
}

TEST_F(PatchOutlines, TheTurnedSideSpansTheSeamLineAcrossTheSail) {
  for (PatchRec* r : {Patches.Tack(), Patches.Clew()}) {
    SCOPED_TRACE(int(r->corner));
    PlyOutline o;
    double c = 0, s = 0;
    ASSERT_TRUE(BuildPlyOutline(r, 1, o, c, s));
    const double seam = SeamBetween(r->firstEndPoint, r->secondEndPoint, 7, 4);
    EXPECT_NEAR(seam, Distance2D(o.firstSide.back(), o.secondSide.back()), 1e-6);
    // The sides keep their lengths along the sail.
    EXPECT_NEAR(0.15 * Layout.footCurve.points.points[Layout.footCurve.points.count - 1].length,
                PolylineLength(o.firstSide), 1e-6);
  }
}

TEST_F(PatchOutlines, TheHeadLineHasItsLengthAcrossTheSail) {
  PlyOutline o;
  double c = 0, s = 0;
  ASSERT_TRUE(BuildPlyOutline(Patches.Head(), 1, o, c, s));
  ASSERT_EQ(2u, o.headLine.size());
  const DataPointList& head = Layout.gaffCurve.points;
  const double across = head.points[head.count - 1].length;
  EXPECT_GT(across, 200.5); // the camber makes it longer than in plan
  EXPECT_NEAR(across, Distance2D(o.headLine[0], o.headLine[1]), 1e-6);
}

TEST_F(PatchOutlines, LaterPliesAreCutFromTheBasePly) {
  PlyOutline base;
  double c = 0, s = 0;
  ASSERT_TRUE(BuildPlyOutline(Patches.Tack(), 1, base, c, s));
  PlyOutline half = CutPlyFromBase(base, 0.5);
  EXPECT_NEAR(PolylineLength(base.firstSide) / 2, PolylineLength(half.firstSide), 1e-9);
  EXPECT_NEAR(PolylineLength(base.secondSide) / 2, PolylineLength(half.secondSide), 1e-9);
  EXPECT_NEAR(0, Distance2D(half.firstSide.back(), half.boundary.front()), 1e-9);
  EXPECT_NEAR(0, Distance2D(half.secondSide.back(), half.boundary.back()), 1e-9);
  // Ply 1's boundary shape, scaled: its bulge off the chord shrinks with the chord (half of
  // it, but for the sides' slight curve).
  auto chord = [](const Polyline2D& b) { return Distance2D(b.front(), b.back()); };
  auto bulge = [&](const Polyline2D& b) {
    Point2D mid = b[b.size() / 2], a = b.front(), e = b.back();
    return ((e.x - a.x) * (mid.y - a.y) - (e.y - a.y) * (mid.x - a.x)) / chord(b);
  };
  EXPECT_NEAR(0.5, chord(half.boundary) / chord(base.boundary), 1e-3);
  EXPECT_NEAR(bulge(base.boundary) * chord(half.boundary) / chord(base.boundary),
              bulge(half.boundary), 1e-6);
}

// A flat sail whose foot round is a parabola 0.04 of the foot deep at its middle.
class RoundFootSail : public patchtest::PatchSail {
public:
  RoundFootSail() : PatchSail(3000, 8000, 3000) {
    NewSpline(5, 5, round_, 0);
    for (int i = 0; i < 5; ++i) {
      const double x = i / 4.0;
      round_.points[i] = {x, 0.16 * x * (1 - x)};
    }
    FitSpline(round_);
  }
  ~RoundFootSail() override { KillSpline(round_); }
  RoundFootSail(const RoundFootSail&) = delete;
  RoundFootSail& operator=(const RoundFootSail&) = delete;
  SplineRec* FootRound() override { return &round_; }

private:
  SplineRec round_;
};

TEST(PatchFootRound, FootSidesFollowTheRoundOutsideThePatch) {
  RoundFootSail model;
  sailtest::BoundModel bound(model);
  patchtest::SailEdges(41);
  NewPatches();
  for (PatchRec* r : {Patches.Tack(), Patches.Clew()}) {
    SCOPED_TRACE(int(r->corner));
    r->plyCount = 1;
    r->firstSize = 0.5;
    PlyOutline o;
    double c = 0, s = 0;
    ASSERT_TRUE(BuildPlyOutline(r, 1, o, c, s));
    ASSERT_EQ(11u, o.firstSide.size());
    // Half the foot: the round departs 0.01 of the foot (30 mm) from the chord of that half at
    // its middle, away from the luff or the leech side.
    const Point2D a = o.firstSide.front(), b = o.firstSide.back(), mid = o.firstSide[5];
    const Point2D chord{b.x - a.x, b.y - a.y};
    const double off =
        (chord.x * (mid.y - a.y) - chord.y * (mid.x - a.x)) / std::hypot(chord.x, chord.y);
    EXPECT_NEAR(30, std::fabs(off), 0.5);
    const Point2D other = o.secondSide.back();
    const double inside = chord.x * (other.y - a.y) - chord.y * (other.x - a.x);
    EXPECT_LT(off * inside, 0);
  }
  FreePatches();
  FreeBSplineBasis();
}

// A flat sail as wide at the head as at the foot, its luff and leech bulging out by `round`
// at half height.
class RoundEdgesSail : public patchtest::PatchSail {
public:
  explicit RoundEdgesSail(double round) : PatchSail(3000, 8000, 3000), round_(round) {}
  void Point(Point3D& p, double u, double v) override {
    PatchSail::Point(p, u, v);
    p.x += (2 * u - 1) * round_ * std::sin(M_PI * v);
  }

private:
  double round_;
};

TEST(PatchEdgeRound, LuffAndLeechSidesFollowTheDevelopedEdgeOutsideThePatch) {
  struct Case {
    uint8_t corner;
    bool firstSide;
    double round;
  };
  // Half an edge whose round is 200 at half height: the edge departs from the chord of that
  // half by 200 (sin 45 - 1/2) at the half's middle.
  const Case cases[] = {{TackCorner, false, 200}, {ClewCorner, false, 200}, {HeadCorner, true, 200},
                        {HeadCorner, false, 200}, {TackCorner, false, 0},   {HeadCorner, true, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.corner) * 10 + k.firstSide);
    RoundEdgesSail model(k.round);
    sailtest::BoundModel bound(model);
    patchtest::SailEdges(41);
    NewPatches();
    PatchRec* r = Patches.ForCorner(k.corner);
    r->plyCount = 1;
    r->firstSize = r->secondSize = 0.5;
    PlyOutline o;
    double c = 0, s = 0;
    ASSERT_TRUE(BuildPlyOutline(r, 1, o, c, s));
    const Polyline2D& side = k.firstSide ? o.firstSide : o.secondSide;
    const Polyline2D& other = k.firstSide ? o.secondSide : o.firstSide;
    ASSERT_EQ(11u, side.size());
    const Point2D a = side.front(), b = side.back(), mid = side[5];
    const Point2D chord{b.x - a.x, b.y - a.y};
    const double off =
        (chord.x * (mid.y - a.y) - chord.y * (mid.x - a.x)) / std::hypot(chord.x, chord.y);
    EXPECT_NEAR(k.round * (std::sqrt(0.5) - 0.5), std::fabs(off), 0.5);
    const Point2D end = other.back();
    const double inside = chord.x * (end.y - a.y) - chord.y * (end.x - a.x);
    if (k.round > 0) {
      EXPECT_LT(off * inside, 0) << "away from the patch";
    }
    FreePatches();
  }
  FreeBSplineBasis();
}

TEST(PatchBattens, LeechSidesTakeTheLeechCurvesOwnPoints) {
  patchtest::PatchSail model(3000, 8000, 600);
  model.battens = true;
  sailtest::BoundModel bound(model);
  patchtest::SailEdges(41); // 40 even steps along each edge
  NewPatches();
  for (PatchRec* r : {Patches.Clew(), Patches.Head()}) {
    SCOPED_TRACE(int(r->corner));
    r->plyCount = 1;
    r->secondSize = 0.16;
    PlyOutline o;
    double c = 0, s = 0;
    ASSERT_TRUE(BuildPlyOutline(r, 1, o, c, s));
    // The corner, the six leech points within 0.16 of the leech (1/40 .. 6/40) and the end.
    ASSERT_EQ(8u, o.secondSide.size());
    const double step = PolylineLength(o.secondSide) / 6.4;
    for (size_t i = 1; i < 7; ++i)
      EXPECT_NEAR(step, Distance2D(o.secondSide[i - 1], o.secondSide[i]), 1e-6) << i;
  }
  FreePatches();
  FreeBSplineBasis();
}

TEST(PatchTurn, NothingWithinOneOfTheFixedPoint) {
  Point2D m{100.5, 0.5};
  Polyline2D curve{{50, 0}, m};
  RotateCurveToLength({0, 0}, {100, 0}, m, &curve, 100.5, 100, 50);
  EXPECT_EQ(100.5, m.x);
  EXPECT_EQ(50, curve[0].x);
  // Further away it turns to the target.
  Point2D far{0, 100};
  RotateCurveToLength({0, 0}, {100, 0}, far, nullptr, 100, 100, 100);
  EXPECT_NEAR(100, Distance2D(far, {100, 0}), 1e-9);
  EXPECT_NEAR(100, std::hypot(far.x, far.y), 1e-9);
}

// Where the line through p and q meets the line through o along d.
Point2D Meet(Point2D p, Point2D q, Point2D o, Point2D d) {
  Point2D e{q.x - p.x, q.y - p.y};
  double den = e.x * d.y - e.y * d.x;
  double t = ((o.x - p.x) * d.y - (o.y - p.y) * d.x) / den;
  return {p.x + t * e.x, p.y + t * e.y};
}

TEST_F(PatchOutlines, FanPiecesOverlapAndCoverThePly) {
  PlyOutline o;
  double c = 0, s = 0;
  ASSERT_TRUE(BuildPlyOutline(Patches.Tack(), 1, o, c, s));
  PlyRec fan{FanPly, 4, 20, 0, 0};
  const double total = PolylineLength(o.boundary);
  std::vector<FanPiece> pieces = BuildPlyCurve(o, fan);
  ASSERT_EQ(4u, pieces.size());
  for (size_t j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    const double ends = (j == 0 || j == 3) ? 10 : 20;
    EXPECT_NEAR(total / 4 + ends, PolylineLength(pieces[j].arc), 1e-6);
  }
  // Neighbouring arcs share 20 mm of the boundary.
  for (size_t j = 1; j < 4; ++j) {
    EXPECT_NEAR(0, Distance2D(pieces[j - 1].arc.back(), PointAlong(o.boundary, j * total / 4 + 10)),
                1e-6);
    EXPECT_NEAR(0, Distance2D(pieces[j].arc.front(), PointAlong(o.boundary, j * total / 4 - 10)),
                1e-6);
  }
  // A middle piece's sides are parallel: the arc's end to the outline and back to its start.
  const FanPiece& mid = pieces[1];
  const size_t n = mid.outline.size(), arcN = mid.arc.size();
  Point2D d1{mid.outline[arcN].x - mid.outline[arcN - 1].x,
             mid.outline[arcN].y - mid.outline[arcN - 1].y};
  Point2D d2{mid.outline[n - 1].x - mid.outline[n - 2].x,
             mid.outline[n - 1].y - mid.outline[n - 2].y};
  EXPECT_NEAR(0, (d1.x * d2.y - d1.y * d2.x) / (std::hypot(d1.x, d1.y) * std::hypot(d2.x, d2.y)),
              1e-9);

  // Areas: every piece a valid polygon inside the ply, together covering it, neighbours
  // overlapping.
  const BPolygon ply = ToPolygon(ClosedOutline(o));
  BMulti all;
  for (const FanPiece& f : pieces) {
    BPolygon p = ToPolygon(f.outline);
    std::string why;
    EXPECT_TRUE(bg::is_valid(p, why)) << why;
    BMulti inside;
    bg::intersection(p, ply, inside);
    EXPECT_NEAR(bg::area(p), bg::area(inside), 1e-6 * bg::area(ply));
    BMulti joined;
    bg::union_(all, p, joined);
    all = joined;
  }
  EXPECT_NEAR(bg::area(ply), bg::area(all), 1e-6 * bg::area(ply));
  for (size_t j = 1; j < 4; ++j) {
    BMulti shared;
    bg::intersection(ToPolygon(pieces[j - 1].outline), ToPolygon(pieces[j].outline), shared);
    EXPECT_GT(bg::area(shared), 0) << j;
  }
}

TEST_F(PatchOutlines, AFullTaperClosesTheSidesToTheOverlapAtTheCentre) {
  PlyOutline o;
  double c = 0, s = 0;
  ASSERT_TRUE(BuildPlyOutline(Patches.Tack(), 1, o, c, s));
  PlyRec fan{FanPly, 4, 20, 0, 1};
  std::vector<FanPiece> pieces = BuildPlyCurve(o, fan);
  ASSERT_EQ(4u, pieces.size());
  const FanPiece& mid = pieces[2];
  const Point2D centre = mid.centreLine[1];
  Point2D chord{mid.arc.back().x - mid.arc.front().x, mid.arc.back().y - mid.arc.front().y};
  const size_t n = mid.outline.size(), arcN = mid.arc.size();
  Point2D a = Meet(mid.outline[arcN - 1], mid.outline[arcN], centre, chord);
  Point2D b = Meet(mid.outline[n - 1], mid.outline[n - 2], centre, chord);
  EXPECT_NEAR(20, Distance2D(a, b), 1e-6);
}

TEST_F(PatchOutlines, DrawingShowsFanPliesPieceByPiece) {
  PatchRec* tack = Patches.Tack();
  tack->plyCount = 3;
  tack->ply[2] = PlyRec{FanPly, 4, 20, 0, 0};
  std::vector<PatchDrawLine> all = DrawPatchFanPlies(tack, true);
  // Ply 2's four pieces, ply 3, ply 1, the corner line.
  ASSERT_EQ(7u, all.size());
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(0x0000FFu, all[i].colour) << i;
  EXPECT_EQ(21u, all[4].points.size());
  EXPECT_EQ(21u, all[5].points.size());
  EXPECT_EQ(2u, all[6].points.size());
  // Fan plies only: the pieces and the corner line.
  EXPECT_EQ(5u, DrawPatchFanPlies(tack, false).size());
  // No gaff on this sail: its record draws nothing.
  EXPECT_TRUE(DrawPatchFanPlies(Patches.Gaff(), true).empty());
  tack->plyCount = 0;
  EXPECT_TRUE(DrawPatchFanPlies(tack, true).empty());
}

TEST_F(PatchOutlines, BasePlyMarksAndFanSeamsFollowTheirPreferences) {
  PatchRec* tack = Patches.Tack();
  auto plotted = [](Panel2D* p, int32_t contour) {
    int n = 0;
    for (Curve* k = p->firstCurve; k; k = k->next)
      n += k->penStyle == PenPlot && k->contour == contour;
    return n;
  };
  for (int on = 0; on <= 1; ++on) {
    SCOPED_TRACE(on);
    MarkBasePatches.set(static_cast<uint8_t>(on));
    FanPatchSeams.set(static_cast<uint8_t>(on));
    Panel2D* base = NewPanel2D();
    Panel2D* fan = NewPanel2D();
    PlyOutline ply1, ply2;
    double c = 0, s = 0;
    tack->ply[1] = PlyRec{};
    tack->ply[2] = PlyRec{FanPly, 3, 20, 0, 0};
    ASSERT_TRUE(MakePatchPly(tack, base, 0, nullptr, nullptr, ply1, c, s, 1));
    ASSERT_TRUE(MakePatchPly(tack, fan, 1, &ply1, base, ply2, c, s, 0.6));
    // Ply 2's boundary on ply 1 at the next free contour.
    EXPECT_EQ(on, plotted(base, 1));
    // Pieces 2 and 3 each show where the piece before them ends.
    EXPECT_EQ(1 + on, plotted(fan, 1));
    EXPECT_EQ(1 + on, plotted(fan, 2));
    EXPECT_EQ(1, plotted(fan, 3));
    KillPanelPtr(base);
    KillPanelPtr(fan);
  }
}

// Within a session the plies take the edge strips, the head line and the seam lines kept
// from the first ply that made them: every ply of every corner, and what is left on its record, is
// the same to the bit as built without one, on a plain sail and on a gaff sail whose luff the head
// line shortens.
TEST(PatchOutlineSession, PliesBuiltInASessionAreTheSameToTheBit) {
  struct Built {
    std::vector<PlyOutline> outlines;
    std::vector<double> c, s;
    std::vector<Point2D> ends;
  };
  auto same = [](const Polyline2D& a, const Polyline2D& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
  };
  for (bool gaff : {false, true}) {
    SCOPED_TRACE(gaff);
    patchtest::PatchSail sail{3000, 8000, 200, 300, 0.85, gaff};
    sailtest::BoundModel bound{sail};
    patchtest::SailEdges(41);
    auto buildAll = [&](bool session) {
      NewPatches();
      Built b;
      for (auto& r : Patches.records) {
        r->plyCount = 4;
        r->firstSize = r->secondSize = 0.15;
        r->ply[2].kind = FanPly;
        r->ply[2].number = 3;
        std::optional<PlyOutlineSession> open;
        if (session) open.emplace();
        PlyOutline base;
        for (int k = 1; k <= r->plyCount; ++k) {
          Panel2D* panel = NewPanel2D();
          PlyOutline made;
          double c = 0, s = 0;
          // Plies 2 and 3 of one scale cross the sail on the same seam line.
          const double scale[] = {0, 1, 0.8, 0.8, 0.6};
          if (MakePatchPly(r.get(), panel, k - 1, k > 1 ? &base : nullptr, nullptr, made, c, s,
                           scale[k])) {
            b.outlines.push_back(made);
            b.c.push_back(c);
            b.s.push_back(s);
            for (const Point2D& p : {r->firstEnd, r->secondEnd, r->secondCorner})
              b.ends.push_back(p);
          }
          if (k == 1) base = made;
          KillPanelPtr(panel);
        }
      }
      FreePatches();
      FreeBSplineBasis();
      return b;
    };
    const Built plain = buildAll(false);
    const Built kept = buildAll(true);
    ASSERT_EQ(plain.outlines.size(), kept.outlines.size());
    EXPECT_GE(plain.outlines.size(), gaff ? 16u : 12u);
    for (size_t i = 0; i < plain.outlines.size(); ++i) {
      SCOPED_TRACE(i);
      const PlyOutline &a = plain.outlines[i], &b = kept.outlines[i];
      EXPECT_TRUE(same(a.firstSide, b.firstSide));
      EXPECT_TRUE(same(a.secondSide, b.secondSide));
      EXPECT_TRUE(same(a.headLine, b.headLine));
      EXPECT_TRUE(same(a.boundary, b.boundary));
      EXPECT_EQ(plain.c[i], kept.c[i]);
      EXPECT_EQ(plain.s[i], kept.s[i]);
    }
    EXPECT_TRUE(same(plain.ends, kept.ends)) << "the records are left as they were";
  }
}

// A plain ply's cut curves are its outline's parts in their order round it, each run the
// way the cycle goes, as copies of the parts made them: the same points to the last bit, the
// same chord and the same bend, at every corner and for a ply cut from the first.
TEST_F(PatchOutlines, APlainPlysCutCurvesAreItsPartsRoundTheCycle) {
  auto reference = [](const PlyOutline& o) {
    // The parts copied, as the plain routine built them.
    Polyline2D second(o.secondSide.rbegin(), o.secondSide.rend());
    std::vector<Polyline2D> parts = {o.firstSide, o.boundary, second};
    if (!o.headLine.empty()) parts.push_back(o.headLine);
    if (o.corner == ClewCorner) {
      std::vector<Polyline2D> back;
      for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        back.emplace_back(it->rbegin(), it->rend());
      parts = back;
    }
    return parts;
  };
  for (auto& r : Patches.records) {
    SCOPED_TRACE(int(r->corner));
    if (r->corner == GaffCorner) continue; // no gaff on this sail
    PlyOutline base;
    for (int k = 1; k <= 2; ++k) {
      Panel2D* panel = NewPanel2D();
      PlyOutline made;
      double c = 0, s = 0;
      ASSERT_TRUE(MakePatchPly(r.get(), panel, k - 1, k > 1 ? &base : nullptr, nullptr, made, c, s,
                               r->plyScale[k]));
      if (k == 1) base = made;
      const Curve* got = panel->firstCurve;
      for (const Polyline2D& part : reference(made)) {
        if (part.size() < 2) continue;
        ASSERT_NE(nullptr, got);
        Curve* want = newCurvePtr(LineCurveType, 0, PenCut, 1, static_cast<int32_t>(part.size()), 0,
                                  0, 0, nullptr);
        for (const Point2D& p : part)
          AddPtToLineCurve(want->line, p, true);
        GlobalToLocalArray(want);
        const std::vector<Point2D> a = layouttest::GlobalPoints(got),
                                   b = layouttest::GlobalPoints(want);
        ASSERT_EQ(b.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i) {
          EXPECT_EQ(b[i].x, a[i].x) << k << " point " << i;
          EXPECT_EQ(b[i].y, a[i].y) << k << " point " << i;
        }
        EXPECT_EQ(part.size() > 2 && LineCurveAnglesWithin(want, 5), got->isCurved != 0) << k;
        EXPECT_EQ(PenCut, got->penStyle);
        EXPECT_EQ(1, got->isOutline);
        KillCurvePtr(want);
        got = got->next;
      }
      EXPECT_EQ(nullptr, got) << k;
      KillPanelPtr(panel);
    }
  }
}

TEST_F(PatchOutlines, APieceCountFromADamagedFileIsHeldToTheDialogsRange) {
  PlyOutline o;
  double c = 0, s = 0;
  ASSERT_TRUE(BuildPlyOutline(Patches.Tack(), 1, o, c, s));
  EXPECT_EQ(100u, BuildPlyCurve(o, PlyRec{FanPly, 1e30, 20, 0, 0}).size());
  EXPECT_EQ(1u, BuildPlyCurve(o, PlyRec{FanPly, -7, 20, 0, 0}).size());
}

TEST(PatchFan, ADegenerateArcIsReportedAndStillBuilt) {
  PlyOutline o;
  o.firstSide = {{0, 0}, {0.0002, 0}};
  o.secondSide = {{0, 0}, {0, 0.0002}};
  o.boundary = {{0.0002, 0}, {0, 0.0002}};
  uitest::AnswerMessage("11 in GetLeftCurve", platform::mrOk);
  std::vector<FanPiece> pieces = BuildPlyCurve(o, PlyRec{FanPly, 1, 20, 0, 0});
  EXPECT_EQ(1u, pieces.size());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST_F(PatchOutlines, AFanPlyBecomesNumberedPiecesOfThePanel) {
  Patches.Tack()->ply[1] = PlyRec{FanPly, 3, 20, 0, 0};
  Panel2D* panel = NewPanel2D();
  PlyOutline made;
  double c = 0, s = 0;
  ASSERT_TRUE(MakePatchPly(Patches.Tack(), panel, 0, nullptr, nullptr, made, c, s, 1));
  // Each piece's cut curves, read back from their chord-local form, close round the piece.
  std::vector<Polyline2D> cut(4);
  for (Curve* k = panel->firstCurve; k; k = k->next)
    if (k->penStyle == PenCut)
      for (const Point2D& p : layouttest::GlobalPoints(k))
        if (cut.at(k->contour).empty() || Distance2D(cut[k->contour].back(), p) > 1e-9)
          cut[k->contour].push_back(p);
  EXPECT_TRUE(cut[0].empty());
  const std::vector<FanPiece> pieces = BuildPlyCurve(made, Patches.Tack()->ply[1]);
  ASSERT_EQ(3u, pieces.size());
  for (int j = 1; j <= 3; ++j) {
    ASSERT_GE(cut[j].size(), 3u) << j;
    EXPECT_NEAR(0, Distance2D(cut[j].front(), cut[j].back()), 1e-6) << j;
    const double area = bg::area(ToPolygon(pieces[j - 1].outline));
    EXPECT_GT(area, 1000) << j;
    EXPECT_NEAR(area, bg::area(ToPolygon(cut[j])), 1e-6 * area) << j;
  }
  // A plain ply later cut from it: its outline at contour 0.
  Panel2D* second = NewPanel2D();
  PlyOutline ply2;
  ASSERT_TRUE(MakePatchPly(Patches.Tack(), second, 1, &made, panel, ply2, c, s, 0.6));
  EXPECT_NEAR(0.6 * PolylineLength(made.firstSide), PolylineLength(ply2.firstSide), 1e-9);
  int curves = 0;
  for (Curve* k = second->firstCurve; k; k = k->next)
    curves += k->contour == 0 && k->isOutline;
  EXPECT_EQ(3, curves);
  KillPanelPtr(panel);
  KillPanelPtr(second);
}

} // namespace

namespace {

using layouttest::Group;
using layouttest::StripPanel;

// The program's own default mainsail, not a stand-in surface.
TEST(PatchDefaultMain, OutlinesAndMarksOnTheDefaultMainsail) {
  // The default sail as a mainsail, with dimensions that close.
  FreeSailCurves();
  InitSailCurves();
  NewDefaultSail();
  SailFileName = "untitled.MAN";
  Sail.sailType = SailTypeMain;
  Sail.modeFlag = 0;
  Sail.clewUpMode = 0;
  Sail.luffLength = 12000;
  Sail.dims[2] = 12300;
  PrepareSailModel();
  ASSERT_TRUE(RecalcSailShape());
  Edge(Layout.footCurve, 0, 0, 1, 0);
  Edge(Layout.luffCurve, 0, 0, 0, 1);
  Edge(Layout.leechCurve, 1, 0, 1, 1);
  for (int k = 0; k < 10; ++k)
    StripPanel({11, 11, k / 10.0, (k + 1) / 10.0, 0, 1}, Group(KindCrossCut));
  NewPatches();
  for (PatchRec* r : {Patches.Tack(), Patches.Clew(), Patches.Head()}) {
    SCOPED_TRACE(int(r->corner));
    r->plyCount = 3;
    PlyOutline o;
    double c = 0, s = 0;
    ASSERT_TRUE(BuildPlyOutline(r, 1, o, c, s));
    Polyline2D cycle = ClosedOutline(o);
    EXPECT_NEAR(0, Distance2D(cycle.front(), cycle.back()), 1e-6);
    EXPECT_NEAR(0, Distance2D(o.firstSide.front(), {0, 0}), 1e-9);
    std::string why;
    EXPECT_TRUE(bg::is_valid(ToPolygon(cycle), why)) << why;
    if (r->corner != HeadCorner) {
      EXPECT_NEAR(SeamBetween(r->firstEndPoint, r->secondEndPoint, 7, 4),
                  Distance2D(o.firstSide.back(), o.secondSide.back()), 1e-6);
    }
  }
  MarkAllPatchPlies();
  int once = 0, twice = 0;
  auto count = [] {
    int n = 0;
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      for (PanelMark* m = p->marks; m; m = m->next)
        n += m->kind == 10 || m->kind == 11;
    return n;
  };
  once = count();
  MarkAllPatchPlies();
  twice = count();
  EXPECT_GT(once, 0);
  EXPECT_EQ(once, twice);
  FreePatches();
  FreeBSplineBasis();
  FreeSailCurves();
  InitSailCurves();
  NewDefaultSail();
}

} // namespace
