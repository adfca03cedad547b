#include <gtest/gtest.h>

#include <cmath>

#include "design/pattern/PatternFill.h"
#include "design/tests/PatternTestSupport.h"

using namespace patterntest;

namespace {

class PatternFill : public PatternTest {
protected:
  // A leaf region with its corners keyed 11 (corner 1) to 14 (corner 4) and a record.
  PatternRegion* Region(const std::vector<Corner>& pts, uint8_t mode, double number, double ratio) {
    PatternRegion* r = NewRegion(0);
    AppendRegion(r);
    r->boundary = MakeBoundary(pts);
    AddPattern(r);
    PatternRec* rec = r->pattern;
    for (int c = 0; c < 4; ++c)
      rec->corners[c] = 11 + c;
    rec->fillMode = mode;
    rec->number = number;
    rec->ratio = ratio;
    return r;
  }
  // Corner 1 at the origin, the start side up the y axis, side A (corner 2 to 4) along the
  // top 1,000 mm and side B (back from corner 1 to 3) along the bottom 800 mm.
  PatternRegion* Trapezoid(uint8_t mode, double number, double ratio, int16_t topCode = 0) {
    return Region({{{0, 0}, 11}, {{0, 100}, 12, topCode}, {{1000, 100}, 14}, {{800, 0}, 13}}, mode,
                  number, ratio);
  }
  static void ExpectCorners(const PatternRec* rec) {
    for (const PatternBoundary* p = rec->pieces; p; p = p->next)
      for (int32_t key = -1; key >= -4; --key) {
        int index = 0;
        EXPECT_TRUE(FindKeyPoint(p, key, index)) << key;
      }
  }
  // The x of each piece's end cut on the top (y = 100) and the bottom (y = 0).
  static std::vector<Point2D> EndCuts(const PatternRec* rec) {
    std::vector<Point2D> out;
    for (const PatternBoundary* p = rec->pieces; p && p->next; p = p->next) {
      int b = 0, a = 0;
      FindKeyPoint(p, -3, b);
      FindKeyPoint(p, -4, a);
      out.push_back({p->at(a).p.x, p->at(b).p.x});
    }
    return out;
  }
};

} // namespace

TEST_F(PatternFill, EdgeDivisionGradesTheCutsAlongBothSides) {
  struct Case {
    const char* what;
    double number, ratio;
    int pieces;
    std::vector<Point2D> cuts; // top x, bottom x
  };
  const Case cases[] = {
      {"five equal panels", 5, 1, 5, {{200, 160}, {400, 320}, {600, 480}, {800, 640}}},
      {"a partial sixth panel",
       5.5,
       1,
       6,
       {{1000 / 5.5, 800 / 5.5},
        {2000 / 5.5, 1600 / 5.5},
        {3000 / 5.5, 2400 / 5.5},
        {4000 / 5.5, 3200 / 5.5},
        {5000 / 5.5, 4000 / 5.5}}},
      {"one panel", 1, 1, 1, {}},
      {"widths 2L/9, 3L/9, 4L/9", 3, 2, 3, {{2000 / 9.0, 1600 / 9.0}, {5000 / 9.0, 4000 / 9.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PatternRegion* r = Trapezoid(FillEdgeDivision, c.number, c.ratio);
    FillRegion(r);
    EXPECT_EQ(c.pieces, PieceCount(r->pattern));
    EXPECT_DOUBLE_EQ(1000, r->pattern->longestEdge);
    const std::vector<Point2D> cuts = EndCuts(r->pattern);
    ASSERT_EQ(c.cuts.size(), cuts.size());
    for (size_t k = 0; k < cuts.size(); ++k) {
      EXPECT_NEAR(c.cuts[k].x, cuts[k].x, 1e-6) << k;
      EXPECT_NEAR(c.cuts[k].y, cuts[k].y, 1e-6) << k;
    }
    ExpectCorners(r->pattern);
    ExpectPartition(r->boundary, r->pattern->pieces);
    // The region's own boundary is left as it was.
    EXPECT_EQ(4, r->boundary->count);
    EXPECT_EQ(11, r->boundary->at(1).key);
    Reset();
  }
  EXPECT_DOUBLE_EQ(2 / (5.5 * 2 * 4.5), FirstWidthFactor(1, 5.5));
  EXPECT_DOUBLE_EQ(1, FirstWidthFactor(1, 1));
}

TEST_F(PatternFill, ACountThatIsNoNumberOfPanelsLeavesOnePiece) {
  // As a damaged pattern file may give them: no cut is made, the region stays whole.
  for (double number : {-1.7e38, std::nan(""), 0.5}) {
    SCOPED_TRACE(number);
    PatternRegion* r = Trapezoid(FillEdgeDivision, number, 1);
    FillRegion(r);
    EXPECT_EQ(1, PieceCount(r->pattern));
    Reset();
  }
  // A count far past the dialog's makes no more panels than the dialog allows.
  PatternRegion* r = Trapezoid(FillEdgeDivision, 1e30, 1);
  FillRegion(r);
  EXPECT_LE(PieceCount(r->pattern), 100);
}

TEST_F(PatternFill, ATriangleSharesItsApex) {
  // Corners 2 and 4 are one point: every cut starts at it.
  PatternRegion* r =
      Region({{{0, 0}, 11}, {{0, 600}, 12}, {{1000, 0}, 13}}, FillEdgeDivision, 4, 1);
  r->pattern->corners[3] = 12;
  FillRegion(r);
  ASSERT_EQ(4, PieceCount(r->pattern));
  for (const PatternBoundary* p = r->pattern->pieces; p; p = p->next) {
    int a = 0;
    ASSERT_TRUE(FindKeyPoint(p, -2, a));
    EXPECT_NEAR(0, p->at(a).p.x, 1e-9);
    EXPECT_NEAR(600, p->at(a).p.y, 1e-9);
  }
  ExpectCorners(r->pattern);
  ExpectPartition(r->boundary, r->pattern->pieces);
}

TEST_F(PatternFill, FabricWidthsAdvanceByTheWidthLessTheSeam) {
  // A 3,000 mm long rectangle cut across from its left end.
  auto rectangle = [&] {
    return Region({{{0, 0}, 11}, {{0, 500}, 12}, {{3000, 500}, 14}, {{3000, 0}, 13}},
                  FillFabricWidth, 5, 1);
  };
  PatternRegion* r = rectangle();
  FillRegion(r);
  const std::vector<Point2D> cuts = EndCuts(r->pattern);
  ASSERT_EQ(3u, cuts.size());
  const double expect[] = {914, 914 + 894, 914 + 2 * 894};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(expect[k], cuts[k].x, 1e-6);
    EXPECT_NEAR(expect[k], cuts[k].y, 1e-6);
  }
  EXPECT_EQ(4, PieceCount(r->pattern));
  ExpectCorners(r->pattern);
  ExpectPartition(r->boundary, r->pattern->pieces);
  Reset();
  // A fabric no wider than the seam would never move on: the region stays one piece.
  r = rectangle();
  r->pattern->fabricWidth = 20.5;
  FillRegion(r);
  EXPECT_EQ(1, PieceCount(r->pattern));
}

TEST_F(PatternFill, AngleDivisionFansTowardsTheEndSide) {
  PatternRegion* r = Region({{{0, 0}, 11}, {{0, 100}, 12}, {{800, 600}, 14}, {{1000, -500}, 13}},
                            FillAngleDivision, 5, 1);
  FillRegion(r);
  EXPECT_EQ(5, PieceCount(r->pattern));
  EXPECT_NEAR(std::atan2(1100, 200) - M_PI / 2, -r->pattern->angle, 1e-9);
  ExpectCorners(r->pattern);
  ExpectPartition(r->boundary, r->pattern->pieces);
}

TEST_F(PatternFill, SeamsOnAnInterfaceAreMarkedThere) {
  // The top side lies on interface 8, held by a region of its own.
  PatternRegion* holder = NewRegion(0);
  AppendRegion(holder);
  holder->interfaceLine = NewInterfaceLine(0, 8);
  AddInterfacePoint(holder->interfaceLine, {0, 100}, nullptr, 0);
  AddInterfacePoint(holder->interfaceLine, {1000, 100}, nullptr, 1);
  PatternRegion* r = Trapezoid(FillEdgeDivision, 5, 1, 8);
  FillRegion(r);
  const InterfaceLine* line = holder->interfaceLine;
  std::vector<double> seams;
  for (const InterfacePoint& p : line->points)
    if (p.mark == 3) {
      seams.push_back(p.p.x);
      EXPECT_EQ(r->pattern, p.record);
    }
  EXPECT_EQ((std::vector<double>{200, 400, 600, 800}), seams);
  // Cuts on the top carry the interface's code on the edge they start.
  int a = 0;
  ASSERT_TRUE(FindKeyPoint(r->pattern->pieces->next, -2, a));
  EXPECT_EQ(8, r->pattern->pieces->next->at(a).code);
  RemovePatternFromInterfaces(r);
  EXPECT_EQ(2, line->count);
}

TEST_F(PatternFill, AMissingCornerLeavesTheRegionEmpty) {
  PatternRegion* r = Trapezoid(FillEdgeDivision, 5, 1);
  r->pattern->corners[2] = 99;
  FillRegion(r);
  EXPECT_EQ(0, PieceCount(r->pattern));
}
