#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "core/Contours.h"
#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/boards/Digitiser.h"
#include "machine/boards/PicConnect.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/DigitiseDiaForm.h"
#include "machine/setup/DigitisePrefForm.h"
#include "machine/tests/sim/DigitiserSim.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/WaitUntil.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace {

constexpr int SimCom = 15;
using Frame = std::vector<uint8_t>;

// Waits (bounded) for a condition the reader or the board brings about, answering the
// reader's calls into the main thread meanwhile.
using uitest::WaitUntil;

DigitisedPanel* Traced(std::initializer_list<DigitisedPoint> points) {
  auto* p = new DigitisedPanel;
  p->name = "1";
  for (const DigitisedPoint& q : points)
    p->points[p->count++] = q;
  return p;
}

struct DigitiserFixture : ::testing::Test {
  void SetUp() override {
    uitest::ResetModalDriver();
    ComPortIndex.set(SimCom - 1);
    MachineType.set(21);
    ScreenOnlyFlag = 0;
    QuintarUSB.set(0);
    DigitiserXScalePref.set(10);
    DigitiserYScalePref.set(10);
    DigitiserSkewPref.set(0);
    DigitiserGapPref.set(1);
    NestList = nullptr;
    Digitise.failures = 0;
  }
  void TearDown() override {
    CloseCommPort();
    KillPanelList(NestList);
  }
  // Runs the window against the board's path; `act` runs in the window once the reader has
  // handled every packet, and the window closes with "Add to nesting" (or Cancel).
  bool Window(sim::DigitiserSim& board, const std::function<void(TEncoder&)>& act, bool store) {
    board.sessionOnly = true;
    board.Start();
    bool added = false;
    {
      sim::VirtualClock clock(board);
      EXPECT_TRUE(OpenCommPort(ComPortIndex.get()));
      uitest::Answer(
          [&](platform::Form& f) {
            auto& window = static_cast<TEncoder&>(f);
            EXPECT_TRUE(WaitUntil([&] {
              return Digitise.packetsHandled >= static_cast<int>(board.path.size());
            })) << board.Transcript()
                << " failures " << Digitise.failures << " handled " << Digitise.packetsHandled;
            if (act) act(window);
            if (store)
              window.StoreClick();
            else
              window.SetModalResult(platform::mrCancel);
          },
          "TEncoder");
      added = ShowDigitiser();
    }
    WaitUntil([&] {
      auto frames = board.Frames();
      return !frames.empty() && frames.back() == Frame{16};
    });
    board.Stop();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    return added;
  }
};

} // namespace

TEST(DigitiserPacket, DecodesTheSignedHighByteAndUnwrapsY) {
  struct Case {
    uint8_t high, low, middle;
    int32_t x;
  } xs[] = {{0xFF, 0xFF, 0xFF, 1},
            {0x00, 0x01, 0x00, -1},
            {0x01, 0x00, 0x00, -65536},
            {0x80, 0x00, 0x00, 128 * 65536}};
  for (const Case& c : xs) {
    EncoderUnwrap unwrap;
    uint8_t buttons = 0;
    int32_t x = 0, y = 0;
    Frame f = sim::DigitiserSim::Raw(3, c.high, c.low, c.middle, 16000);
    ASSERT_TRUE(DecodePositionPacket(Frame(f.begin() + 1, f.end()), unwrap, 0, buttons, x, y));
    EXPECT_EQ(c.x, x) << int(c.high) << " " << int(c.low) << " " << int(c.middle);
    EXPECT_EQ(0, y);
    EXPECT_EQ(3, buttons);
  }
  // Raw Y in a row: across the wrap the position goes on smoothly.
  struct Run {
    std::vector<uint16_t> raw;
    std::vector<int32_t> y;
  } runs[] = {{{65000, 100}, {16000 - 65000, 16000 - (100 + 65536)}},
              {{100, 65000}, {16000 - 100, 16000 - (65000 - 65536)}},
              {{20000, 40000, 60000}, {-4000, -24000, -44000}}};
  for (const Run& r : runs) {
    EncoderUnwrap unwrap;
    for (size_t i = 0; i < r.raw.size(); ++i) {
      uint8_t buttons = 0;
      int32_t x = 0, y = 0;
      Frame f = sim::DigitiserSim::Raw(1, 0, 0, 0, r.raw[i]);
      ASSERT_TRUE(DecodePositionPacket(Frame(f.begin() + 1, f.end()), unwrap, 0, buttons, x, y));
      EXPECT_EQ(r.y[i], y) << r.raw[0] << " step " << i;
    }
  }
  // Skew: X is corrected by the skew times Y; a frame of another board is not a position.
  EncoderUnwrap unwrap;
  uint8_t buttons = 0;
  int32_t x = 0, y = 0;
  Frame f = sim::DigitiserSim::At(1, 100, 1000);
  ASSERT_TRUE(DecodePositionPacket(Frame(f.begin() + 1, f.end()), unwrap, 0.01, buttons, x, y));
  EXPECT_EQ(90, x);
  f[1] = 51;
  EXPECT_FALSE(DecodePositionPacket(Frame(f.begin() + 1, f.end()), unwrap, 0, buttons, x, y));
}

TEST(DigitiserFrames, CalibrationFramesCarryTheScalesLowByteFirst) {
  EXPECT_EQ((Frame{5, 6, 0x40, 0xE2, 0x34, 0x26}), XCalibrationFrame(6.41)); // 641,000,000
  // 1,600,000,000 and a skew of -0.01 as -1000.
  EXPECT_EQ((Frame{7, 7, 0x00, 0x10, 0x5E, 0x5F, 0x18, 0xFC}), YCalibrationFrame(16, -0.01));
}

TEST(DigitiserCalibration, ScaleWithinTwoPercentOfTheNominalOne) {
  struct Case {
    int32_t counts;
    double distance, nominal;
    bool accepted;
    double scale;
    std::string message;
  } cases[] = {
      {6600, 1000, 6.41, false, 0,
       "sorry, this distance is not consistent with the 2 points.  It should be closer to 1030mm"},
      {-6500, 1000, 6.41, true, 6.5, ""},
      {16200, 1000, 16, true, 16.2, ""},
      {17000, 1000, 16, false, 0,
       "sorry, this distance is not consistent with the 2 points.  It should be closer to 1063mm"},
  };
  for (const Case& c : cases) {
    double scale = 0;
    std::string refusal;
    EXPECT_EQ(c.accepted, CalibrationScale(c.counts, c.distance, c.nominal, scale, refusal))
        << c.counts;
    EXPECT_EQ(c.message, refusal);
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(c.scale, scale);
    }
  }
}

TEST(DigitisedPanelRules, ClicksSnapsAndTheRemovedPointStack) {
  // A click less than 2 counts away adds nothing; 2 counts in either axis is a new point.
  DigitisedPanel p;
  EXPECT_TRUE(IsNewDigitisedPosition(p, 0, 0));
  AppendDigitisedPoint(p, 100, 100, CornerPoint);
  EXPECT_FALSE(IsNewDigitisedPosition(p, 101, 101));
  EXPECT_TRUE(IsNewDigitisedPosition(p, 102, 100));
  EXPECT_TRUE(IsNewDigitisedPosition(p, 100, 98));

  // The end snap: 0.5 mm from the group's start with a 1 mm gap (10 counts per mm).
  struct Snap {
    int points; // in the group, the final point included
    int32_t endX;
    bool snaps;
  } snaps[] = {{4, 5, true}, {3, 5, false}, {4, 10, false}, {5, 9, true}};
  for (const Snap& s : snaps) {
    DigitisedPanel q;
    AppendDigitisedPoint(q, 0, 0, CornerPoint);
    for (int i = 1; i < s.points - 1; ++i)
      AppendDigitisedPoint(q, 1000 * i, 500 * (i % 2), CornerPoint);
    AppendDigitisedPoint(q, s.endX, 0, FinalPoint);
    ApplyClosingRule(q, 1, 10, 10);
    EXPECT_EQ(s.snaps ? 0 : s.endX, q.points[q.count - 1].x) << s.points << " " << s.endX;
    int first = 0, last = 0;
    DigitisedGroupOf(q, q.count - 1, first, last);
    EXPECT_EQ(s.snaps, DigitisedGroupClosed(q, first, last));
  }

  // Twenty-one removals: the 21st is not recorded; undo brings back the 20th, 19th, ...
  DigitisedPanel r;
  for (int i = 0; i < 30; ++i)
    AppendDigitisedPoint(r, 10 * i, 0, CornerPoint);
  for (int i = 0; i < 21; ++i)
    RemoveDigitisedPoint(r, 0);
  EXPECT_EQ(9, r.count);
  EXPECT_EQ(20, r.removedCount);
  for (int k = 19; k >= 0; --k) {
    ASSERT_TRUE(UndoDigitisedRemove(r));
    EXPECT_EQ(10 * k, r.points[0].x) << k;
  }
  EXPECT_FALSE(UndoDigitisedRemove(r));
  EXPECT_EQ(29, r.count);
  // The point that was not recorded stays lost; a new point empties the stack.
  EXPECT_EQ(10 * 0 + 0, r.points[0].x);
  EXPECT_EQ(210, r.points[20].x);
  RemoveDigitisedPoint(r, 3);
  AppendDigitisedPoint(r, 5000, 0, CornerPoint);
  EXPECT_EQ(0, r.removedCount);
}

TEST(DigitisedPanelRules, InsertCloseAndNames) {
  DigitisedPanel p;
  for (auto [x, y] : {std::pair{0, 0}, {1000, 0}, {1000, 1000}})
    AppendDigitisedPoint(p, x, y, CornerPoint);
  // Nearest segment with its foot point on it; far from every segment nothing is added.
  EXPECT_TRUE(InsertDigitisedPoint(p, 1010, 500, SplinePoint));
  EXPECT_EQ(4, p.count);
  EXPECT_EQ(1010, p.points[2].x);
  EXPECT_EQ(SplinePoint, p.points[2].kind);
  EXPECT_FALSE(InsertDigitisedPoint(p, 5000, 5000, CornerPoint));
  EXPECT_FALSE(InsertDigitisedPoint(p, -10, -4000, CornerPoint)); // foot before the first point

  // Closing the last group needs 4 points.
  DigitisedPanel three = p;
  three.count = 3;
  EXPECT_FALSE(CloseLastDigitisedPoint(three));
  EXPECT_TRUE(CloseLastDigitisedPoint(p));
  EXPECT_EQ(0, p.points[3].x);
  EXPECT_EQ(FinalPoint, p.points[3].kind);

  // New panels take the smallest free whole number.
  DigitisedPanel* list = Traced({});
  list->next = Traced({});
  list->next->name = "3";
  EXPECT_EQ("2", NewDigitisedPanelName(list));
  list->name = "Foo";
  EXPECT_EQ("1", NewDigitisedPanelName(list));
  FreeDigitisedPanels(list);
  EXPECT_EQ(nullptr, list);
}

TEST_F(DigitiserFixture, TracedPanelsBecomeNestPanels) {
  struct Case {
    const char* what;
    std::vector<DigitisedPoint> points;
    std::vector<DigitisedCircle> circles;
    int16_t kind;
    int outlineCurves; // curves with the outline flag
    int cutCircles;    // circle curves cut as the outline
    int curves;
  } cases[] = {
      // Clockwise (Y up) and closed: an ordinary panel, stored anticlockwise.
      {"closed clockwise square",
       {{0, 0, 0}, {0, 1000, 0}, {1000, 1000, 0}, {1000, 0, 0}, {0, 0, 2}},
       {},
       OrdinaryPanel,
       4,
       0,
       4},
      {"single open group",
       {{0, 0, 0}, {0, 1000, 0}, {1000, 1000, 0}, {1000, 0, 2}},
       {},
       BluePanel,
       0,
       0,
       3},
      {"circles only", {}, {{0, 0, 5, 0}, {500, 0, 20, 0}}, BluePanel, 0, 1, 2},
      // A circle larger than the outline group's box takes the outline.
      {"circle around a small square",
       {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}, {0, 0, 2}},
       {{50, 50, 100, 0}},
       BluePanel,
       0,
       1,
       5},
      // Spline points between corners make one fitted curve.
      {"spline run",
       {{0, 0, 0}, {500, 300, 1}, {1000, 0, 0}, {1000, 1000, 0}, {0, 0, 2}},
       {},
       OrdinaryPanel,
       3,
       0,
       3},
  };
  for (const Case& c : cases) {
    DigitisedPanel d;
    d.name = c.what;
    for (const DigitisedPoint& q : c.points)
      d.points[d.count++] = q;
    for (const DigitisedCircle& k : c.circles)
      d.circles[d.circleCount++] = k;
    Panel2D* panel = DigitisedToNestPanel(d, 10, 10);
    ASSERT_NE(nullptr, panel) << c.what;
    EXPECT_EQ(c.kind, panel->panelKind) << c.what;
    if (c.kind == BluePanel) {
      EXPECT_EQ(0xFF0000, panel->colour) << c.what;
    }
    EXPECT_EQ(1, panel->selected);
    EXPECT_EQ(c.what, *panel->name);
    int outline = 0, cut = 0, curves = 0;
    Curve* last = nullptr;
    for (Curve* k = panel->firstCurve; k; k = k->next) {
      ++curves;
      outline += k->isOutline;
      cut += k->curveType == CircleCurveType && k->penStyle == PenCut;
      if (k->curveType != CircleCurveType && k->contour == panel->firstCurve->contour) last = k;
    }
    EXPECT_EQ(c.outlineCurves, outline) << c.what;
    EXPECT_EQ(c.cutCircles, cut) << c.what;
    EXPECT_EQ(c.curves, curves) << c.what;
    if (!c.points.empty()) {
      EXPECT_TRUE(AntiClockwiseFirstCurve(panel->firstCurve, last, true)) << c.what;
      EXPECT_EQ(c.kind == OrdinaryPanel ? 0 : 1, panel->firstCurve->contour) << c.what;
    }
  }
  // A panel without points or circles gives nothing.
  DigitisedPanel empty;
  EXPECT_EQ(nullptr, DigitisedToNestPanel(empty, 10, 10));
}

TEST_F(DigitiserFixture, PuckPathTracesPanelsOverTheLink) {
  sim::DigitiserSim board(SimCom);
  // Panel 1, clockwise: a click 1 count from the last point adds nothing; the hold 0.5 mm
  // from the start snaps onto it; a second hold ends the panel.
  board.Add(1, 0, 0);
  board.Add(1, 1, 1);
  board.Add(1, 0, 1000);
  board.Add(1, 1000, 1000);
  board.Add(1, 1000, 0);
  board.Add(4, 5, 3);
  board.Add(4, 5, 3);
  // Panel 2 across the wrap of the raw Y count: three points and an open end.
  board.path.push_back(sim::DigitiserSim::Raw(1, 0, 0, 0, 65000));
  board.path.push_back(sim::DigitiserSim::Raw(1, 0, 0xE8, 0x03, 100)); // X -1000
  board.path.push_back(sim::DigitiserSim::Raw(4, 0, 0xE8, 0x03, 1100));
  std::vector<int32_t> panel2Y;
  const bool added = Window(
      board,
      [&](TEncoder& window) {
        ASSERT_NE(nullptr, Digitise.list);
        const DigitisedPanel& first = *Digitise.list;
        EXPECT_EQ(5, first.count);
        EXPECT_EQ(0, first.points[4].x);
        EXPECT_EQ(0, first.points[4].y);
        ASSERT_NE(nullptr, first.next);
        EXPECT_EQ(Digitise.current, first.next);
        EXPECT_EQ("2", platform::FromQString(window.Edit1->text()));
        EXPECT_EQ(2, window.ScrollBar1->maximum());
        for (int i = 0; i < first.next->count; ++i)
          panel2Y.push_back(first.next->points[i].y);
      },
      true);
  EXPECT_TRUE(added);
  // The raw count jumped from 15,997 (the last hold) to 65,000: one wrap down; from 65,000 to
  // 100 one up again, so Y goes on smoothly.
  EXPECT_EQ((std::vector<int32_t>{16000 - (65000 - 65536), 16000 - 100, 16000 - 1100}), panel2Y);
  // The start frame, then a request at the start and after every packet.
  const auto frames = board.Frames();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ((Frame{2, 13, 20}), frames[0]);
  EXPECT_EQ((Frame{1, 15}), frames[1]);
  const auto requests = std::count(frames.begin(), frames.end(), Frame{1, 15});
  EXPECT_GE(requests, static_cast<long>(board.path.size()) + 1);
  // The session ends as the link's close does.
  EXPECT_NE(frames.end(), std::find(frames.begin(), frames.end(), Frame{2, 4, 0}));
  EXPECT_EQ(Frame{16}, frames.back());

  ASSERT_NE(nullptr, NestList);
  ASSERT_NE(nullptr, NestList->next);
  EXPECT_EQ(nullptr, NestList->next->next);
  EXPECT_EQ(OrdinaryPanel, NestList->panelKind);
  EXPECT_EQ("1", *NestList->name);
  EXPECT_EQ(BluePanel, NestList->next->panelKind);
  EXPECT_EQ(0xFF0000, NestList->next->colour);
  EXPECT_EQ(0, board.Errors());
}

TEST_F(DigitiserFixture, FiveSilentReadsShowFailedAndCancelAddsNothing) {
  sim::DigitiserSim board(SimCom);
  std::string status;
  const bool added = Window(
      board,
      [&](TEncoder& window) {
        EXPECT_TRUE(WaitUntil([] { return Digitise.failures >= 5; }));
        WaitUntil([&] { return window.StatusX->text() == "failed"; });
        status = platform::FromQString(window.StatusX->text());
      },
      false);
  EXPECT_FALSE(added);
  EXPECT_EQ("failed", status);
  EXPECT_EQ(nullptr, NestList);
  // Every failed read asks again.
  const auto frames = board.Frames();
  EXPECT_GE(std::count(frames.begin(), frames.end(), Frame{1, 15}), 6);
}

TEST_F(DigitiserFixture, PreferencesDialogSendsEachChange) {
  struct Case {
    uint8_t version;
    int32_t buzzer;
    bool laserShown;
    uint8_t storedBuzzer;
  } cases[] = {{3, 0, false, 0}, {4, 7, true, 1}};
  for (const Case& c : cases) {
    uitest::ResetModalDriver();
    sim::DigitiserSim board(SimCom);
    board.sessionOnly = true;
    board.Start();
    ASSERT_TRUE(OpenCommPort(ComPortIndex.get()));
    DigitiserDeviceVersion = c.version;
    DigitiserBuzzerPref.set(c.buzzer);
    DigitiserLedPref.set(40);
    DigitiserLaserPref.set(30);
    DigitiserGapPref.set(2);
    bool checked = false;
    uitest::Answer(
        [&](platform::Form& f) {
          auto& d = static_cast<TDigitisePref&>(f);
          EXPECT_EQ(c.laserShown, d.ScrollBar2->isVisible());
          EXPECT_EQ(c.laserShown, d.LaserLabel->isVisible());
          EXPECT_EQ(c.storedBuzzer, d.BuzzerIndex());
          d.ScrollBar1->setValue(41);
          d.ScrollBar1->setValue(42);
          d.ScrollBar1Exit();
          d.buzRadioClick(0);
          d.buzRadioClick(1);
          // 25 mm is refused and the old gap stays.
          d.Edit1->setText("25");
          d.Edit1->setModified(true);
          d.Edit1Exit();
          EXPECT_DOUBLE_EQ(2, d.gap);
          // A valid gap is taken by the first OK, stored by the second.
          d.Edit1->setText("5,5");
          d.Edit1->setModified(true);
          d.OkClick();
          EXPECT_EQ(platform::mrNone, d.ModalResult());
          EXPECT_DOUBLE_EQ(5.5, d.gap);
          d.OkClick();
          checked = true;
        },
        "TDigitisePref");
    uitest::AnswerMessage("outside range", platform::mrOk);
    Encoder().preferences1Click();
    EXPECT_TRUE(checked);
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(c.storedBuzzer, DigitiserBuzzerPref.get());
    EXPECT_NEAR(5.5, DigitiserGapPref.get(), 1e-9);
    EXPECT_EQ(42, DigitiserLedPref.get());
    EXPECT_EQ(30, DigitiserLaserPref.get());
    const std::vector<Frame> want = {{2, 0x0C, 41},   {2, 0x0C, 42},
                                     {1, 2},          {2, 0x0D, 0x64},
                                     {2, 0x0E, 0x64}, {4, 5, c.storedBuzzer, 42, 30}};
    ASSERT_TRUE(WaitUntil([&] { return board.Frames().size() >= want.size(); }));
    EXPECT_EQ(want, board.Frames()) << int(c.version);
    CloseCommPort();
    board.Stop();
  }
}
