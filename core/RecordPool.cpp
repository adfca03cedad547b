#include "core/RecordPool.h"

#include <fcntl.h>
#include <pthread.h>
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

// A record on a free list. Free records move between threads in batches; the first record
// of a batch on a pool's shared list also links to the next batch.
struct FreeRecord {
  FreeRecord* next;
  FreeRecord* nextBatch;
};

// The unused end of a thread's range, kept at its own start once the thread has ended.
struct SpareRange {
  SpareRange* next;
  char* end;
};

// What all threads share of a size class: its current block, out of which the threads take
// ranges, and what ended or overfull threads gave up.
struct Pool {
  FreeRecord* batches = nullptr;
  SpareRange* spare = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  std::size_t blockBytes = 0;
  // The end of the part of the block whose pages have been handed to the page writer.
  char* written = nullptr;
};

Pool pools[Classes + 1];

// Each thread makes and frees its records without a lock: per size class it keeps the records
// it freed and a range of a block it has for itself. `count` never exceeds the length of the
// free list; past a few batches' worth, a batch goes to the shared list, so that a thread that
// frees what others made does not hoard it.
struct Local {
  FreeRecord* free;
  std::size_t count;
  char* next;
  char* end;
};

struct Cache {
  Local local[Classes + 1];
  bool registered;
  // After the thread's end has given its records back, every record goes through the lock.
  bool gone;
};

// Trivially destructible, so that it can be used also after the thread has given it back.
thread_local Cache cache;

constexpr std::size_t Gone = std::size_t{1} << 60;

std::size_t BatchOf(std::size_t sizeClass) {
  return std::max<std::size_t>(32, (64u << 10) / (sizeClass * Granule));
}

// A thread's range: small while a class has few records, up to a huge page once they are many.
std::size_t RangeBytes(std::size_t blockBytes) {
  return std::clamp<std::size_t>(blockBytes / 8, 256u << 10, HugePage);
}

// The size class of each huge page of the pools' blocks, by address: a table of 2^14
// directories of 2^13 entries covers 48-bit addresses in 2 MB steps. Zero: not a pool's.
// Entries are written before their block's first record is handed out, and read by any thread.
constexpr int PageShift = 21;
constexpr int LeafBits = 13;
constexpr std::size_t Directories = std::size_t{1} << (48 - PageShift - LeafBits);
std::atomic<std::atomic<uint8_t>*> classOfPage[Directories];

void MarkBlock(char* block, std::size_t bytes, std::size_t sizeClass) {
  for (std::size_t off = 0; off < bytes; off += HugePage) {
    auto page = reinterpret_cast<std::uintptr_t>(block + off) >> PageShift;
    std::size_t dir = page >> LeafBits;
    if (dir >= Directories) continue;
    std::atomic<uint8_t>* leaf = classOfPage[dir].load(std::memory_order_acquire);
    if (!leaf) {
      leaf = new (std::nothrow) std::atomic<uint8_t>[std::size_t{1} << LeafBits]();
      if (!leaf) continue;
      classOfPage[dir].store(leaf, std::memory_order_release);
    }
    leaf[page & ((std::size_t{1} << LeafBits) - 1)].store(static_cast<uint8_t>(sizeClass),
                                                          std::memory_order_relaxed);
  }
}

std::size_t ClassOf(const void* p) {
  auto page = reinterpret_cast<std::uintptr_t>(p) >> PageShift;
  std::size_t dir = page >> LeafBits;
  if (dir >= Directories) return 0;
  std::atomic<uint8_t>* leaf = classOfPage[dir].load(std::memory_order_acquire);
  if (!leaf) return 0;
  return leaf[page & ((std::size_t{1} << LeafBits) - 1)].load(std::memory_order_relaxed);
}

// A lock held for a few instructions at a time: a waiter spins a little, then yields.
class SpinLock {
public:
  void Acquire() {
    for (int spins = 0; flag_.test_and_set(std::memory_order_acquire);)
      if (++spins > 64) std::this_thread::yield();
  }
  void Release() { flag_.clear(std::memory_order_release); }

private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

struct Held {
  explicit Held(SpinLock& lock) : lock_(lock) { lock_.Acquire(); }
  ~Held() { lock_.Release(); }
  SpinLock& lock_;
};

// Guards the shared part of the pools; threads take it only for a new range or a batch.
SpinLock poolLock;
// Guards the large blocks kept for reuse, apart from the pools so that neither waits for the
// other.
SpinLock largeLock;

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

// A new block for the pool, when what is left of its block is too small for a record.
bool GrowPool(Pool& pool, std::size_t sizeClass) {
  std::size_t bytes = pool.blockBytes == 0             ? FirstBlock
                      : pool.blockBytes < LargestBlock ? pool.blockBytes * 2
                                                       : LargestBlock;
  char* block = NewBlock(bytes, false);
  if (!block) return false;
  MarkBlock(block, bytes, sizeClass);
  pool.blockBytes = bytes;
  pool.next = block;
  pool.end = block + bytes;
  // Small blocks are written where their records are made.
  pool.written = bytes >= WriteAheadFrom ? block : pool.end;
  return true;
}

// Under the lock: one record or a thread's range (a multiple of the record size) of the pool's
// block, never used, so still zero.
char* CarveFrom(Pool& pool, std::size_t sizeClass, bool range, std::size_t& carved) {
  std::size_t rounded = sizeClass * Granule;
  if (static_cast<std::size_t>(pool.end - pool.next) < rounded && !GrowPool(pool, sizeClass))
    return nullptr;
  std::size_t bytes = range ? RangeBytes(pool.blockBytes) : rounded;
  carved = std::min(bytes, static_cast<std::size_t>(pool.end - pool.next)) / rounded * rounded;
  char* from = pool.next;
  pool.next += carved;
  if (pool.written < pool.end && pool.written - pool.next < Lead()) WritePagesAhead(pool);
  return from;
}

// Under the lock: the first record of a batch of the shared list, the rest staying there.
FreeRecord* TakeOneShared(Pool& pool) {
  FreeRecord* r = pool.batches;
  if (r->next) {
    r->next->nextBatch = r->nextBatch;
    pool.batches = r->next;
  } else {
    pool.batches = r->nextBatch;
  }
  return r;
}

void PushBatch(Pool& pool, FreeRecord* first) {
  first->nextBatch = pool.batches;
  pool.batches = first;
}

// A thread's records go back to the shared lists when it ends, so that a short-lived thread
// keeps nothing from the others.
void GiveBackCache() noexcept {
  Held lock(poolLock);
  for (std::size_t k = 1; k <= Classes; ++k) {
    Local& l = cache.local[k];
    if (l.free) PushBatch(pools[k], l.free);
    if (static_cast<std::size_t>(l.end - l.next) >= k * Granule) {
      auto* s = reinterpret_cast<SpareRange*>(l.next);
      s->next = pools[k].spare;
      s->end = l.end;
      pools[k].spare = s;
    }
    l = Local{nullptr, Gone, nullptr, nullptr};
  }
  cache.gone = true;
}

struct CacheOwner {
  ~CacheOwner() { GiveBackCache(); }
};

// A forked child has only the thread that forked: no lock may be held by one of the others at
// that moment.
void BeforeFork() {
  largeLock.Acquire();
  poolLock.Acquire();
}

void AfterFork() {
  poolLock.Release();
  largeLock.Release();
}

// Set up before main runs: a fork in the middle of its first set-up by another thread would
// leave the child waiting for that thread.
[[maybe_unused]] const bool forkSafe = pthread_atfork(BeforeFork, AfterFork, AfterFork) == 0;

void Register() noexcept {
  thread_local CacheOwner owner;
  (void)owner;
  cache.registered = true;
}

// The slow path of a take: a batch another thread gave up, a range an ended thread left, or a
// new range of the block.
void* Refill(std::size_t sizeClass, bool& recycled) noexcept {
  if (!cache.registered) Register();
  Pool& pool = pools[sizeClass];
  Local& l = cache.local[sizeClass];
  std::size_t rounded = sizeClass * Granule;
  Held lock(poolLock);
  if (pool.batches) {
    recycled = true;
    if (cache.gone) return TakeOneShared(pool);
    FreeRecord* r = pool.batches;
    pool.batches = r->nextBatch;
    l.free = r->next;
    l.count = 0;
    return r;
  }
  recycled = false;
  if (cache.gone) {
    std::size_t carved = 0;
    return CarveFrom(pool, sizeClass, false, carved);
  }
  if (SpareRange* s = pool.spare) {
    pool.spare = s->next;
    char* end = s->end;
    std::memset(s, 0, sizeof *s);
    l.next = reinterpret_cast<char*>(s) + rounded;
    l.end = end;
    return s;
  }
  std::size_t carved = 0;
  char* from = CarveFrom(pool, sizeClass, true, carved);
  if (!from) return nullptr;
  l.next = from + rounded;
  l.end = from + carved;
  return from;
}

// `recycled` tells a record given back before from one never used, which is still zero.
inline void* TakeFrom(std::size_t size, bool& recycled) noexcept {
  std::size_t sizeClass = (size + Granule - 1) / Granule;
  Local& l = cache.local[sizeClass];
  if (FreeRecord* r = l.free) {
    l.free = r->next;
    // A record freed long ago is seldom in the cache: fetching the next one now spares the next
    // take the wait for its link (and the write that follows, for a zeroed block).
    __builtin_prefetch(l.free, 1);
    if (l.count > 0) --l.count;
    recycled = true;
    return r;
  }
  std::size_t rounded = sizeClass * Granule;
  if (static_cast<std::size_t>(l.end - l.next) >= rounded) {
    void* r = l.next;
    l.next += rounded;
    recycled = false;
    return r;
  }
  return Refill(sizeClass, recycled);
}

// A thread's free list has grown past its share (or the thread has ended): the records beyond
// a batch go to the shared list.
void Overflow(std::size_t sizeClass) noexcept {
  Local& l = cache.local[sizeClass];
  Pool& pool = pools[sizeClass];
  if (cache.gone) {
    Held lock(poolLock);
    PushBatch(pool, l.free);
    l.free = nullptr;
    return;
  }
  std::size_t batch = BatchOf(sizeClass);
  FreeRecord* first = l.free;
  FreeRecord* last = first;
  for (std::size_t i = 1; i < batch; ++i)
    last = last->next;
  l.free = last->next;
  last->next = nullptr;
  l.count -= batch;
  Held lock(poolLock);
  PushBatch(pool, first);
}

#ifdef LOFT_POOL_OFF
std::atomic<bool> pooling{false};
#else
std::atomic<bool> pooling{true};
#endif

bool Pooled(std::size_t size) {
  return size > 0 && size <= MaxPooled && pooling.load(std::memory_order_relaxed);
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
  if (!cache.registered) Register();
  Local& l = cache.local[sizeClass];
  auto* r = static_cast<FreeRecord*>(block);
  r->next = l.free;
  l.free = r;
  if (++l.count > 2 * BatchOf(sizeClass)) Overflow(sizeClass);
}

namespace {
#ifndef LOFT_POOL_OFF
std::size_t LargeBytes(std::size_t bytes) {
  return (bytes + HugePage - 1) / HugePage * HugePage;
}

// Large blocks given back are kept for the next ones, as a heap would keep them: a program that
// imports drawing after drawing would otherwise have the system clear hundreds of megabytes of
// fresh pages for each. A kept block's pages are marked free, so that the system may take them
// back when memory runs short (they are then fresh again on the next write); the oldest blocks
// go back to the system once the kept ones pass a bound.
struct KeptLarge {
  char* base;
  std::size_t bytes;
  std::uint64_t given; // when it was given back, for choosing the oldest
};
constexpr int KeptSlots = 64;
KeptLarge kept[KeptSlots];
int keptCount = 0;
std::size_t keptBytes = 0;
std::uint64_t givenSerial = 0;

// The larger of 1 GB and a quarter of the memory.
std::size_t KeptBoundOfSystem() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  std::size_t quarter = pages > 0 && page > 0
                            ? static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(page)
                            : 0;
  return std::max<std::size_t>(std::size_t{1} << 30, quarter);
}

const std::size_t keptBound = KeptBoundOfSystem();

void DropKept(int k) {
  keptBytes -= kept[k].bytes;
  kept[k] = kept[--keptCount];
}

// Under the lock: the start of `bytes` of the smallest kept block that holds them; the rest of
// that block stays kept.
char* TakeKept(std::size_t bytes) {
  int best = -1;
  for (int k = 0; k < keptCount; ++k)
    if (kept[k].bytes >= bytes && (best < 0 || kept[k].bytes < kept[best].bytes)) best = k;
  if (best < 0) return nullptr;
  KeptLarge& b = kept[best];
  char* p = b.base;
  if (b.bytes == bytes) {
    DropKept(best);
  } else {
    b.base += bytes;
    b.bytes -= bytes;
    keptBytes -= bytes;
  }
  return p;
}

struct Unmap {
  char* base;
  std::size_t bytes;
};

// Under the lock: keeps the block, joined to the kept blocks it touches, and chooses the blocks
// that go back to the system; returns how many.
int Keep(char* block, std::size_t bytes, Unmap* out) {
  std::uint64_t now = ++givenSerial;
  for (int k = 0; k < keptCount;) {
    KeptLarge& b = kept[k];
    if (b.base + b.bytes == block || block + bytes == b.base) {
      block = std::min(block, b.base);
      bytes += b.bytes;
      DropKept(k);
    } else {
      ++k;
    }
  }
  kept[keptCount++] = KeptLarge{block, bytes, now};
  keptBytes += bytes;
  int n = 0;
  while (keptBytes > keptBound || keptCount == KeptSlots) {
    int oldest = 0;
    for (int k = 1; k < keptCount; ++k)
      if (kept[k].given < kept[oldest].given) oldest = k;
    out[n++] = Unmap{kept[oldest].base, kept[oldest].bytes};
    DropKept(oldest);
  }
  return n;
}
#endif
} // namespace

void* TakeLarge(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
#ifdef LOFT_POOL_OFF
  // Sanitizer builds keep the heap's checks on it, and fill it so that a reader who counts on
  // fresh memory being zero is caught.
  void* p = std::malloc(bytes);
  if (p) std::memset(p, 0xA5, bytes);
  return p;
#else
  std::size_t n = LargeBytes(bytes);
  {
    Held lock(largeLock);
    if (char* p = TakeKept(n)) return p;
  }
  if (char* p = NewBlock(n, true)) return p;
  // The kept blocks may be what stands in the way.
  if (ReleaseKeptLarge() == 0) return nullptr;
  return NewBlock(n, true);
#endif
}

void GiveLarge(void* block, std::size_t bytes) noexcept {
  if (!block) return;
#ifdef LOFT_POOL_OFF
  (void)bytes;
  std::free(block);
#else
  std::size_t n = LargeBytes(bytes);
  auto* base = static_cast<char*>(block);
  if (n > keptBound) {
    munmap(base, n);
    return;
  }
#ifdef MADV_FREE
  madvise(base, n, MADV_FREE);
#endif
  Unmap gone[KeptSlots + 1];
  int count = 0;
  {
    Held lock(largeLock);
    count = Keep(base, n, gone);
  }
  for (int k = 0; k < count; ++k)
    munmap(gone[k].base, gone[k].bytes);
#endif
}

std::size_t ReleaseKeptLarge() noexcept {
#ifdef LOFT_POOL_OFF
  return 0;
#else
  Unmap gone[KeptSlots];
  int count = 0;
  std::size_t bytes = 0;
  {
    Held lock(largeLock);
    bytes = keptBytes;
    for (; keptCount > 0; ++count) {
      gone[count] = Unmap{kept[keptCount - 1].base, kept[keptCount - 1].bytes};
      DropKept(keptCount - 1);
    }
  }
  for (int k = 0; k < count; ++k)
    munmap(gone[k].base, gone[k].bytes);
  return bytes;
#endif
}

bool Pooling() {
  return pooling.load(std::memory_order_relaxed);
}

void SetPooling(bool on) {
  pooling.store(on, std::memory_order_relaxed);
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
