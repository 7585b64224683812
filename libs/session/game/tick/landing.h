#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "core/random.h"
#include "session/blocks/records/pose.h"
#include "session/entities/player_phase_state.h"
#include "world/block_state.h"

namespace loam {

struct HealthAndFood;
struct LoadedGame;
struct PlayerState;

namespace landing {

// What differs between the worlds' landings.
struct LandingRules {
  // The saved world counts the drop in single precision, the demo in double.
  bool drop_in_single_precision = true;
  // The saved world plays the fall sounds for damage the fall rule or the hurt cooldown kept from the
  // player; the demo only for a hit.
  bool sounds_without_a_hit = true;
};

// The fall damage a landing came to: whole points computed, and whether they hit the player.
struct LandingDamage {
  std::int32_t damage = 0;
  bool hit = false;
};

// What a landing asks of the player's world beside the player's records.
class LandingTarget {
 public:
  virtual ~LandingTarget() = default;
  // The move's vertical distance.
  virtual double vertical_move() const = 0;
  // Whether the move ends the fall without damage: flight, and in the saved world water.
  virtual bool fall_cleared() = 0;
  virtual bool alive() const = 0;
  // In the air: the saved world forgets its support and tells the move's events.
  virtual void in_air() = 0;
  // Finds the block landed on; false where its cell is not loaded.
  virtual bool find_landing() = 0;
  virtual bool landed_on_farmland() const = 0;
  // The random of the trampling draw, which is taken even when the player is too small to trample.
  virtual Lcg48Random& trample_random() = 0;
  virtual void trample() = 0;
  // The saved world's honey slide.
  virtual void before_fall_damage() = 0;
  // The fall damage with the break effects of armour it broke and, where the world's rule has it so,
  // the reaction to the hit; none after an error, which the world has told.
  virtual std::optional<LandingDamage> fall_damage(double fall_distance) = 0;
  virtual void play(std::string_view sound, float volume, float pitch) = 0;
  // The landed-on block's fall sound.
  virtual void play_block_fall() = 0;
  // The reaction to the hit where it follows the sounds, as in the demo.
  virtual void after_fall_sounds() = 0;
  virtual void died(bool long_fall) = 0;
  // What a landing does besides the fall, before the fall distance is cleared.
  virtual void after_landing() = 0;
};

// The player's fall distance after the move, and on the ground the trampling, the fall damage with its
// sounds and the death it may come to; `vitals` is the health record the fall damage changes.
void land(PlayerState& player, const HealthAndFood& vitals, LandingTarget& target, const LandingRules& rules);

// The block the player stands on (origin-relative): 0.2 below the feet in the column of the
// supporting block, or the fence, wall or gate below when that cell is empty.
std::optional<IVec3> on_block_pos(const LoadedGame& game);

// The fall distance, the block underfoot and what landing on it does.
void run(LoadedGame& game);

// The fall damage, the break effects of armour it broke and the reaction to the hit, knockback
// included; the landing step records a death with its own cause.
Result<FallDamageOutcome> apply_fall_damage(LoadedGame& game, double fall_distance, BlockStateId on_block);

}  // namespace landing
}  // namespace loam
