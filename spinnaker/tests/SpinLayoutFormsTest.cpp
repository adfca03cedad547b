#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutFile.h"
#include "layout/PanelEnds.h"
#include "layout/PanelOffsets.h"
#include "layout/tests/ScriptedDialogs.h"
#include "platform/testing/ModalDriver.h"
#include "sail/ProgramVariants.h"
#include "sail/tests/SailDialogTestUtil.h"
#include "sail/tests/SailTestUtil.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinLayoutForms.h"
#include "spinnaker/SpinLayoutOptions.h"
#include "spinnaker/SpinLayouts.h"
#include "spinnaker/tests/CorvellSet.h"
#include "spinnaker/tests/SpinDialogTestUtil.h"
#include "spinnaker/tests/SpinScriptedDialogs.h"
#include "testing/FormControls.h"

using platform::Form;
using platform::mrNone;
using platform::mrOk;
using spintest::EditText;
using spintest::Shown;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

namespace {

class SpinLayoutForms : public ::testing::Test {
protected:
  void SetUp() override {
    sailtest::ShowMillimetres(0);
    old_ = InstallSpinLayoutDialogs(&::SpinLayoutForms());
  }
  void TearDown() override {
    InstallSpinLayoutDialogs(old_);
    LayoutCodePref.set(savedCode_);
  }

  spintest::CorvellSet corvell;

private:
  SpinLayoutDialogs* old_ = nullptr;
  int savedCode_ = LayoutCodePref.get();
};

std::string LabelText(Form& f, const char* name) {
  return Child<QLabel>(f, name)->text().toStdString();
}

// The chooser opens with the last code's button down; a double click on another closes it
// with that one.
TEST_F(SpinLayoutForms, TheLayoutChooser) {
  LayoutCodePref.set(15);
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Layout", f.windowTitle().toStdString());
        EXPECT_TRUE(Child<QToolButton>(f, "SpeedButton7")->isChecked());
        EXPECT_TRUE(Shown(f, "SpeedButton10"));
        EXPECT_EQ("cross-cut", Child<QToolButton>(f, "SpeedButton1")->toolTip().toStdString());
        EXPECT_EQ("tri-radial", Child<QToolButton>(f, "SpeedButton4")->toolTip().toStdString());
        QToolButton* b = Child<QToolButton>(f, "SpeedButton4");
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &click);
        EXPECT_EQ(mrOk, f.ModalResult());
      },
      "TPanelSelDia");
  uint8_t code = 0;
  EXPECT_TRUE(SelectSpinLayout(code));
  EXPECT_EQ(5, code);
  EXPECT_EQ(5, LayoutCodePref.get());
}

// The interface's position in percent of the luff: 10 % to 90 % for interface 1; a value out
// of range is refused with the range message and the field keeps the last value.
TEST_F(SpinLayoutForms, TheHorizontalInterfaceKeepsItsRange) {
  PercentDisplay.set(1);
  struct Case {
    const char* refused;
    const char* accepted;
    double position;
  } cases[] = {{"9", "10", 0.1}, {"91", "90", 0.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    uitest::Answer(
        [&](Form& f) {
          EXPECT_EQ("horizontal", f.windowTitle().toStdString());
          Type(f, "EditLuff", c.refused);
          Click(f, "Ok");
          EXPECT_EQ(mrNone, f.ModalResult());
          Type(f, "EditLuff", c.accepted);
          Click(f, "Ok");
          Click(f, "Ok");
          EXPECT_EQ(mrOk, f.ModalResult());
        },
        "TSInterHDia");
    uitest::AnswerMessage("outside range", mrOk);
    SinterHValues v{0.5, 20};
    bool changed = false;
    EXPECT_TRUE(CurrentSpinLayoutDialogs()->InterH(v, 0.1, changed));
    EXPECT_NEAR(c.position, v.luffPosition, 1e-9);
    EXPECT_TRUE(changed);
  }
}

// Five panels of ratio 100 % are all as wide: "first =" and "last =" show one width.
TEST_F(SpinLayoutForms, TheGradedDialogShowsItsFirstAndLastWidths) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Cross-cut", f.windowTitle().toStdString());
        EXPECT_EQ("first =", LabelText(f, "EdgeFirst"));
        EXPECT_EQ("last =", LabelText(f, "EdgeLast"));
        Type(f, "EditNumber", "5");
        Type(f, "EditRatio", "100");
        Click(f, "Ok");
        EXPECT_EQ("1000mm", LabelText(f, "FirstValue"));
        EXPECT_EQ(LabelText(f, "FirstValue"), LabelText(f, "LastValue"));
        Type(f, "EditRatio", "300");
        Click(f, "Ok");
        EXPECT_NE(LabelText(f, "FirstValue"), LabelText(f, "LastValue"));
        Type(f, "EditSeam", "1000");
        Click(f, "Ok");
        Click(f, "Ok");
        EXPECT_EQ(mrOk, f.ModalResult());
      },
      "TSCrossPDia");
  PanelGroupRec g;
  bool changed = false;
  EXPECT_TRUE(CurrentSpinLayoutDialogs()->Graded(g, 5000, changed));
  EXPECT_EQ(5, g.number);
  EXPECT_DOUBLE_EQ(3, g.ratioA);
  EXPECT_EQ(1000, g.seamWidth);
  EXPECT_TRUE(changed);
}

TEST_F(SpinLayoutForms, TheFabricDialogTakesTheRollsWidths) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Cross-cut", f.windowTitle().toStdString());
        Type(f, "EditFabric", "6000");
        Click(f, "Ok");
        EXPECT_EQ(mrNone, f.ModalResult());
        Type(f, "EditFabric", "1200");
        Type(f, "EditSeam", "25");
        Click(f, "Ok");
        Click(f, "Ok");
      },
      "TsCrossDia");
  uitest::AnswerMessage("outside range", mrOk);
  PanelGroupRec g;
  bool changed = false;
  EXPECT_TRUE(CurrentSpinLayoutDialogs()->Fabric(g, changed));
  EXPECT_EQ(1200, g.fabricWidth);
  EXPECT_EQ(25, g.seamWidth);
}

// The turnovers of the spinnaker: its edge ("leech"), the centre seam ("butt") and the foot;
// no head row.
TEST_F(SpinLayoutForms, TheTurnoversRows) {
  uitest::Answer(
      [](Form& f) {
        EXPECT_EQ("Turnovers", f.windowTitle().toStdString());
        for (const char* row : {"leech", "luff", "foot"})
          EXPECT_TRUE(Shown(f, row)) << row;
        EXPECT_EQ("butt", Child<QLabel>(f, "luff")->text().toStdString());
        EXPECT_FALSE(Shown(f, "head"));
        EXPECT_FALSE(Shown(f, "headOut"));
        Type(f, "footOut", "35");
        Click(f, "OK");
        Click(f, "OK");
      },
      "TTurnoverD");
  EXPECT_TRUE(EditTurnovers());
  EXPECT_EQ(35, PanelLayout.turnovers.footOuter);
  EXPECT_EQ(1, PanelLayout.status.modified);
}

// Four boxes in the spinnaker's panel preferences, "Seams on both sides" without the sail
// program's words; the battens' box keeps its value unseen.
TEST_F(SpinLayoutForms, ThePanelPreferences) {
  BattenInternalMarks.set(1);
  uitest::Answer([](Form& f) {
    std::vector<std::string> shown;
    for (QCheckBox* b : f.findChildren<QCheckBox*>())
      if (b->isVisible()) shown.push_back(b->text().toStdString());
    EXPECT_EQ(
        (std::vector<std::string>{"Clip radial seams", "Remove inflexions", "Seams on both sides",
                                  "inner seams change with turnovers"}),
        shown);
    Child<QCheckBox>(f, "seamsBothSides")->setChecked(true);
    f.SetModalResult(mrOk);
  });
  EXPECT_TRUE(RunPanelPrefDia());
  EXPECT_EQ(1, SeamsOnBothSidesOption.get());
  EXPECT_EQ(1, BattenInternalMarks.get());
}

// The offsets preferences open 300 pixels high with the head offsets; a stored head number
// outside 5 to 9 shows as 5.
TEST_F(SpinLayoutForms, TheOffsetsPreferences) {
  Pref26.set(12);
  uitest::Answer([](Form& f) {
    EXPECT_EQ(300, f.height());
    EXPECT_TRUE(Shown(f, "Group2"));
    EXPECT_EQ("5", Child<QComboBox>(f, "NumHead")->currentText().toStdString());
    f.SetModalResult(mrOk);
  });
  EXPECT_TRUE(EditOffsetPrefs(true));
  EXPECT_EQ(5, Pref26.get());
}

// A radial head panel's offsets follow the head offsets' Y choice, every other panel the
// offsets' own: the inner stations from the chord, and the "Panel Offsets" window's first
// and last offsets shown as 0.
TEST_F(SpinLayoutForms, HeadPanelsTakeTheHeadOffsetsSettings) {
  spintest::ScriptedSpinDialogs spin;
  layouttest::ScriptedDialogs shared;
  sailtest::MessageLog log;
  Layout.settings[0].luffPosition = 0.3;
  BuildSpinLayout(3);
  Panel3D* head = FindPanel(KindRadialHead, 0, 0);
  Panel3D* clew = FindPanel(KindRadialClew, 5, 0);
  ASSERT_TRUE(head && clew);
  struct Case {
    int headY;     // 0..2
    int fromChord; // the offsets' third Y button
    bool headZero, clewZero;
  } cases[] = {{1, 0, true, false}, {0, 1, false, true}, {2, 1, false, true}, {1, 1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headY * 10 + c.fromChord);
    Pref29.set(static_cast<int16_t>(c.headY));
    OffsetsFromChord.set(static_cast<uint8_t>(c.fromChord));
    EXPECT_EQ(c.headZero, SpinOffsetEndsZero(head));
    EXPECT_EQ(c.clewZero, SpinOffsetEndsZero(clew));
    for (Panel3D* p : {head, clew}) {
      PanelOffsetTable spinTable, expected;
      SpinGetPanelOffsets(p, &spinTable, 5, 0);
      GetPanelOffsetsMeasured(p, &expected, 5, 0, p == head ? c.headZero : c.clewZero);
      ASSERT_EQ(expected.count, spinTable.count);
      for (int i = 0; i < expected.count; ++i)
        EXPECT_EQ(expected.stations[i].offset, spinTable.stations[i].offset);
    }
    const PanelOffsetLabels l = SpinPanelOffsetLabels(head);
    if (c.headZero) {
      EXPECT_EQ("0.0", l.top[0]);
      EXPECT_EQ(0u, l.top[4].find("0.0"));
    }
  }
}

// A graded group's seam may be as wide as its dialog lets it, 1,000 mm, and the layout file
// holding it opens again in this program.
TEST_F(SpinLayoutForms, AWideGradedSeamOpensAgain) {
  spintest::ScriptedSpinDialogs spin;
  layouttest::ScriptedDialogs shared;
  spin.graded = [](PanelGroupRec& g, double) {
    g.seamWidth = 800;
    g.number = 3;
    return true;
  };
  sailtest::MessageLog log;
  BuildSpinLayout(12);
  const std::string path =
      (std::filesystem::temp_directory_path() / "spin-graded-seam.SCN").string();
  ASSERT_TRUE(RewriteFileChecked(path, false));
  WriteConfig();
  CloseBinFile();
  auto read = [&] {
    if (!ResetFileChecked(path, false)) return false;
    const bool ok = ReadConfig();
    CloseBinFile();
    FileError = 0;
    return ok;
  };
  SetLayoutFileMaxGroupSeam(200);
  EXPECT_FALSE(read()) << "the shared dialogs' limit";
  InstallSpinLayoutForms();
  const bool reread = read();
  SetLayoutFileMaxGroupSeam(200);
  std::filesystem::remove(path);
  ASSERT_TRUE(reread);
  PanelGroupRec* g = nullptr;
  ASSERT_TRUE(FindPanelGroup(KindCrossCut, 1, 1, g));
  EXPECT_EQ(800, g->seamWidth);
}

} // namespace
