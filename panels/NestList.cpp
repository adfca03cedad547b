/*
 * Keeps the nest, a linked list of panels headed by NestList, and carries out the edits on it:
 * selecting, grouping, deleting, duplicating, flipping, turning and placing panels. The commands
 * find their panels through the `selected` flag and treat panels with the same nonzero `group` as
 * one piece; group 0 means no group. In sheet coordinates x runs along the fabric and y across it,
 * from 0 to the fabric width. Flips and turns change a panel's own fields, rebuild its envelopes
 * and then move it back by comparing boxes. `box` serves for arranging panels against each other,
 * `envelopeBox` for testing them against the fabric. Some commands redraw at once, while others
 * only add to NestDirtyRect or leave the drawing to their caller.
 */
#include "panels/NestList.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/Polygons.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/RWPanel.h"

bool NestChanged = false;
bool NestBackupPending = false;

// Only the list's head is swapped and no panel is freed, so the caller takes over the returned
// list.
Panel2D* ExchangeNestList(Panel2D* list) {
  Panel2D* previous = NestList;
  NestList = list;
  return previous;
}
// Colours hold blue in the high byte and red in the low one, which is why teal is 0x808000.
uint32_t NestBackgroundColour = 0x808000; // teal, the nesting window's own colour
uint32_t NestDefaultPanelColour = 0x008000;

namespace {

// Within this a panel already lies on the fabric.
constexpr double KeepTolerance = 0.00001;
// Panels whose starts differ by no more than this count as level, and compactOrder then decides
// between them.
constexpr double NeighbourTolerance = 0.0001;
constexpr double SpreadStep = 100000;

// A snapshot in list order. It holds plain pointers, so it must not outlive a deletion of its
// panels.
std::vector<Panel2D*> SelectedPanels() {
  std::vector<Panel2D*> panels;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) panels.push_back(p);
  return panels;
}

double FabricW() {
  return FabricWidth.get();
}

void Redraw(const std::vector<Panel2D*>& changed) {
  if (!changed.empty()) RedrawPanelsBackToFront(changed);
}

// The member of each group that starts first along the fabric (the first of equals).
std::map<int32_t, Panel2D*> GroupLeaders() {
  std::map<int32_t, Panel2D*> leaders;
  for (Panel2D* p = NestList; p; p = p->next) {
    if (p->group == 0) continue;
    // A new map entry starts as null, so the group's first panel becomes leader at once; the
    // strict comparison then keeps the earlier of equals.
    Panel2D*& leader = leaders[p->group];
    if (!leader || p->box.xMin < leader->box.xMin) leader = p;
  }
  return leaders;
}

// The combined compaction box of each group among the given panels.
std::map<int32_t, RealRect> GroupBoxes(const std::vector<Panel2D*>& panels) {
  std::map<int32_t, RealRect> boxes;
  for (Panel2D* p : panels) {
    if (p->group == 0) continue;
    auto it = boxes.find(p->group);
    if (it == boxes.end())
      boxes[p->group] = p->box;
    else
      UnionRealRect(p->box, it->second);
  }
  return boxes;
}

// Falls back to the panel's own box when it has no group or its group is not in the map.
RealRect BoxOf(const Panel2D* p, const std::map<int32_t, RealRect>& groups) {
  if (p->group != 0) {
    auto it = groups.find(p->group);
    if (it != groups.end()) return it->second;
  }
  return p->box;
}

Point2D CentreOf(const RealRect& r) {
  return {(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2};
}

// Only angles of 360 and more are reduced: 730 becomes 730 - 360 * 2 = 10, while -90 stays -90.
double ReduceTurns(double rotation) {
  if (rotation >= 360) rotation -= 360 * std::floor(rotation / 360);
  return rotation;
}

void RotatePoint(Point2D& p, double degrees) {
  double a = degrees * DegreeFactor;
  Rotate2D(p, std::cos(a), std::sin(a));
}

// The shift that would bring the panel's envelope onto the fabric.
void ShiftOntoFabric(const Panel2D* panel, double& dx, double& dy) {
  const RealRect& b = panel->envelopeBox;
  double w = FabricW();
  dx = 0;
  dy = 0;
  // The start lands just inside the fabric, at 0.0001. There is no test of xMax, as only the width
  // limits a panel here.
  if (b.xMin < 0) dx = 0.0001 - b.xMin;
  // The edge the panel belongs at is tested last, on the box as the first test left it, so
  // that a panel wider than the fabric ends on that edge wherever it lay.
  if (PrefersFarEdge(panel)) {
    // Take a width of 1500 and a box from -10 to 1600. The first test gives dy = 10, the second
    // sees 1610 and sets dy = -100, so the box ends at 1500. In the other branch the same box gets
    // -100 and then 10, and starts at 0.
    if (b.yMin < 0) dy = -b.yMin;
    if (b.yMax + dy > w) dy = w - b.yMax;
  } else {
    if (b.yMax > w) dy = w - b.yMax;
    if (b.yMin + dy < 0) dy = -b.yMin;
  }
}

// A polygon is one block, so its bytes are a whole copy.
IntPolygon* CopyPolygon(const IntPolygon* polygon) {
  if (!polygon) return nullptr;
  return static_cast<IntPolygon*>(CopyToNewPtr(polygon, polygon->blockSize));
}

} // namespace

void SetNestModified() {
  NestDocStatus.modified = 1;
  NestChanged = true;
}

// The first in list order, which need not be the frontmost in drawing order. The panel is set to
// null when nothing is selected.
bool FirstSelectedPanel(Panel2D*& panel) {
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) {
      panel = p;
      return true;
    }
  panel = nullptr;
  return false;
}

int CountSelectedPanels() {
  int n = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) ++n;
  return n;
}

void SelectAllPanels(bool on) {
  std::vector<Panel2D*> changed;
  for (Panel2D* p = NestList; p; p = p->next)
    if ((p->selected != 0) != on) {
      p->selected = on ? 1 : 0;
      changed.push_back(p);
    }
  Redraw(changed);
}

void InvertPanelSelection() {
  std::vector<Panel2D*> changed;
  for (Panel2D* p = NestList; p; p = p->next) {
    p->selected = p->selected ? 0 : 1;
    changed.push_back(p);
  }
  Redraw(changed);
}

void SelectSameColourAndStyle() {
  Panel2D* first = nullptr;
  if (!FirstSelectedPanel(first)) return;
  // Colour and style are copied before the loop changes any selection. Selected panels that do not
  // match are deselected.
  int32_t colour = first->colour;
  uint16_t style = first->fillStyle;
  std::vector<Panel2D*> changed;
  for (Panel2D* p = NestList; p; p = p->next) {
    uint8_t want = p->colour == colour && p->fillStyle == style ? 1 : 0;
    if ((p->selected != 0) != (want != 0)) {
      p->selected = want;
      changed.push_back(p);
    }
  }
  Redraw(changed);
}

void SetSelectedPanelsStyle(uint16_t style) {
  std::vector<Panel2D*> changed;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected && p->fillStyle != style) {
      p->fillStyle = style;
      changed.push_back(p);
    }
  Redraw(changed);
}

// Mode 0 deselects, 1 selects and any other value toggles each member by itself, so a partly
// selected group stays partly selected. A panel without a group is handled alone; otherwise all
// ungrouped panels would count as one group.
void SelectPanelGroup(Panel2D* panel, int mode) {
  if (!panel) return;
  std::vector<Panel2D*> members;
  if (panel->group == 0) {
    members.push_back(panel);
  } else {
    for (Panel2D* p = NestList; p; p = p->next)
      if (p->group == panel->group) members.push_back(p);
  }
  for (Panel2D* p : members) {
    if (mode == 0)
      p->selected = 0;
    else if (mode == 1)
      p->selected = 1;
    else
      p->selected = p->selected ? 0 : 1;
  }
  // The whole group comes to the front, the panel itself frontmost.
  for (Panel2D* p : members)
    if (p != panel) PanelToFirstDrawingOrder(p);
  // Raised last, because each raised panel goes in front of those raised before it.
  PanelToFirstDrawingOrder(panel);
  Redraw(members);
}

// Steps to the next panel or group along the fabric and makes it the only selection. If none lies
// ahead, or no panel is given, the one that starts first is taken, in either direction.
void SelectNeighbourPanel(Panel2D* panel, bool forward) {
  if (!NestList) return;
  Panel2D* first = NestList;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->box.xMin < first->box.xMin) first = p;
  Panel2D* found = nullptr;
  if (panel) {
    std::map<int32_t, Panel2D*> leaders = GroupLeaders();
    // A group is stepped from its leader. A grouped panel must be in the nest list, since
    // otherwise the map gives null here and ref is used right away.
    Panel2D* ref = panel->group != 0 ? leaders[panel->group] : panel;
    double refX = ref->box.xMin;
    for (Panel2D* c = NestList; c; c = c->next) {
      // Every other group stands for itself through its leader alone, and the group being left is
      // passed over whole.
      if (c->group != 0 && (c->group == ref->group || leaders[c->group] != c)) continue;
      double x = c->box.xMin;
      bool level = std::fabs(x - refX) <= NeighbourTolerance;
      // Level panels are visited by rising compactOrder in both directions. This also rules out
      // ref itself, whose order is not greater than its own.
      bool ahead = level ? c->compactOrder > ref->compactOrder : (forward ? x > refX : x < refX);
      if (!ahead) continue;
      if (!found) {
        found = c;
        continue;
      }
      double best = found->box.xMin;
      // Among the panels ahead the nearest start wins: going forward from 100, a panel at 120
      // beats one at 150. Of level ones the lowest compactOrder wins, so that none of them is
      // skipped on the following steps.
      bool closer = forward ? x < best - NeighbourTolerance : x > best + NeighbourTolerance;
      bool tie = std::fabs(x - best) <= NeighbourTolerance && c->compactOrder < found->compactOrder;
      if (closer || tie) found = c;
    }
  }
  if (!found) found = first;
  SelectAllPanels(false);
  SelectPanelGroup(found, 1);
}

// Finds the smallest number from 1 that no counted panel has: with groups 1, 2 and 4 in use it
// gives 3. Kind 2 counts every panel, kind 1 the selected ones and any other kind the unselected
// ones.
void FindFreeGroupNumber(int kind, int32_t& n) {
  n = 1;
  for (;;) {
    bool used = false;
    for (Panel2D* p = NestList; p && !used; p = p->next) {
      bool counts = kind == 2 || (kind == 1) == (p->selected != 0);
      used = counts && p->group == n;
    }
    if (!used) return;
    ++n;
  }
}

void SetSelectedPanelsGroup(bool group) {
  if (CountSelectedPanels() == 0) return;
  // Stays 0 when ungrouping, which takes the selected panels out of their groups.
  int32_t n = 0;
  if (group) FindFreeGroupNumber(2, n);
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) p->group = n;
  SetNestModified();
}

// Splits each group that has both selected and unselected members by giving the selected ones a
// new number. Once renumbered, those members no longer share a group with an unselected panel, so
// later turns of the loop leave them alone.
void RegroupSelectedPanels() {
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected || p->group <= 0) continue;
    int32_t g = p->group;
    bool shared = false;
    for (Panel2D* q = NestList; q && !shared; q = q->next)
      shared = !q->selected && q->group == g;
    if (!shared) continue;
    int32_t n = 0;
    FindFreeGroupNumber(2, n);
    for (Panel2D* q = NestList; q; q = q->next)
      if (q->selected && q->group == g) q->group = n;
  }
}

void NextPanelColour(Panel2D* panel) {
  static const uint32_t cycle[] = {0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00,
                                   0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  constexpr int n = sizeof(cycle) / sizeof(cycle[0]);
  if (!panel) return;
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (cycle[i] == static_cast<uint32_t>(panel->colour)) at = i;
  // A colour outside the cycle is left as it is.
  if (at < 0) return;
  for (int step = 0; step < n; ++step) {
    at = (at + 1) % n;
    // The background colour is passed over, as a panel in it would not stand out. With the teal
    // background, 0x008000 therefore steps to 0x000080.
    if (cycle[at] != NestBackgroundColour) break;
  }
  panel->colour = static_cast<int32_t>(cycle[at]);
}

// The given panel only supplies the proposed value; the answer goes to all selected panels. A
// cancelled question changes nothing.
bool AskPanelNumber(Panel2D* panel) {
  if (!panel) return false;
  double value = panel->panelNumber;
  if (!AskReal("Panel Number", "", 0, value, 0, 10000, 8)) return false;
  uint16_t number = static_cast<uint16_t>(std::lround(value));
  std::vector<Panel2D*> changed = SelectedPanels();
  for (Panel2D* p : changed)
    p->panelNumber = number;
  SetNestModified();
  Redraw(changed);
  return true;
}

bool AskPanelText(Panel2D* panel) {
  if (!panel) return false;
  std::string text = panel->name ? *panel->name : std::string();
  if (!AskString("Panel Text", 20, "", text)) return false;
  std::vector<Panel2D*> changed = SelectedPanels();
  for (Panel2D* p : changed) {
    DisposePtr(p->name);
    // Each panel gets a string of its own, because each panel's name is disposed of separately. An
    // empty text creates none.
    if (!text.empty()) p->name = new std::string(text);
  }
  SetNestModified();
  Redraw(changed);
  return true;
}

// Unlinks the panel and frees it, so the caller must read `next` beforehand and drop its pointer
// afterwards.
void DeletePanel(Panel2D* panel) {
  if (!panel) return;
  Panel2D* previous = FindPreviousPanel(NestList, panel);
  // The orders of the nest are only closed up for a panel that was in it.
  if (NestList == panel || previous) {
    for (Panel2D* p = NestList; p; p = p->next)
      if (p->drawingOrder > panel->drawingOrder) --p->drawingOrder;
    if (previous)
      previous->next = panel->next;
    else
      NestList = panel->next;
  }
  KillPanelPtr(panel);
}

void DeleteSelectedPanels() {
  Panel2D* p = NestList;
  bool any = false;
  while (p) {
    Panel2D* next = p->next;
    if (p->selected) {
      // Must come before the deletion, while the panel still exists to tell which area it covers.
      ErasePanel(p, NestDirtyRect, false);
      DeletePanel(p);
      any = true;
    }
    p = next;
  }
  if (any) SetNestModified();
}

void DuplicateSelectedPanels() {
  Panel2D* first = nullptr;
  if (!FirstSelectedPanel(first)) return;
  // All copies move by the same quarter of the first selected panel's length, which keeps their
  // arrangement: a box from 100 to 500 gives a shift of 100.
  double shift = (first->box.xMax - first->box.xMin) / 4;
  bool renumber = RenameAfterDuplicate.get() != 0;
  Panel2D* p = NestList;
  while (p) {
    if (!p->selected) {
      p = p->next;
      continue;
    }
    p->selected = 0;
    Panel2D* copy = DuplicatePanelInList(p, renumber);
    MovePanel(copy, shift, 0);
    copy->selected = 1;
    // Goes on behind the copy, which is now selected and would otherwise be duplicated in its
    // turn.
    p = copy->next;
  }
  SetNestModified();
  // The originals are now deselected and the copies selected, so a group number they have in
  // common is replaced on the copies and they form a group of their own.
  RegroupSelectedPanels();
}

// The box as it stands on entry decides where the panel ends up: its lower corner is noted first
// and restored after the envelopes are rebuilt.
void FlipPanel(Panel2D* panel, bool flipY, bool flipX) {
  if (!panel) return;
  Point2D corner{panel->box.xMin, panel->box.yMin};
  if (flipY) {
    panel->mirrorY = panel->mirrorY ? 0 : 1;
    // Mirroring reverses the sense of turning, so the angle changes sign with each flip; flipping
    // both ways leaves it as it was.
    panel->rotation = -panel->rotation;
  }
  if (flipX) {
    panel->mirrorX = panel->mirrorX ? 0 : 1;
    panel->rotation = -panel->rotation;
  }
  UpdatePanelEnvelopes(panel, 0);
  MovePanel(panel, corner.x - panel->box.xMin, corner.y - panel->box.yMin);
}

void FlipSelectedPanels(bool flipY, bool flipX) {
  std::vector<Panel2D*> selected = SelectedPanels();
  if (selected.empty()) return;
  // Each member's box is first mirrored inside its group's box, so that the move at the
  // end of FlipPanel puts the member at its mirrored place in the group.
  std::map<int32_t, RealRect> groups = GroupBoxes(selected);
  for (Panel2D* p : selected) {
    if (p->group == 0) continue;
    Point2D c = CentreOf(groups[p->group]);
    RealRect& b = p->box;
    // In a group box from 0 to 100 the centre is 50, so a member from 0 to 30 is to go to 70 to
    // 100.
    if (flipX) b = {2 * c.x - b.xMax, b.yMin, 2 * c.x - b.xMin, b.yMax};
    if (flipY) b = {b.xMin, 2 * c.y - b.yMax, b.xMax, 2 * c.y - b.yMin};
  }
  // The marks of the whole list are cleared first, so that afterwards exactly the flipped panels
  // carry one.
  SetPanelListMark(NestList, 0);
  for (Panel2D* p : selected) {
    ErasePanel(p, NestDirtyRect, false);
    FlipPanel(p, flipY, flipX);
    p->workMark = 1;
  }
  SetNestModified();
  Redraw(selected);
}

// With onlyForNest the panel's curves stay as they are and only its rotation and origin change;
// increment tells whether the angle is added or replaces the old one. Otherwise the turn goes into
// the curves themselves, and the angle is always added.
void RotatePanel(Panel2D* panel, bool onlyForNest, bool increment, double angle) {
  if (!panel) return;
  if (onlyForNest) {
    double old = panel->rotation;
    double turned = increment ? old + angle : angle;
    // Uses the difference before full turns are taken off: 350 plus 20 turns the origin by 20
    // degrees, though the stored rotation becomes 10.
    RotatePoint(panel->origin, -(turned - old));
    panel->rotation = ReduceTurns(turned);
  } else {
    double total = panel->rotation + angle;
    // A single mirror reverses the sense of turning in the panel's own coordinates; two mirrors
    // together amount to a half turn and do not.
    if ((panel->mirrorX != 0) != (panel->mirrorY != 0)) total = -total;
    // The old rotation is part of `total` and goes into the curves, so it must be cleared or it
    // would count twice. With rotation 30 and angle 60 the curves take 90 degrees. The origin
    // takes only the new 60, as it already lies where the old rotation put it.
    panel->rotation = 0;
    for (Curve* c = panel->firstCurve; c; c = c->next) {
      RotatePoint(c->startPoint, -total);
      RotatePoint(c->endPoint, -total);
    }
    RotatePoint(panel->origin, -angle);
  }
  UpdatePanelEnvelopes(panel, 0);
}

void RotateSelectedPanels(bool onlyForNest, bool increment, double angle, bool erase) {
  std::vector<Panel2D*> selected = SelectedPanels();
  if (selected.empty()) return;
  std::map<int32_t, RealRect> groups = GroupBoxes(selected);
  for (Panel2D* p : selected) {
    // The centre to be kept is noted before the turn. For a grouped panel it is the centre of the
    // group's selected members, so that they turn about a common point.
    p->rotateCentre = CentreOf(BoxOf(p, groups));
    if (erase) ErasePanel(p, NestDirtyRect, false);
    SetNestModified();
    RotatePanel(p, onlyForNest, increment, angle);
  }
  // The boxes of the groups are known only when all members have turned, hence the second pass for
  // moving them back.
  groups = GroupBoxes(selected);
  for (Panel2D* p : selected) {
    Point2D now = CentreOf(BoxOf(p, groups));
    MovePanel(p, p->rotateCentre.x - now.x, p->rotateCentre.y - now.y);
  }
  KeepAllPanelsOnFabric();
}

void KeepPanelOnFabric(Panel2D* panel) {
  if (!panel) return;
  double dx, dy;
  ShiftOntoFabric(panel, dx, dy);
  if (std::fabs(dx) <= KeepTolerance && std::fabs(dy) <= KeepTolerance) return;
  if (panel->group == 0) {
    MovePanel(panel, dx, dy);
    return;
  }
  bool moved = false;
  // The whole group takes the shift of this one panel, so its members keep their places relative
  // to each other.
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->group == panel->group) {
      MovePanel(p, dx, dy);
      moved = moved || p == panel;
    }
  // A panel being built outside the nest list moves all the same.
  if (!moved) MovePanel(panel, dx, dy);
}

void KeepAllPanelsOnFabric() {
  for (Panel2D* p = NestList; p; p = p->next)
    KeepPanelOnFabric(p);
}

// Moves the selection as one block, with the largest shift that any of its panels needs on each
// axis: needs of 3 and 8 move them all by 8. The x and y shifts may come from different panels.
void KeepSelectedPanelsOnFabric() {
  double moveX = 0, moveY = 0;
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    double dx, dy;
    ShiftOntoFabric(p, dx, dy);
    if (std::fabs(dx) > std::fabs(moveX)) moveX = dx;
    if (std::fabs(dy) > std::fabs(moveY)) moveY = dy;
  }
  if (std::fabs(moveX) <= KeepTolerance && std::fabs(moveY) <= KeepTolerance) return;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) MovePanel(p, moveX, moveY);
}

// Tells whether the panel belongs at the yMax edge of the fabric. It relies on an up-to-date
// envelopeBox; with equal scores, or no outline curve, the answer is the edge at 0.
bool PrefersFarEdge(const Panel2D* panel) {
  if (!panel) return false;
  const RealRect& b = panel->envelopeBox;
  double h = b.yMax - b.yMin;
  auto ends = [&](const Curve* c, Point2D& s, Point2D& e) {
    s = c->startPoint;
    e = c->endPoint;
    PanelPointToSheet(panel, s);
    PanelPointToSheet(panel, e);
  };
  // A straight edge without seam along the fabric tells at once.
  for (const Curve* c = panel->firstCurve; c; c = c->next) {
    if (!c->isOutline || c->outerSeam() > 0.001) continue;
    Point2D s, e;
    ends(c, s, e);
    // Skips edges that are not level to within 1 or that run no further along the fabric than a
    // twentieth of the panel's height.
    if (std::fabs(s.y - e.y) >= 1 || std::fabs(s.x - e.x) <= 0.05 * h) continue;
    double y = (s.y + e.y) / 2;
    if (std::fabs(y - b.yMin) <= 1) return false;
    if (std::fabs(y - b.yMax) <= 1) return true;
  }
  // Otherwise the side whose edges run furthest along the fabric, nearest the box's edge.
  double upper = 0, lower = 0;
  for (const Curve* c = panel->firstCurve; c; c = c->next) {
    if (!c->isOutline) continue;
    Point2D s, e;
    ends(c, s, e);
    // r is the edge's height in the box, from 0 at the bottom to 1 at the top. In a box 100 high,
    // an edge 400 long at 90 scores 400 * 0.9 = 360 for the upper side, and one 380 long at the
    // bottom scores 380 for the lower, so the lower side wins.
    double r = ((s.y + e.y) / 2 - b.yMin) / h;
    double w = std::fabs(e.x - s.x);
    if (r > 0.5)
      upper = std::max(upper, w * r);
    else
      lower = std::max(lower, w * (1 - r));
  }
  return upper > lower;
}

void SpreadPanels() {
  int n = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    MovePanel(p, ++n * SpreadStep, 0);
}

void FlipAlternatePanels() {
  int n = 0;
  double w = FabricW();
  for (Panel2D* p = NestList; p; p = p->next) {
    if (++n % 2 != 0) continue;
    // Read before the change of mirrors, as the shift below is the one that takes this old upper
    // edge to the far edge.
    double top = p->envelopeBox.yMax;
    // The polygon and the derived curves belong to the old mirroring and cannot be kept.
    KillPolygon(p->polygon);
    KillCurveList(p->envelopeList);
    KillCurveList(p->compactList);
    KillCurveList(p->seamList);
    KillCurveList(p->partnerList);
    p->mirrorX = p->mirrorX ? 0 : 1;
    p->mirrorY = p->mirrorY ? 0 : 1;
    MovePanel(p, 0, w - top);
  }
}

void MovePanelsToFabricEdges() {
  double w = FabricW();
  for (Panel2D* p = NestList; p; p = p->next) {
    if (PrefersFarEdge(p))
      MovePanel(p, 0, w - p->envelopeBox.yMax);
    else
      MovePanel(p, 0, -p->envelopeBox.yMin);
  }
}

void ApplyFabricWidth(double yMax, double yMin) {
  if (!NestList) return;
  double w = FabricW();
  // A nest too wide for the fabric cannot be fitted by one common shift, so its panels are brought
  // in one by one. Otherwise the whole nest moves together and keeps its arrangement.
  if (yMax - yMin > w + 0.000001) {
    KeepAllPanelsOnFabric();
  } else {
    double c = 0;
    // With the y axis inverted the nest keeps its distance to the far edge.
    if (NegativeHomeOption.get() && NestList->fabricWidth != w) {
      c = w - NestList->fabricWidth;
      yMax += c;
      yMin += c;
    }
    // Without the inverted axis, a nest from 100 to 1450 on a width of 1400 is 50 over and moves
    // by -50.
    double over = (yMin < -0.000001 ? yMax - yMin : yMax) - w;
    double shift;
    if (over > 0.000001)
      shift = -over;
    else
      shift = yMin >= -0.000001 ? c : c - yMin;
    if (shift != 0) MoveAllPanels(0, shift);
  }
  // Recorded last, because the change of width above is worked out from the old value in the first
  // panel.
  for (Panel2D* p = NestList; p; p = p->next)
    p->fabricWidth = w;
}

// Considers only panels whose compactOrder is 0, and gives null when there are none. The first of
// equals wins.
void FindExtremePanel(Panel2D* list, bool leftmost, Panel2D*& panel) {
  panel = nullptr;
  for (Panel2D* p = list; p; p = p->next) {
    if (p->compactOrder != 0) continue;
    if (!panel || (leftmost ? p->box.xMin < panel->box.xMin : p->box.xMax > panel->box.xMax))
      panel = p;
  }
}

void GetNestLengthExtents(double& xMin, double& xMax) {
  // For an empty nest xMin stays above xMax, which the caller must expect. Starting from 0, xMax
  // is never negative.
  xMin = 100000000;
  xMax = 0;
  for (Panel2D* p = NestList; p; p = p->next) {
    xMin = std::min(xMin, p->box.xMin);
    xMax = std::max(xMax, p->box.xMax);
  }
}

void GetNestWidthExtents(double& yMin, double& yMax, double& height) {
  yMin = 1000000;
  yMax = -1000000;
  // This is the greatest height of a single panel, not of the nest: boxes from 0 to 600 and 700 to
  // 1500 give extents 0 and 1500 but a height of 800.
  height = 0;
  for (Panel2D* p = NestList; p; p = p->next) {
    const RealRect& b = p->envelopeBox;
    yMin = std::min(yMin, b.yMin);
    yMax = std::max(yMax, b.yMax);
    height = std::max(height, b.yMax - b.yMin);
  }
}

void SavePanelPlace(const Panel2D* panel, SavedPanelPlace& saved) {
  // An earlier save is freed first, so `saved` must come in holding either one or null pointers.
  // The lists are then copied in full, and the panel's own may be freed while the save lives on.
  KillSavedPanelPlace(saved);
  saved.origin = panel->origin;
  saved.box = panel->box;
  saved.envelopeBox = panel->envelopeBox;
  saved.envelopeList = DuplicateCurveList(panel->envelopeList, nullptr);
  saved.compactList = DuplicateCurveList(panel->compactList, nullptr);
  saved.seamList = DuplicateCurveList(panel->seamList, nullptr);
  saved.polygon = CopyPolygon(panel->polygon);
}

void KillSavedPanelPlace(SavedPanelPlace& saved) {
  KillCurveList(saved.envelopeList);
  KillCurveList(saved.compactList);
  KillCurveList(saved.seamList);
  KillPolygon(saved.polygon);
}

// Places the panel at the saved place plus (dx, dy), whatever moves came in between, so repeated
// calls do not add up rounding errors. The save itself is only copied from and can be used again.
void MovePanelFromSaved(Panel2D* panel, const SavedPanelPlace& saved, double dx, double dy) {
  if (!panel) return;
  KillCurveList(panel->envelopeList);
  KillCurveList(panel->compactList);
  KillCurveList(panel->seamList);
  KillPolygon(panel->polygon);
  panel->origin = saved.origin;
  panel->box = saved.box;
  panel->envelopeBox = saved.envelopeBox;
  panel->envelopeList = DuplicateCurveList(saved.envelopeList, nullptr);
  panel->compactList = DuplicateCurveList(saved.compactList, nullptr);
  panel->seamList = DuplicateCurveList(saved.seamList, nullptr);
  MovePanel(panel, dx, dy);
  if (saved.polygon) {
    IntPoint a, b;
    // The polygon is in whole pixels, so its shift is the difference between two converted points,
    // which cancels the view's own offset. This holds only while the view's scale is the one the
    // polygon was saved at.
    WorldToScreen(&NestView, Point2D{0, 0}, a);
    WorldToScreen(&NestView, Point2D{dx, dy}, b);
    panel->polygon = CopyPolygon(saved.polygon);
    OffsetPolygon(panel->polygon, b.x - a.x, b.y - a.y);
  }
}

void ReplaceCurvePenStyle(Panel2D* panel, uint8_t from, uint8_t to, bool& found) {
  found = false;
  if (!panel) return;
  for (Curve* c = panel->firstCurve; c; c = c->next)
    if (c->penStyle == from) {
      c->penStyle = to;
      found = true;
    }
}

// Drops the list without freeing its panels, so they must have been disposed of or taken over
// before.
void InitNestList() {
  NestList = nullptr;
  FreeBSplineBasis();
  NestFitMode = true;
  NestSquashFactor = 1.0;
  InitView(NestView.canvas, NestView);
  ClearDocStatus(NestDocStatus);
  NestChanged = false;
}
