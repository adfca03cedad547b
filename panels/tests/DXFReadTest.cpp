// The DXF reader: pairs, sections, units, layers, blocks and inserts, the order of the
// result, the whole import with its dialogs, real drawings, and damaged ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "core/CurveConvert.h"
#include "panels/dxf/DXFImport.h"
#include "panels/dxf/DXFRead.h"
#include "panels/tests/DXFTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"

using namespace dxftest;

namespace {

// Beside this file, wherever the tree is built.
const std::string DataDir = platform::testing::SourcePath("panels/tests/data/");

// Binary mode keeps CR LF and lone CR as they are on disk, which matters to the tests that cut and
// damage the bytes. A file that cannot be opened gives an empty string rather than an error.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DXFReadTest : public ImportTest {
protected:
  // The dialogs are dropped because their lambdas may hold references to a test's locals, which
  // are gone by now. The two batch flags are global and would otherwise answer the imports of the
  // next test.
  void TearDown() override {
    SetDXFImportDialogs({});
    ImportOkToAll = ImportCancelToAll = false;
    ImportTest::TearDown();
  }
  // Runs the parser alone, without dialogs or panels, and lists the curves in the order of
  // ImportCurves, so index 0 is the last entity of the drawing. The pointers stay part of that
  // list: once KillCurveList has run on it, the returned vector must not be used.
  std::vector<Curve*> Parse(const std::string& text) {
    // The member keeps the text alive after the call, until the next Parse or the end of the test.
    text_ = text;
    ParseDXF(text_);
    std::vector<Curve*> out;
    for (Curve* c = ImportCurves; c; c = c->next)
      out.push_back(c);
    return out;
  }
  std::string text_;
};

// Indices into DXFLayers in list order, which for curves out of blocks runs from the outermost
// insert inwards. A curve without a layer gives an empty vector.
std::vector<int32_t> LayerList(const Curve* c) {
  std::vector<int32_t> out;
  for (const LayerIndexNode* n = c->firstDxfLayer; n; n = n->next)
    out.push_back(n->index);
  return out;
}

// The number of each entry is a pair of flags, not a group code: bit 1 writes 70 as 1 (frozen),
// bit 2 writes a negative colour (hidden), so 3 gives both. The table's own count in group 70
// stays 3 however many entries follow, so the reader has to go by the entries themselves.
std::string LayerTable(std::initializer_list<Pair> entries) {
  std::string s = Pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "3"}});
  for (const Pair& e : entries)
    s += Pairs({{0, "LAYER"},
                {2, e.second},
                {70, std::to_string(e.first & 1)},
                {62, (e.first & 2) ? "-7" : "7"}});
  return s + Pairs({{0, "ENDTAB"}, {0, "ENDSEC"}});
}

// (bx, by) is the base point that an insert takes off before it scales. std::to_string writes six
// decimals, here and in the helpers below, so coordinates passed in should need no more than that.
std::string Block(const std::string& name, double bx, double by, const std::string& body) {
  return Pairs({{0, "BLOCK"},
                {8, "0"},
                {2, name},
                {70, "0"},
                {10, std::to_string(bx)},
                {20, std::to_string(by)},
                {3, name}}) +
         body + Pairs({{0, "ENDBLK"}, {8, "0"}});
}

std::string Blocks(const std::string& body) {
  return Pairs({{0, "SECTION"}, {2, "BLOCKS"}}) + body + Pairs({{0, "ENDSEC"}});
}

// Groups 41 and 42 carry the scales along x and y, and 50 the rotation in degrees.
std::string Insert(const std::string& block, const std::string& layer, double x, double y,
                   double sx = 1, double sy = 1, double rotation = 0) {
  return Pairs({{0, "INSERT"},
                {8, layer},
                {2, block},
                {10, std::to_string(x)},
                {20, std::to_string(y)},
                {41, std::to_string(sx)},
                {42, std::to_string(sy)},
                {50, std::to_string(rotation)}});
}

std::string Line(const std::string& layer, double x0, double y0, double x1, double y1) {
  return Pairs({{0, "LINE"},
                {8, layer},
                {10, std::to_string(x0)},
                {20, std::to_string(y0)},
                {11, std::to_string(x1)},
                {21, std::to_string(y1)}});
}

// insunits goes into the text as given, so a test can pass a code the reader has no unit for, such
// as "6".
std::string Header(const std::string& insunits) {
  return Pairs({{0, "SECTION"},
                {2, "HEADER"},
                {9, "$ACADVER"},
                {1, "AC1015"},
                {9, "$INSUNITS"},
                {70, insunits},
                {0, "ENDSEC"}});
}

RealRect BoxOfPoints(const std::vector<Point2D>& pts) {
  // The box starts inside out so that the first point sets all four sides. An empty list returns
  // it that way, with xMin at 1e30 and xMax at -1e30, and a comparison with real extents then
  // fails plainly.
  RealRect r{1e30, 1e30, -1e30, -1e30};
  for (const Point2D& p : pts)
    ExtendRealRect(p, r);
  return r;
}

// The extents of every panel's curves in sheet millimetres: points of lines, the arcs of
// splines and the circles whole.
RealRect NestExtents() {
  std::vector<Point2D> pts;
  for (Panel2D* p = NestList; p; p = p->next)
    for (Curve* c = p->firstCurve; c; c = c->next) {
      if (c->curveType == CircleCurveType) {
        // For a circle startPoint is the centre, so two opposite corners of its square are enough
        // for the box.
        pts.push_back({c->startPoint.x - c->radius(), c->startPoint.y - c->radius()});
        pts.push_back({c->startPoint.x + c->radius(), c->startPoint.y + c->radius()});
      } else if (c->curveType == SplineCurveType) {
        // An arc may reach beyond its chord's ends: its line copy follows it there.
        Curve* line = createLineCurve(c, 0, false);
        for (const Point2D& q : GlobalPoints(line))
          pts.push_back(q);
        // The line copy belongs to this function and is in no panel's list, so killing the panels
        // later would not free it.
        KillCurvePtr(line);
      } else {
        for (const Point2D& q : GlobalPoints(c))
          pts.push_back(q);
      }
    }
  return BoxOfPoints(pts);
}

TEST_F(DXFReadTest, KeywordsCountOnlyWithTheirGroupCodes) {
  // A layer named LINE, texts reading EOF or SECTION and a header value ENTITIES start
  // nothing, also in an entity that the reader passes over pair by pair (a POINT).
  std::string text =
      Pairs({{0, "SECTION"}, {2, "HEADER"}, {9, "$PROJECTNAME"}, {1, "ENTITIES"}, {0, "ENDSEC"}}) +
      LayerTable({{0, "LINE"}}) +
      Entities(Pairs({{0, "POINT"}, {8, "LINE"}, {1, "BLOCK"}, {2, "SECTION"}, {1, "EOF"}}) +
               Pairs({{0, "TEXT"}, {8, "LINE"}, {1, "EOF"}, {40, "1"}}) + Line("LINE", 0, 0, 5, 0) +
               Pairs({{0, "CIRCLE"}, {8, "0"}, {40, "2"}}));
  // POINT gives no curve, which leaves three, last entity first: the circle, the line, the text.
  // The circle has no centre in the file and still arrives.
  auto curves = Parse(text);
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_EQ(curves[0]->curveType, CircleCurveType);
  EXPECT_EQ(curves[1]->curveType, LineCurveType);
  EXPECT_EQ(curves[2]->hasText(), 1);
  // LINE comes from the table as index 0. Layer 0 is not in the table, so it is added as index 1
  // when the circle names it.
  ASSERT_EQ(DXFLayers.size(), 2u);
  EXPECT_EQ(DXFLayers[0].name, "LINE");
  EXPECT_EQ(LayerList(curves[1]), std::vector<int32_t>{0});
  EXPECT_EQ(LayerList(curves[0]), std::vector<int32_t>{1});
}

TEST_F(DXFReadTest, TheLayerTableKeepsHiddenAndFrozenLayers) {
  // The four entries combine the two flags in each way. OTHER is missing from the table and is
  // appended behind them, at index 4, by the line that uses it.
  Parse(LayerTable({{0, "PLAIN"}, {1, "FROZEN"}, {2, "HIDDEN"}, {3, "BOTH"}}) +
        Entities(Line("OTHER", 0, 0, 1, 1)));
  ASSERT_EQ(DXFLayers.size(), 5u);
  EXPECT_EQ(DXFLayers[1].frozen, 1);
  EXPECT_EQ(DXFLayers[1].hidden, 0);
  EXPECT_EQ(DXFLayers[2].hidden, 1);
  EXPECT_EQ(DXFLayers[3].hidden + DXFLayers[3].frozen, 2);
  EXPECT_EQ(DXFLayers[4].name, "OTHER");
  EXPECT_EQ(FindDXFLayer("OTHER"), 4);
  // Layer names are matched with their case, and -1 stands for a name that is not there.
  EXPECT_EQ(FindDXFLayer("other"), -1);
}

TEST_F(DXFReadTest, LinesEndAtCrLfOrCrLf) {
  // The arc leaves out its layer, centre and start angle, so the comparison also covers values
  // that the reader has to fill in itself.
  std::string body = Line("A", 0, 0, 10, 0) + Pairs({{0, "ARC"}, {40, "5"}, {51, "90"}});
  std::vector<std::vector<Point2D>> results;
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    std::string text = Entities(body);
    // The same pairs, with the line ends of the case.
    std::string converted;
    for (char c : text)
      converted += c == '\n' ? std::string(eol) : std::string(1, c);
    auto curves = Parse(converted);
    ASSERT_EQ(curves.size(), 2u) << "eol " << int(eol[0]) << int(eol[1]);
    // Points are copied out by value, because the curves go with the list at the end of each pass
    // while the comparison comes after all three.
    std::vector<Point2D> pts;
    for (Curve* c : curves)
      for (int32_t i = 0; i < CurvePoints(c)->count; ++i)
        pts.push_back(CurvePoints(c)->points[i]);
    results.push_back(pts);
    KillCurveList(ImportCurves);
  }
  for (size_t k = 1; k < results.size(); ++k) {
    ASSERT_EQ(results[k].size(), results[0].size());
    for (size_t i = 0; i < results[0].size(); ++i)
      EXPECT_TRUE(Same2D(results[k][i], results[0][i]));
  }
}

TEST_F(DXFReadTest, PairsReadTheSameWhereverTheirLinesFallInTheText) {
  // Lines are looked through several bytes at a time: each line end at every place of such a
  // stretch, values shorter and longer than one, codes with blanks and signs.
  const std::vector<std::pair<std::string, std::pair<int32_t, std::string>>> lines = {
      {"  0", {0, "LINE"}},        {" 10", {10, "12345.678900001"}},
      {"20", {20, "1"}},           {"\t8 ", {8, " A long layer name, longer than two stretches "}},
      {"1071", {1071, ""}},        {"-1", {-1, "x"}},
      {"+5", {5, "ABCDEFG"}},      {"0010", {10, "ABCDEFGH"}},
      {"999", {999, "ABCDEFGHI"}}, {"  1", {1, "\t tabbed \t"}},
  };
  for (const char* eol : {"\n", "\r\n", "\r"})
    for (size_t shift = 0; shift < 9; ++shift) {
      // The value of shift letters pushes everything after it along by 0 to 8 bytes, and with
      // shift 0 it is an empty value. These two lines end in LF in each case, so the CR and CR LF
      // cases also mix line ends within one text. The empty value of 1071 puts two line ends in a
      // row, which must count as two lines.
      std::string text = "999\n" + std::string(shift, 'z') + "\n";
      for (const auto& [code, pair] : lines)
        text += code + eol + pair.second + eol;
      // The last value without its line end.
      text += "1";
      text += eol;
      text += "end";
      SCOPED_TRACE("eol " + std::to_string(eol[0]) + " shift " + std::to_string(shift));
      DXFReader r(text);
      ASSERT_TRUE(r.ReadPair());
      EXPECT_EQ(r.Value(), std::string(shift, 'z'));
      for (const auto& [code, pair] : lines) {
        ASSERT_TRUE(r.ReadPair());
        EXPECT_EQ(r.Code(), pair.first) << code;
        std::string raw = pair.second;
        EXPECT_EQ(r.RawValue(), raw);
        // RawValue keeps the blanks and tabs around a value, Value takes them off. A value with
        // nothing else in it has no first character to find, and substr would throw on npos, so
        // that case is answered with an empty string.
        size_t a = raw.find_first_not_of(" \t"), b = raw.find_last_not_of(" \t");
        EXPECT_EQ(r.Value(), a == std::string::npos ? "" : raw.substr(a, b - a + 1));
      }
      ASSERT_TRUE(r.ReadPair());
      EXPECT_EQ(r.Code(), 1);
      EXPECT_EQ(r.Value(), "end");
      EXPECT_FALSE(r.ReadPair());
      // Two lines for the opening pair, 20 for the ten pairs of the table and two for the last
      // pair make 24. The final line counts although no line end follows it, and the failed
      // ReadPair adds nothing.
      EXPECT_EQ(r.LinesRead(), static_cast<int32_t>(2 * lines.size() + 4));
    }
}

TEST_F(DXFReadTest, TheResultRunsFromTheLastEntityToTheFirst) {
  // Each line's end x is its place in the file, so the expected run is 4, 3, 2, 1. The line on B
  // between those on A shows that curves are not grouped by layer.
  auto curves = Parse(Entities(Line("A", 0, 0, 1, 0) + Line("A", 0, 0, 2, 0) +
                               Line("B", 0, 0, 3, 0) + Line("A", 0, 0, 4, 0)));
  ASSERT_EQ(curves.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(curves[i]->line.points[1].x, 4 - i);
}

TEST_F(DXFReadTest, AnInsertTakesOffTheBasePointThenScalesRotatesAndPlaces) {
  // Rotation 90, scales 2 and 1, at (100, 0): block point (1, 1) comes to (99, 2); with the
  // block's base at (10, 10) the point (11, 11) comes there too.
  for (double base : {0.0, 10.0}) {
    // Worked through: (1, 1) scales to (2, 1), turns by 90 degrees to (-1, 2) and moves by (100,
    // 0) to (99, 2). Rotating before scaling would give (98, 1) instead.
    auto curves = Parse(Blocks(Block("B", base, base, Line("0", base, base, base + 1, base + 1))) +
                        Entities(Insert("B", "0", 100, 0, 2, 1, 90)));
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_NEAR(curves[0]->line.points[0].x, 100, 1e-9);
    EXPECT_NEAR(curves[0]->line.points[1].x, 99, 1e-9);
    EXPECT_NEAR(curves[0]->line.points[1].y, 2, 1e-9);
    KillCurveList(ImportCurves);
  }
}

TEST_F(DXFReadTest, NestedInsertsExpandInnerFirstWithTheirLayersOutermostFirst) {
  // OUTER has no line of its own, so what arrives can only have come through both inserts.
  std::string blocks = Blocks(Block("INNER", 0, 0, Line("OWN", 0, 0, 1, 0)) +
                              Block("OUTER", 0, 0, Insert("INNER", "MID", 10, 0)) +
                              Block("UNUSED", 0, 0, Line("OWN", 0, 0, 50, 50)));
  auto curves = Parse(
      blocks + Entities(Insert("OUTER", "TOP", 0, 100, 2, 2) + Insert("OUTER", "TOP", 0, 200)));
  // Each insert of OUTER gives a copy of INNER's line; UNUSED gives nothing.
  ASSERT_EQ(curves.size(), 2u);
  // curves[1] comes from the first insert. INNER's line from 0 to 1 moves by 10 to run from 10 to
  // 11, then doubles to run from 20 to 22 and goes up to y 100. The second insert has scale 1 and
  // leaves the end at 11.
  EXPECT_NEAR(curves[1]->line.points[0].x, 20, 1e-9);
  EXPECT_NEAR(curves[1]->line.points[1].x, 22, 1e-9);
  EXPECT_NEAR(curves[1]->line.points[1].y, 100, 1e-9);
  EXPECT_NEAR(curves[0]->line.points[1].x, 11, 1e-9);
  std::vector<int32_t> expected{FindDXFLayer("TOP"), FindDXFLayer("MID"), FindDXFLayer("OWN")};
  EXPECT_EQ(LayerList(curves[0]), expected);
  EXPECT_EQ(LayerList(curves[1]), expected);
}

TEST_F(DXFReadTest, CirclesUnderAnInsertScaleWithIt) {
  std::string blocks = Blocks(Block(
      "C", 0, 0,
      Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "0"}, {40, "10"}}) +
          Pairs({{0, "ARC"}, {8, "0"}, {10, "1"}, {20, "0"}, {40, "10"}, {50, "0"}, {51, "90"}})));
  // Scales of -3 and 3 mirror the block but are equal in size, so a circle stays a circle: its
  // radius 10 becomes 30 and its centre goes from x 1 to 100 - 3 = 97.
  auto equal = Parse(blocks + Entities(Insert("C", "0", 100, 0, -3, 3)));
  ASSERT_EQ(equal.size(), 2u);
  EXPECT_EQ(equal[1]->curveType, CircleCurveType);
  EXPECT_DOUBLE_EQ(equal[1]->radius(), 30);
  EXPECT_NEAR(equal[1]->startPoint.x, 97, 1e-9);
  KillCurveList(ImportCurves);

  // Under scales 2 and 1 the circle is an ellipse of semi-axes 20 and 10 around (102, 0),
  // and the quarter arc a quarter of it.
  auto unequal = Parse(blocks + Entities(Insert("C", "0", 100, 0, 2, 1)));
  // Under unequal scales both shapes arrive as line curves. The number of points tells them apart:
  // curves of two points are taken as pieces of the circle, longer ones as the arc.
  std::vector<Point2D> circlePts, arcPts;
  for (Curve* c : unequal) {
    ASSERT_EQ(c->curveType, LineCurveType);
    ASSERT_NE(c->firstDxfLayer, nullptr);
    // Each point, put into the ellipse's own measure, must give 1: (122, 0) gives (20 / 20)² + 0.
    // This checks that the points lie on the curve, and the boxes below that they go all the way
    // round it, or round the quarter.
    for (int32_t i = 0; i < c->line.count; ++i) {
      const Point2D& p = c->line.points[i];
      double e = std::pow((p.x - 102) / 20, 2) + std::pow(p.y / 10, 2);
      EXPECT_NEAR(e, 1, 1e-9);
      (c->line.count == 2 ? circlePts : arcPts).push_back(p);
    }
  }
  RealRect box = BoxOfPoints(circlePts);
  EXPECT_NEAR(box.xMin, 82, 1e-9);
  EXPECT_NEAR(box.xMax, 122, 1e-9);
  EXPECT_NEAR(box.yMax, 10, 1e-6);
  RealRect quarter = BoxOfPoints(arcPts);
  EXPECT_NEAR(quarter.xMin, 102, 1e-9);
  EXPECT_NEAR(quarter.yMin, 0, 1e-9);
  EXPECT_NEAR(quarter.yMax, 10, 1e-9);
}

TEST_F(DXFReadTest, ABlockThatInsertsItselfIsReportedAndCutOff) {
  // Two kinds of loop: SELF names itself directly, while A and B reach each other, which shows
  // only when the chain of open inserts is followed.
  std::string blocks =
      Blocks(Block("SELF", 0, 0, Line("0", 0, 0, 1, 0) + Insert("SELF", "0", 5, 0)) +
             Block("A", 0, 0, Line("0", 0, 0, 2, 0) + Insert("B", "0", 0, 0)) +
             Block("B", 0, 0, Line("0", 0, 0, 3, 0) + Insert("A", "0", 0, 0)));
  uitest::AnswerMessage("inserts itself");
  auto curves = Parse(blocks + Entities(Insert("SELF", "0", 0, 0) + Insert("A", "0", 0, 0)));
  EXPECT_TRUE(DXFReadProblem);
  // Both loops are in the drawing, yet it is reported once.
  EXPECT_EQ(uitest::ShownMessages().size(), 1u);
  // The outer copies and one level of the loop are there.
  EXPECT_GE(curves.size(), 3u);
  // The lines of SELF, A and B make three curves; one more turn of each loop makes six at the
  // most.
  EXPECT_LE(curves.size(), 6u);
}

TEST_F(DXFReadTest, BlocksNestedBeyondReasonAreCutOffWithAMessage) {
  // Each block holds one line and inserts the next one, so no block repeats and the check for
  // loops does not apply. The number of curves equals the number of levels expanded.
  std::string blocks;
  for (int i = 0; i < 150; ++i)
    blocks += Block("B" + std::to_string(i), 0, 0,
                    Line("0", 0, 0, 1, 0) + Insert("B" + std::to_string(i + 1), "0", 1, 0));
  uitest::AnswerMessage("nested too deeply");
  auto curves = Parse(Blocks(blocks) + Entities(Insert("B0", "0", 0, 0)));
  EXPECT_TRUE(DXFReadProblem);
  // The bounds leave the exact limit open: ordinary nesting down to 90 levels must survive, and
  // the chain must be cut before its end.
  EXPECT_GT(curves.size(), 90u);
  EXPECT_LT(curves.size(), 150u);
}

// Blocks may follow the entities; the drawing is still the ENTITIES section.
TEST_F(DXFReadTest, TheDrawingIsTheEntitiesSectionWhereverItStands) {
  // B is never inserted, so its line to x 9 must not appear, although BLOCKS is the last section
  // read.
  auto curves =
      Parse(Entities(Line("0", 0, 0, 7, 0)) + Blocks(Block("B", 0, 0, Line("0", 0, 0, 9, 0))));
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_DOUBLE_EQ(curves[0]->line.points[1].x, 7);
}

TEST_F(DXFReadTest, AFileOutOfStepReportsAFewOfItsBadPairs) {
  // One extra line at the front makes each later code stand where a value belongs and each value
  // where a code belongs; SECTION, for one, is then read as a group code. The messages stop at ten
  // instead of running on through the whole file.
  std::string text = "999\n" + Entities(Line("0", 0, 0, 1, 0) + Line("0", 0, 0, 2, 0));
  AnswerEverything answers;
  Parse(text);
  EXPECT_EQ(answers.shown, 10);
}

TEST_F(DXFReadTest, TheLayerTableIsCappedWithAMessage) {
  std::string table = Pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}});
  for (int i = 0; i < MaxDXFLayers; ++i)
    table += Pairs({{0, "LAYER"}, {2, "L" + std::to_string(i)}, {70, "0"}, {62, "7"}});
  table += Pairs({{0, "ENDTAB"}, {0, "ENDSEC"}});
  uitest::AnswerMessage("more than 1001 layers");
  // The table is already full when the entities come. EXTRA and MORE find no room, while L5 is
  // looked up as usual.
  auto curves = Parse(table + Entities(Line("EXTRA", 0, 0, 1, 0) + Line("L5", 0, 0, 2, 0) +
                                       Line("MORE", 0, 0, 3, 0)));
  EXPECT_EQ(DXFLayers.size(), static_cast<size_t>(MaxDXFLayers));
  ASSERT_EQ(curves.size(), 3u);
  // A curve whose layer did not fit is kept, only without a layer node, so code that reads
  // firstDxfLayer has to allow for null.
  EXPECT_EQ(curves[0]->firstDxfLayer, nullptr);
  EXPECT_EQ(LayerList(curves[1]), std::vector<int32_t>{5});
  EXPECT_EQ(curves[2]->firstDxfLayer, nullptr);
}

TEST_F(DXFReadTest, HeaderUnitsRecommendInchOrMillimetresAndOtherwiseKeepTheChoice) {
  struct Case {
    const char* insunits;
    uint8_t before;
    uint8_t after;
  };
  // The first two cases start from the opposite unit, so the header has to change it. Code 6 is
  // neither inch nor millimetre and runs from both settings, to show that each is kept.
  for (Case c : {Case{"1", 0, 1}, Case{"4", 1, 0}, Case{"6", 1, 1}, Case{"6", 0, 0}}) {
    DXFUnits.set(c.before);
    // -2 is none of the expected values, so a dialog that was never called fails the check below.
    int32_t recommended = -2;
    // Set anew in each pass, because the lambda refers to this pass's own variable. The
    // recommendation is read while the dialog is up, and the layer dialog is left out.
    SetDXFImportDialogs({[&](const std::string&, bool, Curve*) {
                           recommended = DXFRecommendedUnits;
                           return true;
                         },
                         nullptr});
    // A single open line encloses nothing, so the import puts it on a blue panel and says so.
    uitest::AnswerMessage("Blue panel created");
    EXPECT_TRUE(
        ReadDXFDrawing(Header(c.insunits) + Entities(Line("0", 0, 0, 1, 0)), "U.DXF", false));
    EXPECT_EQ(DXFUnits.get(), c.after) << c.insunits;
    EXPECT_EQ(recommended, c.insunits[0] == '1' ? 1 : c.insunits[0] == '4' ? 0 : -1);
    // Inch drawings arrive in millimetres.
    ASSERT_NE(NestList, nullptr);
    // The length follows the unit in force, not the recommendation: with code 6 and inches set
    // before, 1 still becomes 25.4.
    EXPECT_NEAR(NestList->firstCurve->endPoint.x, c.after == 1 ? 25.4 : 1, 1e-9);
    KillPanelList(NestList);
  }
}

TEST_F(DXFReadTest, ABinaryDrawingIsRefusedAndTheUnitsStay) {
  DXFUnits.set(1);
  uitest::AnswerMessage("it needs to be an \"ASCII\" DXF file");
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  std::string binary("AutoCAD Binary DXF\r\n\x1a\0\x01\x02", 24);
  EXPECT_FALSE(ReadDXFDrawing(binary, "B.DXF", false));
  EXPECT_EQ(DXFUnits.get(), 1);
  EXPECT_EQ(NestList, nullptr);
}

TEST_F(DXFReadTest, CancelledDialogsDiscardTheImportAndRestoreTheUnits) {
  DXFUnits.set(0);
  // The dialog is given the file's name without its directory. At this moment the header has
  // already switched the setting to inches, and cancelling has to bring back the 0 from before.
  SetDXFImportDialogs({[](const std::string& name, bool, Curve*) {
                         EXPECT_EQ(name, "INCH.DXF");
                         EXPECT_EQ(DXFUnits.get(), 1);
                         return false;
                       },
                       nullptr});
  EXPECT_FALSE(ReadDXFDrawing(Header("1") + Entities(Line("0", 0, 0, 1, 0)), "/x/INCH.DXF", false));
  EXPECT_EQ(DXFUnits.get(), 0);
  EXPECT_EQ(NestList, nullptr);
  EXPECT_EQ(ImportCurves, nullptr);
  // A later file of an "OK to All" batch asks nothing.
  ImportOkToAll = true;
  // The cancelling dialog is still installed, so this import can only succeed if the dialog is not
  // called.
  uitest::AnswerMessage("Blue panel created");
  EXPECT_TRUE(ReadDXFDrawing(Entities(Line("0", 0, 0, 1, 0)), "NEXT.DXF", true));
  ImportOkToAll = false;
  KillPanelList(NestList);
  // With this flag the rest of a batch is refused without asking: the dialog would fail its own
  // check of the name on LAST.DXF.
  ImportCancelToAll = true;
  EXPECT_FALSE(ReadDXFDrawing(Entities(Line("0", 0, 0, 1, 0)), "LAST.DXF", true));
}

TEST_F(DXFReadTest, LayersDropAndMarkCurves) {
  // Four lines on KEEP close a square, the line on CUT lies inside it and the one on DROP far
  // outside. If DROP were not dropped, its line would be left over outside the panel and bring a
  // blue panel and a message.
  std::string text = Entities(Line("KEEP", 0, 0, 100, 0) + Line("KEEP", 100, 0, 100, 100) +
                              Line("KEEP", 100, 100, 0, 100) + Line("KEEP", 0, 100, 0, 0) +
                              Line("CUT", 10, 10, 20, 20) + Line("DROP", 500, 500, 600, 600));
  // The return value says whether the curve is kept, and cut asks for the cutting pen. KEEP is
  // marked as well, to show that the mark has no effect on an outline.
  SetDXFImportDialogs({nullptr, [](const Curve* c, bool& cut, bool&) {
                         const std::string& name = DXFLayers[c->firstDxfLayer->index].name;
                         cut = name == "CUT" || name == "KEEP";
                         return name != "DROP";
                       }});
  EXPECT_TRUE(ReadDXFDrawing(text, "L.DXF", false));
  ASSERT_EQ(CountPanels(), 1);
  int cut = 0;
  for (Curve* c = NestList->firstCurve; c; c = c->next) {
    // Outlines are plotted whatever their layer; the internal line is cut.
    EXPECT_EQ(c->penStyle, c->isOutline ? PenPlot : PenCut);
    cut += c->penStyle == PenCut;
  }
  EXPECT_EQ(cut, 1);
  // Four sides of the outline and the internal line.
  EXPECT_EQ(CountCurves(NestList->firstCurve), 5);

  // A drawing whose curves were all dropped and one that had none to begin with both fail, but
  // with different messages.
  SetDXFImportDialogs({nullptr, [](const Curve*, bool&, bool&) { return false; }});
  uitest::AnswerMessage("no points left");
  EXPECT_FALSE(ReadDXFDrawing(text, "L.DXF", false));
  uitest::AnswerMessage("no points found in E.DXF");
  EXPECT_FALSE(ReadDXFDrawing(Entities(""), "/tmp/E.DXF", false));
}

TEST_F(DXFReadTest, TheImportReportsInOrderAndNamesPanelsByTheirText) {
  dxfTextAsPanelName.set(1);
  // The outline goes along both diagonals and crosses itself at (50, 50), which makes its panel
  // red. The square beside it is sound, and the text at (220, 50) lies inside it and gives it its
  // name.
  std::string eight = Line("0", 0, 0, 100, 100) + Line("0", 100, 100, 100, 0) +
                      Line("0", 100, 0, 0, 100) + Line("0", 0, 100, 0, 0);
  std::string square = Line("0", 200, 0, 300, 0) + Line("0", 300, 0, 300, 100) +
                       Line("0", 300, 100, 200, 100) + Line("0", 200, 100, 200, 0);
  std::string text = Entities(
      eight + square + Pairs({{0, "TEXT"}, {10, "220"}, {20, "50"}, {40, "5"}, {1, "JIB"}}) +
      Line("0", 500, 500, 600, 600) +
      Pairs({{0, "SPLINE"}, {71, "7"}, {10, "0"}, {20, "0"}, {10, "9"}, {20, "9"}}));
  // One message for each flaw, in the order in which the import meets them: the spline it cannot
  // read, the line outside the panels, then the crossing outline.
  uitest::AnswerMessage("There was a problem reading some curves");
  uitest::AnswerMessage("Some points were found outside panels.  Blue panel created");
  uitest::AnswerMessage("Red panel(s) overlap themselves");
  ASSERT_TRUE(ReadDXFDrawing(text, "T.DXF", false));
  EXPECT_EQ(uitest::ShownMessages().size(), 3u);
  int red = 0, named = 0;
  for (Panel2D* p = NestList; p; p = p->next) {
    red += p->colour == RedPanelColour;
    if (p->name && *p->name == "JIB") ++named;
  }
  EXPECT_EQ(red, 1);
  EXPECT_EQ(named, 1);
}

// Hand-written drawings of two generations: R12 with CR LF, POLYLINE and VERTEX records with
// a bulge; R2000 with LF, a layer table, LWPOLYLINE bulges, a spline, a block insert and
// texts. Each gives its panels where the drawing puts them.
TEST_F(DXFReadTest, FixturesOfOlderAndNewerVersionsImport) {
  struct Case {
    const char* file;
    int panels;
    RealRect extents;
  };
  for (const Case& c :
       {Case{"r12_crlf.dxf", 2, {0, -25, 300, 100}}, Case{"r2000_lf.dxf", 3, {0, 0, 420, 150}}}) {
    // Panels and messages of the file before would otherwise be counted with this one's.
    KillPanelList(NestList);
    uitest::ResetModalDriver();
    ASSERT_TRUE(ReadDXFFile(DataDir + c.file, false)) << c.file;
    // The index [0] is evaluated only when the check fails, that is when there is a message to
    // show.
    EXPECT_TRUE(uitest::ShownMessages().empty()) << c.file << ": " << uitest::ShownMessages()[0];
    EXPECT_EQ(CountPanels(), c.panels) << c.file;
    for (Panel2D* p = NestList; p; p = p->next)
      EXPECT_EQ(p->panelKind, OrdinaryPanel) << c.file;
    RealRect box = NestExtents();
    EXPECT_NEAR(box.xMin, c.extents.xMin, 0.01) << c.file;
    EXPECT_NEAR(box.yMin, c.extents.yMin, 0.01) << c.file;
    EXPECT_NEAR(box.xMax, c.extents.xMax, 0.01) << c.file;
    EXPECT_NEAR(box.yMax, c.extents.yMax, 0.01) << c.file;
  }
}

// Damaged copies of every fixture and random pairs of the drawing's own kinds: the reader
// reports and goes on, and ends.
TEST_F(DXFReadTest, DamagedAndRandomDrawingsImportWithoutHarm) {
  std::vector<std::string> texts;
  for (const char* f : {"r12_crlf.dxf", "r2000_lf.dxf"})
    texts.push_back(FileText(DataDir + f));
  // A fixed seed repeats the same damage on each run, so a failure can be found again.
  std::mt19937 rng(20240611);
  AnswerEverything answers;
  // Whether the import succeeds is left open, since damaged text may still hold a drawing. Panels
  // are cleared each time so that they do not pile up over the hundreds of imports.
  auto importText = [&](const std::string& t) {
    ReadDXFDrawing(t, "DAMAGED.DXF", false);
    KillPanelList(NestList);
  };
  for (const std::string& t : texts) {
    // The step grows with the file, which gives at most 97 cuts of any fixture, starting with the
    // empty text. A cut may fall within a number, between a code and its value or in the middle of
    // a line end.
    for (size_t cut = 0; cut < t.size(); cut += 1 + t.size() / 97)
      importText(t.substr(0, cut));
    for (int k = 0; k < 60; ++k) {
      std::string d = t;
      for (int j = 0; j < 8; ++j) {
        // d must not be empty here or the remainder would divide by zero. Up to seven erasures of
        // 39 bytes, 273 in all, can come before the last pick, so a fixture has to be longer than
        // that.
        size_t at = rng() % d.size();
        switch (rng() % 4) {
        case 0:
          d[at] = static_cast<char>(rng() % 256);
          break;
        case 1:
          d.erase(at, rng() % 40);
          break;
        case 2:
          d.insert(at, d.substr(rng() % d.size(), rng() % 80));
          break;
        default:
          // Overwriting with one of these 16 characters makes numbers that still look like
          // numbers, or a new line end that puts the following pairs out of step.
          d[at] = "0123456789-.e\n\r "[rng() % 16];
          break;
        }
      }
      importText(d);
    }
  }
  const char* words[] = {"SECTION", "ENTITIES", "BLOCKS",     "BLOCK",   "ENDBLK", "INSERT",
                         "LINE",    "ARC",      "CIRCLE",     "ELLIPSE", "SPLINE", "POLYLINE",
                         "VERTEX",  "SEQEND",   "LWPOLYLINE", "TEXT",    "MTEXT",  "TRACE",
                         "ENDSEC",  "TABLE",    "LAYER",      "ENDTAB",  "HEADER", "$INSUNITS",
                         "EOF",     "B1",       "B2"};
  // 0 stands three times among the 22 codes so that entities and sections start often enough for
  // the other pairs to land in them.
  const int codes[] = {0,  0,  0,  2,  8,  10, 20, 11, 21,  40, 41,
                       42, 50, 51, 62, 70, 71, 72, 73, 230, 1,  9};
  for (int k = 0; k < 200; ++k) {
    std::string t;
    int pairs = 20 + static_cast<int>(rng() % 400);
    for (int j = 0; j < pairs; ++j) {
      // Codes 0, 1, 2 and 9 draw a word, so B1 and B2 can become blocks that insert each other.
      // The others draw a number from -1000 to 1000, about one in three with decimals; even layer
      // names are then numbers.
      int code = codes[rng() % std::size(codes)];
      std::string value;
      if (code == 0 || code == 2 || code == 9 || code == 1)
        value = words[rng() % std::size(words)];
      else
        value = std::to_string(static_cast<int>(rng() % 2001) - 1000) +
                (rng() % 3 ? "" : "." + std::to_string(rng() % 1000));
      t += std::to_string(code) + "\n" + value + "\n";
    }
    importText(t);
  }
  // However an import ended, no half-read curves may be left in the list.
  EXPECT_EQ(ImportCurves, nullptr);
}

// Returns nothing where the library is not installed, and the tests that use it then skip instead
// of failing.
std::vector<std::string> LibraryDrawings() {
  std::vector<std::string> files;
  const std::filesystem::path root = "/usr/share/librecad/library";
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
    std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".dxf" || ext == ".DXF")) files.push_back(e.path().string());
  }
  // A directory is walked in no fixed order. Sorting makes the sample of every ninth file the same
  // on each run.
  std::sort(files.begin(), files.end());
  return files;
}

// Some 1,300 drawings of parts that no one here wrote: each imports without harm.
TEST_F(DXFReadTest, EveryLibraryDrawingImports) {
  std::vector<std::string> files = LibraryDrawings();
  if (files.empty()) GTEST_SKIP() << "librecad-data is not installed";
  AnswerEverything answers;
  int withPanels = 0;
  for (const std::string& f : files) {
    auto start = std::chrono::steady_clock::now();
    ReadDXFFile(f, false);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time is checked after the file returns, so this reports a slow import but cannot break
    // off an endless one.
    EXPECT_LT(seconds, 60) << f;
    withPanels += NestList != nullptr;
    KillPanelList(NestList);
    EXPECT_EQ(ImportCurves, nullptr) << f;
  }
  // Some drawings may give no panels, so only more than nine tenths are asked for: of 1,300 files,
  // at least 1,171.
  EXPECT_GT(withPanels, static_cast<int>(files.size()) * 9 / 10);
}

// For a sample of them, the panels cover the drawing as an independent reader sees it.
TEST_F(DXFReadTest, LibraryDrawingsKeepTheirExtents) {
  std::vector<std::string> files = LibraryDrawings();
  if (files.empty() || !std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP();
  std::string command = "/usr/bin/python3 " + DataDir + "dxf_extents.py";
  for (size_t i = 0; i < files.size(); i += 9)
    command += " '" + files[i] + "'";
  // The script gets all the paths at once and answers with one row for each drawing. The output is
  // read to its end before pclose, which waits for the script and returns its status.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe))
    out.append(buf, n);
  if (pclose(pipe) != 0 || out.empty()) GTEST_SKIP() << "python3-ezdxf is not installed";
  std::istringstream lines(out);
  std::string path;
  int units = 0, comparable = 0, compared = 0;
  double x0, y0, x1, y1;
  AnswerEverything answers;
  // A row that does not parse ends the loop, and the count at the end catches a run that stopped
  // early. Rows the script marks as not comparable are passed over without an import.
  while (lines >> path >> units >> x0 >> y0 >> x1 >> y1 >> comparable) {
    if (!comparable) continue;
    ASSERT_TRUE(ReadDXFFile(path, false)) << path;
    // The script gives extents in the drawing's own units, while the panels are in millimetres, so
    // inch drawings are scaled here as the import scales them.
    double f = units == 1 ? 25.4 : 1;
    // A thousandth of the longer side, and never under 0.001 mm: a part 10 inches wide measures
    // 254 mm and may be off by 0.254 mm.
    double tol = 1e-3 * std::max({1.0, f * (x1 - x0), f * (y1 - y0)});
    RealRect box = NestExtents();
    EXPECT_NEAR(box.xMin, f * x0, tol) << path;
    EXPECT_NEAR(box.yMin, f * y0, tol) << path;
    EXPECT_NEAR(box.xMax, f * x1, tol) << path;
    EXPECT_NEAR(box.yMax, f * y1, tol) << path;
    // NestExtents takes in every panel in the list, so those left from this drawing would widen
    // the box of the next.
    KillPanelList(NestList);
    ++compared;
  }
  EXPECT_GE(compared, 50);
}

} // namespace
