#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/entities/player_view.h"
#include "session/entities/published_view.h"
#include "session/game/actions/item_use_phase.h"
#include "session/game/state/tick_state.h"
#include "session/items/inventory.h"
#include "session/items/item_use.h"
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

// The records the upkeep changes, alike in both games.
struct UpkeepRecords {
  PlayerState& player;
  Shared<PlayerInventory>& inventory;
  SurvivalState& survival;
  PlayerPhaseState& player_phases;
  ItemUseOutputs& item_use;
  const FoodRules& food_rules;
};

// What the view's step takes from the start of the tick: the eye height of the pose then, the speed
// then as a ratio to the walking speed, whether the player flies, and the client's effect scale.
struct ViewStart {
  float eye_height = 0.0f;
  float speed_ratio = 1.0f;
  bool flying = false;
  float fov_effect_scale = 1.0f;
};

// What the upkeep reaches of a game's world beyond the player's records: its block reads, its
// dropped items and orbs, its hurt and death rules and where a failed rule is told.
template <typename World>
concept UpkeepWorld = requires(World& w, const World& cw, ItemStack stack, DeathCause cause, const Error& error) {
  { World::kHasChests } -> std::convertible_to<bool>;
  // Whether the boxes of heights 1.8, 1.5 and 0.6 at the feet are free.
  { cw.pose_fits() } -> std::same_as<std::array<bool, 3>>;
  { cw.screen_stays_open() } -> std::same_as<bool>;
  w.throw_item_from_player(std::move(stack), true);
  w.tick_entities();
  w.apply_consume_outcomes();
  { w.refresh_attack_cooldown() } -> std::same_as<Result<void>>;
  // The starvation's hurt of 1.0 with its reaction; a death it comes to is the world's to record.
  w.starve();
  w.record_death(cause);
  w.report(std::string_view(), error);
  requires !World::kHasChests || requires { w.close_chest(); };
};

// The pose from the room round the player, and the vertical speed the client shows.
template <UpkeepWorld World>
void settle_pose(PlayerState& p, const PlayerPhaseState& s, const World& world) {
  p.pose = next_pose(p.pose, p.game_mode == GameMode::Spectator, s.swimming != 0, p.actions.sneaking != 0,
                     p.flying != 0, world.pose_fits());
  p.placement.vertical_speed = static_cast<float>(p.motion[1] * 20.0);
}

// The upkeep over either game: the pose, the client's copies and the view, the open-screen check,
// dropped items and orbs, the item in use while alive, the attack charge with the hand animation, and
// the food step with its starvation.
template <UpkeepWorld World>
void run(const UpkeepRecords& r, const ViewStart& start, World& world) {
  PlayerState& p = r.player;
  PlayerPhaseState& s = r.player_phases;
  settle_pose(p, s, world);
  s.shift_key_down = p.actions.sneaking;
  // The client's copy of the player, which the look target also reads. The look goes with it: the
  // window turns its camera from this copy at every new snapshot, so a stale look would undo the
  // mouse and leave the view facing away from where the player walks.
  p.view_position = {static_cast<float>(p.position[0]), static_cast<float>(p.position[1]),
                     static_cast<float>(p.position[2])};
  p.placement.x = p.view_position[0];
  p.placement.y = p.view_position[1];
  p.placement.z = p.view_position[2];
  p.placement.yaw = p.yaw;
  p.placement.pitch = p.pitch;
  p.placement.pose = p.pose;
  s.shown_on_ground = p.on_ground;
  step_view(p.view, p.position, start.eye_height, start.speed_ratio, start.flying, start.fov_effect_scale);

  if (!world.screen_stays_open()) {
    if (std::optional<std::vector<ItemStack>> returned = PlayerInventory::make_mut(r.inventory).toggle_screen()) {
      for (ItemStack& stack : *returned) world.throw_item_from_player(std::move(stack), true);
    }
  }
  if constexpr (World::kHasChests) world.close_chest();

  world.tick_entities();
  const auto alive = [&r] { return r.survival.death.state == DeathState::Alive; };
  // A player who died earlier in the tick finishes no use: what it would have eaten is dropped with
  // the rest.
  if (alive()) {
    item_use_phase::tick(ItemUseRecords(r));
    world.apply_consume_outcomes();
  }
  p.held_block_kind = published_view::held_block_kind(*r.inventory);
  if (Result<void> refreshed = world.refresh_attack_cooldown(); !refreshed) {
    world.report("player attack speed equipment: ", refreshed.error());
  }
  charge_attack(p, *r.inventory, s.attack_indicator);

  // A starvation death is recorded as such, whether the hurt or the step found it.
  if (food_step(r.survival.health_and_food, alive(), r.food_rules)) world.starve();
  if (left_without_health(r.survival.health_and_food, alive())) world.record_death(DeathCause::Starvation);
}

// The saved game's upkeep.
void run(LoadedGame& game);

}  // namespace upkeep
}  // namespace loam
