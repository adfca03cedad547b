/*
 * Checks the four IMS girths of a main with five battens: their limits, their order up the sail,
 * and how enforcing a maximum scales the roach. It then goes through the dialog, where enforcing
 * changes the sail at once while the settings can still be cancelled. A typical test measures
 * first and sets the girth factors from those lengths, so that a chosen girth is over its maximum
 * by a known amount. The roach heights are copied before and after to show what was scaled.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <cmath>

#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "sail/Battens.h"
#include "sail/IMSGirths.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FormControls.h"

using platform::Form;
using platform::mrNone;
using platform::mrOk;
using sailtest::DefaultSailOfType;
using sailtest::MessageLog;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

class IMSGirths : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(1);
    DefaultSailOfType(SailTypeMain);
    // The battens go in before the recalculation, so the shape that is measured includes them.
    InstallBattens(5, false);
    RecalcSailShape();
    Layout.leechCurve.points.count = 0;
  }
  void TearDown() override { Layout.leechCurve.points.count = 0; }

  std::vector<double> RoachValues() const {
    const SplineRec& r = Sail.curves[SlotRoach];
    std::vector<double> y;
    for (int k = 0; k < r.count; ++k)
      y.push_back(r.points[k].y);
    return y;
  }
};

// A girth's length is kept on its leech end.
double Length(const IMSGirthLines& l, int g) {
  return l.leech[g].length;
}

TEST_F(IMSGirths, LimitsAreSharesOfE) {
  // These follow from an E of 4000: the largest is 0.9 * 4000 = 3600, and 880 is 0.22 of it.
  const double expected[] = {880, 1520, 2600, 3600};
  for (int g = 0; g < IMSGirthCount; ++g)
    EXPECT_DOUBLE_EQ(expected[g], IMSGirthLimit(g)) << IMSGirthName(g);
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Girths", f.windowTitle().toStdString());
        EXPECT_EQ("MGT 880mm", Child<QCheckBox>(f, "MGT")->text().toStdString());
        EXPECT_EQ("MGU 1520mm", Child<QCheckBox>(f, "MGU")->text().toStdString());
        EXPECT_EQ("MGM 2600mm", Child<QCheckBox>(f, "MGM")->text().toStdString());
        EXPECT_EQ("MGL 3600mm", Child<QCheckBox>(f, "MGL")->text().toStdString());
        Click(f, "Cancel");
      },
      "TBGirth");
  IMSGirthLines lines;
  EXPECT_FALSE(RunIMSGirthDialog(lines));
}

TEST_F(IMSGirths, GirthsShortenUpTheSailAndEndOnTheLeechCurve) {
  for (uint8_t mode : {0, 1}) {
    IMSGirthLines l;
    MeasureIMSGirths(l, mode);
    SCOPED_TRACE(testing::Message() << "mode " << int(mode));
    EXPECT_LT(Length(l, MGT), Length(l, MGU));
    EXPECT_LT(Length(l, MGU), Length(l, MGM));
    EXPECT_LT(Length(l, MGM), Length(l, MGL));
    EXPECT_LT(Length(l, MGL), Sail.dims[0] * 1.2);
    EXPECT_GT(l.leech[MGT].v, l.leech[MGU].v);
    EXPECT_GT(l.leech[MGU].v, l.leech[MGM].v);
    EXPECT_GT(l.leech[MGM].v, l.leech[MGL].v);
    for (int g = 0; g < IMSGirthCount; ++g) {
      EXPECT_EQ(0, l.luff[g].u);
      // A girth follows the surface, so it cannot be shorter than the straight distance between
      // its ends; the small margin absorbs rounding.
      EXPECT_GT(Length(l, g), Distance3D(l.luff[g].point, l.leech[g].point) - 1e-6);
    }
    if (mode == 1) {
      // In mode 1 the luff end sits at a fixed share of the height, so the value is exact.
      EXPECT_EQ(0.875, l.luff[MGT].v);
    }
  }
}

TEST_F(IMSGirths, EnforcingScalesTheRoachUntilTheWorstGirthMeetsItsMaximum) {
  IMSGirthLines l;
  MeasureIMSGirths(l, 0);
  for (int g = 0; g < IMSGirthCount; ++g)
    IMSGirthFactor(g) = 2.0;
  // The upper girth is put 15 over its maximum, while factors of 2 leave the others far below
  // theirs. It is therefore the worst one and alone decides the scaling.
  IMSGirthFactor(MGU) = (Length(l, MGU) - 15) / IMSGirthLimit(MGU);
  std::vector<double> before = RoachValues();
  int progress = 0;
  double x = EnforceIMSGirths(l, [&] { ++progress; });
  EXPECT_LT(x, 1);
  EXPECT_GE(progress, 1);
  EXPECT_NEAR(IMSDesiredMax(MGU), Length(l, MGU), 1.0);
  std::vector<double> after = RoachValues();
  ASSERT_EQ(before.size(), after.size());
  // The first and last roach points keep their heights; only those between are scaled, and from
  // their heights before the call rather than from one trial to the next.
  EXPECT_EQ(before.front(), after.front());
  EXPECT_EQ(before.back(), after.back());
  for (size_t k = 1; k + 1 < after.size(); ++k)
    EXPECT_NEAR(x * before[k], after[k], 1e-12) << k;
}

TEST_F(IMSGirths, WithEveryGirthOffNothingIsScaled) {
  // Sets all four bits, one for each girth.
  Sail.girthRuleOff = 15;
  // Half the limit would call for a strong scaling if the middle girth were still counted, so the
  // factor of 1 shows that it is not.
  IMSGirthFactor(MGM) = 0.5;
  std::vector<double> before = RoachValues();
  IMSGirthLines l;
  EXPECT_EQ(1, EnforceIMSGirths(l));
  EXPECT_EQ(before, RoachValues());
  EXPECT_FALSE(IMSEnforceUseful(l));
  uitest::Answer([](Form& f) {
    for (const char* n :
         {"EditMGT", "EditMGU", "EditMGM", "EditMGL", "safetyMGT", "safetyMGL", "Enforce"})
      EXPECT_FALSE(Child<QWidget>(f, n)->isVisible()) << n;
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunIMSGirthDialog(l));
}

TEST_F(IMSGirths, ARoachThatDoesNotMoveTheGirthsStopsWithTheLastScaling) {
  // Straight battens: scaling a roach of nothing changes nothing.
  SplineRec& r = Sail.curves[SlotRoach];
  for (int k = 1; k + 1 < r.count; ++k)
    r.points[k].y = 0;
  FitSpline(r);
  // Puts the middle girth far over its maximum, so the search has something to correct but finds
  // no slope to do it with.
  IMSGirthFactor(MGM) = 0.5;
  IMSGirthLines l;
  MessageLog log;
  double x = EnforceIMSGirths(l);
  EXPECT_TRUE(log.Saw("error 1903"));
  EXPECT_EQ(1, x);
  for (int k = 1; k + 1 < r.count; ++k)
    EXPECT_EQ(0, r.points[k].y);
  // A slope of zero used as a divisor would show up here as an infinite or undefined length.
  EXPECT_TRUE(std::isfinite(Length(l, MGM)));
}

TEST_F(IMSGirths, DialogEnforcesOnTheFirstOkAndClosesOnTheSecond) {
  IMSGirthLines measured;
  MeasureIMSGirths(measured, 0);
  for (int g = 0; g < IMSGirthCount; ++g)
    IMSGirthFactor(g) = 2.0;
  // Only the middle girth is over, by 30, so the first OK has something to enforce.
  IMSGirthFactor(MGM) = (Length(measured, MGM) - 30) / IMSGirthLimit(MGM);
  double mgmFactor = IMSGirthFactor(MGM);
  std::vector<double> before = RoachValues();
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Child<QWidget>(f, "Enforce")->isVisible());
    // In the other unit the factors are typed as percentages: 150 is stored as 1.5, while 210 is
    // out of range and keeps the dialog open.
    Click(f, "Units");
    Type(f, "EditMGU", "210");
    // Queued before the click, because the message opens inside it and waits for its answer.
    uitest::AnswerMessage("outside range");
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult());
    Type(f, "EditMGU", "150");
    Click(f, "Ok");
    EXPECT_EQ(mrNone, f.ModalResult()) << "the first OK enforces";
    // The middle girth has been brought down to its maximum, so the margin shown rounds to
    // nothing.
    EXPECT_EQ("0mm", Child<QLabel>(f, "safetyMGM")->text().toStdString());
    Click(f, "Ok");
    EXPECT_EQ(mrOk, f.ModalResult());
  });
  IMSGirthLines lines;
  EXPECT_TRUE(RunIMSGirthDialog(lines));
  EXPECT_DOUBLE_EQ(1.5, IMSGirthFactor(MGU));
  // Compared exactly: showing the factors in the other unit must not round one that was not
  // edited.
  EXPECT_EQ(mgmFactor, IMSGirthFactor(MGM));
  EXPECT_NEAR(IMSDesiredMax(MGM), Length(lines, MGM), 1.0);
  EXPECT_NE(before, RoachValues());
  RoachFromCurveAll();
  sailtest::ExpectRecalcAndFileRoundTrip();
}

TEST_F(IMSGirths, CancelAfterEnforceKeepsTheRoachAndPutsBackTheSettings) {
  IMSGirthLines measured;
  MeasureIMSGirths(measured, 0);
  IMSGirthFactor(MGM) = (Length(measured, MGM) - 30) / IMSGirthLimit(MGM);
  double factors[IMSGirthCount];
  for (int g = 0; g < IMSGirthCount; ++g)
    factors[g] = IMSGirthFactor(g);
  std::vector<double> before = RoachValues();
  uitest::Answer([](Form& f) {
    // Enforce scales the roach straight away. The clicks and the typing after it change only
    // settings, which Cancel has to put back.
    Click(f, "Enforce");
    Click(f, "SpeedButton2");
    Click(f, "MGT");
    Type(f, "EditMGL", "4000");
    Click(f, "Cancel");
  });
  IMSGirthLines lines;
  EXPECT_FALSE(RunIMSGirthDialog(lines));
  for (int g = 0; g < IMSGirthCount; ++g)
    EXPECT_EQ(factors[g], IMSGirthFactor(g));
  EXPECT_EQ(0, Sail.imsGirthMode);
  EXPECT_EQ(0, Sail.girthRuleOff);
  // The roach is not among the things put back: the scaling done by Enforce outlives Cancel.
  EXPECT_NE(before, RoachValues());
}

TEST_F(IMSGirths, AboutIMSListsTheRule) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("IMS", f.windowTitle().toStdString());
        std::string text = Child<QPlainTextEdit>(f, "Memo1")->toPlainText().toStdString();
        // Lines are counted by the breaks between them, so twelve lines have eleven breaks and the
        // 1 stands for the last line.
        EXPECT_EQ(12, std::count(text.begin(), text.end(), '\n') + 1);
        EXPECT_NE(std::string::npos, text.find("   MG  L= 0.9E"));
        EXPECT_NE(std::string::npos, text.find("   Lower  = 0.25E"));
        Click(f, "Ok");
      },
      "TAboutIMS");
  ShowAboutIMS();
}

} // namespace
