#pragma once

#include <cstdint>
#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "world/block_state.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {

// Whether a placed block may simply replace a block of this name; names outside the fixed rules are
// undecided rather than guessed, so that the caller falls back to the block's shape.
OptionalBool replaceable_by_name(const BlockTraits& traits);
// `replaceable_by_name` with fire and single snow layers; properties matter only for snow.
OptionalBool is_replaceable_state(const BlockState& state, const BlockTraits& traits);

namespace replaceable {

// Whether a falling block may enter the block at `relative` (origin-relative); undecided where the
// chunk or the block's shape cannot be read, so the block keeps falling rather than landing on a guess.
OptionalBool falling_block_can_enter(const BlockReads& reads, const IVec3& relative);

}  // namespace replaceable

}  // namespace loam
