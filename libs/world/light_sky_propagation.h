#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "core/position.h"
#include "world/light_block.h"
#include "world/light_sky_column.h"
#include "world/loaded.h"

namespace loam {

// One block change that matters to sky light, with its column's height before and after it
// (kNoSkyHeight for none).
struct SkyColumnChange {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t old_height = kNoSkyHeight;
  std::int32_t new_height = kNoSkyHeight;
  friend bool operator==(const SkyColumnChange&, const SkyColumnChange&) = default;
};

// The height of column (x, z), kNoSkyHeight when nothing stops sky light; none when it cannot be told.
using ColumnHeightSource = std::function<std::optional<std::int32_t>(std::int32_t x, std::int32_t z)>;

namespace sky_propagation {

// A dense box above this many cells is never allocated.
inline constexpr std::uint64_t kMaxBoxCells = 4'000'000;
// Sparse sets of changes in a big box are split into clusters.
inline constexpr std::size_t kSparseChangeLimit = 512;
inline constexpr std::uint64_t kSparseBoxCells = 200'000;
inline constexpr std::uint64_t kCellsPerSpanLevel = 841;  // 29 x 29 columns
inline constexpr std::int64_t kClusterDistance = 30;

// Recomputes sky light around the changes and writes every level that changed. None: the run failed
// (`why`, when given, says why) and the world's stored sky light is as it was; else the chunks whose
// sky light changed.
std::optional<std::set<ChunkPos>> propagate(LoadedWorld& world, const LightHeightRange& range,
                                            std::span<const SkyColumnChange> changes, const ColumnHeightSource& heights,
                                            std::string* why = nullptr);

}  // namespace sky_propagation
}  // namespace loam
