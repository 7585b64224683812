#pragma once

#include <array>
#include <cstdint>

#include "session/entities/player_phase_state.h"
#include "session/entities/player_view.h"
#include "session/residency/player_data.h"

namespace loam {

struct LoadedGame;

namespace upkeep {

// `fits` answers for heights 1.8, 1.5 and 0.6.
Pose next_pose(Pose pose, bool spectator, bool swimming, bool sneaking, bool flying, const std::array<bool, 3>& fits);

// What the food step asks of the player's world beside its health record.
class FoodTarget {
 public:
  virtual ~FoodTarget() = default;
  virtual bool alive() const = 0;
  // 1.0 of "voxelmoor:starve" to the same health record, with the world's reaction to the hurt.
  virtual void starve() = 0;
  // The food step left a living player without health; each world records the death with its own cause.
  virtual void died() = 0;
};

struct FoodRules {
  bool natural_regeneration = true;
  std::uint8_t difficulty = 2;
};

// The food step of a living player with its healing or starvation, and the death it may come to. A dead
// player pays no exhaustion.
void food_step(HealthAndFood& vitals, FoodTarget& target, const FoodRules& rules);

// Whether a screen bound to a block stays open: the block is still there and within reach.
bool screen_stays_open(const LoadedGame& game);

// The pose, the published values, the camera's eye height and field of view, the open-screen check,
// dropped items and orbs, item use, the attack charge, the hand animation and the food step.
void run(LoadedGame& game);

}  // namespace upkeep
}  // namespace loam
