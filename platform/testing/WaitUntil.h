#pragma once
// The one way a test or a board simulator waits for something to happen: until `condition`
// holds, serving the main thread's calls meanwhile when it runs on it (through
// platform::WaitServingMainThread). `guardHundredths`, on the clock's own source (which a
// virtual clock does not stop), only keeps a broken run from hanging; it is never what a test
// measures. False when the guard ran out first.
#include <cstdint>
#include <functional>

namespace uitest {

bool WaitUntil(const std::function<bool()>& condition, int64_t guardHundredths = 6000);

} // namespace uitest
