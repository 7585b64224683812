#pragma once

// The block-interaction loot tables named by the block transformers.

#include <optional>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/loot/loot.h"
#include "resources/resource_id.h"

namespace loam::interaction_loot {

// Without a random source: only tables that never need to draw succeed.
Result<std::vector<LootDrop>> roll(const BlockLootTables& tables, const ResourceId& table_id, const ToolContext& tool);
Result<std::vector<LootDrop>> roll_for_block(const BlockLootTables& tables, const ResourceId& table_id,
                                             std::optional<LootBlockState> block_state, const ToolContext& tool,
                                             RandomSource* random);
Result<std::optional<ResourceId>> random_sequence_of(const BlockLootTables& tables, const ResourceId& table_id);
bool is_supported(const BlockLootTables& tables, const ResourceId& table_id, const ToolContext& tool);

}  // namespace loam::interaction_loot
