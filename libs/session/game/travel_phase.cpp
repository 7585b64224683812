/*
 * Runs three steps of the player's tick. travel_phase moves the player through the entity service
 * and records the movement, the fluid and fire contacts and the exhaustion; landing turns that
 * movement into fall distance and the effects of the block underfoot; upkeep picks the pose and
 * eases the view values. They share game.player and game.player_phases, and landing reads the
 * travel_result that travel_phase leaves there, so it has to run after it. Player positions are
 * relative to world.origin, which is added back wherever an absolute position is needed.
 */
#include "session/game/travel_phase.h"

#include <algorithm>
#include <cmath>

#include "session/game/breathing.h"
#include "session/game/loaded_game.h"
#include "session/game/published_view.h"

namespace loam {
namespace {

std::array<double, 3> absolute_of(const LoadedGame& game) {
  const PlayerState& p = game.player;
  return {p.position[0] + game.world.origin.x, p.position[1] + game.world.origin.y,
          p.position[2] + game.world.origin.z};
}

bool creative_or_spectator(const LoadedGame& game) { return game.player.game_mode == 1 || game.player.game_mode == 3; }

}  // namespace

namespace travel_phase {

void report_movement(PlayerPhaseState& s, const std::array<double, 3>& at) {
  ++s.report_counter;
  const double dx = at[0] - s.reported_position[0];
  const double dy = at[1] - s.reported_position[1];
  const double dz = at[2] - s.reported_position[2];
  // 4e-8 is 0.0002 squared. The distance is taken from the last reported position, so slow drift
  // adds up: at 0.00015 per call the first call is skipped (2.25e-8) and the second reports
  // (9e-8). A player standing still is reported on the 20th call.
  if (s.report_counter <= 19 && dx * dx + dy * dy + dz * dz <= 4e-8) {
    s.reported_motion = {0.0, 0.0, 0.0};
    return;
  }
  s.reported_position = at;
  s.report_counter = 0;
  s.reported_motion = {at[0] - s.report_base[0], at[1] - s.report_base[1], at[2] - s.report_base[2]};
  s.report_base = at;
}

float movement_exhaustion(const std::array<double, 3>& m, bool eyes_in_water, bool swimming, bool in_water,
                          bool sprinting, bool on_ground) {
  double d = 0.0;
  float factor = 0.0f;
  // The order of the cases matters: sprinting in water costs the water factor, a tenth of the
  // ground one. Vertical movement counts just for the first case.
  if (eyes_in_water || swimming) {
    d = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    factor = 0.01f;
  } else if (in_water) {
    d = std::sqrt(m[0] * m[0] + m[2] * m[2]);
    factor = 0.01f;
  } else if (sprinting && on_ground) {
    d = std::sqrt(m[0] * m[0] + m[2] * m[2]);
    factor = 0.1f;
  } else {
    return 0.0f;
  }
  // The distance is rounded to hundredths before it is charged, so less than 0.005 costs nothing.
  // Sprinting 0.28 gives c = 28 and a cost of 0.1 * 28 * 0.01 = 0.028. The negated comparison also
  // sends NaN to 0, and the upper bound keeps the cast in range.
  const double rounded = std::floor(d * 100.0 + 0.5);
  const std::int32_t c = !(rounded > 0.0)          ? 0
                         : rounded >= 2147483647.0 ? 2147483647
                                                   : static_cast<std::int32_t>(rounded);
  return c > 0 ? factor * static_cast<float>(c) * 0.01f : 0.0f;
}

void run(LoadedGame& game) {
  PlayerState& p = game.player;
  PlayerPhaseState& s = game.player_phases;
  // Copied before travel runs, since the walk distance below is the difference between the two
  // positions.
  const std::array<double, 3> before = p.position;
  if (s.travel.variant == kTravelSpectator) p.on_ground = 0;
  s.travel_result = game.services.entities->travel(game, s.travel);

  report_movement(s, absolute_of(game));

  if (p.flying == 0 && p.game_mode != 3 && !p.values.movement_efficiency) game.ticks.movement_inexact = 1;

  if (p.game_mode != 3) {
    s.fluid_contacts = game.services.fluids->box_fluid_contacts(game, s.start_box, s.travel_result.movement);
    s.fire_contacts = game.services.fluids->fire_contacts(game, s.start_box, s.travel_result.movement);
  } else {
    // Spectators touch nothing; empty lists replace the contacts of an earlier tick.
    s.fluid_contacts = std::vector<FluidCellContact>{};
    s.fire_contacts = std::vector<FireContact>{};
  }

  // Subtracted as doubles and narrowed afterwards, so that large coordinates do not swallow a
  // small step. Moving 0.3 and 0.4 is a distance of 0.5 and adds 0.3 to the walk value.
  const float dx = static_cast<float>(p.position[0] - before[0]);
  const float dz = static_cast<float>(p.position[2] - before[2]);
  p.view.current_walk += 0.6f * std::sqrt(dx * dx + dz * dz);

  if (!creative_or_spectator(game)) {
    const float cost = movement_exhaustion(s.travel_result.movement, p.eyes_in_water != 0, s.swimming != 0, s.in_water,
                                           p.sprinting != 0, p.on_ground != 0);
    if (cost > 0.0f) {
      HealthAndFood& h = game.survival.health_and_food;
      h.exhaustion = std::min(40.0f, h.exhaustion + cost);
    }
  }

  s.hard_collision = s.travel_result.hard_collision ? 1 : 0;
  // Touching the ground ends flight for everyone but spectators. This comes after the
  // movement_inexact test, which still sees the player as flying.
  if (p.on_ground != 0 && p.game_mode != 3) p.flying = 0;
}

}  // namespace travel_phase

namespace landing {

namespace {

// Looks 0.2 below the feet, so feet at y = 64 find the block at 63. `at` stays empty when a
// coordinate is NaN or outside the 32-bit range; it is filled even if the chunk cannot be read, in
// which case the result is null.
const BlockState* state_below(const LoadedGame& game, std::optional<IVec3>& at) {
  const PlayerState& p = game.player;
  const std::array<double, 3> v{std::floor(p.position[0]), std::floor(p.position[1] - 0.2), std::floor(p.position[2])};
  for (double c : v) {
    if (!(c >= -2147483648.0 && c <= 2147483647.0)) return nullptr;
  }
  at = IVec3{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]), static_cast<std::int32_t>(v[2])};
  const auto [loaded, id] = game.full_chunk_block_at(*at);
  return loaded ? game.world.world->state(id) : nullptr;
}

}  // namespace

void run(LoadedGame& game) {
  PlayerState& p = game.player;
  PlayerPhaseState& s = game.player_phases;
  const std::array<double, 3>& m = s.travel_result.movement;
  const bool spectator = p.game_mode == 3;

  if (s.in_water) {
    p.fall_distance = 0.0;
  } else {
    bool water_now = false;
    const bool moved = m[0] != 0.0 || m[1] != 0.0 || m[2] != 0.0;
    // The fluids are measured again at the new position, because in_water may not cover water the
    // player has just moved into.
    if (moved) {
      const PlayerBox box = breathing::player_box(p.position, p.pose);
      water_now = game.services.fluids
                      ->measure_fluids(game, box, p.position[1] + static_cast<double>(eye_height_of_pose(p.pose)))
                      .water.height > 0.0;
    }
    if (water_now || p.flying != 0) {
      p.fall_distance = 0.0;
    } else if (m[1] < 0.0) {
      // Downward movement is negative, so this adds to the distance: -0.5 raises it by 0.5. Upward
      // movement leaves it unchanged.
      p.fall_distance -= static_cast<double>(static_cast<float>(m[1]));
    }
  }

  if (p.on_ground == 0) {
    s.unsupported = 0;
    s.supporting_block.reset();
    // Leaves before the reset at the end, so the fall distance carries over to the next tick while
    // airborne.
    return;
  }

  std::optional<IVec3> on_at;
  const BlockState* on = state_below(game, on_at);
  s.supporting_block = on_at ? game.absolute_position(*on_at) : std::nullopt;
  s.unsupported = on_at ? 0 : 1;
  const std::string_view on_name = on != nullptr ? std::string_view(on->name) : std::string_view();

  if (on != nullptr && !spectator && p.fall_distance > 0.0 && on_name == "voxelmoor:farmland") {
    // Drawn before the size test, so the world's random sequence advances even for a player too
    // small to trample. A height of 1.8 gives 0.648 and passes, 0.6 gives 0.216 and does not. A
    // fall of 1.0 tramples when the draw is below 0.5.
    const float draw = game.randoms.world_random.next_float();
    if (0.36 * breathing::pose_height(p.pose) > 0.512 && p.fall_distance - 0.5 > static_cast<double>(draw)) {
      game.push_entities_out_of_blocks(*on_at);
      game.set_block_with_updates(*on_at, game.blocks.dirt);
    }
  }

  if (p.fall_distance > 0.0 && on != nullptr && !spectator && on_name == "voxelmoor:honey_block" &&
      on->properties.empty()) {
    const std::array<double, 3> at = absolute_of(game);
    bounded_sound_queue::push_static(game.queues.sound_events, at, "block.honey_block.slide", 1.0f, 1.0f);
    game.queues.honey_slides.push(HoneySlide{at[0], at[1], at[2], next_tick_stamp(game.driver.ticks_completed), 1});
  }

  if (on != nullptr && game.survival.death.state == kDeathStateAlive &&
      !(game.survival.health_and_food.health > 0.0f)) {
    // Dripstone wins over the distance, however long the fall; exactly 5.0 still counts as a plain
    // fall.
    const DeathCause cause = on_name == "voxelmoor:pointed_dripstone" ? DeathCause::PointedDripstone
                             : p.fall_distance > 5.0                  ? DeathCause::LongFall
                                                                      : DeathCause::Fall;
    game.record_death(cause);
  }

  // The alive state is tested again because record_death may have run just above.
  if (game.survival.death.state == kDeathStateAlive && on != nullptr && !spectator && p.actions.sneaking == 0 &&
      on_name == "voxelmoor:magma_block") {
    game.ticks.fire_inexact = 1;
    game.damage_player(1.0f, "voxelmoor:hot_floor", DeathCause::HotFloor);
  }
  // Cleared last, as the trampling, honey and death rules above all read it.
  p.fall_distance = 0.0;
}

}  // namespace landing

namespace upkeep {

// `fits` is ordered from tallest to lowest: 1.8, 1.5, 0.6. If even the lowest does not fit, the
// pose is kept. Under a 1.6 gap the flags are false, true, true and the result is 1. Sneaking
// rules out pose 0 unless the player is flying.
std::uint8_t next_pose(std::uint8_t pose, bool spectator, bool swimming, bool sneaking, bool flying,
                       const std::array<bool, 3>& fits) {
  if (spectator) return 0;
  if (swimming) return 3;
  if (!fits[2]) return pose;
  if (fits[0] && (!sneaking || flying)) return 0;
  if (fits[1]) return 1;
  return 2;
}

void run(LoadedGame& game) {
  PlayerState& p = game.player;
  PlayerPhaseState& s = game.player_phases;
  const auto fits = [&](double height) {
    const std::array<double, 6> box{
        p.position[0] - kPlayerHalfWidth + game.world.origin.x, p.position[1] + game.world.origin.y,
        p.position[2] - kPlayerHalfWidth + game.world.origin.z, p.position[0] + kPlayerHalfWidth + game.world.origin.x,
        p.position[1] + height + game.world.origin.y,           p.position[2] + kPlayerHalfWidth + game.world.origin.z};
    return game.services.entities->scan_blocks(game, box);
  };
  // The heights are float constants widened to double, so the tallest is about 1.79999995; a
  // double literal would shift the top of the box slightly.
  const std::array<bool, 3> fit{fits(static_cast<double>(1.8f)), fits(static_cast<double>(1.5f)),
                                fits(static_cast<double>(0.6f))};
  p.pose = next_pose(p.pose, p.game_mode == 3, s.swimming != 0, p.actions.sneaking != 0, p.flying != 0, fit);
  s.shift_key_down = p.actions.sneaking;

  p.view_position = {static_cast<float>(p.position[0]), static_cast<float>(p.position[1]),
                     static_cast<float>(p.position[2])};

  PlayerView& v = p.view;
  // Each previous value is taken before its current one is overwritten, which keeps the pairs one
  // update apart.
  v.previous_position = v.current_position;
  v.current_position = p.position;
  v.previous_eye_height = v.current_eye_height;
  v.current_eye_height += (game.opening.eye_height - v.current_eye_height) * 0.5f;
  // Averages the speed ratio with 1, so a speed of 0.13 over a walking speed of 0.1 gives 1.15.
  // Zero walking speed would divide by zero and counts as no change.
  float f = p.walking_speed == 0.0f ? 1.0f : (game.opening.movement_speed / p.walking_speed + 1.0f) * 0.5f;
  if (game.opening.flying != 0) f *= 1.1f;
  const float target = 1.0f + (f - 1.0f) * game.setup.fov_effect_scale;
  v.previous_fov = v.current_fov;
  // Moves halfway to the target on each run, from 1.0 toward 1.15 to 1.075, and stays within 0.1
  // and 1.5.
  v.current_fov = std::min(1.5f, std::max(0.1f, v.current_fov + (target - v.current_fov) * 0.5f));
}

}  // namespace upkeep
}  // namespace loam
