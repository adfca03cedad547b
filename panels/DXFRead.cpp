#include "panels/DXFRead.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#ifdef __linux__
#endif

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "panels/DXFEntities.h"
#include "panels/PltReading.h"
#include "panels/Separate.h"

std::vector<DXFLayer> DXFLayers;
bool DXFReadProblem = false;
int32_t DXFRecommendedUnits = -1;
DXFBlock* DXFBlocks = nullptr;
thread_local std::string DXFCurrentLayer;

namespace {

// Beyond these the drawing is not read as it stands; each is reported once per file.
constexpr int32_t MaxInsertDepth = 100;
constexpr int64_t MaxExpandedCurves = 4000000;
// A file whose lines are out of step gives a message per pair; after these many the user
// has seen enough of them to know the file is damaged.
constexpr int32_t MaxValueMessages = 10;
// Coordinates beyond a few thousand kilometres are damage, and they would overflow the
// geometry that follows.
constexpr double MaxDXFNumber = 1e10;

struct PairReader {
  std::string_view text;
  size_t pos = 0;
  int32_t linesRead = 0;
  int32_t totalLines = 0;
  bool pushedBack = false;
  int32_t code = 0;
  // The value line as it stands in the text; its copy and the upper-cased value are made
  // only for the few pairs whose readers ask for them.
  std::string_view rawLine;
  std::string raw;
  std::string value;
  std::string upper;
  bool rawMade = false;
  bool upperMade = false;
  int32_t valueMessages = 0;
  int32_t progressStep = 0;
};
PairReader wholeFileReader;
// A thread reading a range of a section on its own has a reader of its own.
thread_local PairReader* reader = &wholeFileReader;
PairReader& R() {
  return *reader;
}

// The reading of one range of the ENTITIES section on a thread of its own.
struct RangeReading {
  std::atomic<bool>* givenUp = nullptr;
  DXFBlock* block = nullptr;
};
thread_local RangeReading* rangeReading = nullptr;

// The block new groups go to: the range's own while a range is read.
DXFBlock* CurrentBlock() {
  return rangeReading ? rangeReading->block : DXFBlocks;
}

std::unordered_map<std::string, int32_t> layerIndex;
std::unordered_map<std::string, DXFBlock*> blockIndex;
bool layerTableFullShown = false;
bool recursionShown = false;
bool depthShown = false;
bool expansionShown = false;
int64_t expandedCurves = 0;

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
  for (size_t k = digits; k < i && v < 100000000; ++k)
    v = v * 10 + (s[k] - '0');
  if (digits > 0 && s[0] == '-') v = -v;
  if (i == s.size() && i > digits) return static_cast<int32_t>(v);
  ValueMessage("invalid label : line " + std::to_string(R().linesRead) + " \"" + std::string(s) +
               "\"");
  // The code is what the text's leading digits say.
  int64_t lead = 0;
  for (size_t k = 0; k < s.size() && s[k] >= '0' && s[k] <= '9' && lead < 100000000; ++k)
    lead = lead * 10 + (s[k] - '0');
  return static_cast<int32_t>(lead);
}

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
        size_t at = k * Stretch + i;
        if (at + 1 >= text.size() || text[at + 1] != '\n') ++n;
      }
      counts[k] = n;
    }
  });
  int64_t n = 0;
  for (int64_t c : counts)
    n += c;
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++n;
  return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

void AssignUpper(std::string& u, std::string_view s) {
  u.assign(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// The layer-entry reader of the LAYER table.
void ReadLayerEntry() {
  bool have = false;
  while (ReadDXFPair()) {
    int32_t code = DXFGroupCode();
    if (code == 0) {
      UnreadDXFPair();
      return;
    }
    if (code == 2) {
      int32_t index = AddDXFLayer(DXFValue());
      have = index >= 0 && index == static_cast<int32_t>(DXFLayers.size()) - 1;
    } else if (have && code == 62) {
      DXFLayers.back().hidden = DXFRounded() < 0;
    } else if (have && code == 70) {
      DXFLayers.back().frozen = DXFRounded() & 1;
    }
  }
}

// The BLOCK record's own pairs: its name and base point.
void ReadBlockHeader(DXFBlock* block) {
  while (ReadDXFPair()) {
    int32_t code = DXFGroupCode();
    if (code == 0) {
      UnreadDXFPair();
      return;
    }
    if (code == 2 && !block->name)
      block->name = new std::string(DXFValue());
    else if (code == 10)
      block->base.x = DXFReal();
    else if (code == 20)
      block->base.y = DXFReal();
  }
}

// Gives back groups with their curves and inserts.
void KillGroups(DXFEntGroup*& groups) {
  while (groups) {
    DXFEntGroup* g = groups;
    groups = g->next;
    KillCurveList(g->curves);
    if (g->insert) {
      delete g->insert->blockName;
      delete g->insert->layerName;
      delete g->insert;
    }
    delete g;
  }
}

DXFBlock* NewBlock() {
  DXFBlock* b = new DXFBlock();
  b->next = DXFBlocks;
  DXFBlocks = b;
  return b;
}

void ReadEntity(const std::string& keyword) {
  if (keyword == "LINE")
    ReadDXFLine();
  else if (keyword == "TRACE")
    ReadDXFTrace();
  else if (keyword == "ARC")
    ReadDXFArc();
  else if (keyword == "CIRCLE")
    ReadDXFCircle();
  else if (keyword == "ELLIPSE")
    ReadDXFEllipse();
  else if (keyword == "SPLINE")
    ReadSpline();
  else if (keyword == "POLYLINE")
    ReadPolyLine();
  else if (keyword == "LWPOLYLINE")
    ReadLWPolyLine();
  else if (keyword == "MTEXT")
    ReadDXFText(true);
  else if (keyword == "TEXT" || keyword == "RTEXT")
    ReadDXFText(false);
  else if (keyword == "INSERT")
    ReadDXFInsert();
}

// The lists the reader makes are shared: every curve of a group, and every copy of a block
// curve through one insert, holds the same nodes.
void PushLayerIndex(Curve* c, int32_t index) {
  LayerIndexNode* list = c->firstDxfLayer;
  if (!list || list->shared)
    c->firstDxfLayer = SharedLayerIndexNode(index, list);
  else
    c->firstDxfLayer = new LayerIndexNode{index, list};
}

bool ListHolds(const Curve* c, int32_t index) {
  for (const LayerIndexNode* n = c->firstDxfLayer; n; n = n->next)
    if (n->index == index) return true;
  return false;
}

// Returns the chain's last curve, and adds the chain's curves to `length`.
Curve* LinkChainAtHead(Curve*& head, Curve* chain, int64_t* length = nullptr) {
  Curve* last = chain;
  int64_t n = 1;
  for (; last->next; ++n)
    last = last->next;
  if (length) *length += n;
  last->next = head;
  if (head) head->prev = last;
  chain->prev = nullptr;
  head = chain;
  return last;
}

struct InsertMap {
  Point2D at, base;
  double sx, sy, cosR, sinR;
  Point2D operator()(const Point2D& p) const {
    double x = sx * (p.x - base.x);
    double y = sy * (p.y - base.y);
    return {at.x + cosR * x - sinR * y, at.y + sinR * x + cosR * y};
  }
};

// A circle or arc under unequal scales is an ellipse: its stand-in line curves, in the
// order the readers file curves (newest first).
Curve* EllipseStandIn(const Curve* c, const InsertMap& map) {
  Point2D centre;
  double r = 0, start = 0, sweep = 2 * M_PI;
  if (c->curveType == CircleCurveType) {
    centre = c->startPoint;
    r = std::fabs(c->radius);
  } else {
    const Point2D* p = c->spline.points;
    bool side = false;
    if (!CircleCentre3Points(p[0], p[1], p[2], side, centre)) return nullptr;
    r = Distance2D(p[0], centre);
    auto angle = [&](const Point2D& q) { return std::atan2(q.y - centre.y, q.x - centre.x); };
    double a0 = angle(p[0]);
    double toMid = std::remainder(angle(p[1]) - a0, 2 * M_PI);
    double toEnd = std::fmod(angle(p[2]) - a0 + 4 * M_PI, 2 * M_PI);
    // The arc runs the way its middle point lies.
    sweep = toMid >= 0 ? toEnd : toEnd - 2 * M_PI;
    start = a0;
  }
  Curve* head = nullptr;
  double size = r * std::max(std::fabs(map.sx), std::fabs(map.sy));
  BuildEllipseCurves(centre, Point2D{1, 0}, r, r, start, sweep, size, c->penStyle, map,
                     [&](Curve* piece) {
                       if (!piece) return;
                       piece->firstDxfLayer = CopyLayerIndexList(c->firstDxfLayer);
                       LinkChainAtHead(head, piece);
                     });
  return head;
}

} // namespace

void ClearDXFLayers() {
  DXFLayers.clear();
  layerIndex.clear();
  layerTableFullShown = false;
}

int32_t FindDXFLayer(const std::string& name) {
  auto it = layerIndex.find(name);
  return it == layerIndex.end() ? -1 : it->second;
}

int32_t AddDXFLayer(const std::string& name) {
  if (static_cast<int32_t>(DXFLayers.size()) >= MaxDXFLayers) {
    if (!layerTableFullShown)
      ShowMsg("This drawing has more than " + std::to_string(MaxDXFLayers) +
              " layers : the lines of the others are read without their layer");
    layerTableFullShown = true;
    return -1;
  }
  DXFLayers.push_back(DXFLayer{name, 0, 0, 0});
  int32_t index = static_cast<int32_t>(DXFLayers.size()) - 1;
  layerIndex.emplace(name, index);
  return index;
}

void StartDXFPairs(std::string_view text) {
  // A DOS end-of-file mark ends the text.
  size_t eof = text.find('\x1a');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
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
  if (!ReadLine(line)) line = {};
  R().rawLine = line;
  R().value.assign(Trim(line));
  R().rawMade = R().upperMade = false;
  return true;
}

void UnreadDXFPair() {
  R().pushedBack = true;
}

int32_t DXFGroupCode() {
  return R().code;
}
const std::string& DXFValue() {
  return R().value;
}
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
  size_t from = s[0] == '+' ? 1 : 0;
  size_t first = s[0] == '+' || s[0] == '-' ? 1 : 0;
  if (first >= s.size() || !((s[first] >= '0' && s[first] <= '9') || s[first] == '.')) return false;
  const char* last = s.data() + s.size();
  auto [end, ec] = std::from_chars(s.data() + from, last, v, std::chars_format::general);
  return ec == std::errc() && end == last;
}

} // namespace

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
  double v = std::round(DXFReal());
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

void AddEnt() {
  DXFBlock* block = CurrentBlock();
  if (!block) {
    DebugWarn("1 in AddEnt");
    return;
  }
  DXFEntGroup* g = new DXFEntGroup();
  g->layerName = DXFCurrentLayer;
  g->next = block->groups;
  block->groups = g;
}

void NewInsert() {
  DXFBlock* block = CurrentBlock();
  if (!block) {
    DebugWarn("1 in NewInsert");
    return;
  }
  DXFEntGroup* g = block->groups;
  if (!g) {
    DebugWarn("2 in NewInsert");
    return;
  }
  delete g->insert;
  g->insert = new DXFInsert();
}

DXFInsert* CurrentDXFInsert() {
  DXFBlock* block = CurrentBlock();
  return block && block->groups ? block->groups->insert : nullptr;
}

void InsertDXFCurve2(Curve* chain) {
  if (!chain) return;
  DXFBlock* block = CurrentBlock();
  if (!block) {
    DebugWarn("firstBlock = NIL in InsertDXFCurve2");
    KillCurveList(chain);
    return;
  }
  DXFEntGroup* g = block->groups;
  if (!g || g->insert || g->layerName != DXFCurrentLayer) {
    AddEnt();
    g = block->groups;
  }
  bool first = !g->curves;
  Curve* last = LinkChainAtHead(g->curves, chain, &g->count);
  if (first) g->oldest = last;
}

DXFBlock* findBlock(const std::string* name) {
  if (!name) return nullptr;
  auto it = blockIndex.find(*name);
  if (it != blockIndex.end()) return it->second;
  DebugWarn("1 in findBlock:\"" + *name + "\"");
  return nullptr;
}

Curve* DuplicateEntListCurves(const DXFEntGroup* groups) {
  if (!groups) {
    DebugWarn("1 in DuplicateEntListCurves");
    return nullptr;
  }
  Curve* head = nullptr;
  Curve* tail = nullptr;
  for (const DXFEntGroup* g = groups; g; g = g->next)
    for (const Curve* c = g->curves; c; c = c->next) {
      Curve* copy = DuplicateCurve(c);
      copy->prev = tail;
      copy->next = nullptr;
      if (tail)
        tail->next = copy;
      else
        head = copy;
      tail = copy;
    }
  return head;
}

namespace {

// How an insert places its block's curves.
struct InsertPlacement {
  InsertMap map;
  double ax = 1;
  bool equalScales = true;
  InsertPlacement(const DXFInsert& insert, const Point2D& base)
      : map{insert.at, base, insert.xScale, insert.yScale, 1, 0} {
    if (insert.rotation != 0) {
      double rot = insert.rotation * M_PI / 180;
      map.cosR = std::cos(rot);
      map.sinR = std::sin(rot);
    }
    ax = std::fabs(insert.xScale);
    double ay = std::fabs(insert.yScale);
    equalScales = std::fabs(ax - ay) <= 1e-9 * std::max(ax, ay);
  }
};

// Places one curve where it is; returns the chain of stand-ins that takes the place of a
// circle or arc turned ellipse (the curve itself is then the caller's to give back), or
// nullptr.
Curve* PlaceCurve(Curve* c, const InsertPlacement& place) {
  bool arc = c->curveType == SplineCurveType && c->spline.count == 3;
  if (!place.equalScales && (c->curveType == CircleCurveType || arc))
    if (Curve* chain = EllipseStandIn(c, place.map)) return chain;
  const InsertMap& map = place.map;
  if (PointArrayHeader* a = CurvePoints(c)) {
    for (int32_t i = 0; i < a->count; ++i)
      a->points[i] = map(a->points[i]);
    c->startPoint = map(c->startPoint);
    c->endPoint = map(c->endPoint);
  } else if (c->curveType == CircleCurveType) {
    c->startPoint = c->endPoint = map(c->startPoint);
    c->radius *= place.ax;
  } else {
    DebugWarn("other in ProcessBlock");
  }
  return nullptr;
}

// Puts an insert's layer at the head of the curves' lists where it is not in them yet. The
// block's curves come in runs of one list: the last list's answer is kept.
struct InsertLayerStep {
  int32_t index;
  const LayerIndexNode* lastList = nullptr;
  LayerIndexNode* lastResult = nullptr;
  void operator()(Curve* c) {
    LayerIndexNode* list = c->firstDxfLayer;
    if (!list) {
      DebugWarn1("1 in AddInsertLayerIndexToCurveList", index);
      return;
    }
    if (list->shared && list == lastList) {
      c->firstDxfLayer = lastResult;
      return;
    }
    if (!ListHolds(c, index)) PushLayerIndex(c, index);
    if (list->shared) {
      lastList = list;
      lastResult = c->firstDxfLayer;
    }
  }
};

// The group of an insert gets the copies of its block's curves, placed, in one pass over
// the block; with `index` >= 0 each copy also takes the insert's layer as it is made.
void CopyInsert(DXFEntGroup* g, const DXFBlock* target, int32_t index) {
  if (!target->groups) DebugWarn("1 in DuplicateEntListCurves");
  InsertPlacement place(*g->insert, target->base);
  InsertLayerStep layer{index};
  Curve* head = nullptr;
  Curve* tail = nullptr;
  int64_t count = 0;
  auto append = [&](Curve* c) {
    c->prev = tail;
    c->next = nullptr;
    if (tail)
      tail->next = c;
    else
      head = c;
    tail = c;
    ++count;
    if (index >= 0) layer(c);
  };
  for (const DXFEntGroup* t = target->groups; t; t = t->next)
    for (const Curve* c = t->curves; c; c = c->next) {
      Curve* copy = DuplicateCurve(c);
      copy->prev = copy->next = nullptr;
      Curve* chain = PlaceCurve(copy, place);
      if (!chain) {
        append(copy);
        continue;
      }
      KillCurvePtr(copy);
      for (Curve* piece = chain; piece;) {
        Curve* next = piece->next;
        append(piece);
        piece = next;
      }
    }
  g->curves = head;
  g->oldest = tail;
  g->count = count;
}

} // namespace

void ProcessBlock(const DXFInsert& insert, const Point2D& base, Curve*& curves) {
  InsertPlacement place(insert, base);
  for (Curve* c = curves; c;) {
    Curve* next = c->next;
    if (Curve* chain = PlaceCurve(c, place)) {
      Curve* last = chain;
      while (last->next)
        last = last->next;
      chain->prev = c->prev;
      last->next = c->next;
      if (c->prev)
        c->prev->next = chain;
      else
        curves = chain;
      if (c->next) c->next->prev = last;
      c->next = c->prev = nullptr;
      KillCurvePtr(c);
    }
    c = next;
  }
}

void AddInsertLayerIndexToCurveList(DXFEntGroup* group, int32_t index) {
  InsertLayerStep layer{index};
  for (Curve* c = group->curves; c; c = c->next)
    layer(c);
}

namespace {

struct PendingInsert {
  DXFEntGroup* group;
  const DXFBlock* target;
  int32_t index;
};

// Copies give their layer lists the insert's layer as they are made, except while the
// service messages are on: those of the placing come first, then those of the layer lists.
bool LayersWithCopies() {
  return !DebugOn();
}

int64_t BlockCurves(const DXFBlock* block) {
  int64_t n = 0;
  for (const DXFEntGroup* g = block->groups; g; g = g->next)
    n += g->count;
  return n;
}

// The copies of the blocks' curves placed by their inserts, on all threads, with their
// layer lists. What each insert reads (its settled block) stays as it is until the copies
// are made.
void ExpandInserts(std::vector<PendingInsert>& pending) {
  if (pending.empty()) return;
  bool layers = LayersWithCopies();
  parallel::For(pending.size(), 16, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k)
      CopyInsert(pending[k].group, pending[k].target, layers ? pending[k].index : -1);
  });
  if (!layers)
    for (const PendingInsert& p : pending)
      if (p.index >= 0) AddInsertLayerIndexToCurveList(p.group, p.index);
  pending.clear();
}

} // namespace

void ProcessEntList(DXFBlock* block) {
  static int32_t depth = 0;
  block->expanding = 1;
  ++depth;
  // On several threads the inserts of settled blocks wait to be expanded together; they are
  // expanded before anything that may say something or change a block, so that messages and
  // blocks stay as the expansion one by one has them.
  std::vector<PendingInsert> pending;
  bool together = parallel::Workers() > 1;
  bool settled = true;
  for (DXFEntGroup* g = block->groups; g; g = g->next) {
    if (g->curves || !g->insert) continue;
    const std::string* name = g->insert->blockName;
    if (!name || !blockIndex.count(*name)) ExpandInserts(pending);
    DXFBlock* target = findBlock(name);
    if (!target || target->expanding || depth > MaxInsertDepth) {
      ExpandInserts(pending);
      settled = false;
    }
    if (!target) {
      DebugWarn("1 in ProcessEntList");
      continue;
    }
    // A block reached again while it is being expanded inserts itself: expanding it would
    // never end.
    if (target->expanding) {
      if (!recursionShown)
        ShowMsg("Block \"" + *g->insert->blockName + "\" inserts itself : that insert is left out");
      recursionShown = true;
      DXFReadProblem = true;
      continue;
    }
    if (depth > MaxInsertDepth) {
      if (!depthShown)
        ShowMsg("Blocks are nested too deeply : the insert of \"" + *g->insert->blockName +
                "\" is left out");
      depthShown = true;
      DXFReadProblem = true;
      continue;
    }
    int32_t index = -1;
    if (g->insert->layerName) {
      index = FindDXFLayer(*g->insert->layerName);
      if (index < 0) {
        ExpandInserts(pending);
        index = AddDXFLayer(*g->insert->layerName);
      }
    }
    if (!target->settled) ExpandInserts(pending);
    ProcessEntList(target);
    int64_t count = target->settled ? target->curveCount : BlockCurves(target);
    if (count == 0) {
      settled = false;
      continue;
    }
    if (expandedCurves + count > MaxExpandedCurves) {
      ExpandInserts(pending);
      settled = false;
      if (!expansionShown)
        ShowMsg("The block inserts of this drawing make too many curves : some inserts are left "
                "out");
      expansionShown = true;
      DXFReadProblem = true;
      continue;
    }
    expandedCurves += count;
    if (together && target->settled) {
      pending.push_back({g, target, index});
      continue;
    }
    bool layers = LayersWithCopies();
    CopyInsert(g, target, layers ? index : -1);
    if (!layers && index >= 0) AddInsertLayerIndexToCurveList(g, index);
  }
  ExpandInserts(pending);
  --depth;
  block->expanding = 0;
  if (!block->settled && settled) {
    block->settled = 1;
    // Only named blocks are inserted.
    block->curveCount = block->name ? BlockCurves(block) : 0;
  }
}

void BlocksToHPCurve(std::vector<Curve*>* order) {
  // The drawing is the ENTITIES section (the one read last when there are several).
  DXFBlock* result = DXFBlocks;
  for (DXFBlock* b = DXFBlocks; b; b = b->next)
    if (b->isEntities) {
      result = b;
      break;
    }
  KillCurveList(ImportCurves);
  if (order) order->clear();
  if (!result) return;
  // Each group's first curve and its place in the list.
  std::vector<std::pair<Curve*, size_t>> runs;
  size_t total = 0;
  Curve* tail = nullptr;
  bool first = true;
  for (DXFEntGroup* g = result->groups; g; g = g->next) {
    Curve* c = g->curves;
    g->curves = nullptr;
    if (!c) continue;
    if (order) runs.emplace_back(c, total);
    total += static_cast<size_t>(g->count);
    g->count = 0;
    if (tail) {
      tail->next = c;
      c->prev = tail;
    } else {
      ImportCurves = c;
      c->prev = nullptr;
    }
    // The groups know their ends: the millions of curves of a large drawing are walked only
    // to look for curves without a layer.
    if (!DebugOn() && g->oldest) {
      tail = g->oldest;
      first = false;
      continue;
    }
    for (; c; c = c->next) {
      if (DebugOn() && !c->firstDxfLayer)
        DebugWarn(first ? "1 in BlocksToHPCurve" : "2 in BlocksToHPCurve");
      first = false;
      tail = c;
    }
  }
  if (!order) return;
  // The groups' runs of the joined list are walked side by side, each by its count.
  order->reserve(total);
  order->resize(total);
  Curve** out = order->data();
  parallel::For(runs.size(), 64, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      size_t last = k + 1 < runs.size() ? runs[k + 1].second : total;
      Curve* c = runs[k].first;
      for (size_t i = runs[k].second; i < last; ++i, c = c->next)
        out[i] = c;
    }
  });
}

void KillDXFBlocks() {
  while (DXFBlocks) {
    DXFBlock* b = DXFBlocks;
    DXFBlocks = b->next;
    KillGroups(b->groups);
    delete b->name;
    delete b;
  }
  blockIndex.clear();
}

bool DXFGiveUpRange() {
  if (!rangeReading) return false;
  rangeReading->givenUp->store(true, std::memory_order_relaxed);
  return true;
}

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
  parallel::For(ranges.size(), 1, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k)
      if (!givenUp.load(std::memory_order_relaxed)) ReadRange(ranges[k], whole.text, givenUp);
  });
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

} // namespace

void ParseDXF(std::string_view text, std::vector<Curve*>* order) {
  ClearDXFLayers();
  KillCurveList(ImportCurves);
  KillDXFBlocks();
  ResetDXFEntityState();
  DXFReadProblem = false;
  DXFCurrentLayer.clear();
  recursionShown = depthShown = expansionShown = false;
  expandedCurves = 0;

  StartDXFPairs(text);
  R().totalLines = CountLines(R().text);
  ShowPanelFileProgress("reading", "", 10);

  bool inSection = false, inHeader = false, inTable = false, inEntities = false, inBlock = false;
  bool sectionName = false;
  static const std::string noValue;
  while (ReadDXFPair()) {
    int32_t c = DXFGroupCode();
    // Only keywords, names and header variables are looked at by their text.
    const std::string& v = c == 0 || c == 2 || c == 9 ? DXFUpperValue() : noValue;
    bool keyword = c == 0;
    if (sectionName) {
      // The name of a section is the code 2 pair right after its SECTION.
      sectionName = false;
      if (c == 2) {
        if (v == "HEADER") {
          inHeader = true;
        } else if (v == "ENTITIES") {
          inEntities = true;
          DXFBlock* entities = NewBlock();
          entities->isEntities = 1;
          if (!inHeader && !inTable) ReadEntitiesShared(entities);
        }
        continue;
      }
    }
    if (keyword && v == "EOF") break;
    if (keyword && v == "SECTION") {
      inSection = true;
      sectionName = true;
      continue;
    }
    if (keyword && v == "TABLE") {
      inTable = true;
      continue;
    }
    if (keyword && (v == "ENDSEC" || v == "ENDTAB")) {
      inSection = inHeader = inTable = inEntities = inBlock = false;
      continue;
    }
    if (inHeader) {
      if (c == 9 && v == "$INSUNITS" && ReadDXFPair()) {
        int32_t units = DXFRounded();
        if (units == 1) DXFRecommendedUnits = 1;
        if (units == 4) DXFRecommendedUnits = 0;
      }
      continue;
    }
    if (inTable) {
      if (keyword && v == "LAYER") ReadLayerEntry();
      continue;
    }
    if (!inSection || !keyword) continue;
    if (v == "BLOCK") {
      inBlock = true;
      ReadBlockHeader(NewBlock());
      continue;
    }
    if (inEntities || inBlock) ReadEntity(v);
  }
  ClosePanelFileProgress();
  for (DXFBlock* b = DXFBlocks; b; b = b->next)
    if (b->name) blockIndex.emplace(*b->name, b);
  // The layers come into the table in the order of the groups; the curves of the groups that
  // hold only curves without a list yet (all, as the readers make them) take their group's
  // node on all threads, the others one by one.
  std::vector<std::pair<DXFEntGroup*, LayerIndexNode*>> owners;
  for (DXFBlock* b = DXFBlocks; b; b = b->next)
    for (DXFEntGroup* g = b->groups; g; g = g->next) {
      // An insert group holds no curves of its own; its layer is the insert's.
      if (g->insert) continue;
      int32_t index = FindDXFLayer(g->layerName);
      if (index < 0) index = AddDXFLayer(g->layerName);
      g->layerIndex = index;
      if (index >= 0) owners.emplace_back(g, SharedLayerIndexNode(index, nullptr));
    }
  std::vector<uint8_t> listed(owners.size(), 0);
  parallel::For(owners.size(), 64, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      Curve* head = owners[k].first->curves;
      for (const Curve* c = head; c && !listed[k]; c = c->next)
        listed[k] = c->firstDxfLayer != nullptr;
      if (!listed[k])
        for (Curve* c = head; c; c = c->next)
          c->firstDxfLayer = owners[k].second;
    }
  });
  for (size_t k = 0; k < owners.size(); ++k)
    if (listed[k])
      for (Curve* c = owners[k].first->curves; c; c = c->next) {
        if (!c->firstDxfLayer)
          c->firstDxfLayer = owners[k].second;
        else
          PushLayerIndex(c, owners[k].first->layerIndex);
      }
  for (DXFBlock* b = DXFBlocks; b; b = b->next)
    ProcessEntList(b);
  BlocksToHPCurve(order);
  KillDXFBlocks();
#ifndef NDEBUG
  // The array is made from the groups' counts: it must be the list.
  if (order) {
    size_t i = 0;
    for (const Curve* c = ImportCurves; c; c = c->next, ++i)
      if (i >= order->size() || (*order)[i] != c) std::abort();
    if (i != order->size()) std::abort();
  }
#endif
}
