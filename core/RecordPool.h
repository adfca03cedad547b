#pragma once
// Fixed-size record pools for the records an import makes by the million (curves and their
// layer lists). Records come from large blocks that the system may back with huge pages, so
// a large drawing does not pay a page fault per few records; freed records are kept for the
// next ones and the blocks stay with the program. Each thread keeps the records it freed and a
// range of a block for itself, so that threads making records at once seldom wait for each
// other; a record may be freed on any thread. Sanitizer builds take every record from
// the general heap so that use after free and overruns are still caught.
#include <cstddef>
#include <new>

namespace recordpool {

// Records of up to 2 KB come from a pool per size (rounded up to a multiple of 16), larger
// ones from the heap.
void* Take(std::size_t size);
void* TakeNoThrow(std::size_t size) noexcept;

// Zeroed blocks: those of up to 2 KB from the pools, others from the heap.
void* TakeBlock(std::size_t size) noexcept;

// Gives back a record or block of either kind: a pool's is known by its address, so the
// size need not be remembered and the pooling setting may have changed since.
void GiveBlock(void* block) noexcept;

// A large buffer (a whole file's text, a separation's envelopes) in memory of its own, backed by
// huge pages where the system allows, so that filling it does not pay a page fault every 4 KB. Its
// bytes are undefined until written (a block given back is kept for the next ones, with what was
// written in it); it is given back with the size it was taken with.
void* TakeLarge(std::size_t bytes) noexcept;
void GiveLarge(void* block, std::size_t bytes) noexcept;
// Gives the kept large blocks back to the system; returns how many bytes they were.
std::size_t ReleaseKeptLarge() noexcept;

// Whether records come from the pools (off in sanitizer builds). Only a test of the pools
// themselves turns it on there.
bool Pooling();
void SetPooling(bool on);

} // namespace recordpool

// Class-level allocation through the pools: put in a record's body.
#define LOFT_POOLED_RECORD()                                                                       \
  static void* operator new(std::size_t size) {                                                    \
    return recordpool::Take(size);                                                                 \
  }                                                                                                \
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {                    \
    return recordpool::TakeNoThrow(size);                                                          \
  }                                                                                                \
  static void operator delete(void* p) noexcept {                                                  \
    recordpool::GiveBlock(p);                                                                      \
  }                                                                                                \
  static void operator delete(void* p, const std::nothrow_t&) noexcept {                           \
    recordpool::GiveBlock(p);                                                                      \
  }
