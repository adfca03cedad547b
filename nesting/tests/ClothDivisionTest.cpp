#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Contours.h"
#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Polygons.h"
#include "core/PrefDisplay.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "core/View.h"
#include "nesting/ClothDivisionV1.h"
#include "nesting/ClothDivisionV2.h"
#include "nesting/DividePanels.h"
#include "nesting/tests/NestOracle.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "testing/PanelBuilders.h"

namespace {

namespace fs = std::filesystem;
using platform::mrCancel;
using platform::mrOk;

std::vector<Panel2D*> Panels() {
  std::vector<Panel2D*> out;
  for (Panel2D* p = NestList; p; p = p->next)
    out.push_back(p);
  return out;
}

// The outline (not the envelope) of a panel in its own coordinates: the pieces of a division
// keep the frame of the panel they were cut from, so there they tile it.
std::vector<Point2D> OutlinePoints(const Panel2D* p) {
  std::vector<Point2D> out;
  for (Curve* c = p->firstCurve; c && c->isOutline; c = c->next) {
    Curve* g = c->curveType == LineCurveType ? DuplicateCurve(c) : createLineCurve(c, 0, false);
    g->next = g->prev = nullptr;
    Point2D s, e, n;
    GetCurveEnds(g, s, e, n);
    LocalToGlobalArray(g, s, e, n);
    for (int32_t i = 0; i < g->line.count; ++i) {
      Point2D q = g->line.points[i];
      if (out.empty() || std::hypot(out.back().x - q.x, out.back().y - q.y) > 1e-9)
        out.push_back(q);
    }
    KillCurvePtr(g);
  }
  return out;
}

RealRect BoxOfPoints(const std::vector<Point2D>& pts) {
  RealRect r{1e30, 1e30, -1e30, -1e30};
  for (const Point2D& p : pts)
    ExtendRealRect(p, r);
  return r;
}

// The pieces' outlines cover the panel: their areas add up to its area and no two overlap.
// Version 2 traces its pieces from parts clipped 0.001 mm short of each crossing, and closes
// the gaps they leave: `tolerance` allows for those slivers.
void ExpectSoundDivision(double panelArea, double tolerance = 1e-9) {
  std::vector<oracle::BPolygon> outlines;
  double sum = 0;
  for (Panel2D* p : Panels()) {
    outlines.push_back(oracle::MakePolygon(OutlinePoints(p)));
    sum += oracle::Area(outlines.back());
  }
  EXPECT_NEAR(panelArea, sum, tolerance * panelArea);
  EXPECT_EQ(std::vector<std::string>{}, oracle::OverlappingPairs(outlines, 1.0));
}

// The strip of fabric the envelope adds beyond the outline.
double SeamStrip(const Panel2D* p) {
  return oracle::Area(oracle::PanelOutline(p)) - oracle::Area(OutlinePoints(p));
}

void AnswerPreview(int result, const char* form) {
  uitest::Answer([result](platform::Form& f) { f.SetModalResult(result); }, form);
}

class ClothDivisionTest : public ::testing::Test {
protected:
  void SetUp() override {
    uitest::ResetModalDriver();
    FabricWidth.set(6000);
    PanelGap.set(0);
    divideClothWidth.set(1000);
    divideSeam.set(30);
    divideCutLinesPage.set(0);
    divideShapeSeams.set(0);
    divideExtrapolate.set(0);
    divideMoveSeam.set(0);
    divideColours.set(0);
    divideRename.set(0);
    // The colour preferences' defaults: the previews draw in them.
    LineColour.set(0xFFFFFF);
    WindowColour.set(0xC0C0C0);
    background_ = NestBackgroundColour;
  }
  void TearDown() override {
    KillPanelList(NestList);
    NestBackgroundColour = background_;
    ClearDocStatus(NestDocStatus);
    NestChanged = false;
    EXPECT_EQ(0u, uitest::PendingAnswers());
  }
  // A selected rectangle `length` along the fabric and `height` across it.
  static Panel2D* Rectangle(double length, double height, const char* name = nullptr) {
    Panel2D* p = testsupport::RectanglePanel(100, 200, length, height);
    p->selected = 1;
    if (name) p->name = new std::string(name);
    return testsupport::AddToNest(p);
  }
  // A drawn line in the panel's own coordinates.
  static Curve* AddLine(Panel2D* p, Point2D a, Point2D b, uint8_t pen) {
    Curve* line = NewStraightLineCurve(a, b);
    line->isOutline = 0;
    line->penStyle = pen;
    line->contour = NextContourNumber(p);
    InsertCurveAfter(line, findLastCurve(p->firstCurve));
    return line;
  }

  uint32_t background_ = 0;
};

} // namespace

TEST(ClothLabels, LettersFollowTheLabel) {
  const struct {
    const char* label;
    std::vector<std::string> labels;
  } cases[] = {
      {"7", {"7A", "7B", "7C"}},
      {"7A", {"7A", "7B", "7C"}},
      {"", {"A", "B", "C"}},
      {"12b", {"12b", "12c", "12d"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.labels, ClothLabels(c.label, 3)) << c.label;
  EXPECT_EQ('B', NextRenameLetter('A'));
  EXPECT_EQ('A', NextRenameLetter('Z'));
  EXPECT_EQ('z', NextRenameLetter('y'));
  EXPECT_EQ('A', NextRenameLetter('z'));
}

TEST_F(ClothDivisionTest, PreviewThinsLargeEnvelopesAndLabelsEachStrip) {
  Panel2D* p = Rectangle(2000, 2500, "A");
  p->panelNumber = 7;
  SeamsPreview small = BuildSeamsPreview(p, 970);
  EXPECT_EQ(2u, small.lines.size()); // at 970 and 1,940 above the lowest point
  ASSERT_TRUE(small.lines[0].crosses);
  EXPECT_NEAR(p->envelopeBox.yMin + 970, small.lines[0].from.y, 1e-6);
  EXPECT_NEAR(2000, std::fabs(small.lines[0].to.x - small.lines[0].from.x), 1e-6);
  EXPECT_EQ((std::vector<std::string>{"7A", "7B", "7C"}), small.labels);
  // The labels are drawn as strokes: the picture differs from one without them.
  platform::Canvas with, without;
  DrawSeamsPreview(with, small, 400, 300);
  SeamsPreview bare = small;
  bare.labels.clear();
  DrawSeamsPreview(without, bare, 400, 300);
  EXPECT_NE(platform::CanvasImage(with), platform::CanvasImage(without));

  // An envelope of 6,000 points is drawn with every third one (and each curve's last).
  Curve* env = p->envelopeList;
  KillCurveList(env->next);
  env->next = nullptr;
  env->line.count = 0;
  for (int i = 0; i < 6000; ++i) {
    const double a = 2 * M_PI * i / 6000;
    AddPtToLineCurve(env->line, {1000 * std::cos(a), 1000 * std::sin(a)}, true);
  }
  SeamsPreview big = BuildSeamsPreview(p, 970);
  EXPECT_EQ(2001u, big.outline.size());
  EXPECT_NEAR(1000 * std::cos(2 * M_PI * 3 / 6000), big.outline[1].x, 1e-9);
}

// The preview shows the panel in the design views' colours: the panel drawing colour on their
// window colour.
TEST_F(ClothDivisionTest, PreviewDrawsInTheColoursOfTheColourPreferences) {
  LineColour.set(0x0000FF);
  WindowColour.set(0x808080);
  SeamsPreview view = BuildSeamsPreview(Rectangle(2000, 2500, "A"), 970);
  platform::Canvas canvas;
  DrawSeamsPreview(canvas, view, 400, 300);
  EXPECT_EQ(0x808080u, canvas.Pixel(1, 1));
  // The outline's left side runs down the 5-pixel margin.
  EXPECT_EQ(0x0000FFu, canvas.Pixel(5, 150));
}

// The window draws again only where the panel stood and where its pieces are now: a panel
// elsewhere on the fabric is not touched.
TEST_F(ClothDivisionTest, Version1RedrawsThePanelsAreaOnly) {
  // A tenth of a pixel per millimetre, whatever view the tests before left.
  struct KeptView {
    ViewRec view = NestView;
    bool fit = NestFitMode;
    double squash = NestSquashFactor;
    ~KeptView() {
      NestView = view;
      NestFitMode = fit;
      NestSquashFactor = squash;
    }
  } kept;
  NestView = ViewRec{};
  NestView.canvas = kept.view.canvas;
  NestView.scale = NestView.a11 = NestView.a22 = 0.1;
  NestView.originY = 400;
  NestFitMode = false;
  NestSquashFactor = 1;
  Panel2D* far = testsupport::AddToNest(testsupport::RectanglePanel(8000, 200, 500, 500));
  Panel2D* panel = Rectangle(2000, 3000, "7A");
  UpdatePanelEnvelopes(far, 0);
  UpdatePanelEnvelopes(panel, 0);
  CalcPanel2DPolyPoints(panel);
  ASSERT_NE(nullptr, panel->polygon);
  const IntRect before = panel->polygon->bounds;
  NestDirtyRect = EmptyRect;
  AnswerPreview(mrOk, "TdisplayCut");
  ASSERT_TRUE(DividePanelsV1(panel, false));
  const IntRect dirty = NestDirtyRect;
  NestDirtyRect = EmptyRect;
  auto inside = [&dirty](const IntRect& r) {
    return r.Left >= dirty.Left && r.Right <= dirty.Right && r.Top >= dirty.Top &&
           r.Bottom <= dirty.Bottom;
  };
  EXPECT_TRUE(inside(before));
  for (Panel2D* p : Panels()) {
    CalcPanel2DPolyPoints(p);
    ASSERT_NE(nullptr, p->polygon);
    if (p == far)
      EXPECT_FALSE(RectsOverlap(p->polygon->bounds, dirty));
    else
      EXPECT_TRUE(inside(p->polygon->bounds)) << *p->name;
  }
}

TEST_F(ClothDivisionTest, Version1CutsAtThePitchAndTurnsEverySecondPiece) {
  for (bool bothSides : {false, true}) {
    SCOPED_TRACE(bothSides);
    KillPanelList(NestList);
    Panel2D* panel = Rectangle(2000, 3000, "7A");
    const double bottom = 0;
    AnswerPreview(mrOk, "TdisplayCut");
    ASSERT_TRUE(DividePanelsV1(panel, bothSides));
    std::vector<Panel2D*> pieces = Panels();
    ASSERT_EQ(4u, pieces.size());
    const double cuts[] = {0, 970, 1940, 2910, 3000};
    const char* names[] = {"7A", "7B", "7C", "7D"};
    for (size_t i = 0; i < 4; ++i) {
      RealRect r = BoxOfPoints(OutlinePoints(pieces[i]));
      EXPECT_NEAR(bottom + cuts[i], r.yMin, 1e-6) << i;
      EXPECT_NEAR(bottom + cuts[i + 1], r.yMax, 1e-6) << i;
      EXPECT_EQ(names[i], *pieces[i]->name);
      const bool turned = i % 2 == 1;
      EXPECT_EQ(turned, pieces[i]->mirrorX && pieces[i]->mirrorY) << i;
      // The edge above each lower piece carries the allowance; with "seam both sides" the
      // edge below each upper piece too.
      const int edges = (i < 3 ? 1 : 0) + (bothSides && i > 0 ? 1 : 0);
      EXPECT_NEAR(edges * 2000 * 30, SeamStrip(pieces[i]), 1) << i;
    }
    ExpectSoundDivision(2000 * 3000);
  }
}

TEST_F(ClothDivisionTest, Version1DropsLinesThatDoNotCutAndExtrapolatesOnRequest) {
  divideCutLinesPage.set(1);
  // A triangle whose apex the line only touches.
  Panel2D* tri = testsupport::PolygonPanel({{0, 0}, {2000, 0}, {1000, 1000}});
  tri->selected = 1;
  testsupport::AddToNest(tri);
  Curve* touch = AddLine(tri, {-100, 1000}, {2100, 1000}, PenCut);
  ASSERT_TRUE(DividePanelsV1(tri, false));
  EXPECT_EQ(1u, Panels().size());
  EXPECT_EQ(0, touch->workMark); // kept as a drawn line, no longer a cut line
  KillPanelList(NestList);

  // A drawn line stopping 500 mm short of both sides cuts only when extrapolated.
  for (uint8_t extrapolate : {0, 1}) {
    KillPanelList(NestList);
    divideExtrapolate.set(extrapolate);
    Panel2D* p = Rectangle(2000, 3000, "S");
    AddLine(p, {500, 1000}, {1500, 1000}, PenCut);
    ASSERT_TRUE(DividePanelsV1(p, false));
    EXPECT_EQ(extrapolate ? 2u : 1u, Panels().size());
    if (extrapolate) {
      // On the "cut lines" page the piece beyond the line takes the next letter.
      EXPECT_EQ("S", *Panels()[0]->name);
      EXPECT_EQ("T", *Panels()[1]->name);
      ExpectSoundDivision(2000 * 3000);
    }
  }
}

TEST_F(ClothDivisionTest, Version1FollowsAt22CrossingsAndDropsALineCrossingMore) {
  divideCutLinesPage.set(1);
  // A comb: a line through its teeth crosses the outline twice per tooth.
  const struct {
    int teeth;
    size_t panels;
  } cases[] = {{11, 12}, {12, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.teeth);
    KillPanelList(NestList);
    uitest::ResetModalDriver();
    Panel2D* p = NewPanel2D();
    std::vector<Point2D> pts{{0, 0}};
    for (int t = 0; t < c.teeth; ++t) {
      pts.push_back({t * 100.0, 1000});
      pts.push_back({t * 100.0 + 50, 1000});
      pts.push_back({t * 100.0 + 50, 100});
      pts.push_back({t * 100.0 + 100, 100});
    }
    pts.back().y = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      Curve* side = NewStraightLineCurve(pts[i], pts[(i + 1) % pts.size()]);
      side->isOutline = 1;
      if (p->firstCurve)
        InsertCurveAfter(side, findLastCurve(p->firstCurve));
      else
        p->firstCurve = side;
    }
    p->selected = 1;
    AddPanelToList(p, false);
    UpdatePanelEnvelopes(p, 0);
    const double area = oracle::Area(OutlinePoints(p));
    AddLine(p, {-100, 500}, {c.teeth * 100.0 + 100, 500}, PenCut);
    if (c.panels == 1) uitest::AnswerMessage("more than 22 times");
    ASSERT_TRUE(DividePanelsV1(p, false));
    EXPECT_EQ(c.panels, Panels().size());
    ExpectSoundDivision(area);
  }
}

TEST_F(ClothDivisionTest, Version1ColoursSkipTheBackground) {
  divideColours.set(1);
  NestBackgroundColour = 0x008000; // green
  Panel2D* p = Rectangle(2000, 3000, "A");
  p->colour = 0xFF0000; // blue
  DivideColourCycle = p->colour;
  AnswerPreview(mrOk, "TdisplayCut");
  ASSERT_TRUE(DividePanelsV1(p, false));
  std::vector<int32_t> colours;
  for (Panel2D* q : Panels())
    colours.push_back(q->colour);
  EXPECT_EQ((std::vector<int32_t>{0xFF0000, 0xFF00FF, 0x00FF00, 0x000080}), colours);
  ExpectSoundDivision(2000 * 3000);
}

TEST_F(ClothDivisionTest, Version1PreviewCancelChangesNothing) {
  Panel2D* p = Rectangle(2000, 3000, "A");
  AnswerPreview(mrCancel, "TdisplayCut");
  EXPECT_FALSE(DividePanelsV1(p, false));
  ASSERT_EQ(1u, Panels().size());
  EXPECT_EQ(4, CalcNumberOfPointsInCurveList(p->firstCurve) / 2);
}

TEST_F(ClothDivisionTest, LoadTimePassCutsStyle4LinesAndKeepsTheSettings) {
  Panel2D* p = Rectangle(2000, 3000, "a");
  p->selected = 0;
  AddLine(p, {-100, 1000}, {2100, 1000}, 4);
  Rectangle(500, 500, "other")->selected = 1; // a panel the file left selected is not cut
  AddLine(Panels()[1], {-100, 200}, {600, 200}, PenCut);
  std::vector<uint8_t> before(PrefRec, PrefRec + PrefRecSize);
  const double gap = PanelGap.get();
  DivideMarkedPanelsAfterLoad();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), PrefRec));
  EXPECT_EQ(gap, PanelGap.get());
  std::vector<Panel2D*> panels = Panels();
  ASSERT_EQ(3u, panels.size());
  auto named = [&](const char* n) {
    for (Panel2D* q : panels)
      if (*q->name == n) return q;
    return static_cast<Panel2D*>(nullptr);
  };
  // The copy with the line as a plot line, and the piece beyond the line renamed; the piece
  // below the line is gone.
  Panel2D* copy = named("a");
  ASSERT_NE(nullptr, copy);
  EXPECT_NEAR(2000.0 * 3000, oracle::Area(OutlinePoints(copy)), 1e-3);
  int plotLines = 0;
  for (Curve* c = copy->firstCurve; c; c = c->next)
    if (!c->isOutline && c->penStyle == PenPlot) ++plotLines;
  EXPECT_EQ(1, plotLines);
  Panel2D* far = named("p");
  ASSERT_NE(nullptr, far);
  RealRect r = BoxOfPoints(OutlinePoints(far));
  EXPECT_NEAR(1000, r.yMin, 1e-6);
  EXPECT_NEAR(3000, r.yMax, 1e-6);
  Panel2D* other = named("other");
  ASSERT_NE(nullptr, other);
  EXPECT_EQ(1, other->selected);
  EXPECT_EQ(5u, static_cast<unsigned>(CalcNumberOfPointsInCurveList(other->firstCurve) / 2));
}

// ---- Version 2

TEST(ClothDivisionV2Positions, PitchAndSymmetry) {
  const struct {
    bool symmetry;
    std::vector<double> cuts;
  } cases[] = {
      {false, {970, 1940}},
      // n = 2530 / 970, k = 2: the leftover shared by the first and the last cloth.
      {true, {970 * (2530.0 / 970 - 1) / 2 - 30, 970 * (2530.0 / 970 - 1) / 2 - 30 + 970}},
  };
  for (const auto& c : cases) {
    std::vector<double> got = CutPositionsV2(0, 2500, c.symmetry, 30, 1000);
    ASSERT_EQ(c.cuts.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(c.cuts[i], got[i], 1e-9);
  }
  EXPECT_NEAR(750, CutPositionsV2(0, 2500, true, 30, 1000)[0], 0.5);
}

TEST_F(ClothDivisionTest, Version2DividesAtThePitchWithAllowancesOnTheCutEdges) {
  Panel2D* p = Rectangle(2000, 2500);
  p->panelNumber = 12;
  divideRename.set(1);
  const double bottom = 0;
  AnswerPreview(mrOk, "TdisplayCut2");
  ASSERT_TRUE(DividePanelsVersion2(false, false));
  std::vector<Panel2D*> pieces = Panels();
  ASSERT_EQ(3u, pieces.size());
  std::sort(pieces.begin(), pieces.end(), [](Panel2D* a, Panel2D* b) {
    return BoxOfPoints(OutlinePoints(a)).yMin < BoxOfPoints(OutlinePoints(b)).yMin;
  });
  const double cuts[] = {0, 970, 1940, 2500};
  for (size_t i = 0; i < 3; ++i) {
    RealRect r = BoxOfPoints(OutlinePoints(pieces[i]));
    EXPECT_NEAR(bottom + cuts[i], r.yMin, 1e-3) << i;
    EXPECT_NEAR(bottom + cuts[i + 1], r.yMax, 1e-3) << i;
    EXPECT_NEAR(i < 2 ? 2000 * 30 : 0, SeamStrip(pieces[i]), 1) << i;
  }
  std::vector<std::string> labels;
  for (Panel2D* q : Panels())
    labels.push_back(GetPanelLabel(q));
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ((std::vector<std::string>{"12A", "12B", "12C"}), labels);
  ExpectSoundDivision(2000 * 2500, 1e-5);
}

TEST_F(ClothDivisionTest, Version2SymmetrySharesTheLeftoverBetweenTheEndCloths) {
  Rectangle(2000, 2500);
  AnswerPreview(mrOk, "TdisplayCut2");
  ASSERT_TRUE(DividePanelsVersion2(false, true));
  std::vector<double> lows;
  for (Panel2D* q : Panels())
    lows.push_back(BoxOfPoints(OutlinePoints(q)).yMin);
  std::sort(lows.begin(), lows.end());
  const double first = 970 * (2530.0 / 970 - 1) / 2 - 30;
  ASSERT_EQ(3u, lows.size());
  EXPECT_NEAR(0, lows[0], 1e-3);
  EXPECT_NEAR(first, lows[1], 1e-2);
  EXPECT_NEAR(first + 970, lows[2], 1e-2);
  ExpectSoundDivision(2000 * 2500, 1e-5);
  // Each cloth starts at the fabric edge.
  for (Panel2D* q : Panels())
    EXPECT_NEAR(0, q->envelopeBox.yMin, 1e-3);
}

TEST_F(ClothDivisionTest, Version2GapsClosedForAllOrKeptWhole) {
  // Two rectangles whose top edges stop 5 mm short of the corner.
  auto gapped = [&](double x) {
    Panel2D* p = Rectangle(2000, 2500);
    MovePanel(p, x, 0);
    Curve* top = p->firstCurve->next->next;
    top->endPoint.x += 5;
    UpdatePanelEnvelopes(p, 0);
    return p;
  };
  gapped(0);
  gapped(3000);
  uitest::AnswerMessage("Panel has a gap around it", GapAnswerAll);
  AnswerPreview(mrOk, "TdisplayCut2");
  ASSERT_TRUE(DividePanelsVersion2(false, false));
  EXPECT_EQ(6u, Panels().size());        // both closed by the one answer, both divided
  EXPECT_EQ(2u, uitest::Shown().size()); // one question, then the preview

  // Cancel ends the division before any cut: the preview shows the copy undivided, without
  // the lines generated across it.
  KillPanelList(NestList);
  gapped(0);
  uitest::ResetModalDriver();
  uitest::AnswerMessage("Panel has a gap around it", mrCancel);
  AnswerPreview(mrOk, "TdisplayCut2");
  ASSERT_TRUE(DividePanelsVersion2(false, false));
  ASSERT_EQ(1u, Panels().size());
  EXPECT_NEAR(2000.0 * 2500, oracle::Area(OutlinePoints(Panels()[0])), 10);
  EXPECT_EQ(4, CalcNumberOfPointsInCurveList(Panels()[0]->firstCurve) / 2);

  // Answered No, the gap stays; the pieces above a cut cannot close, so the panel is kept
  // whole rather than losing the fabric beyond the cut.
  KillPanelList(NestList);
  gapped(0);
  const double area = oracle::Area(OutlinePoints(Panels()[0]));
  uitest::ResetModalDriver();
  uitest::AnswerMessage("Panel has a gap around it", platform::mrNo);
  uitest::AnswerMessage("problem dividing a panel : 4");
  uitest::AnswerMessage("problem dividing a panel : 4");
  AnswerPreview(mrOk, "TdisplayCut2");
  ASSERT_TRUE(DividePanelsVersion2(false, false));
  ASSERT_EQ(1u, Panels().size());
  EXPECT_NEAR(area, oracle::Area(OutlinePoints(Panels()[0])), 1e-6);
  for (Curve* c = Panels()[0]->firstCurve; c; c = c->next)
    EXPECT_TRUE(c->isOutline); // no cut line is left behind
}

TEST_F(ClothDivisionTest, Version2DrawnLinesCutOnlyFromOutsideToOutside) {
  divideCutLinesPage.set(1);
  for (bool through : {false, true}) {
    KillPanelList(NestList);
    Panel2D* p = Rectangle(2000, 2500);
    AddLine(p, {-100, 1000}, {through ? 2100.0 : 1500.0, 1000}, PenCut);
    AnswerPreview(mrOk, "TdisplayCut2");
    ASSERT_TRUE(DividePanelsVersion2(false, false));
    EXPECT_EQ(through ? 2u : 1u, Panels().size());
    if (through) ExpectSoundDivision(2000 * 2500, 1e-5);
  }
}

TEST_F(ClothDivisionTest, Version2CancelLeavesTheNestFileAsItWas) {
  Rectangle(2000, 2500, "A")->panelNumber = 3;
  Panel2D* other = Rectangle(800, 600, "B");
  other->selected = 0;
  MovePanel(other, 3000, 0);
  const std::string dir = fs::absolute(uitest::TestOutputDir()).string() + "/divide-cancel";
  fs::create_directories(dir);
  auto write = [&](const std::string& name) {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(RewriteFileChecked(path, false));
    WriteNestingFile();
    CloseBinFile();
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<char> before = write("BEFORE.PLT");
  AnswerPreview(mrCancel, "TdisplayCut2");
  EXPECT_FALSE(DividePanelsVersion2(false, false));
  EXPECT_EQ(before, write("AFTER.PLT"));
}

TEST_F(ClothDivisionTest, LoadTimePassesForStyles5And6) {
  for (uint8_t style : {5, 6}) {
    SCOPED_TRACE(style);
    KillPanelList(NestList);
    Panel2D* p = Rectangle(2000, 3000, "a");
    p->selected = 0;
    p->colour = 0x0000FF;
    AddLine(p, {-100, 1000}, {2100, 1000}, style);
    DivideMarkedPanelsAfterLoad();
    std::vector<Panel2D*> panels = Panels();
    ASSERT_EQ(2u, panels.size());
    Panel2D* a = *panels[0]->name == "a" ? panels[0] : panels[1];
    Panel2D* b = a == panels[0] ? panels[1] : panels[0];
    ASSERT_EQ("b", *b->name);
    // The piece beyond the line is selected and takes the next colour.
    EXPECT_EQ(1, b->selected);
    EXPECT_NE(0x0000FF, b->colour);
    RealRect rb = BoxOfPoints(OutlinePoints(b));
    EXPECT_NEAR(1000, rb.yMin, 1e-6);
    EXPECT_EQ(0, a->selected);
    // Style 5 cut the panel itself; style 6 cut a copy, and the panel keeps a plot line.
    RealRect ra = BoxOfPoints(OutlinePoints(a));
    EXPECT_NEAR(style == 5 ? 1000 : 3000, ra.yMax, 1e-6);
    if (style == 6) {
      int plotLines = 0;
      for (Curve* c = a->firstCurve; c; c = c->next)
        if (!c->isOutline && c->penStyle == PenPlot) ++plotLines;
      EXPECT_EQ(1, plotLines);
    }
  }
}

// The load-time pass cuts with seam -1: the allowances are the marked line's own, and a
// negative width belongs to the other side of the line, the piece beyond it. A negative inner
// width takes both of the near side's widths away.
TEST_F(ClothDivisionTest, SeamMinusOneTakesTheLinesWidthsAndNegativeOnesCrossTheLine) {
  struct Case {
    double outer, inner;
    double nearOuter, nearInner, farOuter, farInner; // the cut edge of the piece below, above
  } cases[] = {
      {25, 10, 25, 10, 0, 0},
      {-25, 10, 0, 10, 25, 0},
      {25, -10, 0, 0, 0, 10},
      {-25, -10, 0, 0, 25, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outer) + " " + std::to_string(c.inner));
    KillPanelList(NestList);
    Panel2D* p = Rectangle(2000, 3000, "q");
    p->selected = 0;
    Curve* line = AddLine(p, {-100, 1000}, {2100, 1000}, 5);
    line->setOuterSeam(c.outer);
    line->setInnerSeam(c.inner);
    DivideMarkedPanelsAfterLoad();
    std::vector<Panel2D*> panels = Panels();
    ASSERT_EQ(2u, panels.size());
    // Each piece's outline side along the cut, 1,000 mm above the panel's bottom.
    auto cutEdge = [](Panel2D* piece) -> Curve* {
      const double bottom = BoxOfPoints(OutlinePoints(piece)).yMin;
      const double y = bottom < 500 ? bottom + 1000 : bottom;
      for (Curve* k = piece->firstCurve; k && k->isOutline; k = k->next) {
        Point2D s, e, n;
        GetCurveEnds(k, s, e, n);
        if (std::fabs(s.y - y) < 1e-6 && std::fabs(e.y - y) < 1e-6) return k;
      }
      return nullptr;
    };
    Panel2D* below = BoxOfPoints(OutlinePoints(panels[0])).yMin < 500 ? panels[0] : panels[1];
    Panel2D* above = below == panels[0] ? panels[1] : panels[0];
    Curve* nearEdge = cutEdge(below);
    Curve* farEdge = cutEdge(above);
    ASSERT_NE(nullptr, nearEdge);
    ASSERT_NE(nullptr, farEdge);
    EXPECT_EQ(c.nearOuter, nearEdge->outerSeam());
    EXPECT_EQ(c.nearInner, nearEdge->innerSeam());
    EXPECT_EQ(c.farOuter, farEdge->outerSeam());
    EXPECT_EQ(c.farInner, farEdge->innerSeam());
  }
}

TEST_F(ClothDivisionTest, TurnedPanelsAreCutAcrossTheFabric) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    KillPanelList(NestList);
    Panel2D* p = Rectangle(2500, 2000);
    RotatePanel(p, true, false, 90);
    KeepPanelOnFabric(p);
    UpdatePanelEnvelopes(p, 0);
    auto sheetBox = [](const Panel2D* q) {
      std::vector<Point2D> pts = OutlinePoints(q);
      for (Point2D& pt : pts)
        PanelPointToSheet(q, pt);
      return BoxOfPoints(pts);
    };
    const RealRect whole = sheetBox(p);
    ASSERT_NEAR(2500, whole.yMax - whole.yMin, 1e-6);
    if (version == 1) {
      AnswerPreview(mrOk, "TdisplayCut");
      ASSERT_TRUE(DividePanelsV1(p, false));
    } else {
      AnswerPreview(mrOk, "TdisplayCut2");
      ASSERT_TRUE(DividePanelsVersion2(false, false));
    }
    std::vector<Panel2D*> pieces = Panels();
    ASSERT_EQ(3u, pieces.size());
    std::vector<double> heights;
    for (Panel2D* q : pieces) {
      RealRect r = sheetBox(q);
      heights.push_back(r.yMax - r.yMin);
      EXPECT_NEAR(2000, r.xMax - r.xMin, 1e-3); // every cloth runs the panel's whole length
    }
    std::sort(heights.begin(), heights.end());
    EXPECT_NEAR(560, heights[0], 1e-2);
    EXPECT_NEAR(970, heights[1], 1e-2);
    EXPECT_NEAR(970, heights[2], 1e-2);
    ExpectSoundDivision(2500 * 2000, 1e-5);
  }
}

TEST_F(ClothDivisionTest, ShapedSeamsBulgeByTheDepth) {
  divideShapeSeams.set(1);
  divideDepth.set(0.1);
  dividePoints.set(5);
  Panel2D* p = Rectangle(2000, 1500);
  AnswerPreview(mrOk, "TdisplayCut");
  ASSERT_TRUE(DividePanelsV1(p, false));
  ASSERT_EQ(2u, Panels().size());
  // The lower cloth's seam edge bulges out of it by a tenth of its length at the middle.
  RealRect r = BoxOfPoints(OutlinePoints(Panels()[0]));
  EXPECT_NEAR(970 + 200, r.yMax, 2);
  int splines = 0;
  for (Curve* c = Panels()[0]->firstCurve; c; c = c->next)
    if (c->curveType == SplineCurveType) {
      ++splines;
      EXPECT_EQ(7, c->spline.count);
    }
  EXPECT_EQ(1, splines);
}

TEST_F(ClothDivisionTest, Version2ShapedSeamsBulgeOutOfBothCloths) {
  divideShapeSeams.set(1);
  divideDepth.set(0.1);
  dividePoints.set(5);
  Rectangle(2000, 1500);
  AnswerPreview(mrOk, "TdisplayCut2");
  ASSERT_TRUE(DividePanelsVersion2(false, false));
  ASSERT_EQ(2u, Panels().size());
  RealRect a = BoxOfPoints(OutlinePoints(Panels()[0]));
  RealRect b = BoxOfPoints(OutlinePoints(Panels()[1]));
  if (a.yMin > b.yMin) std::swap(a, b);
  EXPECT_NEAR(970 + 200, a.yMax, 2); // the lower cloth's edge bulges up
  EXPECT_NEAR(970 - 200, b.yMin, 2); // and the upper cloth's down: the broadseam's overlap
  for (Panel2D* q : Panels()) {
    int splines = 0;
    for (Curve* c = q->firstCurve; c; c = c->next)
      if (c->curveType == SplineCurveType) ++splines;
    EXPECT_EQ(1, splines);
  }
}
