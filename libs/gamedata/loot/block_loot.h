#pragma once

// The loot tables of a world's blocks and the entry points that roll, test and list them for the block
// behaviour, the block-drop code and the session core.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/loot/loot.h"
#include "resources/resource_id.h"

namespace loam {

// Loaded once per world and then shared read-only.
struct BlockLootTables {
  std::vector<std::string> messages;  // why tables were left out, in the order found
  // Keyed by the block's namespace and "blocks/" followed by its path.
  std::optional<std::map<ResourceId, LootTable>> blocks;
  // Keyed by the interaction table's own id.
  std::optional<std::map<ResourceId, LootTable>> interactions;
};

namespace block_loot {

Result<std::vector<LootDrop>> roll_table_of_block(const BlockLootTables& tables, std::string_view block_name,
                                                  const ToolContext& tool, RandomSource* random);
Result<std::vector<LootDrop>> roll_with_state(const BlockLootTables& tables, std::string_view block_name,
                                              const ToolContext& tool, RandomSource* random,
                                              std::optional<bool> entity_flag,
                                              std::optional<LootBlockState> block_state);
// With `properties`, the context's block state is the block's canonical name with them.
Result<std::vector<LootDrop>> roll_drops(const BlockLootTables& tables, std::string_view block_name,
                                         const std::optional<std::map<std::string, std::string>>& properties,
                                         const ToolContext& tool, bool entity_flag, RandomSource* random);
Result<std::vector<LootDrop>> roll_drops_with_tool(const BlockLootTables& tables, std::string_view block_name,
                                                   const std::optional<std::map<std::string, std::string>>& properties,
                                                   const ToolContext& tool, RandomSource* random);
Result<std::vector<LootDrop>> roll_drops_without_tool(
    const BlockLootTables& tables, std::string_view block_name,
    const std::optional<std::map<std::string, std::string>>& properties, RandomSource* random);

// The table's random sequence, none when it names none.
Result<std::optional<ResourceId>> random_sequence_of(const BlockLootTables& tables, std::string_view block_name);

bool is_supported(const BlockLootTables& tables, std::string_view block_name, bool copy_allowed);
bool test_entries(const BlockLootTables& tables, const ResourceId& block_id, const ToolContext& tool,
                  bool copy_allowed);
bool test_entries_with_components(const BlockLootTables& tables, const ResourceId& block_id, const ToolContext& tool);
bool test_entries_without_components(const BlockLootTables& tables, const ResourceId& block_id,
                                     const ToolContext& tool);

// Every drop the table can give, each with count 1.
Result<std::vector<LootDrop>> possible_drops(const BlockLootTables& tables, std::string_view block_name);

}  // namespace block_loot
}  // namespace loam
