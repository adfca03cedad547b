/*
 * Drives plot jobs through global state: the nest list, the preference and fabric records, the job
 * object and the pen and cut lists. The fixture gives every test a known table and fabric, and
 * each test then appends the panels it needs. Some tests run the whole path, PreparePlot and then
 * PlotFrames, with a hook answering the plot dialog, and read the recorded points. Others call
 * BeginFrame and then plot a panel or a frame directly, and read the two lists before they are
 * cleared. Panels get separate y ranges, so a point's height tells which panel or curve it came
 * from.
 */
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "PlotFixture.h"
#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Panel2D.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "plotting/PlotFrame.h"
#include "plotting/PlotJob.h"
#include "testing/PanelBuilders.h"

namespace {

// A rectangle panel in sheet millimetres: its envelope the four sides.
Panel2D* RectPanel(double x0, double x1, double y0, double y1, int number) {
  Panel2D* p = testsupport::EnvelopePanel({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  p->panelNumber = static_cast<uint16_t>(number);
  // The box takes the low corner and then the high corner, while the parameters give both x values
  // first. Swapping the middle two would still compile.
  p->box = {x0, y0, x1, y1};
  return p;
}

class PlotJobTest : public PlotFixture {
protected:
  void SetUp() override {
    PlotFixture::SetUp();
    // Dropping the pointer leaks nothing after another test of this class, because TearDown has
    // already freed that test's panels.
    NestList = nullptr;
    FabricWidth.set(1000);
    TableWidth.set(2000);
    // With a frame factor of 1 and no pen lift, this makes a full frame 10000 long, the length
    // that the boundaries expected below are worked out from.
    TableLength.set(10000);
    FrameFactor.set(1);
    PenLift.set(0);
    EdgeShift.set(0);
    LMarkOption.set(0);
    PlotSectionLength.set(0);
    CompletePanelsOnly.set(0);
    FramingOption.set(0);
    PlotCutLines.set(1);
    PlotPlotLines.set(1);
    UsePenForKnife.set(1);
    ScreenPlotOnly.set(0);
    CheckMarks.set(0);
    NumberSeamedPanels.set(0);
    NumberUnseamedPanels.set(0);
    PlotTextFlag.set(0);
    PlotInternalLines.set(0);
    PlotSeamLines.set(0);
    RunPlotDialogHook = nullptr;
  }
  void TearDown() override {
    KillPanelList(NestList);
    // The hook is global, so one left set would answer the dialog of a later test.
    RunPlotDialogHook = nullptr;
    PlotFixture::TearDown();
  }
  // Appends at the tail, so panels keep the order they were added in. Walking the address of each
  // link lets an empty list take the same path as a full one. The list takes over the panel, which
  // TearDown frees.
  void Add(Panel2D* p) {
    Panel2D** tail = &NestList;
    while (*tail)
      tail = &(*tail)->next;
    *tail = p;
  }
};

TEST_F(PlotJobTest, FrameCounts) {
  Add(RectPanel(0, 10000, 0, 100, 1));
  int32_t n;
  CountFrames(n);
  EXPECT_EQ(2, n); // exactly one frame length: trunc(1) + 1
  KillPanelList(NestList);
  // 3000 / 10000 truncates to 0, and adding 1 gives the single frame expected.
  Add(RectPanel(0, 3000, 0, 100, 1));
  CountFrames(n);
  EXPECT_EQ(1, n);
}

// Panels A 0-9.5 m, B 9-18 m and C 9.8-19.5 m with frames of 10 m and complete panels: the
// first frame ends at 9 m and the second at 9.8 m, so "frames 1 to 2" must cut B.
TEST_F(PlotJobTest, CompletePanelFramesDoNotSkipAPanel) {
  CompletePanelsOnly.set(1);
  Add(RectPanel(0, 9500, 0, 100, 1));
  Add(RectPanel(9000, 18000, 200, 300, 2));
  Add(RectPanel(9800, 19500, 400, 500, 3));
  double x;
  FrameBoundaryAt(1, x);
  EXPECT_EQ(9000, x);
  // The second frame starts at 9000 and could reach 19000, but C runs on to 19500, so the boundary
  // falls back to C's start at 9800.
  FrameBoundaryAt(2, x);
  EXPECT_EQ(9800, x);
  // Stands in for the operator, choosing frames 1 to 2 of all panels. The range is given twice, as
  // frame numbers and as the boundaries 0 and 2, and the two must agree. Returning true accepts
  // the dialog.
  RunPlotDialogHook = [](int32_t& first, int32_t& last, double& start, uint8_t, uint8_t&, uint8_t,
                         uint8_t& selected, double& end) {
    first = 1;
    last = 2;
    FrameBoundaryAt(0, start);
    FrameBoundaryAt(2, end);
    selected = 0;
    return true;
  };
  ThePlotJob.jobCode = 0;
  ASSERT_TRUE(PreparePlot(ThePlotJob, 6, 0, 1));
  PlotFrames(ThePlotJob);
  bool cutB = false;
  // Only B lies between y 200 and 300: A ends at 100 and C starts at 400. Testing y also avoids
  // depending on where each frame puts its x origin.
  for (const Point2D& p : Points(Take()))
    cutB |= p.y >= 200 && p.y <= 300;
  EXPECT_TRUE(cutB);
}

// Each case makes one group of settings unacceptable and expects PreparePlot to return false, show
// the listed dialogs and leave the preference record byte for byte as the case set it up.
TEST_F(PlotJobTest, RefusalsLeaveThePreferencesAsTheyWere) {
  Add(RectPanel(0, 1000, 0, 100, 1));
  struct Case {
    void (*setup)();
    const char* question; // answered No; nil when none
    const char* message;  // answered OK; nil when none
  };
  const Case cases[] = {
      {[] {
         LMarkOption.set(1);
         LMarkDistance.set(1);
         PenLift.set(5);
       },
       "The L-Mark will be clipped", "To prevent clipping go to the Hardware dialogue"},
      {[] {
         MachineType.set(9);
         EliminateDoubleCut.set(1);
         PlotIndividually.set(1);
       },
       "will not work if \"plot panels individually\"", "For \"Eliminate double cutting\" to work"},
      {[] { PlotSectionLength.set(5); }, "\"Partial cutting\" is ticked", nullptr},
      // Settings with which a job would send nothing, or run for ever on a frame of no length.
      {[] { FrameFactor.set(0); }, nullptr, "is too small to plot anything"},
      {[] { FrameFactor.set(-1); }, nullptr, "is too small to plot anything"},
      {[] { FrameFactor.set(1e-6); }, nullptr, "is too small to plot anything"},
      {[] { TableLength.set(0); }, nullptr, "The table length in the preferences is 0 mm"},
      {[] { PenLift.set(1e9); }, nullptr, "leaves no part of the fabric to plot on"},
      {[] { PenSpeed.set(0); }, nullptr, "The \"pen speed\" of 0 mm/s is below the least"},
      {[] {
         MachineType.set(13);
         // Usable scales matter here, since the next case shows that a bad scale on this machine
         // is refused with a different message.
         XScale.set(5);
         YScale.set(5);
         RotarySpeed.set(0);
       },
       nullptr, "The \"knife speed\" of 0 mm/s"},
      {[] {
         MachineType.set(13);
         XScale.set(0.5);
       },
       nullptr, "\"x-scale\" or \"y-scale\" in the Hardware dialogue are incorrect"},
      {[] { FabricWidth.set(2500); }, nullptr,
       "(Fabric Width+Edge Shift) is greater than the width of the plotter"},
      {[] {
         RunPlotDialogHook = [](int32_t&, int32_t&, double&, uint8_t, uint8_t&, uint8_t,
                                uint8_t& selected, double&) {
           // Asks for selected panels only, although the test has marked none as selected.
           selected = 1;
           return true;
         };
       },
       nullptr, "There are no panels selected"},
  };
  std::vector<uint8_t> base(PrefRec, PrefRec + PrefRecSize);
  std::vector<uint8_t> fabricBase(FabricRec, FabricRec + FabricRecSize);
  for (const Case& c : cases) {
    // Both records go back to the starting state, so settings from one case cannot cause the
    // refusal in the next. The dialog hook lies outside the records and is cleared separately.
    std::memcpy(PrefRec, base.data(), PrefRecSize);
    std::memcpy(FabricRec, fabricBase.data(), FabricRecSize);
    RunPlotDialogHook = nullptr;
    c.setup();
    // The snapshot is taken after the setup, so the comparison covers what PreparePlot changes and
    // not what the case changed.
    std::vector<uint8_t> before(PrefRec, PrefRec + PrefRecSize);
    uitest::ResetModalDriver();
    if (c.question) uitest::AnswerMessage(c.question, platform::mrNo);
    if (c.message) uitest::AnswerMessage(c.message, platform::mrOk);
    ThePlotJob.jobCode = 0;
    EXPECT_FALSE(PreparePlot(ThePlotJob, MachineType.get(), 0, 1))
        << (c.message ? c.message : c.question);
    // An answer still pending means that an expected question or message never appeared.
    EXPECT_EQ(0u, uitest::PendingAnswers()) << (c.message ? c.message : c.question);
    EXPECT_EQ(0, std::memcmp(before.data(), PrefRec, PrefRecSize))
        << (c.message ? c.message : c.question);
  }
}

TEST_F(PlotJobTest, ACutterWithoutPenOffsetPlotsWith70mm) {
  Add(RectPanel(0, 1000, 0, 100, 1));
  MachineType.set(14);
  XScale.set(5);
  YScale.set(5);
  CurrentPen.set(1);
  PenCount.set(1);
  // A zero offset on the current pen is what PreparePlot replaces with 70. Unlike the refusals
  // above, this accepted job does change the preferences.
  PenXOffset(1).set(0);
  ThePlotJob.jobCode = 0;
  ASSERT_TRUE(PreparePlot(ThePlotJob, 14, 0, 1));
  EXPECT_EQ(70, PenXOffset(1).get());
}

// Back lines: only the curves of the back styles, and no outline; otherwise never those.
TEST_F(PlotJobTest, BackLinesPlotOnlyTheBackStyles) {
  PlotInternalLines.set(1);
  Panel2D* panel = RectPanel(0, 1000, 0, 500, 1);
  // Each style has its own height, so the y values found later name the styles that were plotted.
  const std::pair<uint8_t, double> styles[] = {
      {PenPlot, 100}, {PenCut, 200}, {PenPlotBack, 300}, {PenCutBack, 400}};
  Curve* last = nullptr;
  for (auto [style, y] : styles) {
    Curve* c = NewStraightLineCurve({100, y}, {900, y});
    c->isOutline = 0;
    c->penStyle = style;
    if (last) {
      last->next = c;
      c->prev = last;
    } else {
      panel->firstCurve = c;
    }
    last = c;
  }
  Add(panel);
  // Heights 0 and 500 are the panel's own bottom and top edges, so they show whether the outline
  // was plotted.
  const std::pair<uint8_t, std::set<long>> cases[] = {{0, {0, 100, 200, 500}}, {1, {300, 400}}};
  for (const auto& [back, heights] : cases) {
    // Without clearing both lists, the heights of the first pass would still be found in the
    // second.
    KillPlotList(PlotPenList);
    KillPlotList(PlotCutList);
    BeginFrame(1, 1, "", 0, 10000);
    PlotPanel(panel, back, 0, 10000, 10000);
    std::set<long> got;
    for (PlotItem* list : {PlotPenList, PlotCutList})
      for (PlotItem* p = list; p; p = p->next)
        got.insert(std::lround(p->target.y));
    EXPECT_EQ(heights, got) << int(back);
  }
}

// With complete panels, a panel across the fixed frame end that fits within a frame goes
// whole into the next frame.
TEST_F(PlotJobTest, CompletePanelFramesNeverSplitAShortPanel) {
  CompletePanelsOnly.set(1);
  Add(RectPanel(0, 9500, 0, 100, 1));
  Add(RectPanel(9800, 12000, 200, 300, 2));
  // Gathers the distinct x values of the second panel from both lists, then empties them so that
  // the next frame starts with nothing left over.
  auto xsOfSecond = [] {
    std::set<long> xs;
    for (PlotItem* list : {PlotPenList, PlotCutList})
      for (PlotItem* p = list; p; p = p->next)
        if (p->target.y >= 200 && p->target.y <= 300) xs.insert(std::lround(p->target.x));
    KillPlotList(PlotPenList);
    KillPlotList(PlotCutList);
    return xs;
  };
  uint8_t partly = 0;
  double end = 10000;
  BeginFrame(1, 1, "", 0, end);
  PlotFrameContents(ThePlotJob, end, 0, 0, partly, 0);
  // PlotFrameContents moves the end it was given: the second panel crosses 10000 but is only 2200
  // long, so the frame stops at its start.
  EXPECT_EQ(9800, end);
  EXPECT_TRUE(xsOfSecond().empty());
  end = 19800;
  BeginFrame(1, 2, "", 9800, end);
  PlotFrameContents(ThePlotJob, end, 0, 0, partly, 9800);
  EXPECT_EQ((std::set<long>{0, 2200}), xsOfSecond()); // both ends, frame-relative
}

} // namespace
