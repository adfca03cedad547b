#include "core/Parallel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace parallel {
namespace {

std::atomic<int> chosen{0};
thread_local bool insideBody = false;
// The messages of the range the thread is running, in a loop shared out.
thread_local std::vector<std::function<void()>>* deferred = nullptr;

int Cores() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min(n, 64u));
}

// One loop at a time is shared out; its ranges are taken by a counter.
struct Job {
  const std::function<void(std::size_t, std::size_t)>* body = nullptr;
  std::size_t count = 0;
  std::size_t step = 1;
  std::atomic<std::size_t> next{0};
  std::atomic<int> running{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  // Each range's deferred messages, by its first index.
  std::vector<std::pair<std::size_t, std::vector<std::function<void()>>>> messages;

  void Run() {
    insideBody = true;
    for (;;) {
      std::size_t begin = next.fetch_add(step, std::memory_order_relaxed);
      if (begin >= count) break;
      std::size_t end = std::min(count, begin + step);
      std::vector<std::function<void()>> kept;
      deferred = &kept;
      try {
        (*body)(begin, end);
      } catch (...) {
        std::lock_guard<std::mutex> g(failureLock);
        if (!failure) failure = std::current_exception();
      }
      deferred = nullptr;
      if (!kept.empty()) {
        std::lock_guard<std::mutex> g(failureLock);
        messages.emplace_back(begin, std::move(kept));
      }
    }
    insideBody = false;
  }
};

// The workers wait for a loop, run ranges of it and tell the caller when they are done. A
// forked child has none of its parent's threads: it starts a team of its own (the parent's
// is left as it is, since its locks may have been held at the fork).
struct Team {
  pid_t owner = getpid();
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable done;
  Job* job = nullptr;
  unsigned generation = 0;
  int idle = 0;
  int started = 0;

  void Grow(int wanted) {
    while (started < wanted) {
      try {
        std::thread([this] { Serve(); }).detach();
      } catch (...) {
        return;
      }
      ++started;
    }
  }

  void Serve() {
    unsigned seen = 0;
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
      wake.wait(g, [&] { return generation != seen && job; });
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

Team* team = nullptr;
std::mutex teamLock;

Team* TeamOf(int helpers) {
  std::lock_guard<std::mutex> g(teamLock);
  if (!team || team->owner != getpid()) team = new Team;
  {
    std::lock_guard<std::mutex> t(team->lock);
    team->Grow(helpers);
  }
  return team;
}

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

void For(std::size_t count, std::size_t grain,
         const std::function<void(std::size_t, std::size_t)>& body) {
  if (count == 0) return;
  grain = std::max<std::size_t>(grain, 1);
  int workers = Workers();
  std::unique_lock<std::mutex> single(loopLock, std::defer_lock);
  if (workers <= 1 || count <= grain || insideBody || !single.try_lock()) {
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
  Team* t = TeamOf(workers - 1);
  {
    std::lock_guard<std::mutex> g(t->lock);
    t->job = &job;
    ++t->generation;
  }
  t->wake.notify_all();
  job.Run();
  {
    std::unique_lock<std::mutex> g(t->lock);
    // No worker joins once the ranges are gone; wait for those still running one.
    t->job = nullptr;
    t->done.wait(g, [&] { return job.running.load() == 0; });
  }
  std::sort(job.messages.begin(), job.messages.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& range : job.messages)
    for (auto& show : range.second)
      show();
  if (job.failure) std::rethrow_exception(job.failure);
}

bool Defer(std::function<void()> show) {
  if (!deferred) return false;
  deferred->push_back(std::move(show));
  return true;
}

} // namespace parallel
