/*
 * Checks that panel-layout files are read, written back and refused as they should be. CnfWriter
 * puts a file together as bytes, ReadFile passes them through a temporary file to ReadConfig, and
 * WrittenFile returns what WriteConfig makes of the layout now in memory. Good files must come
 * back byte for byte and still build. Damaged ones must leave the previously loaded layout in
 * place, so those tests load a known layout first and compare against it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutFile.h"
#include "layout/tests/ScriptedDialogs.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FixtureBytes.h"

using sailtest::MessageLog;
using testsupport::Bytes;

namespace {

// A panel-layout file written field by field from the format's block tables.
struct CnfWriter : testsupport::FieldWriter<CnfWriter> {
  CnfWriter& header(int code, int version = 3, int owner = 0) {
    u16(1).u8(version).u8(0).u8(code).real(20).real(25).real(30).real(5).u16(owner);
    // The extra word is present just when the owner is not 0, so the length of the header depends
    // on it.
    if (owner) u16(0x1234);
    return zeros(2 + 18);
  }
  CnfWriter& group(int kind, int subtype, double fabric, double seam, double number,
                   double positionB = 0.5) {
    // The leading 1 announces another record, and the callers end the list with a 0 word. Twist
    // seams are stored in the same way.
    u16(1)
        .u8(kind)
        .u8(subtype)
        .u8(kind == 8 ? 1 : 0)
        .u8(2)
        .real(fabric)
        .real(seam)
        .real(30)
        .real(number);
    real(1).real(5).real(1).real(0.03).u16(99).u8(1).u16(0).u16(1).u8(0).u8(0);
    return real(0.5).real(0).real(positionB).real(0.5).zeros(6);
  }
  CnfWriter& twist(double luff, double leech, int orientation) {
    return u16(1).real(luff).real(leech).u8(orientation).zeros(4 + 18);
  }
  CnfWriter& interface(double seam, double luff, double leech) {
    return u8(1).u8(0).real(seam).real(0.5).real(luff).real(leech).u8(1).u8(0).u8(0).zeros(4 + 30);
  }
  CnfWriter& mitre(double up, double seam, int top) {
    return real(up).real(seam).u8(top).zeros(10 + 90);
  }
  CnfWriter& inner(const std::string& comment) {
    return u8(1).real(10).real(11).real(12).real(13).str256(comment);
  }
  CnfWriter& colours(std::vector<uint32_t> c) {
    // The number of colours comes before them and each takes 4 bytes plus 32 of filler, so a wrong
    // count would shift everything that follows.
    zeros(100 + 300).u16(static_cast<int>(c.size())).zeros(20 + 60);
    for (uint32_t v : c)
      u32(v).zeros(8 + 24);
    return *this;
  }
  CnfWriter& trailer(const std::string& comment) {
    return zeros(12 + 48 + 20 + 256 + 256).str256(comment);
  }
};

std::string TempPath(const std::string& name) {
  // The process id keeps test runs going on at the same time from using each other's files.
  return (std::filesystem::temp_directory_path() /
          ("layout40-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

void WriteBytes(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Returns false if the file can't be opened or ReadConfig refuses it. A successful read replaces
// the global layout.
bool ReadFile(const Bytes& b) {
  const std::string path = TempPath("in.CNF");
  WriteBytes(path, b);
  if (!ResetFileChecked(path, false)) return false;
  bool ok = ReadConfig();
  CloseBinFile();
  // The error flag is global, and left set after a damaged file it could affect the next read.
  FileError = 0;
  std::filesystem::remove(path);
  return ok;
}

Bytes WrittenFile() {
  const std::string path = TempPath("out.CNF");
  EXPECT_TRUE(RewriteFileChecked(path, false));
  WriteConfig();
  // Closed before reading back, so that everything written has reached the file.
  CloseBinFile();
  Bytes b = ReadBytes(path);
  std::filesystem::remove(path);
  return b;
}

int GroupCount() {
  int n = 0;
  for (PanelGroupRec* g = PanelLayout.groups; g; g = g->next)
    ++n;
  return n;
}

struct Fixture {
  int code;
  Bytes bytes;
};

// One file for each of the codes 1, 6, 14 and 19, which differ in the blocks they carry: twist
// seams, two interfaces, five interfaces or a mitre. The tests pick files by position, so the
// order here matters.
std::vector<Fixture> Version3Files() {
  std::vector<Fixture> files;
  CnfWriter one;
  one.header(1).group(0, 0, 914, 30, 10).group(8, 0, 914, 30, 4).u16(0);
  one.twist(1, 1, 0).twist(0.5, 0.4, 2).u16(0);
  // One colour block for each group, in this file and the next ones, even where it is empty.
  one.inner("cross").colours({0x123456, 0xFF}).colours({}).trailer("cross");
  files.push_back({1, one.b});
  CnfWriter six;
  six.header(6).group(3, 0, 1000, 25, 6).group(0, 0, 914, 30, 3).group(4, 2, 914, 30, 5).u16(0);
  // With two interfaces stored, the first goes to settings[0] and the second to settings[4], as
  // the reading test checks.
  six.interface(20, 0.6, 0.5).interface(15, 0.3, 0.2);
  six.inner("tri").colours({}).colours({7}).colours({}).trailer("tri");
  files.push_back({6, six.b});
  CnfWriter fourteen;
  fourteen.header(14).group(3, 0, 914, 30, 4).u16(0);
  for (int i = 0; i < 5; ++i)
    fourteen.interface(10 + i, 0.8 - 0.1 * i, 0.7 - 0.1 * i);
  fourteen.inner("").colours({}).trailer("");
  files.push_back({14, fourteen.b});
  CnfWriter nineteen;
  nineteen.header(19).group(0, 6, 914, 30, 10000).u16(0).mitre(0.02, 25, 1);
  nineteen.inner("mitre").colours({}).trailer("mitre");
  files.push_back({19, nineteen.b});
  return files;
}

TEST(LayoutFile, HandBuiltFilesReadWriteBackAndRebuild) {
  for (const Fixture& f : Version3Files()) {
    MessageLog log;
    ASSERT_TRUE(ReadFile(f.bytes)) << f.code;
    EXPECT_EQ(f.code, Layout.layoutCode);
    EXPECT_EQ(25, PanelLayout.turnovers.leechOuter);
    EXPECT_EQ(1, PanelLayout.turnovers.innerSeams);
    EXPECT_EQ(0, PanelLayout.turnovers.luffInnerInUse); // until the turnovers are confirmed
    // Comparing all the bytes also covers the fields that are not checked one by one.
    EXPECT_EQ(f.bytes, WrittenFile()) << "code " << f.code;
    // The layout builds from what was read: the same code keeps the groups.
    sailtest::DefaultSailOfType(SailTypeJib);
    layouttest::ScriptedDialogs dialogs;
    const int groups = GroupCount();
    BuildPanelLayout(static_cast<uint8_t>(f.code));
    // Building may add groups, but must not lose those that came from the file.
    EXPECT_GE(GroupCount(), groups) << f.code;
    if (f.code == 1) {
      EXPECT_TRUE(FindPanel(KindTwist, 0, 1));
    }
  }
  // The file's content reached the records.
  ASSERT_TRUE(ReadFile(Version3Files()[0].bytes));
  ASSERT_TRUE(PanelLayout.twistSeams && PanelLayout.twistSeams->next);
  EXPECT_NEAR(0.4, PanelLayout.twistSeams->next->leech, 1e-9);
  EXPECT_EQ(2, PanelLayout.twistSeams->next->orientation);
  ASSERT_TRUE(PanelLayout.groups->colours);
  EXPECT_EQ(2, PanelLayout.groups->colours->count);
  EXPECT_EQ("cross", PanelLayout.turnovers.comment);
  ASSERT_TRUE(ReadFile(Version3Files()[1].bytes));
  EXPECT_NEAR(0.6, Layout.settings[0].luffPosition, 1e-9);
  EXPECT_NEAR(0.3, Layout.settings[4].luffPosition, 1e-9);
  ASSERT_TRUE(ReadFile(Version3Files()[3].bytes));
  EXPECT_EQ(25, Layout.mitre.mitreSeamWidth);
}

TEST(LayoutFile, OlderVersionsAndCorrections) {
  MessageLog log;
  CnfWriter v1;
  // Version 1 ends after the comment, with no colours or trailer. The two zero words close the
  // group list and an empty twist-seam list. The final 0 in the group is a positionB that the
  // reader replaces with 0.5.
  v1.header(1, 1, 7).group(0, 0, 914, 30, 10, 0).u16(0).u16(0).inner("old");
  ASSERT_TRUE(ReadFile(v1.b));
  EXPECT_EQ("old", PanelLayout.turnovers.comment);
  EXPECT_EQ(0.5, PanelLayout.groups->positionB); // stored 0
  CnfWriter v2;
  v2.header(2, 2).u16(0).inner("two").colours({});
  ASSERT_TRUE(ReadFile(v2.b));
  EXPECT_EQ(2, Layout.layoutCode);
  EXPECT_EQ(nullptr, PanelLayout.groups);
  EXPECT_TRUE(log.texts().empty());
}

TEST(LayoutFile, SurplusGroupColoursAreSkipped) {
  MessageLog log;
  const int cap = 1000; // what a colour block holds
  CnfWriter f;
  f.header(2).group(2, 0, 914, 30, 4).u16(0).inner("after");
  // Two colours more than fit. They still have to be read past, or the trailer would be read from
  // the wrong place.
  f.colours(std::vector<uint32_t>(cap + 2, 0x00FF00)).trailer("after");
  ASSERT_TRUE(ReadFile(f.b));
  ASSERT_TRUE(PanelLayout.groups->colours);
  EXPECT_EQ(cap, PanelLayout.groups->colours->count);
  EXPECT_EQ("after", PanelLayout.turnovers.comment);
}

TEST(LayoutFile, DamagedFilesLeaveTheLayoutAsItWas) {
  MessageLog log;
  const Bytes good = Version3Files()[0].bytes;
  // Code 6 is loaded first, and the damaged files below carry other codes or none, so a partial
  // replacement would show.
  ASSERT_TRUE(ReadFile(Version3Files()[1].bytes));
  const int groups = GroupCount();
  CnfWriter marker2;
  marker2.u16(2).zeros(60);
  std::vector<std::pair<std::string, Bytes>> damaged = {{"marker 2", marker2.b}};
  // The cuts run from inside the header to a file that lacks just its last byte.
  for (size_t cut : {size_t(3), size_t(40), size_t(100), size_t(200), good.size() - 1})
    damaged.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
  // The twist-seam loop of a file cut in its middle, and groups whose fields would run the
  // generators without end.
  CnfWriter count;
  // The file is complete and well formed, so it is the value of the number field that must get it
  // refused.
  count.header(1).group(0, 0, 914, 30, 1e30).u16(0).u16(0).inner("").colours({}).trailer("");
  CnfWriter width;
  width.header(2).group(2, 0, 0, 30, 4).u16(0).inner("").colours({}).trailer("");
  damaged.push_back({"count 1e30", count.b});
  damaged.push_back({"fabric width 0", width.b});
  for (const auto& [name, bytes] : damaged) {
    log.Clear();
    EXPECT_FALSE(ReadFile(bytes)) << name;
    EXPECT_FALSE(log.texts().empty()) << name << ": no message";
    EXPECT_EQ(6, Layout.layoutCode) << name;
    EXPECT_EQ(groups, GroupCount()) << name;
  }
  EXPECT_TRUE(ReadFile(marker2.b) == false);
  EXPECT_TRUE(log.Saw("Sorry - this version can not be read"));
}

TEST(LayoutFile, DamagedBytesNeverHalfReplaceTheLayout) {
  MessageLog log;
  const std::vector<Fixture> files = Version3Files();
  ASSERT_TRUE(ReadFile(files[1].bytes));
  const int groups = GroupCount();
  // A fixed seed makes every run damage the same bytes, so a failing round can be repeated.
  uint32_t seed = 12345;
  // A simple congruential generator; unsigned arithmetic wraps round on overflow, as intended
  // here.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    Bytes b = files[round % files.size()].bytes;
    for (int k = 0; k < 3; ++k)
      b[next() % b.size()] = static_cast<uint8_t>(next() >> 8);
    // Every fifth round also shortens the file, possibly to nothing.
    if (round % 5 == 0) b.resize(next() % b.size());
    // Changed bytes may still make a valid file, which then rightly replaces the layout. Loading
    // the known one again gives the next round its starting point.
    if (ReadFile(b)) {
      // Read whole and within range: a layout of its own; the next round starts again.
      ASSERT_TRUE(ReadFile(files[1].bytes));
      continue;
    }
    ASSERT_EQ(6, Layout.layoutCode) << round;
    ASSERT_EQ(groups, GroupCount()) << round;
  }
}

} // namespace
