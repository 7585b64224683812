#pragma once

// What a respawn resets and what a dead player's tick still moves, written once for both worlds on the
// player records both keep: each world names what it keeps beside them through a small target, and its
// differences as rules.

#include <array>
#include <cstdint>
#include <functional>

#include "core/random.h"
#include "core/shared.h"
#include "session/blocks/records/pose.h"
#include "session/entities/player_state.h"
#include "session/entities/player_view.h"
#include "session/items/effects.h"
#include "session/items/hand_animation.h"
#include "session/items/inventory.h"
#include "session/items/item_use.h"
#include "session/items/mining_state.h"
#include "session/residency/player_data.h"

namespace loam::respawn_reset {

// Where the player comes back: the local feet position, the facing in radians and the health (also
// the maximum) it comes back with.
struct Arrival {
  std::array<double, 3> position{};
  float yaw = 0.0f;
  float pitch = 0.0f;
  float health = 20.0f;
};

// Where the worlds' respawns part.
struct Rules {
  // The keep-inventory rule; a spectator's slots and experience are always kept.
  bool keep_inventory = false;
  // The saved world closes and empties the inventory at the respawn, the slots only when they are not
  // kept; the demo drained its slots at the death and leaves what is there.
  bool empties_inventory = true;
  // The demo keeps its experience through every death; the saved world's goes with the slots.
  bool keeps_experience = false;
  // The saved world stands the player up; the demo keeps the pose, whose eye height the view starts at.
  bool stands_up = true;
  // The demo comes back holding its first hotbar slot.
  bool selects_first_slot = false;
  // The demo's first generator starts again from seed 0, as at its construction; the saved world's
  // takes a fresh seed like the second.
  bool zero_first_random = false;
};

// The player's records that each world keeps beside its player record: the inventory handle and the
// player's two generators.
struct Body {
  Shared<PlayerInventory>& inventory;
  Lcg48Random& first_random;
  Lcg48Random& second_random;
};

// What a respawn reads and changes beyond the player's records, in the form each world keeps it.
class RespawnTarget {
 public:
  virtual ~RespawnTarget() = default;
  // The copies the world derives from the new position, with the player off the ground.
  virtual void placed() = 0;
  // The new life: the health record, the death ended, and the counters of the last life (hurt
  // cooldown, ticks alive, fall distance) back at 0.
  virtual void revive(const HealthAndFood& vitals) = 0;
  // The movement input and flags, with flying as given.
  virtual void clear_movement(bool flying) = 0;
  // The use and attack buttons and what eating and drinking left pending.
  virtual void release_buttons() = 0;
  // The attack cooldown at attack speed 4 with nothing held recorded.
  virtual void reset_attack_cooldown() = 0;
  // The attributes lose their modifiers and their cached values follow the bases.
  virtual void reset_attributes() = 0;
  // From the selected stack, once the inventory is final.
  virtual void refresh_held_kind() = 0;
  // Armour and toughness at once, from the final inventory.
  virtual void refresh_armor() = 0;
};

// Brings the player back alive at `at`; the caller has checked the place and moved the world there. The
// experience values and the score go with the slots unless kept, and the hardcore byte passes through.
void reset_player(PlayerState& player, SurvivalState& survival, const Body& body, RespawnTarget& target,
                  const Arrival& at, const Rules& rules);

// The view's step of a dead player's tick, from the values the tick started with.
struct DeadViewStep {
  std::array<double, 3> position{};
  float eye_height = 1.62f;  // of the pose the tick started with
  float speed_ratio = 1.0f;  // the movement speed to the walking speed
  bool flying = false;
  float fov_effect_scale = 1.0f;
};

// Where the worlds' dead ticks part.
struct DeadTickRules {
  DeadViewRules view;
  // The demo runs its pose step while dead too, after the view's step has been read; the saved world's
  // pose stays as it died.
  bool updates_pose = false;
};

// The held attack, the mining and the item in use released, the bob eased toward 0 and one step of the
// view from `step`, the values the tick started with: all a dead player's tick does to the player.
// `pose_step` is the world's pose step, run when the rules ask for it.
void settle_dead_player(PlayerState& player, DeadViewStep step, const DeadTickRules& rules,
                        const std::function<void()>& pose_step = {});

}  // namespace loam::respawn_reset
