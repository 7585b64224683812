#pragma once

// Seeds for generators that need only differ from one another and from run to run (needle spins,
// particle jitter): the clock mixed with a process-wide counter, so two seeds taken in the same
// nanosecond still differ.

#include <cstdint>

namespace loam {

inline constexpr std::uint64_t kCounterSeedStep = 0x9E3779B97F4A7C15ull;

// The clock in nanoseconds since 1970 (0 before it) XOR the counter, which then advances by
// `kCounterSeedStep`. Hand it to `Lcg48Random`, whose seeding scrambles and masks it.
std::uint64_t counter_seed();

// The same with a given clock reading, for tests.
std::uint64_t counter_seed_at(std::uint64_t nanoseconds);

}  // namespace loam
