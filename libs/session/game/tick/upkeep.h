#pragma once

#include <array>
#include <cstdint>

#include "session/entities/player_phase_state.h"
#include "session/entities/player_view.h"
#include "session/residency/player_data.h"

namespace loam {

struct BlockReads;
struct LoadedGame;
struct PlayerInventory;
struct PlayerState;

namespace upkeep {

// `fits` answers for heights 1.8, 1.5 and 0.6.
Pose next_pose(Pose pose, bool spectator, bool swimming, bool sneaking, bool flying, const std::array<bool, 3>& fits);

// The food step of a player, `alive` or not, with its healing; true when it starves the player, whom
// the world then hurts with 1.0 of "voxelmoor:starve" by its own hurt rules. A dead player pays no
// exhaustion.
bool food_step(HealthAndFood& vitals, bool alive, const FoodRules& rules);
// Whether the food step, its starvation hurt included, left a living player without health: each world
// records that death with its own cause.
bool left_without_health(const HealthAndFood& vitals, bool alive);

// Whether a screen bound to a block stays open: the block is still there and within reach.
bool screen_stays_open(const BlockReads& reads, const PlayerState& player, const PlayerInventory& inventory);

// The attack indicator and the hand animation's step from the attack cooldown as this tick refreshed
// it: the charge is the ticks since the last attack over (20 / attack speed), clamped to [0, 1], while
// the cooldown holds a speed; the use ticks and kind follow the item in use.
void charge_attack(PlayerState& player, const PlayerInventory& inventory, PlayerAttackIndicator& indicator);

// The pose, the published values, the camera's eye height and field of view, the open-screen check,
// dropped items and orbs, item use, the attack charge, the hand animation and the food step.
void run(LoadedGame& game);

}  // namespace upkeep
}  // namespace loam
