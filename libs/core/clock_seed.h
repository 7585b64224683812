#pragma once

// Seeds for generators that start once per play run: the wall clock in nanoseconds, so every run
// shows other particles. A constructor that makes several generators reads the clock once and
// gives them consecutive readings.

#include <chrono>
#include <cstdint>

#include "core/random.h"

namespace loam {

// The Unix time in nanoseconds (seconds * 1e9 + nanoseconds, wrapping in 64 bits), or 0 when the
// clock reads before 1970.
std::uint64_t clock_seed();

// The same for a given clock reading, for tests.
std::uint64_t clock_seed_at(std::chrono::system_clock::time_point now);

// A generator seeded with the reading `t`: state (t mod 2^48) XOR 0x5DEECE66D.
inline Lcg48Random clock_seeded(std::uint64_t t) { return Lcg48Random(t); }

}  // namespace loam
