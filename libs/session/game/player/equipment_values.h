#pragma once

#include <concepts>
#include <string>
#include <vector>

#include "core/shared.h"
#include "session/blocks/movement/location_effects.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/items/inventory.h"
#include "session/residency/world_tables.h"

namespace loam {

struct ActiveRegistries;

// What refreshing the equipment's player values changes and reads: the player with its keys and its
// armour values, the inventory and the installed tables the modifiers come from, the location
// enchantments' state, and the status lines a failed evaluation is reported on.
struct EquipmentValueContext {
  PlayerState& player;
  EquipmentValueKeys& keys;
  SurvivalState& survival;
  const Shared<PlayerInventory>& inventory;
  const WorldTables& installed;
  const LocationEffectState& location;
  std::vector<std::string>& status;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.player } -> std::convertible_to<PlayerState&>;
    { h.player_phases.equipment_keys } -> std::convertible_to<EquipmentValueKeys&>;
    { h.survival } -> std::convertible_to<SurvivalState&>;
    { h.inventory } -> std::convertible_to<const Shared<PlayerInventory>&>;
    { h.installed } -> std::convertible_to<const WorldTables&>;
    { h.location_effects.state } -> std::convertible_to<const LocationEffectState&>;
    { h.messages.status } -> std::convertible_to<std::vector<std::string>&>;
  }
  explicit EquipmentValueContext(Holder& holder)
      : player(holder.player),
        keys(holder.player_phases.equipment_keys),
        survival(holder.survival),
        inventory(holder.inventory),
        installed(holder.installed),
        location(holder.location_effects.state),
        status(holder.messages.status) {}
};

// The player values that the attribute modifiers of worn and held equipment decide, each computed
// once per inventory revision.
namespace equipment_values {

// Oxygen bonus (only while an enchantment registry is active), bounciness, jump strength, gravity,
// water movement efficiency, movement efficiency and the mining values, in that order.
void refresh_before_breathing(const EquipmentValueContext& context);
// What joins the movement speed attribute's own modifiers: those of the worn and held equipment, read
// through the installed enchantments, and the location enchantments' applied ones.
struct SpeedEquipment {
  const PlayerInventory& inventory;
  const WorldTables& installed;
  const LocationEffectState& location;
};
// The walking and sprinting speeds of travel from the movement speed attribute and the speed and
// slowness effects, with the equipment's modifiers unless `equipment` is none (the demo's player,
// whose speeds are the attribute's and the effects' alone); computed again only when the effects or,
// with equipment, the inventory revision change. A failed evaluation leaves the fallback speeds until
// the key changes, and its error is returned that once.
Result<void> refresh_movement_speed_values(PlayerState& player, const SpeedEquipment* equipment);
// The same with the game's equipment; a failure is reported on the status lines.
void refresh_movement_speed(const EquipmentValueContext& context);
// Puts the speed and slowness modifiers of the active effects on the movement speed attribute, for
// each effect whose changed flag is set.
void movement_effects(PlayerState& player, bool speed_changed, bool slowness_changed);
// Read by knockback; refreshed after the status effects.
void refresh_knockback_resistance(const EquipmentValueContext& context);
// location
// The movement efficiency with the equipment's and the location enchantments' modifiers, computed
// once per inventory revision; the location effects drop its key when their modifiers change.
void refresh_movement_efficiency(const EquipmentValueContext& context);
// The armour and toughness the inventory gives now, after a change no tick phase sees (a death's
// drain, a respawn); a failure leaves none and is reported on the status line.
void refresh_armor(const EquipmentValueContext& context);

}  // namespace equipment_values
}  // namespace loam
