/*
 * Draws bounded integers from both generators and steps the xoroshiro one. A bounded draw may
 * reject values and draw again, so it can advance the state more than once.
 */
#include "core/random.h"

#include <limits>

#include "core/error.h"

namespace loam {

std::int32_t Lcg48Random::next_int(std::int32_t bound) {
  if (bound <= 0) fatal("random bound must be positive");
  // A power of two needs no rejection: bound 8 takes the top three bits of one 31-bit draw.
  if ((bound & -bound) == bound) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(bound) * next(31)) >> 31);
  }
  std::int32_t bits = 0;
  std::int32_t value = 0;
  // With bound 10, draws from 2147483640 up are rejected, as their bucket of ten would pass
  // 2147483647.
  do {
    bits = next(31);
    value = bits % bound;
    // The game rejects the draws whose bucket would overflow a signed 32-bit value.
  } while (static_cast<std::int64_t>(bits) - value + (bound - 1) > std::numeric_limits<std::int32_t>::max());
  return value;
}

namespace {

constexpr std::uint64_t rotl(std::uint64_t value, int shift) { return (value << shift) | (value >> (64 - shift)); }

}  // namespace

std::uint64_t XoroshiroRandom::next() {
  const std::uint64_t s0 = low;
  const std::uint64_t s1 = high;
  const std::uint64_t out = rotl(s0 + s1, 17) + s0;
  const std::uint64_t t = s1 ^ s0;
  low = rotl(s0, 49) ^ t ^ (t << 21);
  high = rotl(t, 28);
  return out;
}

std::optional<std::int32_t> XoroshiroRandom::next_bounded(std::int32_t bound) {
  if (bound <= 0) return std::nullopt;
  const auto unsigned_bound = static_cast<std::uint32_t>(bound);
  // Rejecting the low products below the threshold makes every result equally likely.
  const std::uint32_t threshold = (0u - unsigned_bound) % unsigned_bound;
  while (true) {
    // The high word is the result and the low word decides rejection. Bound 3 has threshold 1, so
    // only a low word of 0 is redrawn.
    const std::uint64_t product = (next() & 0xFFFFFFFFULL) * unsigned_bound;
    if (static_cast<std::uint32_t>(product) >= threshold) return static_cast<std::int32_t>(product >> 32);
  }
}

}  // namespace loam
