/*
 * Checks reading and writing of sail files against the global Sail, EyeletLines and DesignViews.
 * Input comes either from the hand-built bytes of sailfile::Build or from a file the program has
 * just written, and passes through a temporary directory that lives for one test. The central
 * check is that reading a file and writing it again gives the same bytes; the others cover older
 * versions, counts the model cannot hold, damaged files and failing saves. Where a file is
 * refused, the tests set Sail.comment beforehand and look for it afterwards, to see that the
 * current sail was kept.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Filing.h"
#include "sail/Battens.h"
#include "sail/EyeletLines.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"
#include "sail/StoredViews.h"
#include "sail/tests/SailFileBytes.h"
#include "sail/tests/SailTestUtil.h"

using sailfile::Bytes;
using sailfile::Content;
using sailtest::DefaultSailOfType;
using sailtest::MessageLog;

namespace {

// Leaves a sail with B-spline chords and three battens, so that the optional chord curves and the
// batten records are in the file too. The battens are numbered from 1, so battens[2] is the
// second.
void BattensAndChordsForFile() {
  Sail.bsplineChords = 1;
  PrepareSailModel();
  InstallBattens(3, false);
  Sail.battens[2].fullLength = 1;
}

// Gives each test its own directory and a default main sail without eyelet lines. Write and Read
// go through the same open, transfer and close steps as each other, and differ in how they leave
// FileError.
class SailFile : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/sailfileXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir = pattern;
    DefaultSailOfType(SailTypeMain);
    // The eyelet lines are kept outside Sail, so they are emptied here in their own right; lines
    // from an earlier test would otherwise change the bytes written.
    EyeletLines.count = 0;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  void Put(const std::string& path, const Bytes& b) const {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  Bytes Get(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // False when the file cannot be opened, when WriteSail fails, or when an error shows up by the
  // time the file is closed. FileError is left as it is, so a test that expects a failure has to
  // clear it before going on.
  bool Write(const std::string& path) const {
    if (!RewriteFileChecked(path, false)) return false;
    bool ok = WriteSail();
    CloseBinFile();
    return ok && FileError == 0;
  }
  bool Read(const std::string& path) const {
    if (!ResetFileChecked(path, false)) return false;
    bool ok = ReadSail();
    CloseBinFile();
    // Cleared after the result is taken, so that an expected read failure does not make the next
    // Write report false.
    FileError = 0;
    return ok;
  }
  bool ReadBytes(const Bytes& b) const {
    Put(Path("IN.MAN"), b);
    return Read(Path("IN.MAN"));
  }
  // Saves the current sail and returns the bytes. OUT.MAN stays in the directory, and a test may
  // read it back afterwards.
  Bytes Written() const {
    EXPECT_TRUE(Write(Path("OUT.MAN")));
    return Get(Path("OUT.MAN"));
  }

  std::string dir;
};

// The second byte holds two bits: 1 for a head angle other than 90, 2 for a roach measured from
// the back of the head. An angle of 90.0005 still counts as 90, so the third case gives 2 and not
// 3. Around it stand the leading 1, version 9 with its low byte first, the sail type and an owner
// word of zero.
TEST_F(SailFile, HeaderBytes) {
  struct Case {
    uint8_t type;
    double headAngle;
    uint8_t fromBack;
    uint8_t flags;
  } const cases[] = {{SailTypeJib, 90, 0, 0},
                     {SailTypeMain, 80, 0, 1},
                     {SailTypeGaff, 90.0005, 1, 2},
                     {SailTypeMain, 100, 1, 3}};
  for (const Case& c : cases) {
    Sail.sailType = c.type;
    Sail.headAngle = c.headAngle;
    Sail.roachFromBackOfHead = c.fromBack;
    Bytes b = Written();
    ASSERT_GE(b.size(), 7u);
    EXPECT_EQ((Bytes{1, c.flags, 9, 0, c.type, 0, 0}), Bytes(b.begin(), b.begin() + 7))
        << int(c.type);
  }
}

TEST_F(SailFile, HandBuiltVersion9ReadsFieldByFieldAndWritesBackTheSameBytes) {
  for (int bspline : {0, 1}) {
    Content c;
    c.bspline = bspline;
    c.lines = sailfile::Lines(14);
    Bytes in = sailfile::Build(c);
    ASSERT_TRUE(ReadBytes(in)) << bspline;
    EXPECT_EQ(1, Sail.sailType);
    EXPECT_EQ(11000, Sail.luffLength);
    EXPECT_EQ(4200, Sail.dims[0]);
    EXPECT_NEAR(0.98, Sail.dims[14], 1e-9);
    EXPECT_EQ(4200, Sail.clewPoint.x);
    ASSERT_EQ(3, Sail.battenCount);
    EXPECT_EQ(902, Sail.battens[2].length);
    EXPECT_NEAR(0.02, Sail.battens[2].hollow, 1e-9);
    EXPECT_EQ(45, Sail.viewPositions[2]);
    EXPECT_EQ(85, Sail.headAngle);
    EXPECT_EQ("hand made", Sail.comment);
    EXPECT_NEAR(0.3, Sail.curves[SlotForwardDepthPos].points[1].y, 1e-9);
    // The top curves are in the file only with B-spline chords, where they hold 0.6; without them
    // the reader fills in 0.25.
    EXPECT_NEAR(bspline ? 0.6 : 0.25, Sail.curves[SlotTopLeft].points[0].y, 1e-9);
    ASSERT_EQ(14, EyeletLines.count);
    // The twelfth line is past the ten of the first part, so it can only come from the full list.
    // With i = 11 its number is 3 + 11 = 14, its option 12 and its spacing 10 + 11 = 21.
    const EyeletLine& line12 = EyeletLines.lines[11];
    EXPECT_NEAR(0.6, line12.luffPos, 1e-9);
    EXPECT_EQ(14, line12.number);
    EXPECT_EQ(1, line12.flags);
    EXPECT_EQ(12, line12.lineOption);
    EXPECT_EQ(21, line12.spacing1);
    // Lines 1 to 10 take their flags from the first part's extras.
    EXPECT_EQ(1, EyeletLines.lines[1].flags);
    EXPECT_EQ(2, EyeletLines.lines[1].lineOption);
    EXPECT_EQ(30, DesignViews.lightElevation);
    // View i is built with a scroll of 100 * i, so the third one has 300.
    EXPECT_EQ(300, DesignViews.views[2].scroll[0]);
    EXPECT_EQ(1, Sail.girthEnabled[0]);
    EXPECT_EQ(1, Sail.girthEnabled[2]);
    EXPECT_EQ(in, Written()) << bspline;
  }
}

TEST_F(SailFile, WriteReadWriteGivesTheSameBytes) {
  // The model's own sail: three installed battens, fourteen eyelet lines, views and girths.
  BattensAndChordsForFile();
  EyeletLines.count = 14;
  for (int i = 0; i < 14; ++i) {
    EyeletLine& l = EyeletLines.lines[i];
    InitEyeletLine(l);
    l.kind = static_cast<uint16_t>(i % 3);
    l.luffPos = 0.05 * (i + 1);
    l.number = static_cast<uint16_t>(i + 2);
    l.lineOption = i;
    l.flags = static_cast<uint16_t>(i & 1);
  }
  Sail.comment = "write read write";
  Sail.girthEnabled[1] = 1;
  DesignViews.views[1].scroll[0] = 123;
  Bytes first = Written();
  // Changed between the two saves, so that the check below shows the comment came from the file
  // and was not simply left in memory.
  Sail.comment = "other";
  ASSERT_TRUE(Read(Path("OUT.MAN")));
  EXPECT_EQ(3, Sail.battenCount);
  EXPECT_EQ(14, EyeletLines.count);
  EXPECT_EQ("write read write", Sail.comment);
  EXPECT_EQ(first, Written());
}

TEST_F(SailFile, OlderVersionsGetTheirDefaults) {
  Content v0;
  v0.version = 0;
  v0.flags = 0;
  v0.lines = sailfile::Lines(2);
  ASSERT_TRUE(ReadBytes(sailfile::Build(v0)));
  // The builder writes ten triples in the body and the eleventh only from version 1 on, so this
  // one must get the default 0, 1, 1.
  EXPECT_EQ(0, Sail.reservedTriples[10].x);
  EXPECT_EQ(1, Sail.reservedTriples[10].y);
  EXPECT_EQ(1, Sail.reservedTriples[10].z);
  ASSERT_EQ(2, Sail.curves[SlotGaffRound].count);
  EXPECT_EQ(0, Sail.curves[SlotGaffRound].points[1].y);
  for (int slot : {SlotForwardDepthPos, SlotAftDepthPos, SlotTopLeft, SlotTopRight})
    EXPECT_EQ(0.25, Sail.curves[slot].points[1].y) << slot;
  EXPECT_EQ(0, Sail.curves[SlotSpare].points[1].y);
  EXPECT_EQ("", Sail.comment);
  ASSERT_EQ(2, EyeletLines.count);
  // The defaults 10, 20 and 10 differ from the 11, 25 and 8 the builder would store for this line,
  // so stored values cannot pass for defaults.
  EXPECT_EQ(10, EyeletLines.lines[1].spacing1);
  EXPECT_EQ(20, EyeletLines.lines[1].width);
  EXPECT_EQ(10, EyeletLines.lines[1].spacing3);
  EXPECT_EQ(90, Sail.headAngle);

  // Without B-spline chords, version 6 stores the shape factors and version 5 does not.
  for (uint16_t version : {5, 6}) {
    Content c;
    c.version = version;
    c.flags = 0;
    c.lines = sailfile::Lines(12);
    ASSERT_TRUE(ReadBytes(sailfile::Build(c))) << version;
    double expect = version == 6 ? 0.3 : 0.25;
    EXPECT_NEAR(expect, Sail.curves[SlotForwardDepthPos].points[0].y, 1e-9) << version;
    EXPECT_NEAR(expect, Sail.curves[SlotAftDepthPos].points[0].y, 1e-9) << version;
    EXPECT_EQ(12, EyeletLines.count);
    EXPECT_EQ(12, EyeletLines.lines[11].spacing1 - 10 + 1);
    EXPECT_EQ("hand made", Sail.comment);
    EXPECT_EQ(90, Sail.headAngle);
  }
}

TEST_F(SailFile, NewerFilesAndOwnerWords) {
  Sail.comment = "kept";
  Content c;
  // A flag value of 4 makes the reader refuse the file, although the version is still 9.
  c.flags = 4;
  MessageLog log;
  EXPECT_FALSE(ReadBytes(sailfile::Build(c)));
  EXPECT_EQ(std::vector<std::string>{"Sorry - this file was created by a newer version of Quintar "
                                     "and can not be read"},
            log.texts());
  EXPECT_EQ("kept", Sail.comment);
  // An owner word is followed by a second word, which is skipped.
  Content owned;
  owned.owner = 7;
  EXPECT_TRUE(ReadBytes(sailfile::Build(owned)));
  EXPECT_EQ(11000, Sail.luffLength);
}

TEST_F(SailFile, OldShelfFootGetsItsSlope) {
  Content c;
  // A shelf foot stored with slope 0 makes the reader work out a slope and say so in a message
  // that gives it in degrees.
  c.shelfFoot = 1;
  c.shelfSlope = 0;
  MessageLog log;
  ASSERT_TRUE(ReadBytes(sailfile::Build(c)));
  ASSERT_EQ(1u, log.texts().size());
  EXPECT_EQ(0u, log.texts()[0].find("Updating shelf foot : "));
  EXPECT_NE(std::string::npos, log.texts()[0].find(" degrees"));
  // A stored slope is kept as it is.
  log.Clear();
  c.shelfSlope = 0.7;
  ASSERT_TRUE(ReadBytes(sailfile::Build(c)));
  EXPECT_TRUE(log.texts().empty());
  EXPECT_NEAR(0.7, Sail.curves[SlotDepth].shelfSlope, 1e-9);
}

TEST_F(SailFile, StoredViewsAndTheTwoGirthCopies) {
  Content c;
  c.viewCount = 7;
  c.girth1 = 1;
  c.girth1Again = 0;
  ASSERT_TRUE(ReadBytes(sailfile::Build(c)));
  // The seventh view lands in the fifth slot, over the sixth.
  EXPECT_EQ(700, DesignViews.views[4].scroll[0]);
  EXPECT_EQ(14, DesignViews.views[4].lightAzimuth);
  EXPECT_EQ(400, DesignViews.views[3].scroll[0]);
  // The first box is stored twice, here as 1 and then 0; the second copy decides.
  EXPECT_EQ(0, Sail.girthEnabled[0]);
  c.viewCount = 2;
  ASSERT_TRUE(ReadBytes(sailfile::Build(c)));
  EXPECT_EQ(200, DesignViews.views[1].scroll[0]);
  // With two stored views the remaining slots are marked empty, so the seven views of the read
  // before do not linger in them.
  EXPECT_EQ(EmptyViewSlot, DesignViews.views[2].scroll[0]);
  EXPECT_EQ(0, DesignViews.views[2].lightElevation);
  // Written back: five views, the first girth box twice.
  Bytes out = Written();
  // The file ends with a 256-byte comment, and the four girth bytes stand just before it; this is
  // the index of the first of them.
  size_t last = out.size() - 256 - 4;
  EXPECT_EQ(out[last], out[last + 1]);
}

TEST_F(SailFile, CountsOutsideTheModelDoNotMisalignTheFile) {
  MessageLog log;
  // 25 battens stored: 20 kept, the others read past.
  Content many;
  many.battenCount = 25;
  many.battenRecords = 25;
  ASSERT_TRUE(ReadBytes(sailfile::Build(many)));
  EXPECT_EQ(std::vector<std::string>{"Too many battens : 25"}, log.texts());
  EXPECT_EQ(MaxBattens, Sail.battenCount);
  EXPECT_EQ(920, Sail.battens[20].length);
  // The comment and the head angle are stored after the battens, so they come out right only if
  // the five surplus records were read past in full.
  EXPECT_EQ("hand made", Sail.comment);
  EXPECT_EQ(85, Sail.headAngle);
  // A negative count is none.
  log.Clear();
  Content none;
  none.battenCount = -4;
  none.battenRecords = 0;
  ASSERT_TRUE(ReadBytes(sailfile::Build(none)));
  EXPECT_EQ(0, Sail.battenCount);
  EXPECT_EQ(85, Sail.headAngle);
  // 230 eyelet lines: 200 kept, in both parts.
  Content lines;
  lines.lines = sailfile::Lines(230);
  lines.firstPartCount = 230;
  ASSERT_TRUE(ReadBytes(sailfile::Build(lines)));
  EXPECT_EQ(MaxEyeletLines, EyeletLines.count);
  // Line i is numbered 3 + i, so the last one kept, at index 199, has 202.
  EXPECT_EQ(200 + 2, EyeletLines.lines[199].number);
  EXPECT_EQ(85, Sail.headAngle);
  EXPECT_EQ("hand made", Sail.comment);
  // Surplus eyelet lines are dropped without a message, unlike surplus battens.
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(SailFile, ShortAndDamagedFilesLeaveTheSailAlone) {
  Content c;
  c.lines = sailfile::Lines(14);
  Bytes good = sailfile::Build(c);
  Sail.comment = "current";
  MessageLog log;
  // Cuts from the empty file onwards in steps of 37 bytes, so that the end falls in many different
  // sections. Every cut must be refused, with the refusal as the last message.
  for (size_t cut = 0; cut < good.size(); cut += 37) {
    log.Clear();
    EXPECT_FALSE(ReadBytes(Bytes(good.begin(), good.begin() + cut))) << cut;
    ASSERT_FALSE(log.texts().empty()) << cut;
    EXPECT_EQ(0u, log.texts().back().rfind("Unable to read sail: the file \"", 0)) << cut;
    for (const std::string& t : log.texts())
      EXPECT_EQ(std::string::npos, t.find(" in ReadWrite")) << cut << ": " << t;
    EXPECT_EQ("current", Sail.comment) << cut;
    EXPECT_EQ(SailTypeMain, Sail.sailType);
  }
  // Damaged bytes anywhere: the read carries on to a result and never runs off the records.
  for (size_t at = 7; at < good.size(); at += 11) {
    Bytes bad = good;
    bad[at] ^= 0xA5;
    bad[(at * 7) % bad.size()] = 0xFF;
    log.Clear();
    if (!ReadBytes(bad)) {
      EXPECT_TRUE(log.Saw("Unable to read sail") || log.Saw("Sorry - ") ||
                  log.Saw("no sail can be made"))
          << at;
    }
    // These limits hold whether the file was accepted or refused, because code that walks the
    // battens, lines and curves relies on them.
    EXPECT_LE(Sail.battenCount, MaxBattens);
    EXPECT_GE(Sail.battenCount, 0);
    EXPECT_LE(EyeletLines.count, MaxEyeletLines);
    for (const SplineRec& s : Sail.curves)
      EXPECT_GE(s.count, 2) << at;
  }
}

// A sail that opens can be saved again: a file whose values give the model reals the file
// cannot hold (here: a real of any size or a tiny one anywhere in the file) is either
// read and saved, or refused with a message that names it, the current sail kept.
TEST_F(SailFile, WhatOpensCanBeSavedAgain) {
  BattensAndChordsForFile();
  Bytes good = Written();
  MessageLog log;
  int refused = 0;
  // Every eleventh place, a huge and a small real in turn: enough to reach the curves whose
  // fitting breaks down, at a cost a test can bear.
  for (size_t at = 7, k = 0; at + 6 <= good.size(); at += 11, ++k) {
    for (uint8_t exponent : {k % 2 ? 0xFF : 0x9D}) {
      Bytes bad = good;
      bad[at] = exponent;
      bad[at + 5] = 0x7F;
      // A file accepted in an earlier round has replaced the sail, so each round starts again from
      // the default one.
      DefaultSailOfType(SailTypeMain);
      Sail.comment = "current";
      log.Clear();
      // The refusal names the file by SailFileName, which Read does not set.
      SailFileName = Path("IN.MAN");
      if (!ReadBytes(bad)) {
        if (log.Saw("no sail can be made")) {
          ++refused;
          EXPECT_TRUE(log.Saw("\"" + Path("IN.MAN") + "\"")) << at;
          EXPECT_EQ("current", Sail.comment) << at;
        }
        continue;
      }
      PrepareSailModel();
      // Drops what the reading reported, so that an overflow seen below belongs to the save.
      log.Clear();
      EXPECT_TRUE(Write(Path("OUT.MAN"))) << at << " " << int{exponent};
      EXPECT_FALSE(log.Saw("Floating point overflow")) << at;
    }
  }
  // Without a single refusal the checks inside the branch above would never have run, and the test
  // would pass without testing them.
  EXPECT_GT(refused, 0) << "the fixture no longer reaches the model's limits";
}

TEST_F(SailFile, FailedSaveReportsAndKeepsTheOldFile) {
  ASSERT_TRUE(Write(Path("KEEP.MAN")));
  Bytes old = Get(Path("KEEP.MAN"));
  Sail.comment = "changed";
  // Room for the body but not for the sections after it.
  struct rlimit limit, low;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &limit));
  low = limit;
  // The limit must be smaller than the old file, or the save would succeed; the next line makes
  // sure of it.
  low.rlim_cur = 2600;
  ASSERT_LT(low.rlim_cur, old.size());
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
  // write fail with an error that WriteSail can report.
  sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &low));
  MessageLog log;
  bool opened = RewriteFileChecked(Path("KEEP.MAN"), false);
  bool ok = opened && WriteSail();
  CloseBinFile();
  // The limit applies to the whole process, so it is lifted before any check can leave the test,
  // and only after the file is closed.
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, oldHandler);
  FileError = 0;
  ASSERT_TRUE(opened);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Saw("Unable to save sail"));
  EXPECT_EQ(old, Get(Path("KEEP.MAN")));

  // A value too large for the file's reals abandons the save the same way.
  log.Clear();
  // A 6-byte real reaches only about 1.7e38, so 1e300 cannot be stored.
  Sail.dims[0] = 1e300;
  EXPECT_FALSE(Write(Path("KEEP.MAN")));
  FileError = 0;
  EXPECT_EQ((std::vector<std::string>{"Floating point overflow", "Unable to save sail"}),
            log.texts());
  EXPECT_EQ(old, Get(Path("KEEP.MAN")));
}

} // namespace
