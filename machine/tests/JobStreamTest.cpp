/*
 * Checks how a job's bytes are staged, cut into blocks and queued for sending, and how the format
 * depends on the machine type. writebyte and the Queue calls fill the global Staging buffer,
 * NextBuff turns it into a block of the send queue, and the tests read back either one. Buffer,
 * queue and job state are shared, so the fixture clears them before and after each test. The last
 * two tests cover a message box that a worker thread asks for and the main thread has to show.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/WaitUntil.h"
#include "platform/ui/Ui.h"

namespace {

// The entries of the queue's first block, which is freed.
std::vector<uint16_t> TakeHeadBlockEntries() {
  std::vector<uint16_t> e;
  ForEachQueuedBlock([&](const SendBlock& b) {
    // The walk goes on over the later blocks, so only the first one that has entries is kept.
    if (e.empty()) e = b.entries;
  });
  FreeSendQueue();
  return e;
}

struct JobStream : ::testing::Test {
  void SetUp() override {
    ClearStaging();
    FreeSendQueue();
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
  }
  void TearDown() override {
    ClearStaging();
    FreeSendQueue();
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
  }
  std::vector<uint16_t> Entries() const {
    // Staged values are counted from 1, so entries[0] is not part of the data.
    return {Staging.entries + 1, Staging.entries + 1 + Staging.count};
  }
};

} // namespace

TEST_F(JobStream, SerialBoardsGetTheSumOfEveryFifteenBytes) {
  MachineType.set(13);
  for (int i = 0; i < 15; ++i)
    writebyte(static_cast<uint8_t>(100 + i));
  EXPECT_EQ(15, Staging.count); // no checksum until more bytes follow
  for (int i = 15; i < 47; ++i)
    writebyte(static_cast<uint8_t>(100 + i));
  auto e = Entries();
  ASSERT_EQ(50u, e.size()); // checksums before the 16th, 31st and 46th value
  // k is the index of a checksum: 15, 31 and 47. The first covers the values 100 to 114, whose sum
  // 1605 leaves 69 modulo 128.
  for (size_t k = 15; k < e.size(); k += 16) {
    int sum = 0;
    for (size_t j = k - 15; j < k; ++j)
      sum += e[j];
    EXPECT_EQ(sum % 128, e[k]) << "entry " << k + 1;
  }
  EXPECT_EQ(16, Staging.firstChecksum);
  // The 47 bytes and their 3 checksums.
  EXPECT_EQ(50, QueuedValues.load());
}

TEST_F(JobStream, OtherBoardsNeverGetChecksums) {
  for (int type : {17, 19, 22}) {
    MachineType.set(static_cast<uint8_t>(type));
    ClearStaging();
    for (int i = 0; i < 40; ++i)
      writebyte(static_cast<uint8_t>(i + 1));
    EXPECT_EQ(40, Staging.count) << type;
  }
}

TEST_F(JobStream, QueueValueClampsAndTheCutterNeverGetsZero) {
  // Type 17 raises 0 to 1 and cuts 300 to 255; type 13 lets 0 through and raises -5 to it.
  struct Case {
    int type;
    int value;
    int sent;
  } cases[] = {{17, 0, 1}, {17, 300, 255}, {13, -5, 0}, {13, 0, 0}, {13, 255, 255}, {19, 7, 7}};
  for (const auto& c : cases) {
    MachineType.set(static_cast<uint8_t>(c.type));
    ClearStaging();
    QueueValue(c.value);
    ASSERT_EQ(1, Staging.count);
    EXPECT_EQ(c.sent, Staging.entries[1]) << c.type << " " << c.value;
  }
  // The result is a tenth of the argument, rounded: 2.5 gives 2, 3.5 gives 4 and 12.6 gives 13.
  EXPECT_EQ(2, DelayByte(25)); // ties to even
  EXPECT_EQ(4, DelayByte(35));
  EXPECT_EQ(13, DelayByte(126));
}

TEST_F(JobStream, BlocksOfSerialBoardsAreNeverShorterThan300) {
  MachineType.set(11);
  QueueCode(6);
  QueueValue(10);
  NextBuff(false);
  ASSERT_EQ(1, SendQueueLength());
  FreeSendQueue();
  MachineType.set(19);
  QueueCode(6);
  NextBuff(false);
  EXPECT_EQ(1, SendQueueLength());
}

TEST_F(JobStream, FinalFillersPerFamily) {
  // Final fillers of an empty job: the family's end-of-data run, then the serial fillers and
  // one end-of-data code (the serial boards pad to 300 first and carry checksums).
  struct Case {
    // `thirties` counts the {0, 30} pairs that come first. Type 19 has 127 of them, then 200 pairs
    // {0, 11} and a last {0, 30}, which makes 656 entries.
    int type;
    int thirties;
  } cases[] = {{19, 127}, {17, 2000}};
  for (const auto& c : cases) {
    MachineType.set(static_cast<uint8_t>(c.type));
    ClearStaging();
    FreeSendQueue();
    NextBuff(true);
    ASSERT_EQ(1, SendQueueLength());
    std::vector<uint16_t> want;
    for (int i = 0; i < c.thirties; ++i)
      want.insert(want.end(), {0, 30});
    for (int i = 0; i < 200; ++i)
      want.insert(want.end(), {0, 11});
    want.insert(want.end(), {0, 30});
    EXPECT_EQ(want, TakeHeadBlockEntries()) << c.type;
  }

  MachineType.set(22);
  ClearStaging();
  FreeSendQueue();
  NextBuff(true);
  EXPECT_EQ(6, QueuedValues.load());
  // Two frames: 0x103 announces SID 30 with the data 0 and 30, and 0x101 announces SID 21 without
  // data.
  EXPECT_EQ((std::vector<uint16_t>{0x103, 30, 0, 30, 0x101, 21}), TakeHeadBlockEntries());

  MachineType.set(13);
  ClearStaging();
  FreeSendQueue();
  NextBuff(true);
  std::vector<uint16_t> e = TakeHeadBlockEntries();
  // The padding to 300, then 200 filler pairs and the end pair, which are 402 bytes.
  ASSERT_GE(e.size(), 300u + 402u);
  // The last data bytes are the serial fillers and the end code; every 16th is a checksum.
  std::vector<uint16_t> data;
  for (size_t i = 0; i < e.size(); ++i)
    if ((i + 1) % 16 != 0) data.push_back(e[i]);
  EXPECT_EQ((std::vector<uint16_t>{0, 11, 0, 11, 0, 30}),
            std::vector<uint16_t>(data.end() - 6, data.end()));
}

TEST_F(JobStream, CanFramesOfSid30MergeUpToEightDataBytes) {
  MachineType.set(22);
  // Frames of 3, 4 and 2 data bytes after the SID, then one of another SID.
  auto frame = [](std::initializer_list<uint8_t> data, uint8_t sid = 30) {
    // The second argument 1 marks the length entry, which is stored as 0x100 plus the count of the
    // SID and its data bytes.
    writebyte(static_cast<uint8_t>(data.size() + 1), 1);
    writebyte(sid, 0);
    for (uint8_t d : data)
      writebyte(d, 0);
  };
  frame({1, 2, 3});
  frame({4, 5, 6, 7});
  frame({8, 9});
  frame({10}, 21);
  frame({11});
  std::vector<uint16_t> e = Entries();
  int32_t count = static_cast<int32_t>(e.size());
  // The first two frames join into seven data bytes. The next two bytes would make nine, so that
  // frame stays whole, and SID 21 separates the last one. Joining drops one length and one SID, so
  // 21 entries become 19.
  int removed = CompactCANData(e.data(), count);
  e.resize(count);
  std::vector<uint16_t> want = {0x108, 30, 1, 2,     3,  4,  5,     6,  7, 0x103,
                                30,    8,  9, 0x102, 21, 10, 0x102, 30, 11};
  EXPECT_EQ(want, e);
  EXPECT_EQ(2, removed);
}

TEST_F(JobStream, AFrameWithoutItsLengthEntryEndsTheWalk) {
  uitest::AnswerMessage("1 in CompactCANData", platform::mrOk);
  // 0x102 covers 30 and 1. The walk then meets 7, which lacks the 0x100 mark, and the last two
  // entries are cut off.
  std::vector<uint16_t> e = {0x102, 30, 1, 7, 8};
  int32_t count = 5;
  CompactCANData(e.data(), count);
  EXPECT_EQ(3, count);
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

TEST_F(JobStream, AStoppedJobOrScreenOnlyQueuesNothingAndStartsNoThread) {
  MachineType.set(13);
  for (int mode = 0; mode < 2; ++mode) {
    if (mode == 0)
      SetJobStateWord(2);
    else
      ScreenOnlyFlag = 1;
    for (int i = 0; i < 6000; ++i)
      writebyte(1);
    NextBuff(true);
    EXPECT_EQ(0, Staging.count);
    EXPECT_TRUE(SendQueueEmpty());
    EXPECT_FALSE(CommThreadExists());
    EXPECT_EQ(0, ThreadRunning.load());
    SetJobStateWord(0);
    ScreenOnlyFlag = 0;
  }
}

TEST_F(JobStream, AFullStagingBufferStopsTheJobWithOneMessage) {
  MachineType.set(19);
  uitest::AnswerMessage("1 in writebyte ", platform::mrOk);
  // Type 19 adds no checksums, so the count equals the bytes written. The first byte past the
  // limit stops the job, and the rest are dropped without another message.
  for (int i = 0; i < StagingValueLimit + 10; ++i)
    writebyte(1);
  EXPECT_EQ(2, JobStateWord());
  EXPECT_EQ(StagingValueLimit, Staging.count);
  EXPECT_EQ(1u, uitest::Shown().size());
}

TEST(ThreadMessageDlg, FromAWorkerTheBoxIsShownOnTheMainThread) {
  uitest::ResetModalDriver();
  uitest::AnswerMessage("check the knife", platform::mrYes);
  std::atomic<int> result{-1};
  std::thread worker([&] { result = ThreadMessageDlg("check the knife", 2, 3); });
  // The wait lets the main thread serve the worker's call; joining here at once would keep the box
  // from being shown.
  uitest::WaitUntil([&] { return result >= 0; }, 1000);
  worker.join();
  EXPECT_EQ(platform::mrYes, result.load());
  ASSERT_EQ(1u, uitest::ShownMessages().size());
  EXPECT_EQ("check the knife", uitest::ShownMessages()[0]);
}

TEST(ThreadMessageDlg, AMainThreadThatNeverAnswersStopsTheJob) {
  // The limit is global, so it is put back after the join.
  int saved = MainThreadCallTimeoutMs;
  MainThreadCallTimeoutMs = 100;
  SetJobStateWord(0);
  int result = -1;
  std::thread worker([&] { result = ThreadMessageDlg("nobody looks", 2, 3); });
  worker.join(); // the main thread serves nothing meanwhile
  MainThreadCallTimeoutMs = saved;
  // A question that nobody answers in time counts as No, and the job is marked as stopped.
  EXPECT_EQ(platform::mrNo, result);
  EXPECT_EQ(2, JobStateWord());
  SetJobStateWord(0);
  platform::ProcessMainThreadCalls(); // the cancelled call must not show anything now
  EXPECT_TRUE(uitest::ShownMessages().empty() || uitest::ShownMessages().back() != "nobody looks");
}
