/*
 * Finds what a fluid block becomes beside its mixing partner and gives the block state for it.
 * mixing_result reads the block and leaves the decision to the fluid simulation;
 * mixing_result_state only maps the outcome to an id, so placing the block is up to the caller.
 */
#include "session/blocks/fluids/lava_mixing.h"

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/block_writes.h"
#include "world/block_traits.h"

namespace loam::lava_mixing {

std::optional<MixingResult> mixing_result(const BlockReads& reads, const IVec3& relative) {
  const GameWorld& world = reads.world;
  const StateCaches& states = reads.states;
  const auto [loaded, id] = reads.full_chunk_block_at(relative);
  const BlockState* state = loaded ? world.world->state(id) : nullptr;
  if (state == nullptr || !world.world->traits(id).has(BlockFlag::FluidBlock)) return std::nullopt;
  // The id is checked against the cache size first, because the cached fluid is indexed here and
  // again for the simulation call.
  if (id >= states.fluids.size() || states.fluids[id].fluid == FluidState::Fluid::None) return std::nullopt;
  const FluidQueryContext view{world.world.get(), states.collision_shapes, states.fluids, world.min_y, world.top,
                               world.origin,      reads.blocks.air};
  return fluid_sim::lava_mixing_result(view, relative, states.fluids[id]);
}

BlockStateId mixing_result_state(BlockChangeHooks& hooks, MixingResult result) {
  switch (result) {
    case MixingResult::Obsidian: return hooks.intern_block_state(BlockState{"voxelmoor:obsidian", {}});
    case MixingResult::Cobblestone: return hooks.intern_block_state(BlockState{"voxelmoor:cobblestone", {}});
    case MixingResult::Basalt: return hooks.intern_block_state(BlockState{"voxelmoor:basalt", {{"axis", "y"}}});
    // A result without a case of its own becomes stone.
    default: return hooks.intern_block_state(BlockState{"voxelmoor:stone", {}});
  }
}

}  // namespace loam::lava_mixing
