/*
 * Checks the reading and writing of pattern files against bytes built field by field. PtnWriter
 * lays out the fields, and the fixture puts such bytes in a file and reads them into the global
 * Pattern, or writes Pattern out and returns the bytes. The tests cover an exact round trip, files
 * with fewer sections, damaged files that must leave no regions, and values that reading or
 * writing changes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Filing.h"
#include "design/pattern/PatternFile.h"
#include "design/tests/PatternTestSupport.h"
#include "testing/FixtureBytes.h"

using namespace patterntest;
using testsupport::Bytes;

namespace fs = std::filesystem;

namespace {

struct PtnWriter : testsupport::FieldWriter<PtnWriter> {
  // Takes 72 bytes, as a real is 6: 2 + 2 + 6 + 2 + 54 + 6. A nonzero owner adds one word right
  // after it.
  PtnWriter& header(int sections, double panelSeam, double divideSeam, int owner = 0) {
    u16(1).u16(sections).real(panelSeam).u16(owner);
    if (owner != 0) u16(0x1234);
    return zeros(3 * 2 + 8 * 6).real(divideSeam);
  }
  PtnWriter& end(int prev, int next, int key, double fraction, int lineUp) {
    return u16(prev).u16(next).u16(key).real(fraction).u8(lineUp).zeros(3 * 2 + 4 * 6);
  }
  // Writes the marker word 1 and a record of 151 bytes. Only a region with a first child gets
  // split ends, keyed 2 * id + 13 and 2 * id + 14, so region 1 has 15 and 16. With pattern true,
  // record() must follow at once.
  PtnWriter& region(int id, int first, int second, int stripKey, int strip, int split, bool pattern,
                    double divideSeam, int seamSide = 0) {
    u16(1).zeros(8).u8(0).u8(seamSide).u32(first).u32(second).u32(id);
    u8(stripKey).u8(strip).u8(split);
    end(first ? 5 : 0, first ? 6 : 0, first ? 2 * id + 13 : 0, first ? 0.25 : 0, 1);
    end(first ? 7 : 0, first ? 8 : 0, first ? 2 * id + 14 : 0, first ? 0.75 : 0, 0);
    return u32(pattern ? 1 : 0).zeros(5 * 6).real(divideSeam);
  }
  // Takes 74 bytes. The name can have at most three characters: 3 - name.size() is unsigned and
  // would wrap to a huge padding for a longer one.
  PtnWriter& record(int order, int sequence, const std::string& name, int mode = 1,
                    double fabric = 914) {
    u16(order).zeros(8).u16(3).u16(4).u16(5).u16(6).u8(mode).u8(0);
    real(fabric).real(5.5).real(2).u16(sequence);
    u8(static_cast<int>(name.size())).chars(name).zeros(3 - name.size());
    return zeros(5 * 6);
  }
  // The tables ahead of the count stay zero. An empty set takes 482 bytes and each entry 36 more.
  PtnWriter& colours(std::vector<uint32_t> entries) {
    zeros(50 * 2 + 50 * 6).u16(static_cast<int>(entries.size())).zeros(10 * 2 + 10 * 6);
    for (uint32_t c : entries)
      u32(c).zeros(4 * 2 + 4 * 6);
    return self();
  }
  PtnWriter& trailer(const std::string& comment) {
    return zeros(10 * 6 + 10 * 2 + 128 * 2 + 128 * 2).str256(comment);
  }
  PtnWriter& self() { return *this; }
};

// Three regions: a strip split into two, the first child filled; the strip has colours.
Bytes FourSections() {
  // The order is fixed: header, regions each led by a word of 1, a word of 0 as end marker, the
  // comment, one colour set per region even where it is empty, then the trailer.
  PtnWriter w;
  w.header(4, 20, 15);
  w.region(1, 2, 3, 1, 1, 0, false, 15, 1);
  w.region(2, 0, 0, 0, 0, 1, true, 15).record(1, 2, "AB");
  w.region(3, 0, 0, 0, 0, 1, false, 15);
  w.u16(0).str256("a pattern");
  w.colours({0x0000FF, 0x00FF00}).colours({}).colours({});
  w.trailer("a pattern");
  return w.b;
}

class PatternFile : public PatternTest {
protected:
  void SetUp() override {
    PatternTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("ptn-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    PatternTest::TearDown();
  }
  bool Read(const Bytes& bytes) {
    const std::string path = (dir / "in.PTN").string();
    testsupport::WriteFileBytes(path, bytes);
    if (!ResetFileChecked(path, false)) return false;
    const bool read = ReadPattern();
    // Closes the file and clears FileError after a failed read too, since the damaged-file test
    // goes on with the next case.
    CloseBinFile();
    FileError = 0;
    return read;
  }
  Bytes Written() {
    const std::string path = (dir / "out.PTN").string();
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(RewriteFileChecked(path, false));
    EXPECT_TRUE(WritePattern());
    CloseBinFile();
    return testsupport::ReadFileBytes(path);
  }
  fs::path dir;
};

} // namespace

TEST_F(PatternFile, AFourSectionFileReadsAndWritesBackAsItWas) {
  const Bytes file = FourSections();
  ASSERT_TRUE(Read(file));
  PatternRegion* strip = Pattern.regions;
  ASSERT_NE(nullptr, strip);
  PatternRegion* first = strip->next;
  ASSERT_NE(nullptr, first);
  PatternRegion* second = first->next;
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(first, strip->firstChild);
  EXPECT_EQ(second, strip->secondChild);
  EXPECT_EQ(3, second->order);
  EXPECT_EQ(1, strip->seamSide);
  EXPECT_EQ(15, strip->endA.newKey);
  EXPECT_DOUBLE_EQ(0.75, strip->endB.fraction);
  EXPECT_EQ(0, strip->endB.lineUp);
  ASSERT_NE(nullptr, first->pattern);
  EXPECT_EQ("AB", first->pattern->name);
  EXPECT_EQ(2, first->pattern->sequence);
  EXPECT_DOUBLE_EQ(5.5, first->pattern->number);
  EXPECT_EQ(6, first->pattern->corners[3]);
  EXPECT_EQ(1, Pattern.maxPatOrder);
  ASSERT_NE(nullptr, strip->colours);
  EXPECT_EQ(0x00FF00u, strip->colours->colors[1]);
  EXPECT_EQ(nullptr, first->colours);
  EXPECT_EQ("a pattern", Pattern.comment);
  EXPECT_DOUBLE_EQ(15, Pattern.defaultDivideSeamWidth);
  // Comparing all bytes also covers the fields not looked at above, including the zero-filled
  // ones.
  EXPECT_EQ(file, Written());
}

TEST_F(PatternFile, OlderSectionCountsAndOddFields) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string comment;
    double divideDefault, regionDivide;
  };
  // Writes 15 as the default divide seam whatever the section count; with one section the reader
  // must ignore it and take the panel seam of 25. No colours or trailer follow, so from two
  // sections on the comment ends the file.
  auto one = [](int sections, double regionDivide, int owner) {
    PtnWriter w;
    w.header(sections, 25, 15, owner);
    w.region(1, 0, 9, 1, 1, 0, false, regionDivide); // child 9 is no region of the file
    w.u16(0);
    if (sections >= 2) w.str256("older");
    return w.b;
  };
  const Case cases[] = {
      {"three sections end with the comment", one(3, 12, 0), "older", 15, 12},
      {"one section has no comment; the panel seam is the divide default", one(1, 12, 0), "kept",
       25, 12},
      {"a divide seam of 0 reads as the default", one(4 - 1, 0, 0), "older", 15, 15},
      {"an owner word is followed by one more word", one(3, 12, 7), "older", 15, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pattern.comment = "kept";
    ASSERT_TRUE(Read(c.bytes));
    EXPECT_EQ(c.comment, Pattern.comment);
    EXPECT_DOUBLE_EQ(25, Pattern.panelSeamWidth);
    EXPECT_DOUBLE_EQ(c.divideDefault, Pattern.defaultDivideSeamWidth);
    ASSERT_NE(nullptr, Pattern.regions);
    EXPECT_DOUBLE_EQ(c.regionDivide, Pattern.regions->divideSeamWidth);
    // An unknown child number is dropped and the file is still read, unlike the bad links refused
    // in the next test.
    EXPECT_EQ(nullptr, Pattern.regions->secondChild);
  }
  // The three-section file's comment is its last 256 bytes.
  const Bytes three = one(3, 12, 0);
  EXPECT_EQ(5, three[three.size() - 256]);
}

TEST_F(PatternFile, DamagedFilesAreRefusedAndLeaveNoRegions) {
  const Bytes good = FourSections();
  auto with16 = [&](size_t at, int v) {
    Bytes b = good;
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
    return b;
  };
  auto with32 = [&](size_t at, int v) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i)
      b[at + size_t(i)] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
    return b;
  };
  // Offsets in the good file: the first region record starts at 72 + 2.
  const size_t region1 = 74, region2 = region1 + 151 + 2, region3 = region2 + 151 + 74 + 2;
  // Each entry is first child, second child and strip flag. Regions are numbered from 1, so {3, 0,
  // 0} in second place makes region 3 a child of region 2.
  auto withRecords = [&](std::vector<std::array<int, 3>> links) {
    PtnWriter w;
    w.header(4, 20, 15);
    int id = 0;
    for (auto [first, second, strip] : links)
      w.region(++id, first, second, 1, strip, 0, false, 15);
    w.u16(0).str256("x");
    for (size_t i = 0; i < links.size(); ++i)
      w.colours({});
    w.trailer("x");
    return w.b;
  };
  PtnWriter narrow;
  narrow.header(4, 20, 15).region(1, 0, 0, 1, 1, 0, true, 15).record(1, 0, "", 0, 20.5);
  narrow.u16(0).str256("x").colours({}).trailer("x");
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"cut in the header", Bytes(good.begin(), good.begin() + 40)},
      {"cut in a region", Bytes(good.begin(), good.begin() + long(region2 + 30))},
      {"cut before the end marker", Bytes(good.begin(), good.begin() + long(region3 + 151))},
      {"cut in the colours", Bytes(good.begin(), good.end() - 600)},
      {"a marker of 2", with16(region2 - 2, 2)},
      {"a region its own child", with32(region1 + 10, 1)},
      {"a child that comes before its parent", with32(region2 + 10, 1)},
      {"a child of two parents", withRecords({{2, 0, 1}, {0, 0, 0}, {2, 0, 0}})},
      {"a cycle", withRecords({{0, 0, 1}, {3, 0, 0}, {2, 0, 0}})},
      {"a fabric width no wider than the seam", narrow.b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uitest::ResetModalDriver();
    // Queues several answers, as a damaged file may bring up a message of its own before the last
    // one, which is the one checked.
    for (int i = 0; i < 4; ++i)
      uitest::AnswerMessage("", 1);
    EXPECT_FALSE(Read(c.bytes));
    EXPECT_EQ(nullptr, Pattern.regions);
    EXPECT_EQ(0, Pattern.maxPatOrder);
    const auto shown = uitest::ShownMessages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ("Unable to read pattern", shown.back());
  }
  uitest::ResetModalDriver();
}

TEST_F(PatternFile, SequencesOutOfRangeAreClampedOnReading) {
  for (int stored : {250, -3}) {
    PtnWriter w;
    // -3 is stored as 65533. The field must be read as signed to clamp to 0; unsigned it would
    // clamp to the maximum.
    w.header(4, 20, 15).region(1, 0, 0, 1, 1, 0, true, 15).record(1, stored & 0xFFFF, "A");
    w.u16(0).str256("x").colours({}).trailer("x");
    ASSERT_TRUE(Read(w.b));
    EXPECT_EQ(stored > 0 ? MaxPatternSequence : 0, Pattern.regions->pattern->sequence);
  }
}

TEST_F(PatternFile, AWrittenPatternReadsBackTheSame) {
  PatternRegion* strip = NewRegion(0);
  AppendRegion(strip);
  strip->stripFlag = 1;
  strip->stripKey = 1;
  AddPattern(strip);
  strip->pattern->name = "XYZW"; // only three characters are stored
  strip->pattern->fabricWidth = 1200;
  strip->colours = NewRegionColor(3);
  Pattern.comment = "round";
  const Bytes first = Written();
  // Empties Pattern, so that the values checked below can come only from the file.
  Reset();
  ASSERT_TRUE(Read(first));
  EXPECT_EQ("XYZ", Pattern.regions->pattern->name);
  EXPECT_DOUBLE_EQ(1200, Pattern.regions->pattern->fabricWidth);
  EXPECT_EQ(3, Pattern.regions->colours->count);
  EXPECT_EQ("round", Pattern.comment);
  // The comment is always the file's last 256 bytes.
  EXPECT_EQ(5, first[first.size() - 256]);
}
