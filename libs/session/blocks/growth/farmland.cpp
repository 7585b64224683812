/*
 * Works out what a random tick does to farmland: stay, change moisture, turn to dirt, or
 * undecided. Rain on the block above and water nearby are looked up first; either one wets the
 * soil fully, and without both it dries one level at a time until the block above decides whether
 * it becomes dirt. A section scan runs the same step over given cells to learn whether ticking
 * them would change anything.
 */
#include "session/blocks/growth/farmland.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/checked_position.h"
#include "session/blocks/changes/cascade.h"
#include "session/blocks/growth/crops.h"
#include "session/blocks/growth/entity_rain.h"
#include "session/blocks/growth/farmland_reads.h"
#include "session/blocks/growth/rain.h"
#include "world/block_traits.h"

namespace loam {
namespace {

constexpr std::uint8_t kWet = 7;
// 2^27 chunks of 16 blocks make 2^31, so block coordinates of chunks inside the limit fit an
// int32.
constexpr std::int64_t kChunkCoordinateLimit = std::int64_t{1} << 27;

// Unknown is kept apart from None, because only a certain absence of water may dry the soil.
enum class Search : std::uint8_t { Found, None, Unknown };

// The fluid bit of one cell; none when it cannot be classified.
std::optional<std::uint8_t> fluid_bit(const BlockReads& reads, const IVec3& relative) {
  const auto [loaded, id] = reads.full_chunk_block_at(relative);
  if (!loaded) return std::nullopt;
  const BlockState* state = reads.world.world->state(id);
  // The fluid table is indexed by state id, so an id beyond its end leaves the cell unclassified.
  if (state == nullptr || id >= reads.states.fluids.size()) return std::nullopt;
  const FluidState& fluid = reads.states.fluids[id];
  if (fluid.fluid == FluidState::Fluid::Water) return fluid.source ? kFarmlandWater : kFarmlandFlowingWater;
  if (fluid.fluid == FluidState::Fluid::Lava) return fluid.source ? kFarmlandLava : kFarmlandFlowingLava;
  if (!block_traits::is_air(state->name) && !reads.is_known_block(state->name)) return std::nullopt;
  if (const auto w = state->properties.find("waterlogged"); w != state->properties.end()) {
    if (w->second != "true" && w->second != "false") return std::nullopt;
  }
  // A cell counts as empty only if the state's own fluid agrees with the table; a mismatch leaves
  // it unclassified.
  const Result<FluidState> own = state->fluid_state();
  if (!own || own->fluid != FluidState::Fluid::None) return std::nullopt;
  return kFarmlandEmpty;
}

Search find_water(const BlockReads& reads, const IVec3& relative) {
  const std::optional<std::uint8_t>& mask = reads.installed.farmland_water_mask;
  if (!mask) return Search::Unknown;
  // With an empty mask no fluid bit can match, so the scan is skipped.
  if (*mask == 0) return Search::None;
  bool unknown = false;
  // Covers the farmland's own layer and the one above it, not the layer below.
  for (std::int32_t dy = 0; dy <= 1; ++dy) {
    for (std::int32_t dz = -kHydrationReach; dz <= kHydrationReach; ++dz) {
      for (std::int32_t dx = -kHydrationReach; dx <= kHydrationReach; ++dx) {
        const std::optional<IVec3> at = checked_add(relative, IVec3{dx, dy, dz});
        if (!at || !reads.absolute_position(*at)) {
          // The scan goes on after an unreadable cell, since water found later still settles the
          // answer.
          unknown = true;
          continue;
        }
        const std::optional<std::uint8_t> bit = fluid_bit(reads, *at);
        if (!bit) {
          unknown = true;
        } else if ((*bit & *mask) != 0) {
          return Search::Found;
        }
      }
    }
  }
  return unknown ? Search::Unknown : Search::None;
}

// Whether rain falls on the block above the farmland.
Rain rain_above(const FarmlandReads& farmland, const IVec3& relative) {
  if (relative.y == INT32_MAX) return Rain::Unknown;
  const std::optional<IVec3> at = farmland.reads.absolute_position(relative);
  if (!at) return Rain::Unknown;
  // The query is copied so that its base can move to this block without changing the shared one.
  RainQuery query = farmland.rain;
  query.base = *at;
  return rain_exposure_at(query, IVec3{0, 1, 0});
}

}  // namespace

namespace farmland {

// Each early return of `undecided` leaves the block as it is, so a caller must not read it as
// "nothing to do".
FarmlandStep moisture_step(const FarmlandReads& farmland, const IVec3& position) {
  const BlockReads& reads = farmland.reads;
  const GameWorld& world = reads.world;
  const WorldTables& installed = reads.installed;
  const FarmlandStep undecided{FarmlandChange::Unknown, 0};
  const std::optional<IVec3> at = reads.absolute_position(position);
  if (!at || !reads.chunk_full_at(at->x, at->z)) return undecided;
  const BlockStateId id = reads.block_at(*at);
  const BlockState* state = world.world->state(id);
  if (state == nullptr) return undecided;
  const std::optional<std::uint8_t> moisture = farmland_moisture(*state, world.world->traits(id));
  if (!moisture) return undecided;
  const std::uint8_t m = *moisture;
  const Rain rain = rain_above(farmland, position);
  // Fully wet soil with unknown rain is given up here, before the costly water search.
  if (rain == Rain::Unknown && m == kWet) return undecided;
  const Search water = find_water(reads, position);
  if (m > kWet) return undecided;
  // One certain source is enough even if the other is unknown: moisture 3 goes to 7, and 7 is left
  // alone.
  if (water == Search::Found || rain == Rain::Raining)
    return m == kWet ? FarmlandStep{FarmlandChange::Leave, 0} : FarmlandStep{FarmlandChange::SetMoisture, kWet};
  if (water == Search::Unknown || rain == Rain::Unknown) return undecided;
  // Drying takes one level per step, so 3 becomes 2; only at 0 does the block above matter.
  if (m > 0) return FarmlandStep{FarmlandChange::SetMoisture, static_cast<std::uint8_t>(m - 1)};
  if (position.y == INT32_MAX) return undecided;
  const auto [loaded, above_id] = reads.full_chunk_block_at(IVec3{position.x, position.y + 1, position.z});
  const BlockState* above = loaded ? world.world->state(above_id) : nullptr;
  if (above == nullptr) return undecided;
  if (!world.world->traits(above_id).has(BlockFlag::Air) && !reads.is_known_block(above->name)) return undecided;
  if (!installed.farmland_maintenance_tag) return undecided;
  // A block above that is in the maintenance tag keeps dry farmland from turning to dirt.
  return tag_holds(**installed.farmland_maintenance_tag, above->name) ? FarmlandStep{FarmlandChange::Leave, 0}
                                                                      : FarmlandStep{FarmlandChange::ToDirt, 0};
}

// Stops at the first cell whose step would change the block; cells left alone or undecided do not
// count.
bool needs_tick(const FarmlandReads& farmland, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                std::span<const std::uint64_t> cells) {
  const GameWorld& world = farmland.reads.world;
  if (chunk_x < -kChunkCoordinateLimit || chunk_x >= kChunkCoordinateLimit || chunk_z < -kChunkCoordinateLimit ||
      chunk_z >= kChunkCoordinateLimit || cells.empty())
    return false;
  const auto chunk = world.world->chunks.find(ChunkPos{chunk_x, chunk_z});
  if (chunk == world.world->chunks.end()) return false;
  const auto section = chunk->second->sections.find(section_y);
  if (section == chunk->second->sections.end() || !section->second->states.has_value()) return false;
  for (const std::uint64_t i : cells) {
    if (i > 4095) continue;
    // A cell index packs y, z and x in four bits each: 291 is 0x123, so y is 1, z is 2 and x is 3
    // within the section.
    const IVec3 absolute{chunk_x * 16 + static_cast<std::int32_t>(i & 15),
                         section_y * 16 + static_cast<std::int32_t>(i >> 8),
                         chunk_z * 16 + static_cast<std::int32_t>((i >> 4) & 15)};
    const BlockStateId id = (*section->second->states)[static_cast<std::size_t>(i)];
    const BlockState* state = world.world->state(id);
    // Other blocks are sorted out here, so the full step with its water search runs only on
    // farmland.
    if (state == nullptr || !farmland_moisture(*state, world.world->traits(id))) continue;
    const std::optional<IVec3> relative = farmland.reads.relative_position(absolute);
    if (!relative) continue;
    const FarmlandChange code = moisture_step(farmland, *relative).change;
    if (code == FarmlandChange::SetMoisture || code == FarmlandChange::ToDirt) return true;
  }
  return false;
}

}  // namespace farmland

}  // namespace loam
