/*
 * Gives the use handlers their shared steps: finding the stack in a hand, reading the outcome of
 * an exchange, and ending a fluid use. A handler works on its own copy of the inventory and passes
 * it to finish_fluid_use, which publishes it before cues, thrown items and hand animation follow.
 */
#include "session/blocks/use_chain.h"

#include <utility>
#include <variant>

#include "session/blocks/placement.h"
#include "session/game/loaded_game.h"

namespace loam::use_chain {

// The index is ignored for the offhand. For the main hand it must equal the selected slot, so a
// slot number kept from before a slot change gives null and not another item.
const ItemStack* hand_stack(const PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index) {
  if (kind == ItemSlotKind::Offhand) return inventory.offhand ? &*inventory.offhand : nullptr;
  if (kind != ItemSlotKind::Main || index != inventory.selected_slot || index >= kMainSlots) return nullptr;
  return inventory.slot(kind, index);
}

bool is_plain_stack(const ItemStack& stack) { return placement::stack_check(stack); }

// The leftover is written only when the exchange returns one; on a refusal or a plain success the
// caller's value stays as it was.
bool exchange_accepted(ExchangeOutcome outcome, std::optional<ItemStack>& leftover) {
  if (std::holds_alternative<ExchangeRefused>(outcome)) return false;
  if (auto* rest = std::get_if<ExchangeLeftover>(&outcome)) leftover = std::move(rest->stack);
  return true;
}

void swing_hand(LoadedGame& game, ItemSlotKind kind) {
  PlayerState& p = game.player;
  p.hands.start_swing_for_hand(kind == ItemSlotKind::Offhand ? kSwingOffhand : kSwingMainHand, p.effects, p.breathing);
}

void reset_equip_progress(LoadedGame& game, ItemSlotKind kind) {
  HandAnimation& hands = game.player.hands;
  (kind == ItemSlotKind::Offhand ? hands.offhand : hands.main_hand).current = 0.0f;
}

void finish_fluid_use(LoadedGame& game, ItemSlotKind kind, PlayerInventory changed, std::span<const Cue> cues,
                      std::optional<ItemStack> leftover) {
  // The client tells a changed inventory by its revision, so a published copy always moves it on.
  const std::uint64_t before = game.inventory->revision;
  // The old revision has to be read before this point, as the assignment overwrites it. If both
  // are 7 the result becomes 8; a copy already at 8 keeps its number.
  PlayerInventory& inventory = PlayerInventory::make_mut(game.inventory);
  inventory = std::move(changed);
  if (inventory.revision == before) ++inventory.revision;
  for (const Cue& cue : cues) game.queue_fluid_cue(cue.cue, cue.position, cue.volume, cue.pitch);
  if (leftover) game.services.inventory->throw_item_from_player(game, std::move(*leftover), false);
  swing_hand(game, kind);
  reset_equip_progress(game, kind);
}

DVec3 player_world_position(const LoadedGame& game) {
  const IVec3& o = game.world.origin;
  const std::array<double, 3>& p = game.player.position;
  return DVec3{o.x + p[0], o.y + p[1], o.z + p[2]};
}

std::optional<DVec3> block_centre(const LoadedGame& game, const IVec3& relative) {
  const std::optional<IVec3> at = game.absolute_position(relative);
  if (!at) return std::nullopt;
  return DVec3{at->x + 0.5, at->y + 0.5, at->z + 0.5};
}

}  // namespace loam::use_chain
