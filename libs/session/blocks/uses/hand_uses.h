#pragma once

#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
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

// The fluid cues: the audio side plays cue n from its table's row n.
enum class FluidCue : std::uint8_t {
  FillWater = 0,
  FillLava = 1,
  FillBottle = 2,
  FillBottleFromCauldron = 3,
  WaterBucketFromCauldron = 4,
  LavaBucketFromCauldron = 5,
  EmptyPotion = 6,
  Splash = 7,
  PourWater = 8,
  PourLava = 9,
  Evaporate = 10,
  WashedPlant = 11,
};

// A sound cue of a fluid-container use.
struct Cue {
  FluidCue cue = FluidCue::FillWater;
  DVec3 position{};  // world coordinates
  float volume = 1.0f;
  float pitch = 1.0f;
};

// Appends a fluid cue at a world position, stamped with the event sequence.
void queue_fluid_cue(EventQueues& queues, FluidCue cue, const DVec3& position, float volume, float pitch);

// The centre of a block (origin-relative) in world coordinates; none when a coordinate leaves 32 bits.
std::optional<DVec3> block_centre(const BlockReads& reads, const IVec3& relative);

}  // namespace hand_uses
}  // namespace loam
