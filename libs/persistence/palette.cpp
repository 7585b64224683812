#include "persistence/palette.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace loam::palette {
namespace {

constexpr unsigned kMaxIndexBits = 32;  // indices are unsigned 32-bit

// Visits entry i with its value, for i from 0 to count - 1, with the width known at compile time so
// that the inner loop unrolls.
template <unsigned Bits, typename Visit>
void each_fixed(const std::uint64_t* data, std::size_t count, Visit& visit) {
  constexpr std::size_t kPerLong = 64 / Bits;
  constexpr std::uint64_t kMask = (std::uint64_t{1} << Bits) - 1;
  const std::size_t full = count / kPerLong;
  for (std::size_t w = 0; w < full; ++w) {
    const std::uint64_t word = data[w];
    for (std::size_t k = 0; k < kPerLong; ++k)
      visit(w * kPerLong + k, static_cast<std::uint32_t>((word >> (k * Bits)) & kMask));
  }
  const std::size_t rest = count - full * kPerLong;
  for (std::size_t k = 0; k < rest; ++k)
    visit(full * kPerLong + k, static_cast<std::uint32_t>((data[full] >> (k * Bits)) & kMask));
}

template <typename Visit, unsigned... Widths>
void dispatch(unsigned bits, const std::uint64_t* data, std::size_t count, Visit& visit,
              std::integer_sequence<unsigned, Widths...>) {
  (void)((bits == Widths + 1 ? (each_fixed<Widths + 1>(data, count, visit), true) : false) || ...);
}

template <typename Visit>
void each_index(unsigned bits, const std::uint64_t* data, std::size_t count, Visit&& visit) {
  dispatch(bits, data, count, visit, std::make_integer_sequence<unsigned, kMaxIndexBits>{});
}

}  // namespace

std::uint32_t PackedIndices::operator[](std::size_t i) const {
  if (words_ == nullptr) return single_;
  const std::size_t per_long = 64 / bits_;
  const std::uint64_t mask = (std::uint64_t{1} << bits_) - 1;
  return static_cast<std::uint32_t>((words_[i / per_long] >> ((i % per_long) * bits_)) & mask);
}

std::vector<std::uint32_t> PackedIndices::unpacked() const {
  if (words_ == nullptr) return std::vector<std::uint32_t>(count_, single_);
  std::vector<std::uint32_t> out(count_);
  each_index(bits_, words_, count_, [&](std::size_t i, std::uint32_t v) { out[i] = v; });
  return out;
}

void PackedIndices::map(std::span<const std::uint32_t> table, std::span<std::uint32_t> out) const {
  if (table.size() < palette_length_) fatal("palette indices were checked against a longer palette");
  const std::size_t count = std::min<std::size_t>(count_, out.size());
  if (count == 0) return;
  if (words_ == nullptr) {
    std::fill_n(out.begin(), count, table[single_]);
    return;
  }
  const std::uint32_t* ids = table.data();
  std::uint32_t* to = out.data();
  each_index(bits_, words_, count, [&](std::size_t i, std::uint32_t v) { to[i] = ids[v]; });
}

Result<PackedIndices> read_indices(std::size_t palette_length, const std::vector<std::int64_t>* data, std::size_t count,
                                   unsigned minimum_bits, const Shared<NbtRoot>& source) {
  if (palette_length == 0 || palette_length > count)
    return fail(fmt::format("invalid palette length {}", palette_length));
  PackedIndices result;
  result.count_ = static_cast<std::uint32_t>(count);
  result.palette_length_ = static_cast<std::uint32_t>(palette_length);
  if (!data && palette_length == 1) return result;
  const unsigned bits = std::max(minimum_bits, static_cast<unsigned>(std::bit_width(palette_length - 1)));
  if (!data) return fail("multi-entry palette is missing packed data");
  if (bits > kMaxIndexBits) return fail(fmt::format("invalid palette length {}", palette_length));
  const std::size_t per_long = 64 / bits;
  const std::size_t expected = (count + per_long - 1) / per_long;
  if (data->size() != expected) {
    return fail(fmt::format("packed palette has {} longs; expected {}", data->size(), expected));
  }
  result.bits_ = static_cast<std::uint8_t>(bits);
  // Signed and unsigned longs may alias; the bits are what is unpacked.
  const auto* words = reinterpret_cast<const std::uint64_t*>(data->data());
  std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t largest = 0;
  each_index(bits, words, count, [&](std::size_t, std::uint32_t v) {
    smallest = std::min(smallest, v);
    largest = std::max(largest, v);
  });
  if (largest >= palette_length) {
    // The first entry out of bounds is the one reported.
    result.words_ = words;
    for (std::size_t i = 0;; ++i) {
      if (const std::uint32_t v = result[i]; v >= palette_length)
        return fail(fmt::format("palette index {} is out of bounds", v));
    }
  }
  if (smallest == largest) {
    result.single_ = smallest;
  } else if (source) {
    result.source_ = source;
    result.words_ = words;
  } else {
    result.own_ = Shared<std::vector<std::uint64_t>>::make(words, words + data->size());
    result.words_ = result.own_->data();
  }
  return result;
}

Result<std::vector<std::uint32_t>> unpack_indices(std::size_t palette_length, const std::vector<std::int64_t>* data,
                                                  std::size_t count, unsigned minimum_bits) {
  const PackedIndices indices = LOAM_TRY(read_indices(palette_length, data, count, minimum_bits));
  return indices.unpacked();
}

}  // namespace loam::palette
