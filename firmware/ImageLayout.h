#pragma once
// What is known of each firmware image without its image file: its routines and their line
// ranges, its line count and blocks, its word layout, and every word whose value follows from
// the image's region map and its rule-built tables. The image generator checks a supplied
// image file against it; the tests build their skeleton images and board simulators from it.
// The programs never carry it: what they serve comes from the image files alone.
#include <cstdint>
#include <string>
#include <vector>

namespace firmware {

// Four 24-bit program words per line, each as low, middle, high and a zero byte; or eight
// 14-bit words per line, each as low and high byte (the high byte at most 0x3F).
enum class WordForm { Pic24, Pic14 };

constexpr uint32_t Erased24 = 0xFFFFFF;
constexpr uint32_t Erased14 = 0x3FFF;

// A routine that serves lines `first` to `first + lines - 1` from its own table. The line
// routine is the one with `above` = 0; every other routine takes the numbers above `above`
// that no routine with a higher bound takes, and may serve none of them (`lines` = 0).
struct LineRoutine {
  const char* name;
  int above;
  int first;
  int lines;
};

struct ImageSpec {
  const char* unit;         // source unit and image file name
  const char* countRoutine; // nullptr: the image has no count routine
  int count;                // what the count routine answers
  int tableLines;           // lines in the tables (beyond the count on the serial board image)
  int blockLines;           // lines of an update block; 0: the image is not sent in blocks
  WordForm form;
  std::vector<LineRoutine> routines; // the line routine first, then by falling bound
  const char* board;                 // who runs the image, for messages
};

int WordsPerLine(WordForm form);

// Every image, in the order of the units.
const std::vector<ImageSpec>& Images();
// nullptr for a name that is not an image's unit.
const ImageSpec* FindImage(const std::string& unit);

// An image as far as the text of the system fixes it: each word's value where it is fixed.
struct Skeleton {
  const ImageSpec* spec = nullptr;
  std::vector<uint32_t> words; // tableLines × words per line, line 1 word 0 first
  std::vector<bool> known;
  // Set: every erased word of the image is one the layout fixes (no code region holds one).
  bool erasedOnlyWhereFixed = false;

  int Lines() const { return spec->tableLines; }
  int WordsPerLine() const { return firmware::WordsPerLine(spec->form); }
  bool Known(int line, int word) const { return known[Index(line, word)]; }
  uint32_t Word(int line, int word) const { return words[Index(line, word)]; }
  int Index(int line, int word) const { return (line - 1) * WordsPerLine() + word; }
  // The line's text with `fill` in place of every word the text does not fix.
  std::string LineText(int line, uint32_t fill = 0) const;
};

Skeleton BuildSkeleton(const ImageSpec& spec);

// A word as it stands in a line: eight hex digits (Pic24) or four (Pic14), low byte first.
std::string WordText(WordForm form, uint32_t value);
// The words of a line text (32 upper-case hex digits), in the image's form.
std::vector<uint32_t> LineWords(WordForm form, const std::string& text);

// The rule-built tables of the PlexoCan board images.
std::vector<uint16_t> PlexoCanLongRamp();   // 4,497 entries
std::vector<uint16_t> PlexoCanShortRamp();  // 748 entries
std::vector<uint16_t> PlexoCanBitPattern(); // 17 entries
// The first line of the long ramp table in the older (2,896 lines) or newer (2,960) image.
int PlexoCanTablesLine(const ImageSpec& spec);

// The rule-built tables of the carriage-drive image.
std::vector<uint32_t> CarriageSineTable();      // 1,421 entries of 30 bits
std::vector<uint16_t> CarriageMicrostepTable(); // 16,384 entries
std::vector<uint16_t> CarriageAccelRamp();      // 32,768 entries

// The carriage-drive board's program address of word `word` of line `line` (1 to 14,848).
uint32_t CarriageAddress(int line, int word);
// The line and word holding a program address; false for an address the image does not hold.
bool CarriageLineOf(uint32_t address, int& line, int& word);

} // namespace firmware
