#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/position.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "world/collision.h"

namespace loam {

struct LoadedGame;

// What the handlers of the use chain share: which stack a hand holds, which stack counts as plain,
// and how a fluid-container handler ends once its world change is made.
namespace use_chain {

// The stack of a hand: the main hand only as the selected hotbar slot, or the offhand.
const ItemStack* hand_stack(const PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index);
// The stack's components were understood and its maximum stack size agrees with its prototype.
bool is_plain_stack(const ItemStack& stack);

// Whether an exchange accepted the hand; a leftover stack goes into `leftover`.
bool exchange_accepted(ExchangeOutcome outcome, std::optional<ItemStack>& leftover);

struct Cue {
  std::uint8_t cue = 0;
  DVec3 position{};  // world coordinates
  float volume = 1.0f;
  float pitch = 1.0f;
};

// Publishes the changed inventory copy, queues the cues, throws a leftover stack from the player and
// swings the used hand with its equip progress reset.
void finish_fluid_use(LoadedGame& game, ItemSlotKind kind, PlayerInventory changed, std::span<const Cue> cues,
                      std::optional<ItemStack> leftover);
void swing_hand(LoadedGame& game, ItemSlotKind kind);
void reset_equip_progress(LoadedGame& game, ItemSlotKind kind);

// The player's feet and the centre of a block (origin-relative), in world coordinates; none when a
// coordinate leaves 32 bits.
DVec3 player_world_position(const LoadedGame& game);
std::optional<DVec3> block_centre(const LoadedGame& game, const IVec3& relative);

}  // namespace use_chain
}  // namespace loam
