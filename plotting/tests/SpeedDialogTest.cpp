#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "platform/testing/ModalDriver.h"
#include "plotting/SpeedDialog.h"

using platform::Form;

namespace {

class SpeedDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::path(uitest::TestOutputDir()) / (std::string("Speed.") + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DefaultPrefs();
    DefaultFabric();
    SetDataFolderForTest(dir.string(), dir.string());
    LengthUnit.set(0);
    Decimals.set(1);
    PercentDisplay.set(0);
    TableLength.set(20000);
    TableWidth.set(3000);
    MachineType.set(13);
    FabricFileName.set((dir / "CANVAS.PST").string());
    FrameFactor.set(0.5);
    Fabric1147.set(15);
    PlotSectionLength.set(800);
    CutSectionLength.set(300);
    ASSERT_TRUE(ReadWriteFabricFile(false));
    SetDebugOn(false);
  }
  void TearDown() override {
    SetDataFolderForTest("", "");
    SetDebugOn(false);
  }
  std::string FileBytes(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::filesystem::path dir;
};

template <class T> T* Child(Form& f, const char* name) {
  T* w = f.findChild<T*>(name);
  EXPECT_NE(nullptr, w) << name;
  return w;
}
void Type(Form& f, const char* name, const char* text) {
  QLineEdit* e = Child<QLineEdit>(f, name);
  e->setText(text);
  e->setModified(true);
}
void Click(Form& f, const char* name) {
  Child<QAbstractButton>(f, name)->click();
}
std::string Text(Form& f, const char* name) {
  return Child<QLineEdit>(f, name)->text().toStdString();
}

TEST_F(SpeedDialogTest, SpeedLimitsByMachineType) {
  struct Case {
    int type;
    bool debug;
    uint16_t maximum;
  } cases[] = {{6, false, 2000},  {10, false, 2000}, {13, false, 1200}, {11, false, 800},
               {12, true, 1000},  {19, false, 800},  {22, true, 1000},  {17, false, 1200},
               {17, true, 2000},  {23, false, 2000}, {16, true, 1200}};
  for (const Case& c : cases) {
    MachineType.set(c.type);
    SetDebugOn(c.debug);
    uint16_t lo = 0, hi = 0;
    GetSpeedLimits(lo, hi);
    EXPECT_EQ(lo, 10) << c.type;
    EXPECT_EQ(hi, c.maximum) << c.type << " " << c.debug;
  }
}

TEST_F(SpeedDialogTest, EntriesAreShownAndStoredInTheirOwnForms) {
  uitest::Answer([](Form& f) {
    EXPECT_EQ(Text(f, "CuspAngle"), "20\xC2\xB0"); // stored 15, with the degree sign
    EXPECT_EQ(Text(f, "frameLength"), "10000mm");
    Type(f, "frameLength", "100"); // 0.5 % of the table
    uitest::AnswerMessage("100 outside range");
    Click(f, "Save");
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Type(f, "frameLength", "5000");
    Type(f, "CuspAngle", "0");
    Click(f, "PartialCutting"); // off
    EXPECT_FALSE(Child<QLineEdit>(f, "PlotLength")->isVisible());
    Click(f, "accel3");
    Click(f, "Save"); // takes the entries over
    Click(f, "Save");
  });
  ASSERT_TRUE(RunSpeedDialog());
  EXPECT_NEAR(FrameFactor.get(), 0.25, 1e-9);
  EXPECT_NEAR(Fabric1147.get(), -5, 1e-9);
  EXPECT_EQ(PlotSectionLength.get(), 0);
  EXPECT_NEAR(CutSectionLength.get(), 300, 1e-9);
  EXPECT_EQ(AccelStep.get(), 1);
  EXPECT_EQ(AccelHalf.get(), 1);
  // What was saved is what the file now holds.
  std::string file = FileBytes("CANVAS.PST");
  ASSERT_EQ(file.size(), static_cast<size_t>(FabricRecSize));
  EXPECT_EQ(std::memcmp(file.data(), FabricRec, FabricRecSize), 0);
}

TEST_F(SpeedDialogTest, APlotterThatDoesNotCutHasNoCutterPage) {
  // Closed on the cutter page ...
  uitest::Answer([](Form& f) {
    auto* pages = Child<QTabWidget>(f, "PageControl");
    EXPECT_TRUE(pages->isTabVisible(2));
    pages->setCurrentIndex(2);
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpeedDialog());
  // ... it opens on the speeds for a plotter.
  MachineType.set(6);
  uitest::Answer([](Form& f) {
    auto* pages = Child<QTabWidget>(f, "PageControl");
    EXPECT_FALSE(pages->isTabVisible(2));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_FALSE(Child<QLineEdit>(f, "KnifeSpeed")->isVisible());
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpeedDialog());
}

TEST_F(SpeedDialogTest, CancelLeavesRecordsAndFilesAsTheyWere) {
  ASSERT_TRUE(ReadWritePrefsFile(false));
  std::vector<uint8_t> fabric(FabricRec, FabricRec + FabricRecSize);
  std::vector<uint8_t> prefs(PrefRec, PrefRec + PrefRecSize);
  std::string pst = FileBytes("CANVAS.PST");
  std::string qvr = FileBytes("UNTITLED.QVR");
  uitest::Answer([](Form& f) {
    Type(f, "MoveSpeed", "300");
    Type(f, "CuspAngle", "3");
    Click(f, "bounceDown");
    Click(f, "warnCutting");
    Child<QPlainTextEdit>(f, "Memo1")->setPlainText("stiff");
    Click(f, "Cancel");
  });
  EXPECT_FALSE(RunSpeedDialog());
  EXPECT_TRUE(std::vector<uint8_t>(FabricRec, FabricRec + FabricRecSize) == fabric);
  EXPECT_TRUE(std::vector<uint8_t>(PrefRec, PrefRec + PrefRecSize) == prefs);
  EXPECT_EQ(FileBytes("CANVAS.PST"), pst);
  EXPECT_EQ(FileBytes("UNTITLED.QVR"), qvr);
}

TEST_F(SpeedDialogTest, NestingPlotOptionsShowThePagesOfTheMachine) {
  struct Case {
    int type;
    uint8_t straight;
    std::vector<bool> pages;
    bool cutterFields;
  } cases[] = {{0, 1, {true, false, false, false, false}, false},
               {6, 1, {true, true, true, false, false}, false},
               {13, 0, {true, true, true, true, false}, true},
               {13, 1, {true, true, true, true, true}, true}};
  for (const Case& c : cases) {
    MachineType.set(c.type);
    StraightBlade.set(c.straight);
    uitest::Answer([&c](Form& f) {
      auto* pages = Child<QTabWidget>(f, "PageControl");
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages->isTabVisible(i), c.pages[i]) << c.type << " page " << i;
      EXPECT_EQ(Child<QCheckBox>(f, "PartialCutting")->isVisible(), c.cutterFields) << c.type;
      EXPECT_EQ(Child<QLineEdit>(f, "ZHome")->isVisible(), c.cutterFields) << c.type;
      EXPECT_EQ(f.windowTitle().toStdString(), "plot options : CANVAS.PST");
      Click(f, "Cancel");
    });
    EXPECT_FALSE(EditPlotOptions());
  }
}

TEST_F(SpeedDialogTest, NestingPlotOptionsCheckWhatTheyStore) {
  MachineType.set(12);
  std::vector<uint8_t> fabric(FabricRec, FabricRec + FabricRecSize);
  uitest::Answer([](Form& f) {
    Type(f, "RotarySpeed", "1500");
    uitest::AnswerMessage("1500 outside range");
    Click(f, "Save");
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Type(f, "RotarySpeed", "700");
    Type(f, "ZHome", "30");
    uitest::AnswerMessage("30");
    Click(f, "Save");
    Type(f, "ZHome", "1045");
    Child<QPlainTextEdit>(f, "Memo1")->setPlainText(QString(1300, 'c'));
    Click(f, "Save"); // reads the entries
    uitest::AnswerMessage("sorry there are 25 too many characters in comments");
    Click(f, "Save");
    EXPECT_EQ(f.ModalResult(), platform::mrNone);
    Click(f, "Cancel");
  });
  EXPECT_FALSE(EditPlotOptions());
  EXPECT_TRUE(std::vector<uint8_t>(FabricRec, FabricRec + FabricRecSize) == fabric);

  MachineType.set(13);
  uitest::Answer([](Form& f) {
    Click(f, "PartialCutting");
    Child<QPlainTextEdit>(f, "Memo1")->setPlainText(QString(1100, 'c'));
    Type(f, "ZHome", "1045");
    Click(f, "Save");
    Click(f, "Save");
  });
  ASSERT_TRUE(EditPlotOptions());
  EXPECT_EQ(PlotSectionLength.get(), 0);
  EXPECT_NEAR(ZHomeAngle.get(), 45, 1e-9);
  EXPECT_EQ(FabricComment5.get().size(), 80u);
  EXPECT_EQ(FileBytes("CANVAS.PST").size(), static_cast<size_t>(FabricRecSize));
}

} // namespace
