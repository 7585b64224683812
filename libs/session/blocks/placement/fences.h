#pragma once

#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/tags/block_tags.h"
#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

struct BlockReads;

namespace fences {

// Whether the fence `fence` shows an arm toward `neighbour` (with the traits of its id), which lies in
// `direction` from it.
Result<bool> connects(const BlockTagSet& tags, const BlockState& fence, const BlockState& neighbour,
                      const BlockTraits& neighbour_traits, const IVec3& direction);
// The fence `fence` with its arm toward `neighbour` (in `direction`, one of the four sides) set as the
// neighbour now asks; none when the arm already stands so, `direction` is up or down, or the
// connection cannot be told.
std::optional<BlockState> arm_update(const BlockTagSet& tags, const BlockState& fence, const BlockState& neighbour,
                                     const BlockTraits& neighbour_traits, const IVec3& direction);
// The state of a fence placed at `target` (origin-relative) over state `current_id`, with an arm
// toward every neighbour it connects to. Whether the name is a fence at all is the caller's to ask of
// the interned state's traits (`collision::fence_family`).
Result<BlockState> placement_state(std::string_view fence_name, BlockStateId current_id, const BlockTagSet& tags,
                                   const BlockReads& reads, const IVec3& target);

}  // namespace fences
}  // namespace loam
