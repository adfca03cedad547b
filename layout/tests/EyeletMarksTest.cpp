#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"
#include "layout/EyeletMarks.h"
#include "layout/PanelLines.h"
#include "layout/tests/LayoutTestUtil.h"
#include "layout/tests/NestOutlines.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using layouttest::Group;
using layouttest::StripPanel;

namespace {

// A square sail plan 1000 by 1000 with its edge curves and one panel over most of it, fine
// enough that its triangles' diagonals cross every line.
class EyeletLinesTest : public ::testing::Test {
protected:
  EyeletLinesTest() : bound(plane), saved(Sail) {
    layouttest::ModelEdges();
    GetSurfaceLine(21, 1, true, 0, 0, 1, 0, Layout.footCurve.points);
    --Layout.footCurve.points.count;
    panel = StripPanel({11, 11, 0, 0.8, 0, 1}, Group(KindCrossCut));
    FlattenPanel(panel);
    Sail.battenCount = 0;
  }
  ~EyeletLinesTest() override { Sail = saved; }

  // A leech position that puts the line's leech end at height y.
  static double LeechAt(double y) { return y / (1000 - 0.1); }

  static std::vector<const PanelMarkNode*> Nodes(const EyeletLine& line, int kind = -1) {
    std::vector<const PanelMarkNode*> v;
    for (const PanelMarkNode* n = line.placed; n; n = n->next)
      if (kind < 0 || n->kind == kind) v.push_back(n);
    return v;
  }

  sailtest::PlaneModel plane{1000, 1000};
  sailtest::BoundModel bound;
  SailRec saved;
  Panel3D* panel = nullptr;
};

TEST_F(EyeletLinesTest, AReefLineSpreadsItsEyeletsOverItsCrossingLength) {
  EyeletLine line;
  line.luffPos = 0.5;
  line.leechPos = LeechAt(500);
  BuildEyeletLine(line);
  EXPECT_NEAR(1000, line.distance, 1e-6);
  EXPECT_NEAR(1000, line.lastPos, 1e-6);
  std::vector<double> xs;
  for (const PanelMarkNode* n : Nodes(line, 0))
    xs.push_back(n->point.x);
  const std::vector<double> want{10, 250, 500, 750, 990};
  ASSERT_EQ(want.size(), xs.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(want[i], xs[i], 1e-6) << i;
  // Each eyelet is a piece width long centred on it.
  const std::vector<const PanelMarkNode*> starts = Nodes(line, 5), ends = Nodes(line, 6);
  ASSERT_EQ(5u, starts.size());
  ASSERT_EQ(5u, ends.size());
  EXPECT_NEAR(240, starts[1]->point.x, 1e-6);
  EXPECT_NEAR(260, ends[1]->point.x, 1e-6);
  FreeEyeletPoints(line);
  EXPECT_EQ(nullptr, line.placed);
}

TEST_F(EyeletLinesTest, ACurveBowsReefAndLayerLinesButNotASingleEyelet) {
  struct Case {
    uint16_t kind;
    double curve;
    bool bowed;
  } cases[] = {{0, 0, false}, {0, 0.1, true}, {1, 0.1, false}, {1, -0.3, false}};
  for (const Case& c : cases) {
    EyeletLine line;
    line.kind = c.kind;
    line.curve = c.curve;
    line.luffPos = 0.5;
    line.leechPos = LeechAt(500);
    line.spacing1 = 400;
    line.width = 200;
    BuildEyeletLine(line);
    // The chord runs at a height of 500 (within a twentieth at the leech).
    double off = 0;
    for (const PanelMarkNode* n : Nodes(line))
      off = std::max(off, std::fabs(n->point.y - 500));
    // A sagitta of a tenth of 1000: the middle eyelet lies about 100 off the chord.
    if (c.bowed)
      EXPECT_NEAR(100, off, 10) << c.kind << " " << c.curve;
    else
      EXPECT_NEAR(0, off, 0.1) << c.kind << " " << c.curve;
    if (c.kind == 1) {
      ASSERT_EQ(3u, Nodes(line).size());
      EXPECT_NEAR(400, Nodes(line, 5)[0]->point.x, 1e-6);
      EXPECT_NEAR(600, Nodes(line, 6)[0]->point.x, 1e-6);
    }
    FreeEyeletPoints(line);
  }
}

TEST_F(EyeletLinesTest, ALayerLineIsMarkedOnlyWithALineOption) {
  for (int32_t option : {0, 2}) {
    EyeletLineList& list = EyeletLines;
    list.count = 1;
    EyeletLine& line = list.lines[0];
    InitEyeletLine(line);
    line.kind = 2;
    line.luffPos = 0.5;
    line.leechPos = 0.45;
    line.lineOption = option;
    line.width = 12.5;
    BuildEyeletLines(list);
    // From the luff at half height to the foot 450 from the clew: its two crossings
    // with three round points between them.
    std::vector<int> kinds;
    for (const PanelMarkNode* n : Nodes(line))
      kinds.push_back(n->kind);
    EXPECT_EQ((std::vector<int>{8, 9, 9, 9, 9}), kinds);
    EXPECT_NEAR(0, line.placed->point.x, 1e-6);
    EXPECT_NEAR(500, line.placed->point.y, 1e-6);
    EXPECT_NEAR(550, Nodes(line).back()->point.x, 1e-6);
    EXPECT_NEAR(0, Nodes(line).back()->point.y, 1e-6);
    AddEyeletMarks(list);
    std::vector<const PanelMark*> marks;
    for (const PanelMark* m = panel->marks; m; m = m->next)
      marks.push_back(m);
    if (option == 0) {
      EXPECT_TRUE(marks.empty());
    } else {
      ASSERT_EQ(5u, marks.size());
      EXPECT_EQ(8, marks[0]->kind);
      EXPECT_EQ(option, marks[0]->word2);
      uint32_t words[2] = {uint32_t(marks[0]->long1), uint32_t(marks[0]->long2)};
      double width;
      std::memcpy(&width, words, sizeof width);
      EXPECT_EQ(12.5, width);
    }
    DeletePanelMarks(AllMarkKinds);
    FreeAllEyeletPoints(list);
  }
}

TEST_F(EyeletLinesTest, BattenPointsCloserThanAHundredCollapseOntoTheLastKept) {
  Sail.battenCount = 1;
  BattenRec& b = Sail.battens[1];
  b = BattenRec{};
  b.posMode = 0;
  b.luffPos = 0.45;
  b.fullLength = 1;
  b.leechPoint = {1000, 450, 0};
  AddBattenMarks();
  std::vector<const PanelMark*> marks;
  for (const PanelMark* m = panel->marks; m; m = m->next)
    marks.push_back(m);
  ASSERT_GE(marks.size(), 6u);
  // From the leech point to the luff, labelled at both ends with the batten's number.
  EXPECT_EQ(1, marks.front()->kind);
  EXPECT_NEAR(1000, marks.front()->point.x, 1e-6);
  EXPECT_EQ(1, marks.front()->option);
  EXPECT_EQ(3, marks.back()->kind);
  EXPECT_NEAR(0, marks.back()->point.x, 1e-6);
  EXPECT_EQ(1, marks.back()->option);
  EXPECT_EQ(1, marks.back()->word1);
  // The marks lie on the developed panel, which keeps the plane's lengths.
  EXPECT_NEAR(1000, Distance2D(marks.front()->flat, marks.back()->flat), 1e-3);
  Point2D kept = marks.front()->flat;
  int collapsed = 0;
  for (size_t i = 1; i + 1 < marks.size(); ++i) {
    EXPECT_EQ(2, marks[i]->kind);
    EXPECT_EQ(0, marks[i]->option);
    const double d = Distance2D(marks[i]->flat, kept);
    if (d == 0) {
      ++collapsed;
    } else {
      EXPECT_GE(d, 100) << i;
      kept = marks[i]->flat;
    }
  }
  EXPECT_GT(collapsed, 0);
}

TEST_F(EyeletLinesTest, ABattenShorterThanTheSailEndsAtItsLength) {
  Sail.battenCount = 1;
  BattenRec& b = Sail.battens[1];
  b = BattenRec{};
  b.luffPos = 0.45;
  b.length = 330;
  b.leechPoint = {1000, 450, 0};
  AddBattenMarks();
  const PanelMark* last = panel->marks;
  while (last && last->next)
    last = last->next;
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(3, last->kind);
  EXPECT_NEAR(670, last->point.x, 1e-6);
}

TEST_F(EyeletLinesTest, ACountOutsideTheTableIsRefused) {
  sailtest::MessageLog log;
  EyeletLineList& list = EyeletLines;
  for (int32_t count : {201, -3}) {
    list.count = count;
    BuildEyeletLines(list);
    EXPECT_TRUE(log.Saw(std::to_string(count) + " in EyeletLines")) << count;
    EXPECT_GE(list.count, 0);
    EXPECT_LE(list.count, MaxEyeletLines);
    FreeAllEyeletPoints(list);
    log.Clear();
  }
  Sail.battenCount = 25;
  AddBattenMarks();
  EXPECT_TRUE(log.Saw("25 in AddBattenMarks"));
}

// The default jib with a reef row and a plotted two-ply line: the build marks its panels,
// and in the nest every eyelet is a cross and every piece of the row a line, inside the
// outline of the panel it was placed on.
TEST(EyeletLinesIntoTheNest, TheJibsEyeletsAndLinesLandInsideTheirPanels) {
  sailtest::MessageLog log;
  EyeletLines.count = 2;
  InitEyeletLine(EyeletLines.lines[0]);
  EyeletLines.lines[0].luffPos = EyeletLines.lines[0].leechPos = 0.3;
  InitEyeletLine(EyeletLines.lines[1]);
  EyeletLines.lines[1].kind = 2;
  EyeletLines.lines[1].lineOption = 1;
  layouttest::CrossCutJib();
  MakeNestList(false, false, 1);
  int crosses = 0, pieces = 0, lines = 0;
  Panel2D* n = NestList;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next, n = n->next) {
    ASSERT_NE(nullptr, n);
    const std::vector<Point2D> outline = layouttest::OutlinePolygon(n);
    for (const Curve* c = n->firstCurve; c; c = c->next) {
      if (c->isOutline == 1) continue;
      for (const Point2D& q : layouttest::GlobalPoints(c))
        EXPECT_TRUE(layouttest::InsideOrOn(outline, q))
            << "panel " << p->number << " " << q.x << "," << q.y;
      crosses += c->curveType == CrossCurveType;
      pieces += c->curveType == LineCurveType && layouttest::GlobalPoints(c).size() == 2;
      lines += c->curveType == LineCurveType && layouttest::GlobalPoints(c).size() >= 5;
    }
  }
  EXPECT_EQ(5, crosses);
  EXPECT_GE(pieces, 5);
  EXPECT_GE(lines, 1);
  EXPECT_TRUE(log.texts().empty());
}

// A quarter cylinder cut into 4 strips of 3 panels with every kind of eyelet line, straight
// and curved, and battens along the seams between strips, where they run over the panels'
// corners: the lines placed together are the lines placed one by one, and every mark lies on
// its developed panel exactly where the walk over the panel's triangles puts it.
TEST(EyeletMarksOnManyPanels, EveryMarkLiesWhereTheWalkPutsIt) {
  sailtest::CylinderModel cylinder(3000, 12000);
  sailtest::BoundModel bound(cylinder);
  const SailRec saved = Sail;
  layouttest::ModelEdges();
  GetSurfaceLine(21, 1, true, 0, 0, 1, 0, Layout.footCurve.points);
  --Layout.footCurve.points.count;
  for (int strip = 0; strip < 4; ++strip)
    for (int col = 0; col < 3; ++col)
      FlattenPanel(
          StripPanel({6 + col, 7 - col, strip / 4.0, (strip + 1) / 4.0, col / 3.0, (col + 1) / 3.0},
                     Group(KindCrossCut)));
  EyeletLineList& list = EyeletLines;
  list.count = 9;
  for (int i = 0; i < list.count; ++i) {
    EyeletLine& line = list.lines[i];
    InitEyeletLine(line);
    line.kind = static_cast<uint16_t>(i % 3);
    line.luffPos = line.leechPos = 0.07 + 0.1 * i;
    line.curve = i % 2 ? 0.05 : 0;
    line.number = 5;
    line.lineOption = 1;
  }
  Sail.battenCount = 3;
  for (int k = 1; k <= 3; ++k) {
    BattenRec& b = Sail.battens[k];
    b = BattenRec{};
    b.luffPos = k / 4.0;
    b.fullLength = k % 2;
    b.length = 1500;
    GetSurfacePoint(b.leechPoint, 1, b.luffPos);
  }
  BuildEyeletLines(list);
  for (int i = 0; i < list.count; ++i) {
    EyeletLine alone = list.lines[i];
    alone.placed = nullptr;
    BuildEyeletLine(alone);
    const PanelMarkNode* a = alone.placed;
    for (const PanelMarkNode* n = list.lines[i].placed; n; n = n->next, a = a->next) {
      ASSERT_NE(nullptr, a) << "line " << i;
      EXPECT_EQ(n->panel, a->panel);
      EXPECT_EQ(n->kind, a->kind);
      EXPECT_EQ(0, std::memcmp(&n->point, &a->point, sizeof n->point)) << "line " << i;
      EXPECT_EQ(0, std::memcmp(&n->flat, &a->flat, sizeof n->flat)) << "line " << i;
    }
    EXPECT_EQ(nullptr, a) << "line " << i;
    FreeEyeletPoints(alone);
  }
  AddEyeletMarks(list);
  AddBattenMarks();
  int marks = 0, battenMarks = 0;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    for (const PanelMark* m = p->marks; m; m = m->next) {
      const Point2D walk = DevelopedPanelPoint(p, m->point);
      ASSERT_EQ(walk.x, m->flat.x) << "panel " << p->number << ", mark " << marks;
      ASSERT_EQ(walk.y, m->flat.y) << "panel " << p->number << ", mark " << marks;
      ++marks;
      battenMarks += m->kind >= 1 && m->kind <= 3;
    }
  EXPECT_GT(marks, 200);
  EXPECT_GT(battenMarks, 50);
  FreeAllEyeletPoints(list);
  list.count = 0;
  Sail = saved;
}

} // namespace
