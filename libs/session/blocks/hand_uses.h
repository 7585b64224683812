#pragma once

#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/blocks/block_reads.h"
#include "session/items/event_queues.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "world/collision.h"

namespace loam {

// What the handlers of the use chain share: which stack a hand holds, which stack counts as plain,
// and the cues a fluid-container handler queues once its world change is made.
namespace hand_uses {

// The stack of a hand: the main hand only as the selected hotbar slot, or the offhand.
const ItemStack* hand_stack(const PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index);
// The stack's components were understood and its maximum stack size agrees with its prototype.
bool is_plain_stack(const ItemStack& stack);

// Whether an exchange accepted the hand; a leftover stack goes into `leftover`.
bool exchange_accepted(ExchangeOutcome outcome, std::optional<ItemStack>& leftover);

// The fluid cue numbers: the audio side plays cue n from its table's row n.
namespace fluid_cue {
inline constexpr std::uint8_t kFillWater = 0;
inline constexpr std::uint8_t kFillLava = 1;
inline constexpr std::uint8_t kFillBottle = 2;
inline constexpr std::uint8_t kFillBottleFromCauldron = 3;
inline constexpr std::uint8_t kWaterBucketFromCauldron = 4;
inline constexpr std::uint8_t kLavaBucketFromCauldron = 5;
inline constexpr std::uint8_t kEmptyPotion = 6;
inline constexpr std::uint8_t kSplash = 7;
inline constexpr std::uint8_t kPourWater = 8;
inline constexpr std::uint8_t kPourLava = 9;
inline constexpr std::uint8_t kEvaporate = 10;
inline constexpr std::uint8_t kWashedPlant = 11;
}  // namespace fluid_cue

// A sound cue of a fluid-container use.
struct Cue {
  std::uint8_t cue = 0;
  DVec3 position{};  // world coordinates
  float volume = 1.0f;
  float pitch = 1.0f;
};

// Appends a fluid cue at a world position, stamped with the event sequence.
void queue_fluid_cue(EventQueues& queues, std::uint8_t cue, const DVec3& position, float volume, float pitch);

// The centre of a block (origin-relative) in world coordinates; none when a coordinate leaves 32 bits.
std::optional<DVec3> block_centre(const BlockReads& reads, const IVec3& relative);

}  // namespace hand_uses
}  // namespace loam
