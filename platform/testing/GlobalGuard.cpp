#include "platform/testing/GlobalGuard.h"

#include <vector>

namespace uitest {

namespace {

struct Guarded {
  const char* name;
  SnapshotRoutine snapshot;
};

// Reached through a function so that registrations from static initialisers of other
// files find it built, whatever order the linker put the files in.
std::vector<Guarded>& Registry() {
  static std::vector<Guarded> records;
  return records;
}

std::vector<RestoreRoutine>& Pending() {
  static std::vector<RestoreRoutine> restores;
  return restores;
}

} // namespace

bool GuardGlobalRecord(const char* name, SnapshotRoutine snapshot) {
  Registry().push_back({name, std::move(snapshot)});
  return true;
}

void SnapshotGlobalRecords() {
  // A test that never ended (a crash caught by the runner) must not stack a second set.
  Pending().clear();
  for (Guarded& g : Registry())
    Pending().push_back(g.snapshot());
}

void RestoreGlobalRecords() {
  std::vector<RestoreRoutine> restores;
  restores.swap(Pending());
  for (auto it = restores.rbegin(); it != restores.rend(); ++it)
    if (*it) (*it)();
}

std::vector<const char*> GuardedRecordNames() {
  std::vector<const char*> names;
  for (const Guarded& g : Registry())
    names.push_back(g.name);
  return names;
}

} // namespace uitest
