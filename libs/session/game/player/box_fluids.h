#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/entities/player_phase_state.h"
#include "world/fluid_cell.h"

namespace loam {

// What the fluids and fire-like blocks round the player's box answer; boxes and cells are
// origin-relative unless named world.
namespace box_fluids {

// The surface height of the fluid in a cell (world coordinates), 0 to 1, from its fluid state.
float fluid_height(const BlockReads& reads, const IVec3& position, const FluidState& fluid);
// What the fluids round the player's box measure, with the eye level.
FluidMeasurement measure_fluids(const BlockReads& reads, const PlayerBox& box, double eye_y);
// The water and lava cells and the fire-like blocks the box meets along `movement`; none when the
// collection failed.
std::optional<std::vector<FluidCellContact>> box_fluid_contacts(const BlockReads& reads, const PlayerBox& box,
                                                                const std::array<double, 3>& movement);
std::optional<std::vector<FireContact>> fire_contacts(const BlockReads& reads, const PlayerBox& box,
                                                      const std::array<double, 3>& movement);
// How the box stands to a bubble column it met in sub-step `order` of `movement`; the column pushes only
// a box inside it or at its surface.
enum class ColumnContact : std::uint8_t { Inside = 0, Surface = 1, Unknown = 2, NotTouching = 3 };
ColumnContact bubble_column_contact(const BlockReads& reads, const PlayerBox& box,
                                    const std::array<double, 3>& movement, std::uint8_t order, const IVec3& block);

}  // namespace box_fluids
}  // namespace loam
