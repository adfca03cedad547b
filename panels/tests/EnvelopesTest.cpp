/*
 * Checks the lines derived from a panel's outline: the envelope at seam distance, the compaction
 * line half a gap further out, the inner seam lines, and the point arrays built from them. The
 * fixture tests build a panel, run UpdatePanelEnvelopes and compare its lists, boxes, area and
 * label with values worked out by hand or measured by the ring helpers. The plain tests call the
 * offset, trim and seam array routines directly on loose points. PanelGap, the debug switch and
 * the basis table are global, so the fixture sets or clears them around its tests.
 */
#include "panels/Envelopes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Messages.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

namespace {

using Ring = std::vector<Point2D>;

// Sets a gap of 10, which is where the 5s in the expectations come from. Panels passed through
// Keep belong to the fixture and are freed in TearDown, even when an assertion ends a test early.
class EnvelopeTest : public ::testing::Test {
protected:
  void SetUp() override { PanelGap.set(10); }
  void TearDown() override {
    for (Panel2D*& p : made)
      KillPanelPtr(p);
    SetDebugOn(false);
    FreeBSplineBasis();
  }
  Panel2D* Keep(Panel2D* p) {
    made.push_back(p);
    return p;
  }
  // A panel of straight sides through the corners in order, closing back to the first.
  Panel2D* PolygonPanel(const Ring& corners, double outer, double inner = 0) {
    return Keep(testsupport::PolygonPanel(corners, {.outerSeam = outer, .innerSeam = inner}));
  }
  std::vector<Panel2D*> made;
};

Point2D Sheet(const Panel2D* panel, Point2D p) {
  PanelPointToSheet(panel, p);
  return p;
}

// Returns the points in whatever form the curve stores them: chord-local for a panel's own curves,
// sheet coordinates for its envelope. A curve without an array gives an empty ring.
Ring PointsOf(const Curve* c) {
  const PointArrayHeader* a = CurvePoints(c);
  return a ? Ring(a->points, a->points + a->count) : Ring{};
}

// A ring of curves that meet end to start, each curve's first point left out.
Ring RingOf(const Curve* list) {
  Ring ring;
  for (const Curve* c = list; c; c = c->next) {
    Ring pts = PointsOf(c);
    // The skipped point equals the end of the previous curve, and for the first curve the end of
    // the last one. Four two-point sides therefore give four points, beginning with the end of the
    // first side.
    ring.insert(ring.end(), pts.begin() + (pts.empty() ? 0 : 1), pts.end());
  }
  return ring;
}

// The panel's outline as drawn: its outline curves as lines, in sheet coordinates.
Ring OutlineRing(const Panel2D* panel) {
  Ring ring;
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    // Works on a copy, since the conversions below overwrite points in place and the panel must
    // stay unchanged.
    Curve* line = c->curveType == LineCurveType ? DuplicateCurve(c) : createLineCurve(c, 0, false);
    line->next = line->prev = nullptr;
    Point2D s, e, n;
    // The ends have to be read first, as they define the chord from which the local points are
    // turned back into global ones.
    GetCurveEnds(line, s, e, n);
    LocalToGlobalArray(line, s, e, n);
    PanelCurveToSheet(panel, line);
    Ring pts = PointsOf(line);
    ring.insert(ring.end(), pts.begin() + 1, pts.end());
    KillCurvePtr(line);
  }
  return ring;
}

// The ring is taken as closed, so the stretch from its last point to its first counts too. Squares
// are compared and the root is taken once at the end.
double DistanceToRing(const Point2D& p, const Ring& ring) {
  double best = 1e300;
  for (size_t i = 0; i < ring.size(); ++i) {
    double d2;
    SegmentDistanceSq2D(ring[i], ring[(i + 1) % ring.size()], p, d2);
    best = std::min(best, d2);
  }
  return std::sqrt(best);
}

// Sums cross products of neighbouring points; the absolute value makes the result the same for
// either direction of travel.
double RingArea(const Ring& ring) {
  double sum = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const Point2D& a = ring[(i + ring.size() - 1) % ring.size()];
    sum += a.x * ring[i].y - ring[i].x * a.y;
  }
  return std::fabs(sum) / 2;
}

double RingLength(const Ring& ring) {
  double sum = 0;
  for (size_t i = 0; i < ring.size(); ++i)
    sum += Distance2D(ring[i], ring[(i + 1) % ring.size()]);
  return sum;
}

// Writes the rings (outline black, then blue, red, green) for a failed geometric case.
void WriteSvg(const std::string& name, const std::vector<Ring>& rings) {
  // Starts inside out, so the first point sets all four bounds.
  RealRect box{1e300, 1e300, -1e300, -1e300};
  for (const Ring& r : rings)
    for (const Point2D& p : r)
      ExtendRealRect(p, box);
  std::ofstream svg(uitest::TestOutputDir() + "/" + name + ".svg");
  double m = 20;
  // SVG counts y downwards, so y is negated here and in the points, and the view starts at -yMax.
  // The margin m keeps outer lines in view.
  svg << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='" << box.xMin - m << " " << -box.yMax - m
      << " " << box.xMax - box.xMin + 2 * m << " " << box.yMax - box.yMin + 2 * m << "'>\n";
  const char* colours[] = {"black", "blue", "red", "green"};
  for (size_t i = 0; i < rings.size(); ++i) {
    svg << "<polygon fill='none' stroke-width='0.5' stroke='" << colours[i % 4] << "' points='";
    for (const Point2D& p : rings[i])
      svg << p.x << "," << -p.y << " ";
    svg << "'/>\n";
  }
  svg << "</svg>\n";
}

TEST_F(EnvelopeTest, ARectangleWithOuterSeamGetsItsCutLineBoxesAreaAndLabel) {
  struct Case {
    uint8_t mirrorX, mirrorY;
  } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const Case& c : cases) {
    Panel2D* panel = Keep(NewPanel2D());
    // The expectations rely on this shape having an outer seam of 10 on its sides; the test does
    // not set one itself.
    MakeShapeCurves(panel, 2, 1000, 500);
    panel->origin = {100, 50};
    panel->mirrorX = c.mirrorX;
    panel->mirrorY = c.mirrorY;
    UpdatePanelEnvelopes(panel, 0);
    SCOPED_TRACE(testing::Message()
                 << "mirrorX " << int(c.mirrorX) << " mirrorY " << int(c.mirrorY));

    // Opposite corners take the same mapping as the panel, so the wanted box holds for all four
    // mirrorings.
    RealRect want = RealRectOfPoints(Sheet(panel, {-10, -10}), Sheet(panel, {1010, 510}));
    EXPECT_DOUBLE_EQ(want.xMin, panel->envelopeBox.xMin);
    EXPECT_DOUBLE_EQ(want.yMin, panel->envelopeBox.yMin);
    EXPECT_DOUBLE_EQ(want.xMax, panel->envelopeBox.xMax);
    EXPECT_DOUBLE_EQ(want.yMax, panel->envelopeBox.yMax);
    // The cut size is 1000 + 2 * 10 by 500 + 2 * 10. Mirroring must not turn the area negative.
    EXPECT_NEAR(1020.0 * 520.0, panel->area, 1e-6);
    // Four sides, each ending where the next begins, at the offset corners.
    Ring ring = RingOf(panel->envelopeList);
    ASSERT_EQ(4u, ring.size());
    // Begins at the end of the bottom side, because RingOf leaves out each curve's first point.
    const Point2D corners[] = {{1010, -10}, {1010, 510}, {-10, 510}, {-10, -10}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(Sheet(panel, corners[i]).x, ring[i].x, 1e-9);
      EXPECT_NEAR(Sheet(panel, corners[i]).y, ring[i].y, 1e-9);
    }
    // The gap lies outside whichever way the panel is mirrored.
    EXPECT_NEAR(want.xMin - 5, panel->box.xMin, 1e-9);
    EXPECT_NEAR(want.yMin - 5, panel->box.yMin, 1e-9);
    EXPECT_NEAR(want.xMax + 5, panel->box.xMax, 1e-9);
    EXPECT_NEAR(want.yMax + 5, panel->box.yMax, 1e-9);
    Point2D label = Sheet(panel, {500, 250});
    EXPECT_NEAR(label.x, panel->labelPoint.x, 1e-9);
    EXPECT_NEAR(label.y, panel->labelPoint.y, 1e-9);
    // Without inner seams there are no partner lines, and this panel gets no drawing list either.
    EXPECT_EQ(nullptr, panel->partnerList);
    EXPECT_EQ(nullptr, panel->seamList);
  }
}

TEST_F(EnvelopeTest, CompactionCornersAreBevelledHalfAGapFromTheEnvelopeCorner) {
  Panel2D* panel = Keep(NewPanel2D());
  MakeShapeCurves(panel, 2, 1000, 500);
  UpdatePanelEnvelopes(panel, 0);
  // The bottom side ends on its offset end, one bevel point and the right side's start.
  Ring bottom = PointsOf(panel->compactList);
  ASSERT_EQ(4u, bottom.size());
  Point2D corner{1010, -10};
  EXPECT_NEAR(1010, bottom[1].x, 1e-9);
  EXPECT_NEAR(-15, bottom[1].y, 1e-9);
  // The bevel point lies on the diagonal, 5 from the corner, at about (1013.54, -13.54). The next
  // check, equal steps in x and y, pins the direction.
  EXPECT_NEAR(5, Distance2D(corner, bottom[2]), 1e-9);
  EXPECT_NEAR(bottom[2].x - corner.x, corner.y - bottom[2].y, 1e-9);
  EXPECT_GT(bottom[2].x, corner.x);
  EXPECT_NEAR(1015, bottom[3].x, 1e-9);
  EXPECT_NEAR(-10, bottom[3].y, 1e-9);
}

TEST_F(EnvelopeTest, SeamsOfAMillimetreThousandthOrLessAreNotOffset) {
  struct Case {
    double seam, shift;
  } cases[] = {{0.001, 0}, {0.0011, 0.0011}, {10, 10}};
  for (const Case& c : cases) {
    Panel2D* panel = PolygonPanel({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, c.seam);
    UpdatePanelEnvelopes(panel, 0);
    // A seam of 0.001 must leave the bottom at 0, while 0.0011 must move it to -0.0011. The
    // tolerance is far below that difference, so the two cases cannot be confused.
    EXPECT_NEAR(-c.shift, panel->envelopeBox.yMin, 1e-12) << c.seam;
    EXPECT_NEAR(100 + c.shift, panel->envelopeBox.xMax, 1e-12) << c.seam;
  }
}

TEST_F(EnvelopeTest, AConcaveOutlineGetsMitredConvexAndTrimmedConcaveCorners) {
  // An L: five outside corners each add a seam square, the inside one takes one away.
  Panel2D* panel =
      PolygonPanel({{0, 0}, {400, 0}, {400, 100}, {100, 100}, {100, 300}, {0, 300}}, 10);
  UpdatePanelEnvelopes(panel, 0);
  // The L covers 400 * 100 + 100 * 200 = 60000 and its outline is 1400 long. Five corner squares
  // of 100 less one make 4 * 100, so the area is 74400.
  EXPECT_NEAR(60000 + 1400 * 10 + 4 * 100, panel->area, 1e-6);
  Ring ring = RingOf(panel->envelopeList);
  ASSERT_EQ(6u, ring.size());
  EXPECT_NEAR(110, ring[2].x, 1e-9); // the inside corner moves out along both sides
  EXPECT_NEAR(110, ring[2].y, 1e-9);
}

// The envelope keeps the seam's distance from the outline however the panel is curved,
// turned or mirrored, and the compaction envelope keeps half the gap from the envelope.
TEST_F(EnvelopeTest, OffsetEnvelopesStayAtTheSeamDistance) {
  const double seam = 12;
  auto rectangle = [&] { return PolygonPanel({{0, 0}, {400, 0}, {400, 200}, {0, 200}}, seam); };
  auto circle = [&] {
    Panel2D* p = Keep(testsupport::CirclePanel(300));
    for (Curve* c = p->firstCurve; c; c = c->next)
      c->setOuterSeam(seam);
    return p;
  };
  auto bulged = [&] {
    Panel2D* p = Keep(NewPanel2D());
    Curve* sides[4] = {
        NewStraightLineCurve({0, 0}, {400, 0}), NewStraightLineCurve({400, 0}, {400, 200}),
        NewBulgeCurve({400, 200}, {0, 200}, -0.15), NewStraightLineCurve({0, 200}, {0, 0})};
    // At this point the curve is a list of its own, so its pointer doubles as the list head. It is
    // converted before linking, and sides[2] is then used as the spline.
    Curve* head = sides[2];
    LineCurveToSplineCurve(head, sides[2], 0);
    FitSpline(sides[2]->spline);
    p->firstCurve = sides[0];
    for (int i = 0; i < 4; ++i) {
      sides[i]->setOuterSeam(seam);
      if (i > 0) InsertCurveAfter(sides[i], sides[i - 1]);
    }
    return p;
  };
  struct Shape {
    const char* name;
    std::function<Panel2D*()> make;
  } shapes[] = {{"rectangle", rectangle}, {"circle", circle}, {"bulged", bulged}};
  // The placements cover the plain position, a turn with a shift, and both mirrorings, one of them
  // combined with a negative turn.
  struct Placement {
    Point2D origin;
    double rotation;
    uint8_t mirrorX, mirrorY;
  } placements[] = {
      {{0, 0}, 0, 0, 0}, {{500, 300}, 30, 0, 0}, {{100, 100}, 0, 1, 0}, {{50, 700}, -75, 0, 1}};
  int index = 0;
  for (const Shape& shape : shapes) {
    for (const Placement& at : placements) {
      Panel2D* panel = shape.make();
      panel->origin = at.origin;
      panel->rotation = at.rotation;
      panel->mirrorX = at.mirrorX;
      panel->mirrorY = at.mirrorY;
      UpdatePanelEnvelopes(panel, 0);
      Ring outline = OutlineRing(panel);
      Ring envelope = RingOf(panel->envelopeList);
      Ring compaction = RingOf(panel->compactList);
      // Results are gathered in one flag so that a failing case writes a single drawing with all
      // three rings.
      bool ok = true;
      // This is a lower bound because mitred corners lie further out: at a right angle 12 *
      // sqrt(2), about 16.97. The reverse check from the outline points has to hit the seam
      // exactly.
      for (const Point2D& p : envelope)
        ok = ok && DistanceToRing(p, outline) >= seam - 1e-6;
      for (const Point2D& p : outline)
        ok = ok && std::fabs(DistanceToRing(p, envelope) - seam) < 1e-6;
      // Outward, not inward: the seam strip adds at least its length times its width.
      ok = ok && panel->area > RingArea(outline) + seam * RingLength(outline) * 0.99;
      for (const Point2D& p : compaction)
        ok = ok && DistanceToRing(p, envelope) >= 5 - 1e-6;
      // The same outward test for the compaction line, with half the gap as the strip's width and
      // one percent of slack.
      ok = ok && RingArea(compaction) > panel->area + 5 * RingLength(envelope) * 0.99;
      if (!ok) {
        std::string name = std::string("envelope-") + shape.name + "-" + std::to_string(index);
        WriteSvg(name, {outline, envelope, compaction});
        ADD_FAILURE() << shape.name << " placement " << index << ": see " << name << ".svg";
      }
      ++index;
    }
    // Restarts the count, so the number in a file name is the placement within its shape.
    index = 0;
  }
}

TEST_F(EnvelopeTest, InnerSeamLinesAreTrimmedAtTheirPartners) {
  // Every side with an inner seam: the lines meet each other at the inset corners.
  Panel2D* all = PolygonPanel({{0, 0}, {1000, 0}, {1000, 500}, {0, 500}}, 0, 20);
  UpdatePanelEnvelopes(all, 0);
  // Listed from the start of the bottom side, so line i runs from inset[i] to inset[(i + 1) % 4].
  const Point2D inset[] = {{20, 20}, {980, 20}, {980, 480}, {20, 480}};
  int i = 0;
  for (Curve* c = all->partnerList; c; c = c->next, ++i) {
    // Stops before a surplus line would read past the four inset corners; the check after the loop
    // catches too few.
    ASSERT_LT(i, 4);
    EXPECT_EQ(0, c->isOutline);
    EXPECT_NEAR(inset[i].x, c->startPoint.x, 1e-9);
    EXPECT_NEAR(inset[i].y, c->startPoint.y, 1e-9);
    EXPECT_NEAR(inset[(i + 1) % 4].x, c->endPoint.x, 1e-9);
    EXPECT_NEAR(inset[(i + 1) % 4].y, c->endPoint.y, 1e-9);
    // Kept in chord-local form, like the panel's own curves.
    Ring local = PointsOf(c);
    EXPECT_DOUBLE_EQ(0, local.front().x);
    EXPECT_DOUBLE_EQ(1, local.back().x);
  }
  EXPECT_EQ(4, i);

  // Only the bottom has one: it runs to the slanted outline side, not past it.
  Panel2D* one = PolygonPanel({{0, 0}, {1000, 0}, {800, 500}, {0, 500}}, 0);
  // The right side falls back 200 over a height of 500, so at y = 20 the line must stop at 1000 -
  // 200 * 20 / 500 = 992.
  one->firstCurve->setInnerSeam(20);
  UpdatePanelEnvelopes(one, 0);
  ASSERT_NE(nullptr, one->partnerList);
  EXPECT_EQ(nullptr, one->partnerList->next);
  EXPECT_NEAR(0, one->partnerList->startPoint.x, 1e-9);
  EXPECT_NEAR(20, one->partnerList->startPoint.y, 1e-9);
  EXPECT_NEAR(992, one->partnerList->endPoint.x, 1e-9);
  EXPECT_NEAR(20, one->partnerList->endPoint.y, 1e-9);

  // The shape editor's mode gives every outline curve a line.
  calcEnvelope(one, 1, false);
  int lines = 0;
  for (Curve* c = one->partnerList; c; c = c->next)
    ++lines;
  // The bottom's line from the previous run is not counted again, so the list is rebuilt and not
  // added to.
  EXPECT_EQ(4, lines);
}

TEST_F(EnvelopeTest, ABluePanelIsEnvelopedByTheHullOfItsDrawingAndBandedByTheGap) {
  Panel2D* panel = Keep(NewPanel2D());
  panel->panelKind = BluePanel;
  panel->origin = {1000, 0};
  Curve* a = NewStraightLineCurve({0, 0}, {100, 0});
  Curve* b = NewStraightLineCurve({0, 50}, {100, 60});
  panel->firstCurve = a;
  InsertCurveAfter(b, a);
  UpdatePanelEnvelopes(panel, 0);

  // The hull is a trapezoid 100 wide with heights 50 and 60, so its area is 5500.
  EXPECT_NEAR(100 * (50 + 60) / 2.0, panel->area, 1e-9);
  EXPECT_NEAR(1050, panel->labelPoint.x, 1e-9);
  // The label matches the mean of the four hull corners, (0 + 0 + 60 + 50) / 4 = 27.5. The centre
  // of area would lie slightly further right, where the trapezoid is taller.
  EXPECT_NEAR(27.5, panel->labelPoint.y, 1e-9);
  EXPECT_DOUBLE_EQ(1000, panel->box.xMin);
  // Unlike the rectangle's box above, this one is not widened by half the gap.
  EXPECT_DOUBLE_EQ(60, panel->box.yMax);
  // The drawing list is the drawing; each drawn line gets a closed band half a gap wide,
  // lengthened at both ends.
  ASSERT_NE(nullptr, panel->seamList);
  EXPECT_EQ(2u, PointsOf(panel->seamList).size());
  Curve* near = panel->compactList;
  ASSERT_NE(nullptr, near);
  ASSERT_NE(nullptr, near->next);
  Ring side = PointsOf(near), far = PointsOf(near->next);
  // The band is lengthened by 0.41 * 5 = 2.05, so it reaches from 997.95 to 1102.05.
  const double e = 0.41 * 5;
  // One line goes down the left end and along the bottom, the other along the top and down the
  // right end. They share their first and last points, which closes the band.
  Ring wantSide{{1000 - e, 5}, {1000 - e, -5}, {1100 + e, -5}};
  Ring wantFar{{1000 - e, 5}, {1100 + e, 5}, {1100 + e, -5}};
  ASSERT_EQ(3u, side.size());
  ASSERT_EQ(3u, far.size());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(wantSide[i].x, side[i].x, 1e-9);
    EXPECT_NEAR(wantSide[i].y, side[i].y, 1e-9);
    EXPECT_NEAR(wantFar[i].x, far[i].x, 1e-9);
    EXPECT_NEAR(wantFar[i].y, far[i].y, 1e-9);
  }
  // The curve boxes the overlap tests filter by take in the band.
  EXPECT_DOUBLE_EQ(-5, near->box.yMin);
  EXPECT_DOUBLE_EQ(5, near->next->box.yMax);
}

TEST_F(EnvelopeTest, ABluePanelCircleBecomesAPolygonBySizeAndTheHullKeepsItsArea) {
  PanelGap.set(0);
  Panel2D* panel = Keep(NewPanel2D());
  panel->panelKind = BluePanel;
  panel->firstCurve = newCurvePtr(CircleCurveType, 0, 0, 1, 0, 0, 0, 0, nullptr);
  panel->firstCurve->startPoint = {100, 100};
  panel->firstCurve->setRadius(30);
  UpdatePanelEnvelopes(panel, 0);
  // Without a gap the drawing stays unbanded and there is no drawing list.
  EXPECT_EQ(nullptr, panel->seamList);
  ASSERT_NE(nullptr, panel->compactList);
  // A radius of 30 gives 25 sides, and the first point is repeated to close the polygon.
  EXPECT_EQ(26u, PointsOf(panel->compactList).size());
  // Area of the regular 25-sided polygon, about 2797.8, against 2827.4 for the true circle.
  EXPECT_NEAR(0.5 * 25 * 900 * std::sin(2 * std::numbers::pi / 25), panel->area, 1e-9);
  EXPECT_NEAR(130, panel->labelPoint.x, 1e-9);
  EXPECT_NEAR(100, panel->labelPoint.y, 1e-9);
}

TEST(LineCurveOffset, ShortSegmentsFollowAndStraightRunsStayStraight) {
  Curve* c = newCurvePtr(LineCurveType, 0, 0, 1, 5, 0, 0, 0, nullptr);
  for (Point2D p : Ring{{0, 0}, {100, 0}, {100.05, 0}, {200, 0}, {200, 100}})
    AddPtToLineCurve(c->line, p, true);
  // The offset goes to the right of the direction of travel. The 0.05 mm segment must follow its
  // neighbours without a kink, and the corner at (200, 0) is mitred to (205, -5).
  OffsetLineCurve(c, 5);
  Ring want{{0, -5}, {100, -5}, {100.05, -5}, {205, -5}, {205, 100}};
  Ring got = PointsOf(c);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(want[i].x, got[i].x, 1e-9) << i;
    EXPECT_NEAR(want[i].y, got[i].y, 1e-9) << i;
  }
  KillCurvePtr(c);
}

// The points stay as given, with no chord-local conversion, so PointsOf returns them directly. The
// caller frees the curve.
Curve* Line(const Ring& pts) {
  Curve* c =
      newCurvePtr(LineCurveType, 0, 0, 1, static_cast<int32_t>(pts.size()), 0, 0, 0, nullptr);
  for (Point2D p : pts)
    AddPtToLineCurve(c->line, p, true);
  return c;
}

TEST(LineCurveTrim, CurvesAreCutOrExtendedToWhereTheyFirstMeet) {
  struct Case {
    const char* name;
    Ring a, b;
    bool meets;
    Ring wantA, wantB;
  } cases[] = {
      // Both ends extended to the corner.
      {"extended",
       {{0, 0}, {90, 0}},
       {{100, 10}, {100, 90}},
       true,
       {{0, 0}, {100, 0}},
       {{100, 0}, {100, 90}}},
      // a's tail of points under a millimetre apart goes with the part cut off.
      {"tail",
       {{0, 0}, {60, 0}, {99.5, 0.3}, {100, 0}},
       {{80, -10}, {80, 10}},
       true,
       {{0, 0}, {60, 0}, {80, 0}, {80, 0}},
       {{80, 0}, {80, 10}}},
      // Only the end segments may meet on their extensions.
      {"earlier segment",
       {{0, 0}, {100, 0}, {100, 50}},
       {{150, -10}, {150, 10}},
       false,
       {{0, 0}, {100, 0}, {100, 50}},
       {{150, -10}, {150, 10}}},
      {"parallel",
       {{0, 0}, {100, 0}},
       {{0, 10}, {100, 10}},
       false,
       {{0, 0}, {100, 0}},
       {{0, 10}, {100, 10}}},
  };
  for (const Case& c : cases) {
    Curve* a = Line(c.a);
    Curve* b = Line(c.b);
    // The first curve keeps its start and the second its end. In the tail case the meeting at y =
    // 0 shows that the cut runs straight to (100, 0); through (99.5, 0.3) it would lie near y =
    // 0.15. In the earlier segment case the first stretch would reach x = 150 if extended, but the
    // last one is parallel to the other curve.
    EXPECT_EQ(c.meets, TrimCurvesAtIntersection(a, b, true, true)) << c.name;
    Ring ga = PointsOf(a), gb = PointsOf(b);
    // Trimming keeps the number of points: in the tail case the last two points both end up at
    // (80, 0). Curves that do not meet must come back unchanged.
    ASSERT_EQ(c.wantA.size(), ga.size()) << c.name;
    ASSERT_EQ(c.wantB.size(), gb.size()) << c.name;
    for (size_t i = 0; i < ga.size(); ++i) {
      EXPECT_NEAR(c.wantA[i].x, ga[i].x, 1e-9) << c.name << " a " << i;
      EXPECT_NEAR(c.wantA[i].y, ga[i].y, 1e-9) << c.name << " a " << i;
    }
    for (size_t i = 0; i < gb.size(); ++i) {
      EXPECT_NEAR(c.wantB[i].x, gb[i].x, 1e-9) << c.name << " b " << i;
      EXPECT_NEAR(c.wantB[i].y, gb[i].y, 1e-9) << c.name << " b " << i;
    }
    KillCurvePtr(a);
    KillCurvePtr(b);
  }
  // Missing curves count as not meeting.
  EXPECT_FALSE(TrimCurvesAtIntersection(nullptr, nullptr, true, true));
}

bool SegmentsCross(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d) {
  double t1, t2;
  return IntersectLines2D(a, b, c, d, 0, 0, t1, t2);
}

// A closed array as AddSeamToArray leaves it (first point repeated) crosses itself nowhere.
bool IsSimple(const Ring& closed) {
  size_t n = closed.size() - 1;
  // Starting at i + 2 leaves out the next edge, which shares a point with this one. The first and
  // last edges share the closing point and are skipped for the same reason. The array must not be
  // empty, or n would wrap round.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j)
      if (!(i == 0 && j == n - 1) &&
          SegmentsCross(closed[i], closed[i + 1], closed[j], closed[j + 1]))
        return false;
  return true;
}

TEST(SeamArray, OffsetPolygonsCloseOnTheirFirstPoint) {
  struct Case {
    const char* name;
    Ring points;
    double width;
    size_t count;
  } cases[] = {
      {"square outward", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 10, 5},
      {"triangle inward", {{0, 0}, {0, 100}, {100, 0}}, 5, 4},
      {"triangle inward by a negative width", {{0, 0}, {100, 0}, {0, 100}}, -5, 4},
  };
  for (const Case& c : cases) {
    // The call overwrites both the points and the count, and the original corners are still needed
    // to measure the distance.
    Ring pts = c.points;
    int32_t count = static_cast<int32_t>(pts.size());
    AddSeamToArray(1000, false, false, count, pts, c.width, 100, 0);
    // One point per corner plus the repeated first. The square runs counter-clockwise, where a
    // positive width goes outward; the first triangle runs clockwise, so the same sign goes
    // inward.
    ASSERT_EQ(c.count, static_cast<size_t>(count)) << c.name;
    EXPECT_DOUBLE_EQ(pts.front().x, pts[count - 1].x) << c.name;
    EXPECT_DOUBLE_EQ(pts.front().y, pts[count - 1].y) << c.name;
    for (int32_t i = 0; i + 1 < count; ++i)
      EXPECT_GE(DistanceToRing(pts[i], c.points), std::fabs(c.width) - 1e-9) << c.name << i;
  }
  // Outward, the square's corners are mitred, each once.
  Ring square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  int32_t four = 4;
  AddSeamToArray(1000, false, false, four, square, 10, 100, 0);
  ASSERT_EQ(5, four);
  int corners = 0;
  // Four hits alone could hide a doubled corner, but only four points are looked at and the
  // corners lie far apart, so each must occur once.
  for (Point2D corner : Ring{{-10, -10}, {110, -10}, {110, 110}, {-10, 110}})
    for (int i = 0; i < 4; ++i)
      if (Distance2D(corner, square[i]) < 1e-9) ++corners;
  EXPECT_EQ(4, corners);
  // Nothing to offset: the count drops to 0 and the points stay.
  Ring two{{0, 0}, {10, 0}};
  int32_t count = 2;
  AddSeamToArray(100, false, false, count, two, 5, 0, 0);
  EXPECT_EQ(0, count);
  EXPECT_EQ(2u, two.size());
}

TEST(SeamArray, AVerySharpCornerIsCutSquareAtTheWidth) {
  // Clockwise, so a mirrored offset goes outward.
  Ring pts{{0, 20}, {200, 10}, {0, 0}};
  int32_t count = 3;
  // A full mitre here would reach 5 * sqrt(200^2 + 10^2) / 10, about 100 beyond the tip, to x near
  // 300. The square cut holds it at 205.
  AddSeamToArray(1000, false, true, count, pts, 5, 20, 0);
  // The tip at (200, 10) points along +x: two cut points 5 mm beyond it.
  int cut = 0;
  for (int32_t i = 0; i + 1 < count; ++i)
    if (pts[i].x > 200) {
      ++cut;
      EXPECT_NEAR(205, pts[i].x, 1e-9);
    }
  EXPECT_EQ(2, cut);
}

TEST(SeamArray, LoopsAreRemovedAndTheBandClipIsKept) {
  // A slot narrower than twice the width folds the offset over itself.
  Ring slot{{0, 0}, {100, 0}, {100, 100}, {55, 100}, {55, 20}, {45, 20}, {45, 100}, {0, 100}};
  Ring pts = slot;
  int32_t count = static_cast<int32_t>(pts.size());
  AddSeamToArray(1000, false, false, count, pts, 10, 100, 0);
  ASSERT_GT(count, 3);
  // The array may be longer than the count, and IsSimple goes by the size, so the surplus has to
  // go first.
  pts.resize(count);
  if (!IsSimple(pts)) {
    WriteSvg("seam-slot", {slot, pts});
    ADD_FAILURE() << "the offset crosses itself: see seam-slot.svg";
  }

  // A diamond's mitred top and bottom reach past the band and are cut along it.
  Ring diamond{{0, 50}, {50, 0}, {100, 50}, {50, 100}};
  pts = diamond;
  count = 4;
  // The mitred tips would lie at 100 + 10 * sqrt(2), about 114.14, and at -14.14. Cutting them at
  // 110 and -10 leaves two points on either bound, hence the four counted below.
  AddSeamToArray(1000, true, false, count, pts, 10, 100, 0);
  int onBound = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    EXPECT_GE(pts[i].y, -10 - 1e-9);
    EXPECT_LE(pts[i].y, 110 + 1e-9);
    if (std::fabs(pts[i].y + 10) < 1e-9 || std::fabs(pts[i].y - 110) < 1e-9) ++onBound;
  }
  EXPECT_EQ(4, onBound);
}

TEST(SeamArray, ANegativeWidthIsReportedInDiagnosticsAndStillOffsetsInward) {
  SetDebugOn(true);
  // Sets the answer in advance, so that the message shown by the call does not wait for a user.
  uitest::AnswerCancel();
  Ring pts{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  int32_t count = 4;
  AddSeamToArray(1000, false, false, count, pts, -0.1, 100, 0);
  // Switched off before the assertions, since a failing one leaves the test and no fixture resets
  // the switch here.
  SetDebugOn(false);
  ASSERT_EQ(1u, uitest::ShownMessages().size());
  EXPECT_EQ("width in AddSeamToArray", uitest::ShownMessages()[0]);
  ASSERT_EQ(5, count);
  for (int i = 0; i < 4; ++i) {
    // Inset by 0.1, the coordinates are 0.1 and 99.9, both 49.9 from the middle, so one check
    // covers either side.
    EXPECT_NEAR(50, std::fabs(pts[i].x - 50) + 0.1, 1e-9) << i;
    EXPECT_NEAR(50, std::fabs(pts[i].y - 50) + 0.1, 1e-9) << i;
  }
}

TEST_F(EnvelopeTest, TheEnvelopeArrayDropsRepeatsAndCanBeReversed) {
  Panel2D* panel = Keep(testsupport::CirclePanel(200));
  for (Curve* c = panel->firstCurve; c; c = c->next)
    c->setOuterSeam(10);
  UpdatePanelEnvelopes(panel, 0);
  int32_t capacity = 0, count = 0;
  double yMax, yMin;
  Ring pts;
  GetEnvelopeCurveOfNonZeroLengths(panel, false, capacity, yMax, yMin, count, pts);
  int32_t total = 0;
  for (Curve* c = panel->envelopeList; c; c = c->next)
    total += c->line.count;
  // The capacity follows from the points of the envelope curves, repeats included, and so exceeds
  // the count returned.
  EXPECT_EQ(2 * total + 10, capacity);
  ASSERT_GT(count, 40);
  for (int32_t i = 0; i < count; ++i) {
    const Point2D& a = pts[i];
    const Point2D& b = pts[(i + 1) % count];
    // Wrapping round to the first point also shows that the array does not repeat it at the end.
    EXPECT_TRUE(std::fabs(a.x - b.x) > 0.1 || std::fabs(a.y - b.y) > 0.1) << i;
  }
  double top = -1e300, bottom = 1e300;
  for (int32_t i = 0; i < count; ++i) {
    top = std::max(top, pts[i].y);
    bottom = std::min(bottom, pts[i].y);
  }
  // Compared exactly: the bounds must be coordinates of the returned points, not those of the
  // ideal circle.
  EXPECT_EQ(top, yMax);
  EXPECT_EQ(bottom, yMin);
  EXPECT_GT(yMax, 209.9);
  Ring reversed;
  GetEnvelopeCurveOfNonZeroLengths(panel, true, capacity, yMax, yMin, count, reversed);
  ASSERT_EQ(pts.size(), reversed.size());
  EXPECT_DOUBLE_EQ(pts.front().x, reversed.back().x);
  EXPECT_DOUBLE_EQ(pts.back().y, reversed.front().y);
}

// An edge the envelope did not trim back at a corner runs past the next edge's start; the
// array keeps its end, so the outline packed is not smaller than the envelope drawn.
TEST_F(EnvelopeTest, TheEnvelopeArrayKeepsTheEndOfAnEdgeRunningPastACorner) {
  Panel2D* panel = PolygonPanel({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, 0);
  // Drops any computed envelope so that the hand-made edges below can take its place.
  KillCurveList(panel->envelopeList);
  // In the second set the right side runs on to y = 60, while the top still starts at y = 50.
  const std::vector<Ring> edges[] = {
      {{{0, 0}, {100, 0}}, {{100, 0}, {100, 50}}, {{100, 50}, {0, 50}}, {{0, 50}, {0, 0}}},
      {{{0, 0}, {100, 0}}, {{100, 0}, {100, 60}}, {{100, 50}, {0, 50}}, {{0, 50}, {0, 0}}},
  };
  // Where edges meet, the shared corner appears once, so eight end points become four. The overrun
  // adds (100, 60) ahead of the next edge's start.
  const Ring expected[] = {{{0, 0}, {100, 0}, {100, 50}, {0, 50}},
                           {{0, 0}, {100, 0}, {100, 60}, {100, 50}, {0, 50}}};
  for (int k = 0; k < 2; ++k) {
    Curve* last = nullptr;
    for (const Ring& e : edges[k]) {
      Curve* c = Line(e);
      if (last)
        InsertCurveAfter(c, last);
      else
        panel->envelopeList = c;
      last = c;
    }
    int32_t capacity = 0, count = 0;
    double yMax, yMin;
    Ring pts;
    GetEnvelopeCurveOfNonZeroLengths(panel, false, capacity, yMax, yMin, count, pts);
    ASSERT_EQ(expected[k].size(), pts.size()) << k;
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_EQ(expected[k][i].x, pts[i].x) << k << " " << i;
      EXPECT_EQ(expected[k][i].y, pts[i].y) << k << " " << i;
    }
    EXPECT_EQ(k == 0 ? 50 : 60, yMax) << k;
    // Empties the list for the next set of edges; after the last round it leaves nothing behind
    // for TearDown.
    KillCurveList(panel->envelopeList);
  }
}

TEST(NickPoints, ThinningWeighsSegmentsByLengthOrByTurning) {
  // The point at 0.5 is dropped for lying too close to the start. The one at 30.4 is only 0.4 from
  // its predecessor, so it replaces (30, 20) and the end of the curve is kept.
  Curve* c = Line({{0, 0}, {0.5, 0}, {10, 0}, {20, 10}, {20, 20}, {30, 20}, {30.4, 20}});
  struct Case {
    double balance;
  } cases[] = {{1}, {0}, {0.5}};
  const double pi = std::numbers::pi;
  // Kept: every point over a millimetre on; the short last stretch moves the last kept point.
  const Ring kept{{0, 0}, {10, 0}, {20, 10}, {20, 20}, {30.4, 20}};
  const double lengths[] = {10, std::sqrt(200.0), 10, 10.4};
  // Turning 45, 45 and 90 degrees, each segment taking the mean of its ends.
  const double angles[] = {pi / 4, pi / 4, 3 * pi / 8, pi / 2};
  // A sums the four segment values, (2 + 2 + 3 + 4) / 8 of pi, not the turning at the three
  // corners, which would be pi.
  double L = 30.4 + std::sqrt(200.0), A = 11 * pi / 8;
  for (const Case& k : cases) {
    int32_t count;
    Ring pts;
    double length, weight, angle;
    std::vector<double> weights;
    ASSERT_TRUE(ThinCurvePoints(c, count, pts, length, weight, angle, weights, k.balance));
    ASSERT_EQ(5, count);
    for (int i = 0; i < 5; ++i) {
      EXPECT_DOUBLE_EQ(kept[i].x, pts[i].x);
      EXPECT_DOUBLE_EQ(kept[i].y, pts[i].y);
    }
    EXPECT_NEAR(L, length, 1e-9);
    EXPECT_NEAR(A, angle, 1e-9);
    ASSERT_EQ(4u, weights.size());
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
      // Lengths are scaled by the angle total and angles by the length total, so both parts add up
      // to L * A, about 192.4. The balance shifts weight between segments but leaves the sum
      // alone.
      EXPECT_NEAR(k.balance * A * lengths[i] + (1 - k.balance) * L * angles[i], weights[i], 1e-9);
      sum += weights[i];
    }
    EXPECT_NEAR(sum, weight, 1e-9);
  }
  int32_t count;
  Ring pts;
  double length, weight, angle;
  std::vector<double> weights;
  EXPECT_FALSE(ThinCurvePoints(nullptr, count, pts, length, weight, angle, weights, 1));
  KillCurvePtr(c);
}

TEST_F(EnvelopeTest, TheBasisTableIsBuiltOncePerOrderAndSampleCount) {
  CalcBSplineBasis(5, 100);
  ASSERT_NE(nullptr, BSplineBasis);
  // A request for 100 samples is cut to 63.
  EXPECT_EQ(63, BSplineBasis->samples);
  EXPECT_EQ(63 * 16000 + 12, BSplineBasis->blockSize);
  const BSplineBasisTable* first = BSplineBasis;
  CalcBSplineBasis(5, 63);
  // Asking for 63 outright finds the table already there; the unchanged pointer shows that it was
  // not rebuilt.
  EXPECT_EQ(first, BSplineBasis);
  // Rows run from 0 to 61 and hold the inner samples: row r stands for (r + 1) / 63, from 1/63 to
  // 62/63. The ends 0 and 1 have no row, so index 62 gives null.
  EXPECT_EQ(nullptr, BSplineBasisRow(62));
  for (int32_t r = 0; r < 62; ++r) {
    const double* row = BSplineBasisRow(r);
    ASSERT_NE(nullptr, row);
    double want[BasisRowLength] = {};
    GetBasis(5, (r + 1) / 63.0, want);
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_DOUBLE_EQ(want[i], row[i]);
      sum += row[i];
    }
    // The basis functions of one order add up to 1 at any parameter, which checks the row
    // independently of GetBasis.
    EXPECT_NEAR(1, sum, 1e-12);
  }
  // A different order or sample count replaces the table, so the pointer kept in first must not be
  // used after this.
  CalcBSplineBasis(7, 10);
  EXPECT_EQ(7, BSplineBasis->order);
  EXPECT_EQ(10, BSplineBasis->samples);
  FreeBSplineBasis();
  EXPECT_EQ(nullptr, BSplineBasis);
  // Once the table is freed, asking for a row gives null and not a stale address.
  EXPECT_EQ(nullptr, BSplineBasisRow(0));
}

} // namespace
