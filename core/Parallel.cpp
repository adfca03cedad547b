#include "core/Parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Globals.h"
#include "platform/ui/Ui.h"

namespace parallel {
namespace {

std::atomic<int> chosen{0};
thread_local bool insideBody = false;
// The operations of small inputs under way on this thread: their loops run here.
thread_local int alone = 0;

// The cores this process may run on (its affinity, as taskset or a container's limits set
// it), not the machine's: a team of fifteen on one core only takes turns. Asked again by each
// loop that may share out, since the affinity can change while the program runs; the
// question is one system call.
int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) {
    // More cores than a set holds, or no answer: the machine's count.
    unsigned h = std::thread::hardware_concurrency();
    n = h == 0 ? 1 : static_cast<int>(std::min(h, 64u));
  }
  return std::min(n, 64);
}

// One loop at a time is shared out; its ranges are taken by a counter.
struct Job {
  const RangeBody* body = nullptr;
  std::size_t count = 0;
  std::size_t step = 1;
  std::atomic<std::size_t> next{0};
  std::atomic<int> running{0};
  std::exception_ptr failure;
  std::mutex failureLock;

  void Run() {
    insideBody = true;
    for (;;) {
      std::size_t begin = next.fetch_add(step, std::memory_order_relaxed);
      if (begin >= count) break;
      std::size_t end = std::min(count, begin + step);
      try {
        (*body)(begin, end);
      } catch (...) {
        std::lock_guard<std::mutex> g(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
    insideBody = false;
  }
};

// The workers wait for a loop, run ranges of it and tell the caller when they are done; they
// are joined when their crew goes, at the end of the operation that made it (or of the one
// loop, when no operation keeps a crew).
struct Crew {
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable done;
  Job* job = nullptr;
  unsigned generation = 0;
  bool stopping = false;
  std::vector<std::thread> threads;

  Crew() = default;
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  ~Crew() {
    {
      std::lock_guard<std::mutex> g(lock);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads)
      t.join();
  }

  void Grow(int wanted) {
    std::lock_guard<std::mutex> g(lock);
    while (static_cast<int>(threads.size()) < wanted) {
      try {
        threads.emplace_back([this] { Serve(); });
      } catch (...) {
        return; // fewer helpers: the caller runs what they do not
      }
    }
  }

  void Serve() {
    unsigned seen = 0;
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
      wake.wait(g, [&] { return stopping || (generation != seen && job); });
      if (stopping) return;
      seen = generation;
      Job* j = job;
      j->running.fetch_add(1);
      g.unlock();
      j->Run();
      g.lock();
      if (j->running.fetch_sub(1) == 1) done.notify_all();
    }
  }
};

// The crew of the operation under way, made by its Team; a loop holds it while it runs.
std::shared_ptr<Crew> operationCrew;
std::mutex crewLock;

// One loop uses the team at a time; another caller meanwhile runs its loop itself.
std::mutex loopLock;

} // namespace

int Workers() {
  int n = chosen.load(std::memory_order_relaxed);
  return n > 0 ? n : Cores();
}

void SetWorkers(int workers) {
  chosen.store(std::max(0, workers), std::memory_order_relaxed);
}

bool SharesOut() {
  return !insideBody && alone == 0 && Workers() > 1;
}

void For(std::size_t count, std::size_t grain, RangeBody body) {
  if (count == 0) return;
  grain = std::max<std::size_t>(grain, 1);
  // The loops of a small input or inside a body never share out: the cores are not asked.
  const bool here = count <= grain || insideBody || alone > 0;
  const int workers = here ? 1 : Workers();
  std::unique_lock<std::mutex> single(loopLock, std::defer_lock);
  if (workers <= 1 || !single.try_lock()) {
    bool outer = insideBody;
    insideBody = true;
    try {
      body(0, count);
    } catch (...) {
      insideBody = outer;
      throw;
    }
    insideBody = outer;
    return;
  }
  Job job;
  job.body = &body;
  job.count = count;
  // Several ranges per worker even out ranges of unequal cost.
  std::size_t ranges = static_cast<std::size_t>(workers) * 8;
  job.step = std::max(grain, (count + ranges - 1) / ranges);
  // The operation's crew when one is under way, else one for this loop alone.
  std::shared_ptr<Crew> crew;
  {
    std::lock_guard<std::mutex> g(crewLock);
    crew = operationCrew;
  }
  if (!crew) crew = std::make_shared<Crew>();
  Crew* t = crew.get();
  // No more helpers than there are ranges beside the caller's first: a loop of a few ranges
  // wakes (and, the first time, starts) only the workers it can keep busy.
  const std::size_t taken = (count + job.step - 1) / job.step;
  const int helpers =
      static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(workers - 1), taken - 1));
  t->Grow(helpers);
  std::size_t sleeping = 0;
  {
    std::lock_guard<std::mutex> g(t->lock);
    t->job = &job;
    ++t->generation;
    sleeping = t->threads.size();
  }
  if (static_cast<std::size_t>(helpers) >= sleeping)
    t->wake.notify_all();
  else
    for (int k = 0; k < helpers; ++k)
      t->wake.notify_one();
  job.Run();
  {
    std::unique_lock<std::mutex> g(t->lock);
    // No worker joins once the ranges are gone; wait for those still running one.
    t->job = nullptr;
    t->done.wait(g, [&] { return job.running.load() == 0; });
  }
  if (!job.failure) return;
  try {
    std::rethrow_exception(job.failure);
  } catch (const std::bad_alloc&) {
    if (!platform::IsMainThread()) throw;
    OutOfRam();
  }
}

Team::Team() {
  std::lock_guard<std::mutex> g(crewLock);
  if (operationCrew) return; // an operation inside another uses the outer one's crew
  operationCrew = std::make_shared<Crew>();
  owner_ = true;
}

Team::Team(bool shareOut) : alone_(!shareOut && chosen.load(std::memory_order_relaxed) == 0) {
  if (alone_) {
    ++alone;
    return;
  }
  std::lock_guard<std::mutex> g(crewLock);
  if (operationCrew) return;
  operationCrew = std::make_shared<Crew>();
  owner_ = true;
}

Team::~Team() {
  if (alone_) --alone;
  if (!owner_) return;
  std::shared_ptr<Crew> crew;
  {
    std::lock_guard<std::mutex> g(crewLock);
    crew.swap(operationCrew);
  }
  // The workers are joined here, or by a loop of another thread still using them.
  crew.reset();
}

} // namespace parallel
