// A nest cut on the carriage drives from the nesting window's Plot: the plot window's worker,
// the dispatch layer, the carriage-drive driver and the communication thread, to the
// simulated drives behind the USB-CAN adapter, whose moves are compared with the nest. On the
// real clock: the plot worker goes on planning while the communication thread waits for
// frames, a pause a clock that jumps on a quiet line would take for drives not answering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "machine/boards/CarrDrive.h"
#include "machine/link/CarrLink.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/tests/sim/CarrSim.h"
#include "panels/Envelopes.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/PlotList.h"
#include "plotting/PlotStart.h"

namespace {

constexpr int SimCom = 44;
constexpr double Steps = 40; // steps per mm on both axes

// The nest's lines in table millimetres: a 1 x 0.5 m rectangle whose upper right corner is
// rounded with radius r (a line of points on the arc, as an import gives it), and one
// internal line across it.
struct Nest {
  double x0 = 200, y0 = 150, w = 1000, h = 500, r = 100;
  Point2D lineA{300, 400}, lineB{1100, 400};
  static constexpr int CornerPoints = 19;
  Point2D Corner(int i) const {
    const double a = 3.14159265358979323846 / 2 * i / (CornerPoints - 1);
    return {x0 + w - r + r * std::cos(a), y0 + h - r + r * std::sin(a)};
  }
  std::vector<std::pair<Point2D, Point2D>> Segments() const {
    const double x1 = x0 + w, y1 = y0 + h;
    std::vector<std::pair<Point2D, Point2D>> s = {{{x0, y0}, {x1, y0}},
                                                  {{x1, y0}, {x1, y1 - r}},
                                                  {{x1 - r, y1}, {x0, y1}},
                                                  {{x0, y1}, {x0, y0}},
                                                  {lineA, lineB}};
    for (int i = 1; i < CornerPoints; ++i)
      s.push_back({Corner(i - 1), Corner(i)});
    return s;
  }
  // Distance of p from the drawing.
  double Distance(const Point2D& p) const {
    double d = 1e9;
    for (auto [a, b] : Segments()) {
      double dx = b.x - a.x, dy = b.y - a.y;
      double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      d = std::min(d, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return d;
  }
  double Length() const {
    double total = 0;
    for (auto [a, b] : Segments())
      total += std::hypot(b.x - a.x, b.y - a.y);
    return total;
  }
};

// The corner as a line curve: its points in the chord's frame (along, left of it, in chord
// lengths).
Curve* CornerCurve(const Nest& n) {
  const Point2D a = n.Corner(0), b = n.Corner(Nest::CornerPoints - 1);
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const Point2D u{(b.x - a.x) / len, (b.y - a.y) / len}, left{-u.y, u.x};
  Curve* c = newCurvePtr(LineCurveType, 0, PenPlot, 1, Nest::CornerPoints, 1, 0, 0, nullptr);
  for (int i = 0; i < Nest::CornerPoints; ++i) {
    Point2D p = n.Corner(i);
    Point2D d{p.x - a.x, p.y - a.y};
    AddPtToLineCurve(c->line, {(d.x * u.x + d.y * u.y) / len, (d.x * left.x + d.y * left.y) / len},
                     true);
  }
  c->startPoint = a;
  c->endPoint = b;
  return c;
}

void AddNestPanel(const Nest& n) {
  const double x1 = n.x0 + n.w, y1 = n.y0 + n.h;
  Panel2D* panel = NewPanel2D();
  Curve* last = nullptr;
  auto add = [&](Curve* c, bool outline) {
    c->isOutline = outline ? 1 : 0;
    if (last)
      InsertCurveAfter(c, last);
    else
      panel->firstCurve = c;
    last = c;
  };
  add(NewStraightLineCurve({n.x0, n.y0}, {x1, n.y0}), true);
  add(NewStraightLineCurve({x1, n.y0}, {x1, y1 - n.r}), true);
  add(CornerCurve(n), true);
  add(NewStraightLineCurve({x1 - n.r, y1}, {n.x0, y1}), true);
  add(NewStraightLineCurve({n.x0, y1}, {n.x0, n.y0}), true);
  add(NewStraightLineCurve(n.lineA, n.lineB), false);
  AddPanelToList(panel, false);
  UpdatePanelEnvelopes(panel, 0);
}

struct CarrPlot : ::testing::Test {
  std::array<uint8_t, PrefRecSize> prefs{};
  std::array<uint8_t, FabricRecSize> fabric{};
  std::string finishText;
  Nest nest;

  void SetUp() override {
    std::memcpy(prefs.data(), PrefRec, PrefRecSize);
    std::memcpy(fabric.data(), FabricRec, FabricRecSize);
    NestList = nullptr;
    InstallPlotWindowForm();
    AddNestPanel(nest);
  }
  // The settings of one run, from the records as they were before the test.
  void Configure(uint8_t type) {
    std::memcpy(PrefRec, prefs.data(), PrefRecSize);
    std::memcpy(FabricRec, fabric.data(), FabricRecSize);
    uitest::ResetModalDriver();
    SetJobStateWord(0);
    OperatorStopRequest = 0;
    ScreenOnlyFlag = 0;
    MachineType.set(type);
    ComPortIndex.set(SimCom - 1);
    XScale.set(Steps);
    YScale.set(Steps);
    SkewAngle.set(0);
    XDiff.set(0);
    MachineOptions.set(0);
    NegativeHomeOption.set(0);
    TableWidth.set(2000);
    TableLength.set(5000);
    FabricWidth.set(1500);
    FrameFactor.set(1);
    DontHome.set(0);
    NoEndOfJobHoming.set(0);
    WarnBeforeCutting.set(0);
    ScreenPlotOnly.set(0);
    PenLift.set(0);
    EdgeShift.set(0);
    LMarkOption.set(0);
    PlotSectionLength.set(0);
    CutSectionLength.set(0);
    CompletePanelsOnly.set(0);
    PlotCutLines.set(1);
    PlotPlotLines.set(1);
    PlotInternalLines.set(1);
    DrawInternalCurves.set(1);
    BackupPlot.set(0);
    NumberSeamedPanels.set(0);
    NumberUnseamedPanels.set(0);
    CheckMarks.set(0);
    PenOffsetX.set(0);
    PenOffsetY.set(0);
    CentreOffset.set(0);
    OptimisePlotting.set(0);
    StartAtTableEnd.set(0);
    PlotIndividually.set(0);
    MoveSpeed.set(300);
    PenSpeed.set(200);
    RotarySpeed.set(250);
    KnifeActiveFlag.set(1);
    CutLineTool.set(1);
    Fabric1147.set(15); // knife turns above 20 degrees lift the knife
    InitCarrDrive();
    // Both table axes on drive cards, so that each homes and the drives' steps and the
    // driver's agree from the first homing on.
    CarrAxes[2].present = true;
  }
  void TearDown() override {
    CloseCommPort();
    KillPanelList(NestList);
    RunPlotWindowHook = nullptr;
    KillPlotList(PlotPenList);
    KillPlotList(PlotCutList);
    KillPlotQueue();
    CurrentPlotList = nullptr;
    SetJobStateWord(0);
    InitCarrDrive();
  }
  // Answers the plot window once its worker has finished, remembering its text.
  void AnswerPlotWindow() {
    uitest::Answer([this](platform::Form& form) {
      auto* button = form.findChild<QPushButton*>();
      auto* label = form.findChild<QLabel*>();
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (button->text() != "Ok" && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      finishText = label->text().toStdString();
      button->click();
    });
  }
  // Every cut of the drives lies on the drawing within one step, and together they cover
  // it once.
  void CheckCuts(const sim::CarrRecords& board) {
    double total = 0;
    ASSERT_FALSE(board.cuts.empty());
    for (const auto& c : board.cuts) {
      Point2D a{c.x0 / Steps, c.y0 / Steps}, b{c.x1 / Steps, c.y1 / Steps};
      EXPECT_LE(nest.Distance(a), 1.0 / Steps + 1e-6) << a.x << " " << a.y;
      EXPECT_LE(nest.Distance(b), 1.0 / Steps + 1e-6) << b.x << " " << b.y;
      total += std::hypot(b.x - a.x, b.y - a.y);
    }
    EXPECT_NEAR(nest.Length(), total, 0.1);
  }
};

} // namespace

// The plotter (type 23) draws with the pen; the cutter (24) cuts the outline with the knife,
// whose head turns at the corners with the knife lifted.
TEST_F(CarrPlot, TheNestIsCutOnTheDrivesStepForStep) {
  for (uint8_t type : {23, 24}) {
    SCOPED_TRACE(int(type));
    Configure(type);
    sim::CarrSim board(SimCom);
    board.Start();
    std::vector<int32_t> retired;
    SegmentDrawer saved = SetSegmentDrawer([&](const DrawnSegment& s, bool pending) {
      if (!pending) retired.push_back(s.resumeCount);
    });
    AnswerPlotWindow();
    PlotItemClick();
    SetSegmentDrawer(saved);
    board.Stop();
    const sim::CarrRecords r = board.Records();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ("", r.error);
    EXPECT_EQ("finished plotting : complete, ", finishText.substr(0, 30));
    EXPECT_EQ(1, r.connections);
    // Y, then X, at the job's start and again at its end, where the drives stood as the
    // driver left them: no accuracy box.
    ASSERT_EQ(4u, r.homings.size());
    for (size_t i = 0; i < r.homings.size(); ++i)
      EXPECT_EQ(i % 2 ? 2 : 1, r.homings[i][0]);
    EXPECT_GE(r.jobsEnded, 1);
    CheckCuts(r);
    bool knife = false;
    for (const auto& c : r.cuts)
      knife |= c.tool == 1;
    EXPECT_EQ(type == 24, knife);
    // Every trace node came back retired, head turns included: a node left over at the job's
    // end is reported before the homing, and the text counts what was retired.
    EXPECT_EQ(type == 24 ? "finished plotting : complete, 3.0m cut, 0.8m drawn"
                         : "finished plotting : complete, 3.8m drawn",
              finishText);
    EXPECT_EQ(0, DrawnSegmentCount.load());
    EXPECT_TRUE(std::is_sorted(retired.begin(), retired.end()));
  }
}

TEST_F(CarrPlot, AStopResumesFromTheFirstUnfinishedBlock) {
  // The stop after some blocks, or when every block was done (nothing is sent again).
  struct Case {
    uint8_t type;
    int stopAfter; // -1: at the end of the job
  } cases[] = {{23, 3}, {24, 3}, {24, 5}, {24, -1}};
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " after " + std::to_string(c.stopAfter));
    Configure(c.type);
    sim::CarrSim board(SimCom);
    board.stopAfterBlocks = c.stopAfter;
    board.stopAtJobEnd = c.stopAfter < 0;
    board.stopWord = 0x20;
    board.Start();
    RunScrollPlotHook = [](int32_t&) {}; // the operator goes on where the drives stopped
    AnswerPlotWindow();
    uitest::AnswerMessage("on limits, please push off", platform::mrOk);
    uitest::AnswerMessage("Continue plotting?", platform::mrOk);
    PlotItemClick();
    RunScrollPlotHook = nullptr;
    board.Stop();
    const sim::CarrRecords r = board.Records();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ("", r.error);
    // Gone on after the drives' stop, the job ran to its end.
    EXPECT_EQ("finished plotting : complete, ", finishText.substr(0, 30));
    // The stop reconnected the link and, with blocks left, homed again before the rest; the
    // homing at the job's end found the drives where the driver left them.
    EXPECT_EQ(2, r.connections);
    EXPECT_EQ(c.stopAfter < 0 ? 4u : 6u, r.homings.size());
    CheckCuts(r);
  }
}

// The cutter's X motor slipped in the job: the homing at its end finds the switch that much
// sooner than the driver expects, and the operator is told by how much, once; the finding is
// logged.
TEST_F(CarrPlot, StepsLostInTheJobAreReportedByTheHomingAtItsEnd) {
  Configure(24);
  AccuracyLogCount.set(0);
  sim::CarrSim board(SimCom);
  board.slipX = std::lround(2.5 * Steps);
  board.Start();
  const std::string accuracy = "accuracy : x=2.5mm , y=0.0mm , z=0.0degrees";
  AnswerPlotWindow();
  uitest::AnswerMessage(accuracy, platform::mrOk);
  PlotItemClick();
  board.Stop();
  EXPECT_EQ("", board.Records().error);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ("finished plotting : complete", finishText.substr(0, 28));
  EXPECT_EQ(std::vector<std::string>{accuracy}, uitest::ShownMessages());
  ASSERT_EQ(1, AccuracyLogCount.get());
  EXPECT_EQ(board.slipX, GetAccuracyEntry(0).xError);
  EXPECT_EQ(0, GetAccuracyEntry(0).yError);
}

namespace {

int redosOffered = 0;

// Where each homing command of axis 1 begins in what the PC sent.
std::vector<size_t> HomingsIn(const std::vector<uint8_t>& sent) {
  const uint8_t frame[] = {9, 42, 7, 1};
  std::vector<size_t> at;
  for (size_t i = 0; i + std::size(frame) <= sent.size(); ++i)
    if (std::equal(std::begin(frame), std::end(frame), sent.begin() + i)) at.push_back(i);
  return at;
}

} // namespace

// The drives lost (the cable pulled) in the homing at the job's start, in the job, in the
// homing before cutting or in the homing at its end: the operator is told once and asked
// whether to go on, brings them back (drives of a fresh start on the same port) and says OK.
// Lost before the job's end, the redo is offered and the job goes on from the first run not
// done; lost in a homing between runs, nothing of the job lost, the drives are homed again.
// Either way the job ends as an uninterrupted job does. An operator who gives up is told the
// job failed, with what was really cut.
TEST_F(CarrPlot, DrivesLostAndBroughtBackFinishTheJobAsUninterrupted) {
  struct Whole {
    std::vector<size_t> homings;
    std::string finishText;
  } whole[2];
  for (bool warn : {false, true}) {
    Configure(24);
    WarnBeforeCutting.set(warn);
    sim::CarrSim board(SimCom);
    board.Start();
    AnswerPlotWindow();
    if (warn) uitest::AnswerMessage("Start Cutting?", platform::mrOk);
    PlotItemClick();
    board.Stop();
    whole[warn] = {HomingsIn(board.Received()), finishText};
    ASSERT_EQ("finished plotting : complete, 3.0m cut, 0.8m drawn", finishText);
    // At the job's start and its end; with the warning also in the check before cutting and
    // after "Start Cutting?".
    ASSERT_EQ(warn ? 4u : 2u, whole[warn].homings.size());
  }
  const std::vector<size_t>& homings = whole[0].homings;
  const size_t midJob = (homings.front() + homings.back()) / 2;
  struct Case {
    const char* where;
    bool warn;
    size_t pullAfter; // bytes the drives take before the cable is pulled
    bool goOn;
    int redos;
  } cases[] = {{"in the first homing", false, homings.front() + 4, true, 0},
               {"in the first homing, given up", false, homings.front() + 4, false, 0},
               {"in the job", false, midJob, true, 1},
               {"in the homing at the job's end", false, homings.back() + 4, true, 0},
               {"in the homing before cutting", true, whole[1].homings[2] + 4, true, 0},
               {"in the job, given up", false, midJob, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Configure(24);
    WarnBeforeCutting.set(c.warn);
    auto board = std::make_unique<sim::CarrSim>(SimCom);
    board->faults.pullCableAfter = static_cast<int>(c.pullAfter);
    board->Start();
    redosOffered = 0;
    RunScrollPlotHook = [](int32_t&) { ++redosOffered; };
    AnswerPlotWindow();
    if (c.warn) uitest::AnswerMessage("Start Cutting?", platform::mrOk);
    uitest::AnswerMessage(LostBoardText, platform::mrOk);
    uitest::Answer([&](platform::Form& box) {
      EXPECT_EQ("Continue plotting?", box.MessageText());
      if (c.goOn) {
        board.reset();
        board = std::make_unique<sim::CarrSim>(SimCom);
        board->Start();
      }
      box.ClickButtonWithResult(c.goOn ? platform::mrOk : platform::mrCancel);
    });
    PlotItemClick();
    RunScrollPlotHook = nullptr;
    board->Stop();
    EXPECT_EQ("", board->Records().error);
    EXPECT_EQ(0u, uitest::PendingAnswers()) << ::testing::PrintToString(uitest::ShownMessages());
    EXPECT_EQ(c.redos, redosOffered);
    if (c.goOn) {
      EXPECT_EQ(whole[c.warn].finishText, finishText)
          << ::testing::PrintToString(uitest::ShownMessages());
      EXPECT_EQ(1, board->Records().connections);
    } else {
      EXPECT_EQ(0u, finishText.rfind("plotting failed : ", 0)) << finishText;
      EXPECT_EQ(std::string::npos, finishText.find("3.0m cut, 0.8m drawn")) << finishText;
    }
  }
}
