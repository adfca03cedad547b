/*
 * Splits the text of a DXF drawing into pairs of lines, a group code and its value, and converts
 * the values on request. ReadPair takes both lines through ReadLine and keeps views into the text,
 * so the text must outlive the reader. Strings and numbers are made only when a caller asks for
 * them. A reader works on a whole text or on a stretch of it; one that was given a flag raises it
 * instead of showing a message about a bad value.
 */
#include "panels/dxf/DXFRead.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "panels/dxf/DXFEntities.h"
#include "panels/dxf/DXFReadParts.h"
#include "panels/import/PltReading.h"

namespace dxfread {

// Removes spaces and tabs only, from both ends. The result is a view into the same text, empty
// when there is nothing but blanks.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t a = 0, b = s.size();
  while (a < b && blank(s[a]))
    ++a;
  while (b > a && blank(s[b - 1]))
    --b;
  return s.substr(a, b - a);
}

int32_t CountLines(std::string_view text) {
  // Counted in stretches side by side: the total only sets the steps of the progress bar.
  constexpr size_t Stretch = 4 << 20;
  // Rounded up, so that a shorter rest gets a stretch of its own: 9 MiB make three stretches of at
  // most 4 MiB. Each stretch writes only its own count, so no lock is needed.
  std::vector<int64_t> counts((text.size() + Stretch - 1) / Stretch, 0);
  parallel::For(counts.size(), 1, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      std::string_view part = text.substr(k * Stretch, Stretch);
      int64_t n = std::count(part.begin(), part.end(), '\n');
      // A CR ends a line of its own unless an LF follows it.
      for (size_t i = part.find('\r'); i != std::string_view::npos; i = part.find('\r', i + 1)) {
        // The place in the whole text, so that a CR at the very end of a stretch still sees an LF
        // that begins the next one.
        size_t at = k * Stretch + i;
        if (at + 1 >= text.size() || text[at + 1] != '\n') ++n;
      }
      counts[k] = n;
    }
  });
  int64_t n = 0;
  for (int64_t c : counts)
    n += c;
  // A last line without an ending counts too: a, CR, LF, b gives one for the LF and one for the b.
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++n;
  return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

} // namespace dxfread

using namespace dxfread;

namespace {

// Changes only the letters a to z; other bytes, accented letters among them, stay as they are.
void AssignUpper(std::string& u, std::string_view s) {
  u.assign(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// StrToReal's rule, taken in place for the short numbers that make up nearly every file.
bool ConvertNumber(std::string_view s, double& v) {
  // The text must not be empty, as its first character is read at once; Real sees to that.
  if (s.size() >= 99 || s[0] == ' ') return StrToReal(std::string(s), v);
  // from_chars takes a minus but no plus, so a plus is stepped over. The check that follows wants
  // a digit or point next, which turns away +-3 as well as inf and nan.
  size_t from = s[0] == '+' ? 1 : 0;
  size_t first = s[0] == '+' || s[0] == '-' ? 1 : 0;
  if (first >= s.size() || !((s[first] >= '0' && s[first] <= '9') || s[first] == '.')) return false;
  const char* last = s.data() + s.size();
  auto [end, ec] = std::from_chars(s.data() + from, last, v, std::chars_format::general);
  // The number must fill the whole text: 12abc is refused.
  return ec == std::errc() && end == last;
}

} // namespace

DXFReader::DXFReader(std::string_view text) {
  // Character 1A hex is the old DOS end-of-file mark; nothing from it onwards is read.
  size_t eof = text.find('\x1a');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  text_ = text;
}

// The text is cut at the end but not at the beginning, so positions remain offsets into the whole
// text. The block and the flag are borrowed, not owned.
DXFReader::DXFReader(std::string_view text, size_t begin, size_t end, DXFBlock* block,
                     std::atomic<bool>* givenUp)
    : text_(text.substr(0, end)), pos_(begin), block_(block), givenUp_(givenUp) {}

DXFReader::~DXFReader() {
  delete entity_;
}

namespace {

// Where the line from `at` ends: the first CR or LF, or `n`. A drawing's lines are a few
// characters long, so they are looked through eight bytes at a time instead of byte by byte,
// whose loop misses its exit on nearly every line.
size_t LineEnd(const char* text, size_t at, size_t n) {
  constexpr uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u;
  for (; at + 8 <= n; at += 8) {
    uint64_t w;
    // Copied because the eight bytes need not be aligned for a 64-bit read. The XOR below turns
    // each byte equal to LF or CR into zero.
    std::memcpy(&w, text + at, 8);
    uint64_t lf = w ^ (Ones * '\n'), cr = w ^ (Ones * '\r');
    // The lowest byte flagged is the first that is zero (above it a borrow may flag more).
    uint64_t found = ((lf - Ones) & ~lf & Highs) | ((cr - Ones) & ~cr & Highs);
    // A flag is the top bit of its byte: a line end in the third byte sets bit 23, and 23 >> 3
    // gives 2. This counts on a little-endian machine, where the first byte in memory is the
    // lowest.
    if (found) return at + static_cast<size_t>(std::countr_zero(found) >> 3);
  }
  while (at < n && text[at] != '\n' && text[at] != '\r')
    ++at;
  return at;
}

[[gnu::always_inline]] inline std::string_view BlankTrimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t'))
    ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
    --b;
  return s.substr(a, b - a);
}

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace

// Called for both lines of every pair: kept in the pair reading's own loop.
[[gnu::always_inline]] inline bool DXFReader::ReadLine(std::string_view& line) {
  size_t n = text_.size();
  if (pos_ >= n) return false;
  const char* text = text_.data();
  size_t end = LineEnd(text, pos_, n);
  line = std::string_view(text + pos_, end - pos_);
  if (end == n) {
    pos_ = n;
  } else {
    pos_ = end + 1;
    // CR LF is one line ending; a CR or LF alone is one too.
    if (text[end] == '\r' && pos_ < n && text[pos_] == '\n') ++pos_;
  }
  ++linesRead_;
  // A reader without a total reports no progress, which also keeps ShowProgress from dividing by
  // zero.
  if (totalLines_ > 0 && linesRead_ % 100 == 0) [[unlikely]]
    ShowProgress();
  return true;
}

void DXFReader::ShowProgress() {
  // Tenths of the file: 4500 of 9000 lines give step 5. The bar is touched only when the step
  // changes.
  int step = static_cast<int>(static_cast<int64_t>(linesRead_) * 10 / totalLines_);
  if (step != progressStep_) SetPanelFileProgress(progressStep_ = step);
  if (DebugOn()) SetPanelFileNumber(std::to_string(linesRead_));
}

// Each call that gets past GiveUp uses up one message, so it is to be called once for each message
// that would be shown.
bool DXFReader::ValueMessageDue() {
  if (GiveUp()) return false;
  return valueMessages_++ < MaxValueMessages;
}

int32_t DXFReader::ParseGroupCode(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    ++i;
  int64_t v = 0;
  // Stops taking in digits once 100000000 is reached, so the value stays below a billion and fits
  // 32 bits.
  for (size_t k = digits; k < i && v < 100000000; ++k)
    v = v * 10 + (s[k] - '0');
  if (digits > 0 && s[0] == '-') v = -v;
  if (i == s.size() && i > digits) return static_cast<int32_t>(v);
  if (ValueMessageDue())
    ShowMsg("invalid label : line " + std::to_string(linesRead_) + " \"" + std::string(s) + "\"");
  // The code is what the text's leading digits say.
  int64_t lead = 0;
  // No sign is accepted here: 10x gives 10, while x10 and -5x give 0.
  for (size_t k = 0; k < s.size() && s[k] >= '0' && s[k] <= '9' && lead < 100000000; ++k)
    lead = lead * 10 + (s[k] - '0');
  return static_cast<int32_t>(lead);
}

bool DXFReader::ReadPair() {
  // A pair that was pushed back is still held in the fields, so it is handed out again without
  // reading.
  if (pushedBack_) {
    pushedBack_ = false;
    return true;
  }
  size_t at = pos_;
  int32_t before = linesRead_;
  std::string_view line;
  if (!ReadLine(line)) return false;
  pairStart_ = at;
  linesBeforePair_ = before;
  std::string_view code = BlankTrimmed(line);
  // Nearly every code is one to three digits: taken here, the rest by the full rule.
  if (code.size() - 1 < 3 && IsDigit(code[0]) && (code.size() < 2 || IsDigit(code[1])) &&
      (code.size() < 3 || IsDigit(code[2]))) [[likely]] {
    int32_t v = code[0] - '0';
    for (size_t k = 1; k < code.size(); ++k)
      v = v * 10 + (code[k] - '0');
    code_ = v;
  } else {
    // An empty code comes here as well: its size less one wraps to a huge number, so the test
    // above fails before code[0] is read.
    code_ = ParseGroupCode(code);
  }
  // A code on the last line still makes a pair, with an empty value.
  if (!ReadLine(line)) line = {};
  rawLine_ = line;
  trimmed_ = BlankTrimmed(line);
  // The strings of the pair before are out of date from here on; each is made again at its first
  // request.
  valueMade_ = rawMade_ = upperMade_ = false;
  return true;
}

const std::string& DXFReader::Value() {
  if (!valueMade_) value_.assign(trimmed_);
  valueMade_ = true;
  return value_;
}

const std::string& DXFReader::UpperValue() {
  if (!upperMade_) AssignUpper(upper_, trimmed_);
  upperMade_ = true;
  return upper_;
}

const std::string& DXFReader::RawValue() {
  if (!rawMade_) raw_.assign(rawLine_);
  rawMade_ = true;
  return raw_;
}

// Compares without making a string. Only the value is raised to upper case, so the keyword must be
// given in upper case.
bool DXFReader::ValueIs(std::string_view keyword) const {
  if (trimmed_.size() != keyword.size()) return false;
  for (size_t i = 0; i < trimmed_.size(); ++i) {
    char c = trimmed_[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

double DXFReader::Real() {
  // An empty value is 0 without a message; an unreadable, infinite or too large one is 0 with a
  // message while ValueMessageDue allows it.
  if (trimmed_.empty()) return 0;
  double v = 0;
  if (!ConvertNumber(trimmed_, v) || !std::isfinite(v) || std::fabs(v) > MaxDXFNumber) {
    if (ValueMessageDue())
      ShowMsg("invalid number line :" + std::to_string(linesRead_) + " \"" + std::string(trimmed_));
    return 0;
  }
  return v;
}

int32_t DXFReader::Rounded() {
  double v = std::round(Real());
  // Limited before the cast, which is undefined for a value outside 32 bits.
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Continues at another place in the text. The caller gives the number of lines passed over, on
// which later line numbers and the progress depend; a pushed-back pair is dropped.
void DXFReader::SkipTo(size_t pos, int32_t lines) {
  pos_ = pos;
  pushedBack_ = false;
  linesRead_ += lines;
  if (totalLines_ > 0) {
    int step = static_cast<int>(static_cast<int64_t>(linesRead_) * 10 / totalLines_);
    if (step != progressStep_) SetPanelFileProgress(progressStep_ = step);
  }
}

// Raises the flag, if there is one, and tells the caller to keep its message back. Relaxed order
// is enough for the store itself, as no other data is handed over through it.
bool DXFReader::GiveUp() {
  if (!givenUp_) return false;
  givenUp_->store(true, std::memory_order_relaxed);
  return true;
}

// Made at the first request and kept until the reader's destructor deletes it; later calls return
// the same state.
DXFEntityState& DXFReader::Entity() {
  if (!entity_) entity_ = new DXFEntityState();
  return *entity_;
}

// A reader given a block of its own uses that; the others use the shared DXFBlocks.
DXFBlock* DXFReader::Block() const {
  return block_ ? block_ : DXFBlocks;
}
