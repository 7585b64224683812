#include "persistence/palette.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <utility>

namespace loam::palette {
namespace {

constexpr unsigned kMaxIndexBits = 32;  // indices are unsigned 32-bit

// Unpacks with the width known at compile time, so that the inner loop unrolls; returns the largest
// index, which is all the bounds check needs on the common path.
template <unsigned Bits>
std::uint32_t unpack_fixed(const std::int64_t* data, std::size_t count, std::uint32_t* out) {
  constexpr std::size_t kPerLong = 64 / Bits;
  constexpr std::uint64_t kMask = (std::uint64_t{1} << Bits) - 1;
  std::uint32_t largest = 0;
  const std::size_t full = count / kPerLong;
  for (std::size_t w = 0; w < full; ++w) {
    const auto word = static_cast<std::uint64_t>(data[w]);
    for (std::size_t k = 0; k < kPerLong; ++k) {
      const auto v = static_cast<std::uint32_t>((word >> (k * Bits)) & kMask);
      out[w * kPerLong + k] = v;
      largest = std::max(largest, v);
    }
  }
  const std::size_t rest = count - full * kPerLong;
  if (rest) {
    const auto word = static_cast<std::uint64_t>(data[full]);
    for (std::size_t k = 0; k < rest; ++k) {
      const auto v = static_cast<std::uint32_t>((word >> (k * Bits)) & kMask);
      out[full * kPerLong + k] = v;
      largest = std::max(largest, v);
    }
  }
  return largest;
}

template <unsigned... Widths>
std::uint32_t dispatch(unsigned bits, const std::int64_t* data, std::size_t count, std::uint32_t* out,
                       std::integer_sequence<unsigned, Widths...>) {
  std::uint32_t largest = 0;
  (void)((bits == Widths + 1 ? (largest = unpack_fixed<Widths + 1>(data, count, out), true) : false) || ...);
  return largest;
}

std::uint32_t unpack_with(unsigned bits, const std::int64_t* data, std::size_t count, std::uint32_t* out) {
  return dispatch(bits, data, count, out, std::make_integer_sequence<unsigned, kMaxIndexBits>{});
}

}  // namespace

Result<std::vector<std::uint32_t>> unpack_indices(std::size_t palette_length, const std::vector<std::int64_t>* data,
                                                  std::size_t count, unsigned minimum_bits) {
  if (palette_length == 0 || palette_length > count)
    return fail(fmt::format("invalid palette length {}", palette_length));
  if (!data && palette_length == 1) return std::vector<std::uint32_t>(count, 0);
  const unsigned bits = std::max(minimum_bits, static_cast<unsigned>(std::bit_width(palette_length - 1)));
  if (!data) return fail("multi-entry palette is missing packed data");
  if (bits > kMaxIndexBits) return fail(fmt::format("invalid palette length {}", palette_length));
  const std::size_t per_long = 64 / bits;
  const std::size_t expected = (count + per_long - 1) / per_long;
  if (data->size() != expected) {
    return fail(fmt::format("packed palette has {} longs; expected {}", data->size(), expected));
  }
  std::vector<std::uint32_t> out(count);
  const std::uint32_t largest = unpack_with(bits, data->data(), count, out.data());
  if (largest >= palette_length) {
    const auto bad = std::ranges::find_if(out, [&](std::uint32_t v) { return v >= palette_length; });
    return fail(fmt::format("palette index {} is out of bounds", *bad));
  }
  return out;
}

}  // namespace loam::palette
