#include "gamedata/loot/loot_tables.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "gamedata/documents/data_document.h"

namespace loam::loot_tables {

namespace {

// The options as compact JSON (none without options), then the compatibility flag.
using OptionsKey = std::pair<std::optional<std::string>, bool>;

// What one call shares between its tables: the item ids, built once it succeeds, and one option set
// per key.
struct Binding {
  const GameResources& resources;
  Shared<ItemIdSet> item_ids;
  std::map<OptionsKey, Shared<EnchantmentOptions>> options;
};

Result<Shared<ItemIdSet>> item_ids(Binding& binding) {
  if (binding.item_ids) return binding.item_ids;
  // Asked again for each table that needs it until it builds: a failure costs only that table.
  auto registry = binding.resources.item_registry_result();
  if (!registry) return fail("verified item registry unavailable for random enchantment");
  ItemIdSet ids;
  for (const auto& [name, number] : registry->iter()) ids.insert(LOAM_TRY(ResourceId::parse(name)));
  binding.item_ids = Shared<ItemIdSet>::make(std::move(ids));
  return binding.item_ids;
}

Result<void> bind(Binding& binding, ChestLootModifier& modifier) {
  if (modifier.kind != ChestLootModifier::Kind::enchant_randomly) return {};
  OptionsKey key{modifier.options ? std::optional<std::string>(modifier.options->dump()) : std::nullopt,
                 modifier.only_compatible};
  if (const auto found = binding.options.find(key); found != binding.options.end()) {
    modifier.enchantment_options = found->second;
    return {};
  }
  Shared<ItemIdSet> ids = LOAM_TRY(item_ids(binding));
  const nlohmann::json* options = modifier.options ? &*modifier.options : nullptr;
  auto read =
      LOAM_TRY(enchantment_json::load_options(binding.resources, std::move(ids), options, modifier.only_compatible));
  modifier.enchantment_options = Shared<EnchantmentOptions>::make(std::move(read));
  binding.options.emplace(std::move(key), modifier.enchantment_options);
  return {};
}

// The table's own modifiers, then each pool's followed by those of its entries.
Result<void> bind_table(Binding& binding, ChestLootTable& table) {
  for (ChestLootModifier& modifier : table.modifiers) LOAM_TRY(bind(binding, modifier));
  for (ChestLootPool& pool : table.pools) {
    for (ChestLootModifier& modifier : pool.modifiers) LOAM_TRY(bind(binding, modifier));
    for (ChestLootEntry& entry : pool.entries) {
      for (ChestLootModifier& modifier : entry.modifiers) LOAM_TRY(bind(binding, modifier));
    }
  }
  return {};
}

bool loaded_as_block_loot(const BlockLootTables& block_loot, const ResourceId& id) {
  return (block_loot.blocks && block_loot.blocks->contains(id)) ||
         (block_loot.interactions && block_loot.interactions->contains(id));
}

Result<ChestLootTables> load(const GameResources& resources, const BlockLootTables* block_loot) {
  ChestLootTables loaded;
  Binding binding{resources, {}, {}};
  for (const ResourceId& id : LOAM_TRY(resources.list_data("loot_table"))) {
    if (block_loot && loaded_as_block_loot(*block_loot, id)) continue;
    auto bytes = resources.read_data(fmt::format("data/{}/loot_table/{}.json", id.ns, id.path));
    // An oversized table is refused by the read itself; it is skipped like any table too large to use,
    // so one such file does not cost the world all its chest loot.
    if (!bytes && bytes.error().is(ErrorKind::TooLarge)) continue;
    if (!bytes) return std::unexpected(std::move(bytes).error());
    if (!*bytes || (*bytes)->size() > kMaxLootTableBytes) continue;
    const auto document = data_document::parse(std::span<const std::uint8_t>(**bytes));
    if (!document) continue;
    auto table = ChestLootTable::parse(*document);
    if (!table || !bind_table(binding, *table)) continue;
    loaded.tables.emplace(id, std::move(*table));
  }
  return loaded;
}

}  // namespace

Result<ChestLootTables> load_for_session(const GameResources& resources) { return load(resources, nullptr); }

Result<ChestLootTables> load_for_session(const GameResources& resources, const BlockLootTables& block_loot) {
  return load(resources, &block_loot);
}

}  // namespace loam::loot_tables
