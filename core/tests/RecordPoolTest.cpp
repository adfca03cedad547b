#include "core/RecordPool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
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

} // namespace
