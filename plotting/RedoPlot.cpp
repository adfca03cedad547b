#include "plotting/RedoPlot.h"

#include "core/PrefData.h"
#include "platform/ui/Ui.h"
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

} // namespace

fabric::WordField KnifeSpeedField() {
  // The sender cuts with the straight blade's speed only when that blade is the job's tool;
  // with the pen or the rotary blade it takes the rotary speed.
  return Pref15678.get() > 1 ? StraightSpeed : RotarySpeed;
}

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
  s.current = RunStartID(s.current - 1, true);
}

void StepForward(RedoState& s) {
  if (!CanStepForward(s)) return;
  int32_t next = RunStartID(s.current + 1, false);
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
