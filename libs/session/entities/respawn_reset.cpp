#include "session/entities/respawn_reset.h"

#include "core/uniquifier_seed.h"
#include "session/entities/player_mining.h"

namespace loam::respawn_reset {

void reset_player(RespawnTarget& t, const Arrival& at, const Rules& rules) {
  Body b = t.body();
  const bool spectator = t.spectator();
  const bool kept = spectator || rules.keep_inventory;

  if (rules.empties_inventory) PlayerInventory::make_mut(b.inventory).close_and_clear(kept);
  if (!kept && !rules.keeps_experience) t.clear_experience();
  if (rules.selects_first_slot && b.inventory->selected_slot != 0) {
    PlayerInventory& inventory = PlayerInventory::make_mut(b.inventory);
    inventory.selected_slot = 0;
    ++inventory.revision;
  }

  b.position = at.position;
  b.motion = {};
  b.yaw = at.yaw;
  b.pitch = at.pitch;
  if (rules.stands_up) b.pose = Pose::Standing;
  t.placed();
  b.view = PlayerView{};
  b.view.previous_position = b.view.current_position = at.position;
  b.view.previous_eye_height = b.view.current_eye_height = pose_eye_height(b.pose);

  t.revive(HealthAndFood{at.health, at.health, 0.0f, 300, 20, 5.0f, 0.0f, 0, t.hardcore()});
  t.clear_movement(spectator);
  t.release_buttons();
  t.reset_attack_cooldown();
  t.reset_attributes();
  b.effects.slots = {};
  b.breathing.slots = {};

  // The first is seeded before the second, so the two never share a seed.
  b.first_random = rules.zero_first_random ? Lcg48Random(0) : Lcg48Random(new_random_seed());
  b.second_random = Lcg48Random(new_random_seed());

  b.active_use = ActiveItemUse{};
  b.mining.reset();
  b.hands = HandAnimation{};
  t.refresh_held_kind();
  t.refresh_armor();
}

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
