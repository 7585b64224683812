#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "core/shared_array.h"
#include "persistence/chunk_nbt.h"
#include "persistence/palette.h"
#include "persistence/region.h"

namespace loam::fuzz {

// The indices are written out into two buffers the run keeps: unpacking each side into a fresh vector
// cost two allocations of 4,096 entries for every section compared.
inline bool same_indices(const palette::PackedIndices& a, const palette::PackedIndices& b) {
  if (a.size() != b.size() || a.palette_length() != b.palette_length()) return false;
  if (a.single() && b.single()) return a.single() == b.single();
  // Every entry lies below the palette's length, which is at most the count: the identity table
  // of the largest count seen serves every palette.
  static std::vector<std::uint32_t> identity;
  static std::vector<std::uint32_t> left;
  static std::vector<std::uint32_t> right;
  if (identity.size() < a.palette_length()) {
    identity.resize(a.size());
    std::iota(identity.begin(), identity.end(), 0U);
  }
  if (left.size() < a.size()) {
    left.resize(a.size());
    right.resize(a.size());
  }
  const std::span<std::uint32_t> out_left(left.data(), a.size());
  const std::span<std::uint32_t> out_right(right.data(), b.size());
  a.map(identity, out_left);
  b.map(identity, out_right);
  return std::ranges::equal(out_left, out_right);
}

inline bool same_light(const SharedArray<std::uint8_t, kLightArrayBytes>& a,
                       const SharedArray<std::uint8_t, kLightArrayBytes>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

inline bool same_section(const RawSection& a, const RawSection& b) {
  return a.y == b.y && a.block_palette == b.block_palette && same_indices(a.block_indices, b.block_indices) &&
         a.biome_palette == b.biome_palette && same_indices(a.biome_indices, b.biome_indices) &&
         same_light(a.block_light, b.block_light) && same_light(a.sky_light, b.sky_light);
}

// Whether a chunk compound passes the header checks a chunk read makes before it reads the sections.
inline bool header_passes(const NbtTag& root, std::int32_t x, std::int32_t z) {
  const auto int_of = [&](std::string_view key) -> std::optional<std::int32_t> {
    const NbtTag* tag = root.compound_get(key);
    const auto* value = tag ? tag->get_if<std::int32_t>() : nullptr;
    return value ? std::optional(*value) : std::nullopt;
  };
  const NbtTag* status = root.compound_get("Status");
  return int_of("xPos") == x && int_of("zPos") == z && int_of("DataVersion") == kSupportedDataVersion &&
         (status == nullptr || status->string() != nullptr);
}

// Play reads a chunk's sections from the payload's bytes, with no tree of its own; on the same bytes it
// must give the sections the tree reader gives, and refuse, with the same message, what that refuses.
// Play's own outcome on `stored` is `decoded` (its decode) or `refused` (its refusal) where the caller
// has it already, so that the bytes are not decoded a second time; it is decoded here otherwise. A
// refusal whose message differs is held against a decode of these very bytes before it counts.
inline void check_sections_match_tree(const StoredChunk& stored, const ChunkDocument* decoded = nullptr,
                                      const Error* refused = nullptr) {
  const auto tree = read_stored_nbt(stored);
  if (!tree) {
    if (decoded != nullptr || (refused == nullptr && chunk_nbt::decode_stored(stored))) std::abort();
    return;
  }
  const auto sections = chunk_nbt::read_sections(tree->tag);
  std::optional<Result<ChunkDocument>> production;
  if (decoded == nullptr && refused == nullptr) production.emplace(chunk_nbt::decode_stored(stored));
  if (decoded != nullptr || (production && *production)) {
    const ChunkDocument& document = decoded != nullptr ? *decoded : **production;
    if (!sections || sections->size() != document.sections.size()) std::abort();
    for (std::size_t i = 0; i < sections->size(); ++i) {
      if (!same_section((*sections)[i], document.sections[i])) std::abort();
    }
    return;
  }
  // Refused with a header that passes: the sections were what failed, in both readers alike.
  if (!header_passes(tree->tag, stored.x, stored.z)) return;
  if (sections) std::abort();
  if (refused != nullptr && sections.error().to_string() == refused->to_string()) return;
  if (!production) production.emplace(chunk_nbt::decode_stored(stored));
  if (*production || sections.error().to_string() != production->error().to_string()) std::abort();
}

}  // namespace loam::fuzz
