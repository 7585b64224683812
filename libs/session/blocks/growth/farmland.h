#pragma once

#include <cstdint>
#include <span>

#include "core/position.h"
#include "session/residency/world_tables.h"  // the farmland water mask bits

namespace loam {

// `LoadedGame::farmland_moisture_step` and `farmland_needs_tick` are declared with the game.

// What one farmland block's random tick does to it; where the world cannot tell, it is left as it is.
enum class FarmlandChange : std::uint8_t { Leave = 0, SetMoisture = 1, ToDirt = 2, Unknown = 255 };

struct FarmlandStep {
  FarmlandChange change = FarmlandChange::Unknown;
  // The new "moisture" of SetMoisture.
  std::uint8_t moisture = 0;
  friend bool operator==(const FarmlandStep&, const FarmlandStep&) = default;
};

// The hydration search reaches this far from the farmland on each horizontal axis, at its own level
// and one above.
inline constexpr std::int32_t kHydrationReach = 4;

struct FarmlandReads;

namespace farmland {

FarmlandStep moisture_step(const FarmlandReads& farmland, const IVec3& position);
// Whether one listed cell (index y, z, x) of a section holds farmland whose moisture step changes it.
bool needs_tick(const FarmlandReads& farmland, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                std::span<const std::uint64_t> cells);

}  // namespace farmland

}  // namespace loam
