/*
 * Tests the image tables, the generator that turns line files into them, and the layout rules that
 * both must agree with. The table tests run over the arrays Product and Fixture, which pair each
 * image with its routines and expected count, and read lines through Line, which shows whether a
 * routine touched its text. The generator tests write an edited fixture file, run the real program
 * on it and look at its exit status and message. The rule tests build skeletons from the layout
 * alone and compare them with quoted rows, counts and addresses.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "firmware/Carr.h"
#include "firmware/EncoderPIC.h"
#include "firmware/ImageLayout.h"
#include "firmware/PIC.h"
#include "firmware/PIC16.h"
#include "firmware/PICPlexo.h"
#include "firmware/PICPlexoCAN.h"
#include "firmware/PICPlexoCAN3.h"
#include "firmware/PICUSBCAN.h"
#include "firmware/PICUSBCAN3.h"
#include "firmware/PicDigitise.h"
#include "firmware/tests/FixtureImages.h"

namespace fs = std::filesystem;

namespace {

using LineFn = void (*)(int, std::string&);

// One image under test. `unit` is both the key for firmware::FindImage and the stem of the fixture
// file's name, so it must match the layout's spelling.
struct Image {
  const char* unit;
  int (*count)(); // nullptr: the image has no count routine
  LineFn line;
  int lines; // what the count gives when the image is supplied
};

// The tables as this build carries them, and the same built from the fixture files.
const Image Product[] = {
    {"PIC", SerialBoardImageLineCount, GetSerialBoardImageLine, 553},
    {"EncoderPIC", nullptr, GetSerialBoardImage2Line, 623},
    {"PIC16", CutterImageLineCount, GetCutterImageLine, 2688},
    {"PICPlexo", PlexoImageLineCount, GetPlexoImageLine, 3248},
    {"PicDigitise", DigitiserImageLineCount, GetDigitiserImageLine, 1040},
    {"PICPlexoCAN", PlexoCanImageLineCount, GetPlexoCanImageLine, 2896},
    {"PICPlexoCAN3", PlexoCan3ImageLineCount, GetPlexoCan3ImageLine, 2960},
    {"PICUSBCAN", USBCANImageLineCount, GetUSBCANImageLine, 896},
    {"PICUSBCAN3", USBCAN3ImageLineCount, GetUSBCAN3ImageLine, 896},
    {"Carr", CarriageImageLineCount, GetCarriageImageLine, 14848},
};
// Same units and counts as Product, but bound to the routines in namespace fixture; the
// unqualified names in Product are the program's own.
const Image Fixture[] = {
    {"PIC", fixture::SerialBoardImageLineCount, fixture::GetSerialBoardImageLine, 553},
    {"EncoderPIC", nullptr, fixture::GetSerialBoardImage2Line, 623},
    {"PIC16", fixture::CutterImageLineCount, fixture::GetCutterImageLine, 2688},
    {"PICPlexo", fixture::PlexoImageLineCount, fixture::GetPlexoImageLine, 3248},
    {"PicDigitise", fixture::DigitiserImageLineCount, fixture::GetDigitiserImageLine, 1040},
    {"PICPlexoCAN", fixture::PlexoCanImageLineCount, fixture::GetPlexoCanImageLine, 2896},
    {"PICPlexoCAN3", fixture::PlexoCan3ImageLineCount, fixture::GetPlexoCan3ImageLine, 2960},
    {"PICUSBCAN", fixture::USBCANImageLineCount, fixture::GetUSBCANImageLine, 896},
    {"PICUSBCAN3", fixture::USBCAN3ImageLineCount, fixture::GetUSBCAN3ImageLine, 896},
    {"Carr", fixture::CarriageImageLineCount, fixture::GetCarriageImageLine, 14848},
};

// Eight lower-case letters can never pass for a line, which has 32 upper-case hex digits, so
// finding this text again proves that a routine wrote nothing.
const std::string Sentinel = "sentinel";

// Puts the sentinel in first, because a line routine reports an unserved number only by leaving
// its text unchanged.
std::string Line(LineFn fn, int n) {
  std::string text = Sentinel;
  fn(n, text);
  return text;
}

// Both length and alphabet count: a 31-digit text fails, and so does one with a lower-case digit.
bool IsLine(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// The count an image gives; the image without a count routine counts by its lines.
int CountOf(const Image& image) {
  if (image.count) return image.count();
  return Line(image.line, 1) == Sentinel ? 0 : image.lines;
}

// Reads a fixture file without checking its contents. A file that cannot be opened gives an empty
// list and no error, so a size check has to come before a comparison that loops over the result.
std::vector<std::string> FixtureLines(const std::string& unit) {
  std::ifstream in(fs::path(FIRMWARE_FIXTURES) / (unit + ".lines"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Checks one image at its edges. A supplied image must give its exact count and serve its first
// and last lines; one that was not supplied must serve nothing. Numbers outside the table must be
// ignored in both cases.
void CheckBounds(const Image& image, bool mustBeSupplied) {
  SCOPED_TRACE(image.unit);
  // The result is dereferenced at once, so the unit must be one that the layout knows.
  const firmware::ImageSpec& spec = *firmware::FindImage(image.unit);
  const int count = CountOf(image);
  const bool supplied = count != 0;
  // The program's own images may be absent from a build, but a missing fixture image means the
  // test build itself went wrong.
  if (mustBeSupplied) {
    EXPECT_TRUE(supplied);
  }
  if (supplied) {
    // No partial count is accepted: a table gives either 0 or exactly the expected number.
    EXPECT_EQ(image.lines, count);
    EXPECT_TRUE(IsLine(Line(image.line, 1)));
    EXPECT_TRUE(IsLine(Line(image.line, count)));
    // The serial board's table goes on beyond its count.
    EXPECT_TRUE(IsLine(Line(image.line, spec.tableLines)));
  } else {
    EXPECT_EQ(Sentinel, Line(image.line, 1));
    EXPECT_EQ(Sentinel, Line(image.line, spec.tableLines));
  }
  // The numbers just outside the table catch off-by-one limits. 65536 becomes 0 if cut to 16 bits,
  // and the two extremes would overflow careless arithmetic on the line number.
  std::vector<int> outside = {0, -1, INT_MIN, spec.tableLines + 1, 65536, INT_MAX};
  // The carriage image stops at 14,848, inside the span of one range routine and before the next
  // ones, so the whole stretch up to 16,001 is tried.
  if (std::string(image.unit) == "Carr")
    for (int n = 14849; n <= 16001; ++n)
      outside.push_back(n);
  for (int n : outside)
    EXPECT_EQ(Sentinel, Line(image.line, n)) << n;
}

} // namespace

// Every image counts its lines as its layout says, or 0 when its file was not supplied, and
// a number outside its lines leaves the text as it was.
TEST(ImageTables, CountsAndBounds) {
  // An image added to the layout but not to Product fails here, so it cannot go untested
  // unnoticed.
  ASSERT_EQ(std::size(Product), firmware::Images().size());
  for (const Image& image : Product)
    CheckBounds(image, false);
  for (const Image& image : Fixture)
    CheckBounds(image, true);
}

// The fixture images come out of the generator line for line, through the line routines and
// through each range routine within its own numbers only.
TEST(ImageTables, FixtureImagesAreServedLineForLine) {
  for (const Image& image : Fixture) {
    SCOPED_TRACE(image.unit);
    std::vector<std::string> lines = FixtureLines(image.unit);
    // Compared with the table's size, not the count: for PIC that is 555 lines against a count of
    // 553. Stopping here also keeps an empty file from passing the loop below with nothing
    // compared.
    ASSERT_EQ(firmware::FindImage(image.unit)->tableLines, static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
      ASSERT_EQ(lines[i], Line(image.line, static_cast<int>(i) + 1)) << i + 1;
  }
  // A range routine with its first and last served numbers and the nearest number on each side.
  struct Range {
    LineFn fn;
    int first, last;  // the numbers it serves
    int below, above; // its neighbours' numbers, which it leaves alone
  } ranges[] = {
      {fixture::GetPlexoCanImageLines2001To2896, 2001, 2896, 2000, 2897},
      {fixture::GetPlexoCan3ImageLines2001To2960, 2001, 2960, 2000, 2961},
      {fixture::GetPlexoImageUpperLine, 2001, 3248, 2000, 3249},
      {fixture::GetCarriageImageLines1001To2000, 1001, 2000, 1000, 2001},
      {fixture::GetCarriageImageLines3001To4000, 3001, 4000, 3000, 4001},
      {fixture::GetCarriageImageLines4001To5000, 4001, 5000, 4000, 5001},
      {fixture::GetCarriageImageLines5001To6000, 5001, 6000, 5000, 6001},
      {fixture::GetCarriageImageLines6001To7000, 6001, 7000, 6000, 7001},
      {fixture::GetCarriageImageLines14001To15000, 14001, 14848, 14000, 14849},
  };
  // Each routine must serve both ends of its range and ignore the numbers next to them, so that
  // neighbouring ranges neither overlap nor leave a gap there.
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.first);
    EXPECT_TRUE(IsLine(Line(r.fn, r.first)));
    EXPECT_TRUE(IsLine(Line(r.fn, r.last)));
    for (int n : {r.below, r.above, 0, -1, INT_MIN, INT_MAX})
      EXPECT_EQ(Sentinel, Line(r.fn, n)) << n;
  }
  for (int n : {15001, 16000, 16001, INT_MAX}) {
    EXPECT_EQ(Sentinel, Line(fixture::GetCarriageImageLines15001To16000, n));
    EXPECT_EQ(Sentinel, Line(fixture::GetCarriageImageLinesAbove16000, n));
  }
  // Line 2000 is the line routine's own, 2001 the range routine's; both read alike.
  EXPECT_EQ("20000000200000002000000020000000", Line(fixture::GetPlexoCanImageLine, 2000));
  EXPECT_EQ("20000000200000002000000020000000", Line(fixture::GetPlexoCanImageLine, 2001));
  EXPECT_EQ("23000000230000002300000023000000", Line(fixture::GetPlexoCan3ImageLine, 2000));
  EXPECT_EQ("23000000230000002300000023000000", Line(fixture::GetPlexoCan3ImageLine, 2001));
}

namespace {

// How a generator run ended: its exit status, or -1 when it did not exit normally, and everything
// it wrote to stderr.
struct GenRun {
  int status;
  std::string error;
};

// Runs the generator on an image file made of `lines`.
GenRun Generate(const std::string& unit, const std::vector<std::string>& lines) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  fs::path dir = fs::temp_directory_path() / ("firmware_gen_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path in = dir / (unit + ".lines"), out = dir / (unit + ".cpp"), err = dir / "stderr";
  {
    // The enclosing block closes the stream, so the whole file is written out before the generator
    // opens it.
    std::ofstream file(in, std::ios::binary);
    for (const std::string& line : lines)
      file << line << "\n";
  }
  // Clears the output first, so a file found after a refusal must have come from this run.
  fs::remove(out);
  // The paths are in single quotes and may hold spaces; `unit` is not quoted and must be a plain
  // word.
  std::string command = std::string("'") + FIRMWARE_GEN + "' --unit " + unit + " --lines '" +
                        in.string() + "' --out '" + out.string() + "' 2> '" + err.string() + "'";
  int status = std::system(command.c_str());
  std::ifstream e(err);
  std::stringstream text;
  text << e.rdbuf();
  // std::system returns an encoded wait status, so the exit code has to be taken out of it before
  // it can be compared with 0 or 1.
  GenRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
  if (r.status != 0) {
    EXPECT_FALSE(fs::exists(out)) << "no unit is left behind a refusal";
  }
  // The error text was read into memory above, so the directory can go.
  fs::remove_all(dir);
  return r;
}

} // namespace

// The generator takes only a file that agrees with everything the image's layout fixes; any
// other stops the build with the reason.
TEST(ImageGenerator, RefusesFilesThatDisagreeWithTheLayout) {
  const std::vector<std::string> adapter = FixtureLines("PICUSBCAN");
  const std::vector<std::string> older = FixtureLines("PICPlexoCAN");
  const std::vector<std::string> carriage = FixtureLines("Carr");
  const std::vector<std::string> serial = FixtureLines("PIC");
  ASSERT_EQ(896u, adapter.size());
  // The unchanged file must be accepted first; otherwise the refusals below could come from
  // something other than the edit under test.
  EXPECT_EQ(0, Generate("PICUSBCAN", adapter).status);

  // Takes the lines by value, so each case edits its own copy and the fixture stays whole for the
  // next. `line` counts from 1, hence the subtraction.
  auto changed = [](std::vector<std::string> lines, int line, const std::string& text) {
    lines[line - 1] = text;
    return lines;
  };
  // `at` counts digits from 0. In an image with eight digits to a word, 15 is the last digit of
  // word 1, so a '1' there turns that word's fourth byte into 01.
  auto digit = [](std::vector<std::string> lines, int line, size_t at, char c) {
    lines[line - 1][at] = c;
    return lines;
  };
  struct Case {
    const char* unit;
    std::vector<std::string> lines;
    const char* reason;
  } cases[] = {
      {"PICUSBCAN", std::vector<std::string>(adapter.begin(), adapter.end() - 16),
       "880 lines; the image has 896"},
      {"PICUSBCAN", std::vector<std::string>(adapter.begin(), adapter.end() - 1),
       "895 lines are not a whole number of 16-line blocks"},
      {"Carr", std::vector<std::string>(carriage.begin(), carriage.end() - 16),
       "14832 lines are not a whole number of 256-line blocks"},
      {"PICUSBCAN", changed(adapter, 500, adapter[499].substr(1)), "line 500 has 31 characters"},
      {"PICUSBCAN", digit(adapter, 500, 0, 'a'), "line 500: 'a' is not an upper-case hex digit"},
      {"PICUSBCAN", digit(adapter, 500, 15, '1'), "line 500 word 1: the fourth byte is 01"},
      {"PIC", digit(serial, 10, 2, '4'), "line 10 word 0: the high byte 4"},
      {"PICPlexoCAN", digit(older, 1, 5, '5'), "line 1 word 0 is 0x50C0C; the image has 0x40C0C"},
      {"PICPlexoCAN", changed(older, 1573, "7C0A00005804000055030000CF020000"),
       "line 1573 word 0 is 0xA7C; the image has 0xA7B"},
      {"Carr", changed(carriage, 7628, "3B0300003A0300003A0300003A030000"),
       "line 7628 word 1 is 0x33A; the image has 0x33B"},
      {"PICUSBCAN3", changed(FixtureLines("PICUSBCAN3"), 390, "10402000C0A2B70000802000C8A2B700"),
       "line 390 word 0 is 0x204010; the image has 0x200010"},
      {"PICPlexoCAN", changed(older, 1000, "FFFFFF00" + older[999].substr(8)),
       "line 1000 word 0 is erased inside a code region"},
  };
  for (const Case& c : cases) {
    GenRun r = Generate(c.unit, c.lines);
    // A refusal is status 1 exactly; a generator that crashed or could not be started gives
    // another number and fails the case.
    EXPECT_EQ(1, r.status) << c.reason;
    EXPECT_NE(std::string::npos, r.error.find(c.reason)) << r.error;
  }
}

namespace {

// Builds each unit's skeleton once and keeps it for the later tests in the process. The returned
// reference stays valid as more units are added, because inserting into a std::map does not move
// its elements. The unit must be known to the layout.
const firmware::Skeleton& SkeletonOf(const char* unit) {
  static std::map<std::string, firmware::Skeleton> built;
  auto it = built.find(unit);
  if (it == built.end())
    it = built.emplace(unit, firmware::BuildSkeleton(*firmware::FindImage(unit))).first;
  return it->second;
}

} // namespace

// The rule-built tables give the rows the text quotes, character for character.
TEST(ImageRules, TablesReproduceTheQuotedRows) {
  // Rows are four words of eight digits, low byte first, with a zero fourth byte: 7B0A0000 is
  // 0xA7B, and 9AF30000 is 0xF39A.
  struct Row {
    const char* unit;
    int line;
    const char* text;
  } rows[] = {
      {"PICPlexoCAN", 1573, "7B0A00005804000055030000CF020000"},
      {"PICPlexoCAN", 2000, "20000000200000002000000020000000"},
      {"PICPlexoCAN", 2001, "20000000200000002000000020000000"},
      {"PICPlexoCAN", 2697, "140000002B040000BB01000053010000"},
      {"PICPlexoCAN", 2884, "14000000000000000400000008000000"},
      {"PICPlexoCAN", 2888, "8400000080000000FFFFFF00FFFFFF00"},
      {"PICPlexoCAN3", 1633, "7B0A00005804000055030000CF020000"},
      {"PICPlexoCAN3", 2757, "140000002B040000BB01000053010000"},
      {"PICPlexoCAN3", 2948, "8400000080000000FFFFFF00FFFFFF00"},
      {"Carr", 1593, "0000000000000000B71F000024000000"},
      {"Carr", 1647, "3B3A0000410F000091380000650F0000"},
      {"Carr", 1948, "CD3C0000825A0000C30B00009C5A0000"},
      {"Carr", 2303, "FF7F0000FF7F00000000000000000000"},
      {"Carr", 2325, "0040000000400000FF3F0000FF3F0000"},
      {"Carr", 3001, "BC3D0000BB3D0000BB3D0000BB3D0000"},
      {"Carr", 4000, "F3320000F2320000F1320000F0320000"},
      {"Carr", 4001, "EF320000EE320000ED320000EC320000"},
      {"Carr", 4027, "8B3200008A3200008A32000089320000"},
      {"Carr", 4353, "412D0000402D00003F2D00003E2D0000"},
      {"Carr", 5000, "C1200000C0200000BF200000BD200000"},
      {"Carr", 5001, "BC200000BB200000B9200000B8200000"},
      {"Carr", 6000, "CE090000CC090000CB090000C9090000"},
      {"Carr", 6001, "C7090000C6090000C4090000C3090000"},
      {"Carr", 6400, "06000000050000000300000002000000"},
      {"Carr", 6401, "FFFF0000FFFF0000FFFF0000FFFF0000"},
      {"Carr", 6402, "FFFF0000FFFF0000FFFF00009AF30000"},
      {"Carr", 6403, "0FE0000005D0000093C200001CB70000"},
      {"Carr", 6670, "E1080000E0080000DE080000DD080000"},
      {"Carr", 6741, "98070000980700009707000096070000"},
      {"Carr", 7000, "35050000350500003405000034050000"},
      {"Carr", 7628, "3B0300003B0300003A0300003A030000"},
      {"Carr", 7650, "31030000310300003103000031030000"},
      {"Carr", 7651, "30030000300300003003000030030000"},
      {"Carr", 14544, "1B0100001B0100001B0100001B010000"},
      {"Carr", 14545, "1A0100001A0100001A0100001A010000"},
  };
  for (const Row& r : rows) {
    const firmware::Skeleton& s = SkeletonOf(r.unit);
    // All four words must be fixed by the rules before the text is compared, so a row cannot match
    // through a word that the layout leaves open.
    for (int k = 0; k < 4; ++k)
      ASSERT_TRUE(s.Known(r.line, k)) << r.unit << " " << r.line;
    EXPECT_EQ(r.text, s.LineText(r.line)) << r.unit << " " << r.line;
  }
  // Microstep entries 14,932 to 14,935 and ramp entries 1,076 to 1,079 are the same values.
  EXPECT_EQ(SkeletonOf("Carr").LineText(6038), SkeletonOf("Carr").LineText(6670));

  // The sum notices a wrong value but not two values that changed places.
  std::vector<uint16_t> shortRamp = firmware::PlexoCanShortRamp();
  long sum = 0;
  for (uint16_t v : shortRamp)
    sum += v;
  EXPECT_EQ(29193, sum);
  EXPECT_EQ((std::vector<uint16_t>{0, 4, 8, 12, 64, 68, 72, 76, 0, 204, 200, 196, 192, 140, 136,
                                   132, 128}),
            firmware::PlexoCanBitPattern());
}

// The region maps account for every erased word the text counts in these images, so that an
// image whose code regions hold none has exactly that many.
TEST(ImageRules, RegionMapsHoldTheErasedWordsTheTextCounts) {
  // The zero words are the code's too, so the fixed ones are only part of them.
  struct Case {
    // `erased` must be met exactly, while `zeros` is an upper limit.
    const char* unit;
    int erased, zeros;
  } cases[] = {{"PICPlexoCAN", 658, 2177},
               {"PICPlexoCAN3", 674, 2173},
               {"PICUSBCAN", 1180, 992},
               {"PICUSBCAN3", 1179, 994}};
  for (const Case& c : cases) {
    const firmware::Skeleton& s = SkeletonOf(c.unit);
    int erased = 0, zeros = 0;
    // A word counts only if the skeleton marks it as known; the value held for an open word says
    // nothing about the image. Each true condition adds 1.
    for (size_t w = 0; w < s.words.size(); ++w) {
      erased += s.known[w] && s.words[w] == firmware::Erased24;
      zeros += s.known[w] && s.words[w] == 0;
    }
    EXPECT_TRUE(s.erasedOnlyWhereFixed) << c.unit;
    EXPECT_EQ(c.erased, erased) << c.unit;
    EXPECT_LE(zeros, c.zeros) << c.unit;
  }
  // 186 of the carriage image's first 1,000 lines are wholly erased, all of them fixed.
  const firmware::Skeleton& carriage = SkeletonOf("Carr");
  // A line counts only when its four words are all erased; three erased words and one other do
  // not.
  int erasedLines = 0;
  for (int line = 1; line <= 1000; ++line)
    erasedLines += carriage.LineText(line, 0) == "FFFFFF00FFFFFF00FFFFFF00FFFFFF00";
  EXPECT_EQ(186, erasedLines);
}

// The acceleration ramp holds 3,017 distinct values (the machine link's own copy of the step
// times is checked against it in machine/tests).
TEST(ImageRules, AccelerationRampHoldsItsDistinctValues) {
  const std::vector<uint16_t> ramp = firmware::CarriageAccelRamp();
  // The length is checked first, since a ramp of the wrong length could still hold the right
  // number of distinct values.
  ASSERT_EQ(32768u, ramp.size());
  // The set drops repeats, so its size is the number of distinct values among the 32,768 entries.
  EXPECT_EQ(3017u, std::set<uint16_t>(ramp.begin(), ramp.end()).size());
}

TEST(ImageRules, CarriageAddressRule) {
  struct Case {
    int line, word;
    uint32_t address;
  } cases[] = {{1, 0, 0x0},       {256, 3, 0x7FE},    {257, 0, 0x4000},    {562, 1, 0x498A},
               {2305, 0, 0x8000}, {6401, 0, 0x10000}, {14593, 0, 0x20000}, {14848, 3, 0x207FE}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.address, firmware::CarriageAddress(c.line, c.word)) << c.line;
    // A word's two addresses are both in it.
    for (uint32_t a : {c.address, c.address + 1}) {
      int line = 0, word = 0;
      ASSERT_TRUE(firmware::CarriageLineOf(a, line, word)) << a;
      EXPECT_EQ(c.line, line) << a;
      EXPECT_EQ(c.word, word) << a;
    }
  }
  int line = 0, word = 0;
  for (uint32_t a : {0x800u, 0x3000u, 0x3FFEu, 0x20800u})
    EXPECT_FALSE(firmware::CarriageLineOf(a, line, word)) << a;
}

// What the two PlexoCan images share, on the tables as built (the fixture images always, the
// program's own when this build carries them).
TEST(ImageTables, PlexoCanImagesShareTheirLowLinesAndTables) {
  struct Pair {
    LineFn older, newer;
  } pairs[] = {{fixture::GetPlexoCanImageLine, fixture::GetPlexoCan3ImageLine},
               {GetPlexoCanImageLine, GetPlexoCan3ImageLine}};
  for (const Pair& p : pairs) {
    // A pair can be compared only when both images are there. The program's own may be missing,
    // and two unsupplied tables would return equal sentinels and prove nothing.
    if (Line(p.older, 1) == Sentinel || Line(p.newer, 1) == Sentinel) continue;
    for (int n = 1; n <= 385; ++n) {
      const bool differs = n == 4 || n == 5 || n == 36 || n == 37;
      EXPECT_EQ(differs, Line(p.older, n) != Line(p.newer, n)) << n;
    }
    // The shared tables sit 60 lines further on in the newer image: 1573 pairs with 1633, and the
    // last step pairs 2896, the older image's end, with 2956.
    for (int m = 0; m <= 1323; ++m)
      ASSERT_EQ(Line(p.older, 1573 + m), Line(p.newer, 1633 + m)) << m;
  }
}
