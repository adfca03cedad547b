#pragma once
// Fixed-size record pools for the records an import makes by the million (curves and their
// layer lists). Records come from large blocks that the system may back with huge pages, so
// a large drawing does not pay a page fault per few records; freed records are kept for the
// next ones and the blocks stay with the program. Sanitizer builds take every record from
// the general heap so that use after free and overruns are still caught.
#include <cstddef>
#include <new>

namespace recordpool {

// A pool per record size; size is rounded up to a multiple of 16.
void* Take(std::size_t size);
void* TakeNoThrow(std::size_t size) noexcept;
void Give(void* record, std::size_t size) noexcept;

// Zeroed blocks of any size whose size the caller need not remember: small ones come from
// the pools (the block's pool is known from its address), others from the heap. Blocks of
// TakeBlock go back through GiveBlock only.
void* TakeBlock(std::size_t size) noexcept;
void GiveBlock(void* block) noexcept;

// Whether records come from the pools (off in sanitizer builds). Only a test of the pools
// themselves turns it on there, and gives back what it took before turning it off again.
bool Pooling();
void SetPooling(bool on);

} // namespace recordpool

// Class-level allocation through the pools: put in a record's body.
#define LOFT_POOLED_RECORD(Type)                                                                   \
  static void* operator new(std::size_t size) {                                                    \
    return recordpool::Take(size);                                                                 \
  }                                                                                                \
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {                    \
    return recordpool::TakeNoThrow(size);                                                          \
  }                                                                                                \
  static void operator delete(void* p, std::size_t size) noexcept {                                \
    recordpool::Give(p, size);                                                                     \
  }                                                                                                \
  static void operator delete(void* p, std::size_t size, const std::nothrow_t&) noexcept {         \
    recordpool::Give(p, size);                                                                     \
  }
