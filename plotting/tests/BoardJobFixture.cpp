/*
 * Runs whole plot jobs against simulated boards and checks what came out. SetUp fixes the
 * preferences, builds a nest of one known panel and hooks the segment drawer, so that finished
 * segments are recorded as cuts; Plot queues the answers to the dialogs and then runs the job
 * under a virtual clock. Afterwards the tests compare two records: the cuts, with their lengths
 * and resume counts, and the bytes the board took, decoded into a path of motor steps. The panel's
 * corner points and NestLength are the shared yardstick for both, so a change to the panel must be
 * carried into all of them.
 */
#include "BoardJobFixture.h"

#include <cstdio>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "core/Curves.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/FirmwareImages.h"
#include "machine/link/ComPort.h"
#include "machine/link/UsbLink.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "plotting/PlotList.h"
#include "plotting/PlotStart.h"
#include "testing/FixtureBytes.h"

namespace boardjob {
namespace {

// The corners run anticlockwise, and the stretch from the third to the fourth is the rounded
// corner, not a straight side.
const Point2D Outline[] = {{100, 100}, {1100, 100}, {1100, 550}, {1050, 600}, {100, 600}};
const Point2D InternalLine[] = {{200, 350}, {1000, 350}};

// A 1 x 0.5 m rectangle whose corner at (1100, 600) is rounded with radius 50, and one
// internal plot line across it.
void AddJobPanel() {
  Panel2D* panel = NewPanel2D();
  Curve* last = nullptr;
  auto add = [&](Curve* s) {
    if (last)
      InsertCurveAfter(s, last);
    else
      panel->firstCurve = s;
    last = s;
  };
  for (int i = 0; i < 5; ++i) {
    // The bulge is the arc's height over its chord: for a quarter circle of radius 50 that is
    // 14.64 / 70.71 = 0.2071. The index modulo 5 joins the last corner to the first and closes the
    // outline.
    Curve* s = i == 2 ? NewBulgeCurve(Outline[2], Outline[3], 0.2071)
                      : NewStraightLineCurve(Outline[i], Outline[(i + 1) % 5]);
    s->isOutline = 1;
    s->penStyle = PenCut;
    add(s);
  }
  Curve* line = NewStraightLineCurve(InternalLine[0], InternalLine[1]);
  line->penStyle = PenPlot;
  line->isOutline = 0;
  add(line);
  AddPanelToList(panel, false);
  UpdatePanelEnvelopes(panel, 0);
}

using testsupport::CanLongWords;

double TraceLength(const DrawnSegment& s) {
  double length = 0;
  for (const TracePoint* p = s.points; p && p->next; p = p->next)
    length += std::hypot(p->next->x - p->x, p->next->y - p->y);
  return length;
}

} // namespace

// The length as drawn, not the true one: the rounded corner counts as two chords of 45 degrees,
// each 2 * 50 * sin(22.5) = 38.27, where the arc itself would be 78.54. With the four sides and
// the internal line of 800 the sum is about 3776.5.
double NestLength() {
  return 1000 + 450 + 950 + 500 + 4 * 50 * std::sin(3.14159265358979 / 8) + 800;
}

// Merges the step lists of both axes by time into one path, with a point after every single step.
// Positions carry over from block to block unless a reset sets an axis; a reset whose index lies
// past the last block changes nothing, as no motion follows it.
Path Trajectory(const sim::MotionDecoder& d, const std::vector<AxisReset>& resets) {
  Path out;
  int64_t x = 0, y = 0;
  for (size_t k = 0; k < d.blocks.size(); ++k) {
    const auto& b = d.blocks[k];
    for (const AxisReset& r : resets)
      if (r.block == k) (r.axis == 'x' ? x : y) = r.at;
    size_t i = 0, j = 0;
    while (i < b.x.steps.size() || j < b.y.steps.size()) {
      // On equal times x goes first, so a diagonal step becomes two points. With x steps at 1 and
      // 3 and y steps at 2 and 3 the order is x, y, x, y.
      bool takeX =
          j >= b.y.steps.size() || (i < b.x.steps.size() && b.x.steps[i].time <= b.y.steps[j].time);
      if (takeX)
        x += b.x.steps[i++].dir;
      else
        y += b.y.steps[j++].dir;
      out.push_back({x, y});
    }
  }
  return out;
}

// Feeds the runs to a single decoder in the order they were done, because a block may begin in one
// run and go on in the next. A homing is noted before its run's bytes are fed, so that its index
// points at the motion after it.
Path DoneTrajectory(const std::vector<sim::DoneRun>& done, int type,
                    std::pair<int64_t, int64_t> home) {
  sim::MotionDecoder d = sim::MotionDecoder::ForType(type);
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

std::string Homings(const std::vector<sim::DoneRun>& done) {
  std::string homings;
  for (const sim::DoneRun& r : done)
    if (r.homed) homings += r.homed;
  return homings;
}

// Turns a table point in millimetres into the motor steps expected there. The knife offset is
// applied before y is mirrored, so adding PenDy lowers the y step count; swapping the two would
// turn its sign.
std::pair<int64_t, int64_t> Steps(Point2D p, bool knife) {
  if (knife) {
    p.x -= PenDx;
    p.y += PenDy;
  }
  p.y = Width - (p.y + Edge);
  return {std::llround(p.x * Scale), std::llround(p.y * Scale)};
}

// Checks that the path comes within one step of each point on both axes, which absorbs rounding.
// The order of the points is not checked. The knife offset applies to the outline alone, since the
// internal line is drawn with the pen.
void ExpectPassesTheNest(const Path& path, bool knifeOutline) {
  auto passes = [&](std::pair<int64_t, int64_t> want) {
    for (auto [x, y] : path)
      if (std::llabs(x - want.first) <= 1 && std::llabs(y - want.second) <= 1) return true;
    return false;
  };
  for (Point2D p : Outline)
    EXPECT_TRUE(passes(Steps(p, knifeOutline))) << p.x << " " << p.y;
  for (Point2D p : InternalLine)
    EXPECT_TRUE(passes(Steps(p, false))) << p.x << " " << p.y;
}

void ExpectShownInOrder(const std::vector<std::string>& messages) {
  const std::vector<std::string> shown = uitest::ShownMessages();
  // A box may give several of them, in order.
  size_t next = 0;
  // Texts are matched as parts of a box's message, and boxes that match nothing are passed over.
  // Within a box the search goes on behind the last match, so "A" then "B" fit a box reading "A B"
  // but not one reading "B A"; a new box is searched from its start.
  for (const std::string& m : shown)
    for (size_t from = 0; next < messages.size();) {
      const size_t at = m.find(messages[next], from);
      if (at == std::string::npos) break;
      from = at + messages[next].size();
      ++next;
    }
  EXPECT_EQ(messages.size(), next) << ::testing::PrintToString(shown);
}

void ExpectNothingLeft() {
  EXPECT_EQ(0, DrawnSegmentCount.load());
  EXPECT_FALSE(ThreadRunning.load());
  EXPECT_FALSE(CommThreadExists());
}

Board::Board(int type) {
  switch (type) {
  case 11:
  case 12:
  case 13:
  case 14:
  case 15:
  case 16: {
    auto b = std::make_unique<sim::SerialBoardSim>(SimCom);
    b->parseBlocks = true;
    // The typed pointer is taken before the move, which leaves b empty. It only borrows the
    // simulator that sim owns, and the methods below use these pointers to tell which kind of
    // board this is.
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
  case 23:
  case 24: {
    auto b = std::make_unique<sim::CarrSim>(SimCom);
    carr = b.get();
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

// For the framed boards the first 127 bytes of each frame count as job data, so every recorded
// frame must be at least that long. A carriage board has no branch here and gives an empty result.
std::vector<uint8_t> Board::JobBytes() const {
  std::vector<uint8_t> data;
  if (serial) return serial->payload;
  if (cutter)
    for (const auto& f : cutter->frames)
      data.insert(data.end(), f.begin(), f.begin() + 127);
  if (plexo)
    for (const auto& f : plexo->frames)
      data.insert(data.end(), f.begin(), f.begin() + 127);
  if (adapter) data = sim::CanPayload(adapter->canStream);
  return data;
}

std::vector<sim::DoneRun>& Board::Done() const {
  if (serial) return serial->done;
  if (cutter) return cutter->done;
  if (plexo) return plexo->done;
  return adapter->done;
}

int Board::Connections() const {
  if (serial) return serial->connections;
  if (cutter) return cutter->connections;
  if (plexo) return plexo->connections;
  if (carr) return carr->Records().connections;
  return adapter->connections;
}

} // namespace boardjob

using namespace boardjob;

void BoardJobFixture::SetUp() {
  PlotFixture::SetUp();
  // The drivers themselves.
  SetKorvidDevice(KorvidFamily::OwnBoards, nullptr);
  SetKorvidDevice(KorvidFamily::CarriageDrives, nullptr);
  // The nest in use is set aside and the list emptied before AddJobPanel runs, so that TearDown
  // can free the job's panel without touching the kept ones.
  keptNest = NestList;
  keptView = NestView;
  NestList = nullptr;
  savedDate = SetBoardDateSource([] { return 45292.4; });
  // A pending segment is still to come back, so recording it would count its length twice. Whether
  // a cut belongs to the resumed part is decided here, at the moment it is retired, by resumedFrom
  // being set.
  savedDrawer = SetSegmentDrawer([this](const DrawnSegment& s, bool pending) {
    if (pending) return;
    retired.push_back(s.resumeCount);
    cuts.push_back({resumedFrom >= 0, s.resumeCount, TraceLength(s), s.toolState});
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
  // At a scale of 0.3 the panel's far corner, 1100 by 600, comes to 330 by 180 and fits the canvas
  // of 600 by 400.
  NestView.originY = 400;
  NestView.a11 = NestView.a22 = NestView.scale = 0.3;
  NestView.canvas = &canvas;
  // Minus one means not resumed; zero would count as a resume from the first segment.
  resumedFrom = -1;
}

void BoardJobFixture::TearDown() {
  CloseCommPort();
  // The drawer set in SetUp holds a pointer to this fixture, so it has to be replaced before the
  // fixture goes away.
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

// Queues the handler that sits in the plot window until its button reads "Ok", which marks the end
// of the job. The handler runs later, inside the plot, so whatever stopWhen refers to must still
// exist then.
void BoardJobFixture::AnswerPlotWindow(std::function<bool()> stopWhen) {
  finishText.clear();
  uitest::Answer([this, stopWhen](platform::Form& form) {
    auto* button = form.findChild<QPushButton*>();
    auto* label = form.findChild<QLabel*>();
    // A job on the simulated line takes as long as the machine's load makes it: the wait
    // gives up only once nothing has crossed the line for two minutes.
    auto traffic = [] {
      const LineTraffic t = TermiosLineTraffic();
      return t.read + t.written;
    };
    int64_t seen = traffic();
    auto quietSince = std::chrono::steady_clock::now();
    bool stopped = false;
    while (button->text() != "Ok") {
      const auto now = std::chrono::steady_clock::now();
      if (const int64_t t = traffic(); t != seen) {
        seen = t;
        quietSince = now;
      } else if (now - quietSince > std::chrono::seconds(120)) {
        break;
      }
      // The one button stops a running job and closes a finished one. The latch keeps stopWhen
      // from clicking it twice, as a second click could land on the finished window.
      if (stopWhen && !stopped && stopWhen()) {
        stopped = true;
        button->click();
      }
      // Without handling events here the button's text could not change and the loop would run
      // into the quiet limit.
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    finishText = label->text().toStdString();
    button->click();
  });
}

void BoardJobFixture::RunPlot(sim::BoardSim& board) {
  board.Start();
  {
    // The inner block ends the virtual clock before the board it refers to is stopped.
    sim::VirtualClock clock(board);
    PlotItemClick();
  }
  board.Stop();
}

void BoardJobFixture::Plot(sim::BoardSim& board, const std::vector<std::string>& messages,
                           std::function<bool()> stopWhen) {
  AnswerPlotWindow(std::move(stopWhen));
  // A text ending in a question mark is answered with Yes, others with OK. back() needs a
  // character to read, so an empty text is not allowed.
  for (const std::string& m : messages)
    uitest::AnswerMessage(m, m.back() == '?' ? platform::mrYes : platform::mrOk);
  RunPlot(board);
}

// Queues n answers that share one count of successive "Continue plotting?" boxes; another kind of
// box sets it back to zero. With tries at 2 the first two in a row get the asked answer and the
// third gets No, while a negative value sets no limit. The text behind asked is read when a box
// appears, so it must outlive this call.
void BoardJobFixture::AnswerAnyMessages(int n, const char* asked, int tries) {
  auto running = std::make_shared<int>(0);
  for (int i = 0; i < n; ++i)
    uitest::Answer([asked, tries, running](platform::Form& form) {
      const bool goOn = form.MessageText().rfind("Continue plotting?", 0) == 0;
      *running = goOn ? *running + 1 : 0;
      const std::string answer = tries >= 0 && *running > tries ? "No" : asked;
      // A box of OK and Cancel asks too: Cancel is its No.
      const std::string cancel = answer == "No" ? "Cancel" : answer;
      QPushButton* chosen = nullptr;
      for (auto* b : form.findChildren<QPushButton*>()) {
        const std::string text = b->text().remove('&').toStdString();
        // A button with the wanted text wins over the fallback, which is the first visible one, so
        // that a box without that answer is still closed.
        if (text == answer || text == cancel || (!chosen && b->isVisible())) chosen = b;
      }
      if (chosen) chosen->click();
    });
}

void BoardJobFixture::ExpectResumedWithEveryPanelOnce(bool doneBeforeStop) {
  ASSERT_GE(resumedFrom.load(), 0);
  double before = 0, again = 0, after = 0;
  std::vector<int32_t> first, second;
  // Cuts made before the stop split at resumedFrom. If it is 3, counts 1 and 2 stay valid, while 3
  // and 4 are cut again after the resume; their first lengths go into again and stay out of the
  // sum, which must give the nest exactly once.
  for (const Cut& k : cuts) {
    (k.resumed ? second : first).push_back(k.count);
    if (k.resumed)
      after += k.length;
    else if (k.count >= resumedFrom)
      again += k.length;
    else
      before += k.length;
  }
  if (doneBeforeStop) {
    EXPECT_FALSE(first.empty());
  }
  EXPECT_FALSE(second.empty());
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
  EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
  EXPECT_NEAR(NestLength(), before + after, 0.5)
      << before << " + " << after << " (again " << again << ")";
}

// Lengths are summed by tool state, 2 for cut and 1 for drawn, and other states are ignored. An
// outline of 2976.5 mm cut and a line of 800 mm drawn read "3.0m cut, 0.8m drawn"; a part with no
// length is left out.
std::string BoardJobFixture::DoneText() const {
  double length[3] = {};
  for (const Cut& k : cuts)
    if (k.toolState == 1 || k.toolState == 2) length[k.toolState] += k.length;
  auto metres = [](double mm) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1fm", mm / 1000);
    return std::string(buf);
  };
  if (length[1] <= 0 && length[2] <= 0) return "nothing cut";
  std::string text;
  if (length[2] > 0) text = metres(length[2]) + " cut";
  if (length[1] > 0) text += (text.empty() ? "" : ", ") + metres(length[1]) + " drawn";
  return text;
}

// Leaves the offered id as it is and notes it; from here on the segment drawer marks cuts as
// resumed.
void BoardJobFixture::GoOnWhereStopped(int32_t& id) {
  resumedFrom = id;
}
