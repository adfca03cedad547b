#pragma once
// Numbers of the text importers read where they stand in the file's text, with exactly the
// rules and results of StrToReal (core/Globals.h), which would copy and trim them first:
// the first 99 characters count, blanks may lead, a sign must be followed by a digit or a
// point, and every counted character must belong to the number.
#include <charconv>
#include <cstdint>
#include <string_view>

inline bool ViewToReal(std::string_view text, double& value) {
  if (text.size() > 99) text = text.substr(0, 99);
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ')
    ++i;
  if (i == n) return false;
  bool negative = false;
  if (text[i] == '+') {
    ++i;
  } else if (text[i] == '-') {
    negative = true;
  }
  size_t digits = negative ? i + 1 : i;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (digits >= n || !(isDigit(text[digits]) || text[digits] == '.')) return false;

  // Up to 15 digits with at most one point: the digits as an integer are exact, and so is
  // the power of ten, so one division rounds the same as the general conversion does.
  static constexpr double Pow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64_t mantissa = 0;
  int count = 0;
  int decimals = 0;
  bool point = false;
  bool simple = true;
  for (size_t k = digits; k < n; ++k) {
    char c = text[k];
    if (isDigit(c)) {
      if (++count > 15) {
        simple = false;
        break;
      }
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      simple = false;
      break;
    }
  }
  if (simple && count > 0) {
    double v = static_cast<double>(mantissa);
    if (decimals > 0) v /= Pow10[decimals];
    value = negative ? -v : v;
    return true;
  }

  const char* last = text.data() + n;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data() + i, last, v, std::chars_format::general);
  if (ec != std::errc() || end != last) return false;
  value = v;
  return true;
}
