/*
 * Finds, steps through and draws the runs held in the plot queue, a run being a move or circle
 * item and the items after it up to the next such start. ScrollPlotSync fills a RedoState and has
 * the dialog shown on the main thread; the dialog calls back here for the strip list, the steps
 * and the highlighting. These walk the lists from PlotQueueHead, so the queue has to stay
 * unchanged while the dialog is up.
 */
#include "plotting/RedoPlot.h"

#include <algorithm>

#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/View.h"
#include "machine/setup/Hardware.h"
#include "panels/NestDraw.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Ui.h"
#include "plotting/NestWindowLink.h"
#include "plotting/PlotFrame.h"
#include "plotting/PlotList.h"

namespace {

const PlotItem* ItemWithID(int32_t id) {
  for (const PlotQueueNode* n = PlotQueueHead; n; n = n->next)
    for (const PlotItem* p = n->list; p; p = p->next)
      if (p->moveID == id) return p;
  return nullptr;
}

bool StartsRun(int32_t id) {
  const PlotItem* p = ItemWithID(id);
  return p && (p->kind == PlotKindMove || p->kind == PlotKindCircle);
}

// Colours as the canvas takes them (red in the low byte).
constexpr uint32_t CutColour = 0x0000FF;
constexpr uint32_t PenColour = 0xFF0000;
constexpr uint32_t CurrentRunColour = 0x00FFFF;

bool IsRunStartItem(const PlotItem* p) {
  return p->kind == PlotKindMove || p->kind == PlotKindCircle;
}

// Where a sent point lies on the nest: the frame's start added back, knife lines moved by
// the pen's offset from the knife and every point by the edge shift, as the sender's echo
// shows them.
Point2D NestPoint(Point2D p, bool cut) {
  if (cut && CurrentMachine() != MachineKind::ZktCutter) {
    // With a PenOffsetX of 20, a knife point at 100 lands on 120 when add is true, else on 80.
    bool add = (IsPicMachine() || IsCarrMachine()) && !NegativeXOption.get();
    p.x += add ? PenOffsetX.get() : -PenOffsetX.get();
    p.y -= PenOffsetY.get();
  }
  p.x += PlotFrameWindow.xMin;
  p.y -= EdgeShift.get();
  return p;
}

} // namespace

std::vector<RedoEntry> BuildRedoDisplayList(int32_t highest) {
  std::vector<RedoEntry> list;
  for (const PlotQueueNode* n = PlotQueueHead; n; n = n->next) {
    uint32_t colour = n->cutFlag ? CutColour : PenColour;
    int32_t run = -1;
    for (const PlotItem* p = n->list; p; p = p->next) {
      // A start beyond highest sets run to -1, which skips its items too until a start in range
      // comes.
      if (IsRunStartItem(p)) run = p->moveID <= highest ? p->moveID : -1;
      if (run < 0) continue;
      bool down = p->kind == PlotKindLine || p->kind == PlotKindBlock;
      if (!down && !IsRunStartItem(p)) continue;
      if (static_cast<int>(list.size()) == RedoDisplayListSize) return list;
      list.push_back({p->target, down, run, colour});
    }
  }
  return list;
}

// For example, width 400, scale 0.1 and origin 0 put a run from 5000 to 5400 at 500 to 540, past
// 390; the new origin 200 - 520 = -320 brings it to 180 to 220. A run with no entries leaves the
// origin alone.
double RedoStripOrigin(const std::vector<RedoEntry>& list, int32_t run, double origin, double scale,
                       int width) {
  double lo = 1e300, hi = -1e300;
  for (const RedoEntry& e : list)
    if (e.moveID == run) {
      lo = std::min(lo, e.point.x);
      hi = std::max(hi, e.point.x);
    }
  if (lo > hi) return origin;
  if (origin + scale * lo < 10 || origin + scale * hi > width - 10)
    return width / 2.0 - scale * (lo + hi) / 2;
  return origin;
}

void HighlightRun(int32_t id, bool current) {
  if (!NestView.canvas) return;
  platform::Canvas& canvas = *NestView.canvas;
  uint32_t kept = canvas.PenColor();
  for (const PlotQueueNode* n = PlotQueueHead; n; n = n->next) {
    bool inRun = false;
    Point2D at;
    for (const PlotItem* p = n->list; p; p = p->next) {
      if (IsRunStartItem(p)) inRun = p->moveID == id;
      if (inRun && p->kind != PlotKindMove && p->kind != PlotKindCircle) {
        IntPoint a, b;
        WorldToScreen(&NestView, NestPoint(at, n->cutFlag), a);
        WorldToScreen(&NestView, NestPoint(p->target, n->cutFlag), b);
        canvas.SetPenColor(current ? CurrentRunColour : n->cutFlag ? CutColour : PenColour);
        canvas.MoveTo(a.x, a.y);
        canvas.LineTo(b.x, b.y);
      }
      // Followed for every item, in the run or not, so the run's first line begins at its start
      // item's target.
      at = p->target;
    }
  }
  canvas.SetPenColor(kept);
  PlotNestCanvasChanged();
}

fabric::WordField KnifeSpeedField() {
  // The sender cuts with the straight blade's speed only when that blade is the job's tool;
  // with the pen or the rotary blade it takes the rotary speed.
  return CutLineTool.get() > 1 ? StraightSpeed : RotarySpeed;
}

// The search includes id itself and gives id back when no start is found. With starts at 5 and 9,
// ID 7 yields 5 going back and 9 going forward.
int32_t RunStartID(int32_t id, bool back) {
  int32_t lowest = 0;
  int32_t highest = MoveIDCounter;
  for (int32_t i = id; back ? i >= lowest : i <= highest; i += back ? -1 : 1)
    if (StartsRun(i)) return i;
  return id;
}

bool CanStepBack(const RedoState& s) {
  return s.current > 2;
}
bool CanStepForward(const RedoState& s) {
  return s.current < s.highest;
}

void StepBack(RedoState& s) {
  if (!CanStepBack(s)) return;
  // Starting one lower keeps a current ID that is itself a start from being found again.
  s.current = RunStartID(s.current - 1, true);
}

void StepForward(RedoState& s) {
  if (!CanStepForward(s)) return;
  int32_t next = RunStartID(s.current + 1, false);
  // Capped at the stop: with highest 12 and the next start at 15, current becomes 12, which may
  // lie inside a run.
  s.current = next > s.highest ? s.highest : next;
}

void ScrollPlotSync(int32_t& moveID) {
  RedoState s;
  s.current = moveID;
  s.highest = moveID;
  s.penSpeed = PenSpeed.get();
  s.knifeSpeed = KnifeSpeedField().get();
  bool go = false;
  platform::RunInMainThread([&] { go = ShowScrollPlot(s); });
  // Speeds are stored only on Continue; any other ending drops the edits and reports -1.
  if (go) {
    PenSpeed.set(s.penSpeed);
    KnifeSpeedField().set(s.knifeSpeed);
    moveID = s.current;
  } else {
    moveID = -1;
  }
}

void InstallRedoPlotDialog() {
  RunScrollPlotHook = ScrollPlotSync;
}
