/*
 * Drives the hardware settings dialog as a user would and checks what it shows, refuses and
 * stores. Each test first queues scripted answers for the dialogs to come, in the order they
 * appear, and then calls ShowHardwareDialog, which runs those answers while it is open. After it
 * returns, the test looks at the global preferences, at the test's own data folder and, for the
 * CAN plotter, at a simulated board. The preferences are shared by the whole program, so the
 * fixture sets the ones the dialog works on before each test.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFont>
#include <QSize>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "machine/boards/UsbBoards.h"
#include "machine/link/ComPort.h"
#include "machine/link/PortScan.h"
#include "machine/setup/ComDialogForm.h"
#include "machine/setup/Hardware.h"
#include "machine/setup/HardwareForm.h"
#include "machine/tests/sim/Boards.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"
#include "testing/FixtureBytes.h"

namespace {

namespace fs = std::filesystem;
using platform::Form;
using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

// The port number of the simulated board. ComPortIndex counts from 0, so the tests store SimCom -
// 1, which is 14 for COM15.
constexpr int SimCom = 15;

// The dialog on a cutter of type 13 with two pens, in a data folder of the test's own and
// with the ports 1, 3 and 200 present.
struct HardwareDialog : ::testing::Test {
  // The enumerator that was in place before SetUp. TearDown must put it back, because the test's
  // own one refers to this fixture.
  PortEnumerator savedPorts;
  // Read anew at each enumeration, so a test can plug a port in while the dialog is open.
  std::vector<int> present{1, 3, 200};
  fs::path folder;

  void SetUp() override {
    uitest::ResetModalDriver();
    SetDebugOn(false);
    // One folder for each test name, so a preferences file saved by one test is not seen by
    // another.
    folder = fs::absolute(uitest::TestOutputDir()) /
             (std::string("hardware-") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier run would make PrefsFileWritten report a write that did not happen.
    fs::remove_all(folder);
    fs::create_directories(folder);
    SetDataFolderForTest(folder.string(), folder.string());
    savedPorts = SetPortEnumerator([this] { return present; });
    LengthUnit.set(0);
    Decimals.set(1);
    MachineType.set(13);
    // Index 2 is com3, one of the ports present.
    ComPortIndex.set(2);
    XScale.set(5.33);
    YScale.set(5.7);
    SkewAngle.set(0);
    XDiff.set(0);
    LMarkOption.set(0);
    PenCount.set(2);
    CurrentPen.set(1);
    // Pen 1 gets the offsets 10 and -5, pen 2 gets 20 and -10, so a mix-up of pens or of axes
    // shows.
    for (int i = 1; i <= 2; ++i) {
      PenName(i).set("pen " + std::to_string(i));
      PenXOffset(i).set(10.0 * i);
      PenYOffset(i).set(-5.0 * i);
    }
  }
  void TearDown() override {
    // An answer still pending means that a dialog or message the test expected did not appear.
    EXPECT_EQ(0u, uitest::PendingAnswers());
    CloseCommPort();
    SetPortEnumerator(savedPorts);
    SetDebugOn(false);
    SetDataFolderForTest("", "");
  }

  static void Type(QLineEdit* edit, const std::string& text) {
    edit->setText(platform::ToQString(text));
    // setText clears the modified flag of a QLineEdit, so the flag is set afterwards to make the
    // text count as typed by the user.
    edit->setModified(true);
  }
  // Answers the dialog with `act`, which is handed the form.
  static void Answer(std::function<void(THardwareDia&)> act) {
    // The class name ties the answer to this form, which is what makes the cast valid. The call
    // only queues `act`; it runs inside the later ShowHardwareDialog, so locals it captures by
    // reference must live until that returns.
    uitest::Answer([act](Form& f) { act(static_cast<THardwareDia&>(f)); }, "THardwareDia");
  }
  static void AnswerName(const std::string& name) {
    // Serves the name prompt that Add opens on top of the dialog, so it is queued after the
    // dialog's own answer.
    uitest::Answer(
        [name](Form& f) {
          auto& d = static_cast<TGetString&>(f);
          d.Edit1->setText(platform::ToQString(name));
          d.OK->click();
        },
        "TGetString");
  }
  bool PrefsFileWritten() const {
    // Any regular file counts, whatever its name, since SetUp leaves the folder empty.
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) return true;
    return false;
  }
};

using testsupport::CanLongWords;

} // namespace

TEST_F(HardwareDialog, ControlsShownAndHiddenByMachineType) {
  // `type` is both the type number and the row in the Machine list. The two rows of type 17 differ
  // only in the diagnostics switch, which brings up the QuintarUSB box.
  struct Case {
    int type;
    bool diagnostics;
    bool knifeUp, cutter, comPort, quintarUSB, pneumatic, homeAndX, fabricToRail;
  } cases[] = {
      {24, false, true, true, true, false, false, false, true},  // "Cut2"
      {17, false, false, true, true, false, false, true, false}, // "Quintar Cutter mkIII"
      {17, true, false, true, true, true, false, true, false},
      {19, true, false, false, true, false, true, false, true},   // "Plexo Plotter"
      {22, false, false, false, true, false, false, false, true}, // "PlexoCan Plotter"
      {23, false, false, false, true, false, false, false, true}, // "Plot2"
      {13, false, true, true, true, false, false, true, false},   // "Quintar Cutter mkI"
      {8, false, true, true, false, false, false, true, false},   // "Verarov Cutter"
      {2, true, false, false, false, false, false, true, false},  // "Tandrel HP Plotter"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetDebugOn(c.diagnostics);
    Answer([&c](THardwareDia& d) {
      // The dialog opens on type 13 in each case, so choosing another row checks that the controls
      // follow a change made while it is open. For type 13 itself the row does not change and the
      // state at opening is checked.
      d.Machine->setCurrentIndex(c.type);
      // isHidden tells whether the control itself was hidden; isVisible would also depend on its
      // parents being on the screen.
      EXPECT_EQ(c.knifeUp, !d.knifeUp->isHidden());
      for (QWidget* w :
           std::initializer_list<QWidget*>{d.PenGroup, d.EditZOffset, d.ZOffsetLabel,
                                           d.EditSideOffset, d.SideOffsetLabel, d.straightBlade})
        EXPECT_EQ(c.cutter, !w->isHidden()) << platform::FromQString(w->objectName());
      EXPECT_EQ(c.comPort, !d.comport2->isHidden());
      EXPECT_EQ(c.comPort, !d.comLabel->isHidden());
      EXPECT_EQ(c.quintarUSB, !d.QuintarUSB->isHidden());
      EXPECT_EQ(c.pneumatic, !d.pneumatic->isHidden());
      EXPECT_EQ(c.homeAndX, !d.negHome->isHidden());
      EXPECT_EQ(c.homeAndX, !d.negX->isHidden());
      EXPECT_EQ(c.fabricToRail, !d.fabricToRail->isHidden());
      EXPECT_FALSE(d.Detect->isHidden());
      // The X scale stays locked until Change is clicked.
      EXPECT_FALSE(d.EditXScale->isEnabled());
      d.Cancel->click();
    });
    EXPECT_FALSE(ShowHardwareDialog());
    // The predicates were asked about the chosen type; the stored one is back and Cancel
    // stored nothing.
    EXPECT_EQ(13, MachineType.get());
    EXPECT_FALSE(PrefsFileWritten());
  }
}

// The controller boards' options are offered for the own boards only, the knife's for their
// cutters, and each head gearing for the boards it is made for.
TEST_F(HardwareDialog, ControllerOptionsShownForTheOwnBoards) {
  // Type 17 is the one row with the cutter gearing in place of the other gearing. Types 24 and 8
  // are cutters too, but not own boards, so they get none of these options.
  struct Case {
    int type;
    bool group, knife, gearing, cutterGearing;
  } cases[] = {
      {13, true, true, true, false},   {16, true, true, true, false},
      {17, true, true, false, true},   {20, true, true, true, false},
      {11, true, false, false, false}, {19, true, false, false, false},
      {22, true, false, false, false}, {24, false, false, false, false},
      {8, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Answer([&c](THardwareDia& d) {
      d.Machine->setCurrentIndex(c.type);
      EXPECT_EQ(c.group, !d.controllerOptions->isHidden());
      // A child's own hidden flag does not follow its group's, so these two are looked at only
      // when the group is shown.
      if (c.group) {
        EXPECT_FALSE(d.homingMode->isHidden());
        EXPECT_FALSE(d.askToContinue->isHidden());
      }
      for (QCheckBox* k : {d.separateDwell, d.noBladeRotation, d.keepKnifeDown})
        EXPECT_EQ(c.knife, !k->isHidden()) << platform::FromQString(k->objectName());
      EXPECT_EQ(c.gearing, !d.altGearing->isHidden());
      EXPECT_EQ(c.cutterGearing, !d.altCutterGearing->isHidden());
      d.Cancel->click();
    });
    EXPECT_FALSE(ShowHardwareDialog());
  }
}

// A preferences file from before the options holds 0 where they are kept: it opens with each
// at its default (only the question after a stop on). OK stores what the boxes say, in the
// file too.
TEST_F(HardwareDialog, ControllerOptionsOpenAtTheirDefaultsAndOkStoresThem) {
  const prefs::ByteField options[] = {SeparateKnifeDwell, NoBladeRotation, KnifeDownWhileTurning,
                                      HomingModeOption,   AltHeadGearing,  AltCutterHeadGearing,
                                      NoContinueQuestion};
  for (const auto& f : options)
    f.set(0);
  // False writes the file and true reads it. Setting the fields to 1 in between makes sure that
  // the zeros the dialog opens with came from the file.
  ASSERT_TRUE(ReadWritePrefsFile(false));
  for (const auto& f : options)
    f.set(1);
  ASSERT_TRUE(ReadWritePrefsFile(true));
  Answer([](THardwareDia& d) {
    for (QCheckBox* k : {d.separateDwell, d.noBladeRotation, d.keepKnifeDown, d.homingMode,
                         d.altGearing, d.altCutterGearing})
      EXPECT_FALSE(k->isChecked()) << platform::FromQString(k->objectName());
    // This box is the reverse of its field: NoContinueQuestion 0 shows as checked, and clicking it
    // off stores 1.
    EXPECT_TRUE(d.askToContinue->isChecked());
    // altCutterGearing is left alone, so its field must come back as 0 while the six others come
    // back as 1.
    for (QCheckBox* k : {d.separateDwell, d.noBladeRotation, d.keepKnifeDown, d.homingMode,
                         d.altGearing, d.askToContinue})
      k->click();
    d.Ok->click();
  });
  EXPECT_TRUE(ShowHardwareDialog());
  // 7 is neither of the values expected below, so a field that was not read back from the file
  // stands out.
  for (const auto& f : options)
    f.set(7);
  ASSERT_TRUE(ReadWritePrefsFile(true));
  EXPECT_EQ(1, SeparateKnifeDwell.get());
  EXPECT_EQ(1, NoBladeRotation.get());
  EXPECT_EQ(1, KnifeDownWhileTurning.get());
  EXPECT_EQ(1, HomingModeOption.get());
  EXPECT_EQ(1, AltHeadGearing.get());
  EXPECT_EQ(0, AltCutterHeadGearing.get());
  EXPECT_EQ(1, NoContinueQuestion.get());
  // The fields are global and SetUp does not set them, so they are cleared for the tests that
  // follow.
  for (const auto& f : options)
    f.set(0);
}

TEST_F(HardwareDialog, PenListHoldsOneToTwentyPens) {
  // One below the limit, so that the first Add succeeds and the second is refused.
  PenCount.set(19);
  for (int i = 3; i <= 19; ++i)
    PenName(i).set("pen " + std::to_string(i));
  // Ten characters more than a pen name keeps; the stored name is cut to 50.
  const std::string longName(60, 'n');
  Answer([](THardwareDia& d) {
    d.Add->click();
    ASSERT_EQ(20, d.PenList->count());
    // Rows count from 0, so the new pen 20 is row 19, and it is selected as soon as it is added.
    EXPECT_EQ(19, d.PenList->currentRow());
    EXPECT_EQ("0mm", platform::FromQString(d.EditOffsetX->text()));
    Type(d.EditOffsetX, "7");
    d.Add->click();
    EXPECT_EQ(20, d.PenList->count());
    // Two clicks, because an OK that finds a typed value takes it and leaves the dialog open.
    d.Ok->click();
    d.Ok->click();
  });
  AnswerName(longName);
  uitest::AnswerMessage("sorry, can not add any more pens", mrOk);
  EXPECT_TRUE(ShowHardwareDialog());
  EXPECT_EQ(20, PenCount.get());
  EXPECT_EQ(std::string(50, 'n'), PenName(20).get());
  EXPECT_DOUBLE_EQ(7, PenXOffset(20).get());
  EXPECT_DOUBLE_EQ(0, PenYOffset(20).get());
  EXPECT_EQ("pen 19", PenName(19).get());
  EXPECT_TRUE(PrefsFileWritten());

  // Removing: one pen is always kept; from three, the pens behind the removed one move down
  // and the first is selected.
  PenCount.set(3);
  PenName(3).set("pen 3");
  PenXOffset(3).set(30);
  CurrentPen.set(2);
  Answer([](THardwareDia& d) {
    EXPECT_EQ(1, d.PenList->currentRow());
    // Pen 2 is the selected one. Pen 3 takes its place with its name and its offset of 30, and the
    // offset shown becomes pen 1's 10mm.
    d.Remove->click();
    ASSERT_EQ(2, d.PenList->count());
    EXPECT_EQ(0, d.PenList->currentRow());
    EXPECT_EQ("10mm", platform::FromQString(d.EditOffsetX->text()));
    d.Ok->click();
  });
  EXPECT_TRUE(ShowHardwareDialog());
  EXPECT_EQ(2, PenCount.get());
  EXPECT_EQ("pen 3", PenName(2).get());
  EXPECT_DOUBLE_EQ(30, PenXOffset(2).get());

  PenCount.set(1);
  Answer([](THardwareDia& d) {
    // The refused removal leaves no typed value behind, so a single OK closes the dialog.
    d.Remove->click();
    EXPECT_EQ(1, d.PenList->count());
    d.Ok->click();
  });
  uitest::AnswerMessage("can not remove all pens", mrOk);
  EXPECT_TRUE(ShowHardwareDialog());
  EXPECT_EQ(1, PenCount.get());
  EXPECT_EQ("pen 1", PenName(1).get());
}

TEST_F(HardwareDialog, FirstOkTakesTheTypedValueAndTheSecondCloses) {
  Answer([](THardwareDia& d) {
    d.Change->click();
    ASSERT_TRUE(d.EditXScale->isEnabled());
    Type(d.EditXScale, "7.1234564");
    d.Ok->click();
    // mrNone means that the dialog is still open.
    EXPECT_EQ(mrNone, d.ModalResult());
    EXPECT_EQ("7.123456", platform::FromQString(d.EditXScale->text()));
    d.Ok->click();
    EXPECT_EQ(mrOk, d.ModalResult());
  });
  EXPECT_TRUE(ShowHardwareDialog());
  // Only the display is rounded to six decimals. The typed 7.1234564 differs from the shown
  // 7.123456 by 4e-7, far more than the 1e-9 allowed here, so storing the shown text would fail.
  EXPECT_NEAR(7.1234564, XScale.get(), 1e-9);
  EXPECT_TRUE(PrefsFileWritten());
  // The display decimals were only borrowed.
  EXPECT_EQ(1, Decimals.get());
}

TEST_F(HardwareDialog, EntriesOutOfRangeAreRefused) {
  // `edit` is a pointer to a member, so the table can name a control before any form exists. 0.05
  // and -201 fall below their lower limits; the other three are too large.
  struct Case {
    QLineEdit* THardwareDia::*edit;
    const char* text;
    const char* message;
  } cases[] = {
      {&THardwareDia::EditOffsetX, "150", "150 outside range -100"},
      {&THardwareDia::EditXScale, "0.05", "0.05 outside range 0.1"},
      {&THardwareDia::EditSkew, "6", "6 outside range -5"},
      {&THardwareDia::EditZOffset, "1001", "1001 outside range -1000"},
      {&THardwareDia::EditSideOffset, "-201", "-201 outside range -200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Answer([&c](THardwareDia& d) {
      d.Change->click();
      Type(d.*c.edit, c.text);
      d.Ok->click();
      // A refused value keeps the dialog open after OK, so Cancel has to end it.
      EXPECT_EQ(mrNone, d.ModalResult());
      d.Cancel->click();
    });
    uitest::AnswerMessage(c.message, mrOk);
    EXPECT_FALSE(ShowHardwareDialog());
  }
  // These are still the values of SetUp.
  EXPECT_NEAR(5.33, XScale.get(), 1e-9);
  EXPECT_DOUBLE_EQ(10, PenXOffset(1).get());
}

// The list offers com1 to com160 whether a port is plugged in or not, the ones present now
// marked; a stored index outside the list shows as com1 and OK then stores 0.
TEST_F(HardwareDialog, PortListOffersEveryPortOfTheTable) {
  // Indexes count from 0: 159 is com160, the last entry, while 160 and 199 lie past the end. 199
  // would be port 200, which is present here but not offered.
  struct Case {
    int32_t stored;
    std::string shown;
    int choose; // list position chosen, -1: left as shown
    int32_t kept;
  } cases[] = {
      {199, "com1", -1, 0},  {160, "com1", -1, 0}, {159, "com160", -1, 159},
      {40, "com41", -1, 40}, {0, "com1", 1, 1},    {2, "com3", 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ComPortIndex.set(c.stored);
    Answer([&c](THardwareDia& d) {
      ASSERT_EQ(160, d.comport2->count());
      for (int i = 0; i < d.comport2->count(); ++i)
        EXPECT_EQ("com" + std::to_string(i + 1), platform::FromQString(d.comport2->itemText(i)));
      // A present port is marked by a bold font in the item's font role. Rows 0 and 2 are com1 and
      // com3; the present port 200 has no row to mark.
      auto bold = [&d](int i) {
        return d.comport2->itemData(i, Qt::FontRole).value<QFont>().bold();
      };
      EXPECT_TRUE(bold(0));
      EXPECT_FALSE(bold(1));
      EXPECT_TRUE(bold(2));
      EXPECT_FALSE(bold(40));
      EXPECT_EQ(c.shown, platform::FromQString(d.comport2->currentText()));
      if (c.choose >= 0) d.comport2->setCurrentIndex(c.choose);
      d.Ok->click();
    });
    EXPECT_TRUE(ShowHardwareDialog());
    EXPECT_EQ(c.kept, ComPortIndex.get());
  }
}

// The dialog keeps one size whatever the machine type shows or hides, from one opening to
// the next and while the type is changed in it.
TEST_F(HardwareDialog, KeepsOneSizeForEveryMachineType) {
  // Empty until the first opening fills it; the later openings are held against that one size.
  QSize first;
  for (uint8_t type : {uint8_t(13), uint8_t(0), uint8_t(24), uint8_t(17), uint8_t(19)}) {
    SCOPED_TRACE(int(type));
    MachineType.set(type);
    Answer([&first](THardwareDia& d) {
      if (first.isEmpty()) first = d.sizeHint();
      EXPECT_EQ(first, d.sizeHint());
      // Row 10 is none of the types opened with, so this is a real change of type in each round.
      d.Machine->setCurrentIndex(10);
      EXPECT_EQ(first, d.sizeHint());
      d.Cancel->click();
    });
    EXPECT_FALSE(ShowHardwareDialog());
  }
}

TEST_F(HardwareDialog, DetectOffersTheFoundPortAndOkStoresIt) {
  MachineType.set(17);
  Answer([this](THardwareDia& d) {
    // The dialog was opened with the ports 1, 3 and 200. The enumerator reads this list at each
    // call, so the detection meets port 8 as a new one.
    present = {1, 3, 8};
    d.Detect->click();
    EXPECT_EQ("com8", platform::FromQString(d.comport2->currentText()));
    // Only OK stores the port; the type of the Machine list was in force for the detection.
    EXPECT_EQ(2, ComPortIndex.get());
    EXPECT_EQ(17, MachineType.get());
    d.Ok->click();
  });
  // Queued second, because this dialog opens from the Detect click inside the first.
  uitest::Answer(
      [](Form& f) {
        auto& c = static_cast<TComDia&>(f);
        EXPECT_FALSE(c.Auto->isHidden());
        // Row 2 of the ports 1, 3 and 8 is com8, which OK later stores as index 7.
        c.comport->setCurrentIndex(2);
        c.Ok->click();
      },
      "TComDia");
  EXPECT_TRUE(ShowHardwareDialog());
  EXPECT_EQ(7, ComPortIndex.get());
}

// The CAN plotter keeps its calibration in the board: the dialog shows what the board holds
// and writes it back only when it really changed.
TEST_F(HardwareDialog, CanBoardIsWrittenOnlyWhenItsCalibrationChanged) {
  // This is asked before the dialog opens. With No the type falls back to 0, and Cancel does not
  // bring 22 back.
  uitest::AnswerMessage("Plexo Can?", platform::mrNo);
  Answer([](THardwareDia& d) {
    EXPECT_EQ("No Plotter", platform::FromQString(d.Machine->currentText()));
    d.Cancel->click();
  });
  MachineType.set(22);
  EXPECT_FALSE(ShowHardwareDialog());
  EXPECT_EQ(0, MachineType.get());

  // The board holds 8.25. A difference of 0.000001 counts as no change, and an edit of the left
  // mark alone causes no write either; a difference of 0.01 is written.
  struct Case {
    QLineEdit* THardwareDia::*edit;
    const char* text;
    bool written;
  } cases[] = {
      {&THardwareDia::EditYScale, "8.250001", false},
      {&THardwareDia::EditLMark, "12", false},
      {&THardwareDia::EditYScale, "8.260000", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The cases share one run of SetUp, so the dialogs and answers recorded for the case before
    // are cleared here.
    uitest::ResetModalDriver();
    MachineType.set(22);
    ComPortIndex.set(SimCom - 1);
    LMarkOption.set(1);
    sim::AdapterSim board(SimCom);
    board.plexoCanBoard = true;
    // A number takes three words in the board: the X scale goes into words 0 to 2 and the Y scale
    // into words 3 to 5.
    std::vector<uint16_t> x = CanLongWords(7.5), y = CanLongWords(8.25);
    std::copy(x.begin(), x.end(), board.calibration.begin());
    std::copy(y.begin(), y.end(), board.calibration.begin() + 3);
    board.Start();
    // Declared after the board it refers to, so it is destroyed before the board is.
    sim::VirtualClock clock(board);
    uitest::AnswerMessage("Plexo Can?", platform::mrYes);
    Answer([&c, &board](THardwareDia& d) {
      EXPECT_EQ("7.5", platform::FromQString(d.EditXScale->text()));
      EXPECT_EQ("8.25", platform::FromQString(d.EditYScale->text()));
      // The board's session of the opening is over; it answers again for the write.
      board.Stop();
      board.Start();
      d.Change->click();
      Type(d.*c.edit, c.text);
      d.Ok->click();
      d.Ok->click();
    });
    EXPECT_TRUE(ShowHardwareDialog());
    board.Stop();
    EXPECT_EQ(0, board.Errors());
    // The 5.33 of SetUp has been replaced by the value read from the board, even when nothing is
    // written back.
    EXPECT_DOUBLE_EQ(7.5, XScale.get());
    if (!c.written) {
      EXPECT_TRUE(board.written.empty());
      continue;
    }
    // In the 42 words written the Y scale stands at words 9 to 11, not at 3 to 5 as in the
    // calibration that was read.
    ASSERT_EQ(42u, board.written.size());
    EXPECT_NEAR(8.26, JoinCanLong(board.written[9], board.written[10], board.written[11]), 1e-9);
    EXPECT_TRUE(PrefsFileWritten());
  }
}

TEST_F(HardwareDialog, SilentCanBoardKeepsTheDialogClosed) {
  MachineType.set(22);
  ComPortIndex.set(SimCom - 1);
  sim::AdapterSim board(SimCom);
  // The board is started but gives no reply, so the calibration cannot be read although the
  // question is answered with Yes.
  board.faults.silent = true;
  board.Start();
  sim::VirtualClock clock(board);
  uitest::AnswerMessage("Plexo Can?", platform::mrYes);
  uitest::AnswerMessage("COM15 is not communicating", mrOk);
  EXPECT_FALSE(ShowHardwareDialog());
  board.Stop();
  // The link said why; the Hardware dialog itself never opened.
  for (const auto& shown : uitest::Shown())
    EXPECT_NE("THardwareDia", shown.className);
  // Unlike the answer No, a failed connection leaves the type as it was.
  EXPECT_EQ(22, MachineType.get());
}
