#include "panels/import/ImportMemory.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/Globals.h"
#include "core/Panel2D.h"
#include "panels/NestList.h"
#include "panels/import/ImportRuns.h"

namespace importmemory {

std::atomic<bool> failureAsked{false};

namespace {
std::atomic<int64_t> recordsLeft{0};
} // namespace

void CountRecord() {
  if (recordsLeft.fetch_sub(1, std::memory_order_relaxed) != 1) return;
  failureAsked.store(false, std::memory_order_relaxed);
  throw std::bad_alloc();
}

} // namespace importmemory

void FailImportRecordAt(int64_t record) {
  importmemory::recordsLeft.store(record, std::memory_order_relaxed);
  importmemory::failureAsked.store(record > 0, std::memory_order_relaxed);
}

namespace {

// The nest as it was before the import: the panels it held, in order (and sorted, made
// before the import so that nothing is allocated here). A separation given up half-way has
// linked its new panels after them again.
void GiveBackNewPanels(const std::vector<Panel2D*>& had, const std::vector<Panel2D*>& sorted) {
  for (Panel2D* p = NestList; p;) {
    Panel2D* next = p->next;
    if (!std::binary_search(sorted.begin(), sorted.end(), p)) {
      p->next = nullptr;
      KillPanelPtr(p);
    }
    p = next;
  }
  for (size_t i = 0; i < had.size(); ++i)
    had[i]->next = i + 1 < had.size() ? had[i + 1] : nullptr;
  ExchangeNestList(had.empty() ? nullptr : had.front());
}

} // namespace

bool RunImport(const std::function<bool()>& import) {
  std::vector<Panel2D*> had;
  for (Panel2D* p = NestList; p; p = p->next)
    had.push_back(p);
  std::vector<Panel2D*> sorted(had);
  std::sort(sorted.begin(), sorted.end());
  try {
    OutOfRamRecoverable recoverable;
    return import();
  } catch (const std::bad_alloc&) {
  }
  GiveBackNewPanels(had, sorted);
  Curve* gathered = TakeImportCurves();
  KillCurveList(gathered);
  GiveBackFreedMemory();
  ReportOutOfRam();
  return false;
}
