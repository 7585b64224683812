#pragma once

// What a respawn resets and what a dead player's tick still moves, written once for both worlds on the
// player records both keep: each world resets what it keeps beside them once the records are reset,
// and its differences are rules.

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
  // The demo's score starts again with the survival values even while its experience stays.
  bool score_starts_again = false;
  // The saved world puts the player's fire out; the demo leaves the count alone.
  bool puts_out_fire = true;
};

// The player's records that each world keeps beside its player record: the inventory handle and the
// player's two generators.
struct Body {
  Shared<PlayerInventory>& inventory;
  Lcg48Random& first_random;
  Lcg48Random& second_random;
};

// Brings the player back alive at `at`, off the ground with full health, the counters of the last life
// (hurt cooldown, ticks alive, fall distance) at 0, no movement input, flying only as a spectator and
// the use and attack buttons released; the caller has checked the place and moved the world there. The
// experience values and the score go with the slots unless kept, and the hardcore byte passes through.
// The world then resets what it keeps beside these records: the death itself, the copies of the
// position, the attack cooldown, the attributes and what it derives from the final inventory.
void reset_player(PlayerState& player, SurvivalState& survival, const Body& body, const Arrival& at,
                  const Rules& rules);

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
