#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/documents/equipment_slot.h"
#include "session/entities/player_phase_state.h"
#include "session/items/active_registries.h"
#include "session/items/inventory.h"

namespace loam {

struct BlockReads;
struct GameMessages;
struct ItemStack;
struct LoadedGame;
struct PlayerAttributes;
struct PlayerState;
struct SurvivalState;
struct WorldTables;

namespace equipment_phase {

inline constexpr std::string_view kArmorFailure = "player armor equipment: ";
inline constexpr std::string_view kTickEffectFailure = " player enchantment tick effect: ";

// The stack worn or held in an equipment slot, or null; the main hand is the selected hotbar slot.
const ItemStack* equipment_stack(const PlayerInventory& inventory, EquipmentSlot slot);

// The block (origin-relative) that movement reads under the player: a wall or fence gate that
// supports the player itself, else the column of the supporting block (or of the feet) half a block
// below the feet. None when a coordinate leaves 32 bits.
std::optional<IVec3> supporting_block_pos(const BlockReads& reads, const PlayerState& player,
                                          const std::optional<IVec3>& supporting_block);

// The armour values of the worn equipment, computed once per inventory revision into the survival
// record and keyed before computing, so that a failure (returned, the values cleared) waits for the
// next inventory change.
Result<void> refresh_armor_values(const PlayerInventory& inventory, const PlayerAttributes& attributes,
                                  const ActiveRegistries& registries, PlayerPhaseState& phases,
                                  SurvivalState& survival);
// The same in either game, once per inventory revision: `registries()` gives the enchantment data
// only when the values are due, and `report(prefix, error)` is told a failure.
template <class Registries, class Report>
void refresh_armor(const PlayerInventory& inventory, const PlayerAttributes& attributes, Registries&& registries,
                   PlayerPhaseState& phases, SurvivalState& survival, Report&& report) {
  if (inventory.revision == phases.armor_key) return;
  if (Result<void> refreshed = refresh_armor_values(inventory, attributes, registries(), phases, survival);
      !refreshed) {
    report(kArmorFailure, refreshed.error());
  }
}
// With the installed enchantments; a failure is reported to the status messages.
void refresh_armor(const PlayerInventory& inventory, const PlayerAttributes& attributes, const WorldTables& installed,
                   PlayerPhaseState& phases, SurvivalState& survival, GameMessages& messages);
// The sounds and soul particles of the enchantments on worn and held items.
void tick_effects(LoadedGame& game);

}  // namespace equipment_phase
}  // namespace loam
