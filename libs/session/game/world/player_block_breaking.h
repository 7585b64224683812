#pragma once

#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/blocks/records/block_uses.h"
#include "session/blocks/uses/block_breaking.h"
#include "session/items/item_ids.h"
#include "session/items/item_stack.h"
#include "session/items/slot_clicks.h"
#include "session/items/tools.h"

namespace loam {

struct BlockReads;
struct LoadedGame;
struct PlayerHitRecords;
struct PlayerState;
struct RestoreSlots;

namespace block_breaking {

// The block under the crosshair and how the held stack fares against it; none without a target.
std::optional<MiningTarget> mining_target(const BlockReads& reads, const PlayerState& player,
                                          const RestoreSlots& restores);
// Breaks the block at a world position as the player does, with its wear, loot and experience.
void player_break_block(LoadedGame& game, const IVec3& world_position);
// Wears the stack in the slot by `amount`; a stack that breaks plays its break effects at the player.
void wear_item_in_slot(const PlayerHitRecords& harm, ItemSlotKind kind, std::uint8_t index, std::uint32_t amount);

}  // namespace block_breaking
}  // namespace loam
