/*
 * Turns text and property pairs into values, tests a position for rain, and reads blocks, fluids
 * and stairs shapes for the block rules. Reads that lack loaded or well-formed data answer with
 * nullopt, Rain::Unknown or a false flag instead of a guessed value. Positions are added with
 * checked arithmetic before a chunk is looked up, so an overflowing offset also ends as unknown.
 */
#include "session/blocks/state_caches.h"

#include "core/checked_position.h"
#include "core/error.h"
#include "gamedata/biomes.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/leaves.h"
#include "session/blocks/shared_queries.h"
#include "session/residency/deferred_updates.h"
#include "world/block_traits.h"

namespace loam {
namespace {

bool readable_drag(const BlockState& state) {
  const auto it = state.properties.find("drag");
  return it != state.properties.end() && (it->second == "true" || it->second == "false");
}

}  // namespace

BlockState block_state_from_pairs(std::string_view name,
                                  std::span<const std::pair<std::string_view, std::string_view>> pairs) {
  BlockState state{std::string(name), {}};
  for (const auto& [key, value] : pairs) state.properties.insert_or_assign(std::string(key), std::string(value));
  return state;
}

// Leading zeros are accepted, so "+007" gives 7, while "", "+" and "-1" give nullopt.
std::optional<std::uint8_t> parse_u8(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the value is at most 255 before it is multiplied and cannot
    // overflow however long the text is: "300" stops at its third digit.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

Rain rain_exposure_at(const RainQuery& query, const IVec3& offset) {
  // Only Raining needs the position tests; Dry and Unknown pass through unchanged.
  if (query.weather != Rain::Raining) return query.weather;
  const std::optional<IVec3> pos = checked_add(query.base, offset);
  if (!pos || query.world == nullptr) return Rain::Unknown;
  const auto chunk_it = query.world->chunks.find(chunk_of(*pos));
  if (chunk_it == query.world->chunks.end()) return Rain::Unknown;
  const Chunk& chunk = *chunk_it->second;
  // A dimension without the sky and surface tests gives Unknown here, not Dry.
  if (!chunk.light_on || !query.surface) return Rain::Unknown;
  const std::optional<std::uint8_t> sky = query.world->light_at(pos->x, pos->y, pos->z, 1);
  if (!sky) return Rain::Unknown;
  // Anything below full sky light means cover, which settles the answer before heightmaps and
  // biomes are needed.
  if (*sky != 15) return Rain::Dry;
  if (query.heightmaps == nullptr) return Rain::Unknown;
  const auto maps = query.heightmaps->find(chunk_of(*pos));
  if (maps == query.heightmaps->end()) return Rain::Unknown;
  const std::optional<std::int32_t> top = maps->second->top_y(HeightmapKind::MotionBlocking, pos->x, pos->z);
  if (!top) return Rain::Unknown;
  // The block must lie above the top one: with top 63, y 64 can get rain and y 63 is dry. The
  // 64-bit sum keeps top + 1 from overflowing.
  if (static_cast<std::int64_t>(pos->y) < static_cast<std::int64_t>(*top) + 1) return Rain::Dry;
  const std::optional<std::string_view> biome = query.world->biome_at_unclamped(pos->x, pos->y, pos->z);
  if (!biome || query.biomes == nullptr) return Rain::Unknown;
  const auto climate = query.biomes->find(std::string(*biome));
  if (climate == query.biomes->end()) return Rain::Unknown;
  // Comes before the selector test, so a biome without precipitation is dry under any selector.
  if (!climate->second.has_precipitation) return Rain::Dry;
  if (query.precipitation_selector != 1) return Rain::Unknown;
  // Precipitation other than rain, such as snow, counts as dry.
  return Biome::precipitation_at(climate->second, pos->x, pos->y, pos->z, query.dimension_parameter) == Precipitation::Rain
             ? Rain::Raining
             : Rain::Dry;
}

bool BlockReads::is_known_block(std::string_view name) const {
  const auto& ids = installed.blockstate_asset_ids;
  return ids && (*ids)->contains(name);
}

// A present mask is given out only if the block's name is also among the installed asset ids;
// without that set the answer is nullopt.
std::optional<std::uint8_t> BlockReads::known_stairs_octants(BlockStateId id) const {
  if (id >= states.stairs_octants.size() || states.stairs_octants[id].present == 0) return std::nullopt;
  const BlockState* state = world.world->state(id);
  const auto& ids = installed.blockstate_asset_ids;
  if (state == nullptr || !ids || (*ids)->empty() || !(*ids)->contains(state->name)) return std::nullopt;
  return states.stairs_octants[id].mask;
}

std::optional<IVec3> BlockReads::absolute_position(const IVec3& relative) const {
  return deferred_updates::add(relative, world.origin);
}

std::optional<IVec3> BlockReads::relative_position(const IVec3& absolute) const {
  return deferred_updates::subtract(absolute, world.origin);
}

// The table's fluid is returned only for state forms that one of the checks below recognises. Thus
// nullopt can mean no fluid as well as a fluid in a block whose form is not recognised.
std::optional<FluidState> BlockReads::ticking_fluid(BlockStateId id) const {
  const BlockState* state = world.world->state(id);
  if (state == nullptr || id >= states.fluids.size()) return std::nullopt;
  const FluidState fluid = states.fluids[id];
  if (fluid.fluid == FluidState::Fluid::None) return std::nullopt;
  const BlockTraits traits = world.world->traits(id);
  if (traits.has(BlockFlag::FluidBlock)) return fluid;
  if (traits.is(NamedBlock::BubbleColumn) && readable_drag(*state)) return fluid;
  if (leaves_state_info(*state).valid) return fluid;
  if (collision::fence_family(*state, traits) != OptionalBool::None) return fluid;
  if (collision::ladder_props(*state)) return fluid;
  if (traits.has(BlockFlag::Slab) && slab_half(installed.blockstate_asset_ids, *state, traits) != SlabHalf::Neither)
    return fluid;
  if (known_stairs_octants(id)) return fluid;
  if (traits.has(BlockFlag::Chest)) {
    return id < states.collision_shapes.size() && states.collision_shapes[id] ? std::optional(fluid) : std::nullopt;
  }
  return std::nullopt;
}

// The flag tells whether the block is known; when it is false, the `air` beside it is only a
// filler and must not be taken as a block.
std::pair<bool, BlockStateId> BlockReads::full_chunk_block_at(const LoadedWorld& world, const IVec3& origin,
                                                              std::int32_t min_y, std::int32_t max_y,
                                                              const IVec3& offset, BlockStateId air) {
  const std::optional<IVec3> pos = checked_add(origin, offset);
  if (!pos) return {false, air};
  const auto it = world.chunks.find(chunk_of(*pos));
  if (it == world.chunks.end() || !it->second->is_full()) return {false, air};
  // Outside [min_y, max_y) the answer is known air, but only once the chunk has proved full.
  if (pos->y < min_y || pos->y >= max_y) return {true, air};
  // Every rule reads its neighbours through here, so the chunk found above is used for the section too.
  const std::int32_t section_y = pos->y >> 4;
  // This range test must come before the narrowing to int8_t in the section lookup, where a far
  // section number could wrap onto a real one.
  if (section_y < LoadedWorld::kMinSectionY || section_y > LoadedWorld::kMaxSectionY) return {true, air};
  const auto& sections = it->second->sections;
  const auto section = sections.find(static_cast<std::int8_t>(section_y));
  // In a full chunk, a section that is absent or has no states is known to be air.
  if (section == sections.end() || !section->second->states) return {true, air};
  return {true, (*section->second->states)[Section::block_index(pos->x, pos->y, pos->z)]};
}

}  // namespace loam
