#include "panels/DXFRead.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "core/Globals.h"
#include "core/LoopMessages.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "panels/DXFEntities.h"
#include "panels/DXFReadParts.h"
#include "panels/PltReading.h"
#include "panels/Separate.h"

using namespace dxfread;

bool DXFGiveUpRange() {
  if (!rangeReading) return false;
  rangeReading->givenUp->store(true, std::memory_order_relaxed);
  return true;
}

namespace dxfread {

namespace {

// A section of fewer entities than two ranges of these is read as one.
constexpr size_t MinRangeEntities = 64;
// A range's layer before its first entity names one: a value line can hold no end-of-file
// mark, so no layer is called this.
const std::string UnsetLayer(1, '\x1a');

// The next line from `pos`, ended as ReadLine ends it; false at the end of the text.
bool NextLine(std::string_view text, size_t& pos, std::string_view& line) {
  size_t n = text.size();
  if (pos >= n) return false;
  const char* t = text.data();
  size_t end = pos;
  while (end < n && t[end] != '\n' && t[end] != '\r')
    ++end;
  line = std::string_view(t + pos, end - pos);
  if (end == n) {
    pos = n;
  } else {
    pos = end + 1;
    if (t[end] == '\r' && pos < n && t[pos] == '\n') ++pos;
  }
  return true;
}

// Whether the line is a group code ParseGroupCode takes without a message; `zero` tells code
// 0.
bool CleanGroupCode(std::string_view line, bool& zero) {
  std::string_view s = Trim(line);
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size()) return false;
  zero = true;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    if (s[i] != '0') zero = false;
  }
  return true;
}

// The value upper-cased is `keyword`.
bool IsKeyword(std::string_view value, std::string_view keyword) {
  if (value.size() != keyword.size()) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

struct SectionScan {
  // The code lines of the entities the main loop would hand to their readers.
  std::vector<size_t> starts;
  // Where the main loop takes over again (the pair that ends the section), and the lines
  // before it.
  size_t end = 0;
  int64_t lines = 0;
};

bool EndsSection(std::string_view value) {
  return IsKeyword(value, "EOF") || IsKeyword(value, "SECTION") || IsKeyword(value, "TABLE") ||
         IsKeyword(value, "ENDSEC") || IsKeyword(value, "ENDTAB") || IsKeyword(value, "BLOCK");
}

#ifndef NDEBUG
// The walk of the section on one thread, which the walk in stretches must match.
bool ScanSectionOnOneThread(std::string_view text, size_t from, SectionScan& scan) {
  size_t pos = from;
  int64_t lines = 0;
  bool inPolyline = false;
  std::string_view line, value;
  while (pos < text.size()) {
    size_t at = pos;
    int64_t before = lines;
    NextLine(text, pos, line);
    ++lines;
    bool zero = false;
    if (!CleanGroupCode(line, zero)) return false;
    if (NextLine(text, pos, value))
      ++lines;
    else
      value = {};
    if (!zero) continue;
    value = Trim(value);
    if (inPolyline) {
      if (IsKeyword(value, "VERTEX")) continue;
      inPolyline = false;
      if (IsKeyword(value, "SEQEND")) continue;
    }
    if (EndsSection(value)) {
      scan.end = at;
      scan.lines = before;
      return true;
    }
    scan.starts.push_back(at);
    inPolyline = IsKeyword(value, "POLYLINE");
  }
  scan.end = text.size();
  scan.lines = lines;
  return true;
}
#endif

// What the walk of the pairs finds in one stretch of the text, for a walk that comes into it
// at a code line or at a value line, and outside a POLYLINE.
struct StretchScan {
  bool failed = false; // a code line that would give a message
  bool ended = false;  // a pair that ends the section, at `end`
  size_t end = 0;
  int64_t lines = 0; // the lines begun in the stretch (before `end`)
  std::vector<size_t> starts;
  // The leading starts that are the vertices (and SEQEND) of a POLYLINE begun before the
  // stretch, and whether nothing else comes after them in it.
  size_t polylineTail = 0;
  bool tailOpen = true;
  bool inPolyline = false; // at the stretch's end
  bool carried = false;    // the last code line's value begins the next stretch
};

void ScanStretch(std::string_view text, size_t begin, size_t stop, bool valueFirst,
                 StretchScan& s) {
  size_t pos = begin;
  int64_t lines = 0;
  std::string_view line, value;
  if (valueFirst) {
    NextLine(text, pos, line);
    ++lines;
  }
  bool inPolyline = false;
  while (pos < stop) {
    size_t at = pos;
    int64_t before = lines;
    NextLine(text, pos, line);
    ++lines;
    bool zero = false;
    if (!CleanGroupCode(line, zero)) {
      s.failed = true;
      return;
    }
    size_t valueAt = pos;
    if (NextLine(text, pos, value)) {
      if (valueAt < stop) ++lines;
    } else {
      value = {};
    }
    if (!zero) continue;
    value = Trim(value);
    if (s.tailOpen) {
      if (IsKeyword(value, "VERTEX")) {
        ++s.polylineTail;
      } else {
        s.tailOpen = false;
        if (IsKeyword(value, "SEQEND")) ++s.polylineTail;
      }
    }
    if (inPolyline) {
      if (IsKeyword(value, "VERTEX")) continue;
      inPolyline = false;
      if (IsKeyword(value, "SEQEND")) continue;
    }
    if (EndsSection(value)) {
      s.ended = true;
      s.end = at;
      s.lines = before;
      return;
    }
    s.starts.push_back(at);
    inPolyline = IsKeyword(value, "POLYLINE");
  }
  s.lines = lines;
  s.inPolyline = inPolyline;
  s.carried = pos > stop;
}

// The first line start at or after `at`.
size_t LineStartFrom(std::string_view text, size_t at) {
  size_t n = text.size();
  for (size_t i = at == 0 ? 0 : at - 1; i < n; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= n || text[i + 1] != '\n')))
      if (i + 1 >= at) return i + 1;
  return n;
}

// Walks the pairs from `from` as the main loop and the entity readers take them: every code
// 0 pair at the top is an entity for the main loop, except the vertices of a POLYLINE and
// its SEQEND, which its reader takes, and the pairs that end or leave the section. False
// when a code line would give a message: only the reading as one shows it as it should.
// The text is walked in stretches side by side, each for both ways of coming into it, and
// the stretches' findings are joined in order.
bool ScanSection(std::string_view text, size_t from, SectionScan& scan) {
  size_t workers = static_cast<size_t>(std::max(1, parallel::Workers()));
  size_t size = std::clamp<size_t>((text.size() - from) / (workers * 4), 4096, 1 << 20);
  bool valueFirst = false, inPolyline = false;
  int64_t lines = 0;
  size_t pos = from;
  while (pos < text.size()) {
    // A batch of stretches; the section mostly ends in the first.
    std::vector<std::pair<size_t, size_t>> bounds;
    for (size_t b = pos; b < text.size() && bounds.size() < 2 * workers;) {
      size_t e = LineStartFrom(text, std::min(text.size(), b + size));
      bounds.emplace_back(b, e);
      b = e;
    }
    std::vector<StretchScan> scans(2 * bounds.size());
    parallel::For(bounds.size(), 1, [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; ++k)
        for (int first = 0; first < 2; ++first)
          ScanStretch(text, bounds[k].first, bounds[k].second, first == 1, scans[2 * k + first]);
    });
    for (size_t k = 0; k < bounds.size(); ++k) {
      const StretchScan& s = scans[2 * k + (valueFirst ? 1 : 0)];
      if (s.failed) return false;
      size_t skip = inPolyline ? std::min(s.polylineTail, s.starts.size()) : 0;
      scan.starts.insert(scan.starts.end(), s.starts.begin() + static_cast<ptrdiff_t>(skip),
                         s.starts.end());
      lines += s.lines;
      if (s.ended) {
        scan.end = s.end;
        scan.lines = lines;
        return true;
      }
      inPolyline = (inPolyline && s.tailOpen) || s.inPolyline;
      valueFirst = s.carried;
    }
    pos = bounds.back().second;
  }
  scan.end = text.size();
  scan.lines = lines;
  return true;
}

struct EntityRange {
  size_t begin = 0, end = 0; // offsets in the text
  size_t entities = 0;
  DXFBlock block;        // the range's groups, newest first
  std::string lastLayer; // DXFCurrentLayer after the range
};

// Reads one range with a pair reader, entity state, current layer and block of its own,
// and puts this thread's own back afterwards (the calling thread reads ranges too).
void ReadRange(EntityRange& range, std::string_view text, std::atomic<bool>& givenUp) {
  PairReader own;
  own.text = text.substr(0, range.end);
  own.pos = range.begin;
  RangeReading reading{&givenUp, &range.block};
  struct Installed {
    PairReader* savedReader;
    RangeReading* savedRange;
    std::string layer;
    ~Installed() {
      reader = savedReader;
      rangeReading = savedRange;
      DXFCurrentLayer.swap(layer);
    }
  } installed{reader, rangeReading, {}};
  installed.layer.swap(DXFCurrentLayer);
  reader = &own;
  rangeReading = &reading;
  DXFCurrentLayer = UnsetLayer;
  try {
    DXFEntityStateScope state;
    size_t met = 0;
    while (!givenUp.load(std::memory_order_relaxed) && ReadDXFPair()) {
      if (DXFGroupCode() != 0) continue;
      ++met;
      ReadEntity(DXFUpperValue());
    }
    // The readers took the pairs as the scan did, or the scan was wrong.
    if (met != range.entities) givenUp = true;
    range.lastLayer = DXFCurrentLayer;
  } catch (...) {
    givenUp = true;
  }
}

// Puts a range's groups (newest first) on the block as the reading as one would have made
// them: its first group joins the block's newest when the curves of both would have gone to
// one group.
void JoinRange(DXFBlock* block, DXFEntGroup* groups, const std::string& layerBefore) {
  if (!groups) return;
  DXFEntGroup* newer = nullptr;
  DXFEntGroup* first = groups;
  for (DXFEntGroup* g = groups; g; g = g->next) {
    if (g->layerName == UnsetLayer) g->layerName = layerBefore;
    if (g->next) newer = g;
    first = g;
  }
  DXFEntGroup* head = block->groups;
  if (head && !head->insert && head->curves && !first->insert && first->curves &&
      head->layerName == first->layerName) {
    first->oldest->next = head->curves;
    head->curves->prev = first->oldest;
    head->curves = first->curves;
    head->count += first->count;
    first->curves = first->oldest = nullptr;
    first->count = 0;
    delete first;
    if (!newer) return;
    newer->next = head;
  } else {
    first->next = head;
  }
  block->groups = groups;
}
} // namespace

// The entities of the section from the reader's place, read in ranges side by side into
// `block`; the reader is left where the section's reading as one would leave it. False,
// with nothing read, when the section is to be read as one: a small one, one thread, or
// anything in it the user would be told of or that marks the drawing as damaged (line
// numbers, the limits of messages, and problem marks depend on the whole file before).
bool ReadEntitiesShared(DXFBlock* block) {
  int workers = parallel::Workers();
  PairReader& whole = R();
  if (workers <= 1 || whole.pushedBack) return false;
  SectionScan scan;
  bool scanned = ScanSection(whole.text, whole.pos, scan);
#ifndef NDEBUG
  SectionScan check;
  bool checked = ScanSectionOnOneThread(whole.text, whole.pos, check);
  if (checked != scanned || (scanned && (check.starts != scan.starts || check.end != scan.end ||
                                         check.lines != scan.lines)))
    std::abort();
#endif
  if (!scanned) return false;
  size_t n = scan.starts.size();
  if (n < 2 * MinRangeEntities ||
      whole.linesRead + scan.lines > std::numeric_limits<int32_t>::max())
    return false;
  size_t per = std::max(MinRangeEntities, n / (static_cast<size_t>(workers) * 8));
  std::vector<EntityRange> ranges((n + per - 1) / per);
  for (size_t k = 0; k < ranges.size(); ++k) {
    size_t first = k * per;
    ranges[k].begin = scan.starts[first];
    ranges[k].end = first + per < n ? scan.starts[first + per] : scan.end;
    ranges[k].entities = std::min(per, n - first);
  }
  std::atomic<bool> givenUp{false};
  LoopMessages said;
  parallel::For(ranges.size(), 1, [&](size_t begin, size_t end) {
    said.Keep(begin, [&] {
      for (size_t k = begin; k < end; ++k)
        if (!givenUp.load(std::memory_order_relaxed)) ReadRange(ranges[k], whole.text, givenUp);
    });
  });
  said.Show();
  if (givenUp) {
    for (EntityRange& r : ranges)
      KillGroups(r.block.groups);
    return false;
  }
  std::string layer = DXFCurrentLayer;
  for (EntityRange& r : ranges) {
    JoinRange(block, r.block.groups, layer);
    r.block.groups = nullptr;
    if (r.lastLayer != UnsetLayer) layer = r.lastLayer;
  }
  DXFCurrentLayer = layer;
  whole.pos = scan.end;
  whole.linesRead += static_cast<int32_t>(scan.lines);
  if (whole.totalLines > 0) {
    int step = static_cast<int>(static_cast<int64_t>(whole.linesRead) * 10 / whole.totalLines);
    if (step != whole.progressStep) SetPanelFileProgress(whole.progressStep = step);
  }
  return true;
}


} // namespace dxfread
