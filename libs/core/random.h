#pragma once

#include <cstdint>
#include <optional>

namespace loam {

// What a roll draws from: both generators below, behind one interface so that loot and other rolls do
// not care which stream a table is tied to.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Uniform in [0, 1) with 24 random bits.
  virtual float next_float() = 0;
  // Uniform in [0, bound); none, without consuming anything, for a bound of 0 or below.
  virtual std::optional<std::int32_t> next_bounded(std::int32_t bound) = 0;
};

// The game's 48-bit linear congruential generator. Drops, particles, the star field, model variants
// and positional noise depend on reproducing its exact sequence of draws.
class Lcg48Random {
 public:
  static constexpr std::uint64_t kMultiplier = 0x5DEECE66DULL;
  static constexpr std::uint64_t kAddend = 11;
  static constexpr std::uint64_t kMask = (1ULL << 48) - 1;

  // The affine map that advances the state by several steps at once: state' = multiplier * state + addend.
  struct Jump {
    std::uint64_t multiplier;
    std::uint64_t addend;
  };

  explicit Lcg48Random(std::uint64_t seed) { set_seed(seed); }
  static Lcg48Random from_state(std::uint64_t state) {
    Lcg48Random r(0);
    r.state_ = state & kMask;
    return r;
  }

  void set_seed(std::uint64_t seed) { state_ = (seed ^ kMultiplier) & kMask; }
  std::uint64_t state() const { return state_; }

  // The top `bits` (1 to 32) of the next state, as the game's signed 32-bit draw.
  std::int32_t next(int bits) {
    state_ = (state_ * kMultiplier + kAddend) & kMask;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(state_ >> (48 - bits)));
  }

  // Two 32-bit draws joined, the first as the high word; the sum wraps as the game's does.
  std::int64_t next_long() {
    const std::int32_t high = next(32);
    const std::int32_t low = next(32);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::int64_t>(high)) << 32) +
                                     static_cast<std::uint64_t>(static_cast<std::int64_t>(low)));
  }

  // Uniform in [0, bound); bound must be positive.
  std::int32_t next_int(std::int32_t bound);
  // As `next_int`, with none (and the state untouched) for a bound of 0 or below.
  std::optional<std::int32_t> next_bounded(std::int32_t bound) {
    if (bound <= 0) return std::nullopt;
    return next_int(bound);
  }
  float next_float() { return static_cast<float>(next(24)) * 0x1.0p-24f; }
  bool next_boolean() { return next(1) != 0; }
  // Uniform in [0, 1) with 53 random bits.
  double next_double() {
    const std::int64_t high = next(26);
    const std::int64_t low = next(27);
    return static_cast<double>((high << 27) + low) * 0x1.0p-53;
  }

  // The combined map of `steps` single steps.
  static constexpr Jump jump(std::uint64_t steps) {
    Jump total{1, 0};
    Jump step{kMultiplier, kAddend};
    while (steps != 0) {
      if (steps & 1) total = compose(step, total);
      step = compose(step, step);
      steps >>= 1;
    }
    return total;
  }
  void advance(const Jump& j) { state_ = (state_ * j.multiplier + j.addend) & kMask; }
  // The top `bits` of the state after applying `j`, as `next` would return them.
  std::int32_t next_after(const Jump& j, int bits) {
    advance(j);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(state_ >> (48 - bits)));
  }

 private:
  // outer after inner.
  static constexpr Jump compose(const Jump& outer, const Jump& inner) {
    return {(outer.multiplier * inner.multiplier) & kMask, (outer.multiplier * inner.addend + outer.addend) & kMask};
  }

  std::uint64_t state_ = 0;
};

// The game's xoroshiro128++ generator: two words, low (s0) then high (s1), which are also the state that
// the world's random sequences save.
struct XoroshiroRandom {
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  std::uint64_t next();
  float next_float() { return static_cast<float>(next() >> 40) * 0x1.0p-24f; }
  std::optional<std::int32_t> next_bounded(std::int32_t bound);
  bool next_boolean() { return (next() & 1) != 0; }

  friend bool operator==(const XoroshiroRandom&, const XoroshiroRandom&) = default;
};

// A generator seen through `RandomSource`; it draws from the generator it refers to, which stays the
// caller's.
template <typename Generator>
class RandomSourceOf final : public RandomSource {
 public:
  explicit RandomSourceOf(Generator& generator) : generator_(generator) {}
  float next_float() override { return generator_.next_float(); }
  std::optional<std::int32_t> next_bounded(std::int32_t bound) override { return generator_.next_bounded(bound); }

 private:
  Generator& generator_;
};

}  // namespace loam
