/*
 * Checks how design panels become two-dimensional nest panels: outline curves, seam allowances,
 * marks, failures, the hand-over to the nesting window and a trip through a plot file. Some tests
 * lay out a whole jib and call MakeNestList, while others shape one flat panel by hand and convert
 * it with SailPanelToNest. Either way the result is read from the global NestList. The design
 * panels are global too, so the tests that loop over cases dispose of both after a case, or its
 * panels would turn up in the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Panel2D.h"
#include "core/maths.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutVariants.h"
#include "layout/PanelsToNest.h"
#include "layout/tests/NestOutlines.h"
#include "panels/Envelopes.h"
#include "panels/RWPanel.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::MessageLog;

using layouttest::CrossCutJib;
using layouttest::DevelopedAreas;
using layouttest::ExpectSoundOutlines;
using layouttest::GlobalPoints;
using layouttest::Outline;

namespace {

// Takes a snapshot in list order. The pointers are not owned and dangle once KillPanelList or a
// new nest frees the panels.
std::vector<Panel2D*> Nest() {
  std::vector<Panel2D*> v;
  for (Panel2D* p = NestList; p; p = p->next)
    v.push_back(p);
  return v;
}

std::vector<const Panel3D*> DesignPanels() {
  std::vector<const Panel3D*> v;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    v.push_back(p);
  return v;
}

TEST(PanelsToNest, ACrossCutLayoutGivesOneNestPanelPerDesignPanel) {
  MessageLog log;
  CrossCutJib();
  std::vector<const Panel3D*> design = DesignPanels();
  ASSERT_GE(design.size(), 5u);
  MakeNestList(false, false, 1);
  EXPECT_EQ("comments", NestComment);
  std::vector<Panel2D*> nest = Nest();
  ASSERT_EQ(design.size(), nest.size());
  // Both lists run in the same order, so index k pairs a design panel with its nest panel. Drawing
  // order counts from 1.
  for (size_t k = 0; k < nest.size(); ++k) {
    EXPECT_EQ(design[k]->number, nest[k]->panelNumber) << k;
    EXPECT_EQ(static_cast<int>(k + 1), nest[k]->drawingOrder) << k;
    if (design[k]->coloured) {
      EXPECT_EQ(static_cast<int32_t>(design[k]->colour), nest[k]->colour);
    }
    // Mark code 3 tags the base edge, the one that carries the bottom seam's allowance. A plain
    // cross-cut panel must have exactly one.
    int baseEdges = 0;
    for (const Curve* c : Outline(nest[k])) {
      EXPECT_EQ(LineCurveType, c->curveType);
      EXPECT_EQ(PenPlot, c->penStyle);
      if (c->markCode() == 3) {
        ++baseEdges;
        EXPECT_DOUBLE_EQ(design[k]->allowances[AllowBottomOuter], c->outerSeam());
      }
    }
    EXPECT_EQ(1, baseEdges) << k;
  }
  ExpectSoundOutlines(DevelopedAreas(design));
}

TEST(PanelsToNest, ANewNestReplacesTheOldAndAFailedPanelEmptiesIt) {
  MessageLog log;
  CrossCutJib();
  MakeNestList(false, false, 1);
  const size_t count = Nest().size();
  // A second run must replace the list. If it appended, the count would double.
  MakeNestList(false, false, 1);
  EXPECT_EQ(count, Nest().size());
  EXPECT_TRUE(log.texts().empty());

  // Static, because the lambda below has to convert to a plain function pointer and so can capture
  // nothing. It is reset separately, since a static keeps its value if the test is repeated in one
  // process.
  static int made;
  made = 0;
  Panel2D* (*old)() = NewNestPanel;
  // The third request for a nest panel fails and the others succeed, so the failure falls in the
  // middle of the run.
  NewNestPanel = [] { return ++made == 3 ? nullptr : NewPanel2D(); };
  MakeNestList(false, false, 1);
  // The hook is global, so it is put back before any check can end the test early.
  NewNestPanel = old;
  EXPECT_EQ(nullptr, NestList);
  // The run went on past the failure.
  EXPECT_EQ(static_cast<int>(count), made);
  ASSERT_EQ(1u, log.texts().size());
  EXPECT_EQ("Memory low : Try selecting \"Erase 3D Panels\"", log.texts()[0]);
}

TEST(PanelsToNest, APanelOfAbsurdSizeIsLeftOutAndNamed) {
  MessageLog log;
  CrossCutJib();
  // The second panel in the list is spoiled, so panels before and after it have to come through.
  Panel3D* broken = PanelLayout.panels->next;
  TopPt(broken, 2).flat.x = 3.2e16;
  MakeNestList(false, false, 1);
  ASSERT_EQ(1u, log.texts().size());
  EXPECT_EQ("Panel " + std::to_string(broken->number) +
                " is 3.2e+16 mm across: it is left out of the nest",
            log.texts()[0]);
  int count = 0;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next)
    ++count;
  // Exactly one panel is missing, and the loop below confirms that it is the spoiled one.
  EXPECT_EQ(static_cast<size_t>(count - 1), Nest().size());
  for (const Panel2D* n : Nest())
    EXPECT_NE(broken->number, n->panelNumber);
}

// A flat panel of given rows (x, y), the 3-D points in the plane z 0.
Panel3D* FlatPanel(const std::vector<Point2D>& bottom, const std::vector<Point2D>& top,
                   uint8_t kind = KindCrossCut) {
  PanelGroupRec group;
  group.kind = kind;
  // The rows may differ in length, so the panel is sized for the longer one.
  Panel3D* p = NewPanel(static_cast<int>(std::max(bottom.size(), top.size())), group);
  p->number = 7;
  // First is 1 and last is the point count in both rows, so the whole row is seam and there are no
  // run-outs until a test moves these limits.
  p->bottomFirst = p->topFirst = 1;
  p->bottomLast = p->bottomCount = static_cast<int>(bottom.size());
  p->topLast = p->topEdgeEnd = p->topCount = static_cast<int>(top.size());
  // BottomPt and TopPt count from 1, hence i + 1. The flat and surface points are kept in step
  // because the conversion looks at both: the case with equal top ends changes a surface point
  // alone, and that removes the top curve.
  for (size_t i = 0; i < bottom.size(); ++i) {
    BottomPt(p, static_cast<int>(i + 1)).flat = bottom[i];
    BottomPt(p, static_cast<int>(i + 1)).surface.point = {bottom[i].x, bottom[i].y, 0};
  }
  for (size_t i = 0; i < top.size(); ++i) {
    TopPt(p, static_cast<int>(i + 1)).flat = top[i];
    TopPt(p, static_cast<int>(i + 1)).surface.point = {top[i].x, top[i].y, 0};
  }
  return p;
}

// Starts with no previous nest panel and an order of 0. NestList should be empty beforehand if the
// caller expects to get back this one panel.
std::vector<Panel2D*> Convert(Panel3D* p) {
  Panel2D* last = nullptr;
  int order = 0;
  EXPECT_TRUE(SailPanelToNest(p, last, order, false));
  return Nest();
}

TEST(PanelsToNest, OutlineCasesOfAPanel) {
  const std::vector<Point2D> bottom{{0, 0}, {500, -20}, {1000, 0}};
  const std::vector<Point2D> top{{0, 800}, {500, 820}, {1000, 800}};
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing and work just on the
    // panel they are given.
    void (*shape)(Panel3D*);
    // Points of each outline curve in order.
    std::vector<int> points;
  };
  const Case cases[] = {
      {"plain: top, right end, bottom, left end", [](Panel3D*) {}, {3, 2, 3, 2}},
      {"equal top ends give no top curve",
       [](Panel3D* p) { TopPt(p, 3).surface.point = TopPt(p, 1).surface.point; },
       {2, 3, 2}},
      {"a straight bottom row is two points",
       [](Panel3D* p) { p->bottomStraight = 1; },
       {3, 2, 2, 2}},
      {"round points flagged at 2 and 4 of 5 cut the right end in three",
       [](Panel3D* p) {
         // The right end runs from (1000,800) through five round points to (1000,0), seven points
         // in all. Cuts at the second and fourth round points give 800-670-540, 540-410-280 and
         // 280-150-0 in y, three curves of three points, as a cut point belongs to both
         // neighbours.
         p->rightRoundCount = 5;
         p->rightRound = NewRoundPointArray(5);
         for (int k = 0; k < 5; ++k) {
           p->rightRound[k].flat = {1000 + 10.0 * (k + 1), 800 - 130.0 * (k + 1)};
           p->rightRound[k].rowEnd = (k == 1 || k == 3) ? 1 : 0;
         }
       },
       {3, 3, 3, 3, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Panel3D* p = FlatPanel(bottom, top);
    c.shape(p);
    std::vector<Panel2D*> nest = Convert(p);
    ASSERT_EQ(1u, nest.size());
    EXPECT_EQ(7, nest[0]->panelNumber);
    std::vector<int> points;
    for (const Curve* curve : Outline(nest[0]))
      points.push_back(CurvePoints(curve)->count);
    EXPECT_EQ(c.points, points);
    // Both lists are emptied here, or the next case would find two nest panels instead of one.
    KillPanelList(NestList);
    DisposeAllPanels();
  }
}

// Each outline curve as its point count and its global points, rounded to the millimetre.
std::string OutlineText(const Panel2D* nest) {
  // A two-point base edge from (0,0) to (1000,0) becomes "2: 0,0 1000,0 base;". Rounding to whole
  // numbers hides tiny errors and also prints a negative zero as 0.
  std::string text;
  for (const Curve* curve : Outline(nest)) {
    const std::vector<Point2D> pts = GlobalPoints(curve);
    text += std::to_string(pts.size()) + ":";
    for (const Point2D& q : pts)
      text += " " + std::to_string(std::lround(q.x)) + "," + std::to_string(std::lround(q.y));
    text += curve->markCode() == 3 ? " base;" : ";";
  }
  return text;
}

// The runs of a five-point panel: run-outs at either end, a right run-out and a bottom seam
// cut at batten points, a round left end with a flagged point and points repeated, a top
// run-out and lead-in.
TEST(PanelsToNest, RunsOfAPanelCutWhereTheyShould) {
  const std::vector<Point2D> bottom{{0, 0}, {250, -10}, {500, -20}, {750, -10}, {1000, 0}};
  const std::vector<Point2D> top{{0, 800}, {250, 810}, {500, 820}, {750, 810}, {1000, 800}};
  struct Case {
    const char* name;
    void (*shape)(Panel3D*);
    const char* outline;
  };
  // The outline goes along the top from left to right, down the right end, back along the bottom
  // and up the left end, and each curve starts where the one before it stopped. In the first case
  // the seam limits 2 and 4 leave points 4 to 2 as the base, while 5 to 4 and 2 to 1 become curves
  // of their own.
  const Case cases[] = {
      {"run-outs at both ends", [](Panel3D* p) { p->bottomFirst = 2, p->bottomLast = 4; },
       "5: 0,800 250,810 500,820 750,810 1000,800;2: 1000,800 1000,0;2: 1000,0 750,-10;3: 750,-10 "
       "500,-20 250,-10 base;2: 250,-10 0,0;2: 0,0 0,800;"},
      {"a right run-out cut at a batten point",
       [](Panel3D* p) {
         // The entries array counts from 0, unlike BottomPt, so entries[2] is the third point,
         // (500,-20). The seam ends at point 2, which leaves points 5 to 2 as run-out, and the
         // mark cuts that run at (500,-20).
         p->subtype = 7;
         p->bottomLast = 2;
         p->entries[2].battenMark = 1;
       },
       "5: 0,800 250,810 500,820 750,810 1000,800;2: 1000,800 1000,0;3: 1000,0 750,-10 500,-20;2: "
       "500,-20 250,-10;2: 250,-10 0,0 base;2: 0,0 0,800;"},
      {"a split bottom seam",
       [](Panel3D* p) {
         // Marks on entries 1 and 3 cut the seam at (250,-10) and (750,-10). All three pieces
         // remain base edges, unlike the run-outs above.
         p->kind = KindVertical;
         p->splitBottomSeam = 1;
         p->entries[1].battenMark = p->entries[3].battenMark = 1;
       },
       "5: 0,800 250,810 500,820 750,810 1000,800;2: 1000,800 1000,0;2: 1000,0 750,-10 base;3: "
       "750,-10 500,-20 250,-10 base;2: 250,-10 0,0 base;2: 0,0 0,800;"},
      {"a round left end, flagged and with points repeated",
       [](Panel3D* p) {
         // The round points are stored from the top down but the outline climbs the left end, so
         // they come out reversed. The repeated (-30,500) appears once within a curve, and the
         // first round point merges with the top corner it coincides with. The flag cuts the end
         // at (-30,500).
         p->leftRoundCount = 4;
         p->leftRound = NewRoundPointArray(4);
         const Point2D at[] = {{0, 800}, {-30, 500}, {-30, 500}, {-20, 200}};
         for (int k = 0; k < 4; ++k) {
           p->leftRound[k].flat = at[k];
           p->leftRound[k].rowEnd = k == 1 ? 1 : 0;
         }
       },
       "5: 0,800 250,810 500,820 750,810 1000,800;2: 1000,800 1000,0;5: 1000,0 750,-10 500,-20 "
       "250,-10 0,0 base;3: 0,0 -20,200 -30,500;2: -30,500 0,800;"},
      {"a top run-out and lead-in",
       [](Panel3D* p) {
         // With top limits 2 and 4 the outline starts at (250,810) instead of the corner. The
         // stretch from (750,810) to (1000,800) follows the top seam, and the lead-in from (0,800)
         // to (250,810) closes the outline as its last curve.
         GetPanelGroup(KindCrossCut, 0, 1, 0, 0);
         p->topFirst = 2;
         p->topLast = 4;
       },
       "3: 250,810 500,820 750,810;2: 750,810 1000,800;2: 1000,800 1000,0;5: 1000,0 750,-10 "
       "500,-20 250,-10 0,0 base;2: 0,0 0,800;2: 0,800 250,810;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Panel3D* p = FlatPanel(bottom, top);
    c.shape(p);
    std::vector<Panel2D*> nest = Convert(p);
    ASSERT_EQ(1u, nest.size());
    EXPECT_EQ(c.outline, OutlineText(nest[0]));
    KillPanelList(NestList);
    DisposeAllPanels();
    // One of the cases asks for a panel group, so groups are cleared along with the panels.
    FreePanelGroups();
  }
}

TEST(PanelsToNest, AllowancesGoToTheirEdgesAndSwapWhenTheInnerIsNegative) {
  Panel3D* p = FlatPanel({{0, 0}, {1000, 0}}, {{0, 800}, {1000, 800}});
  p->allowances[AllowTopOuter] = 15;
  p->allowances[AllowTopInner] = 5;
  p->allowances[AllowRightOuter] = 20;
  p->allowances[AllowBottomOuter] = 10;
  p->allowances[AllowBottomInner] = -30; // -inner >= outer: stored swapped
  p->allowances[AllowLeftOuter] = 25;
  p->coloured = 1;
  p->colour = 0x123456;
  std::vector<Panel2D*> nest = Convert(p);
  ASSERT_EQ(1u, nest.size());
  EXPECT_EQ(0x123456, nest[0]->colour);
  std::vector<const Curve*> outline = Outline(nest[0]);
  ASSERT_EQ(4u, outline.size());
  // Rows are top, right, bottom and left, as outer then inner width. For the bottom, outer is 10
  // and inner -30; as 30 >= 10 they change places and give -30 and 10. The right and left ends had
  // no inner width set, so theirs is 0.
  const double expect[4][2] = {{15, 5}, {20, 0}, {-30, 10}, {25, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(expect[i][0], outline[i]->outerSeam()) << i;
    EXPECT_DOUBLE_EQ(expect[i][1], outline[i]->innerSeam()) << i;
  }
  EXPECT_EQ(3, outline[2]->markCode());
}

// The arguments of one AddMark call. The defaults let a table row name just the kind and position
// when nothing else matters.
struct MarkSpec {
  uint8_t kind;
  Point2D at;
  uint8_t label = 0;
  int16_t number = 0;
  int16_t style = 0;
  double width = 0;
  uint8_t skip = 0;
};

void AddMark(Panel3D* p, const MarkSpec& m) {
  // AddPanelMark takes the width as two 32-bit words. Copying the bytes splits the double without
  // breaking the aliasing rules, and the assertion stops the build if the sizes do not match.
  int32_t words[2];
  static_assert(sizeof words == sizeof m.width);
  std::memcpy(words, &m.width, sizeof words);
  AddPanelMark(p, m.kind, {m.at.x, m.at.y, 0}, m.label, m.number, m.style, words[0], words[1],
               m.skip, 0, m.at);
}

// The curves after the outline: type, pen, outer width, contour, points and text.
struct MarkCurve {
  uint8_t type;
  uint8_t pen;
  double outer;
  int32_t contour;
  std::vector<Point2D> points;
  std::string text;
  // Points match within 1e-9 because they are computed, while the other members must be exactly
  // equal. The sizes are compared first, so the loop cannot run past the shorter list.
  bool operator==(const MarkCurve& o) const {
    if (type != o.type || pen != o.pen || outer != o.outer || contour != o.contour ||
        text != o.text || points.size() != o.points.size())
      return false;
    for (size_t i = 0; i < points.size(); ++i)
      if (Distance2D(points[i], o.points[i]) > 1e-9) return false;
    return true;
  }
};

// GoogleTest uses this to print a mismatch. It has to live in the same namespace as MarkCurve to
// be found by argument lookup. The uint8_t members are cast to int, as they would otherwise print
// as characters.
std::ostream& operator<<(std::ostream& os, const MarkCurve& m) {
  os << "{type " << int(m.type) << " pen " << int(m.pen) << " outer " << m.outer << " contour "
     << m.contour << " text '" << m.text << "' points";
  for (const Point2D& p : m.points)
    os << " (" << p.x << "," << p.y << ")";
  return os << "}";
}

std::vector<MarkCurve> MarkCurves(const Panel2D* p) {
  std::vector<MarkCurve> v;
  for (const Curve* c = p->firstCurve; c; c = c->next) {
    // Outline curves must have contour 0; they are checked for that here and then left out.
    if (c->isOutline == 1) {
      EXPECT_EQ(0, c->contour);
      continue;
    }
    // A cross has just its start point, so that is taken directly, whereas other curves are
    // expanded into global points. A curve without text yields an empty string.
    v.push_back(
        {c->curveType, c->penStyle, c->outerSeam(), c->contour,
         c->curveType == CrossCurveType ? std::vector<Point2D>{c->startPoint} : GlobalPoints(c),
         c->text() ? *c->text() : std::string()});
  }
  return v;
}

TEST(PanelsToNest, MarksBecomeCrossesLinesAndPolylines) {
  // The order of the rows matters, because lines are built from marks that follow one another: 5
  // then 6, 8 then the 9s after it, 10 then 11, and 12 then 13. The 8 and two 9s here join into
  // one polyline of three points.
  const std::vector<MarkSpec> marks = {
      {0, {100, 100}},
      {1, {150, 100}},        // no label, no internal batten marks: dropped
      {1, {160, 100}, 1},     // labelled: kept
      {2, {170, 100}},        // never drawn
      {3, {200, 200}, 1, 12}, // numbered plus sign
      {3, {250, 200}},        // unlabelled plus sign: dropped
      {5, {300, 300}},
      {6, {400, 300}},
      {8, {100, 400}, 0, 0, 2, 4.5}, // cut mark, style 2
      {9, {200, 410}},
      {9, {300, 420}},
      {10, {100, 500}, 0, 0, 1, 2.0}, // patch line: left out without patches
      {11, {200, 500}},
      {12, {100, 600}}, // fibre line
      {13, {200, 600}},
      {12, {100, 700}, 0, 0, 0, 0, 1}, // skipped fibre line
      {13, {200, 700}},
      {20, {500, 500}}, // any other kind: a cross
  };
  // Contours are numbered from 1 in drawing order, and dropped marks use up no number. The plus
  // sign at (200,200) takes two, one per stroke, each reaching 3 either side of the centre, from
  // 197 to 203. Its number goes on the horizontal stroke. The cut mark's width of 4.5 arrives as
  // the outer seam.
  const std::vector<MarkCurve> expect = {
      {CrossCurveType, PenPlot, 0, 1, {{100, 100}}, ""},
      {CrossCurveType, PenPlot, 0, 2, {{160, 100}}, ""},
      {LineCurveType, PenPlot, 0, 3, {{197, 200}, {203, 200}}, "12"},
      {LineCurveType, PenPlot, 0, 4, {{200, 197}, {200, 203}}, ""},
      {LineCurveType, PenPlot, 0, 5, {{300, 300}, {400, 300}}, ""},
      {LineCurveType, 5, 4.5, 6, {{100, 400}, {200, 410}, {300, 420}}, ""},
      {LineCurveType, 2, 0, 7, {{100, 600}, {200, 600}}, ""},
      {CrossCurveType, PenPlot, 0, 8, {{500, 500}}, ""},
  };
  for (bool patches : {false, true}) {
    SCOPED_TRACE(patches ? "with patches" : "without patches");
    Panel3D* p = FlatPanel({{0, 0}, {1000, 0}}, {{0, 800}, {1000, 800}});
    for (const MarkSpec& m : marks)
      AddMark(p, m);
    Panel2D* last = nullptr;
    int order = 0;
    ASSERT_TRUE(SailPanelToNest(p, last, order, patches));
    std::vector<MarkCurve> want = expect;
    if (patches) {
      // With patches on, the patch line comes in as the seventh curve, at index 6. The fibre line
      // and the last cross move along by one and are renumbered from 7 and 8 to 8 and 9.
      want.insert(want.begin() + 6, {LineCurveType, PenPlot, 2.0, 7, {{100, 500}, {200, 500}}, ""});
      want[7].contour = 8;
      want[8].contour = 9;
    }
    EXPECT_EQ(want, MarkCurves(NestList));
    // The plus sign's number is the one text among these marks, so looking for text finds its
    // horizontal stroke.
    const Curve* plus = nullptr;
    for (const Curve* c = NestList->firstCurve; c; c = c->next)
      if (c->text()) plus = c;
    ASSERT_NE(nullptr, plus);
    EXPECT_DOUBLE_EQ(7, plus->textStyle()->height);
    EXPECT_DOUBLE_EQ(-2.5, plus->textStyle()->along);
    KillPanelList(NestList);
    DisposeAllPanels();
  }
}

TEST(PanelsToNest, APolylineMarkOfOnePointIsReportedAndKept) {
  MessageLog log;
  Panel3D* p = FlatPanel({{0, 0}, {1000, 0}}, {{0, 800}, {1000, 800}});
  // Neither mark has a follower to continue its line, so both polylines end up with a single
  // point.
  AddMark(p, {8, {100, 400}});
  AddMark(p, {12, {100, 600}});
  Panel2D* last = nullptr;
  int order = 0;
  ASSERT_TRUE(SailPanelToNest(p, last, order, false));
  // Both are still in the nest despite the messages.
  EXPECT_EQ(2u, MarkCurves(NestList).size());
  std::vector<std::string> want{"1 in insert cutmark", "1 in insert fibremark"};
  std::vector<std::string> got;
  // Messages on other subjects are filtered out, so just the two insert reports and their order
  // are compared.
  for (const std::string& t : log.texts())
    if (t.find(" in ") != std::string::npos && t.find("insert") != std::string::npos)
      got.push_back(t);
  EXPECT_EQ(want, got);
}

TEST(PanelsToNest, TheNestingWindowIsHandedTheNewListInItsOrder) {
  MessageLog log;
  CrossCutJib();
  // Static so that the hooks below can reach it without capturing, and cleared by hand in case the
  // test runs again in the same process.
  static std::vector<std::string> calls;
  calls.clear();
  // The whole hook table is saved because it is global, and it is restored before the comparison.
  NestHandOverLink saved = NestHandOver;
  NestHandOver.setPaintReady = [](bool on) { calls.push_back(on ? "paint on" : "paint off"); };
  // Records whether a nest still exists when the window is shown. The expected plain "show" means
  // that NestList is already null by then.
  NestHandOver.show = [] { calls.push_back(NestList ? "show (old list)" : "show"); };
  // The size of the nest is noted at this moment, which proves that the list is complete before
  // the window is told to refresh.
  NestHandOver.refreshAfterLoad = [](bool newList, bool askWidth) {
    calls.push_back(std::string("refresh ") + (newList ? "new " : "") + (askWidth ? "ask " : "") +
                    std::to_string(Nest().size()));
  };
  NestHandOver.invalidate = [] { calls.push_back("invalidate"); };
  NestHandOver.patchesToNest = [](char corner, Panel2D*&, int&, uint8_t) {
    calls.push_back(std::string("patches ") + corner);
  };
  SendPanelsToNesting(true, 1);
  NestHandOver = saved;
  const std::string panels = std::to_string(DesignPanels().size());
  // Painting is off from before the window is shown until after the refresh, so the window is not
  // asked to paint a half-built list. The patch hook runs three times, for t, c and h, ahead of
  // the refresh.
  const std::vector<std::string> want{"paint off", "show",      "patches t",
                                      "patches c", "patches h", "refresh new ask " + panels,
                                      "paint on",  "invalidate"};
  EXPECT_EQ(want, calls);
}

TEST(PanelsToNest, TheDefaultJibGoesThroughAPlotFileAndBack) {
  MessageLog log;
  CrossCutJib();
  std::vector<const Panel3D*> design = DesignPanels();
  MakeNestList(false, false, 1);
  // The process id keeps test runs going on at the same time from writing to one file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("jibnest-" + std::to_string(::getpid()) + ".PLT"))
          .string();
  // The write goes to the currently open file: it must be opened first, and closed before it can
  // be read back.
  ASSERT_TRUE(RewriteFileChecked(path, false));
  WriteNestingFile();
  CloseBinFile();
  // The nest is destroyed so that whatever is checked below can have come just from the file.
  KillPanelList(NestList);
  ASSERT_TRUE(OpenNestingFile(path, true));
  // Removed before the checks, so a failing outline does not leave the file behind.
  std::filesystem::remove(path);
  // The design panels are still in memory, so the outlines read back can be held against the areas
  // of the original layout.
  ExpectSoundOutlines(DevelopedAreas(design));
  EXPECT_TRUE(log.texts().empty());
}

} // namespace
