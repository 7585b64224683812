#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "core/random.h"
#include "session/blocks/records/pose.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/game/state/player_hit_records.h"
#include "world/block_state.h"

namespace loam {

struct BlockReads;
struct LoadedGame;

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

// What the landing reaches of a game's world: whether the move ended the fall without damage, the
// block landed on (its own `Landing` record, found or not), the trampling, the fall damage and its
// sounds, the death's cause, and what each world does in the air, before the damage and after it.
template <typename World>
concept LandingWorld = requires(World& w, typename World::Landing& on, std::string_view sound, FallDeath died) {
  { w.fall_cleared() } -> std::same_as<bool>;
  w.in_the_air();
  { w.find_landing(on) } -> std::same_as<bool>;
  { w.on_farmland(on) } -> std::same_as<bool>;
  { w.trample_random() } -> std::same_as<Lcg48Random&>;
  w.trample(on);
  w.before_fall_damage(on);
  { w.fall_damage(on) } -> std::same_as<std::optional<LandingDamage>>;
  w.play_fall(on, sound);
  w.record_fall_death(on, died);
  w.after_landing(on);
};

// The landing over either game, in the order above, after a move of `drop` vertically.
template <LandingWorld World>
void run(PlayerState& player, const SurvivalState& survival, World& world, double drop, const LandingRules& rules) {
  count_fall(player, drop, world.fall_cleared(), rules);
  if (player.on_ground == 0) {
    world.in_the_air();
    return;
  }
  typename World::Landing on;
  const bool landed = world.find_landing(on);
  if (landed && tramples(player, world.on_farmland(on), world.trample_random())) world.trample(on);
  if (landed) {
    world.before_fall_damage(on);
    const std::optional<LandingDamage> damage = world.fall_damage(on);
    if (const std::optional<std::string_view> sound = fall_sound(damage, rules)) world.play_fall(on, *sound);
    if (const FallDeath died = fall_death(player, survival.health_and_food, survival.death.state == DeathState::Alive);
        died != FallDeath::None) {
      world.record_fall_death(on, died);
    }
  }
  world.after_landing(on);
  player.fall_distance = 0.0;
}

// The saved game's landing.
void run(LoadedGame& game);

// The fall damage, the break effects of armour it broke and the reaction to the hit, knockback
// included; the landing step records a death with its own cause.
Result<FallDamageOutcome> apply_fall_damage(const PlayerHitRecords& harm, double fall_distance, BlockStateId on_block);

}  // namespace landing
}  // namespace loam
