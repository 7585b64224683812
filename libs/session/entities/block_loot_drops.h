#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/loot/loot.h"
#include "persistence/nbt_tag.h"
#include "session/entities/items.h"
#include "session/items/item_stack.h"
#include "session/items/tools.h"
#include "session/residency/game_mode.h"

// A broken block's loot as dropped items: the trial evaluation, the roll with the breaking tool, the
// spawning with exact positions and motions, the scattering of a container's contents, and the lift
// of dropped items out of blocks after a block change.
namespace loam {

// The face the drops pop out of (a unit direction); without one they scatter round the centre.
struct DropFace {
  IVec3 direction;
};

// The drops of a roll with the component compound of each, in the same order.
struct RolledBlockLoot {
  std::vector<LootDrop> drops;
  std::vector<NbtTag> compounds;
};

inline constexpr std::int32_t kBlockLootPickupDelay = 10;

namespace items {

// `compounds`, when given, holds one checked compound per drop. With `drops_on` off the draws are
// taken all the same and nothing is created.
void drop_block_loot(ItemStore& core, const IVec3& block, const std::optional<DropFace>& face,
                     std::span<const LootDrop> drops, const std::vector<NbtTag>* compounds, bool drops_on,
                     Lcg48Random& random);

// Proves that the block's loot can be rolled and its drops become stacks; keeps nothing.
Result<void> check_block_loot(std::string_view block_id, const NbtTag& components, const BlockLootTables* tables);

Result<RolledBlockLoot> roll_block_loot_with_tool(std::string_view block_id,
                                                  const std::optional<LootBlockState>& origin, const ItemStack* tool,
                                                  std::optional<bool> roll_flag, const NbtTag& components,
                                                  const BlockLootTables* tables, RandomSource& random);

// The player's breaking without random sequences; failures go to standard error and drop nothing.
void roll_and_drop_block_loot(ItemStore& core, const IVec3& block, std::string_view block_id, const ItemStack* tool,
                              GameMode game_mode, bool drops_on, const BlockLootTables* tables,
                              const std::optional<NbtTag>& custom_name, const std::optional<ToolEvaluation>& rule);

// A block the change cascade removed, rolled without a tool.
void drop_block_loot_for_change(ItemStore& core, const IVec3& block, std::string_view block_id, bool drops_on,
                                const BlockLootTables* tables);

void scatter_container_contents(ItemStore& core, const IVec3& block, std::span<const std::optional<ItemStack>> entries,
                                Lcg48Random& random);

// Lifts the dropped items (within the resident chunks, when the store keeps them) whose box overlaps
// the top part of the block at `block` (world coordinates) onto it.
void push_small_entities_up(ItemStore& core, const IVec3& block);

// What the loot conditions see of the tool: its id, count and enchantments; none held is an empty tool.
Result<ToolContext> tool_context(const ItemStack* tool);

}  // namespace items
}  // namespace loam
