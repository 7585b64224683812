#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>

#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/entities/survival.h"
#include "session/residency/game_mode.h"
#include "session/residency/player_data.h"

namespace loam {

struct LoadedGame;

namespace movement_prep {

// The lift of a flight started on the ground where it does not follow the travel's jump velocity.
inline constexpr double kFixedFlightLift = 0.42;

// Where a double jump into flight takes its lift and its sprinting push from.
struct FlightRules {
  // The travel's jump velocity, jump boost and block factor included; otherwise `kFixedFlightLift`.
  bool lift_from_travel = true;
  // Along the travel's heading (yaw in degrees minus 180) in double precision; otherwise along the
  // same facing through the single-precision sine of the body's yaw.
  bool push_from_travel_heading = true;
};

// The slipperiness of the block under the player, read before the fluids are measured.
void slipperiness(LoadedGame& game);

// The previous walk distance and bob take the current ones; the bob eases towards the horizontal
// speed (at most 0.1) while on the ground, alive and not swimming.
void walk_bob(PlayerState& player, float health, bool swimming);
// The sprint step over the keys, the phase state's sprint conditions and the forward key's double-tap
// countdown.
void sprint(PlayerState& player, PlayerPhaseState& phases);
// A creative player's double jump toggles flying within a 7-tick window; outside creative mode
// flying is whether the player is a spectator.
void flight(PlayerState& player, PlayerPhaseState& phases, const FlightRules& rules);

// The records the preparation changes, alike in both games.
struct PreparationRecords {
  PlayerState& player;
  PlayerPhaseState& player_phases;
  SurvivalState& survival;
  const FoodRules& food_rules;
};

// What differs between the worlds' preparations.
struct PreparationRules {
  FlightRules flight;
  // The demo's flight and spectator travel move at the flight speed and take no land values; the
  // saved world hands every mode the same values and the flight speed beside them.
  bool flight_values_apart = false;
};

// The fluids round the player as the tick measured them; the demo's world has none.
struct PreparationFluids {
  bool in_water = false;
  bool eyes_were_under_water = false;
  double water_height = 0.0;
  double lava_height = 0.0;
};

// What the preparation asks of a game's world: the movement speeds refreshed where that world does
// it in this step, the fluids and whether the feet are in water to start a swim, the currents' push,
// room for a box of a height at the player's position, the jump factor of the blocks at and under the
// feet, whether the player is on something climbable, the stamp of this tick (ticks before it + 1)
// and the breathing of this step.
template <typename World>
concept PreparationWorld = requires(World& w, const World& cw, double height) {
  w.refresh_movement_speeds();
  { cw.fluids() } -> std::same_as<PreparationFluids>;
  { cw.water_at_feet() } -> std::same_as<bool>;
  w.push_currents();
  { cw.room(height) } -> std::same_as<bool>;
  { cw.jump_factor() } -> std::same_as<float>;
  { cw.climbing() } -> std::same_as<bool>;
  { cw.tick_stamp() } -> std::same_as<std::uint64_t>;
  w.breathe();
};

// Swimming and currents, the sprint conditions and the sprint step, the jump, gravity and speed for
// the travel step, flight, climbing, the camera bob, peaceful regeneration and the jump's exhaustion,
// over either game.
template <PreparationWorld World>
void run(const PreparationRecords& r, World& world, const PreparationRules& rules) {
  PlayerState& p = r.player;
  PlayerPhaseState& s = r.player_phases;
  TravelValues& t = s.travel;
  world.refresh_movement_speeds();
  const PreparationFluids fluids = world.fluids();

  if (p.flying != 0) {
    s.swimming = 0;
  } else {
    if (s.swimming != 0) {
      s.swimming = p.sprinting != 0 && fluids.in_water ? 1 : 0;
    } else if (p.sprinting != 0 && fluids.eyes_were_under_water && world.water_at_feet()) {
      s.swimming = 1;
    }
    world.push_currents();
  }
  if (fluids.in_water) {
    p.fall_distance = 0.0;
  } else if (fluids.lava_height > 0.0) {
    p.fall_distance *= 0.5;
  }

  const bool crouch_fits = world.room(static_cast<double>(1.5f));
  const bool stand_fits = world.room(static_cast<double>(1.8f));
  bool moving_slowly = false;
  if (p.flying == 0 && s.swimming == 0 && crouch_fits && (s.shift_key_down != 0 || !stand_fits)) {
    moving_slowly = true;
  } else if (p.flying == 0 && p.pose == Pose::Crawling) {
    moving_slowly = !fluids.in_water;
  }

  HealthAndFood& h = r.survival.health_and_food;
  const bool creative_or_spectator = game_mode::is_creative_or_spectator(p.game_mode);
  s.sprint_conditions = SprintConditions{s.shift_key_down,
                                         static_cast<std::uint8_t>(moving_slowly),
                                         static_cast<std::uint8_t>(fluids.in_water),
                                         static_cast<std::uint8_t>(fluids.eyes_were_under_water),
                                         s.swimming,
                                         p.on_ground,
                                         p.actions.sneaking,
                                         static_cast<std::uint8_t>(h.food_level < 7 && !creative_or_spectator),
                                         static_cast<std::uint8_t>(p.active_use.state.has_value())};

  walk_bob(p, h.health, s.swimming != 0);
  sprint(p, s);

  const MovementInput& input = p.actions.movement_input;
  const SprintConditions& c = s.sprint_conditions;
  t.input =
      TravelInput{input.strafe,   input.forward, static_cast<float>(static_cast<double>(p.yaw) * 57.29578 - 180.0),
                  input.jump,     p.sprinting,   c.using_item,
                  c.moving_slowly};

  const EffectSlot& jump = p.effects.slot(EffectSlotId::JumpBoost);
  const float strength = p.values.jump_strength ? static_cast<float>(*p.values.jump_strength) : 0.42f;
  t.jump_velocity =
      jump_velocity(strength, world.jump_factor(), jump.effect.has_value(), jump.effect ? jump.effect->amplifier : 0);
  t.gravity = p.no_gravity != 0 ? 0.0 : p.values.gravity.value_or(0.08);
  t.movement_speed = p.movement_speed_cache ? (*p.movement_speed_cache)[p.sprinting != 0 ? 1 : 0] : 0.1f;
  t.bounciness = p.actions.sneaking != 0 ? 0.0 : p.values.bounciness.value_or(0.0);
  t.movement_efficiency = p.values.movement_efficiency.value_or(0.0);
  t.dolphins_grace = p.effects.slot(EffectSlotId::DolphinsGrace).effect.has_value() ? 1 : 0;
  t.slow_falling = p.effects.slot(EffectSlotId::SlowFalling).effect.has_value() ? 1 : 0;
  const EffectSlot& levitation = p.effects.slot(EffectSlotId::Levitation);
  t.levitation = levitation.effect ? std::optional<std::uint8_t>(levitation.effect->amplifier) : std::nullopt;
  if (t.slow_falling != 0 || t.levitation) p.fall_distance = 0.0;

  flight(p, s, rules.flight);

  if (p.flying == 0 && !fluids.in_water && fluids.lava_height == 0.0 && world.climbing()) p.fall_distance = 0.0;

  if (r.survival.death.state == DeathState::Alive) {
    survival::peaceful_regeneration(h, world.tick_stamp(), r.food_rules);
  }
  world.breathe();

  const double depth = fluids.in_water ? fluids.water_height : fluids.lava_height;
  if (input.jump != 0 && p.on_ground != 0 && s.jump_cooldown <= 1 && !(depth > 0.4) && !creative_or_spectator) {
    h.exhaustion = std::min(40.0f, h.exhaustion + (p.sprinting != 0 ? 0.2f : 0.05f));
  }

  if (p.game_mode == GameMode::Spectator) {
    t.variant = TravelMode::Spectator;
  } else if (p.flying != 0) {
    t.variant = TravelMode::Flying;
  } else if (fluids.in_water || fluids.lava_height > 0.0) {
    t.variant = TravelMode::Fluid;
  } else {
    t.variant = TravelMode::Land;
  }
  if (rules.flight_values_apart && t.variant != TravelMode::Land && t.variant != TravelMode::Fluid) {
    t.movement_speed = p.flight_speed;
    t.jump_velocity = TravelValues{}.jump_velocity;
    t.slow_falling = 0;
  }
}

// The saved game's preparation.
void run(LoadedGame& game);

}  // namespace movement_prep
}  // namespace loam
