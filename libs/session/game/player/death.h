#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/error.h"
#include "session/entities/player_state.h"
#include "session/game/state/player_hit_records.h"
#include "session/items/inventory.h"

namespace loam {

struct LoadedGame;
enum class DeathCause : std::uint8_t;

inline constexpr std::string_view kDeathInventoryPreserved = "player death inventory preserved: ";
inline constexpr std::int32_t kMaxDeathExperience = 100;

// What a tick does once a death was recorded in it: the drops, made once per death, and the first
// respawn choice.
namespace death {

// The experience a death leaves: seven per level, at most 100 and never negative, computed wide so
// that no saved level overflows it.
std::int32_t dropped_experience(std::int32_t level);

// Where the worlds' deaths part.
struct DeathRules {
  bool keep_inventory = false;
  // The saved world leaves a spectator's inventory alone; the demo drains it like any other.
  bool drains_spectator = false;
};

// What the drops of a death leave to the player's world, which makes them in this order: the
// experience orbs, its own bookkeeping of the new death, then the drained inventory's stacks scattered
// and those that closing the open screen could not put back thrown from the player.
struct DeathDrops {
  std::optional<std::int32_t> orbs;
  // None where the inventory stays as it is; an error leaves it so too, and the world marks the death
  // and tells why.
  std::optional<Result<DeathDrainResult>> drained;
};

// The end of the player's actions (the held attack, the mining and the item in use) and `inventory`
// emptied: the drops a death makes once.
DeathDrops drop_everything(PlayerState& player, const SurvivalState& survival, Shared<PlayerInventory>& inventory,
                           const DeathRules& rules);

// What the drops reach of a game's world: its orbs, its bookkeeping of a new death once the orbs are
// out, where a failed drain is told, its dropped items, what it does once the inventory is drained,
// and what every dead tick does after the drops.
template <typename World>
concept DeathWorld = requires(World& w, std::int32_t orbs, const Error& error, ItemStack stack) {
  w.spawn_orbs(orbs);
  w.after_orbs();
  w.report_failed_drain(error);
  w.drop_item_scattered(std::move(stack));
  w.throw_item_from_player(std::move(stack), true);
  w.after_drain();
  w.every_dead_tick();
};

// The drops over either game: nothing while alive, and once per death (the respawn record's dead flag
// marks them made) the orbs, the world's bookkeeping and the drained inventory. A failed drain keeps
// the inventory and marks the death.
template <DeathWorld World>
void drops(PlayerState& player, SurvivalState& survival, Shared<PlayerInventory>& inventory, World& world,
           const DeathRules& rules) {
  if (survival.death.state == DeathState::Alive) return;
  if (survival.respawn.player_dead == 0) {
    survival.respawn.player_dead = 1;
    DeathDrops made = drop_everything(player, survival, inventory, rules);
    if (made.orbs) world.spawn_orbs(*made.orbs);
    world.after_orbs();
    if (made.drained && !*made.drained) {
      survival.death.drops_failed = 1;
      world.report_failed_drain(made.drained->error());
    } else if (made.drained) {
      for (ItemStack& stack : (*made.drained)->drained) world.drop_item_scattered(std::move(stack));
      for (ItemStack& stack : (*made.drained)->closed) world.throw_item_from_player(std::move(stack), true);
      world.after_drain();
    }
  }
  world.every_dead_tick();
}

// The saved game's drops.
void drops(LoadedGame& game);

// Where the worlds' death records part.
struct RecordRules {
  // The saved world records a death only once no health is left; the demo's callers have decided it.
  bool needs_no_health = true;
};
// Records a death when none is recorded yet: stamped for the coming tick, with the score, the cause
// and `rule` (whether death messages show). Whether it recorded one.
bool record(SurvivalState& survival, std::uint64_t ticks_completed, DeathCause cause, std::uint8_t rule,
            const RecordRules& rules);
// Records a death when none is recorded yet and the health is at or below 0, and where it happened.
void record_death(const PlayerHitRecords& harm, DeathCause cause);
// Writes the player's dimension and block position into the view as the last death location.
void record_player_location(const PlayerHitRecords& harm);

}  // namespace death
}  // namespace loam
