/*
 * Derives repeatable random values from fixed inputs: a block column's uniform and Gaussian draws,
 * and the starting state of a named random sequence. The column path seeds a 48-bit generator,
 * then computes each draw by a jump from a base state that must move on by exactly the draws used.
 * The sequence path combines seed, salt and an optional identifier hash, then mixes both words.
 */
#include "core/seeded_random.h"

#include <cmath>
#include <vector>

#include "core/digest.h"

namespace loam {
namespace {

// The draws of a column run straight off one base state: each draw is the base advanced by its own
// precomputed jump, and the base moves on by the number of draws taken.
constexpr Lcg48Random::Jump kStep1 = Lcg48Random::jump(1);
constexpr Lcg48Random::Jump kStep2 = Lcg48Random::jump(2);
constexpr Lcg48Random::Jump kStep3 = Lcg48Random::jump(3);
constexpr Lcg48Random::Jump kStep4 = Lcg48Random::jump(4);

constexpr std::uint64_t draw_state(std::uint64_t base, const Lcg48Random::Jump& j) {
  return (base * j.multiplier + j.addend) & Lcg48Random::kMask;
}
// Output comes from the high end of the 48-bit state, so 26 bits means a shift by 22.
constexpr std::int64_t top_bits(std::uint64_t state, int bits) {
  return static_cast<std::int64_t>(state >> (48 - bits));
}

// next_double over the two states after `base`, as a generator would draw it.
constexpr double double_from(std::uint64_t base, const Lcg48Random::Jump& high, const Lcg48Random::Jump& low) {
  return static_cast<double>((top_bits(draw_state(base, high), 26) << 27) + top_bits(draw_state(base, low), 27)) *
         0x1.0p-53;
}

constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kSilverRatio = 0x6A09E667F3BCC909ULL;

constexpr std::uint64_t mix_stafford13(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

GaussianDraw positional_gaussian(std::int32_t x, std::int32_t z) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uz = static_cast<std::uint32_t>(z);
  // The arithmetic is unsigned so that it wraps; the result is then read as signed and
  // sign-extended to 64 bits for seeding. Column (1, 0) gives 3121 + 45238971 = 45242092.
  const auto seed = static_cast<std::int32_t>(((ux * 3121u + 45238971u) * ux) ^ ((uz * 418711u + 13761u) * uz));
  std::uint64_t base = Lcg48Random(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed))).state();

  GaussianDraw draw;
  draw.first = double_from(base, kStep1, kStep2);
  // Skips the two states `first` used, since the jumps below count from the new base.
  base = draw_state(base, kStep2);
  double a = 0, b = 0, s = 0;
  // The polar method: keep trying points until one lies inside the unit circle. Zero is refused
  // because the logarithm and division below would fail on it. Each try uses four states, so with
  // one try `second` comes from the seventh and eighth.
  do {
    a = 2 * double_from(base, kStep1, kStep2) - 1;
    b = 2 * double_from(base, kStep3, kStep4) - 1;
    base = draw_state(base, kStep4);
    s = a * a + b * b;
  } while (s >= 1 || s == 0);
  const double m = std::sqrt(-2 * std::log(s) / s);
  draw.gauss_a = static_cast<float>(a * m);
  draw.gauss_b = static_cast<float>(b * m);
  draw.second = double_from(base, kStep1, kStep2);
  return draw;
}

XoroshiroRandom random_sequence_seed(std::int64_t world_seed, std::int32_t salt, bool include_world_seed,
                                     std::optional<std::string_view> identifier) {
  // The salt is sign-extended, so a salt of -1 flips all 64 bits.
  const std::uint64_t s = (include_world_seed ? static_cast<std::uint64_t>(world_seed) : 0) ^
                          static_cast<std::uint64_t>(static_cast<std::int64_t>(salt));
  std::uint64_t low = s ^ kSilverRatio;
  // Derived before the identifier is mixed in, so the hash's first half affects only `low`.
  std::uint64_t high = low + kGoldenRatio;
  if (identifier) {
    const std::vector<std::uint8_t> digest =
        md5(std::span(reinterpret_cast<const std::uint8_t*>(identifier->data()), identifier->size()));
    std::uint64_t first = 0, second = 0;
    for (int i = 0; i < 8; ++i) {
      // Reads the digest big-endian: byte 0 becomes the top byte of `first`, byte 8 that of
      // `second`.
      first = first << 8 | digest[i];
      second = second << 8 | digest[8 + i];
    }
    low ^= first;
    high ^= second;
  }
  low = mix_stafford13(low);
  high = mix_stafford13(high);
  // An all-zero state would make the generator return 0 forever, so fixed words replace it.
  if (low == 0 && high == 0) return {kGoldenRatio, kSilverRatio};
  return {low, high};
}

}  // namespace loam
