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

void move(MoveTarget& target, MoveRules rules) {
  const std::array<double, 3> before = target.position();
  const TravelResult result = target.travel();
  target.after_travel(result);

  const std::array<double, 3>& m = result.movement;
  if (rules.walk_from_movement) {
    target.add_walk(static_cast<float>(std::sqrt(m[0] * m[0] + m[2] * m[2]) * 0.6));
  } else {
    const std::array<double, 3> at = target.position();
    const float dx = static_cast<float>(at[0] - before[0]);
    const float dz = static_cast<float>(at[2] - before[2]);
    target.add_walk(0.6f * std::sqrt(dx * dx + dz * dz));
  }

  const GameMode mode = target.game_mode();
  if (mode != GameMode::Creative && mode != GameMode::Spectator) {
    const MoveFluids f = target.fluids();
    const float cost =
        movement_exhaustion(m, f.eyes_in_water, f.swimming, f.in_water, target.sprinting(), target.on_ground());
    if (cost > 0.0f) target.add_exhaustion(cost);
  }
  if (target.on_ground() && mode != GameMode::Spectator) target.stop_flying();
}

namespace {

// The saved game's move: the spectator leaves the ground before it flies, and the report, the
// inexact mark, the fluid and fire contacts and the hard collision are kept.
class SavedMove final : public MoveTarget {
 public:
  explicit SavedMove(LoadedGame& game) : game_(game) {}

  std::array<double, 3> position() const override { return game_.player.position; }
  TravelResult travel() override {
    PlayerPhaseState& s = game_.player_phases;
    if (s.travel.variant == kTravelSpectator) game_.player.on_ground = 0;
    s.travel_result = travel::player_travel(game_, s.travel);
    return s.travel_result;
  }
  void after_travel(const TravelResult& result) override {
    PlayerState& p = game_.player;
    PlayerPhaseState& s = game_.player_phases;
    report_movement(s, world_point(game_.world, p.position));
    if (p.flying == 0 && p.game_mode != GameMode::Spectator && !p.values.movement_efficiency)
      game_.ticks.movement_inexact = 1;
    if (p.game_mode != GameMode::Spectator) {
      s.fluid_contacts = box_fluids::box_fluid_contacts(BlockReads(game_), s.start_box, result.movement);
      s.fire_contacts = box_fluids::fire_contacts(BlockReads(game_), s.start_box, result.movement);
    } else {
      s.fluid_contacts = std::vector<FluidCellContact>{};
      s.fire_contacts = std::vector<FireContact>{};
    }
    s.hard_collision = result.hard_collision ? 1 : 0;
  }
  GameMode game_mode() const override { return game_.player.game_mode; }
  bool sprinting() const override { return game_.player.sprinting != 0; }
  bool on_ground() const override { return game_.player.on_ground != 0; }
  MoveFluids fluids() const override {
    const PlayerPhaseState& s = game_.player_phases;
    return MoveFluids{game_.player.eyes_in_water != 0, s.swimming != 0, s.in_water};
  }
  void add_walk(float distance) override { game_.player.view.current_walk += distance; }
  void add_exhaustion(float amount) override {
    HealthAndFood& h = game_.survival.health_and_food;
    h.exhaustion = std::min(40.0f, h.exhaustion + amount);
  }
  void stop_flying() override { game_.player.flying = 0; }

 private:
  LoadedGame& game_;
};

}  // namespace

void run(LoadedGame& game) {
  SavedMove target(game);
  move(target, MoveRules{});
}

}  // namespace travel_phase
}  // namespace loam
