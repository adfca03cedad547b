/*
 * Turns stored numbers into text with units and typed entries back into numbers; lengths are in
 * millimetres, and small integer codes name the units. For display, LengthToStr divides by
 * UnitFactor, rounds, trims zeros and adds the suffix. For reading, TextToValue or TextToUnitValue
 * sets the unit for groups without one, SumGroups adds up the groups, and ReadEntry checks the
 * range and stores the result, or shows a message and leaves the variable alone. The settings for
 * unit, decimals and percent display are read at each call, so a text should be read under the
 * settings it was shown with.
 */
#include "core/Units.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Messages.h"
#include "core/PrefDisplay.h"

namespace {

// The survey foot (1200/3937 m), as every stored length in feet was made with it.
constexpr double MmPerFoot = 304.8006096012192;
// A twelfth of MmPerFoot, so that 12in and 1ft give the same length.
constexpr double MmPerInch = 25.4000508001016;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Characters of a number run (an entry's "," is already ".").
bool IsNumberChar(char c) {
  // A blank ends a unit token, so "4ft 6in" splits into two groups. A blank between digits stays
  // in the run and StrToRealChecked refuses it: "1 000" is no number.
  return IsDigit(c) || c == ' ' || c == '.';
}

// A sign ends a unit token, so that "1m-20cm" reads as two groups.
bool IsTokenChar(char c) {
  return !IsNumberChar(c) && c != ',' && c != '+' && c != '-';
}

// Changes ASCII letters only; other bytes, such as a degree sign, pass unchanged.
std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Sums the number-and-unit groups of an entry: millimetres, or in fraction mode a
// percentage of the reference. False when a number or a unit cannot be read.
bool SumGroups(const std::string& s, bool fraction, double reference, int unit, double& total) {
  // Commas must have been replaced before this: a comma belongs to no run, so the loop would stop
  // advancing. An empty entry sums to 0.
  double sum = 0;
  bool noReference = false;
  // A group without its own sign takes the sign of the group before it, so the text shown
  // for a negative length in feet and inches (-4'6") reads back as the same length.
  bool negative = false;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    size_t start = i;
    if (s[i] == '+' || s[i] == '-') ++i;
    while (i < n && IsNumberChar(s[i]))
      ++i;
    std::string number = s.substr(start, i - start);
    size_t tokenStart = i;
    while (i < n && IsTokenChar(s[i]))
      ++i;
    std::string token = s.substr(tokenStart, i - tokenStart);

    bool noNumber = number.find_first_not_of(' ') == std::string::npos;
    if (noNumber && token.empty()) continue; // blanks between or after the groups
    // A unit without a number counts once: "cm" gives 10 mm.
    double x = 1;
    if (!noNumber && !StrToRealChecked(number, x)) return false;
    // A minus of the group's own is already in x; only an inherited one is applied here. For -4'6"
    // the groups give -1219.2 and -152.4, together -1371.6 mm.
    char sign = number.empty() ? ' ' : number[0];
    if (sign == '-')
      negative = true;
    else if (sign == '+')
      negative = false;
    else if (negative)
      x = -x;

    int u = unit;
    // The default unit applies to each group without a token, and a typed unit overrides it:
    // "1m-20cm" is 1000 - 200 = 800 in any field that measures in millimetres.
    if (!token.empty() && !ParseUnit(token, u)) return false;
    if (!fraction)
      sum += x * UnitFactor(u, reference);
    else if (u == 6)
      sum += x;
    else if (reference == 0)
      noReference = true;
    else
      sum += x * UnitFactor(u, reference) * 100 / reference;
  }
  // A length in a fraction field without a reference lies outside any range.
  total = noReference ? 1e9 : sum;
  return true;
}

// Writes a limit in the field's default unit, so that the message matches what the field shows:
// 2000 mm reads 200cm in a centimetre field.
std::string RangeLimit(bool fraction, int unit, double reference, double x) {
  if (fraction) return RealToText(Decimals.get(), x);
  std::string s;
  LengthToStr(unit, Decimals.get(), reference, x, s);
  return s;
}

bool ReadEntry(const std::string& text, bool fraction, double reference, int unit, double max,
               double min, double& value) {
  std::string s = text.substr(0, 100);
  std::replace(s.begin(), s.end(), ',', '.');
  double v = 0;
  bool ok = SumGroups(s, fraction, reference, unit, v);
  if (ok) {
    // Code 9 limits the size and leaves the sign free: with limits 5 and 10, -7 passes and 3 is
    // refused.
    double checked = unit == 9 ? std::fabs(v) : v;
    ok = min <= checked && checked <= max;
  }
  if (!ok) {
    std::string lo = RangeLimit(fraction, unit, reference, min);
    std::string hi = RangeLimit(fraction, unit, reference, max);
    std::string message;
    if (fraction)
      message = text + " outside range " + lo + "%" + " to " + hi + "%";
    else if (unit == 9)
      message = text + " outside range +/-" + lo + " to +/-" + hi;
    else
      message = text + " outside range " + lo + " to " + hi;
    InformationBox(message);
    return false;
  }
  // The limits of a fraction are percentages, so the division comes after the range test.
  value = fraction ? v / 100 : v;
  return true;
}

} // namespace

std::string RealToText(int decimals, double x) {
  // The upper bound also keeps the text within `buf`.
  int d = std::clamp(decimals, 0, 18);
  double a = std::fabs(x);
  if (a > 0.00001) {
    // Small values gain decimals one step at a time instead of showing as zero: 0.004 with 0
    // decimals goes to 1, 2, then 3 and shows "0.004". Values up to 0.00001 gain none.
    if (d == 0 && a < 1) d = 1;
    if (d == 1 && a < 0.099999) d = 2;
    if (d == 2 && a < 0.0099999) d = 3;
    if (d == 3 && a < 0.00099999) d = 4;
    if (d == 4 && a < 0.000099999) d = 5;
  }
  char buf[400]; // the widest double in fixed notation with 18 decimals fits
  // to_chars ignores the locale, so the decimal sign is the point that StrToRealChecked expects.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, d);
  std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
  // A value that rounds to zero shows no sign.
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string TrimZeros(const std::string& text, int /*decimals*/) {
  std::string s = text;
  // Without a point the zeros are part of the number: "100" must stay, while "2.50" becomes "2.5"
  // and "3.00" becomes "3".
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0')
    s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string UnitSuffix(int code) {
  switch (code) {
  case 0:
    return "mm";
  case 1:
    return "cm";
  case 2:
    return "m";
  case 3:
    return "ft";
  case 4:
    return "in";
  case 5:
    return "ftin";
  case 6:
    return "%";
  case 7:
    return std::string(1, static_cast<char>(DegreeChar.get()));
  // Codes 8 and 9 are plain numbers and show no unit.
  default:
    return "";
  }
}

int CurrentUnit() {
  return PercentDisplay.get() ? 6 : LengthUnit.get();
}

std::string CurrentUnitSuffix() {
  return UnitSuffix(CurrentUnit());
}

// Millimetres per unit; a percent is a hundredth of the reference, and degrees and plain numbers
// pass unchanged.
double UnitFactor(int code, double reference) {
  switch (code) {
  case 0:
    return 1;
  case 1:
    return 10;
  case 2:
    return 1000;
  case 3:
  case 5:
    return MmPerFoot;
  case 4:
    return MmPerInch;
  case 6:
    return reference / 100;
  case 7:
  case 8:
  case 9:
    return 1;
  default:
    return 0;
  }
}

void LengthToStr(int code, int decimals, double reference, double mm, std::string& text) {
  // `text` keeps what the caller had in it.
  if (reference < 0) return;
  double factor = UnitFactor(code, reference);
  // A percentage of reference 0 has factor 0 and shows as 0 instead of being divided; debug mode
  // divides all the same. With reference 2000, 500 mm is 500 / 20 = 25%.
  double value = std::fabs(factor) < 0.00001 && !DebugOn() ? 0 : mm / factor;
  if (DebugOn() && decimals == 3) decimals = 6;
  if (code == 5)
    text = FeetInchesText(decimals, value);
  else
    text = TrimZeros(RealToText(decimals, value), decimals) + UnitSuffix(code);
}

std::string FeetInchesText(int decimals, double feet) {
  std::string text;
  // The tolerance keeps rounding noise just below zero from showing a minus.
  if (feet < -0.000001) {
    text = "-";
    feet = -feet;
  }
  double whole = std::trunc(feet);
  double inches = (feet - whole) * 12;
  std::string inchText = TrimZeros(RealToText(decimals, inches), decimals);
  bool showInches = true;
  // Compared as text, since the decimals decide when inches round up to 12: 5.9999 feet leaves
  // 11.9988 inches, "12" at two decimals, and shows 6' rather than 5'12".
  if (inchText == "12") {
    whole += 1;
    showInches = false;
  } else if (inches <= 0.000001 && whole != 0) {
    showInches = false;
  }
  if (whole != 0) text += RealToText(0, whole) + "'";
  if (showInches) text += inchText + "\"";
  return text;
}

// Falls back to the length unit without a reference, the same choice TextToValue makes, so that a
// shown text reads back in its own unit.
std::string LengthToText(double mm, double reference) {
  std::string s;
  if (PercentDisplay.get() && reference != 0)
    LengthToStr(6, Decimals.get(), reference, mm, s);
  else
    LengthToStr(LengthUnit.get(), Decimals.get(), reference, mm, s);
  return s;
}

// Outside percent display the fraction becomes a length: 0.25 of 2000 shows as 500mm.
std::string FractionToText(double fraction, double reference) {
  if (PercentDisplay.get())
    return TrimZeros(RealToText(Decimals.get(), fraction * 100), Decimals.get()) + "%";
  std::string s;
  LengthToStr(LengthUnit.get(), Decimals.get(), reference, fraction * reference, s);
  return s;
}

std::string ValueToText(int code, double x) {
  // Handled here because LengthToStr gets reference 0 below and would show 0. The trailing zeros
  // stay: 0.25 shows as 25.00% at two decimals.
  if (code == 6) return RealToText(Decimals.get(), x * 100) + "%";
  std::string s;
  LengthToStr(code, Decimals.get(), 0, x, s);
  return s;
}

bool StrToRealChecked(const std::string& text, double& value) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  size_t last = text.find_last_not_of(' ');
  std::string s = text.substr(first, last - first + 1);
  size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  int digits = 0;
  int points = 0;
  // Checked by hand because from_chars would also take "inf" and "nan". The sign was removed
  // first, as from_chars refuses a plus.
  for (size_t k = i; k < s.size(); ++k) {
    if (IsDigit(s[k]))
      ++digits;
    else if (s[k] == '.')
      ++points;
    else
      return false;
  }
  if (digits == 0 || points > 1) return false; // a lone sign or point is no number
  double v = 0;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data() + i, end, v, std::chars_format::fixed);
  // A number too large for a double is refused too, and `value` stays as it was.
  if (r.ec != std::errc() || r.ptr != end) return false;
  value = negative ? -v : v;
  return true;
}

bool ParseUnit(const std::string& token, int& code) {
  if (token.empty()) {
    code = LengthUnit.get();
    return true;
  }
  std::string u = Upper(token);
  struct Name {
    const char* text;
    int code;
  };
  // The whole token must match, in either case; codes 8 and 9 have no name to type.
  static const Name names[] = {{"MM", 0}, {"CM", 1}, {"M", 2},  {"'", 3}, {"FT", 3},
                               {"F", 3},  {"\"", 4}, {"IN", 4}, {"I", 4}, {"FTIN", 5},
                               {"%", 6},  {"D", 7},  {"DEG", 7}};
  for (const Name& n : names) {
    if (u == n.text) {
      code = n.code;
      return true;
    }
  }
  // DegreeChar is a single byte of the settings, so the token's first byte alone decides.
  if (static_cast<uint8_t>(token[0]) == DegreeChar.get()) {
    code = 7;
    return true;
  }
  return false;
}

bool TextToValue(const std::string& text, bool fraction, double reference, double max, double min,
                 double& value) {
  int unit;
  if (fraction)
    unit = PercentDisplay.get() ? 6 : LengthUnit.get();
  else
    unit = PercentDisplay.get() && reference != 0 ? 6 : LengthUnit.get();
  return ReadEntry(text, fraction, reference, unit, max, min, value);
}

bool TextToLength(const std::string& text, double reference, double max, double min,
                  double& value) {
  return TextToValue(text, false, reference, max, min, value);
}

bool TextToFraction(const std::string& text, double reference, double max, double min,
                    double& value) {
  return TextToValue(text, true, reference, max, min, value);
}

// `code` is only the default unit: with code 0, "20" and "2cm" both give 20.
bool TextToUnitValue(const std::string& text, int code, double max, double min, double& value) {
  return ReadEntry(text, false, 0, code, max, min, value);
}
