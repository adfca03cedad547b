/*
 * Describes the firmware images and works out the words of them that are known without the image
 * files. BuildSkeleton takes a spec from the image table, starts with every word unknown and lets
 * the function for that image fix words through a Fixer. The rule-built tables are computed by
 * formula and laid in at their places, and the remaining words stay unknown. Word indexes run
 * through the whole image, four or eight to a line, and on the 24-bit images an index is half the
 * program address, except past the gap in the carriage-drive image.
 */
#include "firmware/ImageLayout.h"

#include <cmath>
#include <cstdio>

namespace firmware {

namespace {

// The order matters: after the line routine the bounds fall from 16000 to 1000. The two highest
// routines serve no lines, and the lines of the others add up to the image: 1000 + 13 × 1000 + 848
// = 14848.
std::vector<LineRoutine> CarriageRoutines() {
  std::vector<LineRoutine> r{{"GetCarriageImageLine", 0, 1, 1000},
                             {"GetCarriageImageLinesAbove16000", 16000, 16001, 0},
                             {"GetCarriageImageLines15001To16000", 15000, 15001, 0},
                             {"GetCarriageImageLines14001To15000", 14000, 14001, 848}};
  // The names have to outlive the table: they are kept with it.
  static std::vector<std::string> names;
  // Filled once and completely before any c_str() is taken, because a growing vector may move its
  // strings and leave the pointers in the table dangling. Later calls reuse the same 13 names.
  if (names.empty())
    for (int first = 13001; first >= 1001; first -= 1000)
      names.push_back("GetCarriageImageLines" + std::to_string(first) + "To" +
                      std::to_string(first + 999));
  for (size_t i = 0; i < names.size(); ++i) {
    int first = 13001 - 1000 * static_cast<int>(i);
    r.push_back({names[i].c_str(), first - 1, first, 1000});
  }
  return r;
}

std::vector<ImageSpec> MakeImages() {
  using W = WordForm;
  return {
      {"PIC",
       "SerialBoardImageLineCount",
       553,
       555,
       0,
       W::Pic14,
       {{"GetSerialBoardImageLine", 0, 1, 555}},
       "serial controller board"},
      {"EncoderPIC",
       nullptr,
       623,
       623,
       0,
       W::Pic14,
       {{"GetSerialBoardImage2Line", 0, 1, 623}},
       "serial controller board, second version"},
      {"PIC16",
       "CutterImageLineCount",
       2688,
       2688,
       8,
       W::Pic24,
       {{"GetCutterImageLine", 0, 1, 2688}},
       "cutter board"},
      {"PICPlexo",
       "PlexoImageLineCount",
       3248,
       3248,
       16,
       W::Pic24,
       {{"GetPlexoImageLine", 0, 1, 2000}, {"GetPlexoImageUpperLine", 2000, 2001, 1248}},
       "Plexo board"},
      {"PicDigitise",
       "DigitiserImageLineCount",
       1040,
       1040,
       16,
       W::Pic24,
       {{"GetDigitiserImageLine", 0, 1, 1040}},
       "digitiser board"},
      {"PICPlexoCAN",
       "PlexoCanImageLineCount",
       2896,
       2896,
       16,
       W::Pic24,
       {{"GetPlexoCanImageLine", 0, 1, 2000}, {"GetPlexoCanImageLines2001To2896", 2000, 2001, 896}},
       "PlexoCan board, mark 0 to 2"},
      {"PICPlexoCAN3",
       "PlexoCan3ImageLineCount",
       2960,
       2960,
       16,
       W::Pic24,
       {{"GetPlexoCan3ImageLine", 0, 1, 2000},
        {"GetPlexoCan3ImageLines2001To2960", 2000, 2001, 960}},
       "PlexoCan board, mark 3 and above"},
      {"PICUSBCAN",
       "USBCANImageLineCount",
       896,
       896,
       16,
       W::Pic24,
       {{"GetUSBCANImageLine", 0, 1, 896}},
       "USB-CAN adapter, type 2"},
      {"PICUSBCAN3",
       "USBCAN3ImageLineCount",
       896,
       896,
       16,
       W::Pic24,
       {{"GetUSBCAN3ImageLine", 0, 1, 896}},
       "USB-CAN adapter, type 3"},
      {"Carr", "CarriageImageLineCount", 14848, 14848, 256, W::Pic24, CarriageRoutines(),
       "carriage-drive board"},
  };
}

// Fixes words of a skeleton by their index in the image (line 1 word 0 is 0).
struct Fixer {
  // A later Set replaces an earlier one, so the callers fill a region first and then put the
  // exceptions into it. Indexes are not checked against the image size.
  Skeleton& s;
  void Set(int word, uint32_t value) {
    s.words[word] = value;
    s.known[word] = true;
  }
  void Fill(int first, int last, uint32_t value) {
    for (int w = first; w <= last; ++w)
      Set(w, value);
  }
  void Row(int line, const char* text) {
    std::vector<uint32_t> v = LineWords(s.spec->form, text);
    for (int k = 0; k < static_cast<int>(v.size()); ++k)
      Set(s.Index(line, k), v[k]);
  }
  // Both lines are included. Words 0 to 3 make a whole line only in the Pic24 form.
  void ZeroLine(int first, int last) {
    for (int line = first; line <= last; ++line)
      Fill(s.Index(line, 0), s.Index(line, 3), 0);
  }
};

// The regions both PlexoCan board images share up to line 386 word 1, with the two vectors
// that differ between them.
void PlexoCanLowRegions(Fixer& f, uint32_t vector18, uint32_t vector20) {
  f.Set(0, 0x040C0C);
  f.Set(1, 0);
  // Two vector tables of 128 words, each filled with a default and then given its two exceptions.
  // Words 12 and 16 stand at addresses 0x18 and 0x20 of a table, which the parameter names refer
  // to.
  for (int table : {0, 128}) {
    f.Fill(table + 2, table + 127, 0x000C00);
    f.Set(table + 12, vector18);
    f.Set(table + 16, vector20);
  }
  f.Fill(128, 129, Erased24);
  f.Set(256, 0x000800);
  f.Set(257, 0x000104);
  f.Set(258, 0x000002);
  f.Fill(259, 346, 0);
  f.Fill(347, 511, Erased24);
  const uint32_t data[7] = {1, 2, 3, 4, 5, 6, 1};
  for (int i = 0; i < 7; ++i)
    f.Set(512 + i, data[i]);
  f.Fill(519, 564, 0);
  f.Set(565, 6);
  f.Set(566, 590);
  f.Fill(567, 1023, Erased24);
  f.Fill(1024, 1540, 0);
  f.Set(1541, 0xFE0000);
}

// The three tables from `line` word 0 on, then erased words to the end of the image.
void PlexoCanTables(Fixer& f, int line) {
  int w = f.s.Index(line, 0);
  for (uint16_t v : PlexoCanLongRamp())
    f.Set(w++, v);
  for (uint16_t v : PlexoCanShortRamp())
    f.Set(w++, v);
  for (uint16_t v : PlexoCanBitPattern())
    f.Set(w++, v);
  f.Fill(w, static_cast<int>(f.s.words.size()) - 1, Erased24);
}

void OlderPlexoCan(Fixer& f) {
  PlexoCanLowRegions(f, 0x002C64, 0x002EB2);
  // Words 0 and 1 repeat what the shared regions already fixed; words 2 and 3 are new.
  f.Row(386, "000000000000FE004F902000007F2400");
  f.Set(2299, 0x041800); // the jump to 0x1800 at 0x11F6
  f.Set(2300, 0);
  f.Row(682, "50002000EA140200000000000000FE00");
  f.ZeroLine(683, 768);
  f.Row(769, "4F902000000000009028EF008AA22000");
  for (int line : {1024, 1033, 1069, 1088})
    f.ZeroLine(line, line);
  f.ZeroLine(1326, 1349);
  f.ZeroLine(1430, 1431);
  f.ZeroLine(1504, 1505);
  PlexoCanTables(f, 1573);
}

void NewerPlexoCan(Fixer& f) {
  PlexoCanLowRegions(f, 0x002DE0, 0x00306A);
  f.Set(2342, 0x041800); // the jump to 0x1800 at 0x124C
  f.Set(2343, 0);
  f.Set(2780, 0xFE0000); // the first code region's last word, then zero words
  f.Fill(2781, 3071, 0);
  for (int line : {1033, 1074, 1093, 1228, 1360})
    f.ZeroLine(line, line);
  f.ZeroLine(1364, 1386);
  f.ZeroLine(1478, 1479);
  f.ZeroLine(1559, 1560);
  f.Row(1632, "1000200080A8B700A030040000000000");
  PlexoCanTables(f, 1633);
}

void UsbCanAdapter(Fixer& f, bool type3) {
  f.Set(0, 0x040C08);
  f.Set(1, 0);
  f.Fill(2, 127, 0x000C00);
  f.Fill(128, 129, Erased24);
  f.Fill(130, 255, 0x000C00);
  f.Set(256, 0x000800);
  f.Set(257, 0x000096);
  f.Set(258, 0x000002);
  f.Fill(259, 309, 0);
  f.Fill(310, 511, Erased24);
  f.Fill(512, 517, 0);
  f.Fill(518, 1023, Erased24);
  f.Set(1024, 1);
  f.Fill(1025, 1071, 0);
  f.Fill(1072, 1535, Erased24);
  f.Row(385, "0000000000000000000000000000FE00");
  if (type3) {
    f.Row(390, "10002000C0A2B70000642000C8A2B700");
    f.Fill(2518, 2519, 0);
    f.Row(895, "000000000000000000000600FFFFFF00");
  } else {
    f.Row(390, "10402000C0A2B70000802000C8A2B700");
    f.Set(2519, 0);
    f.Row(895, "0000000000000600FFFFFF00FFFFFF00");
  }
  f.ZeroLine(631, 768);
  f.Fill(3580, 3583, Erased24);
}

void Carriage(Fixer& f) {
  // 0x3000 lies in the gap between the two address ranges of CarriageLineOf, so the target is not
  // in this image.
  f.Set(0, 0x043000); // the jump to the resident code at 0x3000
  f.Set(1, 0);
  f.Fill(2, 153, 0x00498A);
  f.Set(34, 0x0048FA);
  f.Set(62, 0x0048F0);
  f.Fill(104, 107, 0x0048A6);
  f.Fill(154, 255, Erased24);
  f.Set(256, 0x001000);
  f.Set(257, 0x00015E);
  f.Set(258, 0x000082);
  f.Fill(259, 376, 0);
  f.Fill(377, 1023, Erased24);
  f.Row(257, "2430EF001E30EF00CA5721008A057800");
  f.Row(562, "00400600000000000000000000000000");
  f.Row(1000, "00000000308580009A10E30009003200");
  f.Row(1001, "284A020000000000A0838800A630EC00");
  f.Row(1538, "00000000586704000000000074670400");
  f.ZeroLine(1539, 1539); // its word 0 is the code's last word
  f.Fill(6153, 6367, 0);
  int w = 6368;
  // Each 30-bit sine takes two words, the low 15 bits first. The 1,421 entries fill words 6368 to
  // 9209, and zeros follow up to 9215.
  for (uint32_t v : CarriageSineTable()) {
    f.Set(w++, v & 0x7FFF);
    f.Set(w++, v >> 15);
  }
  f.Fill(w, 9215, 0);
  w = 9216;
  for (uint16_t v : CarriageMicrostepTable())
    f.Set(w++, v);
  for (uint16_t v : CarriageAccelRamp())
    f.Set(w++, v);
  // The two tables end at 9216 + 16384 + 32768 = 58368, so the last 1,024 words are erased.
  f.Fill(w, static_cast<int>(f.s.words.size()) - 1, Erased24);
}

} // namespace

int WordsPerLine(WordForm form) {
  return form == WordForm::Pic24 ? 4 : 8;
}

// Built on the first call and never changed, so pointers to its specs, as FindImage returns and a
// Skeleton keeps, stay valid.
const std::vector<ImageSpec>& Images() {
  static const std::vector<ImageSpec> images = MakeImages();
  return images;
}

const ImageSpec* FindImage(const std::string& unit) {
  for (const ImageSpec& spec : Images())
    if (unit == spec.unit) return &spec;
  return nullptr;
}

std::string Skeleton::LineText(int line, uint32_t fill) const {
  std::string text;
  for (int k = 0; k < WordsPerLine(); ++k)
    text += WordText(spec->form, Known(line, k) ? Word(line, k) : fill);
  return text;
}

Skeleton BuildSkeleton(const ImageSpec& spec) {
  Skeleton s;
  // Has to be set before a Fixer is used, since Index and Row read the word form through it. Only
  // the pointer is kept, so the spec must outlive the skeleton.
  s.spec = &spec;
  size_t n = static_cast<size_t>(spec.tableLines) * firmware::WordsPerLine(spec.form);
  s.words.assign(n, 0);
  s.known.assign(n, false);
  Fixer f{s};
  const std::string unit = spec.unit;
  if (unit == "PIC") {
    // Beyond the count the table ends in two erased lines.
    f.Fill(s.Index(554, 0), s.Index(555, 7), Erased14);
  } else if (unit == "PICPlexoCAN") {
    OlderPlexoCan(f);
    s.erasedOnlyWhereFixed = true;
  } else if (unit == "PICPlexoCAN3") {
    NewerPlexoCan(f);
    s.erasedOnlyWhereFixed = true;
  } else if (unit == "PICUSBCAN" || unit == "PICUSBCAN3") {
    UsbCanAdapter(f, unit == "PICUSBCAN3");
    s.erasedOnlyWhereFixed = true;
  } else if (unit == "Carr") {
    Carriage(f);
  }
  // An image without a branch above comes back with its full size but no word known.
  return s;
}

// 0x041800 becomes 00180400 in the Pic24 form, and 0x3FFF becomes FF3F in the other. Bits above
// the form's bytes are dropped.
std::string WordText(WordForm form, uint32_t value) {
  char text[9];
  if (form == WordForm::Pic24)
    std::snprintf(text, sizeof text, "%02X%02X%02X00", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF);
  else
    std::snprintf(text, sizeof text, "%02X%02X", value & 0xFF, (value >> 8) & 0xFF);
  return text;
}

// The inverse of WordText: 4F902000 gives 0x20904F, the fourth byte being skipped. Digits left
// over after the last whole word are ignored.
std::vector<uint32_t> LineWords(WordForm form, const std::string& text) {
  auto byte = [&](size_t at) {
    return static_cast<uint32_t>(std::stoul(text.substr(at, 2), nullptr, 16));
  };
  std::vector<uint32_t> words;
  const size_t digits = form == WordForm::Pic24 ? 8 : 4;
  for (size_t at = 0; at + digits <= text.size(); at += digits) {
    uint32_t v = byte(at) | byte(at + 2) << 8;
    if (form == WordForm::Pic24) v |= byte(at + 4) << 16;
    words.push_back(v);
  }
  return words;
}

std::vector<uint16_t> PlexoCanLongRamp() {
  // Times between the steps of a start from rest under constant acceleration, each rounded
  // by itself.
  const double scale = 2683.43;
  std::vector<uint16_t> t;
  for (int n = 0; n < 4497; ++n)
    t.push_back(static_cast<uint16_t>(std::lround(scale * (std::sqrt(n + 1.0) - std::sqrt(n)))));
  return t;
}

// The first entry is 1067. The second is 1510 - 1067 = 443, where rounding the difference of
// 442.13 would give 442 and let the sum drift.
std::vector<uint16_t> PlexoCanShortRamp() {
  // The running times are rounded, not the differences, so that the board's sum of the first
  // n entries is the rounded running time itself.
  const double scale = 1067.3909;
  std::vector<uint16_t> t;
  for (int n = 0; n < 748; ++n)
    t.push_back(static_cast<uint16_t>(std::lround(scale * std::sqrt(n + 1.0)) -
                                      std::lround(scale * std::sqrt(n))));
  return t;
}

std::vector<uint16_t> PlexoCanBitPattern() {
  // Moves bits 0, 1 and 2 of k to bits 2, 3 and 6, so 5 gives 68 and 7 gives 76. The table counts
  // up through these, has a 0 in the middle, and counts down again with bit 7 set, from 204 to
  // 128.
  auto spread = [](int k) {
    return static_cast<uint16_t>((k & 1) << 2 | (k & 2) << 2 | (k & 4) << 4);
  };
  std::vector<uint16_t> t;
  for (int k = 0; k < 8; ++k)
    t.push_back(spread(k));
  t.push_back(0);
  for (int k = 7; k >= 0; --k)
    t.push_back(static_cast<uint16_t>(128 + spread(k)));
  return t;
}

// Has to agree with the lines OlderPlexoCan and NewerPlexoCan pass to PlexoCanTables. The spec
// must be one of those two images, since any other count also gives 1633.
int PlexoCanTablesLine(const ImageSpec& spec) {
  return spec.tableLines == 2896 ? 1573 : 1633;
}

// A quarter wave with both ends included, scaled by 2^30. Only the last entry, the sine of a right
// angle, reaches 2^30 and needs lowering.
std::vector<uint32_t> CarriageSineTable() {
  const double pi = 3.14159265358979323846;
  std::vector<uint32_t> t;
  for (int i = 0; i <= 1420; ++i)
    t.push_back(static_cast<uint32_t>(std::lround(std::ldexp(std::sin(i * pi / 2840), 30))));
  // Two 15-bit parts cannot hold 2^30.
  t.back() = (1u << 30) - 1;
  return t;
}

// A quarter wave without its end: it starts at 16384 and stops one step short of the right angle,
// at 2 rather than 0.
std::vector<uint16_t> CarriageMicrostepTable() {
  const double pi = 3.14159265358979323846;
  std::vector<uint16_t> t;
  for (int i = 0; i < 16384; ++i)
    t.push_back(static_cast<uint16_t>(std::lround(16384 * std::cos(i * pi / 32768))));
  return t;
}

std::vector<uint16_t> CarriageAccelRamp() {
  // A jerk-limited start over the first N steps, then constant acceleration A from the speed
  // reached there.
  const double A = 2e-10, N = 5000;
  const int S = 32768;
  // C and V make the two parts of the start join: at step N the cubic part has reached
  // acceleration A and speed V at time 2V / A, which is also what the second formula in T gives
  // for s = N.
  const double C = std::sqrt(A * A * A / (24 * N));
  const double V = A * A / (4 * C);
  auto T = [&](int s) {
    if (s == 0) return 0.0;
    if (s <= N) return std::cbrt(3 * s / C);
    return (V + std::sqrt(V * V + 2 * A * (s - N))) / A;
  };
  std::vector<uint16_t> t;
  for (int i = 0; i < S; ++i) {
    double d = T(i + 1) - T(i);
    // The first seven intervals are too long for 16 bits, the very first being about 716,000, and
    // are held at 65535.
    if (d > 65535) d = 65535;
    t.push_back(static_cast<uint16_t>(std::lround(d)));
  }
  return t;
}

uint32_t CarriageAddress(int line, int word) {
  uint32_t a = 8u * static_cast<uint32_t>(line - 1) + 2u * static_cast<uint32_t>(word);
  return line <= 256 ? a : a + 0x3800;
}

bool CarriageLineOf(uint32_t address, int& line, int& word) {
  if (address <= 0x7FF) {
    line = static_cast<int>(address / 8) + 1;
  } else if (address >= 0x4000 && address <= 0x207FF) {
    line = static_cast<int>((address - 0x4000) / 8) + 257;
  } else {
    return false;
  }
  word = static_cast<int>(address % 8 / 2);
  return true;
}

} // namespace firmware
