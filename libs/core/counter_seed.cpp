/*
 * Mixes the clock with an atomic counter, so threads that read the same nanosecond still get
 * different seeds.
 */
#include "core/counter_seed.h"

#include <atomic>
#include <chrono>

namespace loam {
namespace {

std::atomic<std::uint64_t> seed_counter{0};

}  // namespace

std::uint64_t counter_seed_at(std::uint64_t nanoseconds) {
  // fetch_add returns the value before the step, so the first call yields its reading unchanged.
  return nanoseconds ^ seed_counter.fetch_add(kCounterSeedStep, std::memory_order_relaxed);
}

std::uint64_t counter_seed() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return counter_seed_at(ns < 0 ? 0 : static_cast<std::uint64_t>(ns));
}

}  // namespace loam
