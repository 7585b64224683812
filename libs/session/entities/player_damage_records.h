#pragma once

// What the damage rules read of the player's records and what a hit writes back to them: the rule
// contexts over the player's state and the installed tables, the armour cache and the hurt cooldown.

#include "session/entities/damage.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/items/active_registries.h"
#include "session/items/inventory.h"
#include "session/residency/world_tables.h"

namespace loam::damage {

ItemDamageRules item_damage_rules(const WorldTables& installed, const ActiveRegistries& enchantments);
PlayerDamageContext damage_context(PlayerState& player, SurvivalState& survival, const WorldTables& installed);

// The armour cache over the player's armour attributes, the survival record's values and the phase
// state's key, reading the worn pieces' enchantments in `registries`.
ArmorCache armor_cache(const PlayerAttributes& attributes, const SurvivalState& survival,
                       const PlayerPhaseState& player_phases, Shared<ActiveRegistries> registries);
// The armour cache's key and values go back to the records `armor_cache` read them from.
void store_armor_cache(SurvivalState& survival, PlayerPhaseState& player_phases, const ArmorCache& cache);
HurtCooldown hurt_cooldown(const PlayerState& player, const SurvivalState& survival);
void store_hurt_cooldown(PlayerState& player, SurvivalState& survival, const HurtCooldown& cooldown);

}  // namespace loam::damage
