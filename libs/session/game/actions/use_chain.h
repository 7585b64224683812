#pragma once

#include <optional>
#include <span>

#include "core/position.h"
#include "session/blocks/use_chain.h"
#include "session/entities/player_state.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "session/residency/game_world.h"

namespace loam {

struct LoadedGame;

// The use button and pick block. A use tries the possible actions in a fixed order and stops at the
// first that handles it; that order decides, for example, that a sneaking player holding an item
// places against a chest instead of opening it.
namespace use_chain {

// Kind 28.
void use(LoadedGame& game);
// Kind 23.
void pick_block(LoadedGame& game);

// Publishes the changed inventory copy, queues the cues, throws a leftover stack from the player and
// swings the used hand with its equip progress reset.
void finish_fluid_use(LoadedGame& game, ItemSlotKind kind, PlayerInventory changed, std::span<const Cue> cues,
                      std::optional<ItemStack> leftover);
void swing_hand(PlayerState& player, ItemSlotKind kind);
void reset_equip_progress(PlayerState& player, ItemSlotKind kind);

// The player's feet in world coordinates.
DVec3 player_world_position(const GameWorld& world, const PlayerState& player);
// The picked stack of the banner at a world position; none while its chunk is not resident.
Result<std::optional<ItemStack>> banner_pick_stack(const LoadedGame& game, std::string item_id, const IVec3& position);

}  // namespace use_chain
}  // namespace loam
