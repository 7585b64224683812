#pragma once

#include <compare>
#include <cstdint>

namespace loam {

// A block position; ordered by x, then y, then z.
struct IVec3 {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend auto operator<=>(const IVec3&, const IVec3&) = default;
};

// A chunk position; ordered by x, then z.
struct ChunkPos {
  std::int32_t x = 0;
  std::int32_t z = 0;
  friend auto operator<=>(const ChunkPos&, const ChunkPos&) = default;
};

// floor(v / 16) for the chunk or section of a block coordinate.
constexpr std::int32_t block_to_section(std::int32_t v) { return v >> 4; }
constexpr ChunkPos chunk_of(const IVec3& p) { return {block_to_section(p.x), block_to_section(p.z)}; }

}  // namespace loam
