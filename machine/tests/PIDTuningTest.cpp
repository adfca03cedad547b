/*
 * Runs the drive tuning step test against a simulated board and follows the answer from raw frames
 * to the drawn curves. The helpers build the drive's answer bytes; the board hands them out when
 * the matching request arrives, and PIDStepTest turns them into times, four channels and a speed
 * text. The header parser is also tested alone, and the dialog is driven through its button. The
 * fixture saves the global axis table and closes the port after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/link/CarrLink.h"
#include "machine/link/ComPort.h"
#include "machine/setup/PIDDialogForm.h"
#include "machine/setup/PIDTuning.h"
#include "machine/tests/sim/QuerySim.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"

namespace {

constexpr int SimCom = 44;
using Bytes = std::vector<uint8_t>;

// Low byte first, as the drive sends them: 0x8D80 becomes 0x80, 0x8D.
Bytes Words(std::initializer_list<uint16_t> words) {
  Bytes b;
  for (uint16_t w : words) {
    b.push_back(uint8_t(w & 0xFF));
    b.push_back(uint8_t(w >> 8));
  }
  return b;
}

// The drive's answer: the header frame (count 7) with C sample frames and the timing words,
// then the sample frames of four words each.
Bytes DriveAnswer(uint8_t count, uint16_t c, uint16_t b, uint16_t a,
                  const std::vector<Bytes>& samples) {
  // The leading byte counts the bytes after it: 33 and three words make 7, and below 33 and four
  // words make 9.
  Bytes all{count, 33};
  for (uint8_t x : Words({c, b, a}))
    all.push_back(x);
  for (const Bytes& s : samples) {
    all.push_back(9);
    all.push_back(33);
    all.insert(all.end(), s.begin(), s.end());
  }
  return all;
}

struct PID : ::testing::Test {
  CarrAxisConfig savedAxes[6];
  void SetUp() override {
    std::copy(std::begin(CarrAxes), std::end(CarrAxes), savedAxes);
    uitest::ResetModalDriver();
    MachineType.set(24);
    // The preference counts ports from zero, so port 44 is stored as 43.
    ComPortIndex.set(SimCom - 1);
    QuintarUSB.set(0);
    SetDebugOn(false);
  }
  void TearDown() override {
    CloseCommPort();
    std::copy(std::begin(savedAxes), std::end(savedAxes), CarrAxes);
  }
};

} // namespace

TEST(PIDHeader, OnlyADriveHeaderWithTimingIsTaken) {
  // The frame count is filled in even when the header is refused, so a caller has to go by the
  // returned flag and not by frames.
  struct Case {
    Bytes bytes;
    bool taken;
    int frames;
  } cases[] = {
      {Bytes{7, 33, 3, 0, 0x80, 0x8D, 0x5B, 0x00}, true, 3},  // 6,000,000 ticks: h = 0.2 s
      {Bytes{7, 33, 3, 0, 0, 0, 0, 0}, false, 3},             // no timing: h = 0
      {Bytes{9, 33, 3, 0, 0x80, 0x8D, 0x5B, 0x00}, false, 3}, // a sample frame, not a header
  };
  for (const auto& c : cases) {
    PIDHeader h;
    EXPECT_EQ(c.taken, ReadPIDHeader(c.bytes.data(), h)) << int(c.bytes[0]);
    EXPECT_EQ(c.frames, h.frames);
  }
  PIDHeader h;
  ReadPIDHeader(cases[0].bytes.data(), h);
  // The ticks are the two timing words joined, 0x5B8D80 = 6,000,000; 0.2 s means 30 million ticks
  // a second.
  EXPECT_DOUBLE_EQ(0.2, h.h);
}

TEST_F(PID, StepTestFramesReachTheDrivesAndTheResponseIsDrawn) {
  sim::QueryBoardSim board(SimCom);
  // Replies are keyed by the second to fourth bytes of a request: {32, 21, 2} is the recording
  // request for axis 2, whose full frame is checked below.
  board.frames = true;
  board.adapterHandshake = true;
  // Three frames: the channels rotate time, 1, 2, 3, 4 across them.
  board.frameReplies[{32, 21, 2}].replies = {DriveAnswer(
      7, 3, 0x8D80, 0x5B,
      {Words({5, 100, 200, 300}), Words({400, 7, 101, 201}), Words({301, 401, 9, 102})})};
  board.Start();
  PIDTestInput in;
  in.set.gain = 20;
  in.set.diff = 12;
  in.set.anti = 30;
  in.set.highGainTime = 10000;
  in.set.maxCurrent = 2;
  PIDResponse r;
  PIDTestOutcome out;
  {
    // The clock works on the board, so its scope ends before the board is stopped.
    sim::VirtualClock clock(board);
    out = PIDStepTest(2, 1, in, r);
  }
  board.Stop();
  const auto frames = board.Frames();
  auto has = [&](const Bytes& f) {
    return std::find(frames.begin(), frames.end(), f) != frames.end();
  };
  // The gains went with the axis's configuration; then the step and the recording request.
  EXPECT_TRUE(has({7, 31, 0, 2, 20, 10, 12, 30}));
  // The words in these requests go high byte first, 0x75, 0x30 being 30000, the opposite of the
  // drive's answers.
  EXPECT_TRUE(has({7, 32, 20, 2, 0x75, 0x30, 0x27, 0x10}));
  EXPECT_TRUE(has({9, 32, 21, 2, 0x0F, 0xA0, 0x1B, 0x58, 0, 0}));
  // The twelve words are 5, 100, 200, 300, 400, then 7, 101, 201, 301, 401, then 9, 102. The third
  // round breaks off after channel 0, so the other channels are one value shorter than the times.
  // The raw times 7 and 9 come out 2000 and 4000 higher.
  EXPECT_EQ((std::vector<double>{5, 2007, 4009}), r.time);
  EXPECT_EQ((std::vector<int16_t>{100, 101, 102}), r.channel[0]);
  EXPECT_EQ((std::vector<int16_t>{200, 201}), r.channel[1]);
  EXPECT_EQ((std::vector<int16_t>{300, 301}), r.channel[2]);
  EXPECT_EQ((std::vector<int16_t>{400, 401}), r.channel[3]);
  EXPECT_EQ("speed=1", out.speed); // round(1 / 0.2 / 5.33)
  EXPECT_TRUE(out.drawn);
  EXPECT_EQ(0u, uitest::PendingAnswers());
  // The configuration of the start is back for the jobs.
  EXPECT_FALSE(CarrAxes[2].present);
  // The drives were closed.
  const Bytes adapter = board.AdapterBytes();
  EXPECT_NE(adapter.end(), std::find(adapter.begin(), adapter.end(), 16));

  ViewRec view;
  platform::Canvas canvas(200, 100);
  InitView(&canvas, view);
  std::string time;
  DrawPIDResponse(view, r, 2000, 1, true, true, time);
  ASSERT_NE(nullptr, view.displayList);
  EXPECT_GT(view.displayList->count, 10);
  // The label shows the last time of the response.
  EXPECT_EQ("TIME 4009", time);
  KillDisplayList(&view);
}

TEST_F(PID, AHeaderWithoutTimingIsNoResponse) {
  sim::QueryBoardSim board(SimCom);
  board.frames = true;
  board.adapterHandshake = true;
  // Both timing words are zero, so h is 0 and the header is refused although two good sample
  // frames follow it.
  board.frameReplies[{32, 21, 1}].replies = {
      DriveAnswer(7, 2, 0, 0, {Words({1, 2, 3, 4}), Words({5, 6, 7, 8})})};
  board.Start();
  // Queued beforehand, because the message is answered while PIDStepTest is still running.
  uitest::AnswerMessage("no response", platform::mrOk);
  PIDResponse r;
  PIDTestOutcome out;
  {
    sim::VirtualClock clock(board);
    out = PIDStepTest(1, 0, PIDTestInput{}, r);
  }
  board.Stop();
  EXPECT_EQ(0u, uitest::PendingAnswers());
  EXPECT_FALSE(out.drawn);
  EXPECT_TRUE(r.time.empty());
  // The failed test must leave the port closed as well.
  EXPECT_EQ(nullptr, ComHandle());
}

TEST_F(PID, DialogOpensWithItsDefaultsAndBPlusTestsAxisFive) {
  SetDebugOn(true);
  sim::QueryBoardSim board(SimCom);
  board.frames = true;
  board.adapterHandshake = true;
  board.adapterMinor = 6; // what diagnostics expect
  board.frameReplies[{32, 21, 5}].replies = {
      DriveAnswer(7, 2, 0x8D80, 0x5B, {Words({5, 100, 200, 300}), Words({400, 7, 101, 201})})};
  board.Start();
  TPIDDia& dia = PIDDia();
  // The form is shared and keeps its contents between showings. The stray 99 proves that opening
  // it puts the default 20 back.
  dia.Gain->setText("99");
  std::string gain;
  {
    sim::VirtualClock clock(board);
    uitest::Answer(
        [&](platform::Form&) {
          // Taken while the dialog is open and compared after it has closed.
          gain = platform::FromQString(dia.Gain->text());
          EXPECT_EQ("500", platform::FromQString(dia.Speed->text()));
          EXPECT_EQ("0.5", platform::FromQString(dia.lowGainScale->text()));
          EXPECT_TRUE(dia.stepSizes[0]->isChecked());
          // The click runs the whole step test before it returns, so the plot and the labels can
          // be checked on the next lines.
          dia.PIDbpos->click();
          EXPECT_TRUE(dia.PIDbpos->isEnabled());
          // The response is drawn on the plot: its curves are in the view's list.
          ASSERT_NE(nullptr, dia.view.displayList);
          EXPECT_GT(dia.view.displayList->count, 4);
          // Two frames carry eight words, so the second and last time is the raw 7, shown as 2007.
          EXPECT_EQ("TIME 2007", platform::FromQString(dia.Label8->text()));
          EXPECT_EQ("speed=1", platform::FromQString(dia.Label2->text()));
          dia.Ok->click();
        },
        "TPIDDia");
    ShowPIDDialog();
  }
  board.Stop();
  EXPECT_EQ("20", gain);
  const auto frames = board.Frames();
  EXPECT_NE(frames.end(),
            std::find(frames.begin(), frames.end(), Bytes{7, 32, 20, 5, 0x75, 0x30, 0x27, 0x10}));
  // Without diagnostics the dialog is not shown.
  SetDebugOn(false);
  // Forgets the dialog shown above, so that the list tells only what the next call opens.
  uitest::ResetModalDriver();
  ShowPIDDialog();
  EXPECT_TRUE(uitest::Shown().empty());
}
