/*
 * Turns the pen and cut lists into machine commands: it removes doubled cuts, tidies the runs,
 * picks an order and sends item by item through the Korvid calls. SendPlotterPtr is the way in;
 * board machines go through the plot queue, the others send one list at a time, and both paths
 * meet in SendPlotList. Most routines work on CurrentPlotList, which has to equal PlotPenList or
 * PlotCutList, because that comparison decides tool, speed and offset. Sent items stay in their
 * list, disabled and numbered, so that after a machine stop the resume routines can find a run by
 * its move ID and send it again. Screen segments take a separate path, a locked queue that another
 * thread can empty.
 */
#include "plotting/PlotList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory_resource>
#include <mutex>
#include <new>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/setup/Hardware.h"
#include "plotting/Korvid.h"
#include "plotting/PlotOrder.h"

PlotItem* PlotPenList = nullptr;
PlotItem* PlotCutList = nullptr;
PlotItem* CurrentPlotList = nullptr;
PlotQueueNode* PlotQueueHead = nullptr;
PlotQueueNode* PlotQueueTail = nullptr;
uint8_t CuttingNow = 0;
Point2D LastSentPoint{0, -100};
Point2D LastArcPoint;
// Carried from one item to the next: the offset of the line now being cut, worked out when the
// item before it was sent.
Point2D CutLineOffset;
double PlotLengthTotal = 0;
// The last ID given out. An item with ID 0 has not been numbered in the present pass.
int32_t MoveIDCounter = 0;
uint8_t PlotListLiteralWalks = 0;
void (*RunScrollPlotHook)(int32_t& moveID) = nullptr;

PlotItem* NewPlotItem(uint8_t kind, const Point2D& target, const Point2D& centre) {
  PlotItem* item = new (std::nothrow) PlotItem;
  if (!item) {
    SetFirstError(1);
    return nullptr;
  }
  item->kind = kind;
  item->target = target;
  item->centre = centre;
  return item;
}

namespace {
// A wrong size field only raises a message that names the calling routine; the item is deleted all
// the same.
void FreeItem(PlotItem* item, const char* routine) {
  if (item->size != PlotItemSize) PlotMessage(std::string("1 in ") + routine);
  delete item;
}
} // namespace

// Searches from the head of CurrentPlotList. Null means either that the item is the head or that
// it is not on this list, so a caller that needs to know which must compare with the head itself.
PlotItem* FindPreviousPlotPtr(PlotItem* item) {
  if (!item || item == CurrentPlotList) return nullptr;
  for (PlotItem* p = CurrentPlotList; p; p = p->next)
    if (p->next == item) return p;
  return nullptr;
}

// Moves the pen or cut head together with CurrentPlotList. If only one of them changed, the later
// comparisons between them would pick the wrong tool and speed. The owner must be found before
// CurrentPlotList is overwritten.
void AssignFirst(PlotItem* item) {
  if (CurrentPlotList == PlotPenList)
    PlotPenList = item;
  else if (CurrentPlotList == PlotCutList)
    PlotCutList = item;
  else
    PlotMessage("1 in AssignFirst Plot");
  CurrentPlotList = item;
}

// The item must be on CurrentPlotList, since only that list is searched and the item is freed in
// any case. The caller's pointer comes back null.
void RemovePlotPtr(PlotItem*& item) {
  if (!item) return;
  PlotItem* prev = FindPreviousPlotPtr(item);
  if (prev)
    prev->next = item->next;
  else if (item == CurrentPlotList)
    AssignFirst(item->next);
  FreeItem(item, "RemovePlotPtr");
  item = nullptr;
}

void KillPlotList(PlotItem*& list) {
  while (list) {
    PlotItem* next = list->next;
    FreeItem(list, "KillPlotList");
    list = next;
  }
}

void KillPlotQueue() {
  while (PlotQueueHead) {
    PlotQueueNode* next = PlotQueueHead->next;
    KillPlotList(PlotQueueHead->list);
    delete PlotQueueHead;
    PlotQueueHead = next;
  }
  // QueuePlotList appends through the tail whenever it is set, so a tail left over from the freed
  // nodes would be written to.
  PlotQueueTail = nullptr;
}

// The queue takes over the items and the caller's pointer is cleared, so the list has one owner.
// An empty list makes no node.
void QueuePlotList(PlotItem*& list, uint8_t cutFlag) {
  if (!list) return;
  auto* node = new PlotQueueNode{list, cutFlag, nullptr};
  if (PlotQueueTail)
    PlotQueueTail->next = node;
  else
    PlotQueueHead = node;
  PlotQueueTail = node;
  list = nullptr;
}

void QueuePenAndCutLists() {
  // Pen before cut: the queue is sent in this order, so the drawing is done before the knife goes
  // over the fabric.
  QueuePlotList(PlotPenList, 0);
  QueuePlotList(PlotCutList, 1);
}

void PlotLabel(const std::string& text) {
  KorvidLabel(text.substr(0, 100));
}

namespace {
std::mutex EchoLock;
std::vector<PlotEchoSegment> EchoQueue;
} // namespace

void QueuePlotEcho(const Point2D& a, const Point2D& b, uint32_t colour) {
  std::lock_guard<std::mutex> hold(EchoLock);
  EchoQueue.push_back({a, b, colour});
}

std::vector<PlotEchoSegment> TakePlotEcho() {
  std::lock_guard<std::mutex> hold(EchoLock);
  std::vector<PlotEchoSegment> out;
  // Swapping hands over the whole batch and leaves an empty queue, so the lock is held only
  // briefly and no segment is taken twice.
  out.swap(EchoQueue);
  return out;
}

// ---- The sender.

namespace {

bool BoardMachine() {
  return IsPicMachine() || IsCarrMachine();
}

bool IsDrawing(const PlotItem* p) {
  return p->kind == PlotKindLine || p->kind == PlotKindArc || p->kind == PlotKindBlock;
}

// A circle is a run by itself: it starts one and also ends the run before it, and it needs no move
// in front of it.
bool IsRunStart(const PlotItem* p) {
  return p->kind == PlotKindMove || p->kind == PlotKindCircle;
}

double KnifeSpeed() {
  return CutLineTool.get() > 1 ? StraightSpeed.get() : RotarySpeed.get();
}

bool PenListCurrent() {
  return CurrentPlotList == PlotPenList;
}

bool EchoOn() {
  return (!BoardMachine() || ScreenOnlyFlag) && JobStateWord() != 2;
}

// The screen shows where the pen draws: knife lines shifted by the pen's offset from the
// knife, every point by the edge shift.
Point2D EchoPoint(Point2D p) {
  if (!PenListCurrent() && CurrentMachine() != MachineKind::ZktCutter) {
    bool add = BoardMachine() && !NegativeXOption.get();
    p.x += add ? PenOffsetX.get() : -PenOffsetX.get();
    p.y -= PenOffsetY.get();
  }
  p.y -= EdgeShift.get();
  return p;
}

void Echo(const Point2D& from, const Point2D& to) {
  if (!EchoOn()) return;
  uint32_t colour = PenListCurrent() ? 0xFF0000 : (DebugOn() ? 0xFF00FF : 0x0000FF);
  QueuePlotEcho(EchoPoint(from), EchoPoint(to), colour);
}

// The tool that is not wanted is switched off before the other goes on, so a change never asks for
// pen and laser together. A move switches off both.
void SelectToolForItem(uint8_t kind) {
  if (kind == PlotKindMove) {
    KorvidLaserOff();
    KorvidPenUp();
  } else if (PenListCurrent()) {
    KorvidLaserOff();
    KorvidPenDown();
  } else {
    KorvidPenUp();
    KorvidLaserOn();
  }
}

// Sets the sideways shift for the next line: the unit direction turned 90 degrees anticlockwise,
// times CentreOffset. From (0,0) to (10,0) with an offset of 0.5 it gives (0,0.5). Points within
// 0.001 are passed over because they give no usable direction. If a move, arc, circle or the end
// of the list comes first, the old offset stays.
void NextCutOffset(const PlotItem* item) {
  for (const PlotItem* p = item->next; p; p = p->next) {
    if (p->kind != PlotKindLine && p->kind != PlotKindBlock) return;
    double dx = p->target.x - item->target.x, dy = p->target.y - item->target.y;
    double len = std::hypot(dx, dy);
    if (len > 0.001) {
      double r = CentreOffset.get();
      CutLineOffset = {-dy / len * r, dx / len * r};
      return;
    }
  }
}

void SendPlotPoint(PlotItem* item, double speed) {
  Point2D target = item->target;
  if (BoardMachine() && CurrentPlotList == PlotCutList) {
    if (item->kind == PlotKindMove) {
      // Cleared first, because NextCutOffset leaves the value alone when no line follows, and the
      // offset of the run before would otherwise shift this move.
      CutLineOffset = ZeroPoint;
      NextCutOffset(item);
      target = Add2D(target, CutLineOffset);
    } else {
      // The line ends with its own offset, and only then is the next one worked out. With an
      // offset of 0.5, a line to (10,0) along x ends at (10,0.5); if the next goes up to (10,10),
      // its offset is (-0.5,0) and it ends at (9.5,10).
      target = Add2D(target, CutLineOffset);
      NextCutOffset(item);
    }
  }
  // A move of less than 0.5 on both axes is dropped before the tool is touched, so the tool stays
  // down across the join. Setting LastSentPoint to (0,-100) beforehand keeps the first move of a
  // list from being dropped this way.
  if (item->kind == PlotKindMove && std::fabs(target.x - LastSentPoint.x) < 0.5 &&
      std::fabs(target.y - LastSentPoint.y) < 0.5)
    return;
  SelectToolForItem(item->kind);
  KorvidSendPoint(target, speed);
  LastSentPoint = target;
}

void SendArcItem(PlotItem* item) {
  double speed = PenListCurrent() ? PenSpeed.get() : KnifeSpeed();
  Point2D p;
  KorvidGetPenLocPt(p);
  SelectToolForItem(item->kind);
  // The arc starts wherever the pen stands, so the radius comes from that position and the item
  // before it must have been sent already.
  double radius = Distance2D(p, item->centre);
  KorvidSendArc(item->target, item->centre, item->arcDirection, radius, speed);
  if (DebugOn() && !PenListCurrent()) PlotMessage("pic ARC SHOULD NOT BE HERE");
  LastArcPoint = item->target;
  // The echo follows the arc in short chords.
  if (EchoOn()) {
    double a0 = LineAngleDeg(item->centre, p), a1 = LineAngleDeg(item->centre, item->target);
    double sweep = item->arcDirection ? a1 - a0 : a0 - a1;
    // Brings the sweep into the positive range. Anticlockwise from 90 to 30 degrees gives -60, so
    // 300, drawn as 60 chords of 5 degrees. Equal start and end angles give a full turn.
    if (sweep <= 0) sweep += 360;
    int n = std::max(4, static_cast<int>(sweep / 5));
    Point2D last = p;
    for (int k = 1; k <= n; ++k) {
      double a = a0 + (item->arcDirection ? 1 : -1) * sweep * k / n;
      // The last chord ends on the stored target itself, so rounding in the angles leaves no gap
      // before the next segment.
      Point2D q = k == n ? item->target : PointOnCircle2D(item->centre, a, radius);
      Echo(last, q);
      last = q;
    }
  }
}

void SendCircleItem(PlotItem* item) {
  // The blade's centre offset moves the cut lines of the own boards and carriage drives
  // only; a pen circle, or a circle of another firm's machine, keeps its own radius, as its
  // lines keep their places.
  bool offset = BoardMachine() && CurrentPlotList == PlotCutList;
  double r = item->target.x - (offset ? CentreOffset.get() : 0);
  // The offset can use up a small circle. Leaving here, before any tool or pen command, means
  // nothing at all is sent for it.
  if (r <= 0.001) return;
  const Point2D c = item->centre;
  SelectToolForItem(PlotKindMove);
  Point2D p;
  KorvidGetPenLocPt(p);
  if (CurrentMachine() == MachineKind::StandardHp) {
    KorvidSendPoint(c, MoveSpeed.get());
  } else {
    double d = Distance2D(p, c);
    // The lead-in goes to the point of the circle that faces the pen: with radius 10 and the pen
    // 100 from the centre, the fraction is 0.1. With the pen less than 1 from the centre, r / d
    // would become huge or divide by zero, so the leftmost point is used.
    Point2D lead = d < 1 ? Point2D{c.x - r, c.y} : Interpolate2D(c, p, r / d);
    KorvidSendPoint(lead, MoveSpeed.get());
    SelectToolForItem(item->kind);
  }
  KorvidSelectPen(PenListCurrent() ? 2 : 1);
  KorvidSendCircle(c, r, PenListCurrent() ? PenSpeed.get() : KnifeSpeed());
  if (EchoOn()) {
    Point2D last = PointOnCircle2D(c, 0, r);
    for (int k = 1; k <= 72; ++k) {
      Point2D q = PointOnCircle2D(c, k * 5.0, r);
      Echo(last, q);
      last = q;
    }
  }
}

// Sends the unbroken row of block items starting here as one block and returns its last item, so
// that the caller goes on behind it.
PlotItem* SendBlockItems(PlotItem* item) {
  KorvidBeginBlock();
  PlotItem* last = item;
  for (PlotItem* p = item; p && p->kind == PlotKindBlock; p = p->next) {
    SendLineItem(p);
    p->enabled = 0;
    // The first item already has the ID that SendPlotList gave it; only the ones after it are
    // numbered here.
    if (p->moveID == 0) {
      p->moveID = ++MoveIDCounter;
      KorvidSetStart(MoveIDCounter, p->target);
    }
    last = p;
  }
  KorvidEndBlock();
  return last;
}

// The run start at or before the item with this move ID, in one list; 0 when not found.
int32_t RunStartID(PlotItem* list, int32_t id) {
  int32_t startID = 0;
  for (PlotItem* p = list; p; p = p->next) {
    // With nearest-first sending the IDs do not rise along the list, so a run start with a higher
    // ID than the one asked for was sent later and is passed over. Starts numbered 8 and 3
    // followed by item 5 give 3.
    if (IsRunStart(p) && p->moveID != 0 && p->moveID <= id) startID = p->moveID;
    if (p->moveID == id) return startID ? startID : id;
  }
  // An ID that is not in this list comes back unchanged.
  return id;
}

PlotItem* ItemWithID(PlotItem* list, int32_t id) {
  for (PlotItem* p = list; p; p = p->next)
    if (p->moveID == id) return p;
  return nullptr;
}

// Everything sent from this ID onwards goes out again: with id 5, items 5, 6 and 7 are enabled and
// lose their numbers while 1 to 4 stay done. Items with ID 0 were not numbered yet and need no
// change. Look up any item by ID before calling this.
void ReEnableFrom(PlotItem* list, int32_t id) {
  for (PlotItem* p = list; p; p = p->next)
    if (p->moveID != 0 && p->moveID >= id) {
      p->enabled = 1;
      p->moveID = 0;
    }
}

} // namespace

void SendLineItem(PlotItem* item) {
  double k = KnifeSpeed();
  Point2D p;
  // Read before sending, because both the length total and the echo need the point where this line
  // starts. The total counts moves as well as drawn lines.
  KorvidGetPenLocPt(p);
  PlotLengthTotal += Distance2D(p, item->target);
  if (item->kind == PlotKindMove) {
    SendPlotPoint(item, MoveSpeed.get());
  } else {
    double s = PenListCurrent() ? PenSpeed.get() : k;
    double m =
        std::max({static_cast<double>(MoveSpeed.get()), static_cast<double>(PenSpeed.get()), k});
    // The tool speed is first capped at the factor times the fastest of the three speeds, but not
    // below 50, and the factor is then applied when sending. With speeds of move 1000, pen 500 and
    // knife 400, a pen line at factor 0.8 is not capped (800 is above 500) and goes out at 400.
    double f = item->speedFactor;
    if (m * f < s) {
      s = m * f;
      if (s < 50) s = 50;
    }
    SendPlotPoint(item, s * f);
  }
  Echo(p, item->target);
}

void MoveToStartPosition(double x) {
  // A temporary that is never linked into a list. It has no next item, so no cut offset is found
  // for it and it goes to the plain position.
  PlotItem temp;
  temp.kind = PlotKindMove;
  temp.target = {x, 0};
  temp.centre = temp.target;
  SendLineItem(&temp);
}

// Finds the nearest enabled run, entered at its start if its rule is not 1, or at its end if its
// rule is 1 or 2. A run won by its end is reversed in the list before it is returned, so the
// caller always goes forward from the result. Null means nothing is left to send.
PlotItem* FindClosestMoveID(const Point2D& p) {
  if (!OptimisePlotting.get()) return CurrentPlotList;
  // No bound on the distance: a run far from the pen is still the nearest one left, and
  // skipping it would leave it uncut without a word.
  double best = std::numeric_limits<double>::infinity();
  PlotItem* winner = nullptr;
  bool reversed = false;
  auto sq = [&](const Point2D& q) { return PlotDistanceSq(q, p); };
  auto reversedCandidate = [&](PlotItem* prev) {
    if (prev && prev->enabled && IsDrawing(prev) &&
        (prev->directionRule == 1 || prev->directionRule == 2)) {
      double d = sq(prev->target);
      if (d < best) {
        best = d;
        winner = prev;
        reversed = true;
      }
    }
  };
  PlotItem* prev = nullptr;
  for (PlotItem* item = CurrentPlotList; item; prev = item, item = item->next) {
    if (!IsRunStart(item)) continue;
    if (item->enabled && item->directionRule != 1) {
      double d = item->kind == PlotKindCircle ? std::fabs(sq(item->centre) - item->target.x)
                                              : sq(item->target);
      // Strictly less, so of two equally near candidates the one met first wins.
      if (d < best) {
        best = d;
        winner = item;
        reversed = false;
      }
    }
    // At a run start, prev is the last item of the run before it, the place where that run could
    // be entered backwards. The list's last run has no start after it, hence the extra call behind
    // the loop.
    reversedCandidate(prev);
  }
  reversedCandidate(prev);
  if (winner && reversed) SwapListDirection(winner);
  if (winner && !IsRunStart(winner)) PlotMessage("2 in FindClosestMoveID");
  return winner;
}

// Takes the last item of a run and collects the run back to its move. On return the pointer names
// the same item, which is now the starting move. On each of the error messages the list is left as
// it was.
void SwapListDirection(PlotItem*& item) {
  if (!item) return;
  if (item->kind == PlotKindMove) {
    PlotMessage("3 in swapList");
    return;
  }
  if (item == CurrentPlotList) {
    PlotMessage("6 in swapList");
    return;
  }
  // The run, from its starting move to this item.
  std::vector<PlotItem*> run;
  PlotItem* p = item;
  while (p && p->kind != PlotKindMove) {
    run.push_back(p);
    p = FindPreviousPlotPtr(p);
  }
  if (!p) {
    PlotMessage("11 in SwapListDirection ");
    return;
  }
  run.push_back(p);
  std::reverse(run.begin(), run.end()); // run[0] the move, run[k] the item
  SwapRunDirection(run.data(), static_cast<int>(run.size()), FindPreviousPlotPtr(run[0]));
  item = run.front();
}

void SwapRunDirection(PlotItem** run, int n, PlotItem* before) {
  // run[0] is the starting move, run[n - 1] the last drawing item. Targets stay with their
  // items; each segment's kind, centre, speed and (inverted) direction move to the item that
  // now ends it, so every arc keeps its geometry.
  PlotItem* after = run[n - 1]->next;
  uint8_t rule = run[n - 1]->directionRule;
  // Once turned round, a run that had to be reversed is in the order it wants, so it must not be
  // turned again. Rules 0 and 2 stay.
  if (rule == 1) rule = 0;
  // Must go upwards: each item is read before it is overwritten in the next step. Move A, line B,
  // anticlockwise arc C becomes move C, clockwise arc B with the same centre, line A.
  for (int i = 0; i + 1 < n; ++i) {
    PlotItem* to = run[i];
    const PlotItem* from = run[i + 1];
    to->kind = from->kind;
    to->centre = from->kind == PlotKindArc ? from->centre : to->target;
    to->arcDirection = from->kind == PlotKindArc ? (from->arcDirection ? 0 : 1) : 1;
    to->speedFactor = from->speedFactor;
  }
  PlotItem* first = run[n - 1];
  first->kind = PlotKindMove;
  first->centre = first->target;
  first->arcDirection = 1;
  for (int i = n - 1; i > 0; --i)
    run[i]->next = run[i - 1];
  run[0]->next = after;
  for (int i = 0; i < n; ++i)
    run[i]->directionRule = rule;
  // With nothing in front, the run was at the head, so the list's own pointers have to move to its
  // new first item.
  if (before)
    before->next = first;
  else
    AssignFirst(first);
  std::reverse(run, run + n);
}

// The order of the three passes matters: moves inserted by the second get their rule from the
// third. The list may end up empty, with CurrentPlotList null.
void TidyPlotList() {
  // Moves that lead nowhere.
  PlotItem* prev = nullptr;
  for (PlotItem* p = CurrentPlotList; p;) {
    PlotItem* next = p->next;
    if (p->kind == PlotKindMove && (!next || IsRunStart(next))) {
      if (prev)
        prev->next = next;
      else
        AssignFirst(next);
      FreeItem(p, "RemovePlotPtr");
    } else {
      prev = p;
    }
    p = next;
  }
  // A change of direction rule inside a run starts a new run there, so each part can be
  // drawn in the direction its own rule asks for.
  for (PlotItem* p = CurrentPlotList; p && p->next; p = p->next) {
    PlotItem* q = p->next;
    if (IsDrawing(p) && IsDrawing(q) && p->directionRule != q->directionRule) {
      // The new move lies on the point just reached, so it adds no travel when the two parts are
      // sent one after the other.
      PlotItem* move = NewPlotItem(PlotKindMove, p->target, p->target);
      if (!move) return;
      move->speedFactor = p->speedFactor;
      move->directionRule = q->directionRule;
      move->next = q;
      p->next = move;
      p = move;
    }
  }
  // Each run's move carries the rule of the run's last drawing item.
  PlotItem* start = nullptr;
  for (PlotItem* p = CurrentPlotList; p; p = p->next) {
    if (p->kind == PlotKindMove)
      start = p;
    else if (p->kind == PlotKindCircle)
      start = nullptr;
    // The nearest search reads the rule from the move when entering forwards and from the last
    // item when entering backwards, so both ends must agree. A circle clears start, so items
    // behind it cannot change an earlier run's move.
    if (start && IsDrawing(p) && (!p->next || !IsDrawing(p->next)))
      start->directionRule = p->directionRule;
  }
}

void SendPlotList(Point2D position, PlotItem* goOn) {
  CuttingNow = CurrentPlotList == PlotCutList;
  bool nearest = OptimisePlotting.get() != 0;
  // The index answers each nearest-next search without walking the whole list; the walk
  // stays for lists of a shape it does not follow.
  std::pmr::monotonic_buffer_resource arena;
  NearestRunIndex index(&arena);
  bool indexed = nearest && !PlotListLiteralWalks && index.Build(CurrentPlotList);
  auto closest = [&](const Point2D& p) {
    return indexed ? index.FindClosest(p) : FindClosestMoveID(p);
  };
  // A run whose move has gone out already is no run start the nearest search can find, so
  // its traces go first; a walk in the list's order reaches them from the head.
  PlotItem* item = !nearest ? CurrentPlotList : goOn ? goOn : closest(position);
  Point2D remembered = position;
  while (item && JobStateWord() != 2) {
    if (item->enabled) {
      // Numbered before sending, so that if the machine stops, the ID it reports can be traced
      // back to this item.
      item->moveID = ++MoveIDCounter;
      KorvidSetStart(MoveIDCounter, remembered);
      switch (item->kind) {
      case PlotKindMove:
      case PlotKindLine:
        if (IsCarrMachine() && std::fabs(item->target.x - remembered.x) <= 0.5 &&
            std::fabs(item->target.y - remembered.y) <= 0.5)
          Echo(remembered, item->target);
        else
          SendLineItem(item);
        remembered = item->target;
        break;
      case PlotKindArc:
        SendArcItem(item);
        remembered = item->target;
        break;
      case PlotKindCircle:
        SendCircleItem(item);
        break;
      case PlotKindBlock: {
        PlotItem* last = SendBlockItems(item);
        item->enabled = 0;
        // Steps to the end of the block, or the lines already sent in it would be visited again.
        item = last;
        remembered = item->target;
        break;
      }
      }
      item->enabled = 0;
    }
    PlotItem* next = item->next;
    // Inside a run the order is fixed; only at its end is the next run chosen, from the last
    // remembered point. Sent items are disabled and so cannot be chosen again, and the search ends
    // the loop by returning null.
    if (nearest && (!next || IsRunStart(next))) next = closest(remembered);
    item = next;
  }
  CuttingNow = 0;
}

namespace {

// Sends the current list from the pen's position and resumes it after each machine stop.
void SendOneList(double startX, bool cut) {
  LastSentPoint = {0, -100};
  if (cut) {
    CuttingNow = 1;
    KorvidStartCutting();
  }
  if (StartAtTableEnd.get()) MoveToStartPosition(startX);
  Point2D p;
  KorvidGetPenLocPt(p);
  // Must come before the tidying: it turns doubled lines into moves, and TidyPlotList then removes
  // those that lead nowhere.
  if (cut) EliminateDoubleCutting();
  TidyPlotList();
  KorvidSetStart(0, ZeroPoint);
  MoveIDCounter = 0;
  SendPlotList(p);
  int32_t count;
  Point2D point;
  while (KorvidFinishJob(count, point))
    if (!ResumeSinglePlot(count, point)) break;
  CuttingNow = 0;
}

// Goes to each pen item's target with the tools up, whatever its kind. The finish loop at the end
// does not resume anything; it just repeats until KorvidFinishJob returns false.
void SendMovesOnly() {
  CurrentPlotList = PlotPenList;
  for (PlotItem* p = PlotPenList; p; p = p->next) {
    p->kind = PlotKindMove;
    SelectToolForItem(PlotKindMove);
    KorvidSendPoint(p->target, MoveSpeed.get());
  }
  KillPlotList(PlotPenList);
  CurrentPlotList = nullptr;
  Point2D p;
  KorvidGetPenLocPt(p);
  int32_t count;
  Point2D point;
  while (KorvidFinishJob(count, point)) {
  }
}

} // namespace

void SendPlotterPtr(uint8_t movesOnly, uint8_t reHomeCheck, double startX) {
  if (BoardMachine()) {
    CuttingNow = 0;
    if (movesOnly) {
      SendMovesOnly();
      return;
    }
    // With this pair of settings the pen queue is sent and finished before KorvidStartCutting is
    // called. Otherwise both lists go out as one queue and one job.
    if (!PlotIndividually.get() && WarnBeforeCutting.get()) {
      if (PlotPenList) {
        QueuePlotList(PlotPenList, 0);
        SendPlotQueue(startX);
      }
      if (PlotCutList) {
        CuttingNow = 1;
        KorvidStartCutting();
        QueuePlotList(PlotCutList, 1);
        SendPlotQueue(startX);
        CuttingNow = 0;
      }
    } else {
      QueuePenAndCutLists();
      SendPlotQueue(startX);
    }
    PlotPenList = PlotCutList = CurrentPlotList = nullptr;
  } else {
    LastSentPoint = {0, -100};
    if (movesOnly) {
      SendMovesOnly();
    } else {
      if (PlotPenList) {
        CurrentPlotList = PlotPenList;
        SendOneList(startX, false);
        KillPlotList(PlotPenList);
      }
      if (PlotCutList) {
        CurrentPlotList = PlotCutList;
        SendOneList(startX, true);
        KillPlotList(PlotCutList);
      }
      CurrentPlotList = nullptr;
    }
  }
  if (PlotPenList || PlotCutList || CurrentPlotList) PlotMessage("1 in SendPlotterPtr");
  if (reHomeCheck && !movesOnly) KorvidReHomeCheck();
}

void SendPlotQueue(double startX) {
  if (!PlotQueueHead) return;
  LastSentPoint = {0, -100};
  if (StartAtTableEnd.get()) MoveToStartPosition(startX);
  Point2D p;
  KorvidGetPenLocPt(p);
  KorvidSetStart(0, ZeroPoint);
  // Reset once for the whole queue and not for each list, so an ID names one item across all nodes
  // when a stop is reported.
  MoveIDCounter = 0;
  for (PlotQueueNode* node = PlotQueueHead; node && JobStateWord() != 2; node = node->next) {
    CurrentPlotList = node->list;
    if (node->cutFlag)
      PlotCutList = node->list;
    else
      PlotPenList = node->list;
    // Forgets the last point between lists, so the first move of the cut list goes out, and lifts
    // the pen, even if it starts where the pen finished.
    LastSentPoint = {0, -100};
    if (node->cutFlag) EliminateDoubleCutting();
    TidyPlotList();
    SendPlotList(p);
    KorvidGetPenLocPt(p);
    // Tidying and reversing runs can change the head, so the node must take the current one; the
    // old head may have been freed or may now lie inside the list.
    node->list = CurrentPlotList;
    (node->cutFlag ? PlotCutList : PlotPenList) = nullptr;
  }
  CurrentPlotList = nullptr;
  int32_t count;
  Point2D point;
  while (KorvidFinishJob(count, point))
    if (!ResumeQueuedPlot(count, point)) break;
  // The lists are kept until here because a resume has to find and enable their items again.
  KillPlotQueue();
}

bool ResumeQueuedPlot(int32_t count, const Point2D& point) {
  (void)point;
  // The machine has homed since the last point: the move back to the run's start must go
  // out even when it ends where the last point sent before the stop did.
  LastSentPoint = {0, -100};
  SetJobStateWord(0);
  auto runStart = [](int32_t id) {
    for (PlotQueueNode* n = PlotQueueHead; n; n = n->next)
      if (ItemWithID(n->list, id)) return RunStartID(n->list, id);
    return id;
  };
  int32_t id = runStart(count);
  // The hook may change the ID. A negative one ends the job; another may lie in the middle of a
  // run, so it is taken back to the run's start again below.
  RunScrollPlotThread(id);
  if (id < 0) {
    SetJobStateWord(2);
    return false;
  }
  id = runStart(id);
  KorvidHome();
  PlotQueueNode* from = nullptr;
  PlotItem* chosen = nullptr;
  for (PlotQueueNode* n = PlotQueueHead; n; n = n->next) {
    // The item is looked up before ReEnableFrom clears the IDs, otherwise it could not be found.
    if (!chosen && (chosen = ItemWithID(n->list, id))) from = n;
    ReEnableFrom(n->list, id);
  }
  // Numbers from id upwards have just been cleared, so counting can go on from here without giving
  // one twice: with id 12 the move goes out again as 12 and the next item gets 13.
  MoveIDCounter = id;
  PlotItem* goOn = nullptr;
  if (chosen && chosen->kind == PlotKindMove) {
    CurrentPlotList = from->list;
    SendLineItem(chosen);
    chosen->enabled = 0;
    chosen->moveID = id;
    goOn = chosen->next;
  }
  KorvidSetStart(id, ZeroPoint);
  Point2D p;
  KorvidGetPenLocPt(p);
  for (PlotQueueNode* n = from ? from : PlotQueueHead; n && JobStateWord() != 2; n = n->next) {
    CurrentPlotList = n->list;
    if (n->cutFlag)
      PlotCutList = n->list;
    else
      PlotPenList = n->list;
    // Only the node where the job resumes has a half-sent run to go on with; later lists start
    // with a normal choice.
    SendPlotList(p, n == from ? goOn : nullptr);
    KorvidGetPenLocPt(p);
    n->list = CurrentPlotList;
    (n->cutFlag ? PlotCutList : PlotPenList) = nullptr;
  }
  CurrentPlotList = nullptr;
  return true;
}

bool ResumeSinglePlot(int32_t count, const Point2D& point) {
  (void)point;
  LastSentPoint = {0, -100};
  SetJobStateWord(0);
  int32_t id = RunStartID(CurrentPlotList, count);
  KorvidHome();
  // Found before the next line sets its ID to 0.
  PlotItem* chosen = ItemWithID(CurrentPlotList, id);
  ReEnableFrom(CurrentPlotList, id);
  // The counter goes on from the highest ID given so far: a second stop then names items
  // of this pass only, never one already cut under the same number.
  PlotItem* goOn = nullptr;
  if (chosen && chosen->kind == PlotKindMove) {
    chosen->moveID = ++MoveIDCounter;
    KorvidSetStart(MoveIDCounter, ZeroPoint);
    SendLineItem(chosen);
    chosen->enabled = 0;
    goOn = chosen->next;
  }
  KorvidSetStart(MoveIDCounter, ZeroPoint);
  Point2D p;
  KorvidGetPenLocPt(p);
  SendPlotList(p, goOn);
  return true;
}

void RunScrollPlotThread(int32_t& moveID) {
  if (RunScrollPlotHook)
    RunScrollPlotHook(moveID);
  else
    moveID = -1;
}

void EliminateDoubleCutting() {
  if (!EliminateDoubleCut.get()) return;
  if (PlotListLiteralWalks)
    EliminateDoubleCuttingLiteral(CurrentPlotList);
  else
    EliminateDoubleCuttingIndexed(CurrentPlotList);
}

// Compares each cut parallel to an axis with every later one. A later cut covered by the first is
// dropped, a first cut covered by a later one is dropped itself, and a partial overlap is split.
void EliminateDoubleCuttingLiteral(PlotItem* list) {
  const double eps = 1e-9;
  Point2D last{0, -100};
  for (PlotItem* s = list; s; s = s->next) {
    if (s->kind != PlotKindLine) {
      if (s->kind == PlotKindMove) last = s->target;
      continue;
    }
    Point2D a = last, b = s->target;
    last = s->target;
    int axis; // 0: runs along x (horizontal), 1: along y
    // Exactly one coordinate may change by 0.01 or more; slanted lines and lines of no length are
    // passed over.
    if (std::fabs(b.x - a.x) < 0.01 && std::fabs(b.y - a.y) >= 0.01)
      axis = 1;
    else if (std::fabs(b.y - a.y) < 0.01 && std::fabs(b.x - a.x) >= 0.01)
      axis = 0;
    else
      continue;
    auto along = [axis](const Point2D& p) { return axis ? p.y : p.x; };
    auto across = [axis](const Point2D& p) { return axis ? p.x : p.y; };
    double lo = std::min(along(a), along(b)), hi = std::max(along(a), along(b));
    double line = across(a);
    for (PlotItem* t = s->next; t && t->next; t = t->next) {
      PlotItem* n = t->next;
      // A line is stored only by its end, so t gives the start and n the end of the later cut.
      // That is why t must be a move or a line.
      if ((t->kind != PlotKindMove && t->kind != PlotKindLine) || n->kind != PlotKindLine) continue;
      if (std::fabs(across(t->target) - line) > 0.1) continue;
      if (std::fabs(across(n->target) - across(t->target)) >= 0.01) continue;
      double ta = along(t->target), tb = along(n->target);
      if (std::fabs(tb - ta) <= 1) continue;
      double tlo = std::min(ta, tb), thi = std::max(ta, tb);
      // The small tolerance lets ends that differ only by rounding count as covered. Two equal
      // cuts fit both tests; this one comes first, so the later cut is dropped.
      if (tlo >= lo - eps && thi <= hi + eps) {
        // The item keeps its target as a move, so the line after it still starts at the right
        // place.
        n->kind = PlotKindMove;
      } else if (tlo <= lo + eps && thi >= hi - eps) {
        s->kind = PlotKindMove;
        break;
      } else if (tlo < hi && thi > lo) {
        // Picks the end of S that lies inside T. S from 0 to 10 and T from 5 to 15 split at 10,
        // with T's start over S; drawn from 15 to 5, T splits at the same point but its start is
        // clear of S.
        double e = (lo > tlo && lo < thi) ? lo : hi;
        Point2D at = t->target;
        if (axis)
          at.y = e;
        else
          at.x = e;
        // The part of T from its start to `at` lies over S when its start does.
        bool startOver = ta >= lo && ta <= hi;
        SplitPlotLine(t, at, startOver);
        t = t->next;
      }
    }
  }
}
