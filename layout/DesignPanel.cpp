/*
 * Keeps the layout's records: panels, panel groups, twist seams, and the marks and round points
 * each panel owns. The lists hang from PanelLayout, the state these routines share. A group comes
 * from GetPanelGroup, which finds or appends it; NewPanel copies the group's settings into a panel
 * and puts that panel at the head of the list, so the head is the current panel and a walk runs
 * from newest to oldest. DisposePanel frees what a panel owns but does not unlink it, so its
 * caller takes the panel out of the list first.
 */
#include "layout/DesignPanel.h"

#include <cstdlib>
#include <new>
#include <string>

#include "core/Messages.h"
#include "core/Polygons.h"

PanelLayoutState PanelLayout;

namespace {

// The vector member is left out because GetPanelSize counts the entries themselves in its place.
constexpr size_t HeaderBytes = sizeof(Panel3D) - sizeof(std::vector<PanelEntry>);

bool SubtypeMatches(uint8_t wanted, uint8_t subtype) {
  return wanted == 5 || wanted == subtype;
}

bool PanelMatches(const Panel3D* p, uint8_t kind, uint8_t subtype, int32_t key) {
  return p->kind == kind && SubtypeMatches(subtype, p->subtype) && (key == 0 || p->key == key);
}

} // namespace

// The two limits are separate: rows of 50 and 50 points need 49 + 49 = 98 steps, within the 100
// that triangleOrder holds. Only a MaxPanelEntries above 51 would let full rows pass the first
// test and break the second.
bool PanelRowsFit(const Panel3D* p, int bottom, int top, const char* routine) {
  int code = 0;
  if (bottom > PanelCapacity(p) || top > PanelCapacity(p))
    code = 1;
  else if ((bottom - 1) + (top - 1) > MaxTriangleSteps)
    code = 2;
  if (code == 0) return true;
  ShowMsg(std::to_string(code) + " in " + routine + ": panel full");
  return false;
}

uint16_t GetPanelSize(int n) {
  if (n > MaxPanelEntries) {
    ShowMsg("1 in GetPanelSize");
    n = MaxPanelEntries;
  }
  if (n < 0) n = 0;
  return static_cast<uint16_t>(HeaderBytes + n * sizeof(PanelEntry));
}

Panel3D* NewPanel(int n, const PanelGroupRec& group) {
  uint16_t size = GetPanelSize(n);
  if (n > MaxPanelEntries) n = MaxPanelEntries;
  // A fresh panel's last indices and counts are 2, so points 1 and 2 of both rows must exist from
  // the start.
  if (n < 2) n = 2;
  Panel3D* p = nullptr;
  try {
    p = new Panel3D;
    p->entries.resize(n);
  } catch (const std::bad_alloc&) {
    // p is null when the record itself could not be made, and holds the record when only its rows
    // failed; delete accepts both.
    delete p;
    OutOfRam();
  }
  p->size = size;
  p->kind = group.kind;
  p->subtype = group.subtype;
  p->key = group.key;
  p->endMode = group.endMode;
  p->orientation = group.orientation;
  p->fabricWidth = group.fabricWidth;
  p->angleLimit = group.angleLimit;
  p->rotateFoot = group.rotateFoot;
  // Only the bottom outer allowance comes from the group; the others stay 0 here.
  p->allowances[AllowBottomOuter] = group.seamWidth;
  p->triangleOrder[0] = 1;
  p->next = PanelLayout.panels;
  PanelLayout.panels = p;
  ++PanelLayout.panelsCreated;
  return p;
}

// The new entry goes at the end and the row counts are left to the caller. The resize may move the
// entries, so a reference taken from BottomPt or TopPt before the call must not be used after it.
bool GrowPanel(Panel3D* panel) {
  int n = PanelCapacity(panel);
  if (n >= MaxPanelEntries) return false;
  try {
    panel->entries.resize(n + 1);
  } catch (const std::bad_alloc&) {
    OutOfRam();
  }
  panel->size = GetPanelSize(n + 1);
  return true;
}

void DisposePanel(Panel3D*& panel) {
  if (!panel) return;
  DeleteMarksOfPanel(panel, AllMarkKinds);
  KillPolygon(panel->screenPolygon);
  KillPolygon(panel->regionPolygon);
  FreeRoundPointArray(panel, false);
  FreeRoundPointArray(panel, true);
  delete panel;
  panel = nullptr;
}

void DisposeAllPanels() {
  while (PanelLayout.panels) {
    Panel3D* p = PanelLayout.panels;
    PanelLayout.panels = p->next;
    DisposePanel(p);
  }
  PanelLayout.offsetsPanel = 1;
}

// Since the list is newest first, this gives the panel created just after the one passed. The head
// gives null, and a null argument gives the oldest panel.
Panel3D* FindPreviousPanel3D(const Panel3D* panel) {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->next == panel) return p;
  return nullptr;
}

Panel3D* FindPanel(uint8_t kind, uint8_t subtype, int32_t key) {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (PanelMatches(p, kind, subtype, key)) return p;
  return nullptr;
}

// The walk goes on past each match, so the oldest matching panel is returned, where FindPanel
// stops at the newest.
Panel3D* FindLastPanel(uint8_t kind, uint8_t subtype, int32_t key) {
  Panel3D* found = nullptr;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (PanelMatches(p, kind, subtype, key)) found = p;
  return found;
}

// Unlike the searches above, key 0 here matches only key 0. With key -3 the panels of keys 3, 4
// and up go; with subtype 5 the key is not looked at. The link is moved past a panel before it is
// disposed, so the walk never reads freed memory.
void DeletePanels(uint8_t kind, uint8_t subtype, int32_t key) {
  Panel3D** link = &PanelLayout.panels;
  while (*link) {
    Panel3D* p = *link;
    bool hit =
        p->kind == kind &&
        (subtype == 5 || (p->subtype == subtype && (key < 0 ? p->key >= -key : p->key == key)));
    if (hit) {
      *link = p->next;
      DisposePanel(p);
    } else {
      link = &p->next;
    }
  }
}

// A cross-cut panel also belongs to a fan-cut group, but not the other way round. A panel with key
// 0 fits a group of any key.
bool PanelInGroup(const Panel3D* panel, const PanelGroupRec* group) {
  if (!panel || !group) return false;
  bool kind =
      panel->kind == group->kind || (panel->kind == KindCrossCut && group->kind == KindFanCut);
  return kind && panel->subtype == group->subtype && (panel->key == group->key || panel->key == 0);
}

int CountGroupPanels(const PanelGroupRec* group, Panel3D*& first) {
  first = nullptr;
  int n = 0;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (PanelInGroup(p, group)) {
      if (!first) first = p;
      ++n;
    }
  return n;
}

void ApplyGroupColours() {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    p->colour = RegionDefaultColor;
  for (PanelGroupRec* g = PanelLayout.groups; g; g = g->next) {
    Panel3D* p = nullptr;
    int n = CountGroupPanels(g, p);
    if (n == 0 || !g->colours || g->colours->count < 1) continue;
    int c = g->colours->count;
    // Follows next from the group's newest panel without testing membership again, so it relies on
    // a group's panels lying together in the list.
    for (int i = 0; i < n && p; ++i, p = p->next) {
      // Colours run from the oldest panel up, and surplus panels share the first. With 3 colours
      // and 5 panels, the newest takes colors[2], the next colors[1], and the remaining three
      // colors[0].
      int index = c - i >= 1 ? c - i : 1;
      p->colour = g->colours->colors[index - 1];
      p->coloured = 1;
    }
  }
}

namespace {

PanelMark* NewPanelMark(uint8_t kind, const Point3D& point, uint8_t option, int16_t word1,
                        int16_t word2, int32_t long1, int32_t long2, uint8_t option2,
                        uint32_t colour, const Point2D& flat) {
  PanelMark* m = new (std::nothrow) PanelMark;
  if (!m) return nullptr;
  m->kind = kind;
  m->point = point;
  m->flat = flat;
  m->option = option;
  m->word1 = word1;
  m->word2 = word2;
  m->long1 = long1;
  m->long2 = long2;
  m->option2 = option2;
  m->colour = colour;
  return m;
}

// Returns the address of the null link, which is the panel's own marks field when it has none, so
// appending is a single store.
PanelMark** EndOfMarks(Panel3D* panel) {
  PanelMark** link = &panel->marks;
  while (*link)
    link = &(*link)->next;
  return link;
}

} // namespace

void AddPanelMark(Panel3D* panel, uint8_t kind, const Point3D& point, uint8_t option, int16_t word1,
                  int16_t word2, int32_t long1, int32_t long2, uint8_t option2, uint32_t colour,
                  const Point2D& flat) {
  if (!panel) return;
  PanelMark* m =
      NewPanelMark(kind, point, option, word1, word2, long1, long2, option2, colour, flat);
  if (m) *EndOfMarks(panel) = m;
}

void PanelMarkAppender::Add(Panel3D* panel, uint8_t kind, const Point3D& point, uint8_t option,
                            int16_t word1, int16_t word2, int32_t long1, int32_t long2,
                            uint8_t option2, uint32_t colour, const Point2D& flat) {
  if (!panel) return;
  PanelMark* m =
      NewPanelMark(kind, point, option, word1, word2, long1, long2, option2, colour, flat);
  if (!m) return;
  // Tries the last panel used, then the remembered ones, and walks a mark list only for a panel
  // not met before. For runs on panels A, B and A again, the third run reuses A's stored tail.
  if (last_ >= tails_.size() || tails_[last_].panel != panel) {
    last_ = 0;
    while (last_ < tails_.size() && tails_[last_].panel != panel)
      ++last_;
    if (last_ == tails_.size()) tails_.push_back({panel, EndOfMarks(panel)});
  }
  Tail& t = tails_[last_];
  *t.link = m;
  t.link = &m->next;
}

void DeleteMarksOfPanel(Panel3D* panel, uint8_t kind) {
  if (!panel) return;
  PanelMark** link = &panel->marks;
  while (*link) {
    PanelMark* m = *link;
    if (kind == AllMarkKinds || m->kind == kind) {
      *link = m->next;
      delete m;
    } else {
      link = &m->next;
    }
  }
}

void DeletePanelMarks(uint8_t kind) {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    DeleteMarksOfPanel(p, kind);
}

RoundPoint* NewRoundPointArray(int count) {
  if (count <= 0) return nullptr;
  RoundPoint* a = new (std::nothrow) RoundPoint[count];
  if (!a) OutOfRam();
  return a;
}

// The count is zeroed with the pointer so that the two agree, and a second call does nothing
// harmful.
void FreeRoundPointArray(Panel3D* panel, bool right) {
  if (!panel) return;
  RoundPoint*& a = right ? panel->rightRound : panel->leftRound;
  delete[] a;
  a = nullptr;
  (right ? panel->rightRoundCount : panel->leftRoundCount) = 0;
}

void FreePanelPolygon(Panel3D* panel) {
  if (panel) KillPolygon(panel->screenPolygon);
}

void FreePanelPolygons() {
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    FreePanelPolygon(p);
}

// The group is returned unlinked; GetPanelGroup is what appends it to the list.
PanelGroupRec* NewPanelGroup(uint8_t kind, uint8_t subtype, int32_t key, uint8_t endMode,
                             uint8_t orientation) {
  PanelGroupRec* g = new (std::nothrow) PanelGroupRec;
  if (!g) OutOfRam();
  g->kind = kind;
  g->subtype = subtype;
  g->key = key;
  g->endMode = endMode;
  g->orientation = orientation;
  if (kind == KindCrossCut) g->number = Layout.layoutCode == 1 ? 10 : 2;
  g->referenceSeam = kind == KindRadialHead ? 0.5 : 0.03;
  return g;
}

// A cross-cut request also accepts a fan-cut group, and the earliest created match wins. When
// nothing matches, the loop leaves group null.
bool FindPanelGroup(uint8_t kind, uint8_t subtype, int32_t key, PanelGroupRec*& group) {
  for (group = PanelLayout.groups; group; group = group->next) {
    bool k = group->kind == kind || (kind == KindCrossCut && group->kind == KindFanCut);
    if (k && group->subtype == subtype && (key == 0 || group->key == key)) return true;
  }
  return false;
}

// endMode and orientation count only when a group has to be made; one that is found keeps its own.
PanelGroupRec* GetPanelGroup(uint8_t kind, uint8_t subtype, int32_t key, uint8_t endMode,
                             uint8_t orientation) {
  PanelGroupRec* g = nullptr;
  if (FindPanelGroup(kind, subtype, key, g)) return g;
  g = NewPanelGroup(kind, subtype, key, endMode, orientation);
  PanelGroupRec** link = &PanelLayout.groups;
  while (*link)
    link = &(*link)->next;
  *link = g;
  return g;
}

PanelGroupRec* FindPreviousGroup(const PanelGroupRec* group) {
  for (PanelGroupRec* g = PanelLayout.groups; g; g = g->next)
    if (g->next == group) return g;
  return nullptr;
}

void DisposePanelGroup(PanelGroupRec*& group) {
  if (!group) return;
  PanelGroupRec** link = &PanelLayout.groups;
  while (*link && *link != group)
    link = &(*link)->next;
  if (*link) *link = group->next;
  DisposeRegionColor(group->colours);
  delete group;
  group = nullptr;
}

void FreePanelGroups() {
  while (PanelLayout.groups) {
    // A local copy is passed because DisposePanelGroup takes a reference: given PanelLayout.groups
    // itself, its unlinking step would change that reference before the delete.
    PanelGroupRec* g = PanelLayout.groups;
    DisposePanelGroup(g);
  }
}

TwistSeam* NewTwistSeam() {
  TwistSeam* t = new (std::nothrow) TwistSeam;
  if (!t) OutOfRam();
  return t;
}

void FreeTwistSeams() {
  while (PanelLayout.twistSeams) {
    TwistSeam* t = PanelLayout.twistSeams;
    PanelLayout.twistSeams = t->next;
    delete t;
  }
}

// Only the point counts are reset; the curves' other fields keep their values.
void ClearInterfaces() {
  for (InterfaceCurve* c : {&Layout.gaffCurve, &Layout.luffCurve, &Layout.leechCurve,
                            &Layout.interfaces[0], &Layout.interfaces[1], &Layout.interfaces[2],
                            &Layout.interfaces[3], &Layout.interfaces[4], &Layout.footCurve})
    c->points.count = 0;
}

void InitPanelLayout() {
  DisposeAllPanels();
  FreePanelGroups();
  FreeTwistSeams();
  // The lists must be freed before this, since the assignment overwrites their head pointers. It
  // also resets the rest of the state, such as mainView and panelsCreated.
  PanelLayout = PanelLayoutState{};
  InitLayoutState();
}

namespace {

bool CodeIn(uint8_t code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

} // namespace

// The code sets nest: a layout with interface 4 also has 3, 2 and 1. Interface 5 needs only
// interface 1, so code 4 has 1 and 5, while code 10 has 1, 2, 3 and 5.
bool LayoutHasInterface1(uint8_t code) {
  return CodeIn(code, {3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 18});
}
bool LayoutHasInterface2(uint8_t code) {
  return CodeIn(code, {7, 8, 9, 10, 13, 14});
}
bool LayoutHasInterface3(uint8_t code) {
  return CodeIn(code, {9, 10, 13, 14});
}
bool LayoutHasInterface4(uint8_t code) {
  return CodeIn(code, {13, 14});
}
bool LayoutHasInterface5(uint8_t code) {
  return CodeIn(code, {4, 6, 8, 10, 14});
}
bool IsMitreLayout(uint8_t code) {
  return code == 19;
}
