/*
 * Exchanges the item in a hand for its filled, emptied, washed or bound form. Each operation first
 * checks the hand stack and refuses without touching the inventory if it doesn't fit. Fixed
 * results then go through `exchange_hand_item`, while edited copies of the hand stack go through
 * `hand_back`; pouring a bucket and washing dye change the inventory more directly. Except for
 * pouring, which returns a bool, the outcome tells the caller whether the exchange was refused, is
 * complete, or left a stack over.
 */
#include "session/items/hand_exchanges.h"

#include <algorithm>
#include <string>

#include "session/items/consumables.h"
#include "session/items/item_ids.h"

namespace loam::inventory {
namespace {

// Maximum stack sizes given to the result items, not the number handed out, which is one.
constexpr std::uint32_t kPotionMax = 1;
constexpr std::uint32_t kFilledBucketMax = 1;
constexpr std::uint32_t kBucketMax = 16;
constexpr std::uint32_t kBottleMax = 64;

// Null for a main index out of range, an empty cell, or a stack whose maximum the prototype
// doesn't confirm. The pointer leads into the inventory's own cell, so callers take what they need
// from it before they change that cell.
const ItemStack* hand_stack(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index) {
  if (kind == ItemSlotKind::Main && index >= kMainSlots) return nullptr;
  const std::optional<ItemStack>* cell = inv.hand_cell(kind, index);
  if (!cell || !*cell || !(*cell)->max_confirmed_by_prototype()) return nullptr;
  return &**cell;
}

bool is_filled_bucket(const ItemStack& stack) {
  return stack.id == "voxelmoor:water_bucket" || stack.id == "voxelmoor:lava_bucket";
}

// Ends in `fatal` if the stack can't be made, so a caller that passes on an id from outside must
// pass one that `ItemStack::make` accepts.
ItemStack result_stack(std::string id, std::uint32_t max, NbtCompound components = {}) {
  std::optional<ItemStack> stack = ItemStack::make(std::move(id), 1, max, NbtTag(std::move(components)));
  if (!stack) fatal("exchange result stack");
  return std::move(*stack);
}

ExchangeOutcome exchange(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, ItemStack result, bool creative) {
  return inv.exchange_hand_item(kind, index, std::move(result), creative);
}

// Puts an edited copy of the hand stack back: in place of a single item, else beside the rest.
ExchangeOutcome hand_back(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, std::int32_t hand_count,
                          ItemStack edited, bool creative) {
  // `add_stack` takes this by reference, and what is still in it afterwards is the part that found
  // no room.
  std::optional<ItemStack> argument = std::move(edited);
  // In creative mode the hand stack stays as it was and the copy is an extra; if it doesn't fit,
  // it is not reported as a leftover.
  if (creative) {
    inv.add_stack(argument, true);
    return ExchangeNothingToDrop{};
  }
  if (hand_count == 1) {
    inv.set_slot(kind, index, std::move(argument));
    return ExchangeNothingToDrop{};
  }
  // One item is taken before the copy goes in, so a refusal here leaves no duplicate. Of five
  // items, four stay in the hand and the edited one goes wherever there is room.
  if (!inv.consume_one_in_hand(kind, index)) return ExchangeRefused{};
  inv.add_stack(argument, false);
  if (!argument) return ExchangeNothingToDrop{};
  return ExchangeLeftover{std::move(*argument)};
}

// Removes every entry of the name, since an earlier duplicate would otherwise come to light once
// the last one is gone.
void erase_named(NbtCompound& compound, std::string_view name) {
  std::erase_if(compound.entries, [&](const NbtEntry& e) { return tarn::eq_str(e.name, name); });
}

}  // namespace

// The result is a potion whose `potion_contents` component names water.
ExchangeOutcome fill_glass_bottle_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative) {
  const ItemStack* hand = hand_stack(inv, kind, index);
  if (!hand || hand->id != "voxelmoor:glass_bottle") return ExchangeRefused{};
  NbtCompound contents;
  contents.entries.push_back({tarn::from_str("potion"), NbtTag(tarn::from_str("voxelmoor:water"))});
  NbtCompound components;
  components.entries.push_back({tarn::from_str("voxelmoor:potion_contents"), NbtTag(std::move(contents))});
  return exchange(inv, kind, index, result_stack("voxelmoor:potion", kPotionMax, std::move(components)), creative);
}

ExchangeOutcome fill_bucket_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index,
                                    std::string_view filled_bucket, bool creative) {
  const ItemStack* hand = hand_stack(inv, kind, index);
  // The bucket's name comes from the caller; an empty one is refused before a stack is made of it.
  if (!hand || hand->id != "voxelmoor:bucket" || filled_bucket.empty()) return ExchangeRefused{};
  return exchange(inv, kind, index, result_stack(std::string(filled_bucket), kFilledBucketMax), creative);
}

ExchangeOutcome empty_potion_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative) {
  const ItemStack* hand = hand_stack(inv, kind, index);
  // Other potions are refused: only plain water may be emptied, as its contents are lost in the
  // exchange.
  if (!hand || hand->id != "voxelmoor:potion" || !items::is_plain_water_potion(hand->components))
    return ExchangeRefused{};
  return exchange(inv, kind, index, result_stack("voxelmoor:glass_bottle", kBottleMax), creative);
}

ExchangeOutcome empty_bucket_in_cauldron(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative) {
  const ItemStack* hand = hand_stack(inv, kind, index);
  if (!hand || !is_filled_bucket(*hand)) return ExchangeRefused{};
  return exchange(inv, kind, index, result_stack("voxelmoor:bucket", kBucketMax), creative);
}

// True means that the pour may go ahead, including in creative mode, where the full bucket stays
// in the hand.
bool pour_bucket_result(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative) {
  const ItemStack* hand = hand_stack(inv, kind, index);
  if (!hand || !is_filled_bucket(*hand)) return false;
  if (creative) return true;
  // Overwrites the whole cell instead of taking one item, which relies on a filled bucket being
  // alone in its stack.
  inv.set_slot(kind, index, result_stack("voxelmoor:bucket", kBucketMax));
  return true;
}

// Takes off the last pattern in the list, one for each call: a banner with three keeps the first
// two. A banner without patterns is refused.
ExchangeOutcome wash_banner_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative) {
  const ItemStack* hand = hand_stack(inv, kind, index);
  if (!hand || !item_ids::is_banner_id(hand->id)) return ExchangeRefused{};
  // The count of the whole stack is kept before the copy is cut to one, because `hand_back` uses
  // it to choose between replacing and splitting.
  const std::int32_t hand_count = hand->count;
  ItemStack washed = *hand;
  washed.count = 1;
  NbtCompound* patch = washed.components.get_if<NbtCompound>();
  if (!patch) return ExchangeRefused{};
  // The entry a lookup reads is the last of its name.
  const auto found = std::ranges::find_if(patch->entries.rbegin(), patch->entries.rend(), [](const NbtEntry& e) {
    return tarn::eq_str(e.name, "voxelmoor:banner_patterns");
  });
  NbtList* patterns = found == patch->entries.rend() ? nullptr : found->value.get_if<NbtList>();
  if (!patterns || patterns->elements.empty()) return ExchangeRefused{};
  patterns->elements.pop_back();
  // With its last pattern gone the component goes too, so the banner doesn't keep an empty list.
  if (patterns->elements.empty()) erase_named(*patch, "voxelmoor:banner_patterns");
  return hand_back(inv, kind, index, hand_count, std::move(washed), creative);
}

ExchangeOutcome wash_dyed_item_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index) {
  // In the main inventory only the selected slot counts as held; for another kind the index isn't
  // checked here. The inventory edits the item itself, so there is never a leftover.
  if (kind == ItemSlotKind::Main && index != inv.selected_slot) return ExchangeRefused{};
  if (!inv.wash_dye_from_held_item(kind, index)) return ExchangeRefused{};
  return ExchangeNothingToDrop{};
}

// One compass is bound at a time: a single one is replaced in its slot, while a stack outside
// creative mode gives up one and keeps the rest unbound. An existing binding is overwritten.
ExchangeOutcome bind_compass_to_lodestone(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index,
                                          const LodestoneTracker& tracker, bool creative) {
  const ItemStack* hand = hand_stack(inv, kind, index);
  if (!hand || hand->id != "voxelmoor:compass") return ExchangeRefused{};
  const std::int32_t hand_count = hand->count;
  ItemStack bound = *hand;
  bound.count = 1;
  NbtCompound* patch = bound.components.get_if<NbtCompound>();
  if (!patch) return ExchangeRefused{};
  // Both the old tracker and the entry with the leading `!` go before the new one is added, so
  // that exactly one entry speaks for this component.
  erase_named(*patch, "voxelmoor:lodestone_tracker");
  erase_named(*patch, "!voxelmoor:lodestone_tracker");
  patch->entries.push_back(
      {tarn::from_str("voxelmoor:lodestone_tracker"), custom_tool::write_lodestone_tracker(tracker)});
  return hand_back(inv, kind, index, hand_count, std::move(bound), creative);
}

}  // namespace loam::inventory
