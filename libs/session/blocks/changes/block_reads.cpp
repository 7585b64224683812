/*
 * Answers the block rules' questions about the resident world, reporting absence instead of
 * failing. `full_chunk_block_at` turns an offset from the origin into a world position, then finds
 * the chunk and its section; `read_full` adds the state behind the id. `ticking_fluid` and
 * `known_stairs_octants` combine per-id caches with the state and the installed ids, and an id
 * beyond the end of a cache gives none.
 */
#include "session/blocks/changes/block_reads.h"

#include "core/checked_position.h"
#include "session/blocks/changes/shared_queries.h"
#include "session/blocks/records/leaves_state.h"
#include "session/residency/deferred_updates.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

bool readable_drag(const BlockState& state) {
  const auto it = state.properties.find("drag");
  return it != state.properties.end() && (it->second == "true" || it->second == "false");
}

}  // namespace

bool BlockReads::is_known_block(std::string_view name) const {
  const auto& ids = installed.blockstate_asset_ids;
  return ids && (*ids)->contains(name);
}

// `present` is tested apart from the mask, so a mask of zero is not mistaken for a missing entry.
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

// The cache says which fluid the state holds; the tests after it decide whether the state has a
// form the rules can read. A fluid in a state that passes none of them is withheld.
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
  // A chest also needs a filled collision shape entry.
  if (traits.has(BlockFlag::Chest)) {
    return id < states.collision_shapes.size() && states.collision_shapes[id] ? std::optional(fluid) : std::nullopt;
  }
  return std::nullopt;
}

// The flag separates unknown from known to be air: both can carry the air id, so callers must test
// the flag before using the id.
std::pair<bool, BlockStateId> BlockReads::full_chunk_block_at(const LoadedWorld& world, const IVec3& origin,
                                                              std::int32_t min_y, std::int32_t max_y,
                                                              const IVec3& offset, BlockStateId air) {
  const std::optional<IVec3> pos = checked_add(origin, offset);
  if (!pos) return {false, air};
  const auto it = world.chunks.find(chunk_of(*pos));
  if (it == world.chunks.end() || !it->second->is_full()) return {false, air};
  // Tested after the chunk, so a height outside the range still reports false where the chunk is
  // not full.
  if (pos->y < min_y || pos->y >= max_y) return {true, air};
  // Every rule reads its neighbours through here, so the chunk found above is used for the section too.
  const std::int32_t section_y = pos->y >> 4;
  // Sections are 16 blocks high and the shift rounds down: y = 70 is in section 4, y = -1 in
  // section -1. The bounds must be checked before the narrowing to eight bits below, which could
  // wrap onto another section.
  if (section_y < LoadedWorld::kMinSectionY || section_y > LoadedWorld::kMaxSectionY) return {true, air};
  const auto& sections = it->second->sections;
  const auto section = sections.find(static_cast<std::int8_t>(section_y));
  if (section == sections.end() || !section->second->states) return {true, air};
  return {true, (*section->second->states)[Section::block_index(pos->x, pos->y, pos->z)]};
}

// The result keeps the pointer from the world's state lookup, not a copy of the state.
std::optional<ReadBlock> read_full(const BlockReads& reads, const IVec3& relative) {
  const auto [loaded, id] = reads.full_chunk_block_at(relative);
  if (!loaded) return std::nullopt;
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return std::nullopt;
  return ReadBlock{relative, id, state};
}

}  // namespace loam
