#pragma once
// Program-wide records that every test finds as the test before it found them. A record is
// registered once (from a static initialiser of the test-support library, which knows the
// records; this layer does not): its snapshot routine runs before each test and hands back
// the routine that puts the record back after it, so a test stopped by a failed assertion
// half-way through its changes leaves nothing behind for the next one.
#include <functional>
#include <vector>

namespace uitest {

using RestoreRoutine = std::function<void()>;
using SnapshotRoutine = std::function<RestoreRoutine()>;

// Returns true, so that a registration can initialise a namespace-scope constant.
bool GuardGlobalRecord(const char* name, SnapshotRoutine snapshot);

// The test main calls these around every test: snapshots in the order of registration,
// restores in the opposite order.
void SnapshotGlobalRecords();
void RestoreGlobalRecords();

// The names of the records guarded, in the order of registration.
std::vector<const char*> GuardedRecordNames();

} // namespace uitest
