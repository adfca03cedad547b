#pragma once
// The calling thread (and the workers it starts) held to the first `count` of the cores the
// process may run on, for as long as the guard lives; the old set comes back after. Fewer
// cores than asked when the process may run on fewer: `count()` says how many.
#include <sched.h>

namespace coretest {

class OnCores {
public:
  explicit OnCores(int wanted) {
    CPU_ZERO(&old_);
    saved_ = sched_getaffinity(0, sizeof old_, &old_) == 0;
    if (!saved_) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_SETSIZE && count_ < wanted; ++cpu)
      if (CPU_ISSET(cpu, &old_)) {
        CPU_SET(cpu, &set);
        ++count_;
      }
    if (sched_setaffinity(0, sizeof set, &set) != 0) count_ = 0;
  }
  ~OnCores() {
    if (saved_) sched_setaffinity(0, sizeof old_, &old_);
  }
  OnCores(const OnCores&) = delete;
  OnCores& operator=(const OnCores&) = delete;
  // The cores now allowed; 0 when the set could not be changed.
  int count() const { return count_; }

private:
  cpu_set_t old_;
  bool saved_ = false;
  int count_ = 0;
};

} // namespace coretest
