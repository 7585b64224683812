#pragma once

#include <concepts>
#include <cstdint>

#include "core/shared.h"
#include "session/entities/player_state.h"
#include "session/items/effects.h"
#include "session/items/inventory.h"
#include "session/items/item_use.h"

namespace loam {

// What eating and drinking change: the player's use record, the use's event queue and drop list, the
// inventory, and the food a finished use restores.
struct ItemUseRecords {
  PlayerState& player;
  ItemUseOutputs& outputs;
  Shared<PlayerInventory>& inventory;
  SurvivalState& survival;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.player } -> std::convertible_to<PlayerState&>;
    { h.item_use } -> std::convertible_to<ItemUseOutputs&>;
    { h.inventory } -> std::convertible_to<Shared<PlayerInventory>&>;
    { h.survival } -> std::convertible_to<SurvivalState&>;
  }
  explicit ItemUseRecords(Holder& holder)
      : player(holder.player), outputs(holder.item_use), inventory(holder.inventory), survival(holder.survival) {}
};

// Eating and drinking inside the tick: the player's use record with its event queue and drop list;
// the survival code's consume step drains both.
namespace item_use_phase {

// `kind` the main hand (slot `slot`) or the offhand.
bool start(const ItemUseRecords& records, ItemSlotKind kind, std::uint8_t slot);
void validate(const ItemUseRecords& records);
void tick(const ItemUseRecords& records);

// demo
// Applies one resolved event to the effect slots (breathing effects to their own); true when speed
// or slowness changed.
bool apply_event_to_effects(ActiveEffects& effects, BreathingEffects& breathing, const ItemUseEvent& event);

}  // namespace item_use_phase
}  // namespace loam
