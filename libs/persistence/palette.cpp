#include "persistence/palette.h"

#include <fmt/format.h>

#include <bit>

namespace loam::palette {

Result<std::vector<std::uint32_t>> unpack_indices(std::size_t palette_length, const std::vector<std::int64_t>* data,
                                                  std::size_t count, unsigned minimum_bits) {
  if (palette_length == 0 || palette_length > count)
    return fail(fmt::format("invalid palette length {}", palette_length));
  if (!data && palette_length == 1) return std::vector<std::uint32_t>(count, 0);
  const unsigned bits = std::max(minimum_bits, static_cast<unsigned>(std::bit_width(palette_length - 1)));
  if (!data) return fail("multi-entry palette is missing packed data");
  const std::size_t per_long = 64 / bits;
  const std::size_t expected = (count + per_long - 1) / per_long;
  if (data->size() != expected) {
    return fail(fmt::format("packed palette has {} longs; expected {}", data->size(), expected));
  }
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  std::vector<std::uint32_t> out(count);
  std::uint32_t out_of_bounds = 0;
  bool bad = false;
  std::size_t i = 0;
  for (const std::int64_t signed_word : *data) {
    auto word = static_cast<std::uint64_t>(signed_word);
    for (std::size_t k = 0; k < per_long && i < count; ++k, ++i, word >>= bits) {
      const auto v = static_cast<std::uint32_t>(word & mask);
      out[i] = v;
      if (v >= palette_length && !bad) {
        bad = true;
        out_of_bounds = v;
      }
    }
  }
  if (bad) return fail(fmt::format("palette index {} is out of bounds", out_of_bounds));
  return out;
}

}  // namespace loam::palette
