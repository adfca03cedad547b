#pragma once
// Out of memory in an import, one way for every importer (core/Errors.h): a failed
// allocation anywhere in it, on any thread (std::bad_alloc, or OutOfRam), ends the import.
// The panels it added to NestList and the curves left in the text readers' work list are
// given back, each reader gives back what it held itself, "Sorry - Out of RAM Memory" is
// shown once, and the import returns false.
#include <atomic>
#include <cstdint>
#include <functional>

// Runs `import` that way; its own result otherwise. Imports run inside one another (the
// dispatch and a reader's entry) report the failure once, at the innermost.
bool RunImport(const std::function<bool()>& import);

// A test's stand-in for running out of memory: the `record`th curve or panel record made by
// an import from now on fails as an allocation does (std::bad_alloc), once; 0 switches it
// off.
void FailImportRecordAt(int64_t record);

// Each reader calls CountImportRecord for every curve (or chain of curves) it files and every
// panel it makes; it costs a load while no failure is asked for.
namespace importmemory {
extern std::atomic<bool> failureAsked;
void CountRecord();
} // namespace importmemory

inline void CountImportRecord() {
  if (importmemory::failureAsked.load(std::memory_order_relaxed)) importmemory::CountRecord();
}
