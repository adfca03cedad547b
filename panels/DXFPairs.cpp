/*
 * Cuts the text of a DXF file into pairs, a group code line and then a value line, and gives out
 * the current pair's value in several forms. StartDXFPairs sets the text, ReadDXFPair steps to the
 * next pair, and the accessors describe that pair until the next step. All the state sits in the
 * PairReader that R() gives, which lets a range of a section be read with a reader of its own. Bad
 * codes and numbers go through ValueMessage and reading carries on with a substitute.
 */
#include "panels/DXFRead.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "panels/DXFEntities.h"
#include "panels/DXFReadParts.h"
#include "panels/PltReading.h"
#include "panels/Separate.h"

namespace dxfread {

// LF, CR and CR LF each end one line, and a terminator at the very end of the text starts no
// further line. NextLine must cut lines in the same way, or the ranges found by the scan would not
// match the pairs read here.
bool ReadLine(std::string_view& line) {
  if (R().pos >= R().text.size()) return false;
  size_t start = R().pos;
  const char* text = R().text.data();
  size_t end = start;
  while (end < R().text.size() && text[end] != '\n' && text[end] != '\r')
    ++end;
  if (end == R().text.size()) {
    line = R().text.substr(start);
    R().pos = R().text.size();
  } else {
    line = R().text.substr(start, end - start);
    R().pos = end + 1;
    if (R().text[end] == '\r' && R().pos < R().text.size() && R().text[R().pos] == '\n') ++R().pos;
  }
  ++R().linesRead;
  if (R().totalLines > 0 && R().linesRead % 100 == 0) {
    int step = static_cast<int>(static_cast<int64_t>(R().linesRead) * 10 / R().totalLines);
    if (step != R().progressStep) SetPanelFileProgress(R().progressStep = step);
    if (DebugOn()) SetPanelFileNumber(std::to_string(R().linesRead));
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t a = 0, b = s.size();
  while (a < b && blank(s[a]))
    ++a;
  while (b > a && blank(s[b - 1]))
    --b;
  return s.substr(a, b - a);
}

namespace {

// While a range is read, the message is dropped and the range given up; the section is then read
// as one, and the message comes up there with its true line number.
void ValueMessage(const std::string& text) {
  if (DXFGiveUpRange()) return;
  if (R().valueMessages++ < MaxValueMessages) ShowMsg(text);
}

int32_t ParseGroupCode(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    ++i;
  int64_t v = 0;
  // Stopping once v reaches 100000000 keeps it at 999999999 or less, so the cast below fits.
  for (size_t k = digits; k < i && v < 100000000; ++k)
    v = v * 10 + (s[k] - '0');
  if (digits > 0 && s[0] == '-') v = -v;
  if (i == s.size() && i > digits) return static_cast<int32_t>(v);
  ValueMessage("invalid label : line " + std::to_string(R().linesRead) + " \"" + std::string(s) +
               "\"");
  // The code is what the text's leading digits say.
  int64_t lead = 0;
  // "12ab" gives 12, while "-5x" gives 0 because a sign is no digit.
  for (size_t k = 0; k < s.size() && s[k] >= '0' && s[k] <= '9' && lead < 100000000; ++k)
    lead = lead * 10 + (s[k] - '0');
  return static_cast<int32_t>(lead);
}

} // namespace

int32_t CountLines(std::string_view text) {
  // Counted in stretches side by side: the total only sets the steps of the progress bar.
  constexpr size_t Stretch = 4 << 20;
  std::vector<int64_t> counts((text.size() + Stretch - 1) / Stretch, 0);
  parallel::For(counts.size(), 1, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      std::string_view part = text.substr(k * Stretch, Stretch);
      int64_t n = std::count(part.begin(), part.end(), '\n');
      // A CR ends a line of its own unless an LF follows it.
      for (size_t i = part.find('\r'); i != std::string_view::npos; i = part.find('\r', i + 1)) {
        // Looked up in the whole text, not in the part, so a CR LF split between two stretches
        // still counts once, by its LF.
        size_t at = k * Stretch + i;
        if (at + 1 >= text.size() || text[at + 1] != '\n') ++n;
      }
      counts[k] = n;
    }
  });
  int64_t n = 0;
  for (int64_t c : counts)
    n += c;
  // A last line without a terminator counts too: "a\r\nb" is 2 lines.
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++n;
  return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

namespace {

void AssignUpper(std::string& u, std::string_view s) {
  u.assign(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
} // namespace

} // namespace dxfread

using namespace dxfread;

void StartDXFPairs(std::string_view text) {
  // A DOS end-of-file mark ends the text.
  size_t eof = text.find('\x1a');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  // Whatever was set on the reader before this call is lost.
  R() = PairReader{};
  R().text = text;
}

bool ReadDXFPair() {
  if (R().pushedBack) {
    R().pushedBack = false;
    return true;
  }
  std::string_view line;
  if (!ReadLine(line)) return false;
  R().code = ParseGroupCode(Trim(line));
  // A code on the last line still makes a pair, with an empty value.
  if (!ReadLine(line)) line = {};
  R().rawLine = line;
  R().value.assign(Trim(line));
  R().rawMade = R().upperMade = false;
  return true;
}

// Holds back one pair: the next ReadDXFPair returns true with the current pair unchanged, and a
// second call before it adds nothing.
void UnreadDXFPair() {
  R().pushedBack = true;
}

int32_t DXFGroupCode() {
  return R().code;
}
const std::string& DXFValue() {
  return R().value;
}
// Made on first use for each pair. The reference is to the reader's own string, which a later pair
// overwrites.
const std::string& DXFUpperValue() {
  if (!R().upperMade) AssignUpper(R().upper, R().value);
  R().upperMade = true;
  return R().upper;
}
const std::string& DXFRawValue() {
  if (!R().rawMade) R().raw.assign(R().rawLine);
  R().rawMade = true;
  return R().raw;
}
int32_t DXFLinesRead() {
  return R().linesRead;
}

namespace {

// StrToReal's rule, taken in place for the short numbers that make up nearly every file.
bool ConvertNumber(const std::string& s, double& v) {
  if (s.size() >= 99 || s[0] == ' ') return StrToReal(s, v);
  // from_chars takes no leading plus, so it is skipped. The check of the next character refuses
  // "+-5", and also "inf" and "nan", which from_chars would accept.
  size_t from = s[0] == '+' ? 1 : 0;
  size_t first = s[0] == '+' || s[0] == '-' ? 1 : 0;
  if (first >= s.size() || !((s[first] >= '0' && s[first] <= '9') || s[first] == '.')) return false;
  const char* last = s.data() + s.size();
  auto [end, ec] = std::from_chars(s.data() + from, last, v, std::chars_format::general);
  return ec == std::errc() && end == last;
}

} // namespace

// An empty value is 0 without a message; one that is malformed, not finite or beyond MaxDXFNumber
// is 0 with one.
double DXFReal() {
  if (R().value.empty()) return 0;
  double v = 0;
  if (!ConvertNumber(R().value, v) || !std::isfinite(v) || std::fabs(v) > MaxDXFNumber) {
    ValueMessage("invalid number line :" + std::to_string(R().linesRead) + " \"" + R().value);
    return 0;
  }
  return v;
}

int32_t DXFRounded() {
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast,
  // which is undefined for values outside int32_t.
  double v = std::round(DXFReal());
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}
