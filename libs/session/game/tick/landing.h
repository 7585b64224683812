#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "core/random.h"
#include "session/blocks/records/pose.h"
#include "session/entities/player_phase_state.h"
#include "session/game/state/player_hit_records.h"
#include "world/block_state.h"

namespace loam {

struct BlockReads;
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

// A landing's steps on the player's records; each world runs them in this order with its own block
// reads and writes between them. `count_fall` after the move; in the air the landing ends there. On
// the ground, where the block landed on is known, `tramples` then the fall damage and `fall_sound`,
// the landed-on block's fall sound after it, and the death the fall may come to (fall distance above 5:
// a long fall); then what a landing does besides the fall, and the fall distance is cleared.

// The fall distance after a move of `drop` vertically; a move that ends the fall without damage
// (`cleared`: flight, and in the saved world water) clears it.
void count_fall(PlayerState& player, double drop, bool cleared, const LandingRules& rules);
// Whether the landing tramples the farmland it is `on_farmland`; the random's draw is taken even when
// the player is too small to trample.
bool tramples(const PlayerState& player, bool on_farmland, Lcg48Random& random);
// The fall sound of the damage the landing came to, none after an error or where none plays.
std::optional<std::string_view> fall_sound(const std::optional<LandingDamage>& damage, const LandingRules& rules);

enum class FallDeath : std::uint8_t { None, Fall, LongFall };
// Whether the landing left a player who was `alive` without health, by a long fall above 5.
FallDeath fall_death(const PlayerState& player, const HealthAndFood& vitals, bool alive);

// The block the player stands on (origin-relative): 0.2 below the feet in the column of the
// supporting block, or the fence, wall or gate below when that cell is empty.
std::optional<IVec3> on_block_pos(const BlockReads& reads, const PlayerState& player,
                                  const std::optional<IVec3>& supporting_block);

// The fall distance, the block underfoot and what landing on it does.
void run(LoadedGame& game);

// The fall damage, the break effects of armour it broke and the reaction to the hit, knockback
// included; the landing step records a death with its own cause.
Result<FallDamageOutcome> apply_fall_damage(const PlayerHitRecords& harm, double fall_distance, BlockStateId on_block);

}  // namespace landing
}  // namespace loam
