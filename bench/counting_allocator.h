#pragma once

// Replaces the global allocation functions with ones that count every allocation, so that a benchmark
// can report allocations per operation for the loops that should make none. Include it from one source
// file of a benchmark executable only: the replacements are definitions.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace loam::bench {

inline std::atomic<std::int64_t> allocations{0};

// Out of line, so that the compiler does not pair the malloc inside it with the replaced deletes.
[[gnu::noinline]] inline void* counted_alloc(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  allocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}

inline void* counted_alloc_or_null(std::size_t size) noexcept {
  try {
    return counted_alloc(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace loam::bench

void* operator new(std::size_t size) { return loam::bench::counted_alloc(size); }
void* operator new[](std::size_t size) { return loam::bench::counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return loam::bench::counted_alloc_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return loam::bench::counted_alloc_or_null(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
