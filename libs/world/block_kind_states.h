#pragma once

#include <optional>

#include "world/block_state.h"
#include "world/block_world.h"

// A demo block kind as the block state the saved-world rules read, and back.
namespace loam {

namespace block_kinds {

// Grass, podzol and mycelium carry "snowy"; farmland its moisture; wood its axis.
bool is_snowy(BlockKind kind);
bool is_farmland(BlockKind kind);
bool is_dirt_path(BlockKind kind);
bool is_wood(BlockKind kind);

}  // namespace block_kinds

// The block state of a demo kind and its inverse; none when the state has no demo kind.
BlockState block_state_of_kind(BlockKind kind);
std::optional<BlockKind> kind_of_block_state(const BlockState& state);
// The kind of a state a tool made, read more loosely than `kind_of_block_state`: other properties
// are ignored, farmland needs a moisture of 0 to 7 and a log or wood without an axis stands upright.
// None for a block that is no kind.
std::optional<BlockKind> transformed_block_kind(const BlockState& state);

}  // namespace loam
