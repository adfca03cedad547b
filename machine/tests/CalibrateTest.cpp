/*
 * Runs the X/Y scale and skew calibration with scripted answers in place of dialogs, jobs and the
 * hardware store. A test fills the fixture's answer queue, calls a procedure with the callbacks
 * from Io(), then compares the settings and recorded calls with what it expects. Both kinds of
 * dialog draw on one queue, so answers must be queued in the order the dialogs open. The records
 * build up over a test, which must clear them or count the total.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "core/FabricData.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/setup/Calibrate.h"

namespace {

constexpr prefs::RealField XDiffSetting{2125};

// The settings the procedures touch, the same for every case.
class Calibration : public ::testing::Test {
protected:
  void SetUp() override {
    TableLength.set(3000);
    TableWidth.set(1000);
    FrameFactor.set(1.0);
    // Starting from a scale of 1, the scale read afterwards is the bare correction, such as
    // 3000/3003.
    XScale.set(1.0);
    YScale.set(1.0);
    XDiffSetting.set(0);
    SkewAngle.set(0);
    NegativeXOption.set(0);
    MachineType.set(11);
  }

  struct Asked {
    int kind;
    std::string prompt;
    double proposed, low, high;
  };

  // The callbacks capture the fixture by pointer and read jobStopped and boardAccepts when called,
  // so a test may change those flags at any time before the procedure runs.
  CalibrationIo Io() {
    CalibrationIo io;
    io.runJob = [this](int code) {
      jobs.push_back(code);
      return jobStopped;
    };
    io.message = [this](const std::string& m) { messages.push_back(m); };
    io.askMeasurement = [this](int kind, double p, double lo, double hi) {
      asked.push_back({kind, "", p, lo, hi});
      return Next();
    };
    io.askReal = [this](const std::string& prompt, double p, double lo, double hi) {
      asked.push_back({0, prompt, p, lo, hi});
      return Next();
    };
    io.storeInBoard = [this] {
      ++stores;
      return boardAccepts;
    };
    return io;
  }
  // An empty queue reads as a cancelled dialog.
  std::optional<double> Next() {
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }

  std::deque<std::optional<double>> answers;
  std::vector<Asked> asked;
  std::vector<int> jobs;
  std::vector<std::string> messages;
  bool jobStopped = false, boardAccepts = true;
  int stores = 0;
};

constexpr double Real48Eps = 1e-9;

TEST_F(Calibration, XYScaleStandardAndBoardBranches) {
  struct Case {
    int type;
    std::vector<std::optional<double>> answers;
    double proposed1, proposed2, proposed3;
    // For type 11 the expected X-diff is the second proposal less the second measurement: 3003 -
    // 3001 = 2 in the first row, 3000 - 2990 = 10 in the third. Cancelling the second measurement
    // leaves it at 0.
    double xScale, xDiff, yScale;
  };
  const Case cases[] = {
      // 3003 measured on 3000 scales X by 3000/3003; the second dialog proposes 3003.
      {11, {3003.0, 3001.0, 1002.0}, 3000, 3003, 1000, 3000.0 / 3003, 2.0, 1000.0 / 1002},
      {11, {3003.0, std::nullopt, std::nullopt}, 3000, 3003, 1000, 3000.0 / 3003, 0, 1},
      // A cancelled first measurement keeps X and the next one still follows.
      {11, {std::nullopt, 2990.0, 1000.0}, 3000, 3000, 1000, 1, 10.0, 1},
      // The board group marks 200 mm in: X follows the second measurement and X-diff clears.
      {22, {2810.0, 2805.0, 955.0}, 2800, 2810, 950, 2800.0 / 2805, 0, 950.0 / 955},
      {19, {std::nullopt, 2790.0, std::nullopt}, 2800, 2800, 950, 2800.0 / 2790, 0, 1},
      // Out of the offered range: refused, nothing changes.
      {11, {3201.0, 3031.0, 1021.0}, 3000, 3000, 1000, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    MachineType.set(c.type);
    XScale.set(1);
    YScale.set(1);
    // The board group starts from 7 so that clearing X-diff to 0 shows as a change.
    XDiffSetting.set(IsCalibrationBoardGroup(c.type) ? 7 : 0);
    answers.assign(c.answers.begin(), c.answers.end());
    asked.clear();
    CalibrateXYScale(Io());
    // A cancelled or refused answer does not cut the sequence short: each row must open three
    // dialogs.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_DOUBLE_EQ(asked[0].proposed, c.proposed1);
    EXPECT_DOUBLE_EQ(asked[0].low, c.proposed1 - 200);
    // The last row answers 3201 against this limit of 3200, so X keeps its scale and the second
    // dialog still proposes 3000.
    EXPECT_DOUBLE_EQ(asked[0].high, c.proposed1 + 200);
    EXPECT_DOUBLE_EQ(asked[1].proposed, c.proposed2);
    EXPECT_DOUBLE_EQ(asked[1].high - asked[1].low, 60);
    EXPECT_DOUBLE_EQ(asked[2].proposed, c.proposed3);
    EXPECT_DOUBLE_EQ(asked[2].high - asked[2].low, 40);
    EXPECT_NEAR(XScale.get(), c.xScale, Real48Eps);
    if (IsCalibrationBoardGroup(c.type) && !c.answers[1])
      EXPECT_NEAR(XDiffSetting.get(), 7, 1e-9);
    else
      EXPECT_NEAR(XDiffSetting.get(), c.xDiff, Real48Eps);
    EXPECT_NEAR(YScale.get(), c.yScale, Real48Eps);
    EXPECT_EQ(TableLength.get(), 3000);
    EXPECT_EQ(TableWidth.get(), 1000);
  }
}

TEST_F(Calibration, AStoppedJobEndsBeforeAnyDialog) {
  jobStopped = true;
  CalibrateXYScale(Io());
  CalibrateSkew(Io());
  EXPECT_EQ(jobs, (std::vector<int>{CalibrationFrameJob, SkewMarksJob}));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(Calibration, Type22StoresInTheBoardAndSaysWhenRefused) {
  MachineType.set(22);
  boardAccepts = false;
  answers = {2800.0, 2800.0, 950.0};
  CalibrateXYScale(Io());
  EXPECT_EQ(stores, 1);
  EXPECT_EQ(messages.back(), "unable to save hardware information");
  // Type 23 must not reach the store callback, so the count stays at 1 from the first run.
  MachineType.set(23);
  answers = {2800.0, 2800.0, 950.0};
  CalibrateXYScale(Io());
  EXPECT_EQ(stores, 1);
}

// The skew from the law of cosines: length l, width w and diagonal of the triangle whose angle
// is 90 + a degrees.
double Diagonal(double l, double w, double angleDeg) {
  // At 90 degrees the cosine term vanishes, so 1000 by 1000 gives 1414.21; at 90.5 the cosine is
  // negative and the diagonal grows to about 1420.37.
  return std::sqrt(l * l + w * w - 2 * l * w * std::cos(angleDeg * M_PI / 180));
}

TEST_F(Calibration, SkewByTheLawOfCosines) {
  struct Case {
    int type;
    bool negativeX;
    double angle; // degrees off square the marks show
    double skew;  // the setting afterwards
    bool updated;
  };
  const Case cases[] = {
      {11, false, 0.5, -0.5, true},
      {11, false, -1.25, 1.25, true},
      {11, true, 0.5, 0.5, true},
      {22, false, 0.5, 0.5, true},
      // The two sign changes cancel.
      {22, true, 0.5, -0.5, true},
      // Outside the band: nothing changes and nothing is said.
      {11, false, 6, 0, false},
      {11, false, 0.00005, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    MachineType.set(c.type);
    NegativeXOption.set(c.negativeX);
    SkewAngle.set(0);
    messages.clear();
    answers = {1000.0, 1000.0, Diagonal(1000, 1000, 90 + c.angle)};
    CalibrateSkew(Io());
    EXPECT_NEAR(SkewAngle.get(), c.skew, 1e-6);
    EXPECT_EQ(messages.size(), c.updated ? 3u : 2u);
  }
}

TEST_F(Calibration, SkewDialogsAndCancel) {
  // 1414.2136 is about 0.00004 longer than the true diagonal, some 0.000003 degrees off square.
  // That is too small to count, so the skew stays exactly 0.
  answers = {1000.0, 1000.0, 1414.2136};
  CalibrateSkew(Io());
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].prompt, "Length down table, parallel with rails");
  EXPECT_EQ(asked[1].prompt, "Width across table");
  EXPECT_EQ(asked[2].prompt, "Diagonal");
  EXPECT_DOUBLE_EQ(asked[0].low, 990);
  EXPECT_DOUBLE_EQ(asked[1].high, 1010);
  EXPECT_NEAR(asked[2].proposed, std::sqrt(2e6), 1e-9);
  EXPECT_EQ(SkewAngle.get(), 0);
  EXPECT_EQ(messages.size(), 2u);

  // The board group proposes the frame length when it is shorter than the width.
  MachineType.set(24);
  // 3000 * 0.3 gives a frame length of 900, below the width of 1000.
  FrameFactor.set(0.3);
  asked.clear();
  answers = {900.0, std::nullopt};
  // Cancelling the width skips the diagonal dialog and must keep this value; starting from 0 would
  // not tell keeping from clearing.
  SkewAngle.set(0.25);
  CalibrateSkew(Io());
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_NEAR(asked[0].proposed, 900, 1e-6);
  EXPECT_NEAR(SkewAngle.get(), 0.25, 1e-9);
}

} // namespace
