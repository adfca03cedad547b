#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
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

// A nest plotted from the nesting window's Plot command to each family of the own controller
// boards, simulated on a pseudo-terminal: through the plot window's worker, the dispatch
// layer, the driver and the communication thread. The board's reading of the stream must come
// back to the nest (mirrored to the rail side, the knife shifted by the pen's offset), every
// trace must retire once and in order, and a pulled cable must end the job with a message.

namespace {

constexpr int SimCom = 7;
constexpr double Scale = 40; // steps per mm
constexpr double Width = 1500, Edge = 10, PenDx = 30, PenDy = 4;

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
    Curve* s = i == 2 ? NewBulgeCurve(c[2], c[3], 0.2071) : NewStraightLineCurve(c[i], c[(i + 1) % 5]);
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

struct Family {
  const char* name;
  int type;
  bool cutter; // the outline is cut with the knife, shifted by the pen offset
};

const Family Families[] = {
    {"serial board", 13, true},
    {"cutter", 17, true},
    {"Plexo", 19, false},
    {"PlexoCan", 22, false},
};

// One simulated board per family, connected first, and its job bytes as the interpreter reads
// them (no checksums, frames or fillers beyond the job's own).
struct Board {
  std::unique_ptr<sim::BoardSim> sim;
  sim::SerialBoardSim* serial = nullptr;
  sim::CutterSim* cutter = nullptr;
  sim::PlexoSim* plexo = nullptr;
  sim::AdapterSim* adapter = nullptr;

  explicit Board(int type) {
    switch (type) {
    case 13: {
      auto b = std::make_unique<sim::SerialBoardSim>(SimCom);
      b->parseBlocks = true;
      serial = b.get();
      sim = std::move(b);
      break;
    }
    case 17: {
      auto b = std::make_unique<sim::CutterSim>(SimCom);
      b->connectFirst = true;
      b->imageSum = ImageSum({CutterImageLineCount, GetCutterImageLine}, 609, 2688);
      cutter = b.get();
      sim = std::move(b);
      break;
    }
    case 19: {
      auto b = std::make_unique<sim::PlexoSim>(SimCom);
      b->connectFirst = true;
      b->altWords = {1};
      b->major = 1;
      b->minor = 2;
      b->imageSum = ImageSum({PlexoImageLineCount, GetPlexoImageLine}, 1025, 3248);
      plexo = b.get();
      sim = std::move(b);
      break;
    }
    default: {
      auto b = std::make_unique<sim::AdapterSim>(SimCom);
      b->plexoCanBoard = true;
      b->finalCount = -1;
      std::vector<uint16_t> s = CanLongWords(Scale);
      std::copy(s.begin(), s.end(), b->calibration.begin());
      std::copy(s.begin(), s.end(), b->calibration.begin() + 3);
      adapter = b.get();
      sim = std::move(b);
      break;
    }
    }
  }

  std::vector<uint8_t> JobBytes() const {
    std::vector<uint8_t> data;
    if (serial) return serial->payload;
    if (cutter)
      for (const auto& f : cutter->frames) data.insert(data.end(), f.begin(), f.begin() + 127);
    if (plexo)
      for (const auto& f : plexo->frames) data.insert(data.end(), f.begin(), f.begin() + 127);
    if (adapter) data = sim::CanPayload(adapter->canStream);
    return data;
  }
};

// Where an axis stands anew: from the decoded block with this index on, at this step.
struct AxisReset {
  size_t block;
  char axis;
  int64_t at;
};

// Every point the board passed, merging each block's X and Y steps by their times.
std::vector<std::pair<int64_t, int64_t>> Trajectory(const sim::MotionDecoder& d,
                                                    const std::vector<AxisReset>& resets = {}) {
  std::vector<std::pair<int64_t, int64_t>> out;
  int64_t x = 0, y = 0;
  for (size_t k = 0; k < d.blocks.size(); ++k) {
    const auto& b = d.blocks[k];
    for (const AxisReset& r : resets)
      if (r.block == k) (r.axis == 'x' ? x : y) = r.at;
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

// What a board did, decoded: its homings put the axis at the driver's home position.
std::vector<std::pair<int64_t, int64_t>> DoneTrajectory(const std::vector<sim::DoneRun>& done, bool cutter,
                                                        std::pair<int64_t, int64_t> home) {
  sim::MotionDecoder d(cutter);
  std::vector<AxisReset> resets;
  for (const sim::DoneRun& r : done) {
    if (r.homed) {
      // A homing's own direction command may open a block that the next motion fills.
      size_t at = d.blocks.size();
      if (at && d.blocks.back().codes == 0) --at;
      resets.push_back({at, r.homed, r.homed == 'x' ? home.first : home.second});
    }
    d.Feed(r.bytes);
  }
  EXPECT_EQ("", d.error);
  return Trajectory(d, resets);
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

class OwnBoardJob : public PlotFixture {
protected:
  void SetUp() override {
    PlotFixture::SetUp();
    SetKorvidDevice(KorvidFamily::OwnBoards, nullptr); // the driver itself
    keptNest = NestList;
    keptView = NestView;
    NestList = nullptr;
    savedDate = SetBoardDateSource([] { return 45292.4; });
    savedDrawer = SetSegmentDrawer([this](const DrawnSegment& s, bool pending) {
      if (pending) return;
      retired.push_back(s.resumeCount);
      cuts.push_back({resumedFrom >= 0, s.resumeCount, TraceLength(s)});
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
    DontHome.set(1);
    NoEndOfJobHoming.set(1);
    // The simulators report the blade at its switch (no count of the turn made after homing).
    ZOffset.set(0);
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
  // worker has finished, and its Stop pressed once `stopWhen` holds.
  // The messages the job shows meanwhile are answered in order: Yes where the box asks, else
  // OK.
  void Plot(sim::BoardSim& board, const std::vector<std::string>& messages = {},
            std::function<bool()> stopWhen = {}) {
    finishText.clear();
    uitest::Answer([this, stopWhen](platform::Form& form) {
      auto* button = form.findChild<QPushButton*>();
      auto* label = form.findChild<QLabel*>();
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      bool stopped = false;
      while (button->text() != "Ok" && std::chrono::steady_clock::now() < until) {
        if (stopWhen && !stopped && stopWhen()) {
          stopped = true;
          button->click();
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      }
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

  // Answers the next `n` message boxes, whatever they say: No where the box asks, else OK.
  static void AnswerAnyMessages(int n) {
    for (int i = 0; i < n; ++i)
      uitest::Answer([](platform::Form& form) {
        QPushButton* chosen = nullptr;
        for (auto* b : form.findChildren<QPushButton*>())
          if (b->text().remove('&') == "No" || (!chosen && b->isVisible())) chosen = b;
        if (chosen) chosen->click();
      });
  }

  // Where the nest's points reach the board, in steps: knife points shifted by the pen's
  // offset, then everything by the edge shift and mirrored to the rail side.
  static std::pair<int64_t, int64_t> Steps(Point2D p, bool knife) {
    if (knife) {
      p.x -= PenDx;
      p.y += PenDy;
    }
    p.y = Width - (p.y + Edge);
    return {std::llround(p.x * Scale), std::llround(p.y * Scale)};
  }

  platform::Canvas canvas;
  std::string finishText;
  std::vector<int32_t> retired;
  // Every drawn trace the board reported done: after the resume or before, its count, length.
  struct Cut {
    bool resumed;
    int32_t count;
    double length;
  };
  std::vector<Cut> cuts;
  SegmentDrawer savedDrawer;
  BoardDateSource savedDate;
  Panel2D* keptNest = nullptr;
  ViewRec keptView;
};

} // namespace

TEST_F(OwnBoardJob, TheNestReachesEachBoardStepForStep) {
  for (const Family& f : Families) {
    SCOPED_TRACE(f.name);
    retired.clear();
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(f.type));
    PenOffsetX.set(f.cutter ? PenDx : 0);
    PenOffsetY.set(f.cutter ? PenDy : 0);
    Board board(f.type);
    Plot(*board.sim);
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    if (board.serial) {
      EXPECT_EQ(0, board.serial->checksumErrors);
    }
    sim::MotionDecoder d(f.type == 17);
    d.Feed(board.JobBytes());
    ASSERT_FALSE(d.blocks.empty());
    const auto path = Trajectory(d);
    auto passes = [&](std::pair<int64_t, int64_t> want) {
      for (auto [x, y] : path)
        if (std::llabs(x - want.first) <= 1 && std::llabs(y - want.second) <= 1) return true;
      return false;
    };
    // Every corner of the outline, the ends of the round corner and of the internal line.
    for (Point2D p : {Point2D{100, 100}, {1100, 100}, {1100, 550}, {1050, 600}, {100, 600}})
      EXPECT_TRUE(passes(Steps(p, f.cutter))) << p.x << " " << p.y;
    for (Point2D p : {Point2D{200, 350}, {1000, 350}})
      EXPECT_TRUE(passes(Steps(p, false))) << p.x << " " << p.y;
    // Each trace retired once, in the order it was sent; none is left.
    EXPECT_FALSE(retired.empty());
    EXPECT_TRUE(std::is_sorted(retired.begin(), retired.end()));
    EXPECT_EQ(0, DrawnSegmentCount.load());
    EXPECT_FALSE(ThreadRunning.load());
  }
}

// The cable pulled in the middle of the job: the job ends with the link's message, the plot
// window finishes and nothing waits on.
TEST_F(OwnBoardJob, ACablePulledMidJobEndsTheJobWithAMessage) {
  const std::pair<int, const char*> cases[] = {
      {13, "unable to read serial port"},
      {17, "cutter not responding"},
      {19, "cutter not responding"}, // the lost link's stop word
      {22, "NOT write it in serialPlexoCAN"},
  };
  for (const auto& [type, message] : cases) {
    SCOPED_TRACE(type);
    retired.clear();
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(type));
    PenOffsetX.set(0);
    PenOffsetY.set(0);
    Board board(type);
    board.sim->faults.pullCableAfter = 3000;
    finishText.clear();
    auto real0 = std::chrono::steady_clock::now();
    uitest::Answer([this](platform::Form& form) {
      auto* button = form.findChild<QPushButton*>();
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (button->text() != "Ok" && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      finishText = form.findChild<QLabel*>()->text().toStdString();
      button->click();
    });
    AnswerAnyMessages(12);
    board.sim->Start();
    {
      sim::VirtualClock clock(*board.sim);
      PlotItemClick();
    }
    board.sim->Stop();
    EXPECT_TRUE(board.sim->CablePulled());
    EXPECT_LT(std::chrono::steady_clock::now() - real0, std::chrono::seconds(60));
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    const std::vector<std::string> shown = uitest::ShownMessages();
    bool said = false;
    for (const std::string& m : shown) said |= m.find(message) != std::string::npos;
    EXPECT_TRUE(said) << ::testing::PrintToString(shown);
    uitest::ResetModalDriver(); // the answers the link's end did not need
    EXPECT_FALSE(ThreadRunning.load());
    EXPECT_FALSE(CommThreadExists());
  }
}

// The board stops in the middle of the job: the driver decodes its stop and shows why, in the
// order the board reports it, connects again, homes and sends the rest from the first block
// the board had not finished: the serial board's stop codes with their further bytes, and the
// cutter's stop words. The board homes as the job begins and again after the stop.
TEST_F(OwnBoardJob, AStopResumesFromTheFirstUnfinishedBlock) {
  struct Case {
    int type;
    // serial board: the block it stops in (2 and 0 are lead-in moves, the rest cuts); cutter:
    // its frames before the stop
    int stopAt;
    std::vector<uint8_t> report; // serial board: the stop code, its further bytes, the blade
    int stopWord;                // cutter
    std::vector<std::string> messages; // in this order
    bool byOperator = false; // serial board: the plot window's Stop pressed in that block
  };
  const Case cases[] = {
      {13, 2, {4, 9, 0x10, 0}, 0,
       {"on limits, please push off. (NOTE: there are 2 limits, 1 for each axis)"}},
      {13, 5, {81, 1, 2, 3, 4, 5, 6, 0, 0}, 0,
       {"overrun error ", "buff size 1", "H 2", "axis 3", "L 4", "yl 5", "yh 6"}},
      {13, 3, {56, 7, 8, 9, 0, 0}, 0, {"xOn error ", "a 7", "b 8", "c 9"}},
      {13, 4, {84, 0x0C, 0, 0}, 0, {"following error : both X & Y-axes"}},
      {13, 6, {17, 9, 0, 0}, 0, {"buffer overflow", "plus 9", "plus 0", "plus 0"}},
      {13, 3, {99, 5, 0, 0}, 0, {"other stop 99", "plus 5", "plus 0", "plus 0"}},
      {13, 4, {2, 0, 0}, 0, {"stop button pressed, please release"}, true},
      {17, 80, {}, 0x300, {"PC stop", "Stop button pressed, please release", "Continue plotting?"}},
      {17, 120, {}, 0x1800,
       {"on limits, please push off. (NOTE: there are 2 limits, 1 for each axis)", "knife not coming up",
        "Continue plotting?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.messages.front());
    retired.clear();
    cuts.clear();
    resumedFrom = -1;
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(c.type));
    PenOffsetX.set(PenDx);
    PenOffsetY.set(PenDy);
    DontHome.set(0);
    Board board(c.type);
    std::vector<sim::DoneRun>* done = nullptr;
    int* connections = nullptr;
    if (board.serial) {
      std::vector<uint8_t> statuses(c.stopAt + 1, 7);
      statuses.back() = static_cast<uint8_t>(126 + c.report.size());
      if (c.byOperator) board.serial->operatorStopBlock = c.stopAt;
      else board.serial->statuses = statuses;
      board.serial->stopReport = c.report;
      done = &board.serial->done;
      connections = &board.serial->connections;
    } else {
      board.cutter->stopAfterFrames = c.stopAt;
      board.cutter->stopWord = c.stopWord;
      board.cutter->countBlocks = true;
      done = &board.cutter->done;
      connections = &board.cutter->connections;
    }
    RunScrollPlotHook = GoOnWhereStopped;
    sim::SerialBoardSim* serial = board.serial;
    Plot(*board.sim, c.messages, [serial] { return serial && serial->awaitingStop.load(); });
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    EXPECT_EQ(2, *connections);
    // The stop's messages in the board's order.
    const std::vector<std::string> shown = uitest::ShownMessages();
    size_t next = 0;
    for (const std::string& m : shown)
      if (next < c.messages.size() && m.find(c.messages[next]) != std::string::npos) ++next;
    EXPECT_EQ(c.messages.size(), next) << ::testing::PrintToString(shown);
    // Homed at the start and again before the rest: X then Y, on the cutter Y then X.
    std::string homings;
    for (const sim::DoneRun& r : *done)
      if (r.homed) homings += r.homed;
    EXPECT_EQ(c.type == 17 ? "yxyx" : "xyxy", homings);
    // The board's path passes the nest's corners and ends within one step.
    const std::pair<int64_t, int64_t> home{std::llround(-20 * Scale - Scale * PenDx),
                                           std::llround(-10 * Scale)};
    const auto path = DoneTrajectory(*done, c.type == 17, home);
    auto passes = [&](std::pair<int64_t, int64_t> want) {
      for (auto [x, y] : path)
        if (std::llabs(x - want.first) <= 1 && std::llabs(y - want.second) <= 1) return true;
      return false;
    };
    for (Point2D p : {Point2D{100, 100}, {1100, 100}, {1100, 550}, {1050, 600}, {100, 600}})
      EXPECT_TRUE(passes(Steps(p, true))) << p.x << " " << p.y;
    for (Point2D p : {Point2D{200, 350}, {1000, 350}})
      EXPECT_TRUE(passes(Steps(p, false))) << p.x << " " << p.y;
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
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    // The round corner is cut as two chords.
    const double nest = 1000 + 450 + 950 + 500 + 4 * 50 * std::sin(3.14159265358979 / 8) + 800;
    EXPECT_NEAR(nest, before + after, 0.5) << before << " + " << after << " (again " << again << ")";
    EXPECT_EQ(0, DrawnSegmentCount.load());
    EXPECT_FALSE(ThreadRunning.load());
  }
}

// The operator stops the serial board while it runs the job's closing fillers: its run ends as
// if nothing had happened, and the board's stop comes after it, read within 2 s. The driver
// shows it, connects again and offers to go on; with nothing left unfinished the operator
// ends the job there, and every panel was cut once.
TEST_F(OwnBoardJob, AnOperatorStopAfterTheLastBlockIsReadAfterTheRun) {
  MachineType.set(13);
  PenOffsetX.set(PenDx);
  PenOffsetY.set(PenDy);
  DontHome.set(0);
  Board board(13);
  board.serial->operatorStopAtEnd = true;
  board.serial->stopReport = {2, 0, 0};
  static std::atomic<int32_t> offered{-2};
  offered = -2;
  RunScrollPlotHook = [](int32_t& id) {
    offered = id;
    id = -1;
  };
  sim::SerialBoardSim* serial = board.serial;
  Plot(*board.sim, {"stop button pressed, please release"}, [serial] { return serial->awaitingStop.load(); });
  EXPECT_EQ("finished plotting", finishText.substr(0, 17));
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_EQ(0, board.sim->Errors());
  EXPECT_EQ(2, board.serial->connections);
  EXPECT_EQ(0, offered.load());
  double cut = 0;
  for (const Cut& k : cuts) cut += k.length;
  const double nest = 1000 + 450 + 950 + 500 + 4 * 50 * std::sin(3.14159265358979 / 8) + 800;
  EXPECT_NEAR(nest, cut, 0.5);
  EXPECT_TRUE(std::is_sorted(retired.begin(), retired.end()));
  EXPECT_EQ(0, DrawnSegmentCount.load());
  EXPECT_FALSE(ThreadRunning.load());
  EXPECT_FALSE(CommThreadExists());
}

// With the end-of-job homing on, the board homes once more after the last panel, the driver
// finds it where it expected (no accuracy message, nothing logged) and parks it.
TEST_F(OwnBoardJob, TheJobEndsByHomingAndParking) {
  for (int type : {13, 17}) {
    SCOPED_TRACE(type);
    uitest::ResetModalDriver();
    MachineType.set(static_cast<uint8_t>(type));
    PenOffsetX.set(PenDx);
    PenOffsetY.set(PenDy);
    DontHome.set(0);
    NoEndOfJobHoming.set(0);
    ParkX.set(0.5);
    ParkY.set(0.25);
    const int32_t checks = AccuracyCheckCount.get(), logged = AccuracyLogCount.get();
    Board board(type);
    if (board.cutter) board.cutter->countBlocks = true; // so it keeps what it ran
    Plot(*board.sim);
    EXPECT_EQ("finished plotting", finishText.substr(0, 17));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(0, board.sim->Errors());
    const auto& done = board.serial ? board.serial->done : board.cutter->done;
    EXPECT_EQ(1, board.serial ? board.serial->connections : board.cutter->connections);
    std::string homings;
    for (const sim::DoneRun& r : done)
      if (r.homed) homings += r.homed;
    EXPECT_EQ(type == 17 ? "yxyx" : "xyxy", homings);
    EXPECT_EQ(checks + 1, AccuracyCheckCount.get());
    EXPECT_EQ(logged, AccuracyLogCount.get());
    const std::pair<int64_t, int64_t> home{std::llround(-20 * Scale - Scale * PenDx),
                                           std::llround(-10 * Scale)};
    const auto path = DoneTrajectory(done, type == 17, home);
    ASSERT_FALSE(path.empty());
    EXPECT_NEAR(0.5 * 3000 * Scale, path.back().first, 1);
    EXPECT_NEAR(0.25 * Width * Scale, path.back().second, 1);
    EXPECT_EQ(0, DrawnSegmentCount.load());
    EXPECT_FALSE(ThreadRunning.load());
  }
}
