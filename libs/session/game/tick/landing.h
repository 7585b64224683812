#pragma once

#include <optional>

#include "core/position.h"
#include "session/entities/player_phase_state.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

namespace landing {

// The block the player stands on (origin-relative): 0.2 below the feet in the column of the
// supporting block, or the fence, wall or gate below when that cell is empty.
std::optional<IVec3> on_block_pos(const LoadedGame& game);

// The fall distance, the block underfoot and what landing on it does.
void run(LoadedGame& game);

// The fall damage, the break effects of armour it broke and the reaction to the hit, knockback
// included; the landing step records a death with its own cause.
Result<FallDamageOutcome> apply_fall_damage(LoadedGame& game, double fall_distance, BlockStateId on_block);

}  // namespace landing
}  // namespace loam
