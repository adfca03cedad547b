/*
 * Exercises the nesting window without a host: the tests drive its layout, view, drawing, menu and
 * life-cycle functions directly and read the results from globals. Tests on the fixture start from
 * fixed preferences and a freshly created form on a wide screen. Most then put rectangles in
 * NestList, lay out the drawing area, work out the scale in NestView and compare rectangles,
 * canvas pixels or texts in Korvid. Message boxes are played by uitest: an answer is queued before
 * the call that asks, and the texts shown can be read back. The state is shared by the whole
 * process, so what a test changes has to be put back for the next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Panel2D.h"
#include "core/Polygons.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "nesting/NestUndo.h"
#include "nesting/PanelCommands.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/OverLap.h"
#include "panels/RWPanel.h"
#include "platform/clock/Clock.h"
#include "platform/testing/ModalDriver.h"
// Qt's headers last: its keyword macros would clash with the system's own names.
#include "platform/ui/CanvasImage.h"
#include "testing/PanelBuilders.h"
#include <QImage>

namespace {

// Red sits in the low byte here, so 0x0000FF is red and 0xFF0000 would be blue.
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;

// The window's logic alone, on a 1600 x 1000 screen, with a fabric 1000 mm wide.
class KorvidLogic : public ::testing::Test {
protected:
  // Preferences are set before the layout and the creation step, so both run under known values.
  // The closing assertion makes sure that creation on the wide screen asked nothing; a test that
  // counts messages can then start from zero.
  void SetUp() override {
    savedHost_ = GetKorvidHost();
    SetKorvidHost(nullptr);
    NestList = nullptr;
    FabricWidth.set(1000);
    PanelGap.set(0);
    Fabric1078.set(0);
    DisplayFlag.set(0);
    DrawInternalCurves.set(0);
    LengthUnit.set(0);
    Decimals.set(1);
    NestZoomNumber.set(2);
    FabricStartMode.set(0);
    MachineType.set(0);
    ClearDocStatus(NestDocStatus);
    NestFitMode = false;
    NestSquashFactor = 1;
    InitKorvidLayout();
    KorvidFormCreate();
    ASSERT_EQ(0u, uitest::Shown().size());
  }
  // Undoes what single tests leave in the globals. Emptying KorvidDocuments matters most: some
  // tests install handlers there that write to statics of the test, and a later test must not
  // reach them. The host goes back last, after the layout has been reset without one.
  void TearDown() override {
    ClearAllNestUndo();
    KillPanelList(NestList);
    NestView = ViewRec{};
    NestDrawingArea = EmptyRect;
    NestDirtyRect = EmptyRect;
    NestFitMode = false;
    NestSquashFactor = 1;
    ClearDocStatus(NestDocStatus);
    KorvidIsMainWindow = false;
    KorvidCommandLine.clear();
    KorvidDocuments = {};
    KnifeHeadUpDown = 0;
    InitKorvidLayout();
    SetKorvidHost(savedHost_);
  }

  // Builds a panel with x along the nest and y across it, in millimetres, and adds it to NestList.
  // The nest owns it from then on: the returned pointer is for changing or moving the panel and
  // must not be used after KillPanelList.
  static Panel2D* Rect(double x, double y, double w, double h, int32_t colour = Red) {
    Panel2D* p = testsupport::RectanglePanel(x, y, w, h);
    p->colour = colour;
    return testsupport::AddToNest(p);
  }

  // A nest as a load shows it: fit mode, squash 1, the view fitted.
  static void ShowFitted() {
    // The order counts. The mode decides how large the drawing area is, the scale comes from that
    // area, the fit corrects the scale for long nests, and the panels' screen polygons are worked
    // out last because they hold pixels of the final view.
    NestFitMode = true;
    NestSquashFactor = 1;
    NestView.originX = 1;
    LayoutDrawingArea();
    CalcNestViewScale();
    FitNestView();
    CalcAllPanel2DPolyPoints();
  }

  // The same chain as in ShowFitted but with the scroll bars in place. The view's originX is left
  // as it stands, so a test that cares about it sets it or scrolls.
  static void ShowZoomed() {
    NestFitMode = false;
    NestSquashFactor = 1;
    LayoutDrawingArea();
    CalcNestViewScale();
    FitNestView();
    CalcAllPanel2DPolyPoints();
  }

  // The deep copy freezes the picture; without it later drawing on the canvas could show up in the
  // image kept for comparison.
  static QImage Snapshot() { return platform::CanvasImage(KorvidCanvas).copy(); }
  static uint32_t At(int x, int y) { return KorvidCanvas.Pixel(x, y); }
  static IntPoint Screen(const Point2D& p) {
    IntPoint s;
    WorldToScreen(&NestView, p, s);
    return s;
  }
  static void PaintAll() {
    KorvidFormPaint({0, 0, Korvid.ClientWidth - 1, Korvid.ClientHeight - 1});
  }

  // Columns of the ruler where a tick runs down to its bottom.
  static std::vector<int> TickColumns() {
    // Looks along a single row, two pixels above the last row of the ruler. Each black pixel gives
    // an entry, so the exact counts expected below also require that a tick is one pixel wide and
    // that no label reaches down to this row.
    std::vector<int> columns;
    int y = Korvid.rulerArea.Bottom - 3;
    for (int x = Korvid.rulerArea.Left; x < Korvid.rulerArea.Right; ++x)
      if (At(x, y) == Black) columns.push_back(x);
    return columns;
  }

  // The host found at SetUp, kept only to be handed back in TearDown.
  KorvidHost* savedHost_ = nullptr;
};

TEST_F(KorvidLogic, TheDesignedFormAndItsCreationOnTheScreen) {
  // SetUp has already run the creation step, which moves controls and changes limits, so the
  // designed values are visible only after the layout is reset.
  InitKorvidLayout();
  // A reference to the global window, not a copy: the same name shows the values after
  // KorvidFormCreate further down.
  const KorvidWindow& k = Korvid;
  EXPECT_EQ(791, k.ClientWidth);
  EXPECT_EQ(463, k.ClientHeight);
  EXPECT_EQ("nesting", k.Caption);
  EXPECT_EQ(100, k.Tag);
  EXPECT_EQ(KorvidTeal, k.Colour);
  EXPECT_EQ(790, k.MinWidth);
  EXPECT_EQ(300, k.MinHeight);
  EXPECT_TRUE(k.KeyPreview);
  EXPECT_TRUE(RectEquals(IntRect{0, 94, 763, 343}, k.Shape1.Bounds()));
  EXPECT_TRUE(RectEquals(IntRect{0, 61, 796, 94}, k.ruler.Bounds()));
  EXPECT_TRUE(RectEquals(IntRect{0, 344, 763, 364}, k.HControl.Bounds()));
  EXPECT_TRUE(RectEquals(IntRect{764, 95, 784, 343}, k.VControl.Bounds()));
  EXPECT_FALSE(k.HControl.Enabled);
  EXPECT_FALSE(k.VControl.Enabled);
  EXPECT_EQ(0, k.HControl.Max);
  EXPECT_FALSE(k.radFile1.Visible);
  EXPECT_TRUE(k.radFile1Checked);
  EXPECT_EQ(1, k.radFile1Tag);
  EXPECT_FALSE(k.SpeedButton2.Visible);
  EXPECT_EQ(1, k.paintReady);
  EXPECT_EQ(0, k.plotRunning);
  const char* texts[] = {"fabric=", "", "length=", "", "efficiency=", "", "X=", "", "Y=", "", ""};
  const int widths[] = {55, 95, 55, 95, 85, 75, 50, 95, 30, 95, 50};
  // Captions and values alternate. The even panels up to 8 are right-aligned captions without a
  // bevel; the odd ones hold the values and have one. Panel 10 is even but has no caption role,
  // hence the limit in the alignment check.
  for (int i = 0; i < KorvidStatusPanelCount; ++i) {
    EXPECT_EQ(texts[i], k.Status[i].Text) << i;
    EXPECT_EQ(widths[i], k.Status[i].Width) << i;
    EXPECT_EQ(i % 2 == 0 && i < 10, k.Status[i].AlignRight) << i;
    EXPECT_EQ(!k.Status[i].AlignRight, k.Status[i].Bevel) << i;
  }

  // Creation on a 1600 pixel screen: the form is 4 pixels wider than the screen, the
  // vertical bar 17 pixels in from the form's right edge, the others up to it.
  KorvidFormCreate();
  EXPECT_EQ(1604, KorvidFormWidth());
  // The bar is 20 pixels wide, so its left edge is 1604 - 17 - 20 = 1567. The horizontal bar and
  // the frame start at 0 and end there, which makes their width the same number.
  EXPECT_EQ(1567, k.VControl.Left);
  EXPECT_EQ(1567, k.HControl.Width);
  EXPECT_EQ(1567, k.Shape1.Width);
  EXPECT_EQ(k.scale.Left, k.SpeedButton2.Left);
  // Creation lowers the minimum height from the designed 300 to 280 and leaves the client height
  // alone.
  EXPECT_EQ(280, k.MinHeight);
  EXPECT_EQ(463, k.ClientHeight);
  EXPECT_EQ(&KorvidCanvas, NestView.canvas);
  EXPECT_EQ(1588, KorvidCanvas.Width());
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

TEST_F(KorvidLogic, ASmallScreenIsWarnedAboutAndCreationGoesOn) {
  // The width is ample and the height one pixel short of 600, so a single failing dimension is
  // enough for the warning. It comes as two boxes, and both answers have to be queued before
  // creation runs.
  platform::SetWorkAreaForTest({0, 0, 1024, 599});
  uitest::AnswerMessage("Screen size is too small : 1024 x 599", platform::mrOk);
  uitest::AnswerMessage("Quintar needs at least 800 x 600", platform::mrOk);
  InitKorvidLayout();
  KorvidFormCreate();
  ASSERT_EQ(2u, uitest::Shown().size());
  EXPECT_EQ("Screen size is too small : 1024 x 599", uitest::Shown()[0].text);
  EXPECT_EQ("Quintar needs at least 800 x 600", uitest::Shown()[1].text);
  // Creation still follows the screen after the warning: 1024 + 4 pixels.
  EXPECT_EQ(1028, KorvidFormWidth());
  EXPECT_EQ(&KorvidCanvas, NestView.canvas);
}

TEST_F(KorvidLogic, TheDrawingAreaTakesTheScrollBarsRoomInFitMode) {
  NestFitMode = true;
  LayoutDrawingArea();
  // Right and bottom lie just outside the area, so this is 1586 x 268 pixels. With the bars in
  // place it loses 21 pixels of width and 20 of height and becomes 1565 x 248; the pixel figures
  // in the later tests start from these two sizes.
  EXPECT_TRUE(RectEquals(IntRect{1, 95, 1587, 363}, Korvid.drawingArea));
  EXPECT_TRUE(RectEquals(Korvid.drawingArea, NestDrawingArea));
  EXPECT_TRUE(RectEquals(IntRect{1, 62, 1592, 93}, Korvid.rulerArea));
  NestFitMode = false;
  LayoutDrawingArea();
  EXPECT_TRUE(RectEquals(IntRect{1, 95, 1566, 343}, Korvid.drawingArea));
  // A bar left of the window's edge would give the frame a negative width; the layout stops at a
  // minimum of 200 instead.
  Korvid.VControl.Left = -30;
  LayoutDrawingArea();
  EXPECT_EQ(200, Korvid.Shape1.Width);
}

TEST_F(KorvidLogic, FitModeShrinksALongNestAlongBothAxesAndGrowsAShortOneBack) {
  // Fit mode: the area is 1586 pixels wide and 268 high, where the fabric would be 267
  // pixels high; 10 m fit in 1576 pixels, at the same scale across the fabric.
  Rect(0, 0, 10000, 500);
  ShowFitted();
  EXPECT_NEAR(1576, 10000 * NestView.a11, 1e-6);
  EXPECT_DOUBLE_EQ(NestView.a11, NestView.a22);
  // Unsquashed, 267 pixels for 1000 mm make 0.267 pixels a millimetre, and 10000 mm would need
  // 2670 pixels. Only 1576 are there, so the factor is 1576 / 2670, about 0.59, and the scale
  // drops to 0.1576.
  EXPECT_NEAR(1576.0 / 2670, NestSquashFactor, 1e-12);
  // The panel is drawn 10000 x 500 to scale, its foot on the fabric's edge at the bottom.
  const IntRect drawn = NestList->polygon->bounds;
  EXPECT_NEAR(1576, drawn.Right - drawn.Left, 1);
  EXPECT_NEAR(78.8, drawn.Bottom - drawn.Top, 1);
  // The bottom row of the area is 362, one less than its exclusive Bottom of 363. The view's
  // origin stands on the same row, so y = 0 is the last visible line.
  EXPECT_EQ(362, drawn.Bottom);
  EXPECT_FALSE(Korvid.HControl.Visible);
  EXPECT_FALSE(Korvid.VControl.Visible);
  EXPECT_EQ(1, NestView.originX);
  EXPECT_EQ(362, NestView.originY);

  // A short nest is grown back, but never beyond the fabric filling the height.
  KillPanelList(NestList);
  Rect(0, 0, 3000, 500);
  // Starts from a nest left half shrunk. 3000 mm at 0.267 take only 801 of the 1576 pixels, so the
  // factor can go back to 1. The return value says that the view changed, and the whole drawing
  // area is then marked for repainting.
  NestSquashFactor = 0.5;
  CalcNestViewScale();
  EXPECT_TRUE(FitNestView());
  EXPECT_EQ(1, NestSquashFactor);
  EXPECT_TRUE(RectEquals(Korvid.drawingArea, NestDirtyRect));
  // With room to spare and the fabric filling the height nothing changes.
  EXPECT_FALSE(FitNestView());

  // Zoom mode keeps equal scales.
  NestFitMode = false;
  // A factor left over from fit mode must not survive in zoom mode, where a nest too long for the
  // window is scrolled rather than shrunk.
  NestSquashFactor = 0.3;
  FitNestView();
  EXPECT_EQ(1, NestSquashFactor);
  EXPECT_EQ(NestView.a11, NestView.a22);

  // Without panels nothing is touched.
  KillPanelList(NestList);
  // Arbitrary values that no fit would produce: finding them unchanged afterwards shows that an
  // empty nest makes FitNestView return before it writes anything.
  NestView.originX = 77;
  NestSquashFactor = 0.25;
  EXPECT_FALSE(FitNestView());
  EXPECT_EQ(77, NestView.originX);
  EXPECT_EQ(0.25, NestSquashFactor);
}

TEST_F(KorvidLogic, ZoomModeScrollBarsFollowTheViewAndScrollIt) {
  Rect(0, 0, 10000, 500);
  ShowZoomed();
  // Zoom 2: 0.494 pixels a millimetre, the nest 4940 pixels long in an area 1565 wide.
  EXPECT_DOUBLE_EQ(0.494, NestView.a11);
  EXPECT_DOUBLE_EQ(0.494, NestView.a22);
  EXPECT_TRUE(Korvid.HControl.Visible);
  EXPECT_TRUE(Korvid.HControl.Enabled);
  EXPECT_EQ(69, Korvid.HControl.Max);
  // Vertically 494 pixels of fabric in 247: 24 steps of 10 pixels.
  EXPECT_EQ(24, Korvid.VControl.Max);

  // The horizontal position snaps the origin to steps of 50 pixels.
  NestView.originX = -1010;
  UpdateHScroll();
  EXPECT_EQ(20, Korvid.HControl.Position);
  EXPECT_EQ(-1000, NestView.originX);

  // The first argument is the kind of scroll, the second the wanted position. Position 21 puts the
  // origin at 21 * 50 = 1050 pixels to the left.
  HControlScroll(1, 21);
  EXPECT_EQ(21, Korvid.HControl.Position);
  EXPECT_EQ(-1050, NestView.originX);
  // The same position again is nothing, except from the thumb.
  NestView.originX = 5;
  HControlScroll(1, 21);
  EXPECT_EQ(5, NestView.originX);
  HControlScroll(4, 21);
  EXPECT_EQ(-1050, NestView.originX);
  HControlScroll(5, 30); // dragging the thumb
  EXPECT_EQ(21, Korvid.HControl.Position);

  // Position 0 shows the far edge at the top of the area, the maximum the near edge at its
  // bottom.
  VControlScroll(4, 0);
  EXPECT_EQ(Korvid.drawingArea.Top, Screen({0, 1000}).y);
  VControlScroll(4, 24);
  EXPECT_EQ(Korvid.drawingArea.Bottom - 1, Screen({0, 0}).y);
  UpdateVScroll();
  EXPECT_EQ(24, Korvid.VControl.Position);

  // Fit mode hides both bars and ignores scrolling.
  ShowFitted();
  EXPECT_FALSE(Korvid.HControl.Visible);
  double x = NestView.originX;
  HControlScroll(3, 5);
  EXPECT_EQ(x, NestView.originX);
}

TEST_F(KorvidLogic, ResizingInZoomModeKeepsTheLeftEdgeOfTheView) {
  Rect(0, 0, 20000, 500);
  ShowZoomed();
  // Scrolls well into the nest first; at position 0 the left edge would stay put without any work
  // by the resize step.
  HControlScroll(4, 40);
  Point2D before;
  IntPoint left{Korvid.drawingArea.Left, 200};
  ScreenToWorld(&NestView, left, before);
  ApplyClientSize(Korvid.ClientWidth, Korvid.ClientHeight + 200);
  KorvidFormResize();
  // The scale follows the height of the drawing area, so a taller window enlarges the picture. The
  // origin has to be worked out anew to keep the same millimetre at the left edge.
  EXPECT_GT(NestView.a11, 0.494);
  Point2D after;
  ScreenToWorld(&NestView, left, after);
  // Within the horizontal scroll step.
  EXPECT_NEAR(before.x, after.x, 50 / NestView.a11);
}

TEST_F(KorvidLogic, TheRulerCountsMetresOrFeetAndNeverCrowdsItsLabels) {
  Rect(0, 0, 10500, 500);
  ShowFitted();
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  std::vector<int> ticks = TickColumns();
  // 10500 mm hold ten whole metres. The first tick stands at 1 m, not at 0, and the last at 10 m.
  ASSERT_EQ(10u, ticks.size());
  EXPECT_EQ(Screen({1000, 0}).x, ticks[0]);
  EXPECT_EQ(Screen({10000, 0}).x, ticks[9]);

  LengthUnit.set(4);
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  ticks = TickColumns();
  ASSERT_EQ(34u, ticks.size()); // 10500 mm is 34.4 feet
  // The foot used is the US survey foot, 1200/3937 m, slightly longer than 304.8 mm. The
  // difference is far below a pixel here, but the expected position follows the same definition.
  EXPECT_EQ(Screen({304.8006096012192, 0}).x, ticks[0]);

  // 200 m squashed into the area: only ticks with room for a four-digit label are drawn.
  LengthUnit.set(0);
  KillPanelList(NestList);
  Rect(0, 0, 200000, 500);
  ShowFitted();
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  ticks = TickColumns();
  ASSERT_GT(ticks.size(), 5u);
  // A tick at each metre would come about every 8 pixels (1576 / 200), too close for the labels,
  // so some have to be left out. The lower bound above guards against leaving out nearly all of
  // them.
  EXPECT_LT(ticks.size(), 199u);
  int width = KorvidCanvas.TextWidth("9999");
  for (size_t i = 1; i < ticks.size(); ++i)
    EXPECT_GT(ticks[i] - ticks[i - 1], width) << i;

  // A nest 3.2e16 mm long (a panel of a broken layout): as many labels as have room, at once;
  // the tick count runs past any 32-bit counter.
  KillPanelList(NestList);
  // That is 3.2e13 metres, while 32 bits count to about 4.3e9. Stepping through the ticks one by
  // one would practically never end, so the drawing has to go straight from one label with room to
  // the next.
  Rect(0, 0, 3.2e16, 500);
  ShowFitted();
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  ticks = TickColumns();
  ASSERT_GT(ticks.size(), 2u);
  width = KorvidCanvas.TextWidth("99999");
  for (size_t i = 1; i < ticks.size(); ++i)
    EXPECT_GT(ticks[i] - ticks[i - 1], width) << i;

  // Drawing the ruler for an empty nest also has to wipe the ticks of the previous call, which are
  // still on the canvas at this point.
  KillPanelList(NestList);
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  EXPECT_TRUE(TickColumns().empty());
}

TEST_F(KorvidLogic, TheUsedFabricLeavesOutTheStartTriangle) {
  // The triangle left out runs 2000 mm along the fabric and is 400 mm high at its start, falling
  // to zero at x = 2000. Mode 1 leaves out this part, mode 2 the one measured by the other 600 mm
  // of the width.
  FabricStartAcross.set(2000);
  FabricStartUp.set(400);
  struct Case {
    int mode;
    double x;
    double used;
  } cases[] = {
      {0, 1000, 1000000},
      {1, 1000, 1000000 - 400 * (1000 - 1000.0 * 1000 / 4000)},
      {2, 1000, 1000000 - 600 * 750},
      {1, 3000, 3000000 - 400 * 1000}, // past the start: the whole triangle
      {2, 2000, 2000000 - 600 * 1000},
  };
  // For mode 1 at x = 1000 the height has fallen from 400 to 200, 300 on average, so 300000 of the
  // 1000000 square millimetres go. Mode 2 loses 600 * 750 = 450000. From 2000 on the loss stays at
  // the full triangle, 400000 in mode 1.
  for (const Case& c : cases) {
    FabricStartMode.set(static_cast<int16_t>(c.mode));
    EXPECT_NEAR(c.used, UsedFabricArea(c.x), 1e-6) << c.mode << " " << c.x;
  }
}

TEST_F(KorvidLogic, TheStatusBarShowsWidthLengthAndEfficiency) {
  FabricWidth.set(914.4);
  UpdateNestStatusBar();
  EXPECT_EQ("914.4mm", Korvid.Status[1].Text);
  // With no panels the length is a plain zero, but an efficiency would divide by zero area, so its
  // field stays blank.
  EXPECT_EQ("0mm", Korvid.Status[3].Text);
  EXPECT_EQ("", Korvid.Status[5].Text);

  FabricWidth.set(1000);
  Rect(0, 0, 1000, 500);
  UpdateNestStatusBar();
  // One decimal is set, yet a whole number is shown without it, unlike the efficiency, which keeps
  // its ".0".
  EXPECT_EQ("1000mm", Korvid.Status[3].Text);
  EXPECT_EQ("50.0%", Korvid.Status[5].Text);

  FabricStartMode.set(1);
  FabricStartAcross.set(2000);
  FabricStartUp.set(400);
  UpdateNestStatusBar();
  // The panel covers 500000 square millimetres. The start triangle takes 300000 from the 1000000
  // of fabric, and 500000 / 700000 gives 71.4 %.
  EXPECT_EQ("71.4%", Korvid.Status[5].Text);

  // The same 1000 mm in each unit. Code 4 reads inches here, although the ruler counts feet for
  // it.
  struct Unit {
    int code;
    const char* length;
  } units[] = {{2, "1m"}, {4, "39.4in"}, {1, "100cm"}};
  for (const Unit& u : units) {
    LengthUnit.set(static_cast<int16_t>(u.code));
    UpdateNestStatusBar();
    EXPECT_EQ(u.length, Korvid.Status[3].Text) << u.code;
  }
}

// A panel wider than the fabric takes the cloth it lies on, beyond the fabric's width too:
// the figure stays at most 100 %, and the check before a cut names that panel.
TEST_F(KorvidLogic, APanelWiderThanTheFabricCountsTheClothItTakes) {
  // Length runs along the nest and width across it; y may be negative for a panel hanging over the
  // near edge.
  struct Placed {
    double x, y, length, width;
  };
  // The extra width counts over the whole length of the nest. In the second case 1200 mm by 2000
  // mm of cloth are taken and 1800000 / 2400000 is 75 %. In the third 300 mm are added below the
  // 1000 mm of fabric: 1100000 / 1300000 is 84.6 %. The last has more panel area than cloth, 1.5
  // to 1, and is held at 100 %.
  const struct {
    std::vector<Placed> panels;
    const char* efficiency;
  } cases[] = {
      {{{0, 0, 1000, 1200}}, "100.0%"},
      {{{0, 0, 1000, 1200}, {1000, 0, 1000, 600}}, "75.0%"},
      // Over the near edge: the cloth below it is taken, the fabric above it left.
      {{{0, -300, 1000, 1100}}, "84.6%"},
      // Panels over one another count no more than the cloth.
      {{{0, 0, 1000, 1000}, {0, 0, 1000, 500}}, "100.0%"},
  };
  for (const auto& c : cases) {
    // The cases are independent: panels left from the one before would add to both the length and
    // the area.
    KillPanelList(NestList);
    for (const Placed& p : c.panels)
      Rect(p.x, p.y, p.length, p.width);
    UpdateNestStatusBar();
    EXPECT_EQ(c.efficiency, Korvid.Status[5].Text) << c.panels.size() << " " << c.panels[0].y;
  }

  KillPanelList(NestList);
  Rect(0, 0, 1000, 800);
  Panel2D* wide = Rect(1000, 0, 1000, 1200);
  // Only the second panel reaches past the 1000 mm, so only its label is queued. No answer left
  // pending afterwards proves that the question was really shown.
  uitest::AnswerMessage("Panel " + GetPanelLabel(wide) + " is outside fabric width");
  EXPECT_TRUE(CheckFabricWidth());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST_F(KorvidLogic, TheSwatchTakesTheFirstSelectedPanelsFill) {
  Panel2D* a = Rect(0, 0, 500, 500, 0x00FF00);
  Panel2D* b = Rect(600, 0, 500, 500, 0x0000FF);
  UpdateColourSwatch();
  EXPECT_EQ(platform::BrushStyle::Solid, Korvid.Swatch.Style);
  // Without a selection the swatch blends in with tool panel 17 by taking its colour.
  EXPECT_EQ(Korvid.Panel[17].Colour, Korvid.Swatch.Colour);

  // A hatched style needs two colours: the panel's own one lies behind and a shade of it draws the
  // lines, as the same colour for both would hide the pattern.
  b->selected = 1;
  b->fillStyle = 7;
  UpdateColourSwatch();
  EXPECT_EQ(platform::BrushStyle::DiagCross, Korvid.Swatch.Style);
  EXPECT_EQ(ShadeColour(0x0000FF), Korvid.Swatch.Colour);
  EXPECT_EQ(0x0000FFu, Korvid.Swatch.Background);

  // Panel a was selected after b but stands earlier in the nest, and it wins: the order of the
  // list decides, not the order of selection.
  a->selected = 1;
  UpdateColourSwatch();
  EXPECT_EQ(platform::BrushStyle::Solid, Korvid.Swatch.Style);
  EXPECT_EQ(0x00FF00u, Korvid.Swatch.Colour);
}

TEST_F(KorvidLogic, TheZoomBoxIsSizedByTheZoomNumberAndKeptOnTheScreen) {
  Rect(0, 0, 5000, 500);
  ShowFitted();
  ASSERT_EQ(1, NestSquashFactor);
  // Area 1586 x 268 at zoom 2: half sizes 396 and 67.
  struct Case {
    IntPoint at;
    IntRect box;
  } cases[] = {
      {{800, 200}, {404, 133, 1196, 267}},
      {{100, 100}, {0, 95, 792, 229}},
      {{1500, 350}, {808, 229, 1600, 363}},
  };
  // Near an edge the box is shifted and not cut, so it keeps its 792 x 134 pixels. Around (100,
  // 100) it would start at -296 and 33, and is moved to 0 and 95. The limits are the screen's 0
  // and 1600 sideways but the drawing area's 95 and 363 vertically.
  for (const Case& c : cases) {
    IntRect box = ZoomBoxAt(c.at);
    EXPECT_TRUE(RectEquals(c.box, box))
        << c.at.x << ": " << box.Left << " " << box.Top << " " << box.Right << " " << box.Bottom;
  }
  // Zoom 4 halves the box: 1586 / 8 is 198 and 268 / 8 is 33 in whole pixels.
  NestZoomNumber.set(4);
  IntRect box = ZoomBoxAt({800, 200});
  EXPECT_EQ(800 - 198, box.Left);
  EXPECT_EQ(200 - 33, box.Top);

  // A nest shrunk to fit: the box keeps the area's shape at the fitted picture's scale.
  NestZoomNumber.set(2);
  KillPanelList(NestList);
  Rect(0, 0, 20000, 500);
  ShowFitted();
  ASSERT_NEAR(0.3, NestSquashFactor, 0.01);
  box = ZoomBoxAt({800, 300});
  // The factor is 1576 / 5340, about 0.295. The width 1586 shrinks to 468 and the box becomes 468
  // / 4 * 2 = 234 pixels wide; the height gives 79 and then 38. Dividing before doubling keeps the
  // expected side even, as it is two equal halves.
  EXPECT_EQ(static_cast<int>(std::lround(1586 * NestSquashFactor)) / 4 * 2, box.Right - box.Left);
  EXPECT_EQ(static_cast<int>(std::lround(268 * NestSquashFactor)) / 4 * 2, box.Bottom - box.Top);
}

TEST_F(KorvidLogic, ZoomingIntoTheBoxOfAShrunkNestShowsWhatTheBoxHeld) {
  Rect(0, 0, 20000, 500);
  ShowFitted();
  // The nest has to be clearly shrunk, or the box would have the same size with and without the
  // factor and the test would prove little.
  ASSERT_LT(NestSquashFactor, 0.5);
  Korvid.currentPoint = {600, 330};
  const IntRect box = ZoomBoxAt(Korvid.currentPoint);
  Point2D corner;
  // The lower left corner is read in millimetres before zooming, because ZoomAtPoint replaces the
  // view that the box's pixels belong to.
  ScreenToWorld(&NestView, {box.Left, box.Bottom}, corner);
  ZoomAtPoint();
  ASSERT_FALSE(NestFitMode);
  const IntRect& area = Korvid.drawingArea;
  Point2D shown;
  ScreenToWorld(&NestView, {area.Left, area.Bottom - 1}, shown);
  // Within the scroll bars' steps: 50 pixels along the nest, 10 across it.
  EXPECT_NEAR(corner.x, shown.x, 50 / NestView.a11);
  EXPECT_NEAR(corner.y, shown.y, 10 / NestView.a22);
}

TEST_F(KorvidLogic, PreviewsDrawnTwiceLeaveThePictureAsItWas) {
  Rect(0, 0, 3000, 600);
  Rect(3500, 200, 2000, 500, 0x00FF00);
  ShowFitted();
  PaintAll();
  // The reference picture. Drawing a preview a second time has to erase it exactly, so the window
  // can move one with the mouse without painting the nest again.
  const QImage before = Snapshot();

  DrawZoomBox({700, 230});
  EXPECT_NE(before, Snapshot());
  DrawZoomBox({700, 230});
  EXPECT_EQ(before, Snapshot());

  // The rectangle stays on the canvas while the line is drawn and removed, which shows that
  // previews lying over each other come off cleanly.
  DrawPreviewRect({20, 150}, {900, 300});
  QImage once = Snapshot();
  EXPECT_NE(before, once);
  // Clipped to the drawing area: nothing outside it changes.
  DrawPreviewLine({10, 10}, {1500, 700});
  DrawPreviewLine({10, 10}, {1500, 700});
  EXPECT_EQ(once, Snapshot());
  DrawPreviewRect({20, 150}, {900, 300});
  EXPECT_EQ(before, Snapshot());

  std::vector<IntPolygon*> outlines;
  // Works on copies, so that the panels' own screen polygons stay untouched. The shift by 13 and
  // -7 moves the outlines off the painted edges, as they would be during a drag.
  for (Panel2D* p = NestList; p; p = p->next) {
    IntPolygon* copy = NewPolygon(p->polygon->count);
    for (int i = 0; i < p->polygon->count; ++i)
      AddPolygonPoint(PolygonPoints(p->polygon)[i], copy);
    OffsetPolygon(copy, 13, -7);
    outlines.push_back(copy);
  }
  // One call draws the whole chain, following next from the first outline.
  outlines[0]->next = outlines[1];
  DrawPreviewPolygons(outlines[0], false);
  EXPECT_NE(before, Snapshot());
  DrawPreviewPolygons(outlines[0], false);
  EXPECT_EQ(before, Snapshot());
  // The chain is taken apart before the outlines are freed one by one.
  outlines[0]->next = nullptr;
  for (IntPolygon*& p : outlines)
    KillPolygon(p);

  // Each preview leaves the pen solid black in copy mode.
  EXPECT_EQ(platform::PenMode::Copy, KorvidCanvas.GetPenMode());
  EXPECT_EQ(platform::PenStyle::Solid, KorvidCanvas.GetPenStyle());
  EXPECT_EQ(Black, KorvidCanvas.PenColor());
}

TEST_F(KorvidLogic, PaintingDrawsTheNestFramesAndNothingWhileAPlotRuns) {
  Rect(0, 0, 3000, 600);
  ShowFitted();
  // Covers the canvas with a colour that nothing else uses, so a paint that draws nothing can be
  // told from one that draws the same picture again.
  KorvidCanvas.SetBrushColor(0x123456);
  KorvidCanvas.FillRect({0, 0, KorvidCanvas.Width(), KorvidCanvas.Height()});
  IntPoint inside = Screen({1500, 300});

  Korvid.plotRunning = 1;
  const QImage untouched = Snapshot();
  PaintAll();
  EXPECT_EQ(untouched, Snapshot());

  // With painting not ready the form is still cleared to its own colour, even where a panel lies;
  // the nest itself is not drawn.
  Korvid.plotRunning = 0;
  Korvid.paintReady = 0;
  PaintAll();
  EXPECT_EQ(KorvidTeal, At(inside.x, inside.y));
  EXPECT_EQ(KorvidTeal, At(700, 20));

  Korvid.paintReady = 1;
  PaintAll();
  EXPECT_EQ(Red, At(inside.x, inside.y));
  // The frame belongs to Shape1, whose top is 94, one pixel above the drawing area.
  EXPECT_EQ(White, At(0, 94)); // the frame of the drawing area
  EXPECT_EQ(White, At(800, 94));
  EXPECT_EQ(KorvidTeal, At(700, 20)); // the form around it
  EXPECT_EQ("600mm" != Korvid.Status[3].Text, true);
  // The test never calls UpdateNestStatusBar itself, so the figure comes with showing and painting
  // the nest. It is the 3000 mm along the fabric, not the 600 mm across.
  EXPECT_EQ("3000mm", Korvid.Status[3].Text);
}

TEST_F(KorvidLogic, ZoomingIntoTheBoxLeavesFitModeWithOneUndoStep) {
  Rect(0, 0, 5000, 600);
  ShowFitted();
  // The first step is the present state, which alone offers nothing to undo. CanUndoNest below can
  // only be true if the zoom stored a step of its own.
  ClearNestUndo();
  PushNestUndo();
  // Releasing the button only starts the picking of a place; the mode changes later, in
  // ZoomAtPoint. Meanwhile the image of tool panel 1 is disabled and that of panel 17 is not.
  scaleMouseUp();
  EXPECT_TRUE(Korvid.zoomPick);
  EXPECT_FALSE(Korvid.Panel[1].ImageEnabled);
  EXPECT_TRUE(Korvid.Panel[17].ImageEnabled);
  Korvid.currentPoint = {400, 200};
  ZoomAtPoint();
  EXPECT_FALSE(NestFitMode);
  EXPECT_FALSE(Korvid.zoomPick);
  EXPECT_TRUE(Korvid.Panel[1].ImageEnabled);
  EXPECT_EQ(1, NestSquashFactor);
  // 0.247 is the scale at which the fabric fills the height in zoom mode, multiplied by the zoom
  // number 2.
  EXPECT_DOUBLE_EQ(2 * 0.247, NestView.a11);
  EXPECT_TRUE(Korvid.HControl.Visible);
  EXPECT_TRUE(Korvid.VControl.Visible);
  EXPECT_TRUE(CanUndoNest());

  // The zoom button does nothing in zoom mode; its click squashes back to fit mode.
  scaleMouseUp();
  EXPECT_FALSE(Korvid.zoomPick);
  // The click turns the mode back and hides the bars. ShowZoomOrSquashButton then picks the button
  // for the new mode: panel 3 in fit mode, with panel 4 hidden.
  scaleClick();
  EXPECT_TRUE(NestFitMode);
  EXPECT_FALSE(Korvid.HControl.Visible);
  ShowZoomOrSquashButton();
  EXPECT_TRUE(Korvid.Panel[3].Visible);
  EXPECT_FALSE(Korvid.Panel[4].Visible);
}

// The items of the window's menus, as the user sees them.
TEST(KorvidMenus, EveryItemHasItsCaptionAndShortcut) {
  // The rows stand in the order of the window's own table, since the two are compared by position;
  // an item added in the middle has to be added at the same place here.
  struct Item {
    const char* parent;
    const char* caption;
    const char* shortcut;
  } expected[] = {
      {"File1", "New", "Ctrl+N"},
      {"File1", "Open", "Ctrl+O"},
      {"File1", "Add", "F2"},
      {"File1", "Save", "Ctrl+S"},
      {"File1", "Save As...", ""},
      {"File1", "Save a Copy...", ""},
      {"File1", "Zoom", "F4"},
      {"File1", "Unzoom", "F5"},
      {"File1", "Units", ""},
      {"File1", "Preferences", ""},
      {"File1", "Quit", "Ctrl+Q"},
      {"Edit1", "Shaping", "Ctrl+F"},
      {"Edit1", "Scale", ""},
      {"Edit1", "Divide", ""},
      {"Nest1", "Group", "Ctrl+G"},
      {"Nest1", "Ungroup", ""},
      {"Nest1", "Colour", ""},
      {"Nest1", "Style", ""},
      {"Nest1", "Select All/Invert", "Ctrl+A"},
      {"Nest1", "Undo", "Ctrl+Z"},
      {"Nest1", "Redo", ""},
      {"Nest1", "Reset Compact", ""},
      {"Nest1", "Preferences", ""},
      {"Fabric1", "Plot Options", ""},
      {"Fabric1", "Width", "Ctrl+W"},
      {"Print", "Offsets", ""},
      {"Print", "Screen", ""},
      {"Plot", "Plot", ""},
      {"Plot", "Move to", ""},
      {"Plot", "Setup", ""},
      {"Setup1", "Calibrate", ""},
      {"Setup1", "Hardware", ""},
      {"Setup1", "Load firmware", ""},
      {"Setup1", "PVCJoins", ""},
      {"Setup1", "Test Hardware", ""},
      {"Plot", "Preferences", ""},
      {"Plot", "Plot Other : NTV", ""},
      {"Plot", "Plot Other : DXF", ""},
      {"Plot", "Plot Other : Verarov", ""},
      {"Digitise1", "Digitiser", ""},
      {"Digitise1", "Triangulate", ""},
      {"About", "About...", ""},
      {"About", "Bug Report", ""},
      {"About", "check Preferences", ""},
      {"Yorv", "1", ""},
      {"Yorv", "2", ""},
      {"Yorv", "random plot", ""},
      {"Yorv", "random cut", ""},
      {"Yorv", "kiv Pref", ""},
      {"Yorv", "dxf draw grouping", ""},
      {"Yorv", "add square", ""},
      {"Yorv", "PID", ""},
      {"Yorv", "ultraSound", ""},
      {"Yorv", "wav", ""},
      {"Yorv", "groupid", ""},
      {"Yorv", "3", "Ctrl+X"},
      {"Yorv", "4", "Ctrl+C"},
      {"Yorv", "5", "Ctrl+V"},
      {"Vazo", "Vazo", ""},
      {"PopupMenu1", "rotate180", ""},
      {"PopupMenu1", "swap", ""},
      {"PopupMenu1", "copy to", ""},
  };
  // Entries without a parent are the menus of the bar and are checked further down. The children
  // of Style are set apart and compared by name.
  std::vector<const KorvidMenuItem*> items;
  std::vector<std::string> styles;
  for (const KorvidMenuItem& item : KorvidMenuItems()) {
    if (!item.parent) continue;
    if (std::string(item.parent) == "Style")
      styles.push_back(item.name);
    else
      items.push_back(&item);
  }
  // Stops at a different count, as the loop below would otherwise index past the end of the
  // shorter list's partner.
  ASSERT_EQ(std::size(expected), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_STREQ(expected[i].parent, items[i]->parent) << i;
    EXPECT_STREQ(expected[i].caption, items[i]->caption) << i;
    EXPECT_STREQ(expected[i].shortcut, items[i]->shortcut) << items[i]->caption;
  }
  EXPECT_EQ((std::vector<std::string>{"subStyle0", "subStyle1", "subStyle2", "subStyle3"}), styles);

  std::vector<std::string> bar;
  for (const KorvidMenuItem& item : KorvidMenuItems())
    if (!item.parent) bar.push_back(item.caption);
  EXPECT_EQ((std::vector<std::string>{" File ", " Edit ", " Nest ", "Fabric", "Print", " Plot ",
                                      "Digitise", "About", "Yorv", "Vazo", ""}),
            bar);
  // Hidden as designed: the show step or the program's start-up shows them.
  InitKorvidLayout();
  for (const char* name : {"Yorv", "Vazo", "copy1", "Plot", "PlotOther", "PlotOtherDXF1",
                           "PlotOtherVerarov", "checkPref"})
    EXPECT_FALSE(KorvidMenu(name).visible) << name;
}

TEST_F(KorvidLogic, MenuRulesFollowTheNestAndTheSelection) {
  // One row for each item, with the answer its rule has to give in four states of the nest: empty,
  // two panels, one of them selected, both selected.
  struct Expect {
    const char* item;
    bool empty, panels, oneSelected, twoSelected;
  } table[] = {
      {"FileSave", false, false, true, true}, // modified once a panel is selected below
      {"FileSaveAs", false, true, true, true},
      {"CopyTo", false, true, true, true},
      {"Zoom1", false, true, true, true},
      {"Unzoom1", false, false, false, false},
      {"Shaping1", false, true, true, true},
      {"Scale1", false, false, true, true},
      {"Divide1", false, false, true, true},
      {"Group1", false, false, false, true},
      {"Ungroup1", false, false, false, true},
      {"Colour1", false, false, true, true},
      {"Style", false, false, true, true},
      {"resetCompact1", false, true, true, true},
      {"Width1", false, true, true, true},
      {"PlotItem", false, true, true, true},
      {"PlotOther", false, true, true, true},
      {"PlotOtherDXF1", false, true, true, true},
      {"PlotOtherVerarov", false, true, true, true},
      {"Offsets1", false, true, true, true},
      {"Screen2", false, true, true, true},
      {"swap1", false, false, false, true},
  };
  const char* menus[] = {"File1", "Edit1", "Nest1", "Fabric1", "Print", "Plot", "PopupMenu1"};
  // The rules are worked out when a menu opens, so all the menus are opened again before a column
  // is compared. The flag read is allowed, the rule's own answer, which does not depend on whether
  // a handler is installed.
  auto check = [&](int column) {
    for (const char* m : menus)
      KorvidMenuOpens(m);
    for (const Expect& e : table) {
      bool want[] = {e.empty, e.panels, e.oneSelected, e.twoSelected};
      EXPECT_EQ(want[column], KorvidMenu(e.item).allowed) << e.item << " in state " << column;
    }
  };
  // Fit mode is fixed for all four columns, which is why the table has Zoom1 allowed once there
  // are panels and Unzoom1 refused throughout.
  NestFitMode = true;
  check(0);
  Panel2D* a = Rect(0, 0, 500, 500);
  Panel2D* b = Rect(600, 0, 500, 500);
  check(1);
  a->selected = 1;
  // Selecting through the field does not mark the document as changed, so the test does it;
  // FileSave depends on this flag.
  NestDocStatus.modified = 1;
  check(2);
  b->selected = 1;
  check(3);
  NestFitMode = false;
  KorvidMenuOpens("File1");
  EXPECT_FALSE(KorvidMenu("Zoom1").allowed);
  EXPECT_TRUE(KorvidMenu("Unzoom1").allowed);
  EXPECT_TRUE(KorvidMenu("copy1").visible);

  // Undo follows its ring.
  ClearNestUndo();
  // Undo needs a step to go back to. The first push only records the present state, and the second
  // gives it a predecessor.
  PushNestUndo();
  KorvidMenuOpens("Nest1");
  EXPECT_FALSE(KorvidMenu("Undo1").enabled);
  PushNestUndo();
  KorvidMenuOpens("Nest1");
  EXPECT_TRUE(KorvidMenu("Undo1").enabled);
  EXPECT_FALSE(KorvidMenu("Redo1").enabled);

  // A unit that builds a command hands its routine to the item; what is not built stays
  // disabled whatever the rule says.
  KorvidHandler designed = KorvidMenuItems()[KorvidMenuIndex("FileSaveAs")].handler;
  // A lambda handed over as a plain function cannot capture, hence the static. It is set to zero
  // separately because its initialiser runs only once per process.
  static int clicks;
  clicks = 0;
  SetKorvidMenuHandler("FileSaveAs", [] { ++clicks; });
  KorvidMenuOpens("File1");
  EXPECT_TRUE(KorvidMenu("FileSaveAs").enabled);
  KorvidMenuClick("FileSaveAs");
  EXPECT_EQ(1, clicks);
  SetKorvidMenuHandler("FileSaveAs", nullptr);
  // The rule still allows the item but enabled turns false without a handler, and the click
  // afterwards must have no effect.
  KorvidMenuOpens("File1");
  EXPECT_TRUE(KorvidMenu("FileSaveAs").allowed);
  EXPECT_FALSE(KorvidMenu("FileSaveAs").enabled);
  KorvidMenuClick("FileSaveAs");
  EXPECT_EQ(1, clicks);
  SetKorvidMenuHandler("FileSaveAs", designed);

  // The machine decides " Plot " > "Move to", "Setup" and "Load firmware".
  struct Machine {
    int type;
    bool moveTo, firmware, joins;
  } machines[] = {{0, false, false, false}, {3, true, false, false}, {11, true, true, false},
                  {17, true, true, true},   {23, true, true, false}, {24, true, true, true}};
  for (const Machine& m : machines) {
    // The type is read when the menus open, so both are opened again for each machine.
    MachineType.set(static_cast<uint8_t>(m.type));
    KorvidMenuOpens("Plot");
    KorvidMenuOpens("Setup1");
    EXPECT_EQ(m.moveTo, KorvidMenu("Moveto1").allowed) << m.type;
    EXPECT_EQ(m.moveTo, KorvidMenu("Setup1").allowed) << m.type;
    EXPECT_EQ(m.firmware, KorvidMenu("Loadfirmware1").visible) << m.type;
    EXPECT_EQ(m.joins, KorvidMenu("PVCJoins").allowed) << m.type;
  }
}

TEST_F(KorvidLogic, UndoFromTheMenuBringsBackTheNestAndTheView) {
  Panel2D* p = Rect(0, 0, 1000, 500);
  ShowFitted();
  ClearNestUndo();
  PushNestUndo();
  MovePanel(p, 2000, 0);
  // A step holds the state at the time of the push, so the moved nest is pushed too; otherwise
  // Redo would have nothing to return to.
  PushNestUndo();
  KorvidMenuClick("Undo1");
  // Read through NestList and not through p, since undo may have put other panels in the place of
  // the ones the test made.
  ASSERT_NE(nullptr, NestList);
  EXPECT_DOUBLE_EQ(0, NestList->box.xMin);
  // The restored panels need their screen polygons again before they can be painted.
  EXPECT_NE(nullptr, NestList->polygon);
  EXPECT_EQ(1, Korvid.paintReady);
  KorvidMenuClick("Redo1");
  EXPECT_DOUBLE_EQ(2000, NestList->box.xMin);
}

// A nest file of two panels, written as the program writes it.
std::string WriteNest(const std::string& name) {
  std::string path = uitest::TestOutputDir() + "/" + name;
  // These panels go into the global list only for the writing. The list is emptied before
  // returning, so the caller starts without a nest and what it finds later came from the file.
  AddPanelToList(testsupport::RectanglePanel(700, 100, 1200, 400), true);
  AddPanelToList(testsupport::RectanglePanel(2500, 300, 800, 300), true);
  EXPECT_TRUE(RewriteFileChecked(path, false));
  WriteNestingFile();
  CloseBinFile();
  // Checked after closing, so that an error while writing or closing is caught as well.
  EXPECT_EQ(0, FileError);
  KillPanelList(NestList);
  return path;
}

TEST_F(KorvidLogic, TheShowStepOpensTheNamedNestAtTheFirstShowOnly) {
  const std::string path = WriteNest("show-step.PLT");
  KorvidCommandLine = {path};
  KorvidFormShow();
  ASSERT_NE(nullptr, NestList);
  EXPECT_EQ(path, NestFileName.get());
  EXPECT_EQ("show-step.PLT", Korvid.Caption);
  EXPECT_TRUE(NestFitMode);
  EXPECT_NE(nullptr, NestList->polygon);
  // Opening leaves exactly one step, the nest as loaded, so Undo cannot go back past the opened
  // file.
  EXPECT_EQ(1, CurrentNestUndo->stepCount);
  EXPECT_TRUE(uitest::ShownMessages().empty()); // no question outside the cutting program

  // The show step sets up the window itself each time; the toolbar stands where the first
  // show put it.
  EXPECT_EQ("Ctrl+Shift+Z", KorvidMenu("Redo1").shortcut);
  EXPECT_EQ("Ctrl+Shift+G", KorvidMenu("Ungroup1").shortcut);
  EXPECT_EQ("Ctrl+Shift+S", KorvidMenu("FileSaveAs").shortcut);
  for (const char* item : {"PlotOther", "PlotOtherDXF1", "PlotOtherVerarov", "Plot", "checkPref"})
    EXPECT_TRUE(KorvidMenu(item).visible) << item;
  EXPECT_TRUE(Korvid.radFile1.Visible);
  EXPECT_TRUE(Korvid.radFile2.Visible);
  EXPECT_FALSE(Korvid.scale.Visible);
  EXPECT_FALSE(Korvid.Panel[4].Visible);
  EXPECT_FALSE(Korvid.Panel[17].Visible);
  EXPECT_EQ(0xCCCCCCu, Korvid.Panel[2].Colour);
  EXPECT_TRUE(Korvid.SpeedButton3.Visible);
  EXPECT_EQ(Korvid.HControl.Top + 34, Korvid.SpeedButton3.Top);
  std::vector<std::pair<int, int>> places;
  // Tool panels count from 1, so entry i lands in places[i - 1].
  for (int i = 1; i <= KorvidToolPanelCount; ++i) {
    const KorvidToolPanel& p = Korvid.Panel[i];
    places.emplace_back(p.Left, p.Top);
    if (i == 4 || i == 17) continue;
    EXPECT_TRUE(p.Visible) << i;
    EXPECT_EQ(i <= 11 ? 14 : Korvid.HControl.Top + 34, p.Top) << i;
    // Panels 1, 2 and 5 to 11 move 80 pixels to the right of their designed place. Panel 3 and
    // those from 12 on keep theirs, and the latter stand in a row below the horizontal bar.
    EXPECT_EQ(p.LayoutLeft + (i == 3 || i > 11 ? 0 : 80), p.Left) << i;
    EXPECT_EQ(1, p.ImageX) << i;
  }

  // A later show keeps what the window holds by then.
  KillPanelList(NestList);
  Rect(0, 0, 100, 100);
  KorvidFormShow();
  KorvidFormShow();
  ASSERT_NE(nullptr, NestList);
  EXPECT_EQ(nullptr, NestList->next);
  EXPECT_DOUBLE_EQ(100, NestList->box.xMax);
  for (int i = 1; i <= KorvidToolPanelCount; ++i) {
    EXPECT_EQ(places[i - 1].first, Korvid.Panel[i].Left) << i;
    EXPECT_EQ(places[i - 1].second, Korvid.Panel[i].Top) << i;
  }
}

TEST_F(KorvidLogic, TheMainWindowAsksHeadUpDownAndOffersTheOpenCommand) {
  KorvidIsMainWindow = true;
  KorvidHandler designed = KorvidMenuItems()[KorvidMenuIndex("Open1")].handler;
  static int opened;
  opened = 0;
  // A counter stands in for the real command, so no file dialog opens and the offer can be
  // counted.
  SetKorvidMenuHandler("Open1", [] { ++opened; });
  // The answer is stored as a number: Yes gives 1 and No gives 0. The question comes at both
  // shows, the open command only at the first.
  uitest::AnswerMessage("Head Up/Down?", platform::mrYes);
  KorvidFormShow();
  EXPECT_EQ(1, KnifeHeadUpDown);
  ASSERT_EQ(1u, uitest::Shown().size());
  EXPECT_EQ("Head Up/Down?", uitest::Shown()[0].text);
  EXPECT_EQ(1, opened);
  // Only the first show offers the open dialog.
  uitest::AnswerMessage("Head Up/Down?", platform::mrNo);
  KorvidFormShow();
  EXPECT_EQ(0, KnifeHeadUpDown);
  EXPECT_EQ(1, opened);
  SetKorvidMenuHandler("Open1", designed);
}

TEST_F(KorvidLogic, ACommandLineImportIsMovedToTheFabricStart) {
  // The handler is a plain function: it reports through statics of the test.
  static std::string loaded;
  static bool shifted;
  loaded.clear();
  shifted = false;
  // Replaces the loader, so the named files need not exist. It notes the file name as already set
  // when the loader runs, and whether a shift was asked for.
  KorvidDocuments.LoadNestFile = [](bool s) {
    loaded = NestFileName.get();
    shifted = s;
    return true;
  };
  for (const char* name : {"a/b/canopy.dxf", "x.Igl", "nest.plt", "y.ntv"}) {
    // Resetting the layout makes each round count as a first show; otherwise only the first name
    // would be opened.
    InitKorvidLayout();
    KorvidCommandLine = {name};
    KorvidFormShow();
    // The extension is compared in capitals, so "x.Igl" counts as .IGL and is shifted, while
    // nest.plt and y.ntv keep their place.
    std::string ext = NestFileExt(name);
    EXPECT_EQ(name, loaded);
    EXPECT_EQ(ext == ".DXF" || ext == ".IGL", shifted) << name;
  }
}

TEST_F(KorvidLogic, AFileThatCannotBeReadLeavesTheNestAsItWas) {
  Rect(0, 0, 500, 500);
  NestFileName.set("kept.PLT");
  NestDocStatus.modified = 1;
  std::string missing = uitest::TestOutputDir() + "/no-such-nest.PLT";
  // A file left by an earlier run would make the load succeed.
  std::filesystem::remove(missing);
  KorvidCommandLine = {missing};
  uitest::AnswerMessage("file error reset: 2");
  KorvidFormShow();
  ASSERT_NE(nullptr, NestList);
  // Nest, name and modified mark must all survive: losing the name, for instance, would send the
  // next save to a file that was never read.
  EXPECT_DOUBLE_EQ(500, NestList->box.xMax);
  EXPECT_EQ("kept.PLT", NestFileName.get());
  EXPECT_EQ(1, NestDocStatus.modified);
  EXPECT_EQ(1, Korvid.paintReady);
}

TEST_F(KorvidLogic, ClosingAsksTheDocumentsAndACancelKeepsEverything) {
  std::string folder = uitest::TestOutputDir() + "/close";
  std::filesystem::create_directories(folder);
  SetDataFolderForTest(folder, folder);
  // Removed first, so that finding the file at the end proves that closing wrote it.
  std::filesystem::remove(folder + "/UNTITLED.QVR");
  KorvidIsMainWindow = true;
  Rect(0, 0, 500, 500);
  ClearNestUndo();
  PushNestUndo();
  PushNestUndo();
  // Gives closing something to release of each kind: panels, undo steps, a cut list and a
  // clipboard.
  CutList = new JoinNode;
  PanelClipboard = CopyPanelList(NestList, true);
  static bool answer;
  static int asked;
  asked = 0;
  answer = false;
  KorvidDocuments.AskSaveNests = [](bool both) {
    EXPECT_TRUE(both);
    ++asked;
    return answer;
  };
  // A refusal has to come before anything is freed or written, so each of these is looked at again
  // and the window must still be ready to paint.
  EXPECT_FALSE(KorvidFormClose());
  EXPECT_EQ(1, asked);
  EXPECT_NE(nullptr, NestList);
  EXPECT_EQ(2, CurrentNestUndo->stepCount);
  EXPECT_NE(nullptr, CutList);
  EXPECT_EQ(1, Korvid.paintReady);
  EXPECT_FALSE(std::filesystem::exists(folder + "/UNTITLED.QVR"));

  answer = true;
  // Taken before closing, so the saved time can be shown to be set by this close and not left from
  // earlier.
  double before = platform::NowAsDateTime();
  EXPECT_TRUE(KorvidFormClose());
  EXPECT_EQ(nullptr, NestList);
  EXPECT_EQ(0, CurrentNestUndo->stepCount);
  EXPECT_EQ(nullptr, CutList);
  EXPECT_EQ(nullptr, PanelClipboard);
  // Once the nest is gone painting is switched off, so a late paint clears the form without going
  // to the panels.
  EXPECT_EQ(0, Korvid.paintReady);
  EXPECT_GE(LastSavedTime.get(), before);
  EXPECT_TRUE(std::filesystem::exists(folder + "/UNTITLED.QVR"));
  SetDataFolderForTest("", "");
}

} // namespace
