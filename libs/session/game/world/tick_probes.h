#pragma once

#include <cstdint>
#include <span>

#include "core/position.h"
#include "session/residency/probe_records.h"

namespace loam {

struct LoadedGame;

// Light test and leaf probe.
// Whether the position (origin-relative) is lit to at least `threshold`, and the level read.
LightAnswer light_level_at_least(const LoadedGame& game, const IVec3& relative, std::uint8_t threshold);
// Whether one of the listed cells of a section (bits 0-3 x, 4-7 z, 8 and up y) holds decaying
// leaves whose removal could be carried out now; the loot roll of the first such leaves is kept.
bool probe_leaf_decay(LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                      std::span<const std::uint64_t> cells);

// Whether one listed cell (bits 0-3 x, 4-7 z, 8 and up y) holds a crop that can still grow.
bool section_has_growing_crop(const LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                              std::span<const std::uint64_t> cells);
// Whether one listed cell (index y, z, x) holds a snow layer under block light above 11 that would
// drop loot when it melts.
bool section_has_melting_snow(const LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                              std::span<const std::uint64_t> cells);

}  // namespace loam
