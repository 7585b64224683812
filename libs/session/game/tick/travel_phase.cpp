/*
 * Moves the saved game's player once and counts what the move costs. `SavedTravel` gives the
 * shared template its world: the template notes the start position, calls `move`, lets
 * `after_move` store the report and contacts, and then has `count_move` add walked distance and
 * exhaustion. That order matters, because `count_move` may end the flight that `after_move` still
 * has to see.
 */
#include "session/game/tick/travel_phase.h"

#include <algorithm>
#include <cmath>

#include "session/blocks/changes/block_reads.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/published_view.h"
#include "session/game/player/box_fluids.h"
#include "session/game/player/breathing.h"
#include "session/game/player/player_travel.h"
#include "session/game/state/loaded_game.h"

namespace loam {

namespace travel_phase {

void count_move(PlayerState& player, HealthAndFood& vitals, const std::array<double, 3>& before,
                const TravelResult& result, const MoveFluids& fluids, MoveRules rules) {
  const std::array<double, 3>& m = result.movement;
  if (rules.walk_from_movement) {
    // Height is left out: a movement of (0.3, 1, 0.4) covers 0.5 and adds 0.3.
    player.view.current_walk += static_cast<float>(std::sqrt(m[0] * m[0] + m[2] * m[2]) * 0.6);
  } else {
    const std::array<double, 3>& at = player.position;
    // The subtraction is done in double and narrowed afterwards, so a small step far from the
    // origin keeps its precision.
    const float dx = static_cast<float>(at[0] - before[0]);
    const float dz = static_cast<float>(at[2] - before[2]);
    player.view.current_walk += 0.6f * std::sqrt(dx * dx + dz * dz);
  }

  const GameMode mode = player.game_mode;
  const bool on_ground = player.on_ground != 0;
  if (mode != GameMode::Creative && mode != GameMode::Spectator) {
    // The cost follows the travel's movement under either rule, and the ground state is the one
    // after the move.
    const float cost = movement_exhaustion(m, fluids.eyes_in_water, fluids.swimming, fluids.in_water,
                                           player.sprinting != 0, on_ground);
    // Exhaustion stops at 40: 39.9 plus 0.3 gives 40.
    if (cost > 0.0f) vitals.exhaustion = std::min(40.0f, vitals.exhaustion + cost);
  }
  // Landing ends flight in every mode but spectator.
  if (on_ground && mode != GameMode::Spectator) player.flying = 0;
}

namespace {

// The saved game's move: the spectator leaves the ground before it flies, and the report, the
// inexact mark, the fluid and fire contacts and the hard collision are kept.
struct SavedTravel {
  LoadedGame& game;

  TravelResult move() {
    PlayerPhaseState& s = game.player_phases;
    // Cleared before the travel, which works on the game's own records and so sees a spectator off
    // the ground.
    if (s.travel.variant == TravelMode::Spectator) game.player.on_ground = 0;
    return travel::player_travel(TravelRecords(game), s.travel);
  }
  void after_move(const TravelResult& result) {
    PlayerState& p = game.player;
    PlayerPhaseState& s = game.player_phases;
    report_movement(s, world_point(game.world, p.position));
    // The mark is only ever set here, so one such move is enough to leave it standing.
    if (p.flying == 0 && p.game_mode != GameMode::Spectator && !p.values.movement_efficiency)
      game.ticks.movement_inexact = 1;
    if (p.game_mode != GameMode::Spectator) {
      // Contacts are gathered from the box at the start of the move along its movement, not just
      // at the end position.
      s.fluid_contacts = box_fluids::box_fluid_contacts(BlockReads(game), s.start_box, result.movement);
      s.fire_contacts = box_fluids::fire_contacts(BlockReads(game), s.start_box, result.movement);
    } else {
      // Empty lists replace the contacts of the previous move, which would otherwise linger.
      s.fluid_contacts = std::vector<FluidCellContact>{};
      s.fire_contacts = std::vector<FireContact>{};
    }
    s.hard_collision = result.hard_collision ? 1 : 0;
  }
  MoveFluids move_fluids() const {
    const PlayerPhaseState& s = game.player_phases;
    return {game.player.eyes_in_water != 0, s.swimming != 0, s.in_water};
  }
};

}  // namespace

void run(LoadedGame& game) {
  SavedTravel world{game};
  // Default rules measure the walked distance on the change in position, not on the travel's
  // movement.
  run(game.player, game.player_phases, game.survival.health_and_food, world, MoveRules{});
}

}  // namespace travel_phase
}  // namespace loam
