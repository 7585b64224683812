#include "session/game/tick/travel_phase.h"

#include <algorithm>
#include <cmath>

#include "session/game/player/box_fluids.h"
#include "session/game/player/breathing.h"
#include "session/game/player/player_travel.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/published_view.h"

namespace loam {
namespace {

bool creative_or_spectator(const PlayerState& player) { return player.game_mode == 1 || player.game_mode == 3; }

}  // namespace

namespace travel_phase {

void report_movement(PlayerPhaseState& s, const std::array<double, 3>& at) {
  ++s.report_counter;
  const double dx = at[0] - s.reported_position[0];
  const double dy = at[1] - s.reported_position[1];
  const double dz = at[2] - s.reported_position[2];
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
  const double rounded = std::floor(d * 100.0 + 0.5);
  const std::int32_t c = !(rounded > 0.0)          ? 0
                         : rounded >= 2147483647.0 ? 2147483647
                                                   : static_cast<std::int32_t>(rounded);
  return c > 0 ? factor * static_cast<float>(c) * 0.01f : 0.0f;
}

void run(LoadedGame& game) {
  PlayerState& p = game.player;
  PlayerPhaseState& s = game.player_phases;
  const std::array<double, 3> before = p.position;
  if (s.travel.variant == kTravelSpectator) p.on_ground = 0;
  s.travel_result = travel::player_travel(game, s.travel);

  report_movement(s, world_point(game.world, game.player.position));

  if (p.flying == 0 && p.game_mode != 3 && !p.values.movement_efficiency) game.ticks.movement_inexact = 1;

  if (p.game_mode != 3) {
    s.fluid_contacts = box_fluids::box_fluid_contacts(game, s.start_box, s.travel_result.movement);
    s.fire_contacts = box_fluids::fire_contacts(game, s.start_box, s.travel_result.movement);
  } else {
    s.fluid_contacts = std::vector<FluidCellContact>{};
    s.fire_contacts = std::vector<FireContact>{};
  }

  const float dx = static_cast<float>(p.position[0] - before[0]);
  const float dz = static_cast<float>(p.position[2] - before[2]);
  p.view.current_walk += 0.6f * std::sqrt(dx * dx + dz * dz);

  if (!creative_or_spectator(game.player)) {
    const float cost = movement_exhaustion(s.travel_result.movement, p.eyes_in_water != 0, s.swimming != 0, s.in_water,
                                           p.sprinting != 0, p.on_ground != 0);
    if (cost > 0.0f) {
      HealthAndFood& h = game.survival.health_and_food;
      h.exhaustion = std::min(40.0f, h.exhaustion + cost);
    }
  }

  s.hard_collision = s.travel_result.hard_collision ? 1 : 0;
  if (p.on_ground != 0 && p.game_mode != 3) p.flying = 0;
}

}  // namespace travel_phase
}  // namespace loam
