#include "plotting/PlotList.h"

#include <mutex>
#include <new>

#include "core/Globals.h"
#include "plotting/Korvid.h"

PlotItem* PlotPenList = nullptr;
PlotItem* PlotCutList = nullptr;
PlotItem* CurrentPlotList = nullptr;
PlotQueueNode* PlotQueueHead = nullptr;
PlotQueueNode* PlotQueueTail = nullptr;
uint8_t CuttingNow = 0;
Point2D LastSentPoint{0, -100};
Point2D LastArcPoint;
Point2D CutLineOffset;
double PlotLengthTotal = 0;
int32_t MoveIDCounter = 0;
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
void FreeItem(PlotItem* item, const char* routine) {
  if (item->size != PlotItemSize) PlotMessage(std::string("1 in ") + routine);
  delete item;
}
} // namespace

PlotItem* FindPreviousPlotPtr(PlotItem* item) {
  if (!item || item == CurrentPlotList) return nullptr;
  for (PlotItem* p = CurrentPlotList; p; p = p->next)
    if (p->next == item) return p;
  return nullptr;
}

void AssignFirst(PlotItem* item) {
  if (CurrentPlotList == PlotPenList) PlotPenList = item;
  else if (CurrentPlotList == PlotCutList) PlotCutList = item;
  else PlotMessage("1 in AssignFirst Plot");
  CurrentPlotList = item;
}

void RemovePlotPtr(PlotItem*& item) {
  if (!item) return;
  PlotItem* prev = FindPreviousPlotPtr(item);
  if (prev) prev->next = item->next;
  else if (item == CurrentPlotList) AssignFirst(item->next);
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
  PlotQueueTail = nullptr;
}

void QueuePlotList(PlotItem*& list, uint8_t cutFlag) {
  if (!list) return;
  auto* node = new PlotQueueNode{list, cutFlag, nullptr};
  if (PlotQueueTail) PlotQueueTail->next = node;
  else PlotQueueHead = node;
  PlotQueueTail = node;
  list = nullptr;
}

void QueuePenAndCutLists() {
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
  out.swap(EchoQueue);
  return out;
}
