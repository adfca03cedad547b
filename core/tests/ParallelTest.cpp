#include "core/Parallel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/Globals.h"
#include "core/tests/OnCores.h"

namespace {

size_t Threads();

struct WorkersGuard {
  ~WorkersGuard() { parallel::SetWorkers(0); }
};

TEST(ParallelFor, EveryIndexRunsOnceWhateverTheSplit) {
  WorkersGuard guard;
  struct Case {
    int workers;
    size_t count, grain;
  };
  for (Case k : {Case{1, 1000, 1}, Case{4, 1, 1}, Case{4, 7, 3}, Case{8, 100000, 1},
                 Case{8, 100000, 50000}, Case{3, 12345, 17}}) {
    parallel::SetWorkers(k.workers);
    std::vector<std::atomic<int>> hits(k.count);
    std::atomic<bool> tooSmall{false};
    parallel::For(k.count, k.grain, [&](size_t b, size_t e) {
      if (e - b < k.grain && e != k.count) tooSmall = true;
      for (size_t i = b; i < e; ++i)
        hits[i].fetch_add(1);
    });
    for (size_t i = 0; i < k.count; ++i)
      ASSERT_EQ(hits[i].load(), 1) << "workers " << k.workers << " index " << i;
    EXPECT_FALSE(tooSmall) << "workers " << k.workers;
  }
}

// A body is the caller's own callable, called through a reference to it, not a copy: what
// it keeps is the caller's once the loop is over, on one thread and on several.
TEST(ParallelFor, TheBodyIsTheCallersOwnNotACopy) {
  WorkersGuard guard;
  struct Counting {
    std::atomic<size_t> calls{0}, covered{0};
    void operator()(size_t b, size_t e) {
      calls.fetch_add(1);
      covered.fetch_add(e - b);
    }
  };
  for (int workers : {1, 4}) {
    parallel::SetWorkers(workers);
    Counting body;
    parallel::For(1000, 10, body);
    EXPECT_GE(body.calls.load(), 1u) << workers;
    EXPECT_EQ(body.covered.load(), 1000u) << workers;
    Counting pieces;
    parallel::ForPieces(1000, 100, [&](size_t, size_t b, size_t e) { pieces(b, e); });
    EXPECT_EQ(pieces.calls.load(), 10u) << workers;
    EXPECT_EQ(pieces.covered.load(), 1000u) << workers;
  }
}

TEST(ParallelFor, NestedLoopsAndFailures) {
  WorkersGuard guard;
  parallel::SetWorkers(4);
  std::atomic<long> sum{0};
  parallel::For(64, 1, [&](size_t b, size_t e) {
    for (size_t i = b; i < e; ++i)
      parallel::For(100, 1, [&](size_t b2, size_t e2) {
        for (size_t j = b2; j < e2; ++j)
          sum += static_cast<long>(i * 100 + j);
      });
  });
  EXPECT_EQ(sum.load(), 6399L * 6400 / 2);

  std::atomic<int> ran{0};
  EXPECT_THROW(parallel::For(1000, 1,
                             [&](size_t b, size_t e) {
                               ran += static_cast<int>(e - b);
                               if (b <= 500 && 500 < e) throw std::runtime_error("range");
                             }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 1000);
  // The team still works after a failure.
  std::atomic<int> again{0};
  parallel::For(1000, 1, [&](size_t b, size_t e) { again += static_cast<int>(e - b); });
  EXPECT_EQ(again.load(), 1000);
}

// An operation on a small input runs its loops on the calling thread and starts no worker.
TEST(ParallelFor, ASmallInputStaysOnTheCallingThread) {
  WorkersGuard guard;
  parallel::SetWorkers(0);
  size_t before = Threads();
  parallel::Team small(false);
  std::atomic<int> elsewhere{0};
  std::thread::id self = std::this_thread::get_id();
  parallel::For(100000, 1, [&](size_t, size_t) {
    if (std::this_thread::get_id() != self) ++elsewhere;
  });
  EXPECT_EQ(0, elsewhere.load());
  EXPECT_EQ(before, Threads());
  EXPECT_FALSE(parallel::SharesOut());
}

// Unless told otherwise, a loop uses one thread per core the process may run on, not per
// core of the machine: on one core it stays on the calling thread and starts no worker.
TEST(ParallelFor, WorkersFollowTheCoresTheProcessMayRunOn) {
  WorkersGuard guard;
  parallel::SetWorkers(0);
  for (int wanted : {1, 3, 8}) {
    coretest::OnCores cores(wanted);
    ASSERT_GT(cores.count(), 0);
    EXPECT_EQ(cores.count(), parallel::Workers()) << wanted;
    const size_t before = Threads();
    std::atomic<size_t> most{0};
    std::atomic<int> elsewhere{0};
    const std::thread::id self = std::this_thread::get_id();
    parallel::For(100000, 1, [&](size_t, size_t) {
      if (std::this_thread::get_id() != self) ++elsewhere;
      size_t now = Threads(), was = most.load();
      while (now > was && !most.compare_exchange_weak(was, now)) {
      }
    });
    if (cores.count() == 1) {
      EXPECT_EQ(0, elsewhere.load());
      EXPECT_EQ(before, most.load());
    } else {
      EXPECT_LE(most.load(), before + static_cast<size_t>(cores.count() - 1)) << wanted;
    }
  }
}

TEST(ParallelFor, WorksInAForkedChild) {
  WorkersGuard guard;
  parallel::SetWorkers(4);
  parallel::For(1000, 1, [](size_t, size_t) {});
  pid_t pid = fork();
  if (pid == 0) {
    std::atomic<int> n{0};
    parallel::For(100000, 1, [&](size_t b, size_t e) { n += static_cast<int>(e - b); });
    _exit(n.load() == 100000 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The threads of this process.
size_t Threads() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// No worker outlives its loop, nor the operation that keeps them for all its loops.
TEST(ParallelFor, NoWorkerOutlivesItsLoopOrItsOperation) {
  WorkersGuard guard;
  parallel::SetWorkers(8);
  const size_t before = Threads();
  std::atomic<size_t> seen{0};
  auto loop = [&] {
    parallel::For(100000, 1, [&](size_t, size_t) {
      size_t now = Threads();
      size_t was = seen.load();
      while (now > was && !seen.compare_exchange_weak(was, now)) {
      }
    });
  };
  loop();
  EXPECT_EQ(before, Threads());
  {
    parallel::Team team;
    loop();
    loop();
    EXPECT_GT(Threads(), before); // kept between the operation's loops
    {
      parallel::Team inner; // an operation inside another keeps the outer one's workers
    }
    EXPECT_GT(Threads(), before);
  }
  EXPECT_EQ(before, Threads());
  EXPECT_GT(seen.load(), before);
}

// A worker that runs out of memory shows nothing: the failure comes back to the caller.
TEST(ParallelFor, OutOfMemoryOnAWorkerShowsNothingThere) {
  bool thrown = false;
  std::thread worker([&] {
    try {
      OutOfRam();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
  });
  worker.join();
  EXPECT_TRUE(thrown);
}

} // namespace
