#pragma once

#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/blocks/block_uses.h"
#include "session/blocks/placement.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

// The player's box where the placement obstruction tests see it.
PlacerBox player_box_of(const LoadedGame& game);

namespace placement {

// The held stack a place handler works with; none when the hand is empty, the id does not fit or the
// count is 0.
std::optional<HeldStack> held_stack(const LoadedGame& game, bool (*accepts)(std::string_view));
// The new state's shape is free of falling blocks and of the player at the target.
bool shape_unobstructed(const LoadedGame& game, const IVec3& target, const BlockState& state);
// Interns and places with the place event; the hand's answer when placed.
PlaceAnswer place_with_event(LoadedGame& game, const IVec3& target, BlockState state, const HandChoice& hand);

}  // namespace placement
}  // namespace loam
