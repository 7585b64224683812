#pragma once

#include <array>
#include <cstdint>

#include "session/entities/player_phase_state.h"
#include "session/residency/game_mode.h"

namespace loam {

struct LoadedGame;
struct PlayerPhaseState;

namespace travel_phase {

// Where the two worlds' moves part.
struct MoveRules {
  // The demo measures the walked distance on the travel's horizontal movement in double precision;
  // the saved world on the position's change in single precision.
  bool walk_from_movement = false;
};

// The fluids the player was in during the move, for its exhaustion.
struct MoveFluids {
  bool eyes_in_water = false;
  bool swimming = false;
  bool in_water = false;
};

// What a move reads and changes in the player's world.
class MoveTarget {
 public:
  virtual ~MoveTarget() = default;
  virtual std::array<double, 3> position() const = 0;
  // Moves the player in the mode its tick chose.
  virtual TravelResult travel() = 0;
  // What the world keeps of the move before the walk is counted: the saved world's report and
  // contacts; nothing in the demo.
  virtual void after_travel(const TravelResult& result) = 0;
  virtual GameMode game_mode() const = 0;
  virtual bool sprinting() const = 0;
  virtual bool on_ground() const = 0;
  virtual MoveFluids fluids() const = 0;
  virtual void add_walk(float distance) = 0;
  virtual void add_exhaustion(float amount) = 0;
  virtual void stop_flying() = 0;
};

// One move: the travel, the walked distance, the exhaustion of moving outside creative and spectator
// mode, and the end of flight on landing.
void move(MoveTarget& target, MoveRules rules);

// Moves the player once and keeps the report, the contacts of the swept box, the walked distance and
// the exhaustion of the movement.
void run(LoadedGame& game);

}  // namespace travel_phase
}  // namespace loam
