/*
 * Finds a block's loot table by the block's name and then rolls it, judges it without rolling, or
 * lists its drops. Lookups go through find_table, which maps the block id to its table id;
 * table_of adds name parsing and turns a miss into an error. The roll functions differ only in the
 * LootContext and tool they hand to the table's own roll. is_supported walks the table, its pools
 * and their entries, and both test_entries and possible_drops rely on it before they look further.
 */
#include "gamedata/loot/block_loot.h"

#include <algorithm>

namespace loam::block_loot {

namespace {

constexpr std::string_view kNotLoaded = "block loot table is not supported or was not loaded";
constexpr std::string_view kUnavailable = "block loot table unavailable";

// The block's namespace stays and its path gains a prefix: a block "ns:stone" has the table
// "ns:blocks/stone". This must match the keys of BlockLootTables::blocks.
ResourceId table_id_of(const ResourceId& block) { return ResourceId{block.ns, "blocks/" + block.path}; }

// Null covers both a world without block tables and a block without an entry. A non-null result
// points into the map held by `tables`, so it must not outlive that map.
const LootTable* find_table(const BlockLootTables& tables, const ResourceId& block) {
  if (!tables.blocks) return nullptr;
  auto found = tables.blocks->find(table_id_of(block));
  return found == tables.blocks->end() ? nullptr : &found->second;
}

// A malformed name fails with the parser's own error, a missing table with the text in `missing`.
// On success the pointer is non-null, so callers use it without a check.
Result<const LootTable*> table_of(const BlockLootTables& tables, std::string_view block_name,
                                  std::string_view missing) {
  const ResourceId block = LOAM_TRY(ResourceId::parse(block_name));
  const LootTable* table = find_table(tables, block);
  if (!table) return fail(std::string(missing));
  return table;
}

bool modifiers_supported(const std::vector<LootModifier>& modifiers, bool copy_allowed) {
  return std::ranges::all_of(modifiers,
                             [&](const LootModifier& modifier) { return modifier.is_supported(copy_allowed); });
}

// Checks the entry's own modifiers, then descends into its children, so one misfit at any depth
// rejects the entire entry. An entry with neither modifiers nor children fits.
bool entry_modifiers_fit(const LootEntry& entry, const std::vector<ToolEnchantment>& enchantments) {
  for (const LootModifier& modifier : entry.modifiers) {
    if (!modifier.fits_tool(enchantments)) return false;
  }
  for (const LootEntry& child : entry.children) {
    if (!entry_modifiers_fit(child, enchantments)) return false;
  }
  return true;
}

bool all_fit(const std::vector<LootModifier>& modifiers, const std::vector<ToolEnchantment>& enchantments) {
  return std::ranges::all_of(modifiers, [&](const LootModifier& modifier) { return modifier.fits_tool(enchantments); });
}

}  // namespace

Result<std::vector<LootDrop>> roll_table_of_block(const BlockLootTables& tables, std::string_view block_name,
                                                  const ToolContext& tool, RandomSource* random) {
  const LootTable* table = LOAM_TRY(table_of(tables, block_name, kNotLoaded));
  return table->roll(tool, random, LootContext{});
}

// The caller supplies the block state ready made; it is not compared with block_name, which serves
// only to find the table. An absent entity_flag is passed on as absent, whereas roll_drops sets a
// definite true or false.
Result<std::vector<LootDrop>> roll_with_state(const BlockLootTables& tables, std::string_view block_name,
                                              const ToolContext& tool, RandomSource* random,
                                              std::optional<bool> entity_flag,
                                              std::optional<LootBlockState> block_state) {
  const LootTable* table = LOAM_TRY(table_of(tables, block_name, kNotLoaded));
  return table->roll(tool, random, LootContext{std::move(block_state), entity_flag, true});
}

Result<std::vector<LootDrop>> roll_drops(const BlockLootTables& tables, std::string_view block_name,
                                         const std::optional<std::map<std::string, std::string>>& properties,
                                         const ToolContext& tool, bool entity_flag, RandomSource* random) {
  // Parsed here instead of through table_of because the id is needed twice: for the lookup and for
  // the name in the block state.
  const ResourceId block = LOAM_TRY(ResourceId::parse(block_name));
  const LootTable* table = find_table(tables, block);
  if (!table) return fail(std::string(kNotLoaded));
  LootContext context;
  // Without properties the context keeps its default block state; an empty map still counts as
  // properties and sets a state that has none.
  if (properties) context.block_state = LootBlockState{block.to_string(), *properties};
  context.entity = entity_flag;
  return table->roll(tool, random, context);
}

Result<std::vector<LootDrop>> roll_drops_with_tool(const BlockLootTables& tables, std::string_view block_name,
                                                   const std::optional<std::map<std::string, std::string>>& properties,
                                                   const ToolContext& tool, RandomSource* random) {
  return roll_drops(tables, block_name, properties, tool, true, random);
}

Result<std::vector<LootDrop>> roll_drops_without_tool(
    const BlockLootTables& tables, std::string_view block_name,
    const std::optional<std::map<std::string, std::string>>& properties, RandomSource* random) {
  // A default ToolContext stands for the absent tool, and the entity flag is false where
  // roll_drops_with_tool passes true.
  return roll_drops(tables, block_name, properties, ToolContext{}, false, random);
}

// A missing table is an error, while a table without a sequence succeeds with an empty optional;
// callers have to tell the two apart.
Result<std::optional<ResourceId>> random_sequence_of(const BlockLootTables& tables, std::string_view block_name) {
  const LootTable* table = LOAM_TRY(table_of(tables, block_name, kUnavailable));
  return table->random_sequence;
}

// Answers false, not an error, for a malformed name or a missing table. A single unsupported
// modifier, condition or entry, or a pool whose weights do not fit, rejects the table as a whole.
// A table without pools passes if its own modifiers do.
bool is_supported(const BlockLootTables& tables, std::string_view block_name, bool copy_allowed) {
  const Result<ResourceId> block = ResourceId::parse(block_name);
  const LootTable* table = block ? find_table(tables, *block) : nullptr;
  if (!table) return false;
  if (!modifiers_supported(table->modifiers, copy_allowed)) return false;
  for (const LootPool& pool : table->pools) {
    // Conditions are asked with a fixed true, so copy_allowed affects modifiers and entries but
    // not this check.
    if (pool.condition && !pool.condition->is_supported(true)) return false;
    if (!modifiers_supported(pool.modifiers, copy_allowed) || !pool.weights_fit()) return false;
    for (const LootEntry& entry : pool.entries) {
      if (!entry.is_supported(copy_allowed)) return false;
    }
  }
  return true;
}

// Stricter than is_supported: on top of it, the modifiers of the table, its pools and its entries
// with their children must fit the tool's enchantments. Nothing is rolled.
bool test_entries(const BlockLootTables& tables, const ResourceId& block_id, const ToolContext& tool,
                  bool copy_allowed) {
  if (!is_supported(tables, block_id.to_string(), copy_allowed)) return false;
  // Dereferenced without a null check because is_supported has just returned true, which it does
  // only after finding the table. Keep that call first.
  const LootTable& table = *find_table(tables, block_id);
  if (!all_fit(table.modifiers, tool.enchantments)) return false;
  for (const LootPool& pool : table.pools) {
    if (!all_fit(pool.modifiers, tool.enchantments)) return false;
    for (const LootEntry& entry : pool.entries) {
      if (!entry_modifiers_fit(entry, tool.enchantments)) return false;
    }
  }
  return true;
}

bool test_entries_with_components(const BlockLootTables& tables, const ResourceId& block_id, const ToolContext& tool) {
  return test_entries(tables, block_id, tool, true);
}

bool test_entries_without_components(const BlockLootTables& tables, const ResourceId& block_id,
                                     const ToolContext& tool) {
  return test_entries(tables, block_id, tool, false);
}

// Goes through the entries without a tool or random source and without testing pool conditions, so
// drops from pools that depend on a condition are listed too. Equal drops from different entries
// are not merged.
Result<std::vector<LootDrop>> possible_drops(const BlockLootTables& tables, std::string_view block_name) {
  if (!is_supported(tables, block_name, true)) return fail("unsupported block loot table");
  const LootTable* table = LOAM_TRY(table_of(tables, block_name, kUnavailable));
  std::vector<LootDrop> drops;
  for (const LootPool& pool : table->pools) {
    // A pool that is rolled zero times gives nothing, so its entries must stay out of the list.
    if (pool.rolls == 0) continue;
    for (const LootEntry& entry : pool.entries) {
      for (LootDrop& drop : LOAM_TRY(entry.direct_drops())) {
        // Pool modifiers are applied before table modifiers, both to the same drop; a modifier
        // that fails ends the listing with its error.
        for (const LootModifier& modifier : pool.modifiers) LOAM_TRY(modifier.apply_fixed(drop));
        for (const LootModifier& modifier : table->modifiers) LOAM_TRY(modifier.apply_fixed(drop));
        drops.push_back(std::move(drop));
      }
    }
  }
  return drops;
}

}  // namespace loam::block_loot
