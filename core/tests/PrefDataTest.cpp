/*
 * Checks the preferences record PrefRec, a byte array whose fields sit at fixed offsets, and the
 * code that fills, mends, reads and saves it. DefaultPrefs writes the defaults, a file is then
 * read over them, CheckPrefs brings values into range, and a save writes PrefSize bytes and keeps
 * a backup. The record, PrefSize, FileReading, FileError and the data folder are global, so the
 * fixture sets them up before a test and works in a temporary folder. Expected messages are queued
 * with AnswerMessage before the call that shows them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "core/PrefReserved.h"
#include "core/PrefShapeEditor.h"
#include "core/tests/CoreTestFiles.h"
#include "platform/files/RtlFile.h"
#include "platform/testing/ModalDriver.h"

namespace fs = std::filesystem;
using coretest::Bytes;
using coretest::Slurp;
using coretest::Spit;

namespace {

// Words are stored low byte first: 30000 is 0x7530, kept as 0x30 then 0x75.
uint16_t Word(const Bytes& b, int offset) {
  return static_cast<uint16_t>(b[offset] | b[offset + 1] << 8);
}

const char* const CreateDefault =
    "Was unable to read your preferences file and so will create a default.";
const char* const ResetNotice =
    "This will reset all your preferences to default values.\r"
    "IMPORTANT NOTE: If you are using a cutter, the gap between the pen and the blade will "
    "change.\r"
    "   You will need to set that in \"Hardware\" from \"setup\" from the \"Plot\" menu.";
const char* const OlderVersion = "This is an older version of the software than you normally use.";
const char* const LastWarning = "This is the last time the version warning will be displayed.";

class PrefDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/prefdata.XXXXXX";
    dir = mkdtemp(tmpl);
    home = dir + "/home";
    fs::create_directories(home);
    SetDataFolderForTest(dir, home);
    FileReading = true;
    FileError = 0;
    platform::IOResult();
    DefaultPrefs();
    // Taken after the data folder is set, because some defaults, such as FabricFileName, contain
    // that folder's path. The snapshot covers the whole record, beyond the PrefDefaultSize bytes
    // of a default file.
    defaults.assign(PrefRec, PrefRec + PrefRecSize);
  }
  void TearDown() override {
    // These globals outlive the fixture, so a skew or a font set by one test would otherwise reach
    // the next.
    SkewCorrection = 0;
    DialogFont = platform::FontSpec{};
    coretest::ForgetSettings();
    fs::remove_all(dir);
  }
  std::string MainFile() const { return dir + "/UNTITLED.QVR"; }
  std::string BackupFile() const { return dir + "/UNTITLED2.QVR"; }
  // The record as a preferences file of `size` bytes.
  Bytes RecordFile(int size = PrefDefaultSize) const { return Bytes(PrefRec, PrefRec + size); }
  // One start and exit of a program: the start-up's preference steps, then the save.
  void StartAndExit() {
    // Starting from the defaults wipes what the last run left in the named fields, so a value that
    // survives from one run to the next has passed through the file.
    DefaultPrefs();
    ReadStartupSettings();
    ReadWritePrefsFile(false);
  }

  std::string dir;
  std::string home;
  Bytes defaults;
};

TEST_F(PrefDataTest, FieldTablesHaveNoOverlapsAndLieInsideTheirRecords) {
  auto check = [](std::span<const prefs::FieldInfo> table, int recordSize) {
    std::vector<prefs::FieldInfo> fields(table.begin(), table.end());
    // Once sorted by offset, comparing each field with its neighbour is enough to find any
    // overlap. Gaps between fields are allowed.
    std::sort(fields.begin(), fields.end(),
              [](const auto& a, const auto& b) { return a.offset < b.offset; });
    std::set<std::string> names;
    for (size_t i = 0; i < fields.size(); ++i) {
      const auto& f = fields[i];
      EXPECT_TRUE(names.insert(f.name).second) << "name twice: " << f.name;
      EXPECT_GE(f.offset, 0) << f.name;
      EXPECT_GT(f.size, 0) << f.name;
      EXPECT_LE(f.offset + f.size, recordSize) << f.name;
      if (i + 1 < fields.size()) {
        EXPECT_LE(f.offset + f.size, fields[i + 1].offset)
            << f.name << " runs into " << fields[i + 1].name;
      }
    }
  };
  check(PrefFieldTable(), PrefRecSize);
  check(FabricFieldTable(), FabricRecSize);

  // The places where the record's own description overlapped, as decided.
  EXPECT_EQ(DocExtensionSlot(18).offset + DocExtensionSlot(18).capacity + 1,
            PlotIndividually.offset);
  // A string field takes one length byte plus its capacity, hence the + 1. The slot must end
  // exactly where the next field starts.
  EXPECT_EQ(DocExtensionSlot(19).offset + DocExtensionSlot(19).capacity + 1, Pref2086.offset);
  EXPECT_EQ(Pref4669.size, 2);
  EXPECT_EQ(AccuracyLog.offset + MaxAccuracyEntries * 32, ResendCount.offset);
  EXPECT_EQ(FlawTable.offset + FlawTable.size, PrefDefaultSize);
}

TEST_F(PrefDataTest, DefaultsAreTheStoredValuesOfTheFormat) {
  // The stored six bytes read back as 0.10000000000002274 and not as 0.1, so the test compares
  // both the bytes and that exact value.
  const uint8_t xScale[6] = {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C};
  EXPECT_TRUE(std::equal(xScale, xScale + 6, PrefRec + 742));
  EXPECT_EQ(XScale.get(), 0.10000000000002274);
  EXPECT_EQ(Word(defaults, 54), 30000);
  EXPECT_EQ(Word(defaults, 56), 3000);
  EXPECT_EQ(PrefRec[10097], 13);
  // Strings start with a length byte. The literal is split because a C straight after \x07 would
  // be read as another hex digit of the escape.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(PrefRec + 15853), 8), "\x07"
                                                                      "Calibri");
  EXPECT_EQ(PrefRec[15851], 12);
  EXPECT_EQ(DocExtensionSlot(0).get(), ".JIB");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(PrefRec + 4681), 16), "\x0F"
                                                                      "C:\\quintar\\.JIB");
  EXPECT_EQ(NestFileName.get(), "C:\\quintar\\.PLT");
  EXPECT_EQ(DocExtensionSlot(18).get(), "C:\\NEST\\");
  EXPECT_EQ(DocPathSlot(19).get(), "C:\\quintar\\.PTC");
  EXPECT_EQ(FabricFileName.get(), dir + "/UNTITLED.PST");
  // The same path is also kept in a slot that holds at most 79 characters, so a long temporary
  // folder name is cut there.
  EXPECT_EQ(DocExtensionSlot(4).get(), (dir + "/UNTITLED.PST").substr(0, 79));
  EXPECT_EQ(BoatCoverPath.get(), "C:\\quintar\\.BTC");
  EXPECT_EQ(PenName(1).get(), "default");
  EXPECT_EQ(WindowColour.get(), 0xC0C0C0u);
  EXPECT_EQ(LeechColour.get(), 0x0000FFu);
  EXPECT_EQ(CustomColours1.item(14).get(), "0000AC00");
  EXPECT_EQ(CustomColours2.item(15).get(), "00ACACAC");
  EXPECT_EQ(Pref10639.item(16).get(), "00000000");
  EXPECT_EQ(Pref15774.get(), 791687176);
  EXPECT_EQ(USBCANComPort.get(), -1);
  EXPECT_EQ(VersionSeen.get(), 1153);
  EXPECT_EQ(ViewPrefOpen.get(), 1);
  EXPECT_EQ(GridViewAtStart.get(), 1);
  EXPECT_DOUBLE_EQ(CheckMarkMinimum.get(), 100000);
  EXPECT_GT(CreatedTime.get(), 40000.0);
  EXPECT_EQ(PrefSize, PrefDefaultSize);
  EXPECT_NEAR(FabricWidth.get(), 914.4, 1e-9);
  EXPECT_EQ(FabricComment1.get(), "Place your comments here.");
  EXPECT_EQ(FabricSize, FabricOldSize);

  // Fields that no default names keep what they hold.
  PrefRec[9900] = 0x5A;
  // DefaultPrefs does not clear the record first. Bytes outside its named fields survive it, and
  // so can carry over from an earlier use of the record.
  PrefRec[16111] = 0x5B;
  DefaultPrefs();
  EXPECT_EQ(PrefRec[9900], 0x5A);
  EXPECT_EQ(PrefRec[16111], 0x5B);
}

TEST_F(PrefDataTest, OptionWordPacksTheNineOptionBytes) {
  // Clearing the word and unpacking it zeroes the nine option bytes, so the packed result holds
  // nothing but the two set next: 1 + 256 = 257.
  MachineOptions.set(0);
  UnpackOptions();
  LMarkOption.set(1);
  StraightBlade.set(1);
  PackOptions();
  EXPECT_EQ(MachineOptions.get(), 257);

  MachineOptions.set(0xFFFF);
  UnpackOptions();
  EXPECT_EQ(FabricToRailSide.get(), 1);
  EXPECT_EQ(NegativeHomeOption.get(), 1);
  // Packing builds the word anew from the nine bytes and does not merge into the old one, so
  // 0xFFFF comes back as 0x1FF.
  PackOptions();
  EXPECT_EQ(MachineOptions.get(), 0x1FF); // higher bits are not options

  MachineOptions.set(2 | 32);
  UnpackOptions();
  EXPECT_EQ(VacuumOption.get(), 1);
  EXPECT_EQ(KnifeUpSensorOption.get(), 1);
  EXPECT_EQ(LMarkOption.get(), 0);
  EXPECT_EQ(StraightBlade.get(), 0);
}

TEST_F(PrefDataTest, AvoidMidGreyMovesOnlyColoursNearTheMiddleGrey) {
  struct Case {
    uint32_t in, out;
  } cases[] = {
      {0x808080, 0x878787}, // the middle grey itself
      {0x7A8086, 0x798787}, // each component 6 away
      {0x788686, 0x798787}, // two near, the sum 20
      {0x778686, 0x778686}, // the sum 21: left alone
      {0x000080, 0x000080}, // one component near
      {0xC0C0C0, 0xC0C0C0},
  };
  // Distances from 0x80 are added up over the components. For 0x788686 they are 8 + 6 + 6 = 20 and
  // the colour moves; for 0x778686 they are 21 and it stays. In a colour that moves, components
  // below 0x80 become 0x79 and the others 0x87.
  for (const auto& c : cases)
    EXPECT_EQ(AvoidMidGrey(c.in), c.out) << std::hex << c.in;
}

TEST_F(PrefDataTest, NoFileAndNoBackupKeepsTheDefaults) {
  uitest::AnswerMessage(CreateDefault);
  uitest::AnswerMessage(ResetNotice);
  EXPECT_FALSE(ReadWritePrefsFile(true));
  // The order matters: the notice about the default file comes before the one about the reset.
  EXPECT_EQ(uitest::ShownMessages(), (std::vector<std::string>{CreateDefault, ResetNotice}));
  EXPECT_EQ(TableLength.get(), 30000);
  EXPECT_EQ(PrefSize, PrefDefaultSize);
}

TEST_F(PrefDataTest, BackupIsReadWhenTheFileIsMissing) {
  // This value goes into the backup alone. DefaultPrefs then puts 30000 back in memory, so reading
  // 12345 afterwards proves that it came from the backup.
  TableLength.set(12345);
  Spit(BackupFile(), RecordFile());
  DefaultPrefs();
  uitest::AnswerMessage("Unable to read the preferences file.  Will try to read a backup of the "
                        "preferences file.");
  uitest::AnswerMessage("Backup read successfully.");
  EXPECT_TRUE(ReadWritePrefsFile(true));
  EXPECT_EQ(TableLength.get(), 12345);

  // A backup that cannot be opened either.
  fs::remove(BackupFile());
  // A folder under the backup's name exists but cannot be read as a file. That takes another path
  // than a missing backup and shows other messages.
  fs::create_directory(BackupFile());
  DefaultPrefs();
  uitest::AnswerMessage("Unable to read the preferences file.");
  uitest::AnswerMessage("Was unable to read the backup.  So will create a default preferences "
                        "file.");
  uitest::AnswerMessage(ResetNotice);
  EXPECT_FALSE(ReadWritePrefsFile(true));
  EXPECT_EQ(TableLength.get(), 30000);
}

TEST_F(PrefDataTest, FileOfAnySizeIsReadOverTheDefaultsAndSavedAtItsSize) {
  // PrefSize follows the file's size but stays between PrefDefaultSize and PrefRecSize: 20000 is
  // kept, 100 is raised and 60000 is cut. An empty file still counts as read and leaves the
  // defaults.
  struct Case {
    int fileSize, prefSize;
  } cases[] = {{20000, 20000}, {100, PrefDefaultSize}, {60000, PrefRecSize}, {0, PrefDefaultSize}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileSize);
    DefaultPrefs();
    // Taken again for each case, since bytes that DefaultPrefs does not write may still hold the
    // filler of the case before.
    defaults.assign(PrefRec, PrefRec + PrefRecSize);
    Spit(MainFile(), Bytes(c.fileSize, 0x11));
    EXPECT_TRUE(ReadWritePrefsFile(true));
    EXPECT_EQ(PrefSize, c.prefSize);
    int read = std::min(c.fileSize, PrefRecSize);
    if (read > 0) {
      // The last byte taken from the file is the filler, and the byte after it, where the record
      // has one, must still be the default.
      EXPECT_EQ(PrefRec[read - 1], 0x11);
    }
    if (read < PrefRecSize) {
      EXPECT_EQ(PrefRec[read], defaults[read]);
    }
    // These come from the running program and not from the file, whose filler bytes would give
    // other values.
    EXPECT_EQ(VersionText.get(), "1153");
    EXPECT_EQ(VersionDate.get(), "22nd May 2018");
    EXPECT_EQ(PlatformAtLoad.get(), LinuxPlatformId);

    EXPECT_TRUE(ReadWritePrefsFile(false));
    Bytes saved = Slurp(MainFile());
    ASSERT_EQ(saved.size(), static_cast<size_t>(c.prefSize));
    // Index 100 comes from the file only if the file had more than 100 bytes; the 100-byte case
    // ends just before it.
    if (read > 100) {
      EXPECT_EQ(saved[100], 0x11);
    }
    fs::remove(MainFile());
    fs::remove(BackupFile());
  }
}

TEST_F(PrefDataTest, ReadOnlyFileIsReadAndStaysReadOnly) {
  TableLength.set(4321);
  Spit(MainFile(), RecordFile());
  // The mode allows reading alone, so opening the file must not depend on write access, nor may
  // the read loosen the mode.
  chmod(MainFile().c_str(), 0444);
  DefaultPrefs();
  EXPECT_TRUE(ReadWritePrefsFile(true));
  EXPECT_EQ(TableLength.get(), 4321);
  EXPECT_EQ(coretest::Mode(MainFile()), 0444);
}

TEST_F(PrefDataTest, SaveKeepsTheLastGoodFileAsTheBackup) {
  TableLength.set(1000);
  EXPECT_TRUE(ReadWritePrefsFile(false));
  Bytes first = Slurp(MainFile());
  // With no earlier file to keep, the first save gives the backup the same content as the file
  // itself.
  EXPECT_EQ(Slurp(BackupFile()), first);
  EXPECT_EQ(Word(first, 54), 1000);
  EXPECT_EQ(PlatformAtSave.get(), LinuxPlatformId);

  TableLength.set(2000);
  EXPECT_TRUE(ReadWritePrefsFile(false));
  EXPECT_EQ(Word(Slurp(MainFile()), 54), 2000);
  // The second save moves the previous file's content to the backup, so the backup stays one save
  // behind.
  EXPECT_EQ(Slurp(BackupFile()), first);

  // A save that cannot replace the file reports false; the file stays, and so does a good
  // backup.
  Bytes second = Slurp(MainFile());
  // The failed save of 3000 must leave both files with the content of the second save: the backup
  // moves on from the first content to the last good one, and never takes the unsaved value.
  chmod(MainFile().c_str(), 0444);
  TableLength.set(3000);
  uitest::AnswerMessage("The preferences could not be saved to \"" + MainFile() +
                        "\": the file or its folder is read-only.");
  EXPECT_FALSE(ReadWritePrefsFile(false));
  EXPECT_EQ(uitest::PendingAnswers(), 0u);
  EXPECT_EQ(Slurp(MainFile()), second);
  EXPECT_EQ(Slurp(BackupFile()), second);
}

TEST_F(PrefDataTest, SkewShortensTheTableInMemoryOnlyOverManyStarts) {
  SkewAngle.set(1.0);
  TableWidth.set(3000);
  // Marks the once-only colour reset as done, so it shows no message during the starts below.
  ColoursResetDone.set(1);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  // At 1 degree a width of 3000 gives about 3000 x 0.01745 = 52.4, cut to 52. If the shortened
  // length reached the file, each start would take off another 52; ten runs would make that plain.
  for (int run = 0; run < 10; ++run) {
    StartAndExit();
    EXPECT_EQ(TableLength.get(), 30000 - 52);
    EXPECT_EQ(SkewCorrection, 52);
    EXPECT_EQ(Word(Slurp(MainFile()), 54), 30000);
  }

  // The problem report's copy of the record holds the uncorrected length too.
  std::string report = dir + "/report.dat";
  ASSERT_TRUE(RewriteFileChecked(report, false));
  // The same function reads or writes the block according to this flag, so it must be cleared
  // before the call.
  FileReading = false;
  ReadWritePrefsBlock();
  CloseBinFile();
  Bytes block = Slurp(report);
  ASSERT_EQ(block.size(), 2u + PrefSize);
  EXPECT_EQ(Word(block, 0), PrefSize);
  // The block starts with a two-byte length, so a field lies 2 bytes further on than in the
  // record.
  EXPECT_EQ(Word(block, 2 + 54), 30000);

  // A correction larger than the table never wraps the length round.
  TableLength.set(30);
  // 30 - 52 would wrap to 65514 in a 16-bit word, so the length stops at 0. The save must still
  // write 30, which adding back the full 52 would not give.
  SkewAdjustTableLength(true);
  EXPECT_EQ(TableLength.get(), 0);
  ReadWritePrefsFile(false);
  EXPECT_EQ(Word(Slurp(MainFile()), 54), 30);
}

TEST_F(PrefDataTest, OlderProgramWarnsOnFiveStartsOnly) {
  // Higher than the running program's 1153, which makes this program the older one.
  VersionSeen.set(1200);
  ColoursResetDone.set(1);
  ASSERT_TRUE(ReadWritePrefsFile(false));
  for (int start = 1; start <= 7; ++start) {
    SCOPED_TRACE(start);
    // Clears the messages of the previous start, so the size checked below counts this start
    // alone. The number of warnings given has to come back from the file, as StartAndExit begins
    // with the defaults.
    uitest::ResetModalDriver();
    if (start <= 5) uitest::AnswerMessage(OlderVersion);
    if (start == 5) uitest::AnswerMessage(LastWarning);
    StartAndExit();
    EXPECT_EQ(uitest::ShownMessages().size(), start < 5 ? 1u : start == 5 ? 2u : 0u);
    EXPECT_EQ(VersionSeen.get(), 1200);
  }
  // The newer program takes the file back.
  VersionSeen.set(1000);
  // A seen version below the program's own is raised to 1153 and the warning count goes back to 0.
  CheckPrefs();
  EXPECT_EQ(VersionSeen.get(), 1153);
  EXPECT_EQ(VersionWarnings.get(), 0);
}

TEST_F(PrefDataTest, NewVersionResetsTheColoursOnce) {
  LeechColour.set(0x123456);
  ShapeEditorGroupColour.set(0x111111);
  uitest::AnswerMessage("resetting colour and font preferences for new version");
  NewVersionColourReset();
  EXPECT_EQ(LeechColour.get(), 0x00FFFFu);
  EXPECT_EQ(ShapeEditorLineColour.get(), 0x008C00u);
  EXPECT_EQ(ShapeEditorGroupColour.get(), 0xDC00DCu);
  // The flag is in the file as soon as the reset has run, without a separate save by the caller.
  EXPECT_EQ(Slurp(MainFile())[ColoursResetDone.offset], 1);
  NewVersionColourReset(); // nothing more shown
  EXPECT_EQ(uitest::ShownMessages().size(), 1u);
}

TEST_F(PrefDataTest, CheckPrefsMendsValuesOutOfRange) {
  // A case starts from the defaults, `set` puts in the values to be judged, and `holds` looks at
  // the record after CheckPrefs.
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<bool()> holds;
  } cases[] = {
      {"cutter scale",
       [] {
         XScale.set(0);
         YScale.set(0);
       },
       [] { return std::abs(XScale.get() - 5.33) < 1e-9 && std::abs(YScale.get() - 5.7) < 1e-9; }},
      {"type 19 scale",
       [] {
         // Machine type 19 has its own fallback scales, and its x scale of 0.05 is replaced
         // although it is not zero.
         MachineType.set(19);
         XScale.set(0.05);
         YScale.set(0);
       },
       [] { return std::abs(XScale.get() - 7.8) < 1e-9 && std::abs(YScale.get() - 8.0) < 1e-9; }},
      {"plotter scale",
       [] {
         MachineType.set(0);
         XScale.set(0);
         YScale.set(0);
       },
       [] { return XScale.get() == 5.0 && YScale.get() == 5.0; }},
      {"machine type", [] { MachineType.set(30); }, [] { return MachineType.get() == 0; }},
      {"font size", [] { DialogFontSize.set(20); },
       [] { return DialogFontSize.get() == 12 && DialogFont.size == 12; }},
      {"font",
       [] {
         DialogFontSize.set(9);
         DialogFontBold.set(1);
         DialogFontName.set("Carlito");
       },
       [] { return DialogFont.size == 9 && DialogFont.bold && DialogFont.name == "Carlito"; }},
      {"font name too long", [] { PrefRec[DialogFontName.offset] = 60; },
       [] { return DialogFont.name == "Calibri"; }},
      {"pen 0", [] { CurrentPen.set(0); }, [] { return CurrentPen.get() == 1; }},
      {"pen beyond count",
       [] {
         // A pen beyond the count goes back to pen 1, not to the highest pen; the next case shows
         // that a pen equal to the count is valid.
         PenCount.set(2);
         CurrentPen.set(3);
       },
       [] { return CurrentPen.get() == 1; }},
      {"pen in range",
       [] {
         PenCount.set(3);
         CurrentPen.set(3);
       },
       [] { return CurrentPen.get() == 3; }},
      {"hot knife",
       [] {
         // A negative offset is cleared for machine type 15; the case after this one keeps -5
         // under the default type.
         MachineType.set(15);
         ZOffset.set(-5);
       },
       [] { return ZOffset.get() == 0; }},
      {"other knife", [] { ZOffset.set(-5); }, [] { return ZOffset.get() == -5; }},
      {"shape editor mode",
       [] {
         ShapeEditorMode.set(7);
         NoEndOfJobHoming.set(1);
         DisplayFlag.set(1);
       },
       [] {
         return ShapeEditorMode.get() == 2 && NoEndOfJobHoming.get() == 0 && DisplayFlag.get() == 0;
       }},
      {"shape editor mode below", [] { ShapeEditorMode.set(-3); },
       [] { return ShapeEditorMode.get() == 0; }},
      {"plot and hardware ranges",
       [] {
         // Numbers out of range move to the nearest limit: a scale of 1e6 becomes 40, an angle of
         // -30 becomes -5. Flags end as 0 or 1, so 7 gives 1 and -1 gives 0.
         XScale.set(1e6);
         SkewAngle.set(-30);
         ParkX.set(7);
         ParkY.set(-1);
         OutwardDistance.set(1e9);
         CheckMarkCount.set(0);
         CentreOffset.set(-500);
         LMarkDistance.set(-3);
         Transparency.set(2);
       },
       [] {
         return XScale.get() == 40 && SkewAngle.get() == -5 && ParkX.get() == 1 &&
                ParkY.get() == 0 && OutwardDistance.get() == 500 && CheckMarkCount.get() == 1 &&
                CentreOffset.get() == -200 && LMarkDistance.get() == 0 && Transparency.get() == 1;
       }},
      {"pens",
       [] {
         // The count is cut to 20, yet pen 300 becomes 1 and not 20, as the current pen is not
         // clamped.
         PenCount.set(500);
         CurrentPen.set(300);
         PenXOffset(2).set(1e5);
       },
       [] { return PenCount.get() == 20 && CurrentPen.get() == 1 && PenXOffset(2).get() == 100; }},
      {"shape editor choices",
       [] {
         // These are choices and not amounts, so a value outside the range falls back to 0 from
         // either side.
         ShapeCoordinateSystem.set(9);
         CornerKindPref.set(-4);
         RotateOriginPref.set(3);
       },
       [] {
         return ShapeCoordinateSystem.get() == 0 && CornerKindPref.get() == 0 &&
                RotateOriginPref.get() == 0;
       }},
      {"window colour",
       [] {
         // 0x7F lies below the middle and moves down to 0x79, while 0x80 moves up to 0x87.
         WindowColour.set(0x808080);
         BackColour.set(0x7F7F7F);
       },
       [] { return WindowColour.get() == 0x878787u && BackColour.get() == 0x797979u; }},
  };
  for (const auto& c : cases) {
    DefaultPrefs();
    c.set();
    CheckPrefs();
    EXPECT_TRUE(c.holds()) << c.what;
  }
  DefaultPrefs();
  CheckPrefs();
  EXPECT_EQ(XScale.get(), 0.10000000000002274); // the stored default is kept
}

TEST_F(PrefDataTest, FixedDataFolderTakesOverWhenItExists) {
  EXPECT_TRUE(UseFixedDataFolder()); // on unless switched off
  // The option is on, but the fixed folder does not exist yet, so the current data folder stays.
  SelectDataFolder();
  EXPECT_EQ(DataFolder(), dir); // no such folder yet

  fs::create_directories(FixedDataFolder());
  EXPECT_EQ(FixedDataFolder(), home + "/quintarw");
  // The save itself switches to the fixed folder once that exists, so the file is written there
  // and none appears in the old one.
  ReadWritePrefsFile(false);
  EXPECT_EQ(DataFolder(), FixedDataFolder());
  EXPECT_TRUE(fs::exists(FixedDataFolder() + "/UNTITLED.QVR"));
  EXPECT_FALSE(fs::exists(MainFile()));

  // The start of a program takes the fixed folder at once.
  SetDataFolderForTest("", home);
  InitDataFolder();
  EXPECT_EQ(DataFolder(), FixedDataFolder());

  SetDataFolderForTest(dir, home);
  ASSERT_TRUE(SetUseFixedDataFolder(false));
  EXPECT_FALSE(UseFixedDataFolder());
  InitDataFolder();
  // With the option off, start-up takes the working directory even though the fixed folder exists.
  // The test's own folder is set again right after this.
  EXPECT_EQ(DataFolder(), fs::current_path().string());
  SetDataFolderForTest(dir, home);
  EXPECT_EQ(Slurp(FixedFolderOptionFile()), (Bytes{'0', '\r', '\n'}));
  SelectDataFolder();
  EXPECT_EQ(DataFolder(), dir);
  ASSERT_TRUE(SetUseFixedDataFolder(true));
  EXPECT_TRUE(UseFixedDataFolder());
}

TEST_F(PrefDataTest, PrefsBlockReadsAtMostTheRecord) {
  struct Case {
    uint16_t length;
  } cases[] = {{20000}, {40000}, {60000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    DefaultPrefs();
    // The block's length as a word, low byte first: 20000 is 0x4E20, so 0x20 then 0x4E.
    Bytes block{static_cast<uint8_t>(c.length), static_cast<uint8_t>(c.length >> 8)};
    block.resize(2 + c.length, 0x22);
    block.push_back(0x34); // the field that follows the block
    block.push_back(0x12);
    std::string path = dir + "/block.dat";
    Spit(path, block);
    ASSERT_TRUE(ResetFileChecked(path, false));
    FileReading = true;
    ReadWritePrefsBlock();
    uint16_t next = 0;
    // Reading 0x1234 here proves that the block was consumed to its stated length. A block longer
    // than the record must have its excess skipped, or this word would come from the filler.
    ReadWriteWord(next);
    CloseBinFile();
    EXPECT_EQ(FileError, 0);
    EXPECT_EQ(next, 0x1234);
    int read = std::min<int>(c.length, PrefRecSize);
    EXPECT_EQ(PrefRec[read - 1], 0x22);
    if (read < PrefRecSize) {
      EXPECT_EQ(PrefRec[read], defaults[read]);
    }
    // Unlike reading a preferences file, reading a block leaves PrefSize alone, so a later save
    // keeps its size.
    EXPECT_EQ(PrefSize, PrefDefaultSize);
  }
}

TEST_F(PrefDataTest, CustomColourListOfTheColourDialogs) {
  std::vector<std::string> list{"stale"};
  // The old content is replaced, not added to. Names run from ColorA to ColorP, so index 9 is
  // ColorJ.
  SetCustomColors(list);
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list[0], "ColorA=000000");
  EXPECT_EQ(list[1], "ColorB=800000");
  EXPECT_EQ(list[9], "ColorJ=FF0000");
  EXPECT_EQ(list[15], "ColorP=FFFFFF");
}

} // namespace
