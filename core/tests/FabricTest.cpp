/*
 * Checks how the cutting settings in FabricRec and the linked list of joins at CutList travel
 * between memory and disk, both as files of their own and as blocks inside another file, and how
 * loaded values are brought into range. The routines tested work on globals: FileReading picks the
 * direction for the block routines, FileError holds the transfer error, and the record and list
 * are replaced in place. The fixture therefore gives each test its own folder and default
 * settings. A message box is answered from a queue, so a test queues the expected words before the
 * call that shows them. The last two tests check the texts of the service report built from the
 * preferences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/tests/CoreTestFiles.h"
#include "platform/files/RtlFile.h"
#include "platform/testing/ModalDriver.h"
#include "testing/FileSizeLimit.h"

namespace fs = std::filesystem;
using coretest::Bytes;
using coretest::Slurp;
using coretest::Spit;

namespace {

// Uses the program's own DoubleToReal48, so a change in that encoding would move both sides of a
// comparison made here. The bytes themselves are pinned by the Real48 tests in FilingTest.cpp.
Bytes R48(double x) {
  uint8_t b[6];
  DoubleToReal48(x, b);
  return Bytes(b, b + 6);
}

void Append(Bytes& to, const Bytes& part) {
  to.insert(to.end(), part.begin(), part.end());
}

// The joins file as its table describes it.
struct Join {
  uint8_t across;
  double position, tolerance;
};
// Builds the expected bytes by hand. The header is 6 bytes of angle, the flag, a zero and 52 spare
// bytes, so 60, or 64 with the version in front. Each join takes 3 + 6 + 6 + 36 = 51 bytes. Two
// joins with a version thus make 64 + 102 + 2 = 168 bytes.
Bytes JoinsFile(double angle, uint8_t all, const std::vector<Join>& joins, bool withVersion) {
  Bytes b;
  // Only the file that stands alone starts with these four bytes; the same data as a block inside
  // another file begins at the angle.
  if (withVersion) b = {1, 0, 0, 0};
  Append(b, R48(angle));
  b.push_back(all);
  b.push_back(0);
  b.resize(b.size() + 4 + 48, 0);
  for (const Join& j : joins) {
    // A word of 1 announces one more join, and the word 0 written after the loop ends the list. No
    // count is stored.
    Append(b, {1, 0, j.across});
    Append(b, R48(j.position));
    Append(b, R48(j.tolerance));
    b.resize(b.size() + 36, 0);
  }
  Append(b, {0, 0});
  return b;
}

// Lists the positions from the head of the list, so a comparison checks the order of the nodes as
// well as their values.
std::vector<double> Positions() {
  std::vector<double> p;
  for (JoinNode* n = CutList; n != nullptr; n = n->next)
    p.push_back(n->JoinPosition);
  return p;
}

class FabricTest : public ::testing::Test {
protected:
  // The file state is global and outlives a test, so it is put back before the defaults are
  // loaded.
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/fabric.XXXXXX";
    dir = mkdtemp(tmpl);
    SetDataFolderForTest(dir, dir + "/home");
    FileReading = true;
    FileError = 0;
    platform::IOResult();
    DefaultPrefs();
  }
  // Files a test left read-only go too: removing a file needs write permission on its folder, not
  // on the file.
  void TearDown() override {
    coretest::ForgetSettings();
    fs::remove_all(dir);
  }
  // The routines that load and save take no path. With the data folder set as above and no name
  // chosen, this is where they look.
  std::string FabricFile() const { return dir + "/UNTITLED.PST"; }
  std::string JoinsPath() const { return dir + "/UNTITLED.CUT"; }
  // Clears the free end of the record too, which no default touches.
  void FreshFabric() {
    std::memset(FabricRec, 0, FabricRecSize);
    DefaultFabric();
    // A load can raise FabricSize as far as 1992, so it is put back for the next case to start
    // from the same size.
    FabricSize = FabricOldSize;
  }

  std::string dir;
};

// A file needs at least 1114 bytes to be accepted. The size kept afterwards is the file's own,
// held between 1492 and 1992: 1200 gives 1492, 1700 stays 1700 and 2500 gives 1992.
TEST_F(FabricTest, FabricFilesOfEverySize) {
  FreshFabric();
  FabricWidth.set(1234.5);
  Bytes file(FabricRec, FabricRec + FabricRecSize);
  // Two marks in the part that defaults leave alone show how far a load reached. A file of 1700
  // bytes brings in the one at 1500 but not the one at 1991, the last byte of the record.
  file[1500] = 0x77;
  file[1991] = 0x66;
  file.resize(2500, 0xEE);

  struct Case {
    int size;
    bool read;
    int fabricSize;
  } cases[] = {{1113, false, 1492}, {1114, true, 1492}, {1200, true, 1492}, {1492, true, 1492},
               {1700, true, 1700},  {1992, true, 1992}, {2500, true, 1992}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    uitest::ResetModalDriver();
    Spit(FabricFile(), Bytes(file.begin(), file.begin() + c.size));
    // Memory is reset after the file is written, so a width of 1234.5 can only come from the file.
    // A refused file leaves the default of 914.4.
    FreshFabric();
    if (!c.read) uitest::AnswerMessage("unable to read Fabric file");
    EXPECT_EQ(ReadWriteFabricFile(true), c.read);
    EXPECT_EQ(uitest::ShownMessages().size(), c.read ? 0u : 1u);
    EXPECT_NEAR(FabricWidth.get(), c.read ? 1234.5 : 914.4, 1e-9);
    EXPECT_EQ(FabricSize, c.fabricSize);
    // The straight blade's speed lies beyond a short file and keeps its default.
    EXPECT_EQ(StraightSpeed.get(), 600);
    EXPECT_EQ(FabricRec[1500], c.size > 1500 ? 0x77 : 0);
    EXPECT_EQ(FabricRec[1991], c.size >= 1992 ? 0x66 : 0);

    // A save writes the full record of 1992 bytes whatever size was loaded, even after the refused
    // file of 1113 bytes.
    EXPECT_TRUE(ReadWriteFabricFile(false));
    EXPECT_EQ(Slurp(FabricFile()).size(), 1992u);
  }
}

// A file of the old size holds no settings of its own for the straight blade, so loading derives
// or resets them. Some values that were set before saving are replaced too: PenSmoothing goes in
// as 2 and comes back as 3.
TEST_F(FabricTest, FileFromBeforeTheStraightBladeGetsItsSettings) {
  RotarySpeed.set(700);
  StraightSpeed.set(0);
  PenSmoothing.set(2);
  StraightKnifeLift.set(50);
  Spit(FabricFile(), Bytes(FabricRec, FabricRec + FabricOldSize));
  // Wipes the values set above, so that what is checked below results from the load.
  DefaultFabric();
  ASSERT_TRUE(ReadWriteFabricFile(true));
  // 700 is the rotary speed carried over: the straight speed was set to 0 above and its default is
  // 600.
  EXPECT_EQ(StraightSpeed.get(), 700);
  EXPECT_EQ(StraightKnifeLift.get(), 0);
  EXPECT_EQ(RotaryCuspAngle.get(), 20);
  EXPECT_EQ(StraightCuspAngle.get(), 20);
  EXPECT_EQ(RotaryMinRadius.get(), 15);
  EXPECT_EQ(PenSmoothing.get(), 3);
  EXPECT_EQ(RotarySmoothing.get(), 4);
  EXPECT_EQ(StraightDelay.get(), 100);
}

// Out-of-range values mostly move to the nearest limit, but not in two cases: a CutSectionLength
// of 0.5 becomes the largest length, 100000, and a StopRate of 7 becomes 0. Limits also differ
// between tools, as -150 gives -100 for StraightStartUnder but -20 for RotaryStartUnder.
TEST_F(FabricTest, CheckFabricClampsWhatWasLoaded) {
  struct RealCase {
    fabric::RealField field;
    double in, out;
  } reals[] = {
      {FrameFactor, 1.5, 1.0},
      {FrameFactor, 0.5, 0.5},
      {CutSectionLength, 0.5, 100000},
      {RotaryCuspAngle, 0.5, 1},
      {PenCuspAngle, 60, 50},
      {RotaryMinRadius, -1, 0},
      {StraightMinRadius, 300, 200},
      {StraightKnifeLift, 2000, 1000},
      {StraightStartUnder, -150, -100},
      {StraightEndUnder, 150, 100},
      {RotaryExtraUnder, -5, 0},
      {StraightExtraUnder, 500, 100},
      {RotaryStartUnder, -150, -20},
      {RotaryEndUnder, 500, 100},
      // A frame of almost no length made a job run for ever; the dialog's least is 1 %.
      {FrameFactor, 1e-6, 0.01},
      {FrameFactor, -1, 0.01},
      {FrameFactor, 0, 0.01},
      {PenLift, 1e9, 1000},
      {PenLift, -50, -10},
      {FabricWidth, -5, 0},
      {FabricWidth, 1e12, 100000},
      {EdgeShift, 2000, 1000},
      {PanelGap, -1, 0},
      {PlotSectionLength, 1e7, 100000},
      {CutSectionLength, 1e7, 100000},
      {RotaryKnifeLift, 5000, 1000},
      {ZHomeAngle, -2000, -955},
      {ZHomeAngle, 0, 0},
  };
  // The tolerance grows with the expected value, as the rounding of a Real48 does: 1e-6 at 100000,
  // and never less than 1e-11 for small values.
  for (const auto& c : reals) {
    // Starting from defaults keeps one case's value from reaching the next, so a failure points at
    // the field named in its output.
    DefaultFabric();
    c.field.set(c.in);
    CheckFabric();
    // Real48 keeps 40 bits: 0.01 reads back as 0.010000000000005116.
    EXPECT_NEAR(c.field.get(), c.out, 1e-11 * std::max(1.0, std::abs(c.out)))
        << c.field.offset << " " << c.in;
  }
  // These fields are unsigned, so 65535 is the largest value a damaged file can hold and there is
  // no negative case.
  struct WordCase {
    fabric::WordField field;
    uint16_t in, out;
  } words[] = {
      {StraightSmoothing, 0, 1}, {RotarySmoothing, 9, 5},
      {PenSmoothing, 3, 3},      {StraightDelay, 3000, 2000},
      {StraightSpeed, 5, 10},    {StraightSpeed, 65535, 2000},
      {PenSpeed, 0, 10},         {MoveSpeed, 0, 10},
      {RotarySpeed, 9000, 2000}, {PenDelay, 9000, 4000},
      {RotaryDelay, 4000, 4000}, {BounceUpValue, 300, 200},
      {StopRate, 7, 0},          {StopRate, 2, 2},
  };
  for (const auto& c : words) {
    DefaultFabric();
    c.field.set(c.in);
    CheckFabric();
    EXPECT_EQ(c.field.get(), c.out) << c.field.offset << " " << c.in;
  }
}

TEST_F(FabricTest, FabricSaveFailuresAreReported) {
  std::string bad = dir + "/no such folder/A.PST";
  FabricFileName.set(bad);
  uitest::AnswerMessage("The following file/folder is not valid: \"" + bad +
                        "\".  Use \"Save As...\" from the \"Plot Options\" dialogue to specify a "
                        "valid name.");
  EXPECT_FALSE(ReadWriteFabricFile(false));
  // Reading from the same bad path fails as well, but silently. The count of two messages at the
  // end of the saves proves that nothing was shown here.
  EXPECT_FALSE(ReadWriteFabricFile(true)); // missing: no message

  FabricFileName.set(FabricFile());
  Spit(FabricFile(), Bytes(1992, 0));
  chmod(FabricFile().c_str(), 0444);
  uitest::AnswerMessage("This file is read-only and cannot be overwritten: \"" + FabricFile() +
                        "\"");
  EXPECT_FALSE(ReadWriteFabricFile(false));
  EXPECT_EQ(uitest::ShownMessages().size(), 2u);

  // A read-only file is read, and stays read-only.
  FabricWidth.set(100);
  Bytes file(FabricRec, FabricRec + FabricRecSize);
  // The file must be writable again for the test itself to replace its contents; the read-only
  // mode then returns before the load.
  chmod(FabricFile().c_str(), 0644);
  Spit(FabricFile(), file);
  chmod(FabricFile().c_str(), 0444);
  // Puts the width back to its default, so the 100 found below was read from the file.
  DefaultFabric();
  EXPECT_TRUE(ReadWriteFabricFile(true));
  EXPECT_NEAR(FabricWidth.get(), 100, 1e-9);
  EXPECT_EQ(coretest::Mode(FabricFile()), 0444);
}

// Every settings file that cannot be saved says so and which file, and the values in
// memory stay as entered: read-only, and a file-size limit (a full disk to the program).
TEST_F(FabricTest, SettingsSavesThatFailSaySoAndKeepTheValues) {
  // The text in what is also part of the expected message, "The table joins could not be saved to
  // ...", so it must match the program's wording exactly.
  struct Save {
    const char* what;
    std::string path;
    std::function<bool()> save;
  } saves[] = {
      {"fabric settings", FabricFile(), [] { return ReadWriteFabricFile(false); }},
      {"table joins", JoinsPath(), [] { return ReadWriteCutListFile(false); }},
      {"preferences", dir + "/UNTITLED.QVR", [] { return ReadWritePrefsFile(false); }},
  };
  FabricWidth.set(1234);
  // One join at position 250 gives the joins file something to save and a value to look for after
  // the failure.
  CutList = new JoinNode{0, 250, 5, nullptr};
  for (const Save& s : saves) {
    SCOPED_TRACE(s.what);
    const Bytes old(3000, 0x5A);
    Spit(s.path, old);
    chmod(s.path.c_str(), 0444);
    uitest::ResetModalDriver();
    // The fabric file keeps its own older words for a read-only file.
    uitest::AnswerMessage(s.path == FabricFile()
                              ? "This file is read-only and cannot be overwritten"
                              : "the file or its folder is read-only");
    EXPECT_FALSE(s.save());
    // No answer left in the queue means that the expected message really appeared.
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
    // Write permission comes back so that the second attempt meets the size limit and not the
    // read-only check.
    chmod(s.path.c_str(), 0644);

    uitest::ResetModalDriver();
    // The joins go through the field primitives, which report the failed transfer first.
    if (s.path == JoinsPath()) uitest::AnswerMessage("Error 101 : Disk write error : Disk Full");
    uitest::AnswerMessage(std::string("The ") + s.what + " could not be saved to \"" + s.path +
                          "\": the disk is full.");
    bool saved = true;
    // 64 bytes is too little for the settings record of 1992 bytes and for the joins, which need
    // 64 + 51 + 2 = 117, so the write breaks off part way.
    testsupport::WithFileSizeLimit(64, [&] { saved = s.save(); });
    EXPECT_FALSE(saved);
    EXPECT_EQ(uitest::PendingAnswers(), 0u);
    // A failed save must leave the previous file byte for byte as it was, not cut short or half
    // replaced.
    EXPECT_EQ(Slurp(s.path), old);
    EXPECT_NEAR(FabricWidth.get(), 1234, 1e-9);
    ASSERT_NE(CutList, nullptr);
    EXPECT_EQ(CutList->JoinPosition, 250);
    uitest::ResetModalDriver();
  }
}

// The block is the file name as a string of 256 bytes, then the record's size as a word, then the
// record. The stored size lets a reader step over a block longer than its own record.
TEST_F(FabricTest, FabricBlockInsideAnotherFile) {
  FabricFileName.set("/lofts/heavy.PST");
  FabricWidth.set(1524);
  std::string path = dir + "/report.dat";
  ASSERT_TRUE(RewriteFileChecked(path, false));
  FileReading = false;
  ReadWriteFabricBlock();
  CloseBinFile();
  Bytes block = Slurp(path);
  ASSERT_EQ(block.size(), 256u + 2 + 1992);
  // The first byte of a string is its length, and "/lofts/heavy.PST" has 16 characters.
  EXPECT_EQ(block[0], 16);
  EXPECT_EQ(block[256] | block[257] << 8, 1992);

  // Both values are changed first, so finding the old ones again shows that the block restored
  // them.
  FabricFileName.set("other");
  DefaultFabric();
  ASSERT_TRUE(ResetFileChecked(path, false));
  FileReading = true;
  ReadWriteFabricBlock();
  CloseBinFile();
  EXPECT_EQ(FabricFileName.get(), "/lofts/heavy.PST");
  EXPECT_NEAR(FabricWidth.get(), 1524, 1e-9);

  // A block longer than the record: the rest is passed over, the record is not overrun.
  Bytes big(block.begin(), block.begin() + 256);
  Append(big, {0xB8, 0x0B}); // 3000
  // Of these 3000 bytes 1992 fill the record and the other 1008 must be skipped.
  big.resize(big.size() + 3000, 0x33);
  // A known word right behind the block: reading 0x1234 proves that the reader stopped exactly at
  // the block's end.
  Append(big, {0x34, 0x12});
  Spit(path, big);
  ASSERT_TRUE(ResetFileChecked(path, false));
  FileReading = true;
  ReadWriteFabricBlock();
  uint16_t next = 0;
  ReadWriteWord(next);
  CloseBinFile();
  EXPECT_EQ(next, 0x1234);
  EXPECT_EQ(FabricRec[1991], 0x33);
}

// Loading puts each join at the head of the list, so file order 100, 200, 300 becomes 300, 200,
// 100 in memory. Saving walks from the head and writes that order, so one load and save turns the
// file round.
TEST_F(FabricTest, JoinsFileReversesOnEachLoadAndSave) {
  Spit(JoinsPath(), JoinsFile(45, 1, {{0, 100, 5}, {1, 200, 2.5}, {0, 300, 5}}, true));
  ReadWriteCutListFile(true);
  EXPECT_EQ(FileError, 0);
  EXPECT_EQ(Positions(), (std::vector<double>{300, 200, 100}));
  EXPECT_EQ(CutList->next->AcrossTable, 1);
  EXPECT_EQ(CutList->next->JoinTolerance, 2.5);
  EXPECT_EQ(AllJoins, 1);
  // The load also works out the tangent of the angle limit: 45 degrees gives 1.
  EXPECT_NEAR(AngleLimitTan, 1.0, 1e-9);

  ReadWriteCutListFile(false);
  EXPECT_EQ(Slurp(JoinsPath()), JoinsFile(45, 1, {{0, 300, 5}, {1, 200, 2.5}, {0, 100, 5}}, true));

  KillCutList();
  EXPECT_EQ(CutList, nullptr);
  ReadWriteCutListFile(false);
  // An empty list still writes the header and the closing zero word, 66 bytes in all.
  EXPECT_EQ(Slurp(JoinsPath()), JoinsFile(45, 1, {}, true));
}

// At 90 and -90 degrees the computed tangent would be enormous, so the load stores 0 instead. An
// ordinary angle such as 5 keeps its true tangent.
TEST_F(FabricTest, AngleLimitNearARightAngleGivesNoHugeTangent) {
  struct Case {
    double angle, tangent;
  } cases[] = {{90, 0}, {0, 0}, {5, 0.087488663525924}, {-90, 0}};
  for (const auto& c : cases) {
    Spit(JoinsPath(), JoinsFile(c.angle, 0, {}, true));
    ReadWriteCutListFile(true);
    EXPECT_NEAR(AngleLimitTan, c.tangent, 1e-9) << c.angle;
  }
}

TEST_F(FabricTest, DamagedOrMissingJoinsFile) {
  ReadWriteCutListFile(true); // missing: nothing changes, nothing shown
  EXPECT_EQ(CutList, nullptr);
  EXPECT_EQ(AngleLimit, 5.0);

  // A damaged file changes nothing of the joins in use, header included.
  Spit(JoinsPath(), JoinsFile(5, 0, {{0, 50, 5}}, true));
  ASSERT_TRUE(ReadWriteCutListFile(true));
  Bytes file = JoinsFile(30, 1, {{0, 100, 5}, {0, 200, 5}}, true);
  // The cut leaves 146 of 168 bytes. The first join is whole and the second still has its position
  // and tolerance, but the end of its spare bytes is gone. Even so, nothing of this file may be
  // taken over.
  file.resize(file.size() - 2 - 20); // the second join cut short
  Spit(JoinsPath(), file);
  uitest::AnswerMessage("Error 100 : ");
  EXPECT_FALSE(ReadWriteCutListFile(true));
  EXPECT_EQ(Positions(), (std::vector<double>{50}));
  EXPECT_EQ(AngleLimit, 5.0);
  EXPECT_EQ(AllJoins, 0);

  // So does a damaged block inside another file.
  Spit(dir + "/report.dat", Bytes(file.begin() + 4, file.end()));
  ASSERT_TRUE(ResetFileChecked(dir + "/report.dat", false));
  FileReading = true;
  uitest::AnswerMessage("Error 100 : ");
  ReadWriteCutList();
  CloseBinFile();
  EXPECT_EQ(Positions(), (std::vector<double>{50}));

  // A read-only joins file is read and keeps its mode.
  Spit(JoinsPath(), JoinsFile(5, 0, {{0, 70, 5}}, true));
  chmod(JoinsPath().c_str(), 0444);
  // Emptying the list first makes sure that the 70 below comes from the read-only file.
  KillCutList();
  EXPECT_TRUE(ReadWriteCutListFile(true));
  EXPECT_EQ(Positions(), (std::vector<double>{70}));
  EXPECT_EQ(coretest::Mode(JoinsPath()), 0444);
}

// The file's 100, 200 is held as 200, 100 and written to the block that way. Reading the block
// turns it round again, so the list ends as 100, 200.
TEST_F(FabricTest, JoinsBlockReplacesTheList) {
  Spit(JoinsPath(), JoinsFile(5, 0, {{0, 100, 5}, {0, 200, 5}}, true));
  ReadWriteCutListFile(true);
  std::string path = dir + "/report.dat";
  ASSERT_TRUE(RewriteFileChecked(path, false));
  FileReading = false;
  ReadWriteCutList();
  CloseBinFile();
  EXPECT_EQ(Slurp(path), JoinsFile(5, 0, {{0, 200, 5}, {0, 100, 5}}, false));

  // An extra join at the head must be gone after the load, which shows that a block replaces the
  // list and does not add to it.
  CutList = new JoinNode{0, 999, 1, CutList};
  ASSERT_TRUE(ResetFileChecked(path, false));
  FileReading = true;
  ReadWriteCutList();
  CloseBinFile();
  EXPECT_EQ(Positions(), (std::vector<double>{100, 200}));
}

// Dates are counted in days with the time as a fraction: 43000.5 is noon on 22/09/2017. A whole
// number such as 43300 is shown without a time. The distance of 123456789 appears as 123km, a
// millionth of it.
TEST_F(FabricTest, ServiceReportOfACutterWithItsAccuracyLog) {
  VersionDate.set("22nd May 2018");
  CreatedTime.set(43000.5);
  LastSavedTime.set(43242.25);
  DistancePlotted.set(123456789);
  USBCANComPort.set(1);
  ComPortIndex.set(2);
  MachineType.set(17);
  XScale.set(5.33);
  YScale.set(5.7);
  BladeStepsPerDegree.set(4.5);
  AccuracyLogCount.set(2);
  // The report turns steps into distances and degrees with the scales set above: 533 / 5.33 = 100,
  // -285 / 5.7 = -50 and 90 / 4.5 = 20.
  SetAccuracyEntry(0, {533, -285, 90, 43242.25, 0, 7});
  SetAccuracyEntry(1, {0, 57, -9, 43300, 0, 12});
  OscillatorSpeed.set(1.25);
  ResendCount.set(3);
  ResendSuccessfulCount.set(2);
  OscillatorChangeCount.set(1);
  LeftOnOverNightCount.set(4);
  MaxTemperature.set(61);
  MaxTemperatureTime.set(43300.75);

  const std::vector<std::string> expected = {
      "Program Version  : 1153   version date :22nd May 2018\r\rPreference file :\r"
      "     created         22/09/2017 12:00:00\r"
      "     last saved      22/05/2018 06:00:00\r"
      "     plotting        123km",
      "USBCANComPort+1, picComPort2+1 : 2 , 3",
      "inaccuracy count   : 2\r\r"
      "   100.000-50.000   20.000              7         22/05/2018 06:00:00\r"
      "   0.000  10.000    -2.000              12        19/07/2018\r",
      "OscillatorSpeed 1.25",
      "NewCutterIIIresendcount 3",
      "cutterIIIresendSuccessfulCount 2",
      "cutterIIIOscillatorChangeCount 1",
      "cutterIIIBurnOldVersion 0",
      "cutterIIILeftOnOverNight 4",
      "cutterIIImaxTemperature 61  on 19/07/2018 18:00:00",
      "no boardID since before version 1091",
  };
  // The boxes open one after another inside ShowServiceReport, so the answers are queued
  // beforehand in the order of the boxes.
  for (const auto& text : expected)
    uitest::AnswerMessage(text);
  ShowServiceReport(true);
  EXPECT_EQ(uitest::ShownMessages(), expected);

  // With a board number set, the last text gives that number in place of the "no boardID" line.
  ControllerBoardID.set(4711);
  EXPECT_EQ(ServiceReportTexts(true).back(), "ControllerBoardID 4711");

  // A log count beyond what the record holds lists the entries that fit.
  AccuracyLogCount.set(50);
  std::string log = ServiceReportTexts(true)[2];
  // The heading ends with two carriage returns and each entry with one, so counting them counts
  // the entries listed.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), 2 + MaxAccuracyEntries);
}

// Without the cutter's details the report stops after two texts. 43101 is a whole day, so the date
// stands without a time.
TEST_F(FabricTest, PlainServiceReport) {
  VersionDate.set("22nd May 2018");
  LastSavedTime.set(43101); // before the record was made: no "created" line
  const std::vector<std::string> expected = {
      "Program Version  : 1153   version date :22nd May 2018\r\rPreference file :\r"
      "     last saved      01/01/2018\r"
      "     plotting        0km",
      "USBCANComPort+1, picComPort2+1 : 0 , 1",
  };
  for (const auto& text : expected)
    uitest::AnswerMessage(text);
  ShowServiceReport(false);
  EXPECT_EQ(uitest::ShownMessages(), expected);
}

} // namespace
