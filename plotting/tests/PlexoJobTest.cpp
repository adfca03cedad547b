#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

#include "PlotFixture.h"
#include "core/Curves.h"
#include "core/Panel2D.h"
#include "core/View.h"
#include "machine/ComPort.h"
#include "machine/ComThread.h"
#include "machine/FirmwareImages.h"
#include "machine/UsbBoards.h"
#include "machine/UsbLink.h"
#include "machine/tests/sim/Boards.h"
#include "machine/tests/sim/MotionDecoder.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "platform/ui/Canvas.h"
#include "plotting/PlotList.h"
#include "plotting/PlotStart.h"

// The Plexo and PlexoCan boards stop in the middle of a job plotted from the nesting window's
// Plot: through the plot window's worker, the dispatch layer, the driver and the communication
// thread to the board simulated on a pseudo-terminal, and back after the reconnection from the
// first block the board had not finished.

namespace {

constexpr int SimCom = 7;
constexpr double Scale = 40; // steps per mm
constexpr double Width = 1500, Edge = 10;

// A 1 x 0.5 m rectangle whose corner at (1100, 600) is rounded with radius 50, and one
// internal plot line across it.
void AddJobPanel() {
  const Point2D c[] = {{100, 100}, {1100, 100}, {1100, 550}, {1050, 600}, {100, 600}};
  Panel2D* panel = NewPanel2D();
  Curve* last = nullptr;
  auto add = [&](Curve* s) {
    if (last) InsertCurveAfter(s, last);
    else panel->firstCurve = s;
    last = s;
  };
  for (int i = 0; i < 5; ++i) {
    Curve* s = i == 2 ? NewBulgeCurve(c[2], c[3], 0.2071)
                      : NewStraightLineCurve(c[i], c[(i + 1) % 5]);
    s->isOutline = 1;
    s->penStyle = PenCut;
    add(s);
  }
  Curve* line = NewStraightLineCurve({200, 350}, {1000, 350});
  line->penStyle = PenPlot;
  line->isOutline = 0;
  add(line);
  AddPanelToList(panel, false);
  UpdatePanelEnvelopes(panel, 0);
}

// The words the PlexoCan board keeps a calibration value in.
std::vector<uint16_t> CanLongWords(double v) {
  long long m = std::llround(std::fabs(v) * 1e11);
  return {static_cast<uint16_t>(m & 0xFFFF), static_cast<uint16_t>((m >> 16) & 0xFFFF),
          static_cast<uint16_t>(((m >> 32) & 0x7FFF) | (v < 0 ? 0x8000 : 0))};
}

// Every point the board passed after each homing put an axis at the driver's home position,
// merging each block's X and Y steps by their times.
std::vector<std::pair<int64_t, int64_t>> DoneTrajectory(const std::vector<sim::DoneRun>& done,
                                                        int type,
                                                        std::pair<int64_t, int64_t> home) {
  sim::MotionDecoder d = sim::MotionDecoder::ForType(type);
  struct Reset {
    size_t block;
    char axis;
  };
  std::vector<Reset> resets;
  for (const sim::DoneRun& r : done) {
    if (r.homed) {
      // A homing's own direction command may open a block that the next motion fills.
      size_t at = d.blocks.size();
      if (at && d.blocks.back().codes == 0) --at;
      resets.push_back({at, r.homed});
    }
    d.Feed(r.bytes);
  }
  EXPECT_EQ("", d.error);
  std::vector<std::pair<int64_t, int64_t>> out;
  int64_t x = 0, y = 0;
  for (size_t k = 0; k < d.blocks.size(); ++k) {
    const auto& b = d.blocks[k];
    for (const Reset& r : resets)
      if (r.block == k) (r.axis == 'x' ? x : y) = r.axis == 'x' ? home.first : home.second;
    size_t i = 0, j = 0;
    while (i < b.x.steps.size() || j < b.y.steps.size()) {
      bool takeX = j >= b.y.steps.size() ||
                   (i < b.x.steps.size() && b.x.steps[i].time <= b.y.steps[j].time);
      if (takeX) x += b.x.steps[i++].dir;
      else y += b.y.steps[j++].dir;
      out.push_back({x, y});
    }
  }
  return out;
}

// Where the nest's points reach the board, in steps: shifted by the edge and mirrored to the
// rail side.
std::pair<int64_t, int64_t> Steps(Point2D p) {
  p.y = Width - (p.y + Edge);
  return {std::llround(p.x * Scale), std::llround(p.y * Scale)};
}

double TraceLength(const DrawnSegment& s) {
  double length = 0;
  for (const TracePoint* p = s.points; p && p->next; p = p->next)
    length += std::hypot(p->next->x - p->x, p->next->y - p->y);
  return length;
}

// The redo-plotting choice: the operator goes on from where the board stopped.
std::atomic<int32_t> resumedFrom{-1};
void GoOnWhereStopped(int32_t& id) {
  resumedFrom = id;
}

class PlexoJob : public PlotFixture {
protected:
  void SetUp() override {
    PlotFixture::SetUp();
    SetKorvidDevice(KorvidFamily::OwnBoards, nullptr); // the driver itself
    keptNest = NestList;
    keptView = NestView;
    NestList = nullptr;
    savedDate = SetBoardDateSource([] { return 45292.4; });
    savedDrawer = SetSegmentDrawer([](const DrawnSegment& s, bool pending) {
      if (!pending) cuts.push_back({resumedFrom >= 0, s.resumeCount, TraceLength(s)});
    });
    ComPortIndex.set(SimCom - 1);
    QuintarUSB.set(0);
    XScale.set(Scale);
    YScale.set(Scale);
    SkewAngle.set(0);
    XDiff.set(0);
    NegativeXOption.set(0);
    NegativeHomeOption.set(1);
    FabricToRailSide.set(0);
    TableWidth.set(Width);
    TableLength.set(3000);
    FabricWidth.set(1000);
    EdgeShift.set(Edge);
    FrameFactor.set(1);
    DontHome.set(0);
    NoEndOfJobHoming.set(1);
    PenOffsetX.set(0);
    PenOffsetY.set(0);
    KnifeUpSensorOption.set(0);
    VacuumOption.set(0);
    FramingOption.set(0);
    LMarkOption.set(0);
    PlotSectionLength.set(0);
    CompletePanelsOnly.set(0);
    PlotCutLines.set(1);
    PlotPlotLines.set(1);
    PlotInternalLines.set(1);
    PlotSeamLines.set(0);
    PlotTextFlag.set(0);
    BackupPlot.set(0);
    NumberSeamedPanels.set(0);
    NumberUnseamedPanels.set(0);
    CheckMarks.set(0);
    WarnBeforeCutting.set(0);
    PenLift.set(0);
    RotaryKnifeLift.set(0);
    RotaryStartUnder.set(0);
    RotaryEndUnder.set(0);
    RotaryExtraUnder.set(0);
    CutSectionLength.set(0);
    AccelStep.set(0);
    AccelHalf.set(0);
    OscillatorSpeed.set(1);
    UsePenForKnife.set(0);
    AddJobPanel();
    InstallPlotWindowForm();
    canvas.SetSize(600, 400);
    NestView = ViewRec{};
    NestView.originY = 400;
    NestView.a11 = NestView.a22 = NestView.scale = 0.3;
    NestView.canvas = &canvas;
    RunScrollPlotHook = GoOnWhereStopped;
    resumedFrom = -1;
    cuts.clear();
  }
  void TearDown() override {
    CloseCommPort();
    SetSegmentDrawer(savedDrawer);
    SetBoardDateSource(savedDate);
    FreeDrawnSegmentQueue();
    KillPanelList(NestList);
    NestList = keptNest;
    NestView = keptView;
    RunPlotWindowHook = nullptr;
    RunScrollPlotHook = nullptr;
    SetJobStateWord(0);
    OperatorStopRequest = 0;
    PlotFixture::TearDown();
  }
  // Plot, as the nesting window's command starts it; the plot window is answered once its
  // worker has finished. The messages the job shows meanwhile are answered in order: Yes where
  // the box asks, else OK.
  void Plot(sim::BoardSim& board, const std::vector<std::string>& messages) {
    finishText.clear();
    uitest::Answer([this](platform::Form& form) {
      auto* button = form.findChild<QPushButton*>();
      auto* label = form.findChild<QLabel*>();
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (button->text() != "Ok" && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      finishText = label->text().toStdString();
      button->click();
    });
    for (const std::string& m : messages)
      uitest::AnswerMessage(m, m.back() == '?' ? platform::mrYes : platform::mrOk);
    board.Start();
    {
      sim::VirtualClock clock(board);
      PlotItemClick();
    }
    board.Stop();
  }

  // Every drawn trace the board reported done: after the resume or before, its count, length.
  struct Cut {
    bool resumed;
    int32_t count;
    double length;
  };
  static inline std::vector<Cut> cuts;
  platform::Canvas canvas;
  std::string finishText;
  SegmentDrawer savedDrawer;
  BoardDateSource savedDate;
  Panel2D* keptNest = nullptr;
  ViewRec keptView;
};

} // namespace

// The board stops in the middle of the job with its stop word: the driver shows each reason in
// the board's order, connects again, homes and, once the operator goes on, sends the rest from
// the first block the board had not finished. The board homes as the job begins and again
// after the stop.
TEST_F(PlexoJob, AStopResumesFromTheFirstUnfinishedBlock) {
  struct Case {
    int type;
    int stopAt; // Plexo: the frames of the job before the stop; PlexoCan: its whole blocks
    int stopWord;
    std::vector<std::string> messages; // in this order
  };
  // Each board stops once in its first drawn block (the internal line) and once further on.
  const Case cases[] = {
      {19, 8, 0x200, {"Stop button pressed, please release", "Continue plotting?"}},
      {19, 100, 0x320,
       {"blade angle inaccuracy", "PC stop", "Stop button pressed, please release",
        "Continue plotting?"}},
      {22, 1, 0x1000, {"knife not coming up", "Continue plotting?"}},
      {22, 4, 0x820,
       {"encoder detected inaccuracy",
        "on limits, please push off. (NOTE: there are 2 limits, 1 for each axis)",
        "Continue plotting?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.stopAt));
    cuts.clear();
    resumedFrom = -1;
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(c.type));
    std::unique_ptr<sim::BoardSim> sim;
    std::vector<sim::DoneRun>* done = nullptr;
    int* connections = nullptr;
    std::function<std::vector<uint8_t>()> jobBytes;
    if (c.type == 19) {
      auto b = std::make_unique<sim::PlexoSim>(SimCom);
      b->connectFirst = true;
      b->answerDirect = true;
      b->altWords = {1};
      b->major = 1;
      b->minor = 2;
      b->imageSum = ImageSum({PlexoImageLineCount, GetPlexoImageLine}, 1025, 3248);
      b->countBlocks = true;
      b->stopAfterFrames = c.stopAt;
      b->midJobStopWord = c.stopWord;
      done = &b->done;
      connections = &b->connections;
      sim = std::move(b);
    } else {
      auto b = std::make_unique<sim::AdapterSim>(SimCom);
      b->plexoCanBoard = true;
      b->answerHoming = true;
      std::vector<uint16_t> s = CanLongWords(Scale);
      std::copy(s.begin(), s.end(), b->calibration.begin());
      std::copy(s.begin(), s.end(), b->calibration.begin() + 3);
      b->countBlocks = true;
      b->stopAfterBlocks = c.stopAt;
      b->midJobStopWord = c.stopWord;
      done = &b->done;
      connections = &b->connections;
      sim::AdapterSim* adapter = b.get();
      jobBytes = [adapter] { return sim::CanPayload(adapter->canStream); };
      sim = std::move(b);
    }
    Plot(*sim, c.messages);
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, sim->Errors());
    EXPECT_EQ(2, *connections);
    // The stop's messages in the board's order.
    const std::vector<std::string> shown = uitest::ShownMessages();
    size_t next = 0;
    for (const std::string& m : shown)
      if (next < c.messages.size() && m.find(c.messages[next]) != std::string::npos) ++next;
    EXPECT_EQ(c.messages.size(), next) << ::testing::PrintToString(shown);
    // Homed at the start and again before the rest, X then Y.
    std::string homings;
    for (const sim::DoneRun& r : *done)
      if (r.homed) homings += r.homed;
    EXPECT_EQ("xyxy", homings);
    // The board's path passes the nest's corners and the ends of its line within one step.
    const std::pair<int64_t, int64_t> home{std::llround(-5 * Scale), std::llround(-5 * Scale)};
    const auto path = DoneTrajectory(*done, c.type, home);
    auto passes = [&](std::pair<int64_t, int64_t> want) {
      for (auto [x, y] : path)
        if (std::llabs(x - want.first) <= 1 && std::llabs(y - want.second) <= 1) return true;
      return false;
    };
    for (Point2D p : {Point2D{100, 100}, {1100, 100}, {1100, 550}, {1050, 600}, {100, 600},
                      {200, 350}, {1000, 350}})
      EXPECT_TRUE(passes(Steps(p))) << p.x << " " << p.y;
    if (jobBytes) {
      // No knife command reaches the PlexoCan board.
      sim::MotionDecoder d = sim::MotionDecoder::ForType(c.type);
      d.Feed(jobBytes());
      for (const sim::DecodedCommand& k : d.commands)
        EXPECT_TRUE(k.code != 8 && k.code != 9 && k.code != 46 && k.code != 47) << int(k.code);
    }
    // The job went on from the start of the run the board had not finished: what it had done
    // of that run is done again, everything else once, nothing left out.
    ASSERT_GE(resumedFrom.load(), 0);
    double before = 0, again = 0, after = 0;
    std::vector<int32_t> first, second;
    for (const Cut& k : cuts) {
      (k.resumed ? second : first).push_back(k.count);
      if (k.resumed) after += k.length;
      else if (k.count >= resumedFrom) again += k.length;
      else before += k.length;
    }
    EXPECT_FALSE(second.empty());
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    // The round corner is cut as two chords.
    const double nest = 1000 + 450 + 950 + 500 + 4 * 50 * std::sin(3.14159265358979 / 8) + 800;
    EXPECT_NEAR(nest, before + after, 0.5)
        << before << " + " << after << " (again " << again << ")";
    EXPECT_EQ(0, DrawnSegmentCount.load());
    EXPECT_FALSE(ThreadRunning.load());
    EXPECT_FALSE(CommThreadExists());
  }
}
