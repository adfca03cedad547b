/*
 * Checks the contour that a moving polygon's offset follows while it slides round a fixed one, and
 * the placing of pieces into a strip that builds on it. Polygons become slope records, the moving
 * one is split into sections by turning direction, and the merged slopes give the segments from
 * which the outer contour is traced. Some tests compare with sizes worked out by hand; others ask
 * the Boost.Geometry oracle, which shares no code with the tracing, about overlaps. The placement
 * tests need a nest with the edited panel first and the piece after it.
 */
#include "shape_editor/FitNFP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "nesting/tests/NestOracle.h"
#include "shape_editor/tests/ShapeFixture.h"
#include "testing/PanelBuilders.h"

namespace {

using NFPTest = ShapeFixture;

// Shoelace sum, positive for a counter-clockwise ring. It does not wrap round, so the ring must
// repeat its first point at the end, as a closed contour does. Writing i + 1 < size keeps an empty
// ring at 0 instead of underflowing.
double Area(const std::vector<Point2D>& p) {
  double a = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
  return a / 2;
}

// Needs at least one point, since the box starts from p[0].
RealRect Box(const std::vector<Point2D>& p) {
  RealRect r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const Point2D& q : p)
    ExtendRealRect(q, r);
  return r;
}

Panel2D* Outline(const std::vector<Point2D>& pts, uint16_t number) {
  Panel2D* p = testsupport::PolygonPanel(pts, {.pen = PenCut});
  p->panelNumber = number;
  AddPanelToList(p, false);
  return p;
}

TEST_F(NFPTest, TwoSquaresGiveTheSquareOfTheirSidesSum) {
  const double a = 100, b = 40;
  Panel2D* fixed = Outline({{0, 0}, {a, 0}, {a, a}, {0, a}}, 1);
  Panel2D* moving = Outline({{0, 0}, {b, 0}, {b, b}, {0, b}}, 2);
  OuterNFP nfp =
      GetOuterNFP(NFPSegments(GetEnvelopeArray(fixed, false), GetEnvelopeArray(moving, true)));
  ASSERT_TRUE(nfp.closed);
  RealRect box = Box(nfp.contour);
  EXPECT_NEAR(box.xMax - box.xMin, a + b, 1e-9);
  EXPECT_NEAR(box.yMax - box.yMin, a + b, 1e-9);
  // The sides add up to 140, so the area is 140² = 19600.
  EXPECT_NEAR(Area(nfp.contour), (a + b) * (a + b), 1e-6);
  EXPECT_NEAR(nfp.reference.x, box.xMin, 1e-9);
}

TEST_F(NFPTest, AnLShapedPiecesTraceCloses) {
  Panel2D* fixed = Outline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1);
  Panel2D* piece = Outline({{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}}, 2);
  OpenShapeEditor(fixed);
  OuterNFP nfp = ShowPairNFP(fixed, piece);
  ASSERT_TRUE(nfp.closed);
  ASSERT_GT(nfp.contour.size(), 4u);
  EXPECT_NEAR(nfp.contour.front().x, nfp.contour.back().x, 0.01);
  EXPECT_NEAR(nfp.contour.front().y, nfp.contour.back().y, 0.01);
  RealRect box = Box(nfp.contour);
  // The box grows by the size of the piece: 100 + 60 wide and 100 + 50 high.
  EXPECT_NEAR(box.xMax - box.xMin, 160, 1e-6);
  EXPECT_NEAR(box.yMax - box.yMin, 150, 1e-6);
  // The outer contour encloses the square grown by the piece: more than the square alone and
  // no more than the box.
  EXPECT_GT(Area(nfp.contour), 100 * 100);
  // The notch of the L, 40 by 30, is missing from one corner of the box, so an exact contour
  // covers 24000 - 1200 = 22800.
  EXPECT_LE(Area(nfp.contour), 160 * 150 + 1e-6);
  // Drawn into the edited panel.
  int curves = 0;
  // The square alone has four curves, so more than four means that the trace was added to the
  // panel.
  for (Curve* c = fixed->firstCurve; c; c = c->next)
    ++curves;
  EXPECT_GT(curves, 4);
}

using Ring = std::vector<Point2D>;
// These rings run counter-clockwise and do not repeat their first point. Each L has a single
// inward corner, at (20, 20) in LPiece and (40, 40) in LBig.
const Ring Square100 = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
const Ring Square40 = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
const Ring LPiece = {{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}};
const Ring LBig = {{0, 0}, {120, 0}, {120, 40}, {40, 40}, {40, 100}, {0, 100}};
const Ring Triangle = {{0, 0}, {80, 10}, {30, 70}};

Ring Shifted(const Ring& r, Point2D by) {
  Ring out = r;
  for (Point2D& p : out)
    p = {p.x + by.x, p.y + by.y};
  return out;
}

// Shrunk a little about its centre: pieces that only touch are then apart, which the
// polygon overlay tells more reliably than a touch.
Ring Shrunk(const Ring& r) {
  // The mean of the corners is enough as a centre, because only the scale matters: a 300 wide
  // rectangle loses 0.015 at each end.
  Point2D c{0, 0};
  for (const Point2D& p : r)
    c = {c.x + p.x / r.size(), c.y + p.y / r.size()};
  Ring out = r;
  for (Point2D& p : out)
    p = {c.x + (p.x - c.x) * 0.9999, c.y + (p.y - c.y) * 0.9999};
  return out;
}

TEST(NFPSlopes, TurningEdgesSplitTheMovingPolygonIntoSections) {
  struct Case {
    Ring points;
    bool convex;
    size_t sections;
  } cases[] = {{Square100, true, 0}, {Triangle, true, 0}, {LPiece, false, 2}, {LBig, false, 2}};
  // The single inward corner of an L splits its edges into two sections, one turning each way. A
  // convex polygon has nothing to split, so the section checks are left out for it.
  for (const Case& c : cases) {
    bool convex = false;
    std::vector<SlopeRecord> s = GetSlopes(c.points, 0, convex);
    EXPECT_EQ(convex, c.convex);
    ASSERT_EQ(s.size(), c.points.size());
    // The moving polygon is negated and starts at its lowest edge.
    for (const SlopeRecord& r : s)
      EXPECT_GE(r.start.y, s[0].start.y - 1e-9);
    if (c.convex) continue;
    std::vector<NFPSection> sec = GetSections(s);
    ASSERT_EQ(sec.size(), c.sections);
    // Sections hold edge numbers from 1 and may run past the last edge back to the first. With 6
    // edges, first = 5 and last = 2 means 5, 6, 1, 2, which is 6 - 5 + 1 + 2 = 4 edges. Together
    // the sections must cover each edge once.
    int edges = 0;
    for (const NFPSection& x : sec)
      edges += x.last >= x.first ? x.last - x.first + 1
                                 : static_cast<int>(s.size()) - x.first + 1 + x.last;
    EXPECT_EQ(edges, static_cast<int>(s.size()));
    EXPECT_NE(sec[0].convex, sec[1].convex);
  }
  // A straight run of two edges is one edge.
  bool convex = false;
  // The corner at (50, 0) lies on a straight side, so five points give four edges.
  EXPECT_EQ(GetSlopes({{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}}, 1, convex).size(), 4u);
}

// Held to Boost.Geometry: at every corner of the traced NFP the moving polygon only touches
// the fixed one, a little inside each side it overlaps, a little outside it is clear.
TEST(NFPSlopes, TheTracedOuterNFPIsWhereThePiecesTouch) {
  struct Case {
    Ring fixed, moving;
  } cases[] = {
      {Square100, LPiece}, {LBig, Square40}, {LBig, LPiece}, {Triangle, LBig}, {LPiece, Triangle}};
  for (const Case& c : cases) {
    OuterNFP nfp = GetOuterNFP(NFPSegments(c.fixed, c.moving));
    ASSERT_TRUE(nfp.closed);
    oracle::BPolygon a = oracle::MakePolygon(c.fixed);
    double minX = 1e9;
    for (const Point2D& p : c.fixed)
      minX = std::min(minX, p.x);
    // Besides the size, this shows that the contour runs counter-clockwise, which the inward
    // normal below relies on.
    EXPECT_GT(Area(nfp.contour), oracle::Area(c.fixed));
    for (size_t i = 0; i + 1 < nfp.contour.size(); ++i) {
      Point2D p = nfp.contour[i], q = nfp.contour[i + 1];
      // A contour point is the shift to apply to the moving ring as written, with no further
      // offset for its reference.
      EXPECT_LT(oracle::OverlapArea(a, oracle::MakePolygon(Shifted(c.moving, p))), 1e-6);
      double len = std::hypot(q.x - p.x, q.y - p.y);
      // Next to a short edge a step of one unit could land beyond a neighbouring edge and say
      // nothing about this one.
      if (len < 5) continue;
      // The unit normal to the left points inwards on a counter-clockwise contour: for an edge
      // from (0, 0) to (10, 0) it is (0, 1). One unit that way must overlap, one unit the other
      // way must not.
      Point2D m{(p.x + q.x) / 2, (p.y + q.y) / 2}, left{-(q.y - p.y) / len, (q.x - p.x) / len};
      EXPECT_GT(oracle::OverlapArea(
                    a, oracle::MakePolygon(Shifted(c.moving, {m.x + left.x, m.y + left.y}))),
                1e-3);
      EXPECT_LT(oracle::OverlapArea(
                    a, oracle::MakePolygon(Shifted(c.moving, {m.x - left.x, m.y - left.y}))),
                1e-6);
    }
  }
}

// The strip begins at x = -20000 and y = 0. The result is the shift of the piece, not its left
// edge: the triangle reaches 50 to the left of its origin, so it goes to -20000 + 50 = -19950.
TEST(NFPSlopes, AFirstPieceGoesToTheStripsLowerLeftCorner) {
  Point2D at;
  ASSERT_TRUE(PlacePieceByNFP(NFPStrip(), {{0, 0}, {300, 0}, {300, 200}, {0, 200}}, at));
  EXPECT_NEAR(at.x, -20000, 1e-6);
  EXPECT_NEAR(at.y, 0, 1e-6);
  // The reference need not be the left end of the piece.
  ASSERT_TRUE(PlacePieceByNFP(NFPStrip(), {{0, 0}, {100, 80}, {-50, 60}}, at));
  EXPECT_NEAR(at.x, -19950, 1e-6);
  EXPECT_NEAR(at.y, 0, 1e-6);
}

class NFPInnerTest : public ShapeFixture {
protected:
  // A fresh nest: the edited panel and the piece after it.
  void Begin(const Ring& piece) {
    // Close the editor before the list is destroyed, as it still points at a panel in it. The
    // check lets the first call through, when nothing is open yet.
    if (ShapeEditor.panel) CloseShapeEditor(false);
    KillPanelList(NestList);
    NestList = nullptr;
    Panel2D* edited = Outline(Square100, 1);
    Outline(piece, 2);
    OpenShapeEditor(edited);
  }
};

// Pieces placed into the strip one after another stay apart and inside it.
TEST_F(NFPInnerTest, PlacedPiecesNeitherOverlapNorLeaveTheStrip) {
  // The expected length comes from 41 rectangles of 300 by 200 in a strip 2500 high: 12 fit above
  // each other, 41 need four columns, and the right edge is then -20000 + 1200 = -18800. Each
  // order and flip string has one character for each of the 41 pieces.
  struct Case {
    Ring piece;
    std::string flip;
    double length; // 0: not checked
  } cases[] = {
      {{{0, 0}, {300, 0}, {300, 200}, {0, 200}}, std::string(41, '0'), -20000 + 4 * 300},
      {{{0, 0}, {300, 0}, {300, 200}, {0, 200}}, std::string(20, '0') + std::string(21, '1'), 0},
      {Shifted(LBig, {0, 0}), std::string(41, '0'), 0}};
  std::string orders[] = {std::string(41, '0'), "12345678998364518479435449716345154654415"};
  for (const Case& c : cases)
    for (const std::string& order : orders) {
      // The length is worked out for the plain order only, so that case skips the other one.
      if (c.length != 0 && order != orders[0]) continue;
      Begin(c.piece);
      std::vector<std::vector<Point2D>> placed;
      // Starts as true so that a call which never sets it is noticed.
      bool failed = true;
      double length = EvaluateNFPOrder(order, c.flip, failed, &placed);
      ASSERT_FALSE(failed) << order << " " << NFPCount.Text();
      ASSERT_EQ(placed.size(), 41u);
      std::vector<oracle::BPolygon> polys;
      double right = -1e9;
      for (const auto& p : placed) {
        // The shift by 20000 brings the strip's left end to 0, where the oracle's fabric starts.
        // The right edge below is taken from the unshifted points, because the returned length is
        // in strip coordinates.
        polys.push_back(oracle::MakePolygon(Shrunk(Shifted(p, {20000, 0}))));
        for (const Point2D& q : p)
          right = std::max(right, q.x);
      }
      EXPECT_EQ(oracle::OverlappingPairs(polys, 0.5), std::vector<std::string>{}) << order;
      EXPECT_EQ(oracle::OffFabric(polys, 2500, 20000, 0.2), std::vector<std::string>{}) << order;
      EXPECT_NEAR(length, right, 1e-6);
      if (c.length != 0) {
        EXPECT_NEAR(length, c.length, 0.5);
      }
    }
}

TEST_F(NFPInnerTest, TheRandomSearchFindsTheSameBestLengthTwice) {
  Begin({{0, 0}, {300, 0}, {300, 200}, {0, 200}});
  NFPSearchResult first = NFPRandomSearch(3);
  NFPSearchResult second = NFPRandomSearch(3);
  ASSERT_FALSE(first.failed) << NFPCount.Text();
  // Strip coordinates start at -20000, so a negative best means that less than 20000 of the strip
  // is used.
  EXPECT_LT(first.best, 0);
  // Exact equality, even for the lengths: a second run must repeat the same random choices and so
  // the same arithmetic.
  EXPECT_EQ(first.best, second.best);
  EXPECT_EQ(first.bestOrder, second.bestOrder);
  EXPECT_EQ(first.bestFlip, second.bestFlip);
  EXPECT_NE(first.bestOrder, "12345678998364518479435449716345154654415");
}

} // namespace

namespace {

// A section of a non-convex B whose ends or turns do not fit B's slopes gives its consistency
// message (with the diagnostics on) instead of reading past the slopes; the sections B really
// has give none.
TEST_F(NFPTest, SectionsThatDoNotFitTheirSlopesAreReported) {
  bool convex = true;
  std::vector<SlopeRecord> a =
      GetSlopes({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, 1, convex);
  // This ring repeats its first point, so it is still closed after the reversal, which makes it
  // clockwise.
  std::vector<Point2D> piece = {{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 50}, {0, 50}, {0, 0}};
  std::reverse(piece.begin(), piece.end());
  std::vector<SlopeRecord> b = GetSlopes(piece, 0, convex);
  ASSERT_FALSE(convex);
  std::vector<SlopeRecord> merged = MergeSlopes(a, b);
  std::vector<NFPSection> sections = GetSections(b);
  ASSERT_GE(sections.size(), 2u);
  const int nB = static_cast<int>(b.size());
  // The L's edges turning right, from its inner corner round to its first edge.
  NFPSection right = sections[0].convex ? sections[1] : sections[0];
  ASSERT_FALSE(right.convex);
  ASSERT_NE(right.first, right.last) << "a section of more than one edge";
  NFPSection shortened = right;
  // One edge back, wrapping from 1 to nB because the numbers start at 1. The check above makes
  // sure that an edge is left.
  shortened.last = right.last == 1 ? nB : right.last - 1;
  struct Case {
    NFPSection section;
    bool positive;
    std::vector<std::string> messages;
  } cases[] = {
      {sections[0], sections[0].convex, {}},
      {sections[1], sections[1].convex, {}},
      {{0, 1, true}, true, {"Pos : startCount"}},
      {{nB + 1, 1, false}, false, {"Neg : startCount"}},
      {{1, nB + 1, true}, true, {"Pos : endCount"}},
      {right, true, {"Pos : wrong sign", "Pos : last B is -ve"}},
      {shortened, false, {"NEG : last B is -ve"}},
  };
  SetDebugOn(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.messages));
    std::vector<std::string> shown;
    // One answer is queued for each expected message. It notes the text and cancels the box; a
    // form of another type makes the reference cast throw.
    for (size_t i = 0; i < c.messages.size(); ++i)
      uitest::Answer([&shown](platform::Form& f) {
        auto& box = dynamic_cast<TDisplayKIVWarn&>(f);
        shown.push_back(box.message);
        f.ClickButtonWithResult(platform::mrCancel);
      });
    std::vector<NFPSegment> segments;
    GetNFPSectionSegments(merged, c.section, segments, 0, c.positive);
    EXPECT_EQ(c.messages, shown);
    // Equal lists alone would not show an answer left unused, so the queue must be empty too.
    EXPECT_EQ(0u, uitest::PendingAnswers());
    // Queued answers hold a reference to shown, so drop any that remain before it goes out of
    // scope.
    uitest::ResetModalDriver();
  }
  // The setting is global and would otherwise stay on for later tests.
  SetDebugOn(false);
}

} // namespace
