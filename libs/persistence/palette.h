#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"

namespace loam::palette {

class PackedWords;

inline constexpr unsigned kMinBlockBits = 4;
inline constexpr unsigned kMinBiomeBits = 1;
inline constexpr std::size_t kBlocksPerSection = 4096;
inline constexpr std::size_t kBiomesPerSection = 64;

// Palette indices kept in their saved packed form once checked against their palette: a section
// waiting to be decoded holds one copy of its packed longs, and indices that never vary hold no data
// at all. An empty value has no entries. Copies share the longs.
class PackedIndices {
 public:
  PackedIndices() = default;
  PackedIndices(const PackedIndices&) = default;
  PackedIndices& operator=(const PackedIndices&) = default;
  PackedIndices(PackedIndices&& other) noexcept { *this = std::move(other); }
  PackedIndices& operator=(PackedIndices&& other) noexcept {
    own_ = std::move(other.own_);
    words_ = std::exchange(other.words_, nullptr);
    count_ = std::exchange(other.count_, 0);
    single_ = other.single_;
    palette_length_ = other.palette_length_;
    bits_ = other.bits_;
    return *this;
  }

  std::size_t size() const { return count_; }
  // The length of the palette the entries were checked against: every entry lies below it.
  std::size_t palette_length() const { return palette_length_; }
  bool empty() const { return count_ == 0; }
  // The index every entry holds, when they all hold the same one (always so for a one-entry palette).
  std::optional<std::uint32_t> single() const {
    return words_ == nullptr && count_ != 0 ? std::optional<std::uint32_t>(single_) : std::nullopt;
  }
  std::uint32_t operator[](std::size_t i) const;
  std::vector<std::uint32_t> unpacked() const;
  // out[i] = table[entry i] for the first min(size, out.size()) entries. The table holds one value per
  // palette entry; every entry was checked against the palette's length when read, so the entries
  // themselves are not checked again, only the table's length, once.
  void map(std::span<const std::uint32_t> table, std::span<std::uint32_t> out) const;

  friend bool operator==(const PackedIndices& packed, const std::vector<std::uint32_t>& list) {
    return packed.unpacked() == list;
  }

 private:
  // The checks of `read_indices` on `word_count` longs at `words` (null when there are none); the
  // result reads them where they are, when they vary.
  static Result<PackedIndices> checked(std::size_t palette_length, const std::uint64_t* words, std::size_t word_count,
                                       std::size_t count, unsigned minimum_bits);
  friend Result<PackedIndices> read_indices(std::size_t, const std::vector<std::int64_t>*, std::size_t, unsigned);
  friend Result<PackedIndices> read_big_endian_indices(std::size_t, std::optional<std::span<const std::uint8_t>>,
                                                       std::size_t, unsigned, PackedWords&);

  // The block holding the longs, never written once read; `words_` points into it.
  Shared<std::unique_ptr<std::uint64_t[]>> own_;
  const std::uint64_t* words_ = nullptr;  // null when every entry is `single_`
  std::uint32_t count_ = 0;
  std::uint32_t single_ = 0;
  std::uint32_t palette_length_ = 0;
  std::uint8_t bits_ = 0;
};

// The `count` palette indices packed into `data`: max(minimum, bit length of length - 1) bits each,
// floor(64 / bits) to a long, lowest bits first, checked against the palette's length. `data` may be
// omitted only for a one-entry palette. Indices that vary keep a copy of the longs.
Result<PackedIndices> read_indices(std::size_t palette_length, const std::vector<std::int64_t>* data, std::size_t count,
                                   unsigned minimum_bits);
// The longs of many packed indices read one after another (a document's sections), in a few blocks
// that the indices share: a chunk's varied storages then cost one allocation together, not two each.
// A block lives as long as any indices in it.
class PackedWords {
 public:
  // `expected` is about the number of longs the reads will keep; the first block is made that large
  // (within bounds), later ones as large as the last.
  explicit PackedWords(std::size_t expected = 0) : next_size_(expected) {}

 private:
  friend Result<PackedIndices> read_big_endian_indices(std::size_t, std::optional<std::span<const std::uint8_t>>,
                                                       std::size_t, unsigned, PackedWords&);

  // Room for `n` longs at the end of the last block, made when it has too little; `keep` takes them.
  std::uint64_t* room(std::size_t n);
  void keep(std::size_t n) { used_ += n; }

  static constexpr std::size_t kMinBlockWords = 64;
  static constexpr std::size_t kMaxBlockWords = 4096;
  Shared<std::unique_ptr<std::uint64_t[]>> block_;
  std::size_t used_ = 0;
  std::size_t size_ = 0;
  std::size_t next_size_ = 0;
};

// The same from the payload of a saved long array: its 32-bit count, then its longs big-endian. Longs
// that are kept lie in `words`.
Result<PackedIndices> read_big_endian_indices(std::size_t palette_length,
                                              std::optional<std::span<const std::uint8_t>> data, std::size_t count,
                                              unsigned minimum_bits, PackedWords& words);
// The same with a store of its own.
Result<PackedIndices> read_big_endian_indices(std::size_t palette_length,
                                              std::optional<std::span<const std::uint8_t>> data, std::size_t count,
                                              unsigned minimum_bits);
// The same indices as a list.
Result<std::vector<std::uint32_t>> unpack_indices(std::size_t palette_length, const std::vector<std::int64_t>* data,
                                                  std::size_t count, unsigned minimum_bits);

}  // namespace loam::palette
