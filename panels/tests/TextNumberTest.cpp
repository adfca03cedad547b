#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/Globals.h"
#include "panels/import/TextNumber.h"

namespace {

// Both conversions on the same text must agree on success and on every bit of the value,
// and leave the value alone when they fail.
void ExpectSameAsStrToReal(const std::string& text) {
  double viaView = -7.25, viaString = -7.25;
  bool okView = ViewToReal(text, viaView);
  bool okString = StrToReal(text, viaString);
  ASSERT_EQ(okView, okString) << '"' << text << '"';
  ASSERT_EQ(std::memcmp(&viaView, &viaString, sizeof(double)), 0)
      << '"' << text << "\": " << viaView << " vs " << viaString;
}

TEST(TextNumberTest, AgreesWithStrToRealOnEdgeCases) {
  const char* cases[] = {"",
                         " ",
                         "0",
                         "-0",
                         "+0",
                         "-0.0",
                         "5.",
                         ".5",
                         ".",
                         "-.",
                         "+.",
                         "+",
                         "-",
                         "--1",
                         "+-1",
                         "-+1",
                         "1.2.3",
                         "1..2",
                         "12 ",
                         " 12",
                         "  -3.5",
                         "1e5",
                         "1E-3",
                         "1.e5",
                         "e5",
                         "1e",
                         "inf",
                         "nan",
                         "0x10",
                         "007",
                         "123456789012345",
                         "1234567890123456",
                         "12345678901234567890",
                         "0.000000000000001",
                         "0.0000000000000001",
                         "999999999999999",
                         "9999999999999999",
                         "0.1",
                         "0.3",
                         "2.675",
                         "1.005",
                         "123.456",
                         "-40000.5",
                         "1e12",
                         "1000000000000.0001",
                         "4503599627370497",
                         "9007199254740993",
                         "3.141592653589793",
                         "2,5",
                         "1-2"};
  for (const char* c : cases)
    ExpectSameAsStrToReal(c);
  // Only the first 99 characters count: a long run of zeros after the point reads as 0, a
  // longer number by its first digits.
  ExpectSameAsStrToReal("0." + std::string(120, '0') + "1");
  ExpectSameAsStrToReal(std::string(98, '1') + "x");
  ExpectSameAsStrToReal(std::string(99, '1') + "x");
  ExpectSameAsStrToReal(std::string(150, '9'));
  ExpectSameAsStrToReal(std::string(97, ' ') + "12");
  ExpectSameAsStrToReal(std::string(98, ' ') + "12");
}

TEST(TextNumberTest, AgreesWithStrToRealOnGeneratedTexts) {
  std::mt19937 random(20261215);
  // Mostly digits, so that many texts are numbers, with the characters that make them fail.
  const std::string alphabet = "01234567890123456789012345678901234567890123456789..+- eE,";
  for (int i = 0; i < 100000; ++i) {
    size_t length = random() % 24;
    std::string text;
    for (size_t k = 0; k < length; ++k)
      text += alphabet[random() % alphabet.size()];
    ExpectSameAsStrToReal(text);
  }
  // Decimals of every length around the limit of the short path.
  for (int i = 0; i < 100000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    int digits = 1 + static_cast<int>(random() % 20);
    int point = static_cast<int>(random() % (digits + 1));
    for (int k = 0; k < digits; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    ExpectSameAsStrToReal(text);
  }
}

} // namespace
