/*
 * Creates, copies, links, moves and frees panels held in singly linked lists, with NestList as the
 * default list. Drawing orders are meant to run from 1 to the panel count: a joining panel gets
 * the highest order plus one and is then brought to 1, pushing the others back. A panel owns its
 * name, curve lists and polygon, so copying must duplicate or clear each of them before the copy
 * can be freed. The outline in firstCurve is relative to the origin, while the envelope, compact
 * and seam lists lie in sheet coordinates and move with the panel.
 */
#include "core/Panel2D.h"

#include <cmath>
#include <new>
#include <vector>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Polygons.h"

Panel2D* NestList = nullptr;

Panel2D* NewPanel2D() {
  // Failure comes back as null, leaving the reaction to the caller.
  Panel2D* panel = new (std::nothrow) Panel2D();
  if (!panel) return nullptr;
  panel->fabricWidth = FabricWidth.get();
  return panel;
}

void NewTrianglePanel(Panel2D*& panel) {
  // The pointer is overwritten without freeing what it held, and the new panel is not linked into
  // a list.
  panel = NewPanel2D();
  if (!panel) OutOfRam();
  panel->panelNumber = 1;
  panel->drawingOrder = 1;
  const Point2D corners[3] = {{0, 0}, {500, 0}, {0, 500}};
  Curve* last = nullptr;
  for (int i = 0; i < 3; ++i) {
    // The modulo closes the outline: the third side runs from (0, 500) back to (0, 0).
    Curve* side = NewStraightLineCurve(corners[i], corners[(i + 1) % 3]);
    if (last)
      InsertCurveAfter(side, last);
    else
      panel->firstCurve = side;
    last = side;
  }
}

Panel2D* DuplicatePanel(const Panel2D* panel) {
  if (!panel) return nullptr;
  // This copies the pointers too, so until the lines below replace them both panels share one name
  // and the same curves. A pointer left shared would be freed twice by KillPanelPtr; a new owned
  // field needs handling here, in CopyPanelList and in KillPanelPtr.
  Panel2D* copy = new (std::nothrow) Panel2D(*panel);
  if (!copy) OutOfRam();
  if (panel->name) copy->name = new std::string(*panel->name);
  copy->firstCurve = DuplicateCurveList(panel->firstCurve, nullptr);
  copy->envelopeList = DuplicateCurveList(panel->envelopeList, nullptr);
  copy->compactList = DuplicateCurveList(panel->compactList, nullptr);
  copy->seamList = DuplicateCurveList(panel->seamList, nullptr);
  copy->partnerList = DuplicateCurveList(panel->partnerList, nullptr);
  copy->polygon = nullptr;
  copy->next = nullptr;
  return copy;
}

namespace {

// A joining panel takes the order after the last and then comes to the front. The highest
// order is taken before the panel is linked, so that the check sees a gapless list.
void JoinAtFront(Panel2D* list, Panel2D* panel, int maxOrder) {
  panel->drawingOrder = static_cast<uint16_t>(maxOrder + 1);
  PanelToFirstDrawingOrder(list, panel);
}

} // namespace

// The source must be in NestList, whose orders are used. The copy is linked right behind it but
// gets drawing order 1.
Panel2D* DuplicatePanelInList(Panel2D* panel, bool renumber) {
  if (!panel) return nullptr;
  int maxOrder = GetMaxDrawingOrder();
  Panel2D* copy = DuplicatePanel(panel);
  copy->next = panel->next;
  panel->next = copy;
  JoinAtFront(NestList, copy, maxOrder);
  copy->compactOrder = 0;
  if (renumber) AssignFreePanelNumber(copy);
  return copy;
}

void AppendPanels(Panel2D*& list, Panel2D* panels) {
  // Walking the links rather than the panels lets an empty list be filled without a special case.
  // A whole chain can be appended; its drawing orders are left alone.
  Panel2D** end = &list;
  while (*end)
    end = &(*end)->next;
  *end = panels;
}

void PrependPanel(Panel2D*& list, Panel2D* panel) {
  // Takes a single panel: any chain behind it is cut off here.
  panel->next = list;
  list = panel;
}

bool UnlinkPanel(Panel2D*& list, Panel2D* panel) {
  for (Panel2D** link = &list; *link; link = &(*link)->next)
    if (*link == panel) {
      *link = panel->next;
      // The panel is not freed, and its own next still points into the list.
      return true;
    }
  return false;
}

bool AddPanelToList(Panel2D* panel, bool renumber) {
  return AddPanelToList(NestList, panel, renumber);
}

bool AddPanelToList(Panel2D*& list, Panel2D* panel, bool renumber) {
  if (!panel) return false;
  int maxOrder = GetMaxDrawingOrder(list);
  // Cleared so that a panel taken from another chain does not bring its followers along.
  panel->next = nullptr;
  AppendPanels(list, panel);
  JoinAtFront(list, panel, maxOrder);
  panel->compactOrder = 0;
  if (renumber) AssignFreePanelNumber(list, panel);
  return true;
}

// The copies keep their sequence and their outline but start without the derived curve lists and
// polygon. Orders are copied unchanged, so selecting the panels with orders 2 and 5 gives a list
// with gaps.
Panel2D* CopyPanelList(const Panel2D* first, bool selectedOnly) {
  Panel2D* head = nullptr;
  Panel2D** tail = &head;
  for (const Panel2D* p = first; p; p = p->next) {
    if (selectedOnly && !p->selected) continue;
    Panel2D* copy = new (std::nothrow) Panel2D(*p);
    if (!copy) OutOfRam();
    if (p->name) copy->name = new std::string(*p->name);
    copy->firstCurve = DuplicateCurveList(p->firstCurve, nullptr);
    copy->envelopeList = nullptr;
    copy->compactList = nullptr;
    copy->seamList = nullptr;
    copy->partnerList = nullptr;
    copy->polygon = nullptr;
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

// Frees what the panel owns and clears the caller's pointer. Neighbours are not relinked, so a
// panel still in a list must be unlinked first.
void KillPanelPtr(Panel2D*& panel) {
  if (!panel) return;
  DisposePtr(panel->name);
  KillCurveList(panel->firstCurve);
  KillCurveList(panel->envelopeList);
  KillCurveList(panel->compactList);
  KillCurveList(panel->seamList);
  KillCurveList(panel->partnerList);
  KillPolygon(panel->polygon);
  delete panel;
  panel = nullptr;
}

void KillPanelList(Panel2D*& head) {
  size_t freed = 0;
  while (head) {
    // Read before the kill, which deletes the panel and nulls head.
    Panel2D* next = head->next;
    KillPanelPtr(head);
    head = next;
    ++freed;
  }
  // A whole large nest: its pages go back to the system, not only to the heap.
  if (freed >= 1000) GiveBackFreedMemory();
}

void KillAllPanelPolygons() {
  for (Panel2D* p = NestList; p; p = p->next)
    KillPolygon(p->polygon);
}

int GetMaxDrawingOrder() {
  return GetMaxDrawingOrder(NestList);
}

int GetMaxDrawingOrder(const Panel2D* list) {
  int maxOrder = 0;
  int count = 0;
  for (const Panel2D* p = list; p; p = p->next) {
    ++count;
    if (p->drawingOrder > maxOrder) maxOrder = p->drawingOrder;
  }
  // Orders 1, 2, 4 give count 3 against 4 and are reported; the highest order is returned all the
  // same. An empty list gives 0 without a message.
  if (maxOrder != count)
    ShowMsg("1 in GetMaxDrawingOrder : " + std::to_string(count) + " " + std::to_string(maxOrder));
  return maxOrder;
}

Panel2D* DrawingOrderToPanel2D(int order) {
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->drawingOrder == order) return p;
  ShowMsg("1 in DrawingOrderToPanel2D");
  return nullptr;
}

void PanelToFirstDrawingOrder(Panel2D* panel) {
  PanelToFirstDrawingOrder(NestList, panel);
}

void PanelToFirstDrawingOrder(Panel2D* list, Panel2D* panel) {
  if (!panel) return;
  // Panels in front of the old place move back by one, those behind it stay: bringing 3 forward in
  // 1, 2, 3, 4 gives 2, 3, 1, 4.
  uint16_t old = panel->drawingOrder;
  for (Panel2D* p = list; p; p = p->next)
    if (p != panel && p->drawingOrder < old) ++p->drawingOrder;
  panel->drawingOrder = 1;
}

// The head has no predecessor and yields null, as does a panel not in the list.
Panel2D* FindPreviousPanel(Panel2D* head, const Panel2D* panel) {
  for (Panel2D* p = head; p; p = p->next)
    if (p->next == panel) return p;
  return nullptr;
}

void AssignFreePanelNumber(Panel2D* panel) {
  AssignFreePanelNumber(NestList, panel);
}

void AssignFreePanelNumber(const Panel2D* list, Panel2D* panel) {
  if (!panel) return;
  // Its own former number becomes free again this way, and 0 itself is not handed out, since
  // GetPanelLabel treats it as no number.
  panel->panelNumber = 0;
  std::vector<bool> taken;
  for (const Panel2D* p = list; p; p = p->next) {
    if (p->panelNumber >= taken.size()) taken.resize(p->panelNumber + 1u, false);
    taken[p->panelNumber] = true;
  }
  // The lowest gap is taken: 1, 2, 4 gives 3, and 1, 2, 3 gives 4.
  uint16_t n = 1;
  while (n < taken.size() && taken[n])
    ++n;
  panel->panelNumber = n;
}

void SetPanelListMark(Panel2D* head, int32_t value) {
  for (Panel2D* p = head; p; p = p->next)
    p->workMark = value;
}

namespace {

void MoveSheetList(Curve* head, double dx, double dy) {
  for (Curve* c = head; c; c = c->next) {
    OffsetRealRect(c->box, dx, dy);
    // Crosses and circles of a blue panel's drawing are placed by their ends alone.
    c->startPoint.x += dx;
    c->startPoint.y += dy;
    c->endPoint.x += dx;
    c->endPoint.y += dy;
    // Point arrays are shifted for line and B-spline curves; the other types are done once their
    // box and ends have moved.
    if (c->curveType != LineCurveType && c->curveType != BSplineCurveType) continue;
    for (int32_t i = 0; i < c->line.count; ++i) {
      c->line.points[i].x += dx;
      c->line.points[i].y += dy;
    }
  }
}

} // namespace

void MovePanel(Panel2D* panel, double dx, double dy) {
  if (!panel || (dx == 0 && dy == 0)) return;
  // The polygon is dropped rather than shifted. A zero move returns earlier and so keeps it.
  KillPolygon(panel->polygon);
  panel->origin.x += dx;
  panel->origin.y += dy;
  OffsetRealRect(panel->box, dx, dy);
  OffsetRealRect(panel->envelopeBox, dx, dy);
  MoveSheetList(panel->envelopeList, dx, dy);
  MoveSheetList(panel->compactList, dx, dy);
  MoveSheetList(panel->seamList, dx, dy);
  // The label point is placed in sheet coordinates; left behind, the label would be drawn
  // where the panel was until the envelopes are next rebuilt.
  panel->labelPoint.x += dx;
  panel->labelPoint.y += dy;
}

void MoveAllPanels(double dx, double dy) {
  for (Panel2D* p = NestList; p; p = p->next)
    MovePanel(p, dx, dy);
}

// Reflects about the panel's origin, so p must already be in sheet coordinates: with the origin at
// x = 100, 110 becomes 90. Applying it twice restores the point.
void MirrorInPanel(const Panel2D* panel, Point2D& p) {
  if (panel->mirrorX) p.x = 2 * panel->origin.x - p.x;
  if (panel->mirrorY) p.y = 2 * panel->origin.y - p.y;
}

void SetMirrorImage(Panel2D* panel) {
  if (!panel) return;
  // A half turn followed by the y mirror takes (x, y) to (-x, -y) and then (-x, y), a left-right
  // flip about the origin. The former rotation and mirrors are overwritten, so a second call does
  // not flip back.
  panel->rotation = 180;
  panel->mirrorX = 0;
  panel->mirrorY = 1;
}

void GetCurveEndsInPanel(const Panel2D* panel, const Curve* curve, Point2D& start, Point2D& end,
                         Point2D& normal) {
  Point2D s = Add2D(curve->startPoint, panel->origin);
  Point2D e = Add2D(curve->endPoint, panel->origin);
  MirrorInPanel(panel, s);
  MirrorInPanel(panel, e);
  // Taken from the mirrored ends. One mirror reverses the side and needs the sign change below;
  // two together equal a half turn and need none.
  Point2D n = Perpendicular2D(s, e);
  // A mirror turns the chord's left side into its right.
  if ((panel->mirrorX != 0) != (panel->mirrorY != 0)) Scale2D(n, -1);
  start = s;
  end = e;
  normal = n;
}

// The order matters: slant acts along the text's own baseline, rotation turns about the panel's
// zero point, and mirroring needs the origin already added.
void PanelPointToSheet(const Panel2D* panel, Point2D& p) {
  if (panel->panelKind == TextPanel && panel->slant != 0)
    p.x += p.y * std::tan(panel->slant * DegreeFactor);
  if (panel->rotation != 0) {
    double a = -panel->rotation * DegreeFactor;
    // A single mirror applied afterwards reverses the sense of a turn, so the angle is negated
    // first and the panel still turns the same way on the sheet.
    if ((panel->mirrorX != 0) != (panel->mirrorY != 0)) a = -a;
    Rotate2D(p, std::cos(a), std::sin(a));
  }
  p = Add2D(p, panel->origin);
  MirrorInPanel(panel, p);
}

void PanelCurveToSheet(const Panel2D* panel, Curve* curve) {
  // The points are changed in place, so a second call would transform them again. A curve without
  // a point array is left as it is.
  if (PointArrayHeader* a = CurvePoints(curve))
    for (int32_t i = 0; i < a->count; ++i)
      PanelPointToSheet(panel, a->points[i]);
}

std::string GetPanelLabel(const Panel2D* panel) {
  std::string label;
  // Number 12 with name "A" gives "12A"; with number 0 and no name the label is empty.
  if (panel->panelNumber != 0) label = std::to_string(panel->panelNumber);
  if (panel->name) label += *panel->name;
  return label;
}
