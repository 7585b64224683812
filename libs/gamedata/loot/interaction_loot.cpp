/*
 * Rolls and checks interaction loot tables, which are looked up directly by their own id. The two
 * roll functions share table_of and differ in the context and random source they pass on.
 * is_supported judges a table for one given tool, walking the table, its pools and their entries
 * without rolling.
 */
#include "gamedata/loot/interaction_loot.h"

#include <algorithm>

namespace loam::interaction_loot {

namespace {

// Null covers both a world without interaction tables and an unknown id. Unlike the block lookup,
// the id is used as the key unchanged.
const LootTable* find_table(const BlockLootTables& tables, const ResourceId& table_id) {
  if (!tables.interactions) return nullptr;
  auto found = tables.interactions->find(table_id);
  return found == tables.interactions->end() ? nullptr : &found->second;
}

Result<const LootTable*> table_of(const BlockLootTables& tables, const ResourceId& table_id, std::string_view missing) {
  const LootTable* table = find_table(tables, table_id);
  if (!table) return fail(std::string(missing));
  return table;
}

constexpr std::string_view kNotLoaded = "interaction loot table is not supported or was not loaded";

bool modifiers_fit(const std::vector<LootModifier>& modifiers, const ToolContext& tool) {
  return std::ranges::all_of(
      modifiers, [&](const LootModifier& modifier) { return modifier.fits_tool_for_interaction(tool.enchantments); });
}

}  // namespace

Result<std::vector<LootDrop>> roll(const BlockLootTables& tables, const ResourceId& table_id, const ToolContext& tool) {
  const LootTable* table = LOAM_TRY(table_of(tables, table_id, kNotLoaded));
  // Passes no random source and a default context, so the roll has neither a block state nor
  // randomness from the caller to work with.
  return table->roll(tool, nullptr, LootContext{});
}

Result<std::vector<LootDrop>> roll_for_block(const BlockLootTables& tables, const ResourceId& table_id,
                                             std::optional<LootBlockState> block_state, const ToolContext& tool,
                                             RandomSource* random) {
  const LootTable* table = LOAM_TRY(table_of(tables, table_id, kNotLoaded));
  // The entity flag is left absent, neither true nor false, and the last context member is false
  // where block_loot::roll_with_state passes true.
  return table->roll(tool, random, LootContext{std::move(block_state), std::nullopt, false});
}

Result<std::optional<ResourceId>> random_sequence_of(const BlockLootTables& tables, const ResourceId& table_id) {
  const LootTable* table = LOAM_TRY(table_of(tables, table_id, "interaction loot table unavailable"));
  return table->random_sequence;
}

// Support and tool fit are one question here, so the answer holds only for the enchantments of
// this tool and must be asked again for another. A missing table gives false, not an error.
bool is_supported(const BlockLootTables& tables, const ResourceId& table_id, const ToolContext& tool) {
  const LootTable* table = find_table(tables, table_id);
  if (!table || !modifiers_fit(table->modifiers, tool)) return false;
  for (const LootPool& pool : table->pools) {
    if (pool.condition && !pool.condition->supported_for_interaction()) return false;
    if (!modifiers_fit(pool.modifiers, tool) || !pool.weights_fit()) return false;
    for (const LootEntry& entry : pool.entries) {
      if (!entry.supported_for_interaction(tool)) return false;
    }
  }
  return true;
}

}  // namespace loam::interaction_loot
