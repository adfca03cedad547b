/*
 * Edits a private linked list of table joins and turns it into lines on a sketch. Adding, deleting
 * and stepping keep `selected` on a node of `list`, or null once the list is empty. JoinLine alone
 * maps millimetres to pixels, so drawing and mouse picking agree on where a join lies.
 */
#include "machine/setup/PVCDialog.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr uint32_t Grey = 0x808080;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;

void DrawTableJoin(platform::Canvas& canvas, const JoinNode& join, const PVCWork& work, int left,
                   int top, int width, int height) {
  const int at = JoinLine(join, work, left, top, width, height);
  if (join.AcrossTable) {
    canvas.MoveTo(at, top);
    canvas.LineTo(at, top + height);
  } else {
    canvas.MoveTo(left, at);
    canvas.LineTo(left + width, at);
  }
}

} // namespace

JoinNode* CopyJoinList(const JoinNode* list) {
  JoinNode* copy = nullptr;
  for (const JoinNode* n = list; n != nullptr; n = n->next) {
    // The copied node still points into the source list, so `next` must be overwritten at once.
    // Pushing each copy at the head turns A, B, C into C, B, A; copying again restores the order.
    auto* c = new JoinNode(*n);
    c->next = copy;
    copy = c;
  }
  return copy;
}

void FreeJoinList(JoinNode*& list) {
  while (list != nullptr) {
    JoinNode* next = list->next;
    delete list;
    list = next;
  }
}

void NewTableJoin(PVCWork& work) {
  auto* join = new JoinNode;
  join->AcrossTable = 1;
  if (work.selected != nullptr) {
    join->JoinTolerance = work.selected->JoinTolerance;
    const double further = work.selected->JoinPosition + 100;
    // On a 1000 mm table a selected join at 900 gives 1000, which is still accepted; one at 950
    // would give 1050, so the new join also lies at 950.
    join->JoinPosition = further > work.tableLength ? work.selected->JoinPosition : further;
  } else {
    join->JoinPosition = 100;
    join->JoinTolerance = 10;
  }
  join->next = work.list;
  work.list = join;
  work.selected = join;
}

void DeleteSelectedJoin(PVCWork& work) {
  JoinNode* gone = work.selected;
  if (gone == nullptr) return;
  JoinNode* before = nullptr;
  for (JoinNode* n = work.list; n != nullptr && n != gone; n = n->next)
    before = n;
  // `before` stays null when the selected join is the head. Deleting the only join then leaves
  // both `list` and `selected` null.
  if (before == nullptr) {
    if (work.list != gone) return; // not in the list: nothing to unlink
    work.list = gone->next;
    work.selected = work.list;
  } else {
    before->next = gone->next;
    work.selected = before;
  }
  delete gone;
}

void SetSelectedJoinAcross(PVCWork& work, bool across) {
  JoinNode* join = work.selected;
  if (join == nullptr || (join->AcrossTable != 0) == across) return;
  join->AcrossTable = across ? 1 : 0;
  // The position is kept when it fits: on a table 1800 mm wide, 1500 stays and 2500 becomes 100.
  if (!across && join->JoinPosition > work.tableWidth) join->JoinPosition = 100;
}

void SelectNextJoin(PVCWork& work) {
  if (work.selected == nullptr) return;
  work.selected = work.selected->next != nullptr ? work.selected->next : work.list;
}

int JoinLine(const JoinNode& join, const PVCWork& work, int left, int top, int width, int height) {
  if (join.AcrossTable) {
    if (work.tableLength <= 0) return left;
    // A join at 500 mm on a 2000 mm table drawn 400 pixels wide lies 100 pixels from the left.
    return left + static_cast<int>(std::lround(width * join.JoinPosition / work.tableLength));
  }
  if (work.tableWidth <= 0) return top + height;
  // Along joins are measured up from the bottom edge, while y grows downwards: 300 mm of 1500 in a
  // height of 150 gives top + 120.
  return top + height - static_cast<int>(std::lround(height * join.JoinPosition / work.tableWidth));
}

void SelectNearestJoin(PVCWork& work, int x, int y, int width, int height) {
  long best = std::numeric_limits<long>::max();
  for (JoinNode* n = work.list; n != nullptr; n = n->next) {
    const int at = JoinLine(*n, work, 0, 0, width, height);
    // Only the distance across the line counts, x for an across join and y for an along one. An
    // empty list leaves the selection as it was.
    const long d = std::labs(static_cast<long>(n->AcrossTable ? x - at : y - at));
    if (d < best) {
      best = d;
      work.selected = n;
    }
  }
}

void DrawTableJoins(platform::Canvas& canvas, const PVCWork& work, int left, int top, int width,
                    int height) {
  canvas.SetClipRect({left, top, left + width, top + height});
  canvas.SetBrushStyle(platform::BrushStyle::Solid);
  canvas.SetBrushColor(Grey);
  canvas.FillRect({left, top, left + width, top + height});
  canvas.SetPenWidth(1);
  canvas.SetPenStyle(platform::PenStyle::Solid);
  canvas.SetPenMode(platform::PenMode::Copy);
  canvas.SetPenColor(White);
  for (const JoinNode* n = work.list; n != nullptr; n = n->next)
    DrawTableJoin(canvas, *n, work, left, top, width, height);
  // Drawn last, so the selected join stays visible where a white line shares its place.
  if (work.selected != nullptr) {
    canvas.SetPenColor(Black);
    DrawTableJoin(canvas, *work.selected, work, left, top, width, height);
  }
  canvas.ClearClip();
}
