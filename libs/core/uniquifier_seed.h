#pragma once

#include <cstdint>

namespace loam {

// A seed for a new generator: the process-wide uniquifier, advanced atomically, XOR the wall clock in
// nanoseconds; each call advances the uniquifier, so no two generators share a seed.
std::uint64_t new_random_seed();

}  // namespace loam
