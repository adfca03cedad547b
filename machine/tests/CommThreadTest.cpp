#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/tests/sim/Boards.h"
#include "platform/clock/Clock.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/WaitUntil.h"
#include "platform/ui/Ui.h"

namespace {

constexpr int SimCom = 9;

// A job of `blocks` blocks, each with one trace node that the board retires.
struct JobRun : ::testing::Test {
  std::vector<int> retired;  // resume counts of the traces in the order they were retired
  std::vector<uint8_t> sent; // the low bytes queued, in order
  size_t jobBytes = 0;       // of which the job's own, before the final block
  SegmentDrawer savedDrawer;
  sim::SerialBoardSim* serialBoard = nullptr; // told the block sizes as they are made

  void SetUp() override {
    ClearStaging();
    FreeSendQueue();
    FreeDrawnSegmentQueue();
    SetJobStateWord(0);
    OperatorStopRequest = 0;
    savedDrawer = SetSegmentDrawer([this](const DrawnSegment& s, bool pending) {
      if (!pending) retired.push_back(s.resumeCount);
    });
  }
  void TearDown() override {
    serialBoard = nullptr;
    CloseCommPort();
    SetSegmentDrawer(savedDrawer);
    FreeDrawnSegmentQueue();
    ClearStaging();
    SetJobStateWord(0);
    OperatorStopRequest = 0;
  }

  void Open(int type) {
    MachineType.set(static_cast<uint8_t>(type));
    ASSERT_TRUE(OpenCommPort(SimCom - 1));
  }

  void QueueBlock(int index, int values) {
    auto* seg = new DrawnSegment;
    seg->resumeCount = index;
    seg->toolState = 1;
    seg->points = new TracePoint{1.0 * index, 2.0, nullptr};
    AppendDrawnSegment(seg);
    for (int i = 0; i < values; ++i) {
      // Never 0 so that no byte looks like a command to a reader of the stream.
      uint8_t b = static_cast<uint8_t>(1 + (index * 7 + i) % 250);
      writebyte(b);
    }
    for (int i = 1; i <= Staging.count; ++i)
      sent.push_back(static_cast<uint8_t>(Staging.entries[i]));
    if (serialBoard) serialBoard->ExpectBlock(Staging.count);
    NextBuff(false);
  }

  void RunJob(int blocks, int values = 300) {
    for (int k = 0; k < blocks; ++k)
      QueueBlock(k, values);
    size_t before = sent.size();
    int staged = Staging.count;
    (void)staged;
    FinishJobStreamRecordingFinal(before);
  }

  // The final block's entries are staged inside FinishJobStream; record them from the queue.
  void FinishJobStreamRecordingFinal(size_t) {
    NextBuff(true);
    jobBytes = sent.size();
    std::vector<uint8_t> last;
    ForEachQueuedBlock([&](const SendBlock& b) {
      if (b.next) return;
      for (uint16_t e : b.entries)
        last.push_back(static_cast<uint8_t>(e));
    });
    sent.insert(sent.end(), last.begin(), last.end());
    if (serialBoard) serialBoard->ExpectBlock(static_cast<int>(last.size()));
    if (!ThreadRunning && !SendQueueEmpty()) StartCommThread();
    FinishCommThread();
  }
};

std::vector<int> Iota(int n) {
  std::vector<int> v(n);
  for (int i = 0; i < n; ++i)
    v[i] = i;
  return v;
}

} // namespace

TEST_F(JobRun, SerialBoardGetsEveryBlockAndRetiresTheTracesInOrder) {
  std::string transcripts[2];
  for (int run = 0; run < 2; ++run) {
    sent.clear();
    retired.clear();
    ClearStaging();
    sim::SerialBoardSim board(SimCom);
    board.connectScript = false;
    serialBoard = &board;
    board.Start();
    std::unique_ptr<sim::VirtualClock> clock;
    if (run == 1) clock = std::make_unique<sim::VirtualClock>(board);
    Open(13);
    RunJob(4);
    CloseCommPort();
    board.Stop();
    EXPECT_EQ(sent, board.stream);
    EXPECT_EQ(0, board.checksumErrors);
    EXPECT_EQ(5, board.blocks);
    EXPECT_EQ(Iota(4), retired);
    EXPECT_EQ(-1, StopWord.load());
    EXPECT_EQ(0, JobStateWord());
    transcripts[run] = board.Transcript();
  }
  EXPECT_EQ(transcripts[0], transcripts[1]);
}

TEST_F(JobRun, SerialBoardStatusBytesEndTheJob) {
  struct Case {
    std::vector<uint8_t> statuses;
    int stopWord;
    int jobState;
    std::string message;
    int retired;
    int unexpected; // the status left for the producer to name, or -1
  } cases[] = {
      {{7, 200}, 74, 2, "", 1, -1},
      {{7, 50}, 0, 2, "", 1, 50},
      // The board's end while more is queued stops the job: the rest was never cut.
      {{6}, 0, 2, "", 0, 6},
  };
  for (const auto& c : cases) {
    retired.clear();
    SetJobStateWord(0);
    ClearStaging();
    sim::SerialBoardSim board(SimCom);
    board.connectScript = false;
    serialBoard = &board;
    board.statuses = c.statuses;
    board.Start();
    sim::VirtualClock clock(board);
    Open(13);
    if (!c.message.empty()) uitest::AnswerMessage(c.message, platform::mrOk);
    RunJob(3);
    CloseCommPort();
    EXPECT_EQ(c.stopWord, StopWord.load()) << int(c.statuses.back());
    EXPECT_EQ(c.jobState, JobStateWord());
    EXPECT_EQ(c.retired, static_cast<int>(retired.size()));
    EXPECT_EQ(c.unexpected, UnexpectedStatus.exchange(-1));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_TRUE(SendQueueEmpty());
    FreeDrawnSegmentQueue();
  }
}

TEST_F(JobRun, SilentSerialBoardIsReportedAfterFiveSeconds) {
  sim::SerialBoardSim board(SimCom);
  board.connectScript = false;
  board.faults.silent = true;
  board.Start();
  sim::VirtualClock clock(board);
  Open(13);
  uitest::AnswerMessage("unable to read serial port", platform::mrOk);
  int64_t t0 = platform::ClockHundredths();
  auto real0 = std::chrono::steady_clock::now();
  RunJob(2);
  EXPECT_GT(platform::ClockHundredths() - t0, 500);
  EXPECT_LT(std::chrono::steady_clock::now() - real0, std::chrono::seconds(3));
  EXPECT_EQ(2, JobStateWord());
  EXPECT_EQ(0, StopWord.load());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST_F(JobRun, CablePulledMidJobEndsTheJobWithAMessage) {
  sim::SerialBoardSim board(SimCom);
  board.connectScript = false;
  board.faults.pullCableAfter = 700;
  board.Start();
  sim::VirtualClock clock(board);
  Open(13);
  uitest::AnswerMessage("unable to", platform::mrOk);
  RunJob(6);
  EXPECT_EQ(2, JobStateWord());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_FALSE(ThreadRunning.load());
}

TEST_F(JobRun, PlexoFramesCarry127BytesTheirSumAndFlags) {
  sim::PlexoSim board(SimCom);
  board.faults.resendAt = 2;
  board.resendByte = 5;
  BoardResendCount.set(10);
  ResendCount.set(20);
  ResendSuccessfulCount.set(30);
  PlexoResendTotal.set(40);
  board.Start();
  sim::VirtualClock clock(board);
  Open(19);
  RunJob(3);
  board.Stop();
  EXPECT_EQ(0, board.badSums);
  ASSERT_GE(board.frames.size(), 2u);
  // The accepted frames hold the stream in order; only the final frame repeats bytes.
  std::vector<uint8_t> data;
  for (const auto& f : board.frames)
    data.insert(data.end(), f.begin(), f.begin() + 127);
  ASSERT_GE(data.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), data.begin()));
  for (size_t i = 0; i + 1 < board.frames.size(); ++i)
    EXPECT_EQ(0, board.frames[i][127]);
  EXPECT_EQ(2, board.frames.back()[127]);
  EXPECT_EQ(1, LastCommRunStats().resends);
  EXPECT_EQ(1, LastCommRunStats().successfulResends);
  // The run's resend goes to both resend counters, the board's own count to its total.
  EXPECT_EQ(11, BoardResendCount.get());
  EXPECT_EQ(21, ResendCount.get());
  EXPECT_EQ(31, ResendSuccessfulCount.get());
  EXPECT_EQ(45, PlexoResendTotal.get());
  EXPECT_EQ(0, StopWord.load());
  EXPECT_EQ(0, JobStateWord());
  EXPECT_EQ(Iota(3), retired);
}

TEST_F(JobRun, PlexoWaitsForALateBlockInsteadOfSendingStaleBytes) {
  sim::PlexoSim board(SimCom);
  board.Start();
  sim::VirtualClock clock(board);
  Open(19);
  // The first byte after a block of 5,001 values starts the thread; the next block is queued
  // only after the thread has run dry.
  QueueBlock(0, 5001);
  for (int i = 0; i < 10; ++i)
    writebyte(static_cast<uint8_t>(200 + i));
  // The test is the producer here, on the main thread: it serves the thread's calls. The
  // guard only keeps a hang out: the frames come as fast as the machine lets them.
  uitest::WaitUntil([&] { return board.framesTaken >= 39; }, 30000);
  // A tenth of a second on the clock in which no frame of stale bytes may follow.
  uitest::WaitUntil([] { return false; }, 10);
  EXPECT_EQ(39u, board.frames.size()) << board.Transcript().substr(0, 300);
  for (int i = 1; i <= Staging.count; ++i)
    sent.push_back(static_cast<uint8_t>(Staging.entries[i]));
  NextBuff(false);
  FinishJobStreamRecordingFinal(0);
  board.Stop();
  std::vector<uint8_t> data;
  for (const auto& f : board.frames)
    data.insert(data.end(), f.begin(), f.begin() + 127);
  ASSERT_GE(data.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), data.begin()));
}

TEST_F(JobRun, PlexoStopRequestMakesTheFlagOdd) {
  sim::PlexoSim board(SimCom);
  board.stopWord = 0x1234;
  board.Start();
  sim::VirtualClock clock(board);
  Open(19);
  OperatorStopRequest = 1;
  RunJob(2);
  ASSERT_FALSE(board.frames.empty());
  EXPECT_EQ(1, board.frames[0][127] & 1);
  EXPECT_EQ(0x1234, StopWord.load());
  EXPECT_EQ(2, JobStateWord());
}

TEST_F(JobRun, CutterWithAndWithoutEchoResendsFromTheResendPoint) {
  for (bool echo : {false, true}) {
    sent.clear();
    retired.clear();
    ClearStaging();
    SetJobStateWord(0);
    QuintarUSB.set(echo ? 1 : 0);
    sim::CutterSim board(SimCom);
    board.echo = echo;
    board.faults.resendAt = 1;
    board.Start();
    sim::VirtualClock clock(board);
    Open(17);
    RunJob(2);
    CloseCommPort();
    board.Stop();
    EXPECT_EQ(0, board.badSums) << echo;
    std::vector<uint8_t> data;
    for (const auto& f : board.frames)
      data.insert(data.end(), f.begin(), f.end());
    ASSERT_GE(data.size(), jobBytes) << echo;
    EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + jobBytes, data.begin())) << echo;
    EXPECT_EQ(1, LastCommRunStats().resends) << echo;
    EXPECT_EQ(0, StopWord.load()) << echo;
    EXPECT_EQ(0, JobStateWord()) << echo;
    for (int sum : board.sums)
      EXPECT_EQ(0, sum & 0x8000);
    FreeDrawnSegmentQueue();
  }
}

TEST_F(JobRun, CutterSetsTheStopBitInTheFirstFrameAfterAStopRequestOnly) {
  sim::CutterSim board(SimCom);
  board.stopAfterFrames = 3;
  board.stopWord = 0x55;
  board.Start();
  sim::VirtualClock clock(board);
  Open(17);
  OperatorStopRequest = 1;
  RunJob(2);
  board.Stop();
  ASSERT_GE(board.sums.size(), 1u);
  EXPECT_NE(0, board.sums[0] & 0x8000);
  for (size_t i = 1; i < board.sums.size(); ++i)
    EXPECT_EQ(0, board.sums[i] & 0x8000);
  EXPECT_EQ(0x55, StopWord.load());
  EXPECT_EQ(2, JobStateWord());
}

TEST_F(JobRun, PlexoCanStreamGoesInWholeFramesThroughAPause) {
  sim::AdapterSim board(SimCom);
  board.jobOnly = true;
  board.pauseAfterBytes = 60;
  board.Start();
  sim::VirtualClock clock(board);
  Open(22);
  for (int k = 0; k < 3; ++k) {
    auto* seg = new DrawnSegment;
    seg->resumeCount = k;
    seg->toolState = 2;
    seg->points = new TracePoint{};
    AppendDrawnSegment(seg);
    for (int f = 0; f < 10; ++f) {
      writebyte(4, 1);
      writebyte(30, 0);
      writebyte(0, 0);
      writebyte(static_cast<uint8_t>(6 + k), 0);
      writebyte(static_cast<uint8_t>(f + 1), 0);
    }
    NextBuff(false);
  }
  NextBuff(true);
  StartCommThread();
  FinishCommThread();
  board.Stop();
  // Frames of 3 data bytes merge in pairs: 15 frames of [7][30][six bytes] per... all whole.
  size_t at = 0;
  int frames = 0;
  while (at < board.canStream.size()) {
    int n = board.canStream[at];
    ASSERT_LE(n, 9);
    at += 1 + n;
    ++frames;
  }
  EXPECT_EQ(at, board.canStream.size());
  EXPECT_EQ(0, StopWord.load());
  EXPECT_EQ(0, JobStateWord());
  EXPECT_EQ(1u, retired.size()); // the stop frame owes what the count frame left
}

// The producer and the communication thread side by side, for ThreadSanitizer: every block
// reaches the line whole and in order.
TEST(CommThreadStress, ProducerAndThreadLoseNoBlock) {
  uint8_t savedType = MachineType.get();
  MachineType.set(13);
  ClearStaging();
  FreeSendQueue();
  SetJobStateWord(0);
  std::mutex sizesLock;
  std::deque<int> sizes;
  FakeSerialPort* fake = nullptr;
  PortOpener saved = SetPortOpener([&](int) {
    auto p = std::make_unique<FakeSerialPort>();
    fake = p.get();
    p->onWrite = [&, got = 0](FakeSerialPort& port, const uint8_t*, int n) mutable {
      got += n;
      std::lock_guard<std::mutex> hold(sizesLock);
      if (!sizes.empty() && got >= sizes.front()) {
        got -= sizes.front();
        sizes.pop_front();
        port.input.push_back(7);
      }
    };
    return p;
  });
  ASSERT_TRUE(OpenCommPort(0));
  std::vector<uint8_t> produced;
  std::thread producer([&] {
    for (int k = 0; k < 2000; ++k) {
      int values = 300 + k % 40;
      for (int i = 0; i < values; ++i)
        writebyte(static_cast<uint8_t>(k + i));
      for (int i = 1; i <= Staging.count; ++i)
        produced.push_back(static_cast<uint8_t>(Staging.entries[i]));
      {
        std::lock_guard<std::mutex> hold(sizesLock);
        sizes.push_back(Staging.count);
      }
      NextBuff(false);
    }
    FinishCommThread();
  });
  producer.join();
  ASSERT_NE(nullptr, fake);
  EXPECT_EQ(produced, fake->written);
  EXPECT_EQ(0, QueuedValues.load());
  EXPECT_TRUE(SendQueueEmpty());
  EXPECT_EQ(0, JobStateWord());
  CloseCommPort();
  SetPortOpener(saved);
  MachineType.set(savedType);
}

TEST(CommThreadStress, ProducerWaitsAtTheQueueLimitUntilABlockIsFreed) {
  uint8_t savedType = MachineType.get();
  MachineType.set(13);
  ClearStaging();
  FreeSendQueue();
  SetJobStateWord(0);
  std::mutex sizesLock;
  std::deque<int> sizes;
  std::atomic<bool> gate{false};
  // What the producer had done when the board first answered: it cannot have gone on since
  // the queue reached its limit, whenever the gate opens.
  std::atomic<int> queuedAtRelease{-1}, valuesAtRelease{-1};
  std::atomic<int> blocksQueued{0};
  // The board answers a block only once the gate is open; until then the thread holds it.
  PortOpener saved = SetPortOpener([&](int) {
    auto p = std::make_unique<FakeSerialPort>();
    p->onWrite = [&, got = 0](FakeSerialPort& port, const uint8_t*, int n) mutable {
      got += n;
      std::unique_lock<std::mutex> hold(sizesLock);
      if (!sizes.empty() && got >= sizes.front()) {
        got -= sizes.front();
        sizes.pop_front();
        hold.unlock();
        uitest::WaitUntil([&] { return gate.load(); });
        if (queuedAtRelease < 0) {
          valuesAtRelease = QueuedValues.load();
          queuedAtRelease = blocksQueued.load();
        }
        port.input.push_back(7);
      }
    };
    return p;
  });
  ASSERT_TRUE(OpenCommPort(0));
  std::thread producer([&] {
    for (int k = 0; k < 6; ++k) {
      for (int i = 0; i < 200000; ++i)
        writebyte(1);
      {
        std::lock_guard<std::mutex> hold(sizesLock);
        sizes.push_back(Staging.count);
      }
      NextBuff(false);
      ++blocksQueued;
    }
    FinishCommThread();
  });
  uitest::WaitUntil([] { return QueuedValues > QueueLimit; }, 3000);
  EXPECT_GT(QueuedValues.load(), QueueLimit);
  gate = true;
  producer.join();
  EXPECT_GT(valuesAtRelease.load(), QueueLimit);
  EXPECT_LE(valuesAtRelease.load(), QueueLimit + 2);
  EXPECT_EQ(4, queuedAtRelease.load()); // with their checksums the fifth block meets the limit
  EXPECT_EQ(6, blocksQueued.load());
  EXPECT_EQ(0, QueuedValues.load());
  EXPECT_EQ(0, JobStateWord());
  CloseCommPort();
  SetPortOpener(saved);
  MachineType.set(savedType);
}
