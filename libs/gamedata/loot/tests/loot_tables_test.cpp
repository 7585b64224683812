/*
 * Loads all chest loot tables from packs made for each test and checks which tables are kept,
 * which are silently dropped and which failures stop the load. The helpers write tables and
 * enchantments, optionally with an item registry, and can damage one compressed entry inside a ZIP
 * pack. Besides the contents, the tests check that equal enchantment options are shared as one
 * object. The last test runs the block loader first and passes its result on, comparing that load
 * with an independent one from the same resources.
 */
#include "gamedata/loot/loot_tables.h"

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "gamedata/enchantments/tests/enchantment_test_data.h"
#include "gamedata/loot/loot_json.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/registry_archive.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using enchantment_test::enchantment_path;
using gamedata_test::id;
using gamedata_test::tag_path;
using testing::DataPackFixture;

std::string loot_tables_table_path(std::string_view path) {
  return fmt::format("data/voxelmoor/loot_table/{}.json", path);
}

// `fields` is placed straight after the type, so it starts with a comma unless it is empty.
std::string enchant(std::string_view fields) { return fmt::format(R"({{"type": "enchant_randomly"{}}})", fields); }

// A chest table with one entry; `table` and `entry` are the modifiers of the table and of the entry.
std::string chest(std::string_view table, std::string_view entry = "[]") {
  return fmt::format(R"({{"type": "chest", "modifier": {}, "pools": [{{"rolls": 1, "entries": [
      {{"type": "item", "name": "stick", "modifier": {}}}]}}]}})",
                     table, entry);
}

// The client archive with the registry classes (or none) and two enchantments.
DataPackFixture loot_data(bool with_items) {
  // The item registry is read from class files in the client archive, so leaving those out is how
  // a test gets data without one. iron_sword is added to the small registry because the swords tag
  // names it.
  DataPackFixture data;
  if (with_items) {
    testing::RegistryTables tables = testing::RegistryTables::small();
    tables.items.push_back({.field = "IRON_SWORD", .name = "iron_sword"});
    for (const auto& [name, bytes] : testing::RegistryArchive(tables).classes) {
      // The bytes are passed with their length, since class data can contain zero bytes.
      data.client_file(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
  }
  data.file(tag_path("item", "swords"), R"({"values": ["voxelmoor:iron_sword"]})");
  // The two enchantments name their items in different ways, one through a tag and one in a list.
  data.file(enchantment_path("sharp"), R"({"max_level": 5, "supported_items": "#voxelmoor:swords"})");
  data.file(enchantment_path("mending"), R"({"max_level": 1, "supported_items": ["voxelmoor:stick"]})");
  return data;
}

// The table must have been loaded, as the lookup's pointer is used without a check; missing pools,
// entries or modifiers throw from `at`.
const ChestLootModifier& entry_modifier(const ChestLootTables& tables, std::string_view table) {
  return tables.get(id(table))->pools.at(0).entries.at(0).modifiers.at(0);
}

// Gives paths without the namespace in the map's own order, which the tests compare as it stands.
std::vector<std::string> table_ids(const ChestLootTables& tables) {
  std::vector<std::string> ids;
  for (const auto& [table, loaded] : tables.tables) ids.push_back(table.path);
  return ids;
}

// Damages the compressed bytes of `entry` in the "world.zip" pack and installs the damaged pack in place
// of the sound one.
void damage_pack_entry(DataPackFixture& data, GameResources& resources, const std::string& entry) {
  // The fixture must already have been opened once and have a ZIP pack called world.zip, because
  // the damage is done to the file which that first opening left on disk.
  const auto path = data.dir() / "open0/datapacks/world.zip";
  std::vector<std::uint8_t> bytes = testing::read_file(path);
  // The first place the name occurs is the entry's local ZIP header; the central directory, which
  // repeats the name, is at the end of the file.
  const auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end()) - bytes.begin();
  // In a local header the two bytes before the name hold the length of the extra field, low byte
  // first. The data begins after the name and that field.
  const std::size_t extra = bytes[at - 2] | (bytes[at - 1] << 8);
  // Overwriting only the start of the data leaves the headers and the directory intact, so the
  // pack still opens and lists the entry, and the error appears when it is read.
  std::fill_n(bytes.begin() + at + entry.size() + extra, 8, 0xFF);
  testing::write_file(path, bytes);
  auto pack = PackFileSystem::open(path);
  // A failed assertion here returns from this helper only; the calling test goes on with the
  // resources it had.
  ASSERT_TRUE(pack) << pack.error().to_string();
  DataPackLayers layers;
  layers.packs.emplace_back("vanilla", DataPack{});
  DataPack damaged;
  damaged.layer = DataPackLayer::on_disk(std::move(*pack));
  layers.packs.emplace_back("file/world.zip", std::move(damaged));
  resources.set_data_pack_layers(std::move(layers));
}

TEST(LootTablesForSessionTest, ChestTablesWithSharedEnchantmentOptions) {
  DataPackFixture data = loot_data(true);
  data.pack("world");
  // A block table and a document that is not JSON lie among the chest tables. Both must be missing
  // from the result without failing the load.
  data.file(loot_tables_table_path("blocks/stone"), R"({"type": "block", "pools": []})");
  data.file(loot_tables_table_path("chests/broken"), "{");
  data.file(loot_tables_table_path("chests/a"), chest("[]", enchant(R"(, "options": ["voxelmoor:sharp"])")));
  // The same options and flag, written otherwise and on the table: one shared list.
  data.file(loot_tables_table_path("chests/b"),
            chest(enchant(R"(, "only_compatible": true, "options": [ "voxelmoor:sharp" ])")));
  // The flag is part of what makes two option lists equal, so this table must get a list of its
  // own.
  data.file(loot_tables_table_path("chests/c"),
            chest("[]", enchant(R"(, "options": ["voxelmoor:sharp"], "only_compatible": false)")));
  // Without options, all enchantments in the data are candidates.
  data.file(loot_tables_table_path("chests/every"), chest(enchant("")));
  // The named enchantment does not exist, so no candidates can be built and the whole table is
  // left out.
  data.file(loot_tables_table_path("chests/unknown"), chest(enchant(R"(, "options": "voxelmoor:ghost")")));
  const auto tables = loot_tables::load_for_session(data.open());
  ASSERT_TRUE(tables) << tables.error().to_string();

  EXPECT_EQ(table_ids(*tables), (std::vector<std::string>{"chests/a", "chests/b", "chests/c", "chests/every"}));
  const Shared<EnchantmentOptions>& a = entry_modifier(*tables, "chests/a").enchantment_options;
  ASSERT_TRUE(a);
  // Compares identity, not contents. Table a omits the flag and b writes it as true, so sharing
  // also shows that true is the default.
  EXPECT_TRUE(Shared<EnchantmentOptions>::same(a, tables->get(id("chests/b"))->modifiers.at(0).enchantment_options));
  ASSERT_EQ(a->options.size(), 1u);
  // The tag has been replaced by its items, so a roll needs no tag lookup.
  EXPECT_EQ(a->options[0].supported_items, IdTextSet{"voxelmoor:iron_sword"});
  // The item set is not limited to what the chosen enchantments support: stick is in it although
  // sharp applies to swords.
  EXPECT_TRUE(a->item_ids->contains(id("stick")));

  const Shared<EnchantmentOptions>& c = entry_modifier(*tables, "chests/c").enchantment_options;
  ASSERT_TRUE(c);
  EXPECT_FALSE(Shared<EnchantmentOptions>::same(a, c));
  // When compatibility does not matter, the supported items are left empty.
  EXPECT_TRUE(c->options[0].supported_items.empty());
  // Every modifier's item set is the one set built for the call.
  EXPECT_TRUE(Shared<ItemIdSet>::same(a->item_ids, c->item_ids));

  const Shared<EnchantmentOptions>& every = tables->get(id("chests/every"))->modifiers.at(0).enchantment_options;
  ASSERT_TRUE(every);
  EXPECT_EQ(every->options.size(), 2u);
}

// Candidates need the item set, so a missing registry costs the tables that enchant and leaves the
// others alone.
TEST(LootTablesForSessionTest, WithoutAnItemRegistryOnlyEnchantingTablesAreDropped) {
  DataPackFixture data = loot_data(false);
  data.file(loot_tables_table_path("plain"), chest("[]"));
  data.file(loot_tables_table_path("enchanting"), chest("[]", enchant("")));
  const auto tables = loot_tables::load_for_session(data.open());
  ASSERT_TRUE(tables) << tables.error().to_string();
  EXPECT_EQ(table_ids(*tables), std::vector<std::string>{"plain"});
}

TEST(LootTablesForSessionTest, OversizedTablesAreSkipped) {
  DataPackFixture data = loot_data(false);
  data.pack("world");
  const std::string table = chest("[]");
  // Trailing spaces are allowed after a JSON document, so both files hold the same valid table and
  // differ only in size: 16777216 bytes, and one byte more.
  for (const auto& [path, size] : {std::pair{"at_limit", loot_tables::kMaxLootTableBytes},
                                   std::pair{"above_limit", loot_tables::kMaxLootTableBytes + 1}}) {
    std::string padded = table;
    padded.resize(size, ' ');
    data.file(loot_tables_table_path(path), padded);
  }
  const auto tables = loot_tables::load_for_session(data.open());
  ASSERT_TRUE(tables) << tables.error().to_string();
  EXPECT_EQ(table_ids(*tables), std::vector<std::string>{"at_limit"});
}

TEST(LootTablesForSessionTest, AnUnreadableEntryFailsTheLoad) {
  DataPackFixture data = loot_data(false);
  const std::string entry = loot_tables_table_path("broken");
  data.pack("world.zip", testing::PackForm::Zip).file(entry, chest("[]") + std::string(4000, ' '));
  data.file(loot_tables_table_path("plain"), chest("[]"));
  GameResources resources = data.open();
  // The load succeeds on the sound pack first, so the failure below can only come from the damage.
  ASSERT_TRUE(loot_tables::load_for_session(resources));

  damage_pack_entry(data, resources, entry);
  // A file that is listed but cannot be read fails the whole load, unlike a readable file with bad
  // contents, which is skipped. The plain table does not rescue it.
  EXPECT_FALSE(loot_tables::load_for_session(resources));
}

// The opening reads the block loot first and hands it to the chest loot, which passes over the
// documents that loaded as block tables: the chest tables are those a load of its own finds, and each
// broken document is reported once, by the loader whose document it is.
TEST(LootTablesForSessionTest, AfterTheBlockLootTheSameTablesAndEachBrokenFileReportedOnce) {
  DataPackFixture data = loot_data(false);
  const std::string chest_entry = loot_tables_table_path("chests/kept");
  data.pack("world.zip", testing::PackForm::Zip);
  data.file(loot_tables_table_path("blocks/grass_block"), R"({"type": "voxelmoor:block", "pools": []})");
  data.file(loot_tables_table_path("blocks/dirt"), "{");
  // A block's path holding a chest table: no block table, but a chest table all the same.
  data.file(loot_tables_table_path("blocks/sand"), chest("[]"));
  // With no type the block loader accepts this as a block table, while a chest table must state
  // its type. So neither loader reports it, and it is no chest table.
  data.file(loot_tables_table_path("blocks/gravel"), R"({"pools": []})");
  data.file(chest_entry, chest("[]") + std::string(4000, ' '));
  data.file(loot_tables_table_path("chests/broken"), "{");
  GameResources resources = data.open();

  const Result<BlockLootTables> blocks = loot_json::block_tables(resources);
  ASSERT_TRUE(blocks) << blocks.error().to_string();
  const std::string messages = fmt::format("{}", fmt::join(blocks->messages, "\n"));
  // Counts the messages that name one table's file. The many listed block tables that this small
  // pack lacks have messages too, so the total would say nothing.
  const auto naming = [&](std::string_view table) {
    return std::ranges::count_if(blocks->messages, [&](const std::string& message) {
      return message.find(loot_tables_table_path(table)) != std::string::npos;
    });
  };
  // dirt is not JSON and sand has the wrong type for its path, so the block loader names each
  // once. The files under chests are not its concern and stay unnamed.
  EXPECT_EQ(naming("blocks/dirt"), 1) << messages;
  EXPECT_EQ(naming("blocks/sand"), 1) << messages;
  EXPECT_EQ(naming("blocks/grass_block") + naming("blocks/gravel"), 0) << messages;
  EXPECT_EQ(naming("chests/broken") + naming("chests/kept"), 0);
  const auto alone = loot_tables::load_for_session(resources);
  const auto after_blocks = loot_tables::load_for_session(resources, *blocks);
  ASSERT_TRUE(alone) << alone.error().to_string();
  ASSERT_TRUE(after_blocks) << after_blocks.error().to_string();
  // sand shows that passing over documents goes by what loaded as a block table, not by the path;
  // a skip based on the blocks folder would lose it.
  EXPECT_EQ(table_ids(*after_blocks), (std::vector<std::string>{"blocks/sand", "chests/kept"}));
  EXPECT_EQ(table_ids(*after_blocks), table_ids(*alone));

  // A chest table that cannot be read fails the chest loot alone, naming its file.
  damage_pack_entry(data, resources, chest_entry);
  // The block tables are loaded again from the replaced layers and still succeed, because the
  // damaged entry is not one of their files.
  const Result<BlockLootTables> blocks_again = loot_json::block_tables(resources);
  ASSERT_TRUE(blocks_again) << blocks_again.error().to_string();
  const auto unreadable = loot_tables::load_for_session(resources, *blocks_again);
  ASSERT_FALSE(unreadable);
  EXPECT_NE(unreadable.error().to_string().find(chest_entry), std::string::npos) << unreadable.error().to_string();
}

}  // namespace
}  // namespace loam
