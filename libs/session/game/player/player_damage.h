#pragma once

// The player's damage with the saved game's own records: the armour cache over the game's tables, and
// the game's reaction (knockback, sounds, the break effects of armour, a recorded death). The rules,
// and the contexts and caches they read from the player's records, live with the entities.

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "session/entities/damage.h"
#include "session/entities/fall.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/game/state/player_hit_records.h"
#include "session/game/state/tick_state.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "session/residency/world_tables.h"
#include "world/block_state.h"

namespace loam {

namespace damage {

// The armour cache over the game's armour key and values; `store_armor_cache` writes it back.
ArmorCache armor_cache(const PlayerState& player, const SurvivalState& survival, const PlayerPhaseState& player_phases,
                       const WorldTables& installed);

// Hurts the player with the game's records, plays the break effects of armour the hit broke and the
// reaction, and records a death the hit caused. An error of `hurt` changes nothing and is returned.
Result<HurtResult> damage_player(const PlayerHitRecords& harm, float amount, std::string_view damage_type,
                                 DeathCause cause);
// Knockback, exhaustion, the hurt sound and the death sound; errors become status messages.
void react_to_player_damage(const PlayerHitRecords& harm, std::string_view damage_type, const HurtResult& result);
// The break effects of each armour piece that `before` held and the inventory no longer does.
void play_armor_break_effects(const PlayerHitRecords& harm, const PlayerInventory& before);

// The damage a hit took, 0 when it was refused.
Result<float> damage_taken(const PlayerHitRecords& harm, float amount, std::string_view damage_type, DeathCause cause);

}  // namespace damage

namespace fall {

// The saved game's landing: the fall damage with the game's records, then the break effects of
// armour it broke and the reaction to the hit. `landing` is the id of the block landed on; one the
// world never handed out lands on nothing known.
Result<FallDamageResult> land(const PlayerHitRecords& harm, double fall_distance, BlockStateId landing);

}  // namespace fall
}  // namespace loam
