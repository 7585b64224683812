#pragma once

// Replaces the global allocation functions with ones that keep the heap bytes the program holds and
// their peak, so that a benchmark can report what one operation needs at most. Include it from one
// source file of a benchmark executable only: the replacements are definitions.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace loam::bench {

inline std::atomic<std::int64_t> live_bytes{0};
inline std::atomic<std::int64_t> peak_bytes{0};

// Off while a stretch is timed on several threads: every allocation would otherwise meet every other
// thread's on the two shared counters, and the figure would measure that cache line instead of the
// code. Only this flag's line is shared then, and it is only read.
inline std::atomic<bool> counting{true};

// Every block carries the size asked for in front of it, so the figures are the program's own and do
// not move with the allocator's rounding.
inline constexpr std::size_t kSizeHeader = alignof(std::max_align_t);

// Out of line, so that the compiler does not pair the malloc inside it with the replaced deletes.
[[gnu::noinline]] inline void* tracked_alloc(std::size_t size) {
  if (size > SIZE_MAX - kSizeHeader) throw std::bad_alloc();
  auto* block = static_cast<unsigned char*>(std::malloc(size + kSizeHeader));
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, &size, sizeof size);
  if (!counting.load(std::memory_order_relaxed)) return block + kSizeHeader;
  const auto bytes = static_cast<std::int64_t>(size);
  const std::int64_t now = live_bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::int64_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return block + kSizeHeader;
}

inline void* tracked_alloc_or_null(std::size_t size) noexcept {
  try {
    return tracked_alloc(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

inline void tracked_free(void* p) noexcept {
  if (p == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kSizeHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  if (counting.load(std::memory_order_relaxed))
    live_bytes.fetch_sub(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  std::free(block);
}

// Holds the counting off for its lifetime. The held figure drifts meanwhile, by what is allocated or
// freed uncounted, so a peak is read only against `restart_peak` taken with the counting on.
class Uncounted {
 public:
  Uncounted() { counting.store(false); }
  ~Uncounted() { counting.store(true); }
  Uncounted(const Uncounted&) = delete;
  Uncounted& operator=(const Uncounted&) = delete;
};

// Starts a new peak at what is held now, and returns that level.
inline std::int64_t restart_peak() {
  const std::int64_t now = live_bytes.load();
  peak_bytes.store(now);
  return now;
}

}  // namespace loam::bench

void* operator new(std::size_t size) { return loam::bench::tracked_alloc(size); }
void* operator new[](std::size_t size) { return loam::bench::tracked_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return loam::bench::tracked_alloc_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return loam::bench::tracked_alloc_or_null(size);
}
void operator delete(void* p) noexcept { loam::bench::tracked_free(p); }
void operator delete[](void* p) noexcept { loam::bench::tracked_free(p); }
void operator delete(void* p, std::size_t) noexcept { loam::bench::tracked_free(p); }
void operator delete[](void* p, std::size_t) noexcept { loam::bench::tracked_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { loam::bench::tracked_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { loam::bench::tracked_free(p); }
