#include "session/game/player/death.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/saturating.h"
#include "session/entities/item_drops.h"
#include "session/game/player/player_actions.h"
#include "session/game/player/respawn_point.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/chest_opening.h"

namespace loam::death {

std::int32_t dropped_experience(std::int32_t level) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{7} * level, 0, kMaxDeathExperience));
}

void drops(LoadedGame& game) {
  SurvivalState& s = game.survival;
  if (s.death.state == kDeathStateAlive) return;
  PlayerState& p = game.player;
  RespawnState& r = s.respawn;
  const bool spectator = p.game_mode == 3;
  const bool keep = game.restores.keep_inventory != 0;
  if (r.player_dead == 0) {
    r.player_dead = 1;
    if (!spectator && !keep) {
      const IVec3& o = game.world.origin;
      loam::spawn_experience_orbs(game.orbs, DVec3{o.x + p.position[0], o.y + p.position[1], o.z + p.position[2]},
                                  dropped_experience(s.experience.level));
    }
    r.death_drops_done = 0;
    game.setup.respawn_choice_stale = true;
    r.saved_unusable = 0;
    r.available = 0;
    r.world_spawn_choice = WorldSpawnChoice{};
    r.pending = 0;
    p.actions.attack_held = 0;
    p.actions.attack_result = 0;
    p.mining.reset();
    p.active_use = ActiveItemUse{};

    if (!spectator) {
      Result<DeathDrainResult> drained = PlayerInventory::make_mut(game.inventory).drain_for_death(keep);
      if (!drained) {
        if (s.death.state != kDeathStateAlive) s.death.drops_failed = 1;
        game.messages.status.push_back(std::string(kDeathInventoryPreserved) + drained.error().to_string());
      } else {
        for (ItemStack& stack : drained->drained)
          inventory::drop_item_scattered(game.items, std::move(stack), game.world.origin, game.player.position,
                                         ThrowLook{game.player.yaw, game.player.pitch, game.player.pose});
        for (ItemStack& stack : drained->closed) {
          inventory::throw_item_from_player(game.items, std::move(stack), game.world.origin, game.player.position,
                                            ThrowLook{game.player.yaw, game.player.pitch, game.player.pose}, true);
        }
        p.held_block_kind = player_actions::held_block_kind(*game.inventory);
        const Shared<EnchantmentRegistry> registry =
            game.installed.enchantments ? *game.installed.enchantments : Shared<EnchantmentRegistry>::make();
        Result<std::pair<double, double>> armor = inventory::armor_and_toughness(
            p.attributes.armor, p.attributes.armor_toughness, *game.inventory, ActiveRegistries(registry));
        if (armor) {
          s.armor_values = *armor;
        } else {
          s.armor_values.reset();
          game.messages.status.push_back("player armor equipment: " + armor.error().to_string());
        }
        r.death_drops_done = 1;
      }
    }
  }
  chest_access::close_chest(game);
  loam::update_respawn_availability(game);
}

void record_death(LoadedGame& game, DeathCause cause) {
  if (game.survival.death.state != kDeathStateAlive || !(game.survival.health_and_food.health <= 0.0f)) return;
  game.survival.death = DeathRecord{next_tick_stamp(game.driver.ticks_completed),
                                    game.survival.score,
                                    static_cast<std::uint8_t>(cause),
                                    game.survival.show_death_messages,
                                    0,
                                    0,
                                    kDeathStateDead};
  record_player_location(game);
}

void record_player_location(LoadedGame& game) {
  game.survival.location_recorded = 1;
  std::optional<DeathLocation> location;
  if (Result<ResourceId> dimension = ResourceId::parse(game.world.world->dimension)) {
    const std::array<double, 3> at = world_point(game.world, game.player.position);
    location = DeathLocation{dimension->ns,
                             dimension->path,
                             {saturating_floor<std::int32_t>(at[0]), saturating_floor<std::int32_t>(at[1]),
                              saturating_floor<std::int32_t>(at[2])}};
  }
  game.published_view_mut().last_death = std::move(location);
}

}  // namespace loam::death
