#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/link/LegacyUart.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/Korvid.h"

namespace {

// Keeps the settings, puts the recorder in front of every family and restores both.
class KorvidTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int f = 1; f < KorvidFamilyCount; ++f)
      saved[f] = SetKorvidDevice(static_cast<KorvidFamily>(f), &KorvidRecorderDevice());
    KorvidRecording().clear();
    SetJobStateWord(0);
    uitest::ResetModalDriver();
  }
  void TearDown() override {
    for (int f = 1; f < KorvidFamilyCount; ++f)
      SetKorvidDevice(static_cast<KorvidFamily>(f), saved[f]);
    SetJobStateWord(0);
  }
  std::string Take() {
    std::string s = KorvidRecording();
    KorvidRecording().clear();
    return s;
  }
  std::array<const KorvidDevice*, KorvidFamilyCount> saved{};
};

TEST_F(KorvidTest, PointsAreScaledOrMirroredByFamily) {
  XScale.set(40);
  YScale.set(40);
  TableWidth.set(2000);
  struct Case {
    int type;
    uint8_t mirror;
    const char* expect;
  };
  const Case cases[] = {
      {6, 0, "Point 4000 2000 100\n"}, // standard HP-GL: device units
      {1, 0, "Point 4000 2000 100\n"}, // ANC
      {7, 0, "Point 4000 2000 100\n"}, // Verarov
      {2, 0, "Point 100 50 100\n"},    // the dialect takes millimetres
      {9, 0, "Point 100 50 100\n"},    // ZKT unscaled unless asked
      {13, 0, "Point 100 50 100\n"},   // own board
      {13, 1, "Point 100 1950 100\n"}, // own board, rail-side mirror
      {24, 1, "Point 100 1950 100\n"}, // carriage drive, rail-side mirror
      {6, 1, "Point 4000 2000 100\n"}, // the mirror is the boards' only
  };
  for (const Case& c : cases) {
    MachineType.set(c.type);
    NegativeHomeOption.set(c.mirror);
    KorvidSendPoint({100, 50}, 100);
    EXPECT_EQ(c.expect, Take()) << "type " << c.type << " mirror " << int(c.mirror);
    Point2D back;
    KorvidGetPenLocPt(back);
    EXPECT_NEAR(100, back.x, 1e-9) << c.type;
    EXPECT_NEAR(50, back.y, 1e-9) << c.type;
  }
}

TEST_F(KorvidTest, ArcsScaleTheirRadiusAndTurnUnderTheMirror) {
  XScale.set(40);
  YScale.set(20);
  TableWidth.set(1000);
  MachineType.set(6);
  KorvidSendArc({10, 0}, {0, 0}, 1, 10, 50);
  EXPECT_EQ("Arc 400 0 0 0 1 300 50\n", Take());
  MachineType.set(22);
  NegativeHomeOption.set(1);
  KorvidSendArc({10, 0}, {0, 0}, 1, 10, 50);
  EXPECT_EQ("Arc 10 1000 0 1000 0 10 50\n", Take());
}

TEST_F(KorvidTest, ToolStateSendsEachChangeOnce) {
  MachineType.set(5);
  KnifeActiveFlag.set(1);
  KorvidResetToolState();
  KorvidPenUp(); // sent although no pen-down was sent
  KorvidPenDown();
  KorvidPenDown();
  KorvidLaserOff();
  KorvidLaserOn();
  KorvidLaserOn();
  EXPECT_EQ("PenUp\nPenDown\nLaserOff\nLaserOn\n", Take());
  // Without the knife-active flag the knife is left alone and its state kept.
  KnifeActiveFlag.set(0);
  KorvidLaserOff();
  EXPECT_EQ("", Take());
  EXPECT_EQ(1, KorvidKnifeIsOn);
}

TEST_F(KorvidTest, PenPlottersHaveNoKnife) {
  MachineType.set(4);
  KnifeActiveFlag.set(1);
  KorvidResetToolState();
  uitest::AnswerMessage("1 in KorvidLaserOff", platform::mrOk);
  KorvidLaserOff();
  EXPECT_EQ("", Take());
  EXPECT_EQ(0, KorvidKnifeIsOn);
}

TEST_F(KorvidTest, TypesWithoutOutputDoNotOpen) {
  for (int type : {0, 18, 21}) {
    MachineType.set(type);
    uitest::AnswerMessage("1 in KorvidOpen", platform::mrOk);
    EXPECT_FALSE(KorvidOpen(1000, 2000)) << type;
  }
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

// The own boards' job opens the controller: a port without a board gives the driver's message
// and no job.
TEST_F(KorvidTest, OwnBoardsWithoutABoardReportAndDoNotStart) {
  SetKorvidDevice(KorvidFamily::OwnBoards, nullptr); // back to the default
  ComPortIndex.set(250);                             // a port with no device behind it
  MachineType.set(13);
  // A job that only draws on the screen (an earlier plot's "screen only") opens no port.
  const uint8_t screenOnly = ScreenOnlyFlag;
  ScreenOnlyFlag = 0;
  uitest::AnswerMessage("Please check controller power is on", platform::mrOk);
  EXPECT_FALSE(OpenPlotJob());
  EXPECT_EQ(0u, uitest::PendingAnswers());
  ScreenOnlyFlag = screenOnly;
}

TEST_F(KorvidTest, NextFrameSequencesByMachineType) {
  TableLength.set(2000);
  FrameFactor.set(1);
  MoveSpeed.set(300);
  Fabric1030.set(100);
  Fabric1038.set(250);
  Fabric1060.set(7);
  VacuumOption.set(0);
  XScale.set(1);
  YScale.set(1);
  struct Case {
    int type;
    uint8_t feed;
    const char* expect;
  };
  const Case cases[] = {
      {13, 0, "PenUp\nStop\nNextFrame 3\n"},
      {13, 1,
       "PenUp\nPoint 2000 0 300\nDelay 250\nGrippersOn\nDelay 250\nVacuumOff\nStop\nSpeed 7\n"
       "Point 0 0 100\nSpeed 0\nStop\nVacuumOn\nGrippersOff\nStop\nDelay 250\n"},
      {1, 1,
       "PenUp\nPoint 2000 0 300\nDelay 250\nGrippersOn\nDelay 500\nClampsOff\nDelay 250\n"
       "Speed 7\nPoint 0 0 100\nSpeed 0\nDelay 250\nClampsOn\nDelay 1000\nGrippersOff\n"
       "Delay 250\n"},
      {2, 1, "PenUp\nTandrelHome\nHpSpeed 300\n"},
      {6, 1, "PenUp\nNextFrame 3\n"},
      {6, 0, "PenUp\nPoint 1000 0 300\nStop\nNextFrame 3\n"},
      {8, 0, "LaserOff\nPenUp\nPoint 0 0 300\nStop\nNextFrame 3\n"},
  };
  for (const Case& c : cases) {
    MachineType.set(c.type);
    FramingOption.set(c.feed);
    KnifeActiveFlag.set(c.type == 8);
    KorvidResetToolState();
    KorvidKnifeIsOn = c.type == 8;
    KorvidOpen(2000, 1000);
    Take();
    AdvanceToNextFrame(3);
    std::string got = Take();
    EXPECT_EQ(c.expect, got) << "type " << c.type << " feed " << int(c.feed);
  }
}

TEST_F(KorvidTest, DialectAsksToContinueAndNoEndsTheJob) {
  MachineType.set(4);
  FramingOption.set(0);
  KorvidResetToolState();
  uitest::AnswerMessage("Continue next frame?", platform::mrYes);
  AdvanceToNextFrame(0);
  EXPECT_EQ(0, JobStateWord());
  uitest::AnswerMessage("Continue next frame?", platform::mrNo);
  AdvanceToNextFrame(0);
  EXPECT_EQ(2, JobStateWord());
  // The end of the job homes without asking.
  SetJobStateWord(0);
  ParkAfterPlot();
  EXPECT_EQ(0, JobStateWord());
  EXPECT_EQ(0u, uitest::PendingAnswers());
}

} // namespace
