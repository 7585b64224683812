#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace loam {

// The game's float-to-integer conversion: toward zero, held at the integer type's range, with
// not-a-number giving 0. A plain C++ cast is undefined outside the range.
template <std::signed_integral I, std::floating_point F>
constexpr I saturating_cast(F value) {
  constexpr F low = static_cast<F>(std::numeric_limits<I>::min());  // -2^(n-1), exact
  if (!(value == value)) return 0;
  if (value >= -low) return std::numeric_limits<I>::max();
  if (value <= low) return std::numeric_limits<I>::min();
  return static_cast<I>(value);
}

// floor(value), converted as `saturating_cast` does. Written without std::floor because the baseline
// x86-64 target has no rounding instruction and this runs per texel and per noise sample.
template <std::signed_integral I = std::int32_t, std::floating_point F>
constexpr I saturating_floor(F value) {
  I truncated = saturating_cast<I>(value);
  if (static_cast<F>(truncated) > value && truncated != std::numeric_limits<I>::min()) --truncated;
  return truncated;
}

// a + b held at the integer type's range instead of wrapping (or overflowing, for signed types).
template <std::integral I>
constexpr I saturating_add(I a, std::type_identity_t<I> b) {
  I out{};
  if (!__builtin_add_overflow(a, b, &out)) return out;
  if constexpr (std::is_signed_v<I>) {
    if (b < 0) return std::numeric_limits<I>::min();
  }
  return std::numeric_limits<I>::max();
}

// a - b held at the integer type's range: an unsigned difference stops at 0.
template <std::integral I>
constexpr I saturating_sub(I a, std::type_identity_t<I> b) {
  I out{};
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  if constexpr (std::is_signed_v<I>) {
    if (b < 0) return std::numeric_limits<I>::max();
  }
  return std::numeric_limits<I>::min();
}

// floor(value) when it fits the 32-bit range; none outside it and for not-a-number.
constexpr std::optional<std::int32_t> checked_floor_i32(double value) {
  if (!(value >= -0x1.0p31 && value < 0x1.0p31)) return std::nullopt;
  return saturating_floor<std::int32_t>(value);
}

}  // namespace loam
