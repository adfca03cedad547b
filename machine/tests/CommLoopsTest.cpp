#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/tests/sim/Boards.h"
#include "platform/clock/Clock.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/WaitUntil.h"

// The replies of the Plexo, PlexoCan and carriage-drive loops that decide which traces
// retire and when a job has ended.

namespace {

constexpr int SimCom = 16;

// The carriage drives behind the adapter: frames of [length + 1][identifier][data] from the
// PC; a drive reports a finished block by identifier 29 and its status (identifiers 33 to 40)
// once the job's frames are in. The stop byte 17 is answered by the first drive's frame of
// count 3 whose word is the stop word.
class CarrDrivesSim : public sim::BoardSim {
public:
  using BoardSim::BoardSim;
  std::vector<std::vector<uint8_t>> frames;
  int blockDoneAfter = -1; // frames after which identifier 29 reports a block done
  int statusAfter = -1;    // frames after which the drives send their status
  std::vector<int> drives{1, 2};
  bool pauseAtStart = false; // 127 before anything, 128 some 100 ms later
  int bytesWhilePaused = 0;
  uint16_t stopWord = 0x1234;
  bool sawStopByte = false;

protected:
  void Run() override {
    if (pauseAtStart) {
      Write(127);
      uint8_t b = 0;
      for (int i = 0; i < 5; ++i)
        if (Read(b, 20, false)) ++bytesWhilePaused;
      Write(128);
    }
    for (;;) {
      uint8_t n = 0;
      if (!Read(n, 10000)) return;
      if (n == 17) {
        sawStopByte = true;
        Write({3, 33, static_cast<uint8_t>(stopWord & 0xFF), static_cast<uint8_t>(stopWord >> 8)});
        return;
      }
      std::vector<uint8_t> f;
      if (!ReadN(f, n)) return;
      frames.push_back(f);
      const int got = static_cast<int>(frames.size());
      if (got == blockDoneAfter) Write({3, 29, 1, 0});
      if (got == statusAfter) {
        for (int d : drives) {
          std::vector<uint8_t> status(10, 0);
          status[0] = 9;
          status[1] = static_cast<uint8_t>(32 + d);
          Write(status);
        }
        return;
      }
    }
  }
};

struct Loops : ::testing::Test {
  std::vector<int> retired;
  SegmentDrawer savedDrawer;

  void SetUp() override {
    uitest::ResetModalDriver();
    ClearStaging();
    FreeSendQueue();
    FreeCanFrameQueue();
    FreeDrawnSegmentQueue();
    SetJobStateWord(0);
    OperatorStopRequest = 0;
    savedDrawer = SetSegmentDrawer([this](const DrawnSegment& s, bool pending) {
      if (!pending) retired.push_back(s.resumeCount);
    });
  }
  void TearDown() override {
    CloseCommPort();
    SetSegmentDrawer(savedDrawer);
    FreeDrawnSegmentQueue();
    FreeCanFrameQueue();
    ClearStaging();
    SetJobStateWord(0);
    OperatorStopRequest = 0;
    ExpectedDriveMask = 0;
  }
  void Open(int type) {
    MachineType.set(static_cast<uint8_t>(type));
    ASSERT_TRUE(OpenCommPort(SimCom - 1));
  }
  // Closes the job's stream and runs the thread over it to its end.
  static void RunQueuedJob() {
    NextBuff(true);
    StartCommThread();
    FinishCommThread();
    CloseCommPort();
  }
  void Trace(int index) {
    auto* seg = new DrawnSegment;
    seg->resumeCount = index;
    seg->toolState = 2;
    seg->points = new TracePoint{1.0 * index, 0, nullptr};
    AppendDrawnSegment(seg);
  }
};

// A Plexo board on a fake line whose bytes reach the PC when the stopped clock says: every
// byte is echoed at once but the job's opening 'C', whose echo comes `lateBy` after it, just
// ahead of the board's 0 that takes the job up. Every frame is taken and counts a segment
// done; the frame flagged last is followed by the stop reply of a normal end. A wait on the
// line that finds nothing moves the clock to the next byte due, or to the wait's end.
struct LateEchoPlexo {
  int64_t lateBy = 0;
  std::vector<uint8_t> frame;
  bool started = false;
  int toggle = 1, finished = 0;
  std::mutex lock;
  std::vector<std::pair<int64_t, uint8_t>> due; // in the order the board sends them
  FakeSerialPort* port = nullptr;
  PortOpener savedOpener;
  LineWaitHook savedHook;

  explicit LateEchoPlexo(int64_t late) : lateBy(late) {
    platform::FreezeClockForTest(true);
    savedOpener = SetPortOpener([this](int) {
      auto p = std::make_unique<FakeSerialPort>();
      port = p.get();
      p->onWrite = [this](FakeSerialPort&, const uint8_t* b, int n) {
        std::lock_guard<std::mutex> hold(lock);
        for (int i = 0; i < n; ++i)
          Take(b[i]);
        Deliver();
      };
      return p;
    });
    savedHook = SetLineWaitHook([this](int64_t deadline) {
      std::lock_guard<std::mutex> hold(lock);
      const int64_t now = platform::ClockHundredths();
      int64_t next = deadline;
      if (port && !due.empty()) next = std::min(next, due.front().first);
      if (next > now) platform::AdvanceClockForTest(next - now);
      Deliver();
    });
  }
  ~LateEchoPlexo() {
    SetLineWaitHook(savedHook);
    SetPortOpener(savedOpener);
    platform::FreezeClockForTest(false);
  }
  void Say(int64_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
      due.emplace_back(at, b);
  }
  void Deliver() {
    const int64_t now = platform::ClockHundredths();
    while (port && !due.empty() && due.front().first <= now) {
      port->input.push_back(due.front().second);
      due.erase(due.begin());
    }
  }
  void Take(uint8_t b) {
    const int64_t now = platform::ClockHundredths();
    if (!started) {
      started = b == 67;
      if (started)
        Say(now + lateBy, {67, 0});
      else
        Say(now, {b});
      return;
    }
    Say(now, {b});
    frame.push_back(b);
    if (frame.size() < 130) return;
    const bool last = frame[127] & 2;
    frame.clear();
    ++finished;
    auto group = [&](int payload) {
      for (int pos = 0; pos < 4; ++pos)
        Say(now, {static_cast<uint8_t>(pos << 6 | payload)});
    };
    group(2 << 4 | toggle << 4 | (finished & 15));
    toggle ^= 1;
    if (last) {
      group(1 << 4 | (finished & 15));
      Say(now, {128, 0, static_cast<uint8_t>(finished), 0x10, 0, 0});
    }
  }
};

std::vector<int> Iota(int n) {
  std::vector<int> v(n);
  for (int i = 0; i < n; ++i)
    v[i] = i;
  return v;
}

} // namespace

// A group whose positions come out of order completes nothing: read as a reply, its payload
// (a frame refused, toggle 0) would send the first frame again.
TEST_F(Loops, PlexoReplyGroupOutOfOrderCompletesNothing) {
  sim::PlexoSim board(SimCom);
  const uint8_t p = 0x21;
  board.beforeFirstReply = {0x40 | p, p, 0x80 | p, 0xC0 | p};
  board.Start();
  sim::VirtualClock clock(board);
  Open(19);
  for (int k = 0; k < 2; ++k) {
    Trace(k);
    for (int i = 0; i < 300; ++i)
      writebyte(static_cast<uint8_t>(1 + (k + i) % 200));
    NextBuff(false);
  }
  RunQueuedJob();
  board.Stop();
  EXPECT_EQ(0, LastCommRunStats().resends);
  ASSERT_GE(board.frames.size(), 2u);
  EXPECT_NE(board.frames[0], board.frames[1]);
  EXPECT_EQ(0, StopWord.load());
  EXPECT_EQ(0, JobStateWord());
  EXPECT_EQ(Iota(2), retired);
}

// Identifier 10 reports finished segments as a 16-bit count: the high byte counts too. The
// count comes once the board has the blocks it counts (five bytes each).
TEST_F(Loops, PlexoCanCountFramesRetireTheirSegmentsAtOnce) {
  sim::AdapterSim board(SimCom);
  board.jobOnly = true;
  board.countAfterBytes = 0x0103 * 5;
  board.midCount = 0x0103;
  board.finalCount = 1;
  board.Start();
  sim::VirtualClock clock(board);
  Open(22);
  const int segments = 0x0104;
  for (int k = 0; k < segments; ++k) {
    Trace(k);
    writebyte(4, 1);
    writebyte(30, 0);
    writebyte(0, 0);
    writebyte(static_cast<uint8_t>(k & 0xFF), 0);
    writebyte(static_cast<uint8_t>(k >> 8), 0);
    NextBuff(false);
  }
  RunQueuedJob();
  board.Stop();
  EXPECT_EQ(0, StopWord.load());
  EXPECT_EQ(Iota(segments), retired);
  EXPECT_EQ(0, DrawnSegmentCount.load());
}

// Noise on the PlexoCan line mid-job: frames that cannot be read, forged counts, a stop frame
// with an impossible word, an unknown identifier. A run of them is reported once; none counts
// a segment the board was not sent or ends the job; a line that sends nothing but garbage
// stops the job, never marking as cut more than the board had whole.
TEST_F(Loops, PlexoCanNoiseIsReportedOnceAndNeverCountsAsCut) {
  std::mt19937 rng(35);
  std::vector<uint8_t> flood(65536);
  for (uint8_t& b : flood)
    b = static_cast<uint8_t>(rng());
  struct Case {
    const char* name;
    std::vector<uint8_t> noise;
    bool stops;
  } cases[] = {
      {"stray bytes", std::vector<uint8_t>(20, 0x55), false},
      {"forged frames",
       {3, 10, 0xFF, 0xFF, 7, 11, 0x07, 0, 0, 0, 0, 0, 7, 11, 0x80, 0, 0xFF, 0xFF, 0, 0, 2, 99, 1},
       false},
      {"flood", flood, true},
  };
  const int segments = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    retired.clear();
    uitest::ResetModalDriver();
    SetJobStateWord(0);
    sim::AdapterSim board(SimCom);
    board.jobOnly = true;
    board.finalCount = segments;
    board.noiseAfterBytes = 100;
    board.noise = c.noise;
    board.Start();
    {
      sim::VirtualClock clock(board);
      Open(22);
      for (int i = 0; i < 2; ++i)
        uitest::AnswerMessage("", platform::mrOk);
      for (int k = 0; k < segments; ++k) {
        Trace(k);
        writebyte(4, 1);
        writebyte(30, 0);
        writebyte(0, 0);
        writebyte(static_cast<uint8_t>(k), 0);
        writebyte(0, 0);
        NextBuff(false);
      }
      RunQueuedJob();
    }
    board.Stop();
    const std::vector<std::string> shown = uitest::ShownMessages();
    // A bad frame the job gets over is a diagnostic; the operator hears of the line only
    // when it ends the job.
    ASSERT_EQ(c.stops ? 1u : 0u, shown.size()) << ::testing::PrintToString(shown);
    if (c.stops) {
      EXPECT_NE(std::string::npos, shown[0].find("PlexoCAN sends unreadable data"));
      EXPECT_EQ(65536, StopWord.load());
      EXPECT_EQ(2, JobStateWord());
      // Five bytes a block: what the board had whole before the line went bad.
      EXPECT_LE(retired.size(), board.canStream.size() / 5);
    } else {
      EXPECT_EQ(0, StopWord.load());
      EXPECT_EQ(0, JobStateWord());
      EXPECT_EQ(Iota(segments), retired);
    }
    uitest::ResetModalDriver();
    FreeDrawnSegmentQueue();
  }
}

TEST_F(Loops, CarriageDriveLoop) {
  struct Case {
    const char* name;
    int blockDoneAfter;
    int statusAfter;
    bool pause;
    bool stop;
    std::string message;
    int stopWord;
    int jobState;
    int framesSeen;
    int retired;
  } cases[] = {
      {"drives report", 2, 4, false, false, "", 0, 0, 4, 1},
      {"paused", -1, 4, true, false, "", 0, 0, 4, 0},
      {"stop request", -1, -1, false, true, "", 0x1234, 0, 0, 0},
      {"silent", -1, -1, false, false, LostBoardText, 65536, 2, 4, 0},
  };
  for (const auto& c : cases) {
    retired.clear();
    uitest::ResetModalDriver();
    SetJobStateWord(0);
    CarrDrivesSim board(SimCom);
    board.blockDoneAfter = c.blockDoneAfter;
    board.statusAfter = c.statusAfter;
    board.pauseAtStart = c.pause;
    board.Start();
    sim::VirtualClock clock(board);
    Open(23);
    ExpectedDriveMask = 1 << 1 | 1 << 2;
    OperatorStopRequest = c.stop ? 1 : 0;
    if (!c.message.empty()) uitest::AnswerMessage(c.message, platform::mrOk);
    Trace(0);
    std::vector<std::vector<uint8_t>> queued;
    for (int k = 0; k < 4; ++k) {
      auto* f = new CanFrameNode;
      f->identifier = static_cast<uint8_t>(20 + k);
      f->length = static_cast<uint8_t>(2 + 2 * k);
      std::vector<uint8_t> expect{f->identifier};
      for (int i = 0; i < f->length; ++i) {
        f->data[i] = static_cast<uint8_t>(k * 16 + i);
        expect.push_back(f->data[i]);
      }
      queued.push_back(expect);
      AppendCanFrame(f);
    }
    // The thread starts only once the pause is on the line, so its first look sees it.
    if (c.pause) uitest::WaitUntil([] { return ComHandle()->InputCount() >= 1; }, 500);
    StartCommThreadRun();
    FinishCommThread();
    CloseCommPort();
    board.Stop();
    EXPECT_EQ(c.stopWord, StopWord.load()) << c.name;
    EXPECT_EQ(c.jobState, JobStateWord()) << c.name;
    queued.resize(c.framesSeen);
    EXPECT_EQ(queued, board.frames) << c.name;
    EXPECT_EQ(c.stop, board.sawStopByte) << c.name;
    EXPECT_EQ(0, board.bytesWhilePaused) << c.name;
    EXPECT_EQ(c.retired, static_cast<int>(retired.size())) << c.name;
    EXPECT_EQ(0u, uitest::PendingAnswers()) << c.name;
    EXPECT_FALSE(ThreadRunning.load()) << c.name;
    FreeDrawnSegmentQueue();
    OperatorStopRequest = 0;
  }
}

// The board's echo of the job's opening comes after the PC stopped waiting for it: it is still
// the echo, ahead of the board's answer, and the job runs. Taken for the answer, it would end
// the job at its start as an answer the board does not send. An echo that is only slow to
// come is no different, nor one that comes at once.
TEST_F(Loops, PlexoLateEchoOfTheJobsStartIsNotTakenForTheAnswer) {
  for (int64_t late : {0, 150, 250, 450}) {
    SCOPED_TRACE(late);
    retired.clear();
    uitest::ResetModalDriver();
    SetJobStateWord(0);
    {
      LateEchoPlexo board(late);
      MachineType.set(19);
      ASSERT_TRUE(OpenCommPort(0));
      for (int k = 0; k < 2; ++k) {
        Trace(k);
        for (int i = 0; i < 300; ++i)
          writebyte(static_cast<uint8_t>(1 + (k + i) % 200));
        NextBuff(false);
      }
      NextBuff(true);
      StartCommThread();
      FinishCommThread();
      EXPECT_GE(board.finished, 5);
    }
    CloseCommPort();
    EXPECT_EQ(std::vector<std::string>{}, uitest::ShownMessages());
    EXPECT_EQ(0, StopWord.load());
    EXPECT_EQ(0, JobStateWord());
    EXPECT_EQ(Iota(2), retired);
    FreeDrawnSegmentQueue();
  }
}
