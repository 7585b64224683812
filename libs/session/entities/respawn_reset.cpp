/*
 * Resets a player's records for a respawn and runs the reduced tick of a dead player. The respawn
 * settles inventory and experience first, then place, pose and view, then survival values, input,
 * effects and generators. The dead tick releases what the player was doing before it moves the
 * view. Differences between the worlds come in as rules, so neither function asks which world it
 * serves.
 */
#include "session/entities/respawn_reset.h"

#include "core/uniquifier_seed.h"
#include "session/entities/player_mining.h"

namespace loam::respawn_reset {

void reset_player(PlayerState& p, SurvivalState& survival, const Body& b, const Arrival& at, const Rules& rules) {
  const bool spectator = p.game_mode == GameMode::Spectator;
  // A spectator counts as keeping even with the keep-inventory rule off, so both the slots and the
  // experience below follow this one flag.
  const bool kept = spectator || rules.keep_inventory;

  if (rules.empties_inventory) PlayerInventory::make_mut(b.inventory).close_and_clear(kept);
  if (!kept && !rules.keeps_experience) {
    survival.experience = ExperienceView{};
    survival.score = 0;
  }
  // Tested before the inventory is opened for change, so one already on slot 0 keeps its revision.
  if (rules.selects_first_slot && b.inventory->selected_slot != 0) {
    PlayerInventory& inventory = PlayerInventory::make_mut(b.inventory);
    inventory.selected_slot = 0;
    ++inventory.revision;
  }

  p.position = at.position;
  p.motion = {};
  p.yaw = at.yaw;
  p.pitch = at.pitch;
  if (rules.stands_up) p.pose = Pose::Standing;
  p.on_ground = 0;
  p.view = PlayerView{};
  // Previous and current start equal, so the view does not glide from the place of death to the
  // new one.
  p.view.previous_position = p.view.current_position = at.position;
  // Reads the pose, so it must stay after the line that may stand the player up.
  p.view.previous_eye_height = p.view.current_eye_height = pose_eye_height(p.pose);

  survival.health_and_food =
      HealthAndFood{at.health, at.health, 0.0f, 300, 20, 5.0f, 0.0f, 0, survival.health_and_food.hardcore};
  if (rules.score_starts_again) survival.score = 0;
  survival.hurt_last_amount = 0.0f;
  p.fall_distance = 0.0;
  if (rules.puts_out_fire) p.fire_ticks = 0;
  ActionState& actions = p.actions;
  actions.hurt_cooldown = 0;
  actions.ticks_alive = 0;

  actions.movement_input = MovementInput{};
  actions.key_states = {};
  actions.sneaking = 0;
  p.sprinting = 0;
  p.flying = spectator ? 1 : 0;

  actions.use_held = 0;
  actions.use_cooldown = 0;
  actions.attack_held = 0;
  p.effects.slots = {};
  p.breathing.slots = {};

  // The first is seeded before the second, so the two never share a seed.
  b.first_random = rules.zero_first_random ? Lcg48Random(0) : Lcg48Random(new_random_seed());
  b.second_random = Lcg48Random(new_random_seed());

  p.active_use = ActiveItemUse{};
  p.mining.reset();
  p.hands = HandAnimation{};
}

// The step arrives by value, so a pose step that changes the player cannot alter the eye height
// this tick's view uses.
void settle_dead_player(PlayerState& player, DeadViewStep step, const DeadTickRules& rules,
                        const std::function<void()>& pose_step) {
  breaking::release(player);
  player.active_use = ActiveItemUse{};
  settle_dead_bob(player.view, rules.view);
  // The pose step shows in the view one tick later, as it does while alive: the step was taken before it.
  if (rules.updates_pose && pose_step) pose_step();
  step_view(player.view, step.position, step.eye_height, step.speed_ratio, step.flying, step.fov_effect_scale);
}

}  // namespace loam::respawn_reset
