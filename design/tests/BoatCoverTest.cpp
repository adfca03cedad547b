/*
 * Checks a boat cover triangulation from measured lengths through to its results: geometry, fitted
 * picture, nesting panel, stored file, row edits and table. Rows and Strip build a document and
 * lay it out, and the tests compare its apexes, curves, pixels or bytes with known values.
 * CoverFile builds file bytes field by field, apart from the program's own writer, so that saving
 * and opening are both held against the format. The tests share the global Cover document with
 * CoverDocStatus, CoverWindow, BoatCoverPath and NestList. Answers to message boxes have to be
 * queued before the call that shows them, and the teardown fails a test that leaves one unused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "design/boatcover/BoatCover.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "testing/FixtureBytes.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// One triangle in short form, with the fan flag packed into the sign of the diagonal: {80, -95}
// becomes side 80, diagonal 95 and fan 1.
struct Measured {
  double side;
  double diagonal; // negative: a fan row
};

// Base 100 and rows 2.. as measured; every row a corner.
void Rows(CoverDoc& doc, std::initializer_list<Measured> rows, double base = 100) {
  // Starting from a new document keeps a second call in the same test from inheriting lengths or
  // flags of the first.
  NewCover(doc);
  doc.rows[1].diagonal = base;
  // The increment comes before the index, so the first pair lands in row 2. Rows 0 and 1 are the
  // two ends of the base, at (0, 0) and (0, base).
  int32_t k = 1;
  for (const Measured& m : rows) {
    CoverRow& r = doc.rows[++k];
    r = CoverRow{};
    r.side = m.side;
    r.diagonal = std::fabs(m.diagonal);
    r.fan = m.diagonal < 0 ? 1 : 0;
  }
  doc.count = k;
  // The layout has to follow the lengths and the count, because the apex, chain and valid values
  // that the tests read are derived here.
  ComputeTriangulation(doc);
}

// A strip of equilateral triangles of side 100.
void Strip(CoverDoc& doc, int32_t count) {
  // The apexes run (0, 0), (0, 100), (86.60, 50), (86.60, -50), (173.21, 0) and so on, so the
  // strip slopes 30 degrees below the x axis. A test that changes a length or flag afterwards has
  // to call ComputeTriangulation again.
  NewCover(doc);
  for (int32_t k = 2; k <= count; ++k) {
    doc.rows[k] = CoverRow{};
    doc.rows[k].side = doc.rows[k].diagonal = 100;
  }
  doc.count = count;
  ComputeTriangulation(doc);
}

Bytes ReadBytes(const fs::path& path) {
  return testsupport::ReadFileBytes(path.string());
}
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  testsupport::WriteFileBytes(path.string(), bytes);
}

// The file of a triangulation, typed from the format's table.
struct CoverFile : testsupport::FieldWriter<CoverFile> {
  // The count excludes row 0, so a file with count n carries n + 1 rows. A nonzero owner adds a
  // second word and moves what follows by two bytes. With owner 0 the header takes 292 bytes.
  CoverFile& Header(int count, int marker = 1, int owner = 0) {
    u16(marker).u8(0).u8(0).u16(owner);
    if (owner != 0) u16(0x5555); // read and ignored
    return zeros(50 * 2).zeros(20 * 6).u16(count).zeros(20 * 2).zeros(4 * 6);
  }
  CoverFile& Row(double x, double y, double side, double diagonal, int fan, int smooth) {
    // A real takes 6 bytes, which makes a row 12 + 6 + 6 + 2 + 24 + 72 = 122 bytes.
    return point(x, y).real(side).real(diagonal).u8(fan).u8(smooth).zeros(12 * 2).zeros(12 * 6);
  }
  CoverFile& Tail() { return zeros(4 * 2).zeros(7 * 6); }
};

Bytes NewCoverFile() {
  // Count 1 means two rows, the ends of the base: the origin, and the point 100 along y.
  return CoverFile{}.Header(1).Row(0, 0, 0, 100, 0, 0).Row(0, 100, 0, 100, 0, 0).Tail().b;
}

class BoatCover : public ::testing::Test {
protected:
  // The document has to exist before a test starts, since the helpers are handed *Cover and the
  // program functions work on the global.
  void SetUp() override {
    uitest::ResetModalDriver();
    // Each test gets a folder under its own name, emptied first, so files from an earlier run or
    // another test cannot influence it.
    folder_ =
        fs::absolute(uitest::TestOutputDir()) /
        ("cover-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Cover = new CoverDoc;
    NewCover(*Cover);
    CoverDocStatus.untitled = 1;
  }
  void TearDown() override {
    // Frees the document made in SetUp and the panels a test left in NestList, so the next test
    // finds the list empty.
    FreeCover();
    KillPanelList(NestList);
    // An answer still queued means that an expected message did not appear. A test that queues
    // spare answers has to reset the driver itself.
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  fs::path folder_;
};

// The default tolerance suits coordinates typed to two decimals: 86.60 stands for 86.6025, which
// is 0.0025 away. Tests that compare computed values pass a tighter one.
void ExpectPoint(const Point2D& expected, const Point2D& p, double tolerance = 0.005) {
  EXPECT_NEAR(expected.x, p.x, tolerance);
  EXPECT_NEAR(expected.y, p.y, tolerance);
}

// The pivot of row k and the other end of the diagonal before it.
void PivotAndOther(const CoverRow& r, Point2D& pivot, Point2D& other) {
  // Row 2 has chain 1, so its pivot is b. An ordinary row flips chain and with it the end that
  // serves as pivot, while a fan row keeps both.
  pivot = r.chain ? r.b : r.a;
  other = r.chain ? r.a : r.b;
}

void ExpectSameRows(const CoverDoc& expected, const CoverDoc& d) {
  // A different count ends the helper here, before the loop can compare rows that one of the
  // documents does not use.
  ASSERT_EQ(expected.count, d.count);
  for (int32_t k = 0; k <= d.count; ++k) {
    SCOPED_TRACE(k);
    // The comparison is exact on purpose: it serves to show that a refused file left the rows
    // untouched, so no rounding is allowed for.
    EXPECT_EQ(expected.rows[k].side, d.rows[k].side);
    EXPECT_EQ(expected.rows[k].diagonal, d.rows[k].diagonal);
    EXPECT_EQ(expected.rows[k].fan, d.rows[k].fan);
    EXPECT_EQ(expected.rows[k].smooth, d.rows[k].smooth);
    EXPECT_EQ(expected.rows[k].apex.x, d.rows[k].apex.x);
    EXPECT_EQ(expected.rows[k].apex.y, d.rows[k].apex.y);
  }
}

// The pointers still belong to the panel and are good until KillPanelList frees it.
std::vector<Curve*> Curves(const Panel2D* p) {
  std::vector<Curve*> all;
  for (Curve* c = p->firstCurve; c; c = c->next)
    all.push_back(c);
  return all;
}

} // namespace

TEST_F(BoatCover, RowsAreLaidOutFromTheirSideAndDiagonal) {
  CoverDoc& d = *Cover;
  Rows(d, {{100, 100}});
  ExpectPoint({86.60, 50.00}, d.rows[2].apex);
  EXPECT_EQ(1, d.rows[2].chain);
  Rows(d, {{100, 100}, {100, 100}});
  ExpectPoint({86.60, -50.00}, d.rows[3].apex);
  EXPECT_EQ(0, d.rows[3].chain);

  // Every valid row lies at its diagonal from the pivot and its side from the other end;
  // a fan row keeps the pivot of the row before.
  Rows(d, {{120, 100}, {90, 110}, {80, -95}, {70, -90}, {100, 100}});
  // The five pairs become rows 2 to 6. Rows 4 and 5 are fans and keep the chain and pivot of row
  // 3, and row 6 switches to the other chain again.
  for (int32_t k = 2; k <= d.count; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(1, d.rows[k].valid);
    Point2D pivot, other;
    PivotAndOther(d.rows[k], pivot, other);
    EXPECT_NEAR(d.rows[k].diagonal, Distance2D(pivot, d.rows[k].apex), 1e-9);
    EXPECT_NEAR(d.rows[k].side, Distance2D(other, d.rows[k].apex), 1e-9);
    if (d.rows[k].fan) {
      Point2D before, unused;
      // The pivot is compared as a point as well as by its chain value, because equal chains alone
      // would not show that the fan turns about the same apex.
      PivotAndOther(d.rows[k - 1], before, unused);
      EXPECT_EQ(d.rows[k - 1].chain, d.rows[k].chain);
      EXPECT_NEAR(0, Distance2D(before, pivot), 1e-9);
    } else if (k > 2) {
      EXPECT_NE(d.rows[k - 1].chain, d.rows[k].chain);
    }
  }
}

TEST_F(BoatCover, ATriangleThatCannotCloseIsInvalidAndLaidOutStraight) {
  // With the base as l = 100, the side as g and the diagonal as h, a triangle closes when no
  // length exceeds the sum of the other two. The margin lies between the second and third cases:
  // 50 + 50.005 exceeds 100 by 0.005 and fails, while 50.02 exceeds it by 0.02 and passes.
  struct Case {
    double side, diagonal;
    bool valid;
  } cases[] = {
      {10, 80, false},     // h + g - l < 0
      {50, 50.005, false}, // within the margin
      {50, 50.02, true},
      {10, 200, false},  // h > l + g: was taken as valid with an apex 249.5 away
      {250, 100, false}, // g > l + h
      {-20, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diagonal);
    Rows(*Cover, {{c.side, c.diagonal}});
    const CoverRow& r = Cover->rows[2];
    EXPECT_EQ(c.valid ? 1 : 0, r.valid);
    // FirstInvalidCoverRow gives the row number, here 2, or 0 when the rows up to the count are
    // valid.
    EXPECT_EQ(c.valid ? 0 : 2, FirstInvalidCoverRow(*Cover));
    if (!c.valid) {
      // Along the base from the pivot, at l + 2 g.
      const double h = std::max(100 + 2 * c.side, 0.001);
      ExpectPoint({0, h}, r.apex, 1e-6);
    }
    EXPECT_TRUE(std::isfinite(r.apex.x) && std::isfinite(r.apex.y));
  }
}

TEST_F(BoatCover, ADiagonalOfNothingIsLaidOutAsAThousandthOfAMillimetre) {
  // The last argument sets the base to 0 as well, so both the base and the ordinary row go through
  // the lower limit.
  Rows(*Cover, {{100, 0}}, 0);
  EXPECT_DOUBLE_EQ(0.001, Cover->rows[1].diagonal);
  EXPECT_DOUBLE_EQ(0.001, Cover->rows[2].diagonal);
  ExpectPoint({0, 0.001}, Cover->rows[1].apex, 1e-12);
}

TEST_F(BoatCover, TheViewTurnsTheAxisAlongXAndFitsThePicture) {
  Strip(*Cover, 6);
  const CoverView v = ComputeCoverView(*Cover, 400, 300);
  // The axis from the base's middle to the last diagonal's middle comes out level.
  const Point2D m = Interpolate2D(Cover->rows[6].a, Cover->rows[6].b, 0.5);
  // The base runs from (0, 0) to (0, 100), which puts its middle at (0, 50).
  Point2D a{0, 50}, b = m;
  Rotate2D(a, v.cos, v.sin);
  Rotate2D(b, v.cos, v.sin);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_LT(a.x, b.x);
  // The extremes start at the opposite edges of the picture, so the first apex replaces them.
  int xMin = 400, xMax = 0, yMin = 300, yMax = 0;
  for (int32_t k = 1; k <= 6; ++k) {
    const platform::ScreenPoint p = CoverToScreen(v, Cover->rows[k].apex);
    xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
    yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
  }
  // A border of 24 pixels is kept on the four sides, leaving 352 by 252 for the cover.
  EXPECT_GE(xMin, 24);
  EXPECT_LE(xMax, 376);
  EXPECT_GE(yMin, 24);
  EXPECT_LE(yMax, 276);
  // The scale is shared by both directions, so just one of them has to fill its space. Three
  // pixels are allowed for rounding: 349 of 352, or 249 of 252.
  EXPECT_TRUE(xMax - xMin >= 349 || yMax - yMin >= 249);
}

TEST_F(BoatCover, OneRowGivesAPanelOfOneTwoPointEdge) {
  Panel2D* p = MakeCoverNestPanel(*Cover, ComputeCoverView(*Cover, 400, 300));
  // The panel is put at the head of NestList, which then holds it until the list is killed.
  ASSERT_EQ(p, NestList);
  EXPECT_EQ(1, p->selected);
  EXPECT_EQ(1, p->panelNumber);
  std::vector<Curve*> c = Curves(p);
  ASSERT_EQ(1u, c.size());
  EXPECT_EQ(LineCurveType, c[0]->curveType);
  EXPECT_EQ(2, c[0]->line.count);
  EXPECT_EQ(1, c[0]->isOutline);
  EXPECT_EQ(PenPlot, c[0]->penStyle);
}

TEST_F(BoatCover, TheOutlineRunsRoundThroughItsCornersAndTheDiagonalsAreDrawnInside) {
  struct Case {
    int32_t count;
    std::vector<int32_t> smooth; // rows whose apex is smooth
    int32_t fanRow;              // 0: none
  } cases[] = {
      {2, {}, 0},     {2, {2}, 0},          {2, {1}, 0}, {5, {}, 0},
      {5, {2, 3}, 0}, {6, {1, 3, 4, 5}, 0}, {5, {}, 2},  {6, {3}, 4},
  };
  for (const Case& c : cases) {
    // The trace number joins both values: 604 is the case of six rows with a fan at row 4.
    SCOPED_TRACE(c.count * 100 + c.fanRow);
    Strip(*Cover, c.count);
    for (int32_t k : c.smooth)
      Cover->rows[k].smooth = 1;
    if (c.fanRow) {
      Cover->rows[c.fanRow].fan = 1;
      Cover->rows[c.fanRow].side = 80;
    }
    // Strip has already laid the rows out, but the fan and the changed side move the apexes, so
    // the layout is needed again before the view is taken.
    ComputeTriangulation(*Cover);
    const CoverView view = ComputeCoverView(*Cover, 400, 300);
    Panel2D* p = MakeCoverNestPanel(*Cover, view);
    std::vector<Curve*> outline, inside;
    for (Curve* k : Curves(p))
      (k->isOutline ? outline : inside).push_back(k);
    ASSERT_FALSE(outline.empty());
    // Closed: each curve starts where the one before ended.
    for (size_t i = 0; i < outline.size(); ++i) {
      Point2D s, e, n, ps, pe, pn;
      GetCurveEnds(outline[i], s, e, n);
      // Adding the size before the remainder makes the first curve look back to the last one, so
      // the closing joint is checked too.
      GetCurveEnds(outline[(i + outline.size() - 1) % outline.size()], ps, pe, pn);
      ExpectPoint(pe, s, 1e-6);
      EXPECT_EQ(PenPlot, outline[i]->penStyle);
      const int32_t points = outline[i]->curveType == SplineCurveType ? outline[i]->spline.count
                                                                      : outline[i]->line.count;
      EXPECT_EQ(points >= 3 ? SplineCurveType : LineCurveType, outline[i]->curveType);
    }
    // A curve ends at every corner: one more curve than smooth apexes would allow.
    size_t corners = static_cast<size_t>(c.count + 1 - c.smooth.size());
    // There are count + 1 apexes, and those marked smooth do not end a curve. Six rows with four
    // smooth apexes give 7 - 4 = 3 curves.
    EXPECT_EQ(corners, outline.size());
    // The base and the last diagonal belong to the outline, which leaves count - 2 diagonals
    // inside. With two rows there are none.
    ASSERT_EQ(static_cast<size_t>(std::max(0, c.count - 2)), inside.size());
    for (size_t i = 0; i < inside.size(); ++i) {
      EXPECT_EQ(PenPlotBack, inside[i]->penStyle);
      EXPECT_EQ(LineCurveType, inside[i]->curveType);
      // a and b of a row are the ends of the diagonal before it, so row 3 supplies the first inner
      // line. The panel is turned like the picture but keeps its millimetres, hence the rotation
      // without the scale.
      Point2D s, e, n, a = Cover->rows[3 + i].a, b = Cover->rows[3 + i].b;
      GetCurveEnds(inside[i], s, e, n);
      Rotate2D(a, view.cos, view.sin);
      Rotate2D(b, view.cos, view.sin);
      ExpectPoint(a, s, 1e-6);
      ExpectPoint(b, e, 1e-6);
    }
    KillPanelList(NestList);
  }
}

TEST_F(BoatCover, ALongSmoothEdgeIsCutIntoCurvesThatCanBeFittedAndStored) {
  Strip(*Cover, 400);
  for (int32_t k = 2; k < 400; ++k)
    Cover->rows[k].smooth = 1;
  for (int side : {0, 1}) {
    std::vector<std::vector<Point2D>> runs = CoverEdgeRuns(*Cover, side);
    ASSERT_GE(runs.size(), 2u);
    for (size_t i = 0; i < runs.size(); ++i) {
      // Neighbouring runs repeat the point at the cut, and the zero tolerance below demands the
      // very same coordinates, so the pieces join without a gap.
      EXPECT_LE(runs[i].size(), 102u);
      if (i > 0) ExpectPoint(runs[i - 1].back(), runs[i].front(), 0);
    }
  }
}

TEST_F(BoatCover, AddingToTheNestingIsRefusedAtTheFirstInvalidRow) {
  // Row 3 has 10 + 50 = 60 against the diagonal of 100 before it and cannot close. The refusal
  // selects that row and leaves NestList empty.
  Rows(*Cover, {{100, 100}, {10, 50}, {10, 50}});
  uitest::AnswerMessage("The highlighted trangle lengths are not valid.  Probably need to increase "
                        "\"Diagonal\".");
  EXPECT_FALSE(AddCoverToNesting());
  EXPECT_EQ(3, CoverWindow.currentRow);
  EXPECT_EQ(nullptr, NestList);
  Rows(*Cover, {{100, 100}, {100, 100}});
  EXPECT_TRUE(AddCoverToNesting());
  ASSERT_NE(nullptr, NestList);
}

// ---- The file

TEST_F(BoatCover, ANewTriangulationWritesTheFileOfTheTable) {
  const fs::path path = folder_ / "NEW.BTC";
  ASSERT_TRUE(SaveCoverFile(path.string()));
  const Bytes written = ReadBytes(path);
  // The size is a header of 292, two rows of 122 and a tail of 50.
  EXPECT_EQ(586u, written.size());
  EXPECT_EQ(NewCoverFile(), written);
  EXPECT_EQ(0, CoverDocStatus.modified);
  EXPECT_EQ(0, CoverDocStatus.untitled);
  EXPECT_EQ(path.string(), BoatCoverPath.get());
  EXPECT_EQ("NEW.BTC", CoverWindow.caption);
}

TEST_F(BoatCover, AFileIsReadBackAsWrittenAndLaidOutAgain) {
  CoverFile f;
  // An old file's owner word carries a second word; the apexes stored are not trusted.
  f.Header(3, 0, 7).Row(0, 0, 0, 100, 0, 1).Row(5, 5, 0, 100, 0, 0);
  f.Row(9, 9, 100, 100, 0, 1).Row(9, 9, 80, 95, 1, 0).Tail();
  const fs::path path = folder_ / "OLD.BTC";
  WriteBytes(path, f.b);
  CoverDocStatus.modified = 1;
  ASSERT_TRUE(OpenCoverFile(path.string()));
  // Opening an older file is silent: the differing marker and owner word call for no message.
  EXPECT_EQ(0u, uitest::Shown().size());
  ASSERT_EQ(3, Cover->count);
  EXPECT_EQ(1, Cover->rows[0].smooth);
  EXPECT_EQ(1, Cover->rows[2].smooth);
  EXPECT_EQ(1, Cover->rows[3].fan);
  EXPECT_DOUBLE_EQ(80, Cover->rows[3].side);
  EXPECT_DOUBLE_EQ(95, Cover->rows[3].diagonal);
  ExpectPoint({0, 100}, Cover->rows[1].apex, 1e-9);
  ExpectPoint({86.60, 50.00}, Cover->rows[2].apex);
  EXPECT_EQ(0, CoverDocStatus.modified);
  EXPECT_EQ("OLD.BTC", CoverWindow.caption);
  EXPECT_EQ(path.string(), BoatCoverPath.get());

  // Written again: the current marker and owner word, the apexes as laid out.
  const fs::path again = folder_ / "AGAIN.BTC";
  ASSERT_TRUE(SaveCoverFile(again.string()));
  CoverFile expected;
  const CoverRow* r = Cover->rows;
  // The smooth flag of row 0 has to survive the round trip even though that row has no triangle of
  // its own.
  expected.Header(3).Row(0, 0, 0, 100, 0, 1).Row(0, 100, 0, 100, 0, 0);
  expected.Row(r[2].apex.x, r[2].apex.y, 100, 100, 0, 1)
      .Row(r[3].apex.x, r[3].apex.y, 80, 95, 1, 0)
      .Tail();
  EXPECT_EQ(expected.b, ReadBytes(again));
}

TEST_F(BoatCover, RefusedAndDamagedFilesChangeNothing) {
  const Bytes good = CoverFile{}
                         .Header(2)
                         .Row(0, 0, 0, 100, 0, 0)
                         .Row(0, 100, 0, 100, 0, 0)
                         .Row(0, 0, 100, 100, 0, 0)
                         .Tail()
                         .b;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  std::vector<Case> cases = {
      {"marker 2", CoverFile{}.Header(1, 2).b, "Sorry - incorrect version, can not be read"},
      {"count 0", CoverFile{}.Header(0).Row(0, 0, 0, 100, 0, 0).Tail().b,
       "Unable to read triangulation"},
      {"count 1001", CoverFile{}.Header(1001).b, "Unable to read triangulation"},
      {"count -1", CoverFile{}.Header(0xFFFF).b, "Unable to read triangulation"},
      {"empty", {}, "Unable to read triangulation"},
  };
  // The cuts fall inside the marker, inside the owner word, inside the count (which starts at byte
  // 226), inside the first row, and one byte before the end.
  for (size_t cut : {size_t{1}, size_t{5}, size_t{227}, size_t{300}, good.size() - 1})
    cases.push_back({"cut", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)),
                     "Unable to read triangulation"});
  Strip(*Cover, 4);
  // A full copy is taken after the layout, so that apexes can be compared as well as lengths.
  const CoverDoc before = *Cover;
  CoverDocStatus = {};
  CoverDocStatus.modified = 1;
  CoverDocStatus.untitled = 1;
  BoatCoverPath.set("/somewhere/KEEP.BTC");
  CoverWindow.caption = "untitled.btc";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes.size()));
    // Resetting before each case clears the recorded messages, so the last one shown belongs to
    // this file.
    uitest::ResetModalDriver();
    const fs::path path = folder_ / "BAD.BTC";
    WriteBytes(path, c.bytes);
    // A short file also gets the file layer's own report first.
    for (int i = 0; i < 2; ++i)
      uitest::AnswerMessage("", platform::mrCancel);
    EXPECT_FALSE(OpenCoverFile(path.string()));
    std::vector<std::string> shown = uitest::ShownMessages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(c.message, shown.back());
    // Of the two queued answers one may be left over, and it has to go before the next case and
    // before the teardown counts what is pending.
    uitest::ResetModalDriver();
    ExpectSameRows(before, *Cover);
    EXPECT_EQ(1, CoverDocStatus.modified);
    EXPECT_EQ(1, CoverDocStatus.untitled);
    EXPECT_EQ("/somewhere/KEEP.BTC", BoatCoverPath.get());
    EXPECT_EQ("untitled.btc", CoverWindow.caption);
  }
}

TEST_F(BoatCover, AFailedSaveKeepsTheDocumentModifiedAndItsName) {
  CoverDocStatus.modified = 1;
  CoverDocStatus.untitled = 0;
  const fs::path path = folder_ / "SAVED.BTC";
  WriteBytes(path, {1, 2, 3});
  BoatCoverPath.set(path.string());
  // Beyond what a 6-byte real holds: nothing of the old file may go.
  Cover->rows[1].diagonal = 1e200;
  // The two messages come in this order: the failed conversion is reported first, then the save as
  // a whole.
  uitest::AnswerMessage("Floating point overflow");
  uitest::AnswerMessage("Unable to save triangulation");
  EXPECT_FALSE(SaveCover());
  EXPECT_EQ(1, CoverDocStatus.modified);
  EXPECT_EQ((Bytes{1, 2, 3}), ReadBytes(path));

  // The length is put back within range so that the second failure comes from the missing folder
  // alone.
  Cover->rows[1].diagonal = 100;
  uitest::AnswerMessage("file error rewrite");
  EXPECT_FALSE(SaveCoverFile((folder_ / "no such folder" / "X.BTC").string()));
  EXPECT_EQ(1, CoverDocStatus.modified);
  // The remembered path changes when a save succeeds, so it still names the earlier file.
  EXPECT_EQ(path.string(), BoatCoverPath.get());
}

TEST_F(BoatCover, TheSaveQuestionNamesTheFileAndSavesOnYes) {
  // Not modified: no question.
  EXPECT_TRUE(AskSaveTriangulation());
  EXPECT_TRUE(uitest::Shown().empty());

  CoverDocStatus.modified = 1;
  uitest::AnswerMessage("save triangulation : untitled", platform::mrCancel);
  EXPECT_FALSE(AskSaveTriangulation());
  // No lets the caller go on but leaves the document marked as modified. Cancel stops the caller.
  uitest::AnswerMessage("save triangulation : untitled", platform::mrNo);
  EXPECT_TRUE(AskSaveTriangulation());
  EXPECT_EQ(1, CoverDocStatus.modified);
  // Yes on an untitled one asks for a name; cancelling that is no save.
  uitest::AnswerMessage("save triangulation : untitled", platform::mrYes);
  // This answer is for the file name dialog, which opens after Yes because the document has no
  // name yet.
  uitest::AnswerCancel();
  EXPECT_FALSE(AskSaveTriangulation());

  const fs::path path = folder_ / "DECK.BTC";
  BoatCoverPath.set(path.string());
  CoverDocStatus.untitled = 0;
  uitest::AnswerMessage("save triangulation : DECK.BTC", platform::mrYes);
  EXPECT_TRUE(AskSaveTriangulation());
  EXPECT_EQ(0, CoverDocStatus.modified);
  EXPECT_EQ(NewCoverFile(), ReadBytes(path));
}

// ---- Row edits and the table's rules

TEST_F(BoatCover, RowsAreAddedAfterTheCurrentOneAndRowOneStays) {
  CoverWindow.currentRow = 1;
  // Row 2 starts from the base of 100, hence side 50. Row 3, added after a row with side 70, takes
  // over that 70.
  ASSERT_TRUE(CoverAddRow());
  EXPECT_EQ(2, Cover->count);
  EXPECT_EQ(2, CoverWindow.currentRow);
  EXPECT_DOUBLE_EQ(50, Cover->rows[2].side); // half its diagonal
  EXPECT_DOUBLE_EQ(100, Cover->rows[2].diagonal);
  EXPECT_EQ(1, CoverDocStatus.modified);
  Cover->rows[2].side = 70;
  ASSERT_TRUE(CoverAddRow());
  EXPECT_DOUBLE_EQ(70, Cover->rows[3].side);

  CoverWindow.currentRow = 1;
  EXPECT_FALSE(CoverDeleteRow());
  EXPECT_EQ(3, Cover->count);
  CoverWindow.currentRow = 2;
  ASSERT_TRUE(CoverDeleteRow());
  EXPECT_EQ(2, Cover->count);
  EXPECT_EQ(1, CoverWindow.currentRow);

  // Raising the count alone is enough to reach the limit; the rows up to it are not filled in.
  Cover->count = CoverMaxRows;
  CoverWindow.currentRow = 5;
  EXPECT_FALSE(CoverAddRow());
  EXPECT_EQ(CoverMaxRows, Cover->count);
}

TEST_F(BoatCover, ThePictureChoosesTheNearestApexAndMarksCorners) {
  Strip(*Cover, 4);
  CoverWindow.pictureWidth = 400;
  CoverWindow.pictureHeight = 300;
  // This has to follow the picture size, because the view used to place the clicks below is worked
  // out from it.
  RecomputeCover();
  const platform::ScreenPoint p3 = CoverToScreen(CoverWindow.view, Cover->rows[3].apex);
  CoverWindow.mode = CoverEditMode;
  // The press is slightly off the apex, since the nearest one is chosen and no exact hit is
  // needed. In edit mode it selects the row without touching its smooth flag.
  CoverPicturePress(p3.x + 2, p3.y - 1);
  EXPECT_EQ(3, CoverWindow.currentRow);
  EXPECT_EQ(0, Cover->rows[3].smooth);
  CoverWindow.mode = CoverCornerMode;
  CoverPicturePress(p3.x, p3.y);
  EXPECT_EQ(1, Cover->rows[3].smooth);
  EXPECT_EQ(1, CoverDocStatus.modified);
  // Steps are limited to rows 1 to count: 3 + 5 stops at 4, and 4 - 9 stops at 1.
  CoverStepRow(5);
  EXPECT_EQ(4, CoverWindow.currentRow);
  CoverStepRow(-9);
  EXPECT_EQ(1, CoverWindow.currentRow);
}

TEST_F(BoatCover, TheTableTakesRowsUntilTheFirstIncompleteOne) {
  Rows(*Cover, {{100, 100}, {90, -80}});
  // Entry i holds row i + 1. Row 1 shows no side because it is the base, and a fan is shown again
  // as a negative diagonal.
  std::vector<CoverTableRow> t = CoverTableTexts(*Cover);
  ASSERT_EQ(3u, t.size());
  EXPECT_EQ("", t[0].side);
  EXPECT_EQ("100.0", t[0].diagonal);
  EXPECT_EQ("90.0", t[2].side);
  EXPECT_EQ("-80.0", t[2].diagonal);
  EXPECT_EQ(199, CoverTableRowCount(*Cover));

  t.push_back({"60", "-70.5"});
  t.push_back({"", "50"});
  t.push_back({"10", "10"}); // after the gap: not taken
  t[2].diagonal = "85";
  // Entry 3 becomes row 4, and entry 4 lacks a side and ends the table. Changing -80 to 85 also
  // takes the fan flag off row 3.
  ApplyCoverTable(*Cover, t);
  ASSERT_EQ(4, Cover->count);
  EXPECT_EQ(0, Cover->rows[3].fan);
  EXPECT_DOUBLE_EQ(85, Cover->rows[3].diagonal);
  EXPECT_EQ(0, Cover->rows[3].smooth);
  EXPECT_EQ(1, Cover->rows[4].fan);
  EXPECT_DOUBLE_EQ(70.5, Cover->rows[4].diagonal);
  EXPECT_EQ(1, Cover->rows[4].smooth); // a new row

  // Rows beyond the table of old come back as they went.
  Strip(*Cover, 250);
  EXPECT_GE(CoverTableRowCount(*Cover), 251);
  // Writing the texts straight back must not cut the document down to the 199 rows shown for a
  // short one.
  ApplyCoverTable(*Cover, CoverTableTexts(*Cover));
  EXPECT_EQ(250, Cover->count);
  EXPECT_DOUBLE_EQ(100, Cover->rows[250].side);
}

TEST_F(BoatCover, ThePictureShowsTheDiagonalsTheOutlineAndTheCurrentRow) {
  Strip(*Cover, 4);
  // The state is a local one, so the drawing depends on the view, row and mode passed in and not
  // on CoverWindow.
  CoverWindowState w;
  w.view = ComputeCoverView(*Cover, 400, 300);
  w.currentRow = 4;
  platform::Canvas canvas(400, 300);
  // Midpoints are sampled because several lines meet at an apex, where the colour would depend on
  // the drawing order.
  auto mid = [&](int32_t i, int32_t k) {
    const platform::ScreenPoint a = CoverToScreen(w.view, Cover->rows[i].apex);
    const platform::ScreenPoint b = CoverToScreen(w.view, Cover->rows[k].apex);
    return platform::ScreenPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  auto at = [&](platform::ScreenPoint p) { return canvas.Pixel(p.x, p.y); };
  DrawCover(canvas, *Cover, w);
  EXPECT_EQ(0xFF0000u, at(mid(0, 2)));         // a diagonal, blue
  EXPECT_EQ(0xFFFFFFu, at(mid(0, 3)));         // the outline, white
  EXPECT_EQ(0x0000FFu, at(mid(2, 4)));         // the current row's triangle, red
  EXPECT_EQ(WindowColour.get(), at({399, 0})); // the background
  w.mode = CoverCornerMode;
  DrawCover(canvas, *Cover, w);
  EXPECT_EQ(0x808080u, at(mid(0, 2)));
  EXPECT_EQ(0xFFFFFFu, at(mid(0, 3)));

  // Zoomed far in, the lines run millions of pixels past the picture: only what lies over
  // it is drawn.
  w.view.scale *= 1e6;
  // No pixel is compared here; the point is that drawing in both modes comes to an end in spite of
  // the huge coordinates.
  DrawCover(canvas, *Cover, w);
  w.mode = CoverEditMode;
  DrawCover(canvas, *Cover, w);
}
