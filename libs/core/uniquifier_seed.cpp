/*
 * Makes seeds by multiplying a shared atomic state and mixing in the clock.
 */
#include "core/uniquifier_seed.h"

#include <atomic>
#include <chrono>

namespace loam {

std::uint64_t new_random_seed() {
  static std::atomic<std::uint64_t> uniquifier{8682522807148012ULL};
  constexpr std::uint64_t kStep = 1181783497276652981ULL;
  std::uint64_t current = uniquifier.load(std::memory_order_relaxed);
  // A failed exchange reloads current, so next must be computed again before each retry.
  std::uint64_t next = current * kStep;
  while (!uniquifier.compare_exchange_weak(current, next, std::memory_order_relaxed)) next = current * kStep;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A clock set before the epoch gives a negative count and is left out.
  return nanos < 0 ? next : next ^ static_cast<std::uint64_t>(nanos);
}

}  // namespace loam
