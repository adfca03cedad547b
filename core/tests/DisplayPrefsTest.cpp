/*
 * Drives the preferences dialog, the 3-D view settings window and the check report without a user,
 * then checks what reached the global records and the preferences file on disk. A test that opens
 * a modal form first queues one answer per expected form or message, because the call that opens
 * the form returns only after it has closed; the checks on the open form therefore sit inside the
 * answer. The view settings window is modeless instead, so its tests work on it directly and its
 * changes take effect with no OK. The tests share the process-wide records, dialog font and
 * windows, so the fixture sets a known start and undoes its changes, and the loops reset whatever
 * an earlier round may have altered.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/DisplayPrefs.h"
#include "core/DisplayPrefsForms.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "platform/testing/ModalDriver.h"

namespace fs = std::filesystem;
using platform::Form;
using platform::mrCancel;
using platform::mrNo;
using platform::mrOk;
using platform::mrYes;
using Bytes = std::vector<uint8_t>;

namespace {

// The records start from their defaults in a data folder of the test's own, with a home
// of its own (no option file: the fixed folder is wanted but does not exist); everything is
// put back afterwards.
class DisplayPrefsTest : public ::testing::Test {
protected:
  void SetUp() override {
    savedFont = DialogFont;
    // mkdtemp writes the final name over the X's in this buffer, so the string must be writable,
    // and dir may take its value only after the call.
    std::string pattern = (fs::temp_directory_path() / "displayprefs-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir = pattern;
    fs::create_directories(dir + "/home");
    SetDataFolderForTest(dir, dir + "/home");
    DefaultPrefs();
    SkewCorrection = 0;
    DialogFont = platform::FontSpec{};
  }
  // The view window outlives a single test, so it is hidden here rather than left open for the
  // next one. The folder is removed through the error_code overload, which reports a failure
  // instead of throwing out of the teardown.
  void TearDown() override {
    DialogFont = savedFont;
    SetDataFolderForTest("", "");
    SetApplicationHints(true);
    CuttingProgram = false;
    ModelViewRedraw = false;
    ViewLightAngles = DefaultLightAngles = LightAngles{};
    ViewPrefDia().hide();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A file that is missing gives an empty vector, not an error. Callers that compare the bytes
  // with PrefRec must check the size first, since std::equal over an empty range is true.
  Bytes PrefsFile() const {
    std::ifstream in(dir + "/UNTITLED.QVR", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Returns a copy of the live record, so a snapshot taken before a dialog stays as it was and can
  // be compared byte for byte afterwards.
  static Bytes Record() { return Bytes(PrefRec, PrefRec + PrefRecSize); }
  static Bytes Fabric() { return Bytes(FabricRec, FabricRec + FabricRecSize); }

  std::string dir;
  platform::FontSpec savedFont;
};

// The cast is to a reference, so if a different form turns up it throws std::bad_cast instead of
// handing the test a wrong object.
TColorPrefDia& Prefs(Form& f) {
  return dynamic_cast<TColorPrefDia&>(f);
}

// Answers the colour dialog with a colour (red in the low byte).
void AnswerColour(uint32_t colour, int customIndex = -1, uint32_t custom = 0) {
  // The values are captured by copy because the answer runs after this function has returned. For
  // 0x123456 the parts are red 0x56, green 0x34 and blue 0x12; blue is not masked, so the top byte
  // of the colour must be zero.
  uitest::Answer(
      [=](Form& f) {
        auto& d = dynamic_cast<TColorDialog&>(f);
        d.Dialog->setCurrentColor(QColor(colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16));
        // A negative index leaves the custom colours alone. Qt keeps them in one static table for
        // the whole application, so a slot set here stays set for later colour dialogs.
        if (customIndex >= 0)
          QColorDialog::setCustomColor(customIndex,
                                       QColor(custom & 0xFF, (custom >> 8) & 0xFF, custom >> 16));
        d.ClickButtonWithResult(mrOk);
      },
      "TColorDialog");
}

} // namespace

// ---------------------------------------------------------------------------------------
// The colour and window preferences dialog

TEST_F(DisplayPrefsTest, OkStoresTheChoicesAndWritesThePreferencesFile) {
  std::string label;
  uitest::Answer(
      [&](Form& f) {
        TColorPrefDia& d = Prefs(f);
        EXPECT_EQ("Preferences", d.windowTitle().toStdString());
        d.luff2Click();
        EXPECT_EQ(0x123456u, d.luff->Colour());
        d.UpDown1->setValue(176);
        label = d.Label1->text().toStdString();
        d.enableHints->setChecked(false);
        d.OK->click();
      },
      "TColorPrefDia");
  // This second answer is used up while the first is still running: luff2Click opens the colour
  // dialog and returns once it is closed, which is why the new colour can be checked on the very
  // next line.
  AnswerColour(0x123456);
  EXPECT_TRUE(RunColorPrefDialog("luff color", "leech color"));

  EXPECT_EQ(0x123456u, LuffColour.get());
  EXPECT_EQ(176, DegreeChar.get());
  EXPECT_EQ("degree symbol : \u00B0", label);
  EXPECT_EQ(0, ShowHints.get());
  EXPECT_FALSE(ApplicationHints());
  EXPECT_EQ("Calibri", DialogFontName.get());
  Bytes file = PrefsFile();
  ASSERT_EQ(static_cast<size_t>(PrefDefaultSize), file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), PrefRec));
}

// A preferences file that cannot be written brings the dialog back with the choices made,
// until they are saved or the dialog is cancelled; what OK stored stays in force.
TEST_F(DisplayPrefsTest, AFailedSaveBringsTheDialogBackUntilSavedOrCancelled) {
  const std::string file = dir + "/UNTITLED.QVR";
  // Both rounds start with 248 in the record and in the file. The first OK stores 176 in the
  // record but cannot write the file, so the dialog opens again, and the call returns true even if
  // that second dialog is cancelled.
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "saved");
    uitest::ResetModalDriver();
    DegreeChar.set(248);
    ASSERT_TRUE(ReadWritePrefsFile(false));
    chmod(file.c_str(), 0444);
    uitest::Answer([](Form& f) {
      Prefs(f).UpDown1->setValue(176);
      Prefs(f).OK->click();
    });
    uitest::AnswerMessage("The preferences could not be saved to \"" + file +
                              "\": the file or its folder is read-only.",
                          mrOk);
    uitest::Answer([&](Form& f) {
      EXPECT_EQ(176, Prefs(f).UpDown1->value());
      // The file becomes writable again before either button is clicked. OK can then save 176,
      // while Cancel leaves the old 248 in the file although nothing prevents writing, so file and
      // record differ in that round only.
      chmod(file.c_str(), 0644);
      (cancelled ? Prefs(f).Cancel : Prefs(f).OK)->click();
    });
    EXPECT_TRUE(RunColorPrefDialog("", ""));
    EXPECT_EQ(0u, uitest::PendingAnswers());
    EXPECT_EQ(176, DegreeChar.get());
    const Bytes saved = PrefsFile();
    ASSERT_EQ(static_cast<size_t>(PrefDefaultSize), saved.size());
    EXPECT_EQ(cancelled, !std::equal(saved.begin(), saved.end(), PrefRec));
  }
}

TEST_F(DisplayPrefsTest, CancelAfterDefaultSettingsLeavesEveryRecordByteIdentical) {
  // With diagnostics on, the default settings also cover the machine values, so Cancel has more to
  // leave untouched. The values set below differ from the defaults, otherwise an unwanted write of
  // a default would not show in the byte comparison.
  SetDebugOn(true);
  MachineType.set(2);
  WindowColour.set(0x101010);
  DialogFont = platform::FontSpec{"DejaVu Sans", 9, true, 0};
  const Bytes prefs = Record();
  const Bytes fabric = Fabric();
  uitest::Answer([&](Form& f) {
    TColorPrefDia& d = Prefs(f);
    EXPECT_TRUE(ApplicationHints());
    d.DefaultClick();
    // The dialog shows the defaults at once ...
    EXPECT_EQ(0xC0C0C0u, d.colour->Colour());
    EXPECT_EQ(0xFF0000u, d.luff->Colour());
    EXPECT_EQ(0x00FFFFu, d.leech->Colour());
    EXPECT_EQ(0xFFFFFFu, d.line->Colour());
    // The stored colour 0xFF0000 has red in its low byte, so it is pure blue, and the button's
    // palette must show QColor(0, 0, 255).
    EXPECT_EQ(QColor(0, 0, 255), d.luff->palette().color(QPalette::Window));
    EXPECT_EQ(248, d.UpDown1->value());
    EXPECT_TRUE(d.cquintar->isChecked() && d.cFullScreen->isChecked() &&
                d.scrollbars360->isChecked() && d.enableHints->isChecked());
    EXPECT_FALSE(d.enableCentreDialogs->isChecked());
    EXPECT_EQ("Calibri", d.font().family().toStdString());
    // ... and the records nothing until OK.
    EXPECT_EQ(prefs, Record());
    d.Cancel->click();
  });
  EXPECT_FALSE(RunColorPrefDialog("", ""));
  EXPECT_EQ(prefs, Record());
  EXPECT_EQ(fabric, Fabric());
  EXPECT_EQ("DejaVu Sans", DialogFont.name);
  EXPECT_TRUE(DialogFont.bold);
  EXPECT_FALSE(fs::exists(dir + "/UNTITLED.QVR"));
}

TEST_F(DisplayPrefsTest, OkAfterDefaultSettingsCommitsThePresetOnlyWithDiagnostics) {
  for (bool diagnostics : {false, true}) {
    SCOPED_TRACE(diagnostics ? "diagnostics on" : "diagnostics off");
    // The previous round has committed the defaults, so each round rebuilds its start. The display
    // settings must change in both rounds; the machine, table, port and speed values set here must
    // survive when diagnostics are off.
    DefaultPrefs();
    SetDebugOn(diagnostics);
    MachineType.set(2);
    TableLength.set(30000);
    SkewAngle.set(1);
    SkewCorrection = 40;
    ComPortIndex.set(3);
    MoveSpeed.set(200);
    WindowColour.set(0x101010);
    uitest::Answer([](Form& f) {
      Prefs(f).DefaultClick();
      Prefs(f).OK->click();
    });
    EXPECT_TRUE(RunColorPrefDialog("", ""));
    EXPECT_EQ(0xC0C0C0u, WindowColour.get());
    EXPECT_EQ(0x00FFFFu, LeechColour.get());
    EXPECT_EQ(0x008C00u, ShapeEditorLineColour.get());
    EXPECT_EQ(0xDC00DCu, ShapeEditorGroupColour.get());
    EXPECT_EQ(248, DegreeChar.get());
    EXPECT_EQ(1, FullScreenStart.get());
    EXPECT_EQ(12, DialogFontSize.get());
    if (diagnostics) {
      EXPECT_EQ(13, MachineType.get());
      EXPECT_NEAR(5.3, XScale.get(), 1e-9);
      EXPECT_NEAR(5.7, YScale.get(), 1e-9);
      EXPECT_EQ(700, TableLength.get());
      EXPECT_EQ(1500, TableWidth.get());
      EXPECT_EQ(0, SkewAngle.get());
      EXPECT_EQ(1, ComPortIndex.get());
      EXPECT_EQ(1, PlotCutLines.get());
      EXPECT_EQ(0, UsePenForKnife.get());
      EXPECT_EQ(800, MoveSpeed.get());
      EXPECT_EQ(300, PenDelay.get());
      EXPECT_EQ(2000, Fabric1040.get());
      EXPECT_NEAR(0.1, Fabric1066.get(), 1e-9);
      // The file holds the preset's table length, not one with an old skew added back.
      Bytes file = PrefsFile();
      // Reads the field out of the file's bytes instead of the live record, so a length adjusted
      // only on its way to the disk would be noticed.
      EXPECT_EQ(700, TableLength.get(file.data()));
    } else {
      EXPECT_EQ(2, MachineType.get());
      EXPECT_EQ(30000, TableLength.get());
      EXPECT_EQ(3, ComPortIndex.get());
      EXPECT_EQ(200, MoveSpeed.get());
    }
  }
}

TEST_F(DisplayPrefsTest, CaptionsAndTheProgramDecideWhichControlsShow) {
  struct Case {
    const char* luff;
    const char* leech;
    bool cutting;
  };
  // The two conditions are independent: an empty caption hides its colour button, and the cutting
  // program hides the full screen and scroll bar boxes. Visibility is tested inside the answer
  // because a closed dialog's controls all count as hidden.
  for (Case c : {Case{"", "", true}, Case{"left color", "right color", false}}) {
    CuttingProgram = c.cutting;
    uitest::Answer([&](Form& f) {
      TColorPrefDia& d = Prefs(f);
      EXPECT_EQ(*c.luff != 0, d.luff->isVisible());
      EXPECT_EQ(*c.leech != 0, d.leech->isVisible());
      if (*c.luff) {
        EXPECT_EQ(c.luff, d.luff->text().toStdString());
      }
      EXPECT_TRUE(d.line->isVisible() && d.FontB->isVisible());
      EXPECT_FALSE(d.largeText->isVisible());
      EXPECT_EQ(!c.cutting, d.cFullScreen->isVisible());
      EXPECT_EQ(!c.cutting, d.scrollbars360->isVisible());
      d.Cancel->click();
    });
    EXPECT_FALSE(RunColorPrefDialog(c.luff, c.leech));
  }
}

TEST_F(DisplayPrefsTest, AFontOtherThanCalibriIsTakenOnlyAfterYes) {
  struct Case {
    const char* family;
    int answer; // 0: no question expected
    const char* stored;
  };
  // No keeps the old font whole, both the name and the size of 12. Yes takes the new name and size
  // 10. Carlito raises no question and is stored as Calibri, yet its size of 10 is still taken.
  const Case cases[] = {
      {"DejaVu Serif", mrNo, "Calibri"},
      {"DejaVu Serif", mrYes, "DejaVu Serif"},
      {"Carlito", 0, "Calibri"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.answer));
    DialogFont = platform::FontSpec{};
    uitest::ResetModalDriver();
    uitest::Answer([](Form& f) {
      Prefs(f).FontBClick();
      Prefs(f).OK->click();
    });
    uitest::Answer([&](Form& f) {
      auto& d = dynamic_cast<TFontDialog&>(f);
      d.Dialog->setCurrentFont(QFont(c.family, 10));
      // If the font dialog cannot select the family, the assertion leaves the answer here, before
      // the button is clicked.
      ASSERT_EQ(c.family, d.Dialog->currentFont().family().toStdString());
      d.ClickButtonWithResult(mrOk);
    });
    if (c.answer != 0) uitest::AnswerMessage("Normally \"Calibri\" is used?", c.answer);
    EXPECT_TRUE(RunColorPrefDialog("", ""));
    EXPECT_EQ(c.stored, DialogFontName.get());
    EXPECT_EQ(c.answer == mrNo ? 12 : 10, DialogFontSize.get());
    EXPECT_EQ(c.answer != 0 ? 1u : 0u, uitest::ShownMessages().size());
  }
}

TEST_F(DisplayPrefsTest, SwitchingCentringPlacesEveryFormAnew) {
  // This form is never passed to the dialog code, so its mark can be cleared only if a change of
  // centring reaches every existing form.
  Form other;
  other.placed = 1;
  uitest::Answer([](Form& f) {
    Prefs(f).enableCentreDialogs->setChecked(true);
    Prefs(f).OK->click();
  });
  RunColorPrefDialog("", "");
  EXPECT_EQ(1, CentreAllWindows.get());
  EXPECT_EQ(0, other.placed);

  // Unchanged, the marks stay.
  other.placed = 1;
  uitest::Answer([](Form& f) { Prefs(f).OK->click(); });
  RunColorPrefDialog("", "");
  EXPECT_EQ(1, other.placed);
}

TEST_F(DisplayPrefsTest, TheFixedFolderOptionIsSwitchedWithItsNotice) {
  ASSERT_TRUE(UseFixedDataFolder());
  uitest::Answer([](Form& f) {
    EXPECT_TRUE(Prefs(f).cquintar->isChecked());
    Prefs(f).cquintar->setChecked(false);
    Prefs(f).OK->click();
  });
  uitest::AnswerMessage("You will need to leave Quintar");
  RunColorPrefDialog("", "");
  EXPECT_FALSE(UseFixedDataFolder());
  EXPECT_EQ(std::vector<std::string>{FixedFolderNotice}, uitest::ShownMessages());

  uitest::ResetModalDriver();
  // The box is not touched this time, so OK must leave the option off; the one message queued
  // below belongs to OtherClick.
  uitest::Answer([](Form& f) {
    Prefs(f).OtherClick();
    Prefs(f).OK->click();
  });
  uitest::AnswerMessage("\"Display\" or \"Personalization\" icon in the \"Control Panel\"");
  RunColorPrefDialog("", "");
  EXPECT_FALSE(UseFixedDataFolder());
}

// ---------------------------------------------------------------------------------------
// The 3-D view settings window

TEST(CustomColours, EntriesCarryTheStoredTextAndOnlyPlausibleOnesGoBack) {
  const CustomColourList& list = CustomColours1;
  // This test runs without the fixture, so it keeps the raw bytes of the list itself and copies
  // them back into the record at the end.
  const std::string saved(reinterpret_cast<char*>(PrefRec + list.offset), list.size);
  for (int i = 0; i < 16; ++i)
    list.item(i).set("00000000");
  list.item(14).set("0000AC00");

  // The letter in an entry follows from its index, so index 0 gives A and 14 gives O. Text that
  // does not parse as a hexadecimal number, or is empty, reads back as white, 0xFFFFFF.
  std::vector<std::string> entries = CustomColourEntries(list);
  ASSERT_EQ(16u, entries.size());
  EXPECT_EQ("colorA=00000000", entries[0]);
  EXPECT_EQ("colorO=0000AC00", entries[14]);
  EXPECT_EQ(0x00AC00u, CustomColourValue(entries[14]));
  EXPECT_EQ(0xFFFFFFu, CustomColourValue("colorA="));
  EXPECT_EQ(0xFFFFFFu, CustomColourValue("colorA=zz"));
  EXPECT_EQ("colorC=00123456", CustomColourEntry(2, 0x123456));

  struct Case {
    std::string entry;
    std::string stored;
  };
  // The length counted is that of the whole entry including the seven characters up to the equals
  // sign, and 8 to 15 are accepted. All slots hold 00000000 beforehand, so that value afterwards
  // means the entry was refused.
  const Case cases[] = {
      {"colorA=", "00000000"},          // 7 characters: kept
      {"colorB=F", "F"},                // 8
      {"colorC=00FF00FF", "00FF00FF"},  // 15
      {"colorD=00FF00FF0", "00000000"}, // 16: kept
      {"ColorE=FFFFFF", "FFFFFF"},      // as other dialogs write them
  };
  std::vector<std::string> back;
  for (const Case& c : cases)
    back.push_back(c.entry);
  StoreCustomColourEntries(back, list);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].stored, list.item(static_cast<int>(i)).get()) << cases[i].entry;
  std::memcpy(PrefRec + list.offset, saved.data(), saved.size());
}

TEST_F(DisplayPrefsTest, TheViewWindowShowsAndStoresTheLightSettings) {
  TViewPrefDia& w = ViewPrefDia();
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  AmbientLight.set(0.43);
  Transparency.set(0.25);
  ViewPrefOpen.set(0);
  // Read back from the record because storing may round the value; the comparison after showing
  // the window is exact.
  const double ambientStored = AmbientLight.get();
  w.show();
  // One slider step is 0.05. 0.43 / 0.05 is 8.6 and shows as 9, while 0.25 gives 5. Since step 9
  // stands for 0.45, a slider that wrote its position back on showing would change the stored
  // 0.43.
  EXPECT_EQ(9, w.ambient->value());
  EXPECT_EQ(5, w.transparent->value());
  EXPECT_EQ(1, ViewPrefOpen.get());
  EXPECT_EQ(ambientStored, AmbientLight.get()); // showing stores nothing
  EXPECT_EQ(0x008A8Au, w.colorButton->Colour());

  w.ambient->setValue(12);
  EXPECT_NEAR(0.6, AmbientLight.get(), 1e-9);
  EXPECT_TRUE(ModelViewRedraw);

  DefaultLightAngles = {0, -80};
  w.DefaultClick();
  EXPECT_EQ(8, w.ambient->value());
  EXPECT_NEAR(0.4, AmbientLight.get(), 1e-9);
  EXPECT_EQ(0, Transparency.get());
  EXPECT_EQ(-80, ViewLightAngles.b);
  // atan(1) / 45 is one degree in radians, so the expected component is the sine of -80 degrees,
  // about -0.985.
  EXPECT_FLOAT_EQ(static_cast<float>(std::sin(-80 * std::atan(1.0) / 45)), LightDirection[1]);

  w.close();
  EXPECT_EQ(0, ViewPrefOpen.get());
}

TEST_F(DisplayPrefsTest, TheViewColoursUseTheirCustomColourLists) {
  TViewPrefDia& w = ViewPrefDia();
  std::vector<std::string> offered;
  uitest::Answer([&](Form& f) {
    auto& d = dynamic_cast<TColorDialog&>(f);
    offered = d.CustomColors;
    d.Dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
    QColorDialog::setCustomColor(3, QColor(0x56, 0x34, 0x12));
    d.ClickButtonWithResult(mrOk);
  });
  w.colorButtonClick();
  ASSERT_EQ(16u, offered.size());
  EXPECT_EQ("colorP=00008A8A", offered[15]);
  // The dialog's red 0x11 ends up in the low byte, hence 0x332211. The custom colour in slot 3
  // likewise becomes the text 00123456.
  EXPECT_EQ(0x332211u, ModelColour.get());
  EXPECT_EQ("00123456", CustomColours1.item(3).get());
  EXPECT_EQ("0000AC00", CustomColours1.item(14).get());
  EXPECT_TRUE(ModelViewRedraw);

  // Mid grey background is moved off the grey of the model.
  uitest::Answer([&](Form& f) {
    auto& d = dynamic_cast<TColorDialog&>(f);
    offered = d.CustomColors;
    d.Dialog->setCurrentColor(QColor(128, 128, 128));
    QColorDialog::setCustomColor(4, QColor(0xBC, 0x9A, 0x78));
    d.ClickButtonWithResult(mrOk);
  });
  // Slot 3 of Qt's shared table was filled during the first dialog, so the second list stays clean
  // only if its own entries are loaded before this dialog opens.
  w.backButtonClick();
  EXPECT_EQ("colorP=00ACACAC", offered[15]);
  EXPECT_EQ(AvoidMidGrey(0x808080), BackColour.get());
  // Needed beside the line above, which would also hold if AvoidMidGrey returned its argument
  // unchanged.
  EXPECT_NE(0x808080u, BackColour.get());
  EXPECT_EQ("00789ABC", CustomColours2.item(4).get());
  // Each list is offered on its own: the first list's entry did not come along.
  EXPECT_EQ("00000000", CustomColours2.item(3).get());

  // Cancel changes nothing.
  const Bytes before = Record();
  uitest::AnswerCancel();
  w.colorButtonClick();
  EXPECT_EQ(before, Record());
}

TEST_F(DisplayPrefsTest, TheViewWindowIsPlacedByItsStoredFractions) {
  struct Case {
    double left, top;
    uint8_t open, atStart;
    double storedLeft, storedTop;
    bool shown;
  };
  // Fractions outside 0 to 1 are clamped and stored back, so -0.5 becomes 0 and 2.0 becomes 1; a
  // NaN becomes 0. The window appears only when it was open and showing at the start is also
  // wanted, so the last two cases stay hidden.
  const Case cases[] = {
      {0.5, 0.25, 1, 1, 0.5, 0.25, true},
      {-0.5, 2.0, 1, 0, 0.0, 1.0, false},
      {std::nan(""), 1.0, 0, 1, 0.0, 1.0, false},
  };
  TViewPrefDia& w = ViewPrefDia();
  for (const Case& c : cases) {
    // The same window serves every case, and the first one leaves it visible; without this the
    // hidden cases would find it still open.
    w.hide();
    ViewPrefLeft.set(c.left);
    ViewPrefTop.set(c.top);
    ViewPrefOpen.set(c.open);
    ViewPrefAtStart.set(c.atStart);
    PlaceViewPrefWindow();
    EXPECT_EQ(c.storedLeft, ViewPrefLeft.get());
    EXPECT_EQ(c.storedTop, ViewPrefTop.get());
    // The fraction applies to the space the window leaves free on a 1600 by 1000 screen, not to
    // the whole screen: at 0.5 a window 400 wide would start at 600. A fraction of 1 therefore
    // still keeps it fully on the screen.
    EXPECT_EQ(std::lround((1600 - w.width()) * c.storedLeft), w.x());
    EXPECT_EQ(std::lround((1000 - w.height()) * c.storedTop), w.y());
    EXPECT_EQ(c.shown, w.isVisible());
  }
}

// ---------------------------------------------------------------------------------------
// The check report

TEST_F(DisplayPrefsTest, TheCheckReportListsItsLinesReadOnlyAtTheMouse) {
  // Text left in the memo shows whether the report replaces the old lines or adds to them.
  CheckPrefD().Memo1->setPlainText("left over");
  std::string text;
  uitest::Answer(
      [&](Form& f) {
        auto& d = dynamic_cast<TCheckPrefD&>(f);
        text = d.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(d.Memo1->isReadOnly());
        EXPECT_EQ(Qt::ScrollBarAlwaysOn, d.Memo1->verticalScrollBarPolicy());
        EXPECT_EQ(QSize(300, 100), d.minimumSize());
        EXPECT_TRUE(d.geometry().contains(800, 500));
        // Ends the modal run directly, without going through a button.
        f.SetModalResult(mrCancel);
      },
      "TCheckPrefD");
  RunCheckPrefDialog({"first advice", "", "second"});
  // The empty string must survive as a blank line, and no line break may follow the last entry.
  EXPECT_EQ("first advice\n\nsecond", text);
  EXPECT_EQ("check preferences", uitest::Shown().at(0).caption);
}
