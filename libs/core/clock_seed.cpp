/*
 * Turns a wall-clock reading into a 64-bit count of nanoseconds, with readings before 1970 giving
 * 0.
 */
#include "core/clock_seed.h"

namespace loam {

std::uint64_t clock_seed_at(std::chrono::system_clock::time_point now) {
  const auto since = now.time_since_epoch();
  if (since < std::chrono::system_clock::duration::zero()) return 0;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  // A reading of 1.5 s gives 1 * 1'000'000'000 + 500'000'000; the unsigned arithmetic wraps when
  // too large.
  return static_cast<std::uint64_t>(seconds.count()) * 1'000'000'000ull + static_cast<std::uint64_t>(nanos.count());
}

std::uint64_t clock_seed() { return clock_seed_at(std::chrono::system_clock::now()); }

}  // namespace loam
