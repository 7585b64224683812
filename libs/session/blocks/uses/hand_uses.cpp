/*
 * Finds the stack in a hand, tests it for plainness, unpacks exchange outcomes and turns cues into
 * queued sounds. The functions keep no state of their own; results go back to the caller or into
 * the queues passed in.
 */
#include "session/blocks/uses/hand_uses.h"

#include <utility>
#include <variant>

#include "session/blocks/placement/placement.h"

namespace loam::hand_uses {

const ItemStack* hand_stack(const PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index) {
  // The pointer leads into the inventory, so it must not be used once the offhand is replaced.
  if (kind == ItemSlotKind::Offhand) return inventory.offhand ? &*inventory.offhand : nullptr;
  if (kind != ItemSlotKind::Main || index != inventory.selected_slot || index >= kMainSlots) return nullptr;
  return inventory.slot(kind, index);
}

bool is_plain_stack(const ItemStack& stack) { return placement::stack_check(stack); }

bool exchange_accepted(ExchangeOutcome outcome, std::optional<ItemStack>& leftover) {
  if (std::holds_alternative<ExchangeRefused>(outcome)) return false;
  // Without a rest the caller's `leftover` keeps its old value.
  if (auto* rest = std::get_if<ExchangeLeftover>(&outcome)) leftover = std::move(rest->stack);
  return true;
}

void queue_fluid_cue(EventQueues& queues, FluidCue cue, const DVec3& position, float volume, float pitch) {
  queues.item_use_sounds.push(ItemUseSound{position[0], position[1], position[2], queues.next_serial(), volume, pitch,
                                           static_cast<std::uint8_t>(cue)});
}

std::optional<DVec3> block_centre(const BlockReads& reads, const IVec3& relative) {
  const std::optional<IVec3> at = reads.absolute_position(relative);
  if (!at) return std::nullopt;
  // The sum is made in doubles, so block -3 has its centre at -2.5.
  return DVec3{at->x + 0.5, at->y + 0.5, at->z + 0.5};
}

}  // namespace loam::hand_uses
