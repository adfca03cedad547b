#include "core/Globals.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <malloc.h>
#include <new>
#endif

#include "core/Filing.h"
#include "core/Messages.h"
#include "platform/ui/Ui.h"

std::string GetVersionString() {
  return "4:1153";
}

std::string GetVersionDate() {
  return "22nd May 2018";
}

// Set here as well as at start, so that code running before InitGlobals converts degrees too.
double DegreeFactor = std::atan2(1.0, 1.0) / 45;
const Point2D ZeroPoint{0, 0};
const IntRect EmptyRect{0, 0, 0, 0};
float LightDirection[3] = {0, 0, 1};
std::atomic<uint8_t> OperatorStopRequest{0};

void SetFloatingPointControl() {
  // Every exception masked, so that a division by zero gives an infinity and an invalid
  // operation a not-a-number instead of stopping the program; rounding to nearest.
  std::feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
  // The x87 unit carries the extended-precision work: 64-bit mantissa, all masked.
  fpu_control_t cw = 0x133F;
  _FPU_SETCW(cw);
#endif
}

void InitGlobals() {
  DegreeFactor = std::atan2(1.0, 1.0) / 45;
  SetJobStateWord(0);
}

void CalcLightDirection(double a, double b) {
  double ra = a * DegreeFactor;
  double rb = b * DegreeFactor;
  LightDirection[0] = static_cast<float>(std::sin(ra));
  LightDirection[1] = static_cast<float>(std::sin(rb));
  LightDirection[2] = static_cast<float>(std::cos(rb));
}

void ClearDocStatus(DocStatus& status) {
  status = DocStatus{};
}

bool PointInRect(const IntPoint& p, const IntRect& r) {
  return r.Left <= p.x && p.x <= r.Right && r.Top <= p.y && p.y <= r.Bottom;
}

bool RectEquals(const IntRect& r, const IntRect& other) {
  return r.Left == other.Left && r.Top == other.Top && r.Right == other.Right &&
         r.Bottom == other.Bottom;
}

void MoveRect(IntRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

void ShrinkRect(IntRect& r, int d) {
  r.Left += d;
  r.Top += d;
  r.Right -= d;
  r.Bottom -= d;
}

bool RectsOverlap(const IntRect& a, const IntRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

void ExtendRectToPoint(const IntPoint& p, IntRect& r) {
  IntPoint q = p;
  r.Left = std::min(r.Left, q.x);
  r.Right = std::max(r.Right, q.x);
  r.Top = std::min(r.Top, q.y);
  r.Bottom = std::max(r.Bottom, q.y);
}

bool IntersectRectWith(const IntRect& a, IntRect& b) {
  IntRect c = a;
  b.Left = std::max(b.Left, c.Left);
  b.Top = std::max(b.Top, c.Top);
  b.Right = std::min(b.Right, c.Right);
  b.Bottom = std::min(b.Bottom, c.Bottom);
  return b.Right >= b.Left && b.Bottom >= b.Top;
}

void UnionRectWith(const IntRect& a, IntRect& b) {
  IntRect c = a;
  if (RectEquals(b, EmptyRect)) {
    b = c;
    return;
  }
  b.Left = std::min(b.Left, c.Left);
  b.Top = std::min(b.Top, c.Top);
  b.Right = std::max(b.Right, c.Right);
  b.Bottom = std::max(b.Bottom, c.Bottom);
}

void RectOfPoints(const IntPoint& p, const IntPoint& q, IntRect& r) {
  r = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

int PointCoord(const IntPoint& p, int index) {
  return index == 1 ? p.x : p.y;
}

void* CopyToNewPtr(const void* block, size_t size) {
  if (block == nullptr || size == 0) return nullptr;
  void* copy = std::malloc(size);
  if (copy == nullptr) NoMemory();
  std::memcpy(copy, block, size);
  return copy;
}

void FreeBlock(void*& block) {
  std::free(block);
  block = nullptr;
}

void MoveBytes(const void* source, void* destination, size_t count) {
  if (count > 0) std::memmove(destination, source, count);
}

#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
// Set when the program runs on mimalloc (linked or preloaded); nil on the standard allocator.
extern "C" void mi_collect(bool force) __attribute__((weak));
extern "C" void mi_option_set(mi_option_t option, long value) __attribute__((weak));

namespace {
// mimalloc hands freed pages back to the system only after a delay, and those that the
// workers' heaps held not at all once the workers are gone (190 MB after the large import
// with its nest freed): without the delay they leave as they are freed, at no cost to the
// import's time that could be measured.
const bool NoDecommitDelay = [] {
  if (mi_option_set) {
    mi_option_set(mi_option_decommit_delay, 0);
    mi_option_set(mi_option_segment_decommit_delay, 0);
  }
  return true;
}();
} // namespace

void GiveBackFreedMemory() {
  if (mi_collect)
    mi_collect(true);
  else
    malloc_trim(0);
}
#else
void GiveBackFreedMemory() {
  malloc_trim(0);
}
#endif

namespace {
thread_local int recoverableOperations = 0;
} // namespace

OutOfRamRecoverable::OutOfRamRecoverable() {
  ++recoverableOperations;
}

OutOfRamRecoverable::~OutOfRamRecoverable() {
  --recoverableOperations;
}

void ReportOutOfRam() {
  InformationBox("Sorry - Out of RAM Memory");
}

void OutOfRam() {
  // A worker shows nothing: the loop that runs it hands the failure to its caller, and the
  // main thread reports it.
  if (!platform::IsMainThread() || recoverableOperations > 0) throw std::bad_alloc();
  ReportOutOfRam();
  // Nothing can be trusted to run once memory is gone: no clean-up, no destructors.
  std::_Exit(EXIT_FAILURE);
}

void NoMemory() {
  OutOfRam();
}

namespace {
constexpr int32_t MaxRegionColors = 1000;
}

RegionColorBlock* NewRegionColor(int32_t n) {
  if (n < 0) {
    InformationBox("1 in NewRegionColor " + std::to_string(n));
    return nullptr;
  }
  if (n == 0) return nullptr;
  if (n > MaxRegionColors) {
    InformationBox("2 in NewRegionColor " + std::to_string(n));
    n = MaxRegionColors;
  }
  auto* block = new RegionColorBlock;
  block->count = n;
  block->blockSize = static_cast<uint16_t>(6 + 4 * n);
  block->colors = new uint32_t[static_cast<size_t>(n)];
  std::fill_n(block->colors, n, RegionDefaultColor);
  return block;
}

void DisposeRegionColor(RegionColorBlock*& block) {
  if (block == nullptr) return;
  delete[] block->colors;
  delete block;
  block = nullptr;
}

namespace {
void ReadWriteRegionColorEntry(uint32_t& colour) {
  ReadWriteLongInt(colour);
  if (FileError != 0) return;
  ReadWriteSpareIntegers(4);
  ReadWriteSpareReals(4);
}
} // namespace

void ReadWriteRegionColors(RegionColorBlock*& block) {
  // Past a file error no field is transferred, and each one tried would raise its own
  // diagnostic: a damaged count asks for up to 32,767 colours of nine fields each. The
  // block read is then what a count never read makes: none.
  if (FileError != 0) {
    if (FileReading) DisposeRegionColor(block);
    return;
  }
  ReadWriteSpareIntegers(50);
  ReadWriteSpareReals(50);
  int32_t n = 0;
  if (!FileReading && block != nullptr) n = block->count;
  ReadWriteInteger(n);
  if (FileError == 0) {
    ReadWriteSpareIntegers(10);
    ReadWriteSpareReals(10);
  }
  if (FileReading) {
    DisposeRegionColor(block);
    block = NewRegionColor(n);
  }
  if (block == nullptr) return;
  // Colours the file ends before keep the default.
  for (int32_t i = 0; i < block->count && FileError == 0; ++i)
    ReadWriteRegionColorEntry(block->colors[i]);
  // A file may hold more colours than a block keeps; they are read past so that the fields
  // after the block are read from where they are.
  if (FileReading) {
    uint32_t surplus = 0;
    for (int32_t i = block->count; i < n && FileError == 0; ++i)
      ReadWriteRegionColorEntry(surplus);
  }
}

uint32_t ShadeColor(uint32_t colour, bool grey, int step) {
  int c[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
              static_cast<int>((colour >> 16) & 0xFF)};
  if (grey) {
    int mean = (c[0] + c[1] + c[2]) / 3;
    c[0] = c[1] = c[2] = mean;
  }
  for (int& v : c)
    v = v <= 128 ? v + 2 * step : v - step;
  // Components are not limited: the callers' steps keep them within a byte.
  return static_cast<uint32_t>(c[0]) + (static_cast<uint32_t>(c[1]) << 8) +
         (static_cast<uint32_t>(c[2]) << 16);
}

uint32_t ContrastColor(uint32_t colour, bool mono) {
  int c[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
              static_cast<int>((colour >> 16) & 0xFF)};
  if (mono) return c[0] + c[1] + c[2] <= 384 ? 0xFFFFFF : 0x000000;
  for (int& v : c) {
    if (std::abs(v - 128) >= 50)
      v = 255 - v;
    else
      v = v >= 128 ? 0 : 255;
  }
  return static_cast<uint32_t>(c[0] | (c[1] << 8) | (c[2] << 16));
}

namespace {
constexpr size_t ShortTextLength = 255;
}

std::string AddLineFeeds(const std::string& text) {
  std::string out;
  for (char ch : text) {
    out += ch;
    if (ch == '\r') out += '\n';
  }
  if (out.size() > ShortTextLength) out.resize(ShortTextLength);
  return out;
}

std::string StripLineFeeds(const std::string& longText) {
  std::string out;
  for (char ch : longText) {
    if (out.size() == ShortTextLength) break;
    if (ch != '\n') out += ch;
  }
  return out;
}

bool StrToReal(const std::string& text, double& value) {
  std::string s = text.substr(0, 99);
  size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  size_t digits = i;
  if (s[i] == '+')
    digits = ++i;
  else if (s[i] == '-')
    digits = i + 1;
  // Plain decimal numbers only: no "inf" or "nan", no second sign.
  if (digits >= s.size() ||
      !(std::isdigit(static_cast<unsigned char>(s[digits])) || s[digits] == '.'))
    return false;
  const char* last = s.data() + s.size();
  double v = 0;
  auto [end, ec] = std::from_chars(s.data() + i, last, v, std::chars_format::general);
  if (ec != std::errc() || end != last) return false;
  value = v;
  return true;
}

std::string RealToStr(int decimals, double x) {
  double a = std::fabs(x);
  if (a > 0.0001 && a < 0.1) {
    decimals = std::max(decimals, 2);
    if (a < 0.01) decimals = std::max(decimals, 3);
    if (a < 0.001) decimals = std::max(decimals, 4);
  }
  decimals = std::max(decimals, 0);
  if (!std::isfinite(x)) return x != x ? "Nan" : x > 0 ? "+Inf" : "-Inf";
  // Every double has at most 1074 decimals, so this is its exact value; it is rounded here,
  // halves away from zero.
  std::string s(1500, ' ');
  auto [end, ec] = std::to_chars(s.data(), s.data() + s.size(), a, std::chars_format::fixed, 1100);
  if (ec != std::errc()) return {};
  s.resize(static_cast<size_t>(end - s.data()));
  size_t point = s.find('.');
  size_t keep = decimals > 0 ? point + 1 + static_cast<size_t>(decimals) : point;
  bool up = s[point + 1 + static_cast<size_t>(decimals)] >= '5';
  s.resize(keep);
  if (up) {
    size_t i = s.size();
    while (i > 0) {
      --i;
      if (s[i] == '.') continue;
      if (s[i] != '9') {
        ++s[i];
        break;
      }
      s[i] = '0';
      if (i == 0) s.insert(s.begin(), '1');
    }
  }
  // A value that rounds to zero is shown without a sign.
  if (std::signbit(x) && s.find_first_not_of("0.") != std::string::npos) s.insert(s.begin(), '-');
  return s;
}

namespace {
std::atomic<uint16_t> firstError{0};
std::atomic<void (*)()> jobStateListener{nullptr};

void JobStateChanged() {
  if (auto listener = jobStateListener.load()) listener();
}
} // namespace

uint16_t JobStateWord() {
  return firstError.load();
}

void SetJobStateWord(uint16_t value) {
  firstError.store(value);
  JobStateChanged();
}

int SetFirstError(int code) {
  uint16_t none = 0;
  if (firstError.compare_exchange_strong(none, static_cast<uint16_t>(code))) JobStateChanged();
  return code;
}

void SetJobStateListener(void (*listener)()) {
  jobStateListener.store(listener);
}

bool AlwaysFalse() {
  return false;
}
