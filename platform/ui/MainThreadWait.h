#pragma once
// The one way to wait for a worker: a main thread that waits keeps running the calls the
// worker makes into it (platform/ui/Ui.h), so that a worker that asks for a message box can
// always finish.
#include <atomic>
#include <functional>
#include <thread>

namespace platform {

// Waits until `done` holds, and on the main thread runs the calls workers make into it
// meanwhile. `done` is asked again after each call and at least once per tick of the clock
// (a hundredth of a second).
void WaitServingMainThread(const std::function<bool()>& done);
// Joins `worker` once it has set `finished`, serving the main thread until then.
void JoinServingMainThread(std::thread& worker, const std::atomic<bool>& finished);

} // namespace platform
