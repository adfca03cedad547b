#include "core/RecordPool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// Runs the body with the pools on, whatever the build; everything taken is given back inside.
struct PoolingOn {
  bool was = recordpool::Pooling();
  PoolingOn() { recordpool::SetPooling(true); }
  ~PoolingOn() { recordpool::SetPooling(was); }
};

TEST(RecordPool, RecordsAreDistinctAlignedAndWritableAcrossManyBlocks) {
  PoolingOn on;
  // 200,000 records of 352 bytes span several blocks of 2 MB and more.
  constexpr size_t size = 344;
  std::vector<unsigned char*> taken;
  for (int i = 0; i < 200000; ++i) {
    auto* p = static_cast<unsigned char*>(recordpool::Take(size));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, i & 0xFF, size);
    taken.push_back(p);
  }
  std::vector<unsigned char*> sorted = taken;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i)
    ASSERT_GE(sorted[i] - sorted[i - 1], 352) << "records overlap";
  for (size_t i = 0; i < taken.size(); ++i)
    ASSERT_EQ(taken[i][size - 1], static_cast<unsigned char>(i & 0xFF))
        << "a record was overwritten";
  for (unsigned char* p : taken)
    recordpool::GiveBlock(p);
}

// The benchmarks measure peak memory in forked children: a child must make its records
// whatever the parent's pools were doing when it was forked.
TEST(RecordPool, AForkedChildMakesRecordsAcrossManyBlocks) {
  PoolingOn on;
  std::vector<void*> parent;
  for (int i = 0; i < 100000; ++i)
    parent.push_back(recordpool::Take(336));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<unsigned char*> taken;
    for (int i = 0; i < 200000; ++i) {
      auto* p = static_cast<unsigned char*>(recordpool::Take(336));
      std::memset(p, i & 0xFF, 336);
      taken.push_back(p);
    }
    for (size_t i = 0; i < taken.size(); ++i)
      if (taken[i][335] != static_cast<unsigned char>(i & 0xFF)) _exit(1);
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (void* p : parent)
    recordpool::GiveBlock(p);
}

TEST(RecordPool, GivenRecordsAreTakenAgainAndSizesKeepTheirOwnPools) {
  PoolingOn on;
  void* a = recordpool::Take(32);
  void* b = recordpool::Take(48);
  recordpool::GiveBlock(a);
  // A record of another size class never receives the freed one.
  void* c = recordpool::Take(48);
  EXPECT_NE(c, a);
  void* d = recordpool::Take(30); // rounds to the same class as 32
  EXPECT_EQ(d, a);
  recordpool::GiveBlock(b);
  recordpool::GiveBlock(c);
  recordpool::GiveBlock(d);
  // Larger than any pool: the general heap, given back there.
  void* big = recordpool::Take(100000);
  ASSERT_NE(big, nullptr);
  recordpool::GiveBlock(big);
  recordpool::GiveBlock(nullptr);
}

TEST(RecordPool, BlocksAreZeroedAndFoundAgainByTheirAddress) {
  PoolingOn on;
  std::vector<void*> blocks;
  for (size_t size : {1u, 16u, 17u, 48u, 255u, 256u, 257u, 5000u}) {
    auto* p = static_cast<unsigned char*>(recordpool::TakeBlock(size));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < size; ++i)
      ASSERT_EQ(p[i], 0) << size;
    std::memset(p, 0xAB, size);
    blocks.push_back(p);
  }
  // Given back and taken again, a pooled block comes back zeroed.
  recordpool::GiveBlock(blocks[3]);
  auto* again = static_cast<unsigned char*>(recordpool::TakeBlock(48));
  EXPECT_EQ(again, blocks[3]);
  for (int i = 0; i < 48; ++i)
    ASSERT_EQ(again[i], 0);
  blocks[3] = again;
  // A block taken while pooling was off goes back to the heap whatever the setting.
  recordpool::SetPooling(false);
  void* heap = recordpool::TakeBlock(48);
  recordpool::SetPooling(true);
  recordpool::GiveBlock(heap);
  for (void* p : blocks)
    recordpool::GiveBlock(p);
  recordpool::GiveBlock(nullptr);
}

// A record as a thread holds it: every word carries the holder's tag, so a record handed to
// two holders at once shows as the later one's tag in the earlier one's record.
struct Held {
  uint32_t* p;
  size_t words;
  uint32_t tag;
};

Held Fill(void* p, size_t size, uint32_t tag) {
  Held h{static_cast<uint32_t*>(p), size / 4, tag};
  for (size_t i = 0; i < h.words; ++i)
    h.p[i] = tag;
  return h;
}

bool Intact(const Held& h) {
  for (size_t i = 0; i < h.words; ++i)
    if (h.p[i] != h.tag) return false;
  return true;
}

template <class Body> void OnThreads(int count, Body body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t)
    threads.emplace_back(body, t);
  for (std::thread& th : threads)
    th.join();
}

TEST(RecordPool, ThreadsMakeAndFreeRecordsAtOnceAndNoRecordIsHandedOutTwice) {
  PoolingOn on;
  constexpr int threads = 8;
  constexpr size_t sizes[] = {16, 48, 304, 1040};
  std::vector<std::vector<Held>> kept(threads);
  std::atomic<int> faults{0};
  // Each thread makes records of every size, zeroed blocks among them, frees most of them
  // again and keeps the rest; records that come back are reused at once.
  OnThreads(threads, [&](int t) {
    std::vector<Held> live;
    uint32_t serial = 0;
    for (int round = 0; round < 40; ++round) {
      for (int i = 0; i < 2000; ++i) {
        size_t size = sizes[i % 4];
        void* p = nullptr;
        if (i % 3 == 0) {
          p = recordpool::TakeBlock(size);
          const auto* bytes = static_cast<const unsigned char*>(p);
          if (std::any_of(bytes, bytes + size, [](unsigned char b) { return b != 0; })) ++faults;
        } else {
          p = recordpool::Take(size);
        }
        live.push_back(Fill(p, size, static_cast<uint32_t>(t) << 24 | ++serial));
      }
      for (size_t i = 0; i < live.size(); ++i) {
        if (!Intact(live[i])) ++faults;
        if (i % 8 != 0) recordpool::GiveBlock(live[i].p);
      }
      std::vector<Held> rest;
      for (size_t i = 0; i < live.size(); i += 8)
        rest.push_back(live[i]);
      live.swap(rest);
    }
    kept[t] = std::move(live);
  });
  ASSERT_EQ(faults.load(), 0);
  // Every thread frees what another made while making new records of its own, which may be
  // those just freed elsewhere.
  OnThreads(threads, [&](int t) {
    std::vector<Held> made;
    uint32_t serial = 0;
    for (const Held& h : kept[(t + 1) % threads]) {
      if (!Intact(h)) ++faults;
      size_t bytes = h.words * 4;
      recordpool::GiveBlock(h.p);
      made.push_back(Fill(recordpool::Take(bytes), bytes,
                          static_cast<uint32_t>(t + threads) << 24 | ++serial));
    }
    for (const Held& h : made)
      if (!Intact(h)) ++faults;
    kept[(t + 1) % threads] = std::move(made);
  });
  EXPECT_EQ(faults.load(), 0);
  std::set<uint32_t*> distinct;
  size_t total = 0;
  for (const std::vector<Held>& v : kept)
    for (const Held& h : v) {
      EXPECT_TRUE(Intact(h));
      distinct.insert(h.p);
      ++total;
    }
  EXPECT_EQ(distinct.size(), total);
  for (const std::vector<Held>& v : kept)
    for (const Held& h : v)
      recordpool::GiveBlock(h.p);
}

// A thread that ends gives back what it kept for itself: the records it freed and the rest
// of its range are the next thread's.
TEST(RecordPool, AnEndedThreadsRecordsAndRangeGoToTheNextThread) {
  PoolingOn on;
  constexpr size_t size = 1936; // a size no other test of the pools uses
  unsigned char* freed = nullptr;
  unsigned char* kept = nullptr;
  std::thread([&] {
    kept = static_cast<unsigned char*>(recordpool::Take(size));
    freed = static_cast<unsigned char*>(recordpool::Take(size));
    std::memset(freed, 0x5A, size);
    recordpool::GiveBlock(freed);
  }).join();
  std::vector<unsigned char*> taken;
  std::thread([&] {
    for (int i = 0; i < 64; ++i)
      taken.push_back(static_cast<unsigned char*>(recordpool::TakeBlock(size)));
  }).join();
  EXPECT_NE(std::find(taken.begin(), taken.end(), freed), taken.end());
  // The range went on after the two records the first thread took.
  EXPECT_NE(std::find(taken.begin(), taken.end(), kept + 2 * size), taken.end());
  for (unsigned char* p : taken)
    for (size_t i = 0; i < size; ++i)
      ASSERT_EQ(p[i], 0);
  for (unsigned char* p : taken)
    recordpool::GiveBlock(p);
  recordpool::GiveBlock(kept);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool largeKept = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool largeKept = false;
#else
constexpr bool largeKept = true;
#endif
#else
constexpr bool largeKept = true;
#endif

constexpr size_t hugePage = size_t{2} << 20;

// A large block given back is taken again by the next take that fits in it, whole or as the
// start of it, and its parts given back join up again.
TEST(RecordPool, LargeBlocksGivenBackAreTakenAgainWholeOrInParts) {
  if (!largeKept) GTEST_SKIP() << "sanitizer builds take large blocks from the heap";
  recordpool::ReleaseKeptLarge();
  auto take = [](size_t bytes) { return static_cast<char*>(recordpool::TakeLarge(bytes)); };
  char* a = take(16 * hugePage);
  ASSERT_NE(a, nullptr);
  std::memset(a, 0x11, 16 * hugePage);
  recordpool::GiveLarge(a, 16 * hugePage);
  char* b = take(16 * hugePage - 100); // the same number of huge pages
  EXPECT_EQ(b, a);
  recordpool::GiveLarge(b, 16 * hugePage - 100);
  // Two parts, given back in either order.
  for (bool lowFirst : {true, false}) {
    char* low = take(6 * hugePage - 5);
    char* high = take(10 * hugePage);
    EXPECT_EQ(low, a);
    ASSERT_EQ(high, a + 6 * hugePage);
    std::memset(low, 0x22, 6 * hugePage - 5);
    std::memset(high, 0x33, 10 * hugePage);
    EXPECT_EQ(low[6 * hugePage - 6], 0x22);
    EXPECT_EQ(high[0], 0x33);
    if (lowFirst) recordpool::GiveLarge(low, 6 * hugePage - 5);
    recordpool::GiveLarge(high, 10 * hugePage);
    if (!lowFirst) recordpool::GiveLarge(low, 6 * hugePage - 5);
    char* whole = take(16 * hugePage);
    EXPECT_EQ(whole, a) << lowFirst;
    recordpool::GiveLarge(whole, 16 * hugePage);
  }
  EXPECT_EQ(recordpool::ReleaseKeptLarge(), 16 * hugePage);
  // Many blocks given back: only some are kept.
  std::vector<char*> many;
  for (int i = 0; i < 100; ++i) {
    many.push_back(take(1));
    many.back()[0] = 1;
  }
  for (char* p : many)
    recordpool::GiveLarge(p, 1);
  size_t keptBytes = recordpool::ReleaseKeptLarge();
  EXPECT_GT(keptBytes, 0u);
  EXPECT_LT(keptBytes, 100 * hugePage);
}

// Threads take and give back large blocks of many sizes at once: a block is never handed to two
// holders, whether it is new, kept whole or a part of a kept one.
TEST(RecordPool, ThreadsTakeAndGiveLargeBlocksAtOnceAndNoneIsHandedOutTwice) {
  constexpr size_t sizes[] = {1, hugePage - 1, hugePage + 1, 3 * hugePage, 5 * hugePage + 7};
  constexpr size_t stride = 64u << 10;
  struct Big {
    char* p;
    size_t bytes;
    char tag;
  };
  auto mark = [](const Big& b) {
    for (size_t i = 0; i < b.bytes; i += stride)
      b.p[i] = b.tag;
    b.p[b.bytes - 1] = b.tag;
  };
  auto intact = [](const Big& b) {
    for (size_t i = 0; i < b.bytes; i += stride)
      if (b.p[i] != b.tag) return false;
    return b.p[b.bytes - 1] == b.tag;
  };
  std::atomic<int> faults{0};
  OnThreads(4, [&](int t) {
    std::vector<Big> live;
    for (int round = 0; round < 24; ++round) {
      size_t bytes = sizes[(round * 3 + t) % 5];
      Big b{static_cast<char*>(recordpool::TakeLarge(bytes)), bytes,
            static_cast<char>(t * 64 + round % 64)};
      if (!b.p) {
        ++faults;
        continue;
      }
      mark(b);
      live.push_back(b);
      if (live.size() == 3 || round % 4 == 3) {
        // Give back the oldest, or all of them now and then.
        size_t keep = round % 8 == 7 ? 0 : live.size() - 1;
        while (live.size() > keep) {
          if (!intact(live.front())) ++faults;
          recordpool::GiveLarge(live.front().p, live.front().bytes);
          live.erase(live.begin());
        }
      }
      for (const Big& h : live)
        if (!intact(h)) ++faults;
    }
    for (const Big& h : live) {
      if (!intact(h)) ++faults;
      recordpool::GiveLarge(h.p, h.bytes);
    }
  });
  EXPECT_EQ(faults.load(), 0);
  recordpool::ReleaseKeptLarge();
}

// Other threads may be making records at the moment of a fork: the child still makes its own.
// The largest records take the shared lock every few dozen records, so some forks come while
// another thread holds it.
TEST(RecordPool, AForkedChildMakesRecordsWhileOtherThreadsWereMakingThem) {
  PoolingOn on;
  constexpr size_t sizes[] = {112, 2048};
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int t = 0; t < 4; ++t)
    busy.emplace_back([&stop, &sizes] {
      std::vector<void*> v;
      v.reserve(1000);
      while (!stop.load()) {
        for (int i = 0; i < 1000; ++i)
          v.push_back(recordpool::Take(sizes[i % 2]));
        for (void* p : v)
          recordpool::GiveBlock(p);
        v.clear();
        // Large blocks have a lock of their own.
        recordpool::GiveLarge(recordpool::TakeLarge(1), 1);
      }
    });
  std::vector<unsigned char*> taken;
  taken.reserve(20000);
  for (int k = 0; k < 60; ++k) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(20); // a child stuck on a lock held at the fork ends instead of hanging the test
      for (int i = 0; i < 20000; ++i) {
        size_t size = sizes[i % 2];
        auto* p = static_cast<unsigned char*>(recordpool::Take(size));
        std::memset(p, i & 0xFF, size);
        taken.push_back(p);
      }
      for (size_t i = 0; i < taken.size(); ++i)
        if (taken[i][111] != static_cast<unsigned char>(i & 0xFF)) _exit(1);
      auto* big = static_cast<unsigned char*>(recordpool::TakeLarge(3 * hugePage));
      std::memset(big, 0x5A, 3 * hugePage);
      if (big[3 * hugePage - 1] != 0x5A) _exit(1);
      recordpool::GiveLarge(big, 3 * hugePage);
      _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << k;
  }
  stop = true;
  for (std::thread& th : busy)
    th.join();
}

} // namespace
