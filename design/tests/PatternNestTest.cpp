/*
 * Turns the filled pieces of a pattern into flat nest panels with MakeNestFromPattern and checks
 * their outlines, seam allowances, internal lines, orientation and colour. Most tests stack
 * rectangular cross-cut panels, fit strips to them, fill the strips, rebuild the pieces and then
 * make the nest; each step needs the result of the one before. Nest panels are turned to suit the
 * strip's orientation, so the helpers turn their curves back and find a side by where its ends lie
 * on the piece. Pieces and panels are matched by order alone. Pattern and NestList are shared
 * globals, so tests that loop reset them between rounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/View.h"
#include "core/maths.h"
#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternFill.h"
#include "design/pattern/PatternNest.h"
#include "design/pattern/PatternStrips.h"
#include "design/tests/PatternTestSupport.h"
#include "panels/Envelopes.h"
#include "platform/ui/Canvas.h"
#include "testing/PatternSail.h"

using namespace patterntest;

namespace {

// One curve of a nest panel with its points in the piece's own frame.
struct Line {
  // Already mapped from the curve's stored form, so the ends of neighbouring lines can be compared
  // directly.
  std::vector<Point2D> pts;
  double seam = 0;
  bool outline = false;
  // For internal lines this counts 1, 2, 3 and so on along the panel.
  int32_t contour = 0;
  uint8_t pen = 0;
};

// The direction that the record's orientation turns along +x, as unit cos and sin.
Point2D Orientation(const PatternBoundary* piece, uint8_t orientation) {
  // Corners 1 and 2 bound the start cut and corners 3 and 4 the end cut. Orientation 0 uses the
  // start cut, 2 the end cut and 1 the line midway between them.
  const Point2D c1 = piece->at(piece->corners[0]).p, c2 = piece->at(piece->corners[1]).p;
  const Point2D c3 = piece->at(piece->corners[2]).p, c4 = piece->at(piece->corners[3]).p;
  Point2D from = c1, to = c2;
  if (orientation == 1) {
    // With corners (0, 0), (0, 100), (800, 0) and (1000, 100) the line runs from (400, 0) to (500,
    // 100), which is 45 degrees.
    from = {(c1.x + c3.x) / 2, (c1.y + c3.y) / 2};
    to = {(c2.x + c4.x) / 2, (c2.y + c4.y) / 2};
  } else if (orientation == 2) {
    from = c3;
    to = c4;
  }
  // The two points must differ, or this divides by zero. A piece whose corners 3 and 4 meet
  // therefore has no direction under orientation 2.
  const double len = std::hypot(to.x - from.x, to.y - from.y);
  return {(to.x - from.x) / len, (to.y - from.y) / len};
}

// The panel's curves turned back by `turn` (the unit direction the panel was turned by),
// so that they lie where the piece lies; a nil turn leaves them as they are.
std::vector<Line> Lines(const Panel2D* panel, const Point2D* turn = nullptr) {
  std::vector<Line> out;
  for (const Curve* c = panel->firstCurve; c; c = c->next) {
    Point2D s, e, n;
    GetCurveEnds(c, s, e, n);
    Line l{{}, c->outerSeam(), c->isOutline == 1, c->contour, c->penStyle};
    const PointArrayHeader* a = CurvePoints(c);
    // A curve without a point array gives a Line with no points, so front() and back() need curves
    // that have some.
    for (int32_t i = 0; a && i < a->count; ++i) {
      // The stored point is first placed in the panel by the curve's ends and only then turned,
      // since the turn applies to panel coordinates.
      Point2D p = UVToPoint2D(a->points[i], s, e, n);
      // With turn as cos and sin, +x goes back to the direction turn, which undoes the panel's
      // rotation.
      if (turn) Rotate2D(p, turn->x, turn->y);
      l.pts.push_back(p);
    }
    out.push_back(l);
  }
  return out;
}

// Half the sum of the cross products round the ring, positive when it runs anticlockwise. The
// square (0, 0), (1, 0), (1, 1), (0, 1) gives 2 / 2 = 1, and the same points in reverse give -1.
// The last point joins the first through the modulo, so the ring need not repeat it.
double SignedArea(const std::vector<Point2D>& ring) {
  double twice = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const Point2D& p = ring[i];
    const Point2D& q = ring[(i + 1) % ring.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return twice / 2;
}

// Exact on purpose: it serves the comparison of two ways of clipping that must give identical
// numbers.
bool Same(const Point2D& a, const Point2D& b) {
  return a.x == b.x && a.y == b.y;
}

// The tolerance applies to x and y separately, not to the distance.
bool Near(const Point2D& a, const Point2D& b, double tol = 1e-6) {
  return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

// The outline of a panel is a closed ring of curves, anticlockwise, with the piece's area.
void ExpectSoundOutline(const Panel2D* panel, const PatternBoundary* piece) {
  std::vector<Line> outline;
  // No turn is passed, because rotation changes neither the area nor the direction of the ring.
  for (const Line& l : Lines(panel))
    if (l.outline) outline.push_back(l);
  ASSERT_FALSE(outline.empty());
  std::vector<Point2D> ring;
  for (size_t i = 0; i < outline.size(); ++i) {
    const Line& l = outline[i];
    // The modulo pairs the last curve with the first, so the check also covers the closing joint.
    const Line& next = outline[(i + 1) % outline.size()];
    EXPECT_TRUE(Near(l.pts.back(), next.pts.front())) << "curve " << i << " is not joined";
    // Leaves out each curve's last point, which the next curve repeats as its first.
    ring.insert(ring.end(), l.pts.begin(), l.pts.end() - 1);
  }
  const double area = bg::area(ToPolygon(piece));
  EXPECT_GT(SignedArea(ring), 0) << "clockwise";
  EXPECT_NEAR(SignedArea(ring), area, area * 1e-9);
}

// The envelope of a panel whose allowances lie on sides that do not meet: the piece with a
// band of each side's length and allowance.
void ExpectEnvelopeArea(Panel2D* panel, const PatternBoundary* piece) {
  // Builds the envelopeList read below, which is why the panel is not const here.
  UpdatePanelEnvelopes(panel, 0);
  std::vector<Point2D> ring;
  for (const Curve* c = panel->envelopeList; c; c = c->next) {
    const std::vector<Point2D> pts = StoredPointsOfCurve(c);
    ring.insert(ring.end(), pts.begin(), pts.end() - 1);
  }
  double expected = bg::area(ToPolygon(piece));
  // A side 800 long with an allowance of 20 adds 16000. If two sides with allowances met at a
  // corner, the corner would change the area and this sum would not hold.
  for (const Line& l : Lines(panel))
    if (l.outline)
      expected +=
          l.seam * std::hypot(l.pts.back().x - l.pts.front().x, l.pts.back().y - l.pts.front().y);
  // The direction of the envelope is not checked here, only its size.
  EXPECT_NEAR(std::fabs(SignedArea(ring)), expected, expected * 1e-6);
}

std::vector<Panel2D*> Nest() {
  std::vector<Panel2D*> out;
  for (Panel2D* p = NestList; p; p = p->next)
    out.push_back(p);
  return out;
}

// A region without a pattern gives an empty vector.
std::vector<PatternBoundary*> Pieces(const PatternRegion* r) {
  std::vector<PatternBoundary*> out;
  for (PatternBoundary* p = r->pattern ? r->pattern->pieces : nullptr; p; p = p->next)
    out.push_back(p);
  return out;
}

// The nest panel made from a piece: the pieces in region and piece order.
Panel2D* PanelOf(const PatternBoundary* piece) {
  // Steps through the nest and the pieces together, so it holds only while the nest has one panel
  // per piece in the same order. It gives null if the piece is not found or if the nest runs out
  // before it.
  Panel2D* panel = NestList;
  for (const PatternRegion* r = Pattern.regions; r; r = r->next)
    for (const PatternBoundary* p = r->pattern ? r->pattern->pieces : nullptr; p; p = p->next) {
      if (p == piece) return panel;
      if (panel) panel = panel->next;
    }
  return nullptr;
}

// The outline curve of a panel from corner key `from` to corner key `to` of its piece.
const Line* Side(const std::vector<Line>& lines, const PatternBoundary* piece, int32_t from,
                 int32_t to) {
  // The direction counts: the anticlockwise outline passes the start cut from key -2 to -1 and the
  // end cut from -3 to -4. A side made of several curves is not found, as one curve must reach
  // from corner to corner. The result points into lines, so that vector has to outlive it.
  int i = 0, j = 0;
  FindKeyPoint(piece, from, i);
  FindKeyPoint(piece, to, j);
  for (const Line& l : lines)
    if (l.outline && Near(l.pts.front(), piece->at(i).p) && Near(l.pts.back(), piece->at(j).p))
      return &l;
  return nullptr;
}

class PatternNest : public PatternTest {
protected:
  // Frees the nest the test has left behind. A test that takes a list off NestList must free that
  // list itself.
  void TearDown() override {
    KillPanelList(NestList);
    PatternTest::TearDown();
  }

  // One strip over `panels` stacked cross-cut panels, filled from its left side.
  static PatternRegion* OneStrip(int panels, double width, double height, double pieces,
                                 double seam) {
    testsupport::MakeStackedSail(panels, width, height);
    testsupport::AddStackedPanelCurves(width, height, seam);
    PatternRegion* r = NewRegion(0);
    // Marks the region as the strip with key 1 before FitStrips, which gives it its boundary.
    r->stripFlag = 1;
    r->stripKey = 1;
    AppendRegion(r);
    EXPECT_TRUE(FitStrips());
    // The first two keys give the start side and the last two the end side, so pieces are numbered
    // from left to right.
    const int32_t corners[4] = {1, 3, 2, 4};
    testsupport::FillWith(r, corners, pieces);
    Rebuild();
    return r;
  }

  // The direction comes from the piece's own corners, so pieces of one strip can have different
  // turns.
  static Point2D Turn(const PatternBoundary* piece, const PatternRec* record) {
    const Point2D d = Orientation(piece, record->orientation);
    return {d.x, d.y};
  }
};

} // namespace

TEST_F(PatternNest, FivePiecesGiveFivePanelsWithTheSeamOnOneSide) {
  PatternRegion* r = OneStrip(1, 1000, 800, 5, 20);
  r->pattern->name = "AB";
  ASSERT_TRUE(MakeNestFromPattern(nullptr, false));
  const std::vector<Panel2D*> nest = Nest();
  const std::vector<PatternBoundary*> pieces = Pieces(r);
  ASSERT_EQ(nest.size(), 5u);
  ASSERT_EQ(pieces.size(), 5u);
  for (size_t k = 0; k < nest.size(); ++k) {
    SCOPED_TRACE("piece " + std::to_string(k + 1));
    Panel2D* panel = nest[k];
    const PatternBoundary* piece = pieces[k];
    EXPECT_EQ(panel->panelNumber, piece->labelNumber);
    // The drawing order starts at 1, while k starts at 0.
    EXPECT_EQ(panel->drawingOrder, k + 1);
    ASSERT_TRUE(panel->name);
    EXPECT_EQ(*panel->name, "AB");
    ExpectSoundOutline(panel, piece);
    const Point2D turn = Turn(piece, r->pattern);
    const std::vector<Line> lines = Lines(panel, &turn);
    const Line* start = Side(lines, piece, -2, -1);
    const Line* end = Side(lines, piece, -3, -4);
    ASSERT_TRUE(start && end);
    // The panel's first curve is the end cut. Comparing addresses works because end points into
    // lines.
    EXPECT_EQ(end, &lines.front());
    // Where two pieces join, only the start cut of the right-hand one carries the 20, so the
    // allowance is not added twice. The first piece starts on the edge of the sail and has no
    // neighbour there.
    EXPECT_EQ(start->seam, k == 0 ? 0 : 20);
    EXPECT_EQ(end->seam, 0);
    for (const Line& l : lines)
      EXPECT_TRUE(&l == start || l.seam == 0);
    ExpectEnvelopeArea(panel, piece);
  }
}

TEST_F(PatternNest, APatternWithoutFillsGivesAnEmptyNest) {
  // Puts a panel in the nest beforehand, so the null check below shows that the old nest was
  // cleared although no panel was made.
  NestList = NewPanel2D();
  testsupport::MakeStackedSail(2, 1000, 800);
  MakeStrips();
  ASSERT_TRUE(FitStrips());
  EXPECT_FALSE(MakeNestFromPattern(nullptr, false));
  EXPECT_EQ(NestList, nullptr);
}

TEST_F(PatternNest, TheDivideAllowanceGoesToTheSeamSide) {
  struct Case {
    uint8_t seamSide;
    double firstChildStart; // the first piece right of the split, on its start cut
    double secondChildEnd;  // the last piece left of it, on its end cut
  };
  // Odd seam sides put the 35 on the first child's cut and even ones on the second child's; in
  // each case one of the two cuts has it and the other has 0.
  const Case cases[] = {{1, 35, 0}, {0, 0, 35}, {3, 35, 0}, {2, 0, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seam side " + std::to_string(c.seamSide));
    // Each case starts from an empty pattern, since the split and the fills of the last one would
    // otherwise remain.
    Reset();
    testsupport::MakeStackedSail(1, 3000, 1000);
    MakeStrips();
    ASSERT_TRUE(FitStrips());
    PatternRegion* strip = Pattern.regions;
    int32_t corners[4];
    testsupport::StripCorners(1, 1, corners);
    testsupport::FillWith(strip, corners, 3);
    // Splits the strip along x = 1500 from bottom to top, after which each half has three pieces
    // of its own.
    ASSERT_TRUE(testsupport::SplitAcross(strip, 1500, 0, 1000, 3));
    strip->seamSide = c.seamSide;
    strip->divideSeamWidth = 35;
    Rebuild();
    ASSERT_TRUE(MakeNestFromPattern(nullptr, false));
    const std::vector<Panel2D*> nest = Nest();
    const std::vector<PatternBoundary*> right = Pieces(strip->firstChild);
    const std::vector<PatternBoundary*> left = Pieces(strip->secondChild);
    ASSERT_EQ(right.size(), 3u);
    ASSERT_EQ(left.size(), 3u);
    ASSERT_EQ(nest.size(), 6u);
    // The halves meet at x = 1500: the right half's first piece begins there and the left half's
    // last piece ends there, so these two panels hold the cuts on the split line.
    Panel2D* rightFirst = PanelOf(right[0]);
    Panel2D* leftLast = PanelOf(left[2]);
    ASSERT_TRUE(rightFirst && leftLast);
    const Point2D t1 = Turn(right[0], strip->firstChild->pattern);
    const Point2D t2 = Turn(left[2], strip->secondChild->pattern);
    const std::vector<Line> a = Lines(rightFirst, &t1), b = Lines(leftLast, &t2);
    const Line* start = Side(a, right[0], -2, -1);
    const Line* end = Side(b, left[2], -3, -4);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->seam, c.firstChildStart);
    EXPECT_EQ(end->seam, c.secondChildEnd);
    // Asks for the width directly, from corner 2 to corner 1 as the outline runs, and must get
    // what the panel's curve carries.
    EXPECT_EQ(DivideSeamWidth(right[0], right[0]->corners[1], right[0]->corners[0]),
              c.firstChildStart);
    ExpectSoundOutline(rightFirst, right[0]);
    ExpectEnvelopeArea(rightFirst, right[0]);
    ExpectEnvelopeArea(leftLast, left[2]);
  }
}

TEST_F(PatternNest, ASidePartlyOnASplitLineTakesTheAllowanceOnThatPartOnly) {
  for (uint8_t seamSide = 0; seamSide <= 1; ++seamSide) {
    SCOPED_TRACE("seam side " + std::to_string(seamSide));
    Reset();
    // Frees the panels of the previous round before new ones are made.
    KillPanelList(NestList);
    testsupport::MakeStackedSail(1, 3000, 1000);
    MakeStrips();
    ASSERT_TRUE(FitStrips());
    PatternRegion* strip = Pattern.regions;
    int32_t corners[4];
    testsupport::StripCorners(1, 1, corners);
    testsupport::FillWith(strip, corners, 3);
    ASSERT_TRUE(testsupport::SplitAcross(strip, 1500, 0, 1000, 0));
    strip->seamSide = seamSide;
    strip->divideSeamWidth = 35;
    // The left half's side A runs along the top and down the split line to its foot, where
    // corners 3 and 4 meet.
    PatternRegion* left = strip->secondChild;
    // The key that the split gave to the lower end of its line.
    const int32_t foot = strip->endA.newKey;
    // Using the foot for both corner 3 and corner 4 lets the fill end in a point, so its last
    // piece has a side that turns the corner at (1500, 1000).
    const int32_t own[4] = {corners[0], corners[1], foot, foot};
    testsupport::FillWith(left, own, 2);
    Rebuild();
    ASSERT_TRUE(MakeNestFromPattern(nullptr, false));
    const std::vector<PatternBoundary*> pieces = Pieces(left);
    ASSERT_EQ(pieces.size(), 2u);
    Panel2D* panel = PanelOf(pieces[1]);
    ASSERT_TRUE(panel);
    ExpectSoundOutline(panel, pieces[1]);
    const Point2D turn = Turn(pieces[1], left->pattern);
    int onSplit = 0, onTop = 0;
    for (const Line& l : Lines(panel, &turn)) {
      // The end cut, where corners 3 and 4 meet, has no length.
      if (!l.outline || Near(l.pts.front(), l.pts.back())) continue;
      // Both ends must lie on x = 1500; a curve that only touches the split line with one end does
      // not count.
      if (std::fabs(l.pts.front().x - 1500) < 1e-6 && std::fabs(l.pts.back().x - 1500) < 1e-6) {
        ++onSplit;
        // Seam side 0 gives the allowance to this left half and seam side 1 to the right half,
        // which leaves 0 here.
        EXPECT_EQ(l.seam, seamSide == 0 ? 35 : 0);
      } else if (std::fabs(l.pts.front().y - 1000) < 1e-6 &&
                 std::fabs(l.pts.back().y - 1000) < 1e-6) {
        ++onTop;
        EXPECT_EQ(l.seam, 0);
      }
    }
    // One curve on each part shows that the side was broken at the corner, which is what lets the
    // two parts carry different allowances.
    EXPECT_EQ(onSplit, 1);
    EXPECT_EQ(onTop, 1);
    ExpectEnvelopeArea(panel, pieces[1]);
  }
}

TEST_F(PatternNest, ACrossCutSeamThroughAPieceBecomesAnInternalLine) {
  // Two panels 1000 high put their seam at y = 1000, across each of the three pieces, which stand
  // side by side along the 3000 width.
  PatternRegion* r = OneStrip(2, 3000, 1000, 3, 20);
  ASSERT_TRUE(MakeNestFromPattern(nullptr, false));
  const std::vector<Panel2D*> nest = Nest();
  const std::vector<PatternBoundary*> pieces = Pieces(r);
  ASSERT_EQ(nest.size(), 3u);
  for (size_t k = 0; k < nest.size(); ++k) {
    SCOPED_TRACE("piece " + std::to_string(k + 1));
    const PatternBoundary* piece = pieces[k];
    ExpectSoundOutline(nest[k], piece);
    const Point2D turn = Turn(piece, r->pattern);
    const RealRect& box = piece->bounds;
    int seams = 0, cutLines = 0;
    int32_t contour = 0;
    for (const Line& l : Lines(nest[k], &turn)) {
      if (l.outline) continue;
      // Internal lines must be numbered from 1 without a gap, in the order in which they are
      // listed.
      EXPECT_EQ(l.contour, ++contour);
      EXPECT_GE(l.pts.size(), 2u);
      for (const Point2D& p : l.pts) {
        // Clipped lines may not reach outside the piece's bounding box, apart from rounding.
        EXPECT_GE(p.x, box.xMin - 1e-6);
        EXPECT_LE(p.x, box.xMax + 1e-6);
        EXPECT_GE(p.y, box.yMin - 1e-6);
        EXPECT_LE(p.y, box.yMax + 1e-6);
      }
      const double xs[2] = {std::min(l.pts.front().x, l.pts.back().x),
                            std::max(l.pts.front().x, l.pts.back().x)};
      // The ends are sorted by x first, so a line counts whichever way it runs, provided that it
      // reaches from one side of the piece to the other.
      const bool across = std::fabs(xs[0] - box.xMin) < 1e-6 && std::fabs(xs[1] - box.xMax) < 1e-6;
      if (across && std::fabs(l.pts.front().y - 1000) < 1e-6 &&
          std::fabs(l.pts.back().y - 1000) < 1e-6)
        ++seams;
      // The allowance of 20 puts the cut line at 1000 + 20 = 1020.
      if (across && std::fabs(l.pts.front().y - 1020) < 1e-6 &&
          std::fabs(l.pts.back().y - 1020) < 1e-6)
        ++cutLines;
    }
    // The lower panel's top and the upper panel's bottom, and the cut line of the seam's
    // allowance.
    EXPECT_EQ(seams, 2);
    EXPECT_EQ(cutLines, 1);
  }
}

TEST_F(PatternNest, TheClippedLinesAreDrawnWhenAsked) {
  OneStrip(2, 3000, 1000, 3, 20);
  platform::Canvas canvas(320, 240);
  ViewRec view;
  InitView(&canvas, view);
  // At this scale the sail of 3000 by 2000 takes 300 by 200 pixels and fits on the 320 by 240
  // canvas.
  view.a11 = view.a22 = 0.1;
  view.originX = 10;
  view.originY = 230;
  auto count = [&](uint32_t colour) {
    int n = 0;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x)
        n += canvas.Pixel(x, y) == colour;
    return n;
  };
  ASSERT_TRUE(MakeNestFromPattern(&view, false));
  // Without the drawing flag the view must stay untouched, so each pixel is still white.
  EXPECT_EQ(count(0xFFFFFF), canvas.Width() * canvas.Height());
  ASSERT_TRUE(MakeNestFromPattern(&view, true));
  // The seam enters the left piece, passes through the middle one and leaves the right one.
  EXPECT_GT(count(0x0000FF), 0);
  EXPECT_GT(count(0x00FFFF), 0);
  EXPECT_GT(count(0xFF0000), 0);
}

TEST_F(PatternNest, OrientationTurnsTheChosenSideAlongX) {
  for (uint8_t orientation = 0; orientation <= 2; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    Reset();
    KillPanelList(NestList);
    PatternRegion* r = NewRegion(0);
    AppendRegion(r);
    // Corners 1 to 4 are (0, 0), (0, 100), (800, 0) and (1000, 100). The three orientations then
    // point at 90, 45 and about 27 degrees, so a mix-up between them cannot pass.
    r->boundary = MakeBoundary({{{0, 0}, 11}, {{0, 100}, 12}, {{1000, 100}, 14}, {{800, 0}, 13}});
    AddPattern(r);
    for (int c = 0; c < 4; ++c)
      r->pattern->corners[c] = 11 + c;
    // One piece fills the whole region, so the nest has a single panel.
    r->pattern->number = 1;
    r->pattern->orientation = orientation;
    FillRegion(r);
    ASSERT_TRUE(MakeNestFromPattern(nullptr, false));
    ASSERT_TRUE(NestList && !NestList->next);
    const PatternBoundary* piece = r->pattern->pieces;
    ExpectSoundOutline(NestList, piece);
    // The same curves twice, as the panel holds them and turned back to the piece. The sides are
    // found in the second set and then read from the first.
    const std::vector<Line> lines = Lines(NestList);
    const Point2D turn = Turn(piece, r->pattern);
    const std::vector<Line> back = Lines(NestList, &turn);
    const Line* start = Side(back, piece, -2, -1);
    const Line* end = Side(back, piece, -3, -4);
    ASSERT_TRUE(start && end);
    // Both vectors list the curves in the same order, so the position found in back is good for
    // lines too.
    const Line& s = lines[static_cast<size_t>(start - back.data())];
    const Line& e = lines[static_cast<size_t>(end - back.data())];
    // Corners 1 to 4 where the panel holds them.
    const Point2D c1 = s.pts.back(), c2 = s.pts.front(), c3 = e.pts.front(), c4 = e.pts.back();
    Point2D from = c1, to = c2;
    if (orientation == 1) {
      from = {(c1.x + c3.x) / 2, (c1.y + c3.y) / 2};
      to = {(c2.x + c4.x) / 2, (c2.y + c4.y) / 2};
    } else if (orientation == 2) {
      from = c3;
      to = c4;
    }
    // Besides being level, the side must point along +x; a panel turned the wrong way round would
    // give a negative length.
    EXPECT_GT(to.x - from.x, 1);
    EXPECT_NEAR(to.y - from.y, 0, 1e-9);
  }
}

TEST_F(PatternNest, PanelsTakeThePieceColourOnlyWhenItWasDrawnFilled) {
  PatternRegion* r = OneStrip(1, 1000, 800, 3, 20);
  // Sets the colour on all pieces, so only the screen polygon can make a difference between the
  // panels below.
  for (PatternBoundary* p : Pieces(r))
    p->colour = 0x123456;
  ASSERT_TRUE(MakeNestFromPattern(nullptr, false));
  for (const Panel2D* p : Nest())
    EXPECT_EQ(p->colour, 0x8000);
  int polygon = 0;
  // Any address that is not null marks the piece as drawn. It belongs to a local int and is no
  // real polygon, so it is taken off again right after the nest is made.
  Pieces(r)[1]->screenPolygon = &polygon;
  ASSERT_TRUE(MakeNestFromPattern(nullptr, false));
  Pieces(r)[1]->screenPolygon = nullptr;
  const std::vector<Panel2D*> nest = Nest();
  ASSERT_EQ(nest.size(), 3u);
  EXPECT_EQ(nest[0]->colour, 0x8000);
  EXPECT_EQ(nest[1]->colour, 0x123456);
  EXPECT_EQ(nest[2]->colour, 0x8000);
}

TEST_F(PatternNest, TheBoxRejectionKeepsWhatThePlainClippingMakes) {
  PatternRegion* r = OneStrip(2, 3000, 1000, 5, 20);
  // The ratio takes effect when pieces are cut, so the existing ones are freed and rebuilt.
  r->pattern->ratio = 2;
  FreeAllPieces();
  Rebuild();
  // Lines across the panels in every direction, some of them grazing the pieces' sides and
  // the sail's top within the crossings' tolerance, as internal lines and inner seam lines.
  uint32_t seed = 12345;
  auto next = [&](double range) {
    // A fixed seed gives the same lines on each run, and the unsigned product wraps round without
    // harm. The 16 bits taken from it run from 0 to 65535, so the result lies between 0 and range,
    // both included.
    seed = seed * 1103515245u + 12345u;
    return range * static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
  };
  // Takes the list head by reference, so that the first curve of an empty list becomes its head.
  auto line = [](Curve*& list, std::vector<Point2D> pts, uint8_t pen) {
    Curve* last = list;
    while (last && last->next)
      last = last->next;
    Curve* c =
        newCurvePtr(LineCurveType, 0, pen, 0, static_cast<int32_t>(pts.size()), 0, 0, 0, last);
    for (const Point2D& p : pts)
      AddPtToLineCurve(c->line, p, true);
    (last ? last->next : list) = c;
  };
  int k = 0;
  for (Panel2D* p = Pattern.crossCutPanels; p; p = p->next, ++k) {
    const double y0 = k * 1000.0;
    // x runs from -100 to 3100 and y from 100 below the panel to 100 above it, so lines also start
    // and end outside the sail. Braced lists are evaluated from left to right, which keeps the
    // order of the random numbers fixed.
    for (int i = 0; i < 12; ++i)
      line(p->firstCurve,
           {{next(3200) - 100, y0 + next(1200) - 100},
            {next(3200) - 100, y0 + next(1200) - 100},
            {next(3200) - 100, y0 + next(1200) - 100}},
           static_cast<uint8_t>(i % 3));
    // Lies 0.00005 above the sail's top at 2000, and the next line lies as far outside its right
    // side at 3000.
    line(p->firstCurve, {{-50, 2000.00005}, {3050, 2000.00005}}, 1);
    line(p->firstCurve, {{3000.00005, y0 - 10}, {3000.00005, y0 + 1010}}, 1);
    line(p->partnerList, {{-5, y0 + 30}, {1500, y0 + 500}, {3005, y0 + 970}}, 2);
  }
  ASSERT_TRUE(MakeNestFromPatternByScan(nullptr, false));
  Panel2D* plain = NestList;
  // Takes the first nest off the global, so that making the second one cannot free it. It is freed
  // at the end of the test.
  NestList = nullptr;
  ASSERT_TRUE(MakeNestFromPattern(nullptr, false));
  int inner = 0;
  const Panel2D* a = plain;
  const Panel2D* b = NestList;
  for (; a && b; a = a->next, b = b->next) {
    const Curve* c = a->firstCurve;
    const Curve* d = b->firstCurve;
    for (; c && d; c = c->next, d = d->next) {
      // Counts the internal lines, so that the check for more than 30 shows there was something to
      // compare.
      inner += c->isOutline == 0;
      EXPECT_EQ(c->contour, d->contour);
      EXPECT_EQ(c->penStyle, d->penStyle);
      EXPECT_EQ(c->isCurved, d->isCurved);
      EXPECT_TRUE(Same(c->startPoint, d->startPoint) && Same(c->endPoint, d->endPoint));
      // The counts must agree before the points are compared by index.
      ASSERT_EQ(c->line.count, d->line.count);
      for (int32_t i = 0; i < c->line.count; ++i)
        EXPECT_TRUE(Same(c->line.points[i], d->line.points[i]));
    }
    EXPECT_TRUE(!c && !d) << "the panels have different numbers of curves";
  }
  // Both lists must end together, or one nest has panels that the other lacks.
  EXPECT_TRUE(!a && !b);
  EXPECT_GT(inner, 30);
  KillPanelList(plain);
}
