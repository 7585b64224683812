#pragma once

#include <cstdint>
#include <string_view>

#include "session/items/custom_tool.h"
#include "session/items/inventory.h"

// The item in hand turned into another by a block interaction: bottles and buckets filled and
// emptied, banners washed, compasses bound. The block code decides that the interaction happens; these
// check the hand stack and hand the result to the inventory.
namespace loam::inventory {

// The hand is the offhand (index ignored) or the main slot at the selected index; any other address,
// an empty hand or a hand stack that is not checked against its prototype is refused.
ExchangeOutcome fill_glass_bottle_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative);
// `filled_bucket` is the id text of the filled bucket; empty is refused.
ExchangeOutcome fill_bucket_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index,
                                    std::string_view filled_bucket, bool creative);
ExchangeOutcome empty_potion_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative);
ExchangeOutcome empty_bucket_in_cauldron(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative);
// After a bucket placed its fluid: true when the hand accounts for it (a creative player keeps the
// filled bucket).
bool pour_bucket_result(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative);
ExchangeOutcome wash_banner_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index, bool creative);
// Washes the whole hand stack in place, so nothing is left over to hand out.
ExchangeOutcome wash_dyed_item_in_hand(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index);
ExchangeOutcome bind_compass_to_lodestone(PlayerInventory& inv, ItemSlotKind kind, std::uint8_t index,
                                          const LodestoneTracker& tracker, bool creative);

}  // namespace loam::inventory
