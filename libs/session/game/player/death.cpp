/*
 * Records a player's death and works out what it leaves behind. A death is recorded once, while
 * the player is still marked alive, and its location is then published for the client. The drops
 * are worked out from the player, survival and inventory records, and SavedDeath carries their
 * effects into the loaded game: orbs, thrown items, refreshed equipment values and the respawn
 * state.
 */
#include "session/game/player/death.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/saturating.h"
#include "session/entities/item_drops.h"
#include "session/entities/player_mining.h"
#include "session/entities/published_view.h"
#include "session/game/player/equipment_values.h"
#include "session/game/player/respawn_point.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/chest_opening.h"

namespace loam::death {

std::int32_t dropped_experience(std::int32_t level) {
  // The product is taken in 64 bits because seven times a large level would overflow 32 bits.
  // Level 3 gives 21 unless the maximum is lower, and a negative level gives 0.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{7} * level, 0, kMaxDeathExperience));
}

DeathDrops drop_everything(PlayerState& player, const SurvivalState& survival, Shared<PlayerInventory>& inventory,
                           const DeathRules& rules) {
  DeathDrops drops;
  const bool spectator = player.game_mode == GameMode::Spectator;
  if (!spectator && !rules.keep_inventory) drops.orbs = dropped_experience(survival.experience.level);
  // Mining and item use are ended before the early return, so this also happens for a spectator
  // whose inventory is not drained.
  breaking::release(player);
  player.active_use = ActiveItemUse{};
  if (spectator && !rules.drains_spectator) return drops;
  // The drain runs even when the inventory is kept, and the rule is passed in for it to act on.
  // make_mut gives write access to the shared inventory.
  drops.drained = PlayerInventory::make_mut(inventory).drain_for_death(rules.keep_inventory);
  return drops;
}

namespace {

// The saved game as the drops reach it: a new death also forgets the last respawn choice, a drained
// inventory gives its held block and armour values again, and every dead tick closes the chest and
// updates the respawn's availability.
struct SavedDeath {
  LoadedGame& game;

  void spawn_orbs(std::int32_t orbs) {
    const IVec3& o = game.world.origin;
    const std::array<double, 3>& p = game.player.position;
    // The player's position is relative to the origin, so the origin is added to give the orbs a
    // world position.
    loam::spawn_experience_orbs(game.orbs, DVec3{o.x + p[0], o.y + p[1], o.z + p[2]}, orbs);
  }
  void after_orbs() {
    RespawnState& r = game.survival.respawn;
    // Cleared here and set again in after_drain, so the flag stays 0 if the drain fails in
    // between.
    r.death_drops_done = 0;
    game.setup.respawn_choice_stale = true;
    r.saved_unusable = 0;
    r.available = 0;
    r.world_spawn_choice = WorldSpawnChoice{};
    r.pending = 0;
  }
  void report_failed_drain(const Error& error) {
    game.messages.status.push_back(std::string(kDeathInventoryPreserved) + error.to_string());
  }
  ThrowLook look() const { return ThrowLook{game.player.yaw, game.player.pitch, game.player.pose}; }
  void drop_item_scattered(ItemStack stack) {
    inventory::drop_item_scattered(game.items, std::move(stack), game.world.origin, game.player.position, look());
  }
  void throw_item_from_player(ItemStack stack, bool no_thrower) {
    inventory::throw_item_from_player(game.items, std::move(stack), game.world.origin, game.player.position, look(),
                                      no_thrower);
  }
  void after_drain() {
    // The held block kind and the armour values are derived from the inventory, so they are stale
    // until read again after the drain.
    game.player.held_block_kind = published_view::held_block_kind(*game.inventory);
    equipment_values::refresh_armor(EquipmentValueContext(game));
    game.survival.respawn.death_drops_done = 1;
  }
  void every_dead_tick() {
    chest_access::close_chest(ChestAccessRecords(BlockChangeContext(game).writes(), game));
    loam::update_respawn_availability(RespawnRecords(game));
  }
};

}  // namespace

void drops(LoadedGame& game) {
  SavedDeath world{game};
  // With these rules a spectator drops no orbs and keeps the inventory untouched, whatever
  // keep_inventory says.
  drops(game.player, game.survival, game.inventory, world,
        DeathRules{.keep_inventory = game.restores.keep_inventory != 0, .drains_spectator = false});
}

bool record(SurvivalState& survival, std::uint64_t ticks_completed, DeathCause cause, std::uint8_t rule,
            const RecordRules& rules) {
  // The first death stands: a second call before the state returns to Alive changes nothing and
  // returns false, so its cause is ignored.
  if (survival.death.state != DeathState::Alive) return false;
  // The negated comparison means that a NaN health is not taken as a death either.
  if (rules.needs_no_health && !(survival.health_and_food.health <= 0.0f)) return false;
  survival.death = DeathRecord{next_tick_stamp(ticks_completed), survival.score, cause, rule, 0, 0, DeathState::Dead};
  return true;
}

void record_death(const PlayerHitRecords& harm, DeathCause cause) {
  // The location is written only when this call recorded the death, so later damage to a dead
  // player cannot move it.
  if (record(harm.survival, harm.driver.ticks_completed, cause, harm.survival.show_death_messages,
             RecordRules{.needs_no_health = true})) {
    record_player_location(harm);
  }
}

void record_player_location(const PlayerHitRecords& harm) {
  // Set before the dimension is parsed, so it does not promise that a location exists.
  harm.survival.location_recorded = 1;
  std::optional<DeathLocation> location;
  if (Result<ResourceId> dimension = ResourceId::parse(harm.world.world->dimension)) {
    const std::array<double, 3> at = world_point(harm.world, harm.player.position);
    location = DeathLocation{dimension->ns,
                             dimension->path,
                             {saturating_floor<std::int32_t>(at[0]), saturating_floor<std::int32_t>(at[1]),
                              saturating_floor<std::int32_t>(at[2])}};
  }
  // When the dimension name does not parse, this assigns an empty location and so clears the one
  // from an earlier death.
  harm.driver.published_view.make_mut().last_death = std::move(location);
}

}  // namespace loam::death
