/*
 * Builds the list of block names that have loot tables and reads each table from the data packs
 * into a BlockLootTables. Block and interaction tables take the same path: an id becomes a file
 * path, the bytes are parsed as JSON, and the result goes into the map for that kind. A missing or
 * invalid table leaves a message and no new entry, so the load carries on, while a failed data
 * read ends it at once.
 */
#include "gamedata/loot/loot_json.h"

#include <fmt/format.h>

#include <map>
#include <set>

#include "core/wood.h"
#include "gamedata/documents/data_document.h"
#include "world/button_table.h"

namespace loam::loot_json {

namespace {

constexpr std::string_view kNamespacePrefix = "voxelmoor:";

// The shared block tables hold full ids; a name without the prefix would be a broken table.
std::string_view without_namespace(std::string_view id) {
  if (!id.starts_with(kNamespacePrefix)) fatal(fmt::format("built-in block id without namespace: {}", id));
  return id.substr(kNamespacePrefix.size());
}

std::string_view stairs_stem(std::string_view stairs) {
  constexpr std::string_view kSuffix = "_stairs";
  if (!stairs.ends_with(kSuffix)) fatal(fmt::format("built-in stairs name without suffix: {}", stairs));
  return stairs.substr(0, stairs.size() - kSuffix.size());
}

// What differs between block and interaction tables in load_table. The missing pattern is filled
// with the path alone, the invalid pattern with the path and then the error, so the placeholders
// must keep that number and order.
struct TableKind {
  std::string_view expected_type;
  std::string_view missing;
  std::string_view invalid;
};

constexpr TableKind kBlockKind{"voxelmoor:block", "missing block loot table {}", "invalid block loot table {}: {}"};
constexpr TableKind kInteractionKind{"voxelmoor:block_interact", "missing interaction loot table {}",
                                     "invalid interaction loot table {}: {}"};

// Reads one table into `target`; only a data read error is returned.
Result<void> load_table(const GameResources& resources, const ResourceId& id, const TableKind& kind,
                        std::map<ResourceId, LootTable>& target, std::vector<std::string>& messages) {
  // For example, the id voxelmoor:blocks/dirt is read from
  // data/voxelmoor/loot_table/blocks/dirt.json.
  const std::string path = fmt::format("data/{}/loot_table/{}.json", id.ns, id.path);
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(path));
  if (!bytes) {
    messages.push_back(fmt::format(fmt::runtime(kind.missing), path));
    return {};
  }
  // The lambda gathers JSON errors and table errors into one result. A LOAM_TRY placed directly in
  // load_table would return them to the caller and end the whole load instead of adding a message.
  auto read = [&]() -> Result<LootTable> {
    const nlohmann::json document = LOAM_TRY(with_context(data_document::parse(*bytes), "invalid JSON"));
    return LootTable::parse(document, resources, kind.expected_type);
  };
  Result<LootTable> table = read();
  if (!table) {
    messages.push_back(fmt::format(fmt::runtime(kind.invalid), path, table.error().to_string()));
    return {};
  }
  // Loading an id a second time replaces its table; when the second read is missing or invalid,
  // the earlier table stays.
  target.insert_or_assign(id, std::move(*table));
  return {};
}

}  // namespace

std::vector<std::string> block_table_names() {
  std::vector<std::string> names;
  names.reserve(kBlockTableCount);
  names.assign(kBaseBlocks.begin(), kBaseBlocks.end());
  names.insert(names.end(), kStairsBlocks.begin(), kStairsBlocks.end());
  for (std::string_view button : button_table::kButtonIds) names.emplace_back(without_namespace(button));
  for (std::string_view planks : wood::kPlanksIds) names.emplace_back(without_namespace(planks));
  names.emplace_back("crafting_table");
  for (std::string_view variant : wood::family_variants()) names.emplace_back(without_namespace(variant));
  // The slab names are derived from the stairs list, so oak_stairs gives oak_slab, and a new
  // stairs block brings its slab with it.
  for (std::string_view stairs : kStairsBlocks) names.push_back(fmt::format("{}_slab", stairs_stem(stairs)));
  names.insert(names.end(), kFurtherSlabs.begin(), kFurtherSlabs.end());
  for (std::string_view colour : kBannerColours) names.push_back(fmt::format("{}_banner", colour));
  return names;
}

Result<BlockLootTables> block_tables(const GameResources& resources) {
  BlockLootTables tables;
  // The map is created before any read, so it exists even when no table could be loaded.
  tables.blocks.emplace();
  for (const std::string& name : block_table_names()) LOAM_TRY(block_table(tables, resources, name));
  return tables;
}

Result<void> block_table(BlockLootTables& tables, const GameResources& resources, std::string_view name) {
  if (!tables.blocks) tables.blocks.emplace();
  const ResourceId id = LOAM_TRY(ResourceId::parse(fmt::format("voxelmoor:blocks/{}", name)));
  return load_table(resources, id, kBlockKind, *tables.blocks, tables.messages);
}

Result<void> interaction_tables(BlockLootTables& tables, const GameResources& resources,
                                const std::vector<ResourceId>& ids) {
  if (!tables.interactions) tables.interactions.emplace();
  for (const ResourceId& id : std::set<ResourceId>(ids.begin(), ids.end())) {
    LOAM_TRY(load_table(resources, id, kInteractionKind, *tables.interactions, tables.messages));
  }
  return {};
}

}  // namespace loam::loot_json
