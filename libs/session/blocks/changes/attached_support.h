#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/tags/tags.h"
#include "world/block_state.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {

struct BlockReads;

// Whether a block supports an attached one: air, cave air, void air, water and lava do not; blocks
// the simple rule does not name stay undecided, so that an attached block is neither kept nor broken
// on a guess.
OptionalBool support_class(std::string_view name, const BlockTraits& traits);
OptionalBool support_class_of_state(const BlockState& state, const BlockTraits& traits,
                                    const std::optional<Shared<IdTextSet>>& known_block_ids);
// The unit vector from a hanging block to the block that holds it.
std::optional<IVec3> banner_support_direction(const BlockState& state, const BlockTraits& traits);
std::optional<IVec3> ladder_support_direction(const BlockState& state);

struct BlockPlanReads;

namespace attached_support {

// Whether a change at `position` may go ahead beside the banners and ladders that hang on the block:
// without updates none may lose its hold, with them only those whose drops can be rolled.
// The traits are those of the two states' ids; `old_traits` is unread without an old state.
bool allows(const BlockPlanReads& plan, const IVec3& position, const BlockState* old_state,
            const BlockTraits& old_traits, const BlockState& new_state, const BlockTraits& new_traits,
            bool with_updates);
bool banner_drop_possible(const BlockPlanReads& plan, const IVec3& position, BlockStateId id);
bool ladder_drop_possible(const BlockPlanReads& plan, const BlockState& ladder);
bool block_loot_rolls(const BlockPlanReads& plan, const BlockState& state);
bool ladder_chain_removable(const BlockPlanReads& plan, const IVec3& position);

}  // namespace attached_support

}  // namespace loam
