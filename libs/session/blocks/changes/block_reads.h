#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/position.h"
#include "session/residency/game_world.h"
#include "session/residency/state_caches.h"
#include "session/residency/world_tables.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

// What a block rule that only reads sees of the game: the world, the default states, the per-state
// caches and the installed tables. Four references, so building one per rule call costs nothing; a
// loop over many blocks still builds it once and passes it down.
struct BlockReads {
  const GameWorld& world;
  const DefaultBlocks& blocks;
  const StateCaches& states;
  const WorldTables& installed;

  BlockReads(const GameWorld& world, const DefaultBlocks& blocks, const StateCaches& states,
             const WorldTables& installed)
      : world(world), blocks(blocks), states(states), installed(installed) {}
  // From whatever holds the four sub-states under these names: the game hands its own over without
  // the rules seeing anything else of it.
  template <class Holder>
  requires requires(const Holder& h) {
    { h.world } -> std::convertible_to<const GameWorld&>;
    { h.blocks } -> std::convertible_to<const DefaultBlocks&>;
    { h.states } -> std::convertible_to<const StateCaches&>;
    { h.installed } -> std::convertible_to<const WorldTables&>;
  }
  explicit BlockReads(const Holder& holder)
      : BlockReads(holder.world, holder.blocks, holder.states, holder.installed) {}

  // (loaded flag, state): loaded when the chunk is resident and full; air outside [min_y, max_y).
  static std::pair<bool, BlockStateId> full_chunk_block_at(const LoadedWorld& world, const IVec3& origin,
                                                           std::int32_t min_y, std::int32_t max_y, const IVec3& offset,
                                                           BlockStateId air);
  // The same for an offset from the origin.
  std::pair<bool, BlockStateId> full_chunk_block_at(const IVec3& offset) const {
    return full_chunk_block_at(*world.world, world.origin, world.min_y, world.top, offset, blocks.air);
  }
  // A reader with `full_chunk_block_at`'s answers, for many reads while the world stays unchanged.
  FullChunkReader full_chunk_reader() const {
    return FullChunkReader(*world.world, world.origin, world.min_y, world.top, blocks.air);
  }
  // The state at a world position: air outside [min_y, top) and where no chunk or section holds it.
  BlockStateId block_at(const IVec3& position) const {
    if (position.y < world.min_y || position.y >= world.top) return blocks.air;
    return world.world->block_state_at(position.x, position.y, position.z).value_or(blocks.air);
  }
  // Whether the chunk of a world position is resident with status "voxelmoor:full".
  bool chunk_full_at(std::int32_t x, std::int32_t z) const {
    const auto it = world.world->chunks.find(ChunkPos{x >> 4, z >> 4});
    return it != world.world->chunks.end() && it->second->is_full();
  }
  // The world position of an origin-relative one and back; none when a coordinate leaves 32 bits.
  std::optional<IVec3> absolute_position(const IVec3& relative) const;
  std::optional<IVec3> relative_position(const IVec3& absolute) const;

  bool is_known_block(std::string_view name) const;
  std::optional<std::uint8_t> known_stairs_octants(BlockStateId id) const;
  std::optional<FluidState> ticking_fluid(BlockStateId id) const;
};

// A block read in a full chunk: its relative position, id and state.
struct ReadBlock {
  IVec3 position;
  BlockStateId id = 0;
  const BlockState* state = nullptr;
};
// None where the chunk is not full or the id has no state.
std::optional<ReadBlock> read_full(const BlockReads& reads, const IVec3& relative);

}  // namespace loam
