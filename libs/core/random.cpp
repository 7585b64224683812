#include "core/random.h"

#include <limits>

#include "core/error.h"

namespace loam {

std::int32_t Lcg48Random::next_int(std::int32_t bound) {
  if (bound <= 0) fatal("random bound must be positive");
  if ((bound & -bound) == bound) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(bound) * next(31)) >> 31);
  }
  std::int32_t bits = 0;
  std::int32_t value = 0;
  do {
    bits = next(31);
    value = bits % bound;
    // The game rejects the draws whose bucket would overflow a signed 32-bit value.
  } while (static_cast<std::int64_t>(bits) - value + (bound - 1) > std::numeric_limits<std::int32_t>::max());
  return value;
}

}  // namespace loam
