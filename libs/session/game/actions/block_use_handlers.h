#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/loot/loot.h"
#include "resources/resource_id.h"
#include "session/blocks/records/block_uses.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/items/item_stack.h"
#include "session/items/slot_clicks.h"

namespace loam {

struct LoadedGame;

// Links of the use chain that use the held stack on the clicked block: each answers whether it took
// the use. Positions are relative to the world origin.
namespace use_handlers {

// A water potion turns dirt, coarse dirt and rooted dirt into mud.
bool use_on_dirt(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const RayHit& hit);
// Planting and bone meal with the stack of a hand (`kind` the main hand or the offhand).
bool use_item_on_block(LoadedGame& game, ItemSlotKind kind, std::uint8_t slot, const RayHit& hit);
// Buckets, bottles, potions, dyed items and banners on a cauldron.
bool use_on_cauldron(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const IVec3& position);

// A button is pressed and its release tick queued; a lever flips. Both answer false for any other
// block, so the use goes on down the chain.
bool press_button(LoadedGame& game, const IVec3& relative);
bool toggle_lever(LoadedGame& game, const IVec3& relative);
// Sets "powered" of the lever or button `name` at `relative`; false when it is no such block, already
// has the value, or the change is refused. The button's release tick calls it as well.
bool set_powered(BlockWrites& writes, const IVec3& relative, std::string_view name, bool value);

// True when the ore's "lit" changed; a step or a punch lights it as well, a random tick puts it out.
bool set_redstone_ore_lit(BlockWrites& writes, const IVec3& position, bool lit);
// The hand that bound a compass (the main hand or the offhand), or none.
std::optional<ItemSlotKind> use_compass_on_lodestone(LoadedGame& game, const IVec3& position);
// An axe, shovel or hoe turns the clicked block by its transformation table.
bool apply_use_transformation(LoadedGame& game, const IVec3& position, const IVec3& face);
// Rolls an interaction loot table with the world random or the table's named sequence.
Result<std::vector<ItemStack>> interaction_loot_roll(const BlockLootContext& loot, const ResourceId& table,
                                                     const ToolContext& tool, const LootBlockState& block);

// The fluid containers, aimed by the player's own view ray: an empty bucket drains a source or a
// waterlogged holder, a full one pours, a glass bottle fills from water. A declining use leaves the
// game as it was.
bool use_bucket(LoadedGame& game, ItemSlotKind kind, std::uint8_t index);
bool pour_bucket(LoadedGame& game, ItemSlotKind kind, std::uint8_t index);
bool use_glass_bottle(LoadedGame& game, ItemSlotKind kind, std::uint8_t index);

}  // namespace use_handlers
}  // namespace loam
