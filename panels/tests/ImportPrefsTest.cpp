/*
 * Drives the import settings dialogs as a user would and checks what each one leaves in the
 * preference record, in the settings the readers work from and in the two batch flags. A test
 * queues its answers before it runs a dialog, because the run comes back only once a queued
 * function has clicked a closing button; checks on stored values therefore follow the run. The
 * batch flags outlive a dialog, so where a test runs the HP-GL dialog again after OK or Cancel
 * they are cleared in between. Byte copies of the whole record show that Cancel stores nothing,
 * and a count of pending answers shows that the expected windows really came up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/PrefImport.h"
#include "core/PrefRecord.h"
#include "core/Units.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportEastman.h"
#include "panels/import/ImportHPGL.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportPrefsForms.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/ImportVerarov.h"
#include "panels/import/Separate.h"
#include "panels/tests/ImportTestUtil.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"

namespace {

// Returns a copy of the whole preference record, so that a later store into PrefRec cannot change
// it and two copies can be compared byte for byte.
std::vector<uint8_t> Record() {
  return std::vector<uint8_t>(PrefRec, PrefRec + PrefRecSize);
}

// Enters text as a user would. The order matters: setText clears the field's modified mark, so the
// mark is set after it; otherwise the entry would look untouched to code that asks isModified.
void Type(QLineEdit* edit, const std::string& text) {
  edit->setFocus();
  edit->setText(platform::ToQString(text));
  edit->setModified(true);
}

// Asks whether the widget would be seen if the form were on screen, so the result depends on the
// show and hide state inside the dialog and not on the form itself.
bool Shows(const QWidget* w, const platform::Form& f) {
  return w->isVisibleTo(&f);
}

// Keeps the HP-GL globals of the program apart from what a test does to them. The settings, the
// dialog routine and the list routine are saved before each test and put back after it, and the
// batch flags start and end cleared.
class ImportPrefsTest : public TextImportTest {
protected:
  void SetUp() override {
    TextImportTest::SetUp();
    savedSettings_ = HPSettings;
    savedDialog_ = HPPrefDialog;
    savedPick_ = PickFromList;
    ImportOkToAll = ImportCancelToAll = false;
  }
  // Puts the globals back before the base class tears down its own part, the reverse of the order
  // in SetUp.
  void TearDown() override {
    ImportOkToAll = ImportCancelToAll = false;
    PickFromList = savedPick_;
    HPPrefDialog = savedDialog_;
    HPSettings = savedSettings_;
    TextImportTest::TearDown();
  }
  static std::string Write(const std::string& name, const std::string& text) {
    return WriteInput(name, text);
  }
  // Answers the next HP-GL dialog with `act`.
  void OnHPDialog(std::function<void(THPPrefDialog&)> act) {
    // The cast is unchecked, so the class name passed along must be that of the form cast to. The
    // function is copied into the answer, since it runs only when the dialog opens, after this
    // call has returned.
    uitest::Answer([act](platform::Form& f) { act(static_cast<THPPrefDialog&>(f)); },
                   "THPPrefDialog");
  }

  HPImportSettings savedSettings_;
  HPPrefDialogRoutine savedDialog_ = nullptr;
  PickListRoutine savedPick_ = nullptr;
};

// Every flavour, version and the two check boxes, changed while the dialog is open.
TEST_F(ImportPrefsTest, HPDialogVisibilityFollowsTheTable) {
  OnHPDialog([](THPPrefDialog& d) {
    // Runs through 7 flavours, 2 versions and 4 states of the two boxes, 56 combinations in one
    // open dialog, so each state is reached by a change from the one before and a widget left over
    // from it would be noticed.
    for (int flavour = 0; flavour <= 6; ++flavour)
      for (int version = 1; version <= 2; ++version)
        for (int cut = 0; cut <= 1; ++cut)
          for (int sep = 0; sep <= 1; ++sep) {
            SCOPED_TRACE(testing::Message()
                         << flavour << " v" << version << " cut " << cut << " separate " << sep);
            d.hplist->setCurrentIndex(flavour);
            (version == 1 ? d.version1 : d.version2)->setChecked(true);
            d.cutPenID->setChecked(cut);
            d.separate->setChecked(sep);
            // Most of the table hangs on flavour 6. For example flavour 6, version 2, cut 0 and
            // separate 1 shows the gap and clip seam fields but hides the pen field, its swatch
            // and the colour search; with version 1 the clip seam goes too.
            const bool extended = flavour == 6;
            EXPECT_EQ(Shows(d.oneColour, d), flavour == 0);
            for (QWidget* w : std::initializer_list<QWidget*>{
                     d.cutPenID, d.separate, d.PanelEqualFileName, d.HelpButton,
                     d.RadioGroupVersion, d.cutLineFrame, d.separationFrame})
              EXPECT_EQ(Shows(w, d), extended);
            for (QWidget* w : std::initializer_list<QWidget*>{d.EditCutPen, d.cutPenLabel, d.swatch,
                                                              d.lookColors})
              EXPECT_EQ(Shows(w, d), extended && cut);
            for (QWidget* w :
                 std::initializer_list<QWidget*>{d.maxGapEdit, d.maxGapLabel, d.MultiColorClosed})
              EXPECT_EQ(Shows(w, d), extended && sep);
            EXPECT_EQ(Shows(d.clipSeamEdit, d), extended && sep && version == 2);
            EXPECT_EQ(Shows(d.clipSeamLabel, d), extended && sep && version == 2);
            EXPECT_EQ(Shows(d.EditCut, d), flavour == 5);
            EXPECT_EQ(Shows(d.cutLabel, d), flavour == 5);
            // These three stay hidden in every combination, as the dialog is run here with an
            // empty request.
            EXPECT_FALSE(Shows(d.ignoreFrame, d));
            EXPECT_FALSE(Shows(d.OktoAll, d));
            EXPECT_FALSE(Shows(d.CancelToAll, d));
          }
    d.Cancel->click();
  });
  // The run returns 2 when the dialog is cancelled or closed and 1 when it is confirmed.
  EXPECT_EQ(RunHPPrefDialog(ImportRequest{}), 2);
}

TEST_F(ImportPrefsTest, HPDialogShowsStoredValuesClipped) {
  // Three stored values beyond their lists, each brought back in its own way: flavour 9 shows the
  // first entry, units 7 the entry with index 3, and reader version 5 counts as version 2.
  hpFlavour.set(9);
  hpUnits.set(7);
  hpReaderVersion.set(5);
  hpCutPen.set(3);
  importMultiColourShapes.set(1);
  importSeparateShapes.set(1);
  OnHPDialog([](THPPrefDialog& d) {
    EXPECT_EQ(d.hplist->currentIndex(), 0);
    EXPECT_EQ(d.unitList->currentIndex(), 3);
    EXPECT_TRUE(Shows(d.EditHpScale, d));
    EXPECT_TRUE(d.version2->isChecked());
    EXPECT_TRUE(d.MultiColorClosed->isChecked());
    EXPECT_EQ(d.EditCutPen->text(), "3");
    EXPECT_EQ(d.swatch->palette().color(QPalette::Window), QColor(0, 128, 0));
    // units/mm shows its field and moves the focus there; other units hide it.
    d.unitList->setCurrentIndex(1);
    EXPECT_FALSE(Shows(d.EditHpScale, d));
    d.unitList->setCurrentIndex(3);
    EXPECT_TRUE(Shows(d.EditHpScale, d));
    // Pending events are run before the focus is read, so that a focus change still waiting in the
    // queue has taken effect.
    QApplication::processEvents();
    EXPECT_EQ(d.focusWidget(), d.EditHpScale);
    // The swatch follows what is typed.
    d.EditCutPen->setText("9");
    // Pen 9 has no colour of its own here, so the swatch falls back to the button colour of the
    // dialog; pens 3 and 5 give green and blue.
    EXPECT_EQ(d.swatch->palette().color(QPalette::Window), d.palette().color(QPalette::Button));
    d.EditCutPen->setText("5");
    EXPECT_EQ(d.swatch->palette().color(QPalette::Window), QColor(0, 0, 255));
    d.Cancel->click();
  });
  // Showing a set multi-colour box asks nothing: no message answer is queued.
  EXPECT_EQ(RunHPPrefDialog(ImportRequest{}), 2);
}

TEST_F(ImportPrefsTest, HPDialogCancelRestoresTheRecordByteForByte) {
  hpFlavour.set(HPStandard);
  // Copied after the flavour is set, so that the comparison covers only what the dialog itself
  // writes.
  const std::vector<uint8_t> before = Record();
  // A box stored at each click, typed numbers, another flavour: all undone by Cancel, by
  // Cancel after "look for colors", and by closing the window.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    // Each round ends with ImportCancelToAll set. Left as it was, it would let the check of that
    // flag in the next round pass without the dialog having set it.
    ImportOkToAll = ImportCancelToAll = false;
    OnHPDialog([way](THPPrefDialog& d) {
      d.oneColour->click();
      d.hplist->setCurrentIndex(HPExtended);
      d.separate->setChecked(true);
      d.ignoreFrame->click();
      Type(d.EditSeamWidth, "12");
      Type(d.maxGapEdit, "3");
      if (way == 1)
        d.lookColors->click();
      else if (way == 2)
        d.reject();
      else
        d.Cancel->click();
    });
    // The colour search finds no pen in a file holding only "IN;", so it reports that and the
    // dialog comes back with the flavour chosen before. This way therefore needs two more answers
    // than the others.
    if (way == 1) {
      uitest::AnswerMessage("Sorry, there are no colors");
      OnHPDialog([](THPPrefDialog& d) {
        EXPECT_EQ(d.hplist->currentIndex(), HPExtended);
        d.Cancel->click();
      });
    }
    std::string path = Write("EMPTY.IGL", "IN;");
    EXPECT_EQ(RunHPPrefDialog(ImportRequest{path, ".IGL", true}), 2);
    EXPECT_EQ(Record(), before);
    EXPECT_TRUE(ImportCancelToAll);
    // A message or a second dialog that never came up would leave its answer in the queue.
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
  }
}

TEST_F(ImportPrefsTest, HPDialogOkStoresEverySetting) {
  OnHPDialog([](THPPrefDialog& d) {
    d.hplist->setCurrentIndex(HPExtended);
    d.unitList->setCurrentIndex(HPUnitsPerMm);
    Type(d.EditHpScale, "40.5");
    d.useSavedScale->setChecked(true);
    Type(d.EditMaxSmooth, "25");
    Type(d.EditSeamWidth, "7");
    d.cutPenID->setChecked(true);
    Type(d.EditCutPen, "4");
    d.separate->setChecked(true);
    Type(d.maxGapEdit, "0.5");
    d.version1->setChecked(true);
    d.PanelEqualFileName->setChecked(true);
    d.Ok->click();
  });
  // Confirming returns 1 and sets ImportOkToAll, which lets the rest of a batch go on with the
  // same settings.
  EXPECT_EQ(RunHPPrefDialog(ImportRequest{}), 1);
  EXPECT_TRUE(ImportOkToAll);
  EXPECT_EQ(hpFlavour.get(), HPExtended);
  EXPECT_EQ(hpUnits.get(), HPUnitsPerMm);
  EXPECT_NEAR(hpUnitsPerMm.get(), 40.5, 1e-9);
  EXPECT_EQ(hpUseSavedUnits.get(), 1);
  EXPECT_NEAR(importSmoothAngle.get(), 25, 1e-9);
  EXPECT_NEAR(hpSeamWidth.get(), 7, 1e-9);
  EXPECT_EQ(importInternalCutLines.get(), 1);
  EXPECT_EQ(hpCutPen.get(), 4);
  EXPECT_EQ(importSeparateShapes.get(), 1);
  EXPECT_NEAR(importMaxGap.get(), 0.5, 1e-9);
  EXPECT_EQ(hpReaderVersion.get(), 1);
  EXPECT_EQ(importNameFromFile.get(), 1);
  EXPECT_EQ(hpOneColourPerPanel.get(), 0); // never with Extended
  EXPECT_EQ(hpIgnoreFrame.get(), 1);       // set by every confirmation
  // The reader works from what was confirmed.
  EXPECT_EQ(HPSettings.flavour, HPExtended);
  EXPECT_EQ(HPSettings.readerVersion, 1);
  EXPECT_EQ(HPSettings.cutPen, 4);
  EXPECT_NEAR(HPSettings.unitsPerMm, 40.5, 1e-9);
  EXPECT_TRUE(HPSettings.ignoreFrame);
  // "Other" reads its cut pen from its own field.
  ImportOkToAll = false;
  OnHPDialog([](THPPrefDialog& d) {
    d.hplist->setCurrentIndex(HPOther);
    d.oneColour->setChecked(true);
    Type(d.EditCut, "12");
    d.Ok->click();
  });
  EXPECT_EQ(RunHPPrefDialog(ImportRequest{}), 1);
  EXPECT_EQ(hpCutPen.get(), 12);
  // Ticked in the dialog but stored as 0: with this flavour, as with Extended, the one-colour
  // setting is not kept.
  EXPECT_EQ(hpOneColourPerPanel.get(), 0);
}

TEST_F(ImportPrefsTest, HPDialogRefusesAnEntryOutOfRange) {
  OnHPDialog([](THPPrefDialog& d) {
    // The message is answered from the queue while OK is being clicked, so its answer must be
    // there before the click. The refused 2000 leaves the dialog open with the focus on the faulty
    // field, and the second OK then stores 20.
    uitest::AnswerMessage("outside range");
    Type(d.EditSeamWidth, "2000");
    d.Ok->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.focusWidget(), d.EditSeamWidth);
    Type(d.EditSeamWidth, "20");
    d.Ok->click();
  });
  EXPECT_EQ(RunHPPrefDialog(ImportRequest{}), 1);
  EXPECT_NEAR(hpSeamWidth.get(), 20, 1e-9);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

TEST_F(ImportPrefsTest, MultiColourAsksWhenTickedByHand) {
  hpFlavour.set(HPExtended);
  importSeparateShapes.set(1);
  // No has to come before Yes. After No the stored value is still 0, so the second dialog opens
  // with the box clear and the click ticks it; after Yes it would open ticked and the click would
  // clear it.
  for (int answer : {platform::mrNo, platform::mrYes}) {
    OnHPDialog([answer](THPPrefDialog& d) {
      ASSERT_TRUE(Shows(d.MultiColorClosed, d));
      uitest::AnswerMessage("Are you sure you want to select this (see \"Help\" for problems)",
                            answer);
      // A real click is needed: setChecked does not emit the clicked signal, and a box set by the
      // program asks nothing.
      d.MultiColorClosed->click();
      EXPECT_EQ(d.MultiColorClosed->isChecked(), answer == platform::mrYes);
      d.Ok->click();
    });
    EXPECT_EQ(RunHPPrefDialog(ImportRequest{}), 1);
    EXPECT_EQ(importMultiColourShapes.get(), answer == platform::mrYes ? 1 : 0);
    ImportOkToAll = false;
  }
}

TEST_F(ImportPrefsTest, LookForColorsListsPensInOrderOfFirstUse) {
  // Pens 1, 2, 7, 1 and 2 are selected in turn; the repeats add nothing, so the list holds 1, 2
  // and 7.
  std::string path =
      Write("PENS.IGL", "IN;SP1;PU0,0;PD100,0;SP2;PD100,100;SP7;PD0,100;SP1;PD0,0;SP2;");
  hpFlavour.set(HPExtended);
  // The colour search button shows only with the extended flavour and the cut pen box ticked, so
  // both are stored before the dialog opens.
  importInternalCutLines.set(1);
  // Three windows come up one after the other and are answered in the order queued: the dialog,
  // the list of pens, and the dialog again with the picked pen in its field.
  OnHPDialog([](THPPrefDialog& d) { d.lookColors->click(); });
  // The pens in the list window, the third one picked.
  uitest::Answer([](platform::Form& f) {
    EXPECT_EQ(f.windowTitle(), "colors");
    auto* list = f.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "1");
    EXPECT_EQ(list->item(1)->text(), "2");
    EXPECT_EQ(list->item(2)->text(), "7");
    list->setCurrentRow(2);
    f.SetModalResult(platform::mrOk);
  });
  OnHPDialog([](THPPrefDialog& d) {
    EXPECT_EQ(d.EditCutPen->text(), "7");
    d.Ok->click();
  });
  EXPECT_EQ(RunHPPrefDialog(ImportRequest{path, ".IGL", false}), 1);
  EXPECT_EQ(hpCutPen.get(), 7);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
  // The scan leaves nothing behind.
  EXPECT_EQ(ImportCurves, nullptr);
}

// "OK" for the first file of a batch reads the rest with the same settings and no dialog;
// Cancel for one file marks the rest to be skipped; a single read asks again.
TEST_F(ImportPrefsTest, OkAndCancelCarryThroughABatch) {
  // Makes the reader ask through the real dialog, so that the flags are tested along the whole way
  // from dialog to panels.
  HPPrefDialog = RunHPPrefDialog;
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i)
    files.push_back(
        Write("BATCH" + std::to_string(i) + ".IGL", "IN;SP1;PU0,0;PD4000,0,4000,4000,0,0;"));
  // Reads one file as the program would. A single read clears both flags first, while a batch read
  // leaves them as the file before set them. The text file must be open before the reader runs and
  // is closed whatever the result.
  auto import = [](const std::string& path, bool batch) {
    if (!batch) ImportOkToAll = ImportCancelToAll = false;
    EXPECT_TRUE(ResetFileChecked(path, true));
    bool ok = ImportHPGL(ImportRequest{path, ".IGL", batch});
    CloseTxtFile();
    return ok;
  };
  OnHPDialog([](THPPrefDialog& d) {
    d.unitList->setCurrentIndex(HP1016PerInch);
    d.Ok->click();
  });
  for (const std::string& f : files)
    EXPECT_TRUE(import(f, true));
  // One window for three files: only the first asked, and the other two were read with its
  // settings. Each file holds one closed triangle, hence three panels.
  EXPECT_EQ(uitest::Shown().size(), 1u);
  int panels = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    ++panels;
  EXPECT_EQ(panels, 3);

  // ImportOkToAll is still set from the batch, but this single read clears it, so the dialog opens
  // again and its Cancel makes the import fail.
  OnHPDialog([](THPPrefDialog& d) { d.Cancel->click(); });
  EXPECT_FALSE(import(files[0], false));
  EXPECT_TRUE(ImportCancelToAll);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

TEST_F(ImportPrefsTest, SeparationDialogsStoreOnOkOnly) {
  // One row for each dialog built on TSeparateImportDialog: how to run it, the record fields it
  // stores to, and the unit entry to pick. An index of -1 means there is no unit setting to check.
  struct Case {
    const char* name;
    bool (*run)();
    prefs::ByteField separate;
    prefs::RealField maxGap;
    prefs::RealField clipSeam;
    prefs::ByteField units; // offset 0: none
    int unitIndex;
  } cases[] = {
      {"TEastmanDialog", RunEastmanDialog, eastmanSeparateShapes, eastmanMaxGap, eastmanClipSeam,
       eastmanUnits, 2},
      {"TVerarovDialog", RunVerarovDialog, verarovSeparateShapes, verarovMaxGap, verarovClipSeam,
       verarovUnits, 1},
      {"TASCIIDialog", RunASCIIDialog, asciiSeparateShapes, asciiMaxGap, asciiClipSeam,
       prefs::ByteField{0}, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Known values that differ from all those typed below, so that a store by Cancel or a missing
    // store by OK shows up. The record is copied only after they are set.
    k.separate.set(0);
    k.maxGap.set(0.5);
    k.clipSeam.set(-1);
    const std::vector<uint8_t> before = Record();
    uitest::Answer(
        [](platform::Form& f) {
          auto& d = static_cast<TSeparateImportDialog&>(f);
          // Nothing of the dialog is cut off at its edge, and the check box shows its text.
          for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(d.rect().contains(w->geometry()))
                << w->metaObject()->className() << " " << w->geometry().right() << " of "
                << d.width();
          EXPECT_GE(d.cseparate->width(), d.cseparate->sizeHint().width());
          EXPECT_FALSE(d.cseparate->isChecked());
          EXPECT_FALSE(Shows(d.EditMaxGap, d));
          EXPECT_FALSE(Shows(d.EditClipSeam, d));
          EXPECT_FALSE(Shows(d.clipSeamLabel, d));
          d.cseparate->click();
          EXPECT_TRUE(Shows(d.EditMaxGap, d));
          EXPECT_TRUE(Shows(d.clipSeamLabel, d));
          // The unit list is not there in every one of these dialogs, so the pointer is tested
          // before use.
          if (d.unitList) d.unitList->setCurrentIndex(1);
          Type(d.EditMaxGap, "4");
          d.Cancel->click();
        },
        k.name);
    EXPECT_FALSE(k.run());
    EXPECT_EQ(Record(), before);

    uitest::Answer(
        [&k](platform::Form& f) {
          auto& d = static_cast<TSeparateImportDialog&>(f);
          // The 4 typed before Cancel must not come back. Only the start of the text is compared,
          // so the number of decimals shown does not matter.
          EXPECT_EQ(platform::FromQString(d.EditMaxGap->text()).rfind("0.5", 0), 0u);
          // The cancelled run left the setting at 0, so this click ticks the box again and brings
          // up the gap and clip seam fields.
          d.cseparate->click();
          if (d.unitList) d.unitList->setCurrentIndex(k.unitIndex);
          // A gap beyond 10 mm is refused and keeps the dialog open.
          uitest::AnswerMessage("outside range");
          Type(d.EditMaxGap, "11");
          d.OK->click();
          EXPECT_TRUE(d.isVisible());
          Type(d.EditMaxGap, "2");
          Type(d.EditClipSeam, "-50");
          if (d.EditShiftNicks) Type(d.EditShiftNicks, "3");
          d.OK->click();
        },
        k.name);
    EXPECT_TRUE(k.run());
    EXPECT_EQ(k.separate.get(), 1);
    EXPECT_NEAR(k.maxGap.get(), 2, 1e-9);
    EXPECT_NEAR(k.clipSeam.get(), -50, 1e-9);
    if (k.unitIndex >= 0) {
      EXPECT_EQ(k.units.get(), k.unitIndex);
    }
  }
  // Only the Eastman setting is checked for the notch shift, after the loop, as it is not part of
  // the common rows.
  EXPECT_NEAR(eastmanShiftNotches.get(), 3, 1e-9);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
}

// The Eastman and Verarov readers ask through their dialogs and read with what OK stored.
TEST_F(ImportPrefsTest, EastmanAndVerarovReadersGetTheConfirmedSettings) {
  // Both settings start from their defaults, so that units still 0 after Cancel proves that the 2
  // in the record was not taken over.
  EastmanSettings = EastmanImportSettings{};
  VerarovSettings = VerarovImportSettings{};
  eastmanUnits.set(2);
  eastmanShiftNotches.set(-4);
  verarovUnits.set(1);
  verarovMaxGap.set(0.7);
  uitest::AnswerCancel();
  EXPECT_EQ(EastmanDialog(ImportRequest{}), platform::mrCancel);
  EXPECT_EQ(EastmanSettings.units, 0);
  uitest::Answer([](platform::Form& f) { static_cast<TEastmanDialog&>(f).OK->click(); },
                 "TEastmanDialog");
  EXPECT_EQ(EastmanDialog(ImportRequest{}), platform::mrOk);
  EXPECT_EQ(EastmanSettings.units, 2);
  EXPECT_NEAR(EastmanSettings.shiftNotches, -4, 1e-9);
  uitest::Answer([](platform::Form& f) { static_cast<TVerarovDialog&>(f).OK->click(); },
                 "TVerarovDialog");
  EXPECT_EQ(VerarovDialog(ImportRequest{}), platform::mrOk);
  EXPECT_EQ(VerarovSettings.units, 1);
  EXPECT_NEAR(VerarovSettings.maxGap, 0.7, 1e-9);
  // The fixture saves only the HP-GL settings, so these two are put back to their defaults here
  // for the tests that follow.
  EastmanSettings = EastmanImportSettings{};
  VerarovSettings = VerarovImportSettings{};
}

TEST_F(ImportPrefsTest, ReadingWindowCounts) {
  HPReadingDisplay(HPReadingStep::Show, "");
  // The reference is used again after the Close step, which hides the window but does not destroy
  // it.
  Thpdisplay& w = hpdisplay();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), "reading HP file");
  EXPECT_EQ(w.points->text(), "0");
  EXPECT_EQ(w.curves->text(), "0");
  HPReadingDisplay(HPReadingStep::Points, "120");
  EXPECT_EQ(w.points->text(), "120");
  HPReadingDisplay(HPReadingStep::Close, "");
  EXPECT_FALSE(w.isVisible());
}

TEST_F(ImportPrefsTest, HelpPagesStartOneLineDownThenAtTheTop) {
  std::vector<PrintedLine> l = HelpPrintLayout(5, -8, 35);
  ASSERT_EQ(l.size(), 5u);
  const int expected[5][2] = {{0, 10}, {0, 20}, {1, 0}, {1, 10}, {1, 20}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(l[i].page, expected[i][0]) << i;
    EXPECT_EQ(l[i].y, expected[i][1]) << i;
  }
}

// The help window opens from the dialog and prints its text, here to a PDF file.
TEST_F(ImportPrefsTest, HelpWindowPrintsToPdf) {
  // The print dialog takes a relative file name as one in the home folder.
  const std::string pdf =
      std::filesystem::absolute(uitest::TestOutputDir() + "/hphelp.pdf").string();
  // A file from an earlier run would satisfy the checks below even if nothing were printed.
  std::filesystem::remove(pdf);
  QPrinter& printer = HelpPrintDialog().printer;
  // The printer belongs to the shared print dialog, so format and file name are set before that
  // dialog is confirmed, and the pages go to the file and not to a device.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(platform::ToQString(pdf));
  hpFlavour.set(HPExtended);
  OnHPDialog([](THPPrefDialog& d) {
    ASSERT_TRUE(Shows(d.HelpButton, d));
    d.HelpButton->click();
    d.Cancel->click();
  });
  uitest::Answer(
      [](platform::Form& f) {
        auto& help = static_cast<ThpHelpDia&>(f);
        EXPECT_TRUE(help.Memo1->isReadOnly());
        EXPECT_TRUE(help.Memo1->toPlainText().contains("\"SEPARATE CLOSED SHAPES\" is ON :"));
        // Opens the print dialog, which the next queued answer confirms; the help window is closed
        // only after that.
        help.Print->click();
        help.OK->click();
      },
      "ThpHelpDia");
  uitest::Answer([](platform::Form& f) { static_cast<ThpPrintDia&>(f).OK->click(); },
                 "ThpPrintDia");
  EXPECT_EQ(RunHPPrefDialog(ImportRequest{}), 2);
  EXPECT_EQ(uitest::PendingAnswers(), 0u);

  std::ifstream in(pdf, std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  int pages = 0;
  // The line end is part of the search text, so that the page tree's "/Type /Pages" is not counted
  // as a page.
  for (size_t at = bytes.find("/Type /Page\n"); at != std::string::npos;
       at = bytes.find("/Type /Page\n", at + 1))
    ++pages;
  // The expected page count is worked out with the same printer, its own page height and a 12
  // pixel font measured on it, since both figures change with the resolution. Pages count from 0,
  // so the last line's page plus 1 is the total.
  const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  QFont font;
  font.setPixelSize(12);
  QFontMetrics metrics(font, &printer);
  std::vector<PrintedLine> layout =
      HelpPrintLayout(static_cast<int>(HPHelpLines().size()), metrics.height(), pageHeight);
  EXPECT_EQ(pages, layout.back().page + 1);
}

TEST_F(ImportPrefsTest, ArrowKeysMoveBetweenTheNumberFields) {
  hpFlavour.set(HPExtended);
  importSeparateShapes.set(1);
  OnHPDialog([](THPPrefDialog& d) {
    d.EditMaxSmooth->setFocus();
    QApplication::processEvents();
    // The key goes to the dialog and not to the field. Events are run before and after each key,
    // so that the move starts from a settled focus and is complete when it is checked.
    uitest::PressKey(&d, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(d.focusWidget(), d.EditSeamWidth);
    uitest::PressKey(&d, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(d.focusWidget(), d.EditMaxSmooth);
    d.Cancel->click();
  });
  EXPECT_EQ(RunHPPrefDialog(ImportRequest{}), 2);
}

} // namespace
