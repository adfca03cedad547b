#include "core/RecordPool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define LOFT_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define LOFT_POOL_OFF 1
#endif
#endif

namespace recordpool {
namespace {

constexpr std::size_t Granule = 16;
// Records and blocks up to this size are pooled, larger ones use the heap: a point array of
// a line curve of a few points is 32 to a few hundred bytes, that of a spline span of a
// drawing up to 65 points (1,040 bytes).
constexpr std::size_t MaxPooled = 2048;
constexpr std::size_t Classes = MaxPooled / Granule;
constexpr std::size_t HugePage = 2u << 20;
// Blocks grow from 2 MB to 256 MB, so a program with a few records keeps a small footprint
// and a large import maps few blocks (each mapping waits for the page writers).
constexpr std::size_t FirstBlock = HugePage;
constexpr std::size_t LargestBlock = 128 * HugePage;

std::size_t Rounded(std::size_t size) {
  return (size + Granule - 1) / Granule * Granule;
}

struct FreeRecord {
  FreeRecord* next;
};

struct Pool {
  FreeRecord* free = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  std::size_t blockBytes = 0;
  // The end of the part of the block whose pages have been handed to the page writer.
  char* written = nullptr;
};

Pool pools[Classes + 1];

// The size class of each huge page of the pools' blocks, by address: a table of 2^14
// directories of 2^13 entries covers 48-bit addresses in 2 MB steps. Zero: not a pool's.
constexpr int PageShift = 21;
constexpr int LeafBits = 13;
constexpr std::size_t Directories = std::size_t{1} << (48 - PageShift - LeafBits);
uint8_t* classOfPage[Directories];

void MarkBlock(char* block, std::size_t bytes, std::size_t sizeClass) {
  for (std::size_t off = 0; off < bytes; off += HugePage) {
    auto page = reinterpret_cast<std::uintptr_t>(block + off) >> PageShift;
    std::size_t dir = page >> LeafBits;
    if (dir >= Directories) continue;
    if (!classOfPage[dir]) {
      classOfPage[dir] = static_cast<uint8_t*>(std::calloc(std::size_t{1} << LeafBits, 1));
      if (!classOfPage[dir]) continue;
    }
    classOfPage[dir][page & ((std::size_t{1} << LeafBits) - 1)] = static_cast<uint8_t>(sizeClass);
  }
}

std::size_t ClassOf(const void* p) {
  auto page = reinterpret_cast<std::uintptr_t>(p) >> PageShift;
  std::size_t dir = page >> LeafBits;
  if (dir >= Directories || !classOfPage[dir]) return 0;
  return classOfPage[dir][page & ((std::size_t{1} << LeafBits) - 1)];
}
// Records are made on the main thread today; the lock keeps the pools sound should that change.
std::atomic_flag busy = ATOMIC_FLAG_INIT;

struct Lock {
  Lock() {
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Lock() { busy.clear(std::memory_order_release); }
};

// A block aligned to a huge page, advised to be backed by huge pages where the system
// allows it (on a system that does not, it is ordinary memory). The pools never give their
// blocks back, so they keep the unused ends of the mapping (never touched) rather than
// spend two more calls that wait for the page writers; a block that is unmapped again has
// them cut off.
char* NewBlock(std::size_t bytes, bool trimmed) {
  void* p =
      mmap(nullptr, bytes + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto base = reinterpret_cast<std::uintptr_t>(p);
  std::uintptr_t aligned = (base + HugePage - 1) & ~(std::uintptr_t{HugePage} - 1);
  if (trimmed) {
    if (aligned > base) munmap(p, aligned - base);
    std::uintptr_t tail = base + bytes + HugePage - (aligned + bytes);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  }
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<char*>(aligned);
}

// The first write of a page is what a large import pays most for: the system clears every
// page as it is first written. Once a pool's blocks are large, helper threads write the
// pages of its block some megabytes ahead of the records being made, so that the clearing
// runs beside the reading instead of inside it. They only ask the system to back the pages
// (their bytes stay as they are), so they never race with the records written meanwhile.
constexpr std::size_t WriteAheadFrom = 8u << 20;
constexpr std::size_t WriteAheadStep = 2u << 20;
constexpr std::size_t WriteAheadLead = 32u << 20;
// Several writers keep ahead of the records also when the system is slow to clear pages.
constexpr int PageWriters = 4;

constexpr std::ptrdiff_t Lead() {
  return static_cast<std::ptrdiff_t>(WriteAheadLead);
}

struct PageRange {
  char* from;
  std::size_t bytes;
};

#ifdef MADV_POPULATE_WRITE
// Requests go through a pipe, so that neither side ever waits on a lock the other holds,
// also in a child process forked while the writer was busy; the child starts a writer of
// its own.
int writerPipe = -1;
int writerInput = -1;
pid_t writerProcess = 0;
bool writerFailed = false;

bool StartPageWriter() {
  // In a forked child both ends are copies of the parent's pipe, read by the parent's writer.
  if (writerPipe >= 0) close(writerPipe);
  if (writerInput >= 0) close(writerInput);
  writerPipe = writerInput = -1;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  int started = 0;
  for (int k = 0; k < PageWriters; ++k) {
    try {
      std::thread([in = fds[0]] {
        PageRange r;
        while (read(in, &r, sizeof r) == static_cast<ssize_t>(sizeof r))
          if (madvise(r.from, r.bytes, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) break;
      }).detach();
      ++started;
    } catch (...) {
      break;
    }
  }
  if (started == 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  writerInput = fds[0];
  writerPipe = fds[1];
  writerProcess = getpid();
  return true;
}

void WritePagesAhead(Pool& pool) {
  while (pool.written < pool.end && pool.written - pool.next < Lead()) {
    if (writerFailed || (writerProcess != getpid() && !StartPageWriter())) {
      writerFailed = true;
      pool.written = pool.end;
      return;
    }
    std::size_t bytes = std::min<std::size_t>(WriteAheadStep, pool.end - pool.written);
    PageRange r{pool.written, bytes};
    pool.written += bytes;
    // A full pipe drops the request: the pages are then written where the records are made.
    if (write(writerPipe, &r, sizeof r) < 0 && errno != EAGAIN) writerFailed = true;
  }
}
#else
void WritePagesAhead(Pool& pool) {
  pool.written = pool.end;
}
#endif

// `recycled` tells a record given back before from one never used, which is still zero.
void* TakeFrom(std::size_t size, bool& recycled) noexcept {
  std::size_t rounded = Rounded(size);
  Pool& pool = pools[rounded / Granule];
  Lock lock;
  if (FreeRecord* r = pool.free) {
    pool.free = r->next;
    recycled = true;
    return r;
  }
  recycled = false;
  if (static_cast<std::size_t>(pool.end - pool.next) < rounded) {
    std::size_t bytes = pool.blockBytes == 0             ? FirstBlock
                        : pool.blockBytes < LargestBlock ? pool.blockBytes * 2
                                                         : LargestBlock;
    char* block = NewBlock(bytes, false);
    if (!block) return nullptr;
    MarkBlock(block, bytes, rounded / Granule);
    pool.blockBytes = bytes;
    pool.next = block;
    pool.end = block + bytes;
    // Small blocks are written where their records are made.
    pool.written = bytes >= WriteAheadFrom ? block : pool.end;
  }
  void* r = pool.next;
  pool.next += rounded;
  if (pool.written < pool.end && pool.written - pool.next < Lead()) WritePagesAhead(pool);
  return r;
}

#ifdef LOFT_POOL_OFF
bool pooling = false;
#else
bool pooling = true;
#endif

bool Pooled(std::size_t size) {
  return pooling && size > 0 && size <= MaxPooled;
}

} // namespace

void* TakeBlock(std::size_t size) noexcept {
  if (size == 0) return nullptr;
  if (!Pooled(size)) return std::calloc(1, size);
  bool recycled = false;
  void* p = TakeFrom(size, recycled);
  if (p && recycled) std::memset(p, 0, Rounded(size));
  return p;
}

void GiveBlock(void* block) noexcept {
  if (!block) return;
  std::size_t sizeClass = ClassOf(block);
  if (sizeClass == 0) {
    std::free(block);
    return;
  }
  Pool& pool = pools[sizeClass];
  Lock lock;
  auto* r = static_cast<FreeRecord*>(block);
  r->next = pool.free;
  pool.free = r;
}

namespace {
#ifndef LOFT_POOL_OFF
std::size_t LargeBytes(std::size_t bytes) {
  return (bytes + HugePage - 1) / HugePage * HugePage;
}
#endif
} // namespace

void* TakeLarge(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
#ifdef LOFT_POOL_OFF
  // Sanitizer builds keep the heap's checks on it.
  return std::malloc(bytes);
#else
  return NewBlock(LargeBytes(bytes), true);
#endif
}

void GiveLarge(void* block, std::size_t bytes) noexcept {
  if (!block) return;
#ifdef LOFT_POOL_OFF
  (void)bytes;
  std::free(block);
#else
  munmap(block, LargeBytes(bytes));
#endif
}

bool Pooling() {
  return pooling;
}

void SetPooling(bool on) {
  pooling = on;
}

void* TakeNoThrow(std::size_t size) noexcept {
  // Outside the pools, the heap block that GiveBlock frees.
  if (!Pooled(size)) return std::malloc(size > 0 ? size : 1);
  bool recycled = false;
  return TakeFrom(size, recycled);
}

void* Take(std::size_t size) {
  void* p = TakeNoThrow(size);
  if (!p) throw std::bad_alloc();
  return p;
}

} // namespace recordpool
