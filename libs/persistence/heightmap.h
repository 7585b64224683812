#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "persistence/nbt_tag.h"

namespace loam {

enum class HeightmapKind : std::uint8_t { MotionBlocking = 0, WorldSurface = 1, OceanFloor = 2 };

inline constexpr std::size_t kHeightmapKinds = 3;
inline constexpr std::size_t kHeightmapColumns = 256;
inline constexpr std::int32_t kMinDimensionY = -2048;
inline constexpr std::int32_t kMaxDimensionY = 2048;

// Per column, one more than the y of the highest counted block, measured from min_y.
struct Heightmaps {
  std::array<std::optional<std::array<std::uint32_t, kHeightmapColumns>>, kHeightmapKinds> columns;
  std::int32_t min_y = 0;
  std::int32_t max_y = 0;

  // The y of the top block of column (x, z); min_y - 1 for an empty column; none for an absent kind.
  std::optional<std::int32_t> top_y(HeightmapKind kind, std::int32_t x, std::int32_t z) const;
};

namespace heightmap {

// Decodes the Heightmaps compound of a chunk root. A missing or malformed kind is absent, not an error.
Result<Heightmaps> decode(const NbtTag& root, std::int32_t min_y, std::int32_t max_y);
// The value of the only entry named `key`; none when there is none, an error when there are two.
Result<const NbtTag*> unique_field(const NbtCompound& compound, std::string_view key);

}  // namespace heightmap
}  // namespace loam
