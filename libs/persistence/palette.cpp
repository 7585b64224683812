#include "persistence/palette.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "core/processor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What a check of every entry against the palette finds, learnt a whole long at a time.
struct IndexScan {
  bool out_of_bounds = false;  // some entry is not below the palette's length
  bool uniform = false;        // every entry equals the first
};

// The low `n` bits set, for n from 0 to 64.
constexpr std::uint64_t low_bits(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// A one at the lowest bit of every `step`-th entry of a long, from entry 0 up to `entries` entries,
// for entries `bits` wide: multiplied by a value, it repeats that value in each of those entries.
constexpr std::uint64_t entry_ones(unsigned bits, std::size_t entries, std::size_t step) {
  std::uint64_t ones = 0;
  for (std::size_t k = 0; k < entries; k += step) ones |= std::uint64_t{1} << (k * bits);
  return ones;
}

// For each width, the ones of every entry of a whole long, of its entries 0, 2, 4, ..., and of its
// entries 1, 3, 5, ... shifted down by one entry.
struct EntryOnes {
  std::uint64_t all = 0;
  std::uint64_t even = 0;
  std::uint64_t odd = 0;
};
constexpr std::array<EntryOnes, kMaxIndexBits + 1> kEntryOnes = [] {
  std::array<EntryOnes, kMaxIndexBits + 1> table{};
  for (unsigned bits = 1; bits <= kMaxIndexBits; ++bits) {
    const std::size_t per_long = 64 / bits;
    table[bits] = {entry_ones(bits, per_long, 1), entry_ones(bits, per_long, 2), entry_ones(bits, per_long - 1, 2)};
  }
  return table;
}();

// Entries lie `bits` wide with no room between them, so a long's entries are tested in two halves:
// with every other entry masked out, each entry left has `bits` zero bits above it, and adding
// 2^bits - length to it carries into them exactly when the entry is not below the length. Bits above
// a long's last entry, and above the last entry of the last long, belong to no entry and are ignored.
[[gnu::always_inline]] inline IndexScan scan_indices_in(const std::uint64_t* words, std::size_t count, unsigned bits,
                                                        std::uint64_t length) {
  const std::size_t per_long = 64 / bits;
  const std::uint64_t field = low_bits(bits);
  const std::uint64_t excess = (std::uint64_t{1} << bits) - length;  // the length is at most 2^bits
  // A half's entries masked, the excess added to each, and the bit just above each, where it carries.
  struct Half {
    std::uint64_t mask = 0;
    std::uint64_t add = 0;
    std::uint64_t carry = 0;
  };
  const auto half = [&](std::uint64_t ones) { return Half{field * ones, excess * ones, ones << bits}; };
  const auto over = [&](std::uint64_t word, const Half& even, const Half& odd) {
    const std::uint64_t even_carries = ((word & even.mask) + even.add) & even.carry;
    const std::uint64_t odd_carries = (((word >> bits) & odd.mask) + odd.add) & odd.carry;
    return (even_carries | odd_carries) != 0;
  };
  const EntryOnes& ones = kEntryOnes[bits];
  const std::uint64_t repeated = (words[0] & field) * ones.all;

  IndexScan scan{false, true};
  const std::size_t full = count / per_long;
  const Half even = half(ones.even);
  const Half odd = half(ones.odd);
  const std::uint64_t entries = low_bits(per_long * bits);
  // The whole longs are folded into two words, with every mask a local the loop keeps in registers,
  // so that it has no branch and several longs are tested at once. Both halves' sums lie where the
  // even entries do, each no wider than its entry and the carry bit above it, so they are or-ed
  // together as they are and only the carry bits are picked out at the end; the odd half's entries
  // are the even half's or fewer.
  const std::uint64_t even_mask = even.mask, even_add = even.add;
  const std::uint64_t odd_mask = odd.mask, odd_add = odd.add;
  std::uint64_t sums = 0;
  std::uint64_t differs = 0;
  for (std::size_t w = 0; w < full; ++w) {
    const std::uint64_t word = words[w];
    sums |= ((word & even_mask) + even_add) | (((word >> bits) & odd_mask) + odd_add);
    differs |= (word & entries) ^ repeated;
  }
  scan.out_of_bounds = (sums & even.carry) != 0;
  scan.uniform = differs == 0;
  if (const std::size_t rest = count - full * per_long; rest != 0) {
    const std::uint64_t used = low_bits(rest * bits);
    scan.out_of_bounds |= over(words[full] & used, half(entry_ones(bits, rest, 2)),
                               half(entry_ones(bits, rest - 1, 2)));
    scan.uniform &= (words[full] & used) == (repeated & used);
  }
  return scan;
}

IndexScan scan_indices_narrow(const std::uint64_t* words, std::size_t count, unsigned bits, std::uint64_t length) {
  return scan_indices_in(words, count, bits, length);
}

// The `n` longs of a saved long array's payload at `from`, put in native order at `to`. The baseline
// instruction set has no byte shuffle, so two longs at a time have the bytes of each 16-bit half
// swapped by shifts and then the halves reversed: fewer instructions a long than a swap of each.
void native_words_narrow(const std::uint8_t* from, std::uint64_t* to, std::size_t n) {
  std::size_t w = 0;
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    for (; w + 2 <= n; w += 2) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8 * w));
      v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + w), v);
    }
  }
#endif
  for (; w < n; ++w) {
    std::uint64_t word;
    std::memcpy(&word, from + 8 * w, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
    to[w] = word;
  }
}

#if defined(LOAM_AVX2)
// The two passes over a section's longs, twice as wide where the processor has AVX2: the check is
// the same loop built for it, the byte order a shuffle the baseline lacks, with the longs past its
// last whole vector left to the narrow pass.
[[gnu::target("avx2")]] IndexScan scan_indices_wide(const std::uint64_t* words, std::size_t count, unsigned bits,
                                                    std::uint64_t length) {
  return scan_indices_in(words, count, bits, length);
}

[[gnu::target("avx2")]] void native_words_wide(const std::uint8_t* from, std::uint64_t* to, std::size_t n) {
  std::size_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const __m256i reversed = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1,
                                              0, 15, 14, 13, 12, 11, 10, 9, 8);
    for (; w + 4 <= n; w += 4) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 8 * w));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + w), _mm256_shuffle_epi8(v, reversed));
    }
  }
  native_words_narrow(from + 8 * w, to + w, n - w);
}
#endif

IndexScan scan_indices(const std::uint64_t* words, std::size_t count, unsigned bits, std::uint64_t length) {
#if defined(LOAM_AVX2)
  if (processor_has_avx2()) return scan_indices_wide(words, count, bits, length);
#endif
  return scan_indices_narrow(words, count, bits, length);
}

void native_words(const std::uint8_t* from, std::uint64_t* to, std::size_t n) {
#if defined(LOAM_AVX2)
  if (processor_has_avx2()) return native_words_wide(from, to, n);
#endif
  native_words_narrow(from, to, n);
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

Result<PackedIndices> PackedIndices::checked(std::size_t palette_length, const std::uint64_t* words,
                                             std::size_t word_count, std::size_t count, unsigned minimum_bits) {
  if (palette_length == 0 || palette_length > count)
    return fail(fmt::format("invalid palette length {}", palette_length));
  PackedIndices result;
  result.count_ = static_cast<std::uint32_t>(count);
  result.palette_length_ = static_cast<std::uint32_t>(palette_length);
  if (!words && palette_length == 1) return result;
  const unsigned bits = std::max(minimum_bits, static_cast<unsigned>(std::bit_width(palette_length - 1)));
  if (!words) return fail("multi-entry palette is missing packed data");
  if (bits > kMaxIndexBits) return fail(fmt::format("invalid palette length {}", palette_length));
  const std::size_t per_long = 64 / bits;
  const std::size_t expected = (count + per_long - 1) / per_long;
  if (word_count != expected) {
    return fail(fmt::format("packed palette has {} longs; expected {}", word_count, expected));
  }
  result.bits_ = static_cast<std::uint8_t>(bits);
  const IndexScan scan = scan_indices(words, count, bits, palette_length);
  if (scan.out_of_bounds) {
    // The first entry out of bounds is the one reported.
    result.words_ = words;
    for (std::size_t i = 0;; ++i) {
      if (const std::uint32_t v = result[i]; v >= palette_length)
        return fail(fmt::format("palette index {} is out of bounds", v));
    }
  }
  if (scan.uniform) {
    result.single_ = static_cast<std::uint32_t>(words[0] & low_bits(bits));
  } else {
    result.words_ = words;
  }
  return result;
}

Result<PackedIndices> read_indices(std::size_t palette_length, const std::vector<std::int64_t>* data, std::size_t count,
                                   unsigned minimum_bits) {
  // Signed and unsigned longs may alias; the bits are what is unpacked.
  const auto* words = data ? reinterpret_cast<const std::uint64_t*>(data->data()) : nullptr;
  PackedIndices result =
      LOAM_TRY(PackedIndices::checked(palette_length, words, data ? data->size() : 0, count, minimum_bits));
  if (result.words_ != nullptr) {
    result.own_ =
        Shared<std::unique_ptr<std::uint64_t[]>>::make(std::make_unique_for_overwrite<std::uint64_t[]>(data->size()));
    std::uint64_t* own = result.own_->get();
    std::copy(words, words + data->size(), own);
    result.words_ = own;
  }
  return result;
}

std::uint64_t* PackedWords::room(std::size_t n) {
  // No longs read as no data at all, as an empty vector's storage does.
  if (n == 0) return nullptr;
  if (size_ - used_ < n) {
    size_ = std::max(n, std::clamp(next_size_, kMinBlockWords, kMaxBlockWords));
    next_size_ = size_;
    block_ = Shared<std::unique_ptr<std::uint64_t[]>>::make(std::make_unique_for_overwrite<std::uint64_t[]>(size_));
    used_ = 0;
  }
  return block_->get() + used_;
}

Result<PackedIndices> read_big_endian_indices(std::size_t palette_length,
                                              std::optional<std::span<const std::uint8_t>> data, std::size_t count,
                                              unsigned minimum_bits, PackedWords& store) {
  if (!data) return PackedIndices::checked(palette_length, nullptr, 0, count, minimum_bits);
  // The longs are put in native order before they are checked, into the room the result keeps when
  // they vary (a section's indices nearly always do); room not kept is used by the next read.
  const std::span<const std::uint8_t> bytes = data->subspan(4);
  const std::size_t n = bytes.size() / 8;
  std::uint64_t* words = store.room(n);
  native_words(bytes.data(), words, n);
  PackedIndices result = LOAM_TRY(PackedIndices::checked(palette_length, words, n, count, minimum_bits));
  if (result.words_ != nullptr) {
    result.own_ = store.block_;
    store.keep(n);
  }
  return result;
}

Result<PackedIndices> read_big_endian_indices(std::size_t palette_length,
                                              std::optional<std::span<const std::uint8_t>> data, std::size_t count,
                                              unsigned minimum_bits) {
  PackedWords store(data ? data->size() / 8 : 0);
  return read_big_endian_indices(palette_length, data, count, minimum_bits, store);
}

Result<std::vector<std::uint32_t>> unpack_indices(std::size_t palette_length, const std::vector<std::int64_t>* data,
                                                  std::size_t count, unsigned minimum_bits) {
  const PackedIndices indices = LOAM_TRY(read_indices(palette_length, data, count, minimum_bits));
  return indices.unpacked();
}

}  // namespace loam::palette
