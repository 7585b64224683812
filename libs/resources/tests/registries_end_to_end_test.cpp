// One miniature client archive, three registries, checked against the tables that built it.

#include <gtest/gtest.h>

#include "registry_fixture.h"
#include "resources/block_registry.h"
#include "resources/entity_types.h"
#include "resources/item_registry.h"

namespace loam {
namespace {

using testing::BlockForm;
using testing::ItemForm;
using testing::RegistryTables;

// The same tables write the archive and supply the expected values, so each registry is checked
// against its own source. Items are checked by id, blocks by state template and entity types by
// flag.
TEST(RegistriesEndToEnd, ItemsBlocksAndEntityTypesMatchTheirTables) {
  RegistryTables tables = RegistryTables::scaled(40, 30);
  tables.items.push_back({.field = "GOLDEN_APPLE", .name = "golden_apple", .rarity = "UNCOMMON"});
  tables.blocks.push_back(
      {.field = "OAK_STAIRS", .name = "oak_stairs", .block_class = {}, .form = BlockForm::Stair, .key = false});
  tables.blocks.push_back({.field = "COBBLESTONE_WALL",
                           .name = "cobblestone_wall",
                           .block_class = {},
                           .form = BlockForm::Wall,
                           .key = false});
  // The fixture's constructor writes the archive from the tables, so rows added after this point
  // would be expected below but absent from the archive.
  testing::RegistryFixture fixture{testing::RegistryArchive(tables)};
  auto archive = fixture.open();
  ASSERT_TRUE(archive) << archive.error().to_string();

  auto items = ItemRegistry::from_archive(*archive);
  ASSERT_TRUE(items) << items.error().to_string();
  // The id expected for the next row. Ids follow table order, and a row may take several: 16 for
  // the colour forms, 8 for copper, otherwise one. If a colour row starts at 6, the row after it
  // must start at 22.
  std::int32_t next = 0;
  for (const testing::ItemRow& row : tables.items) {
    const std::string name = "voxelmoor:" + row.name;
    switch (row.form) {
      case ItemForm::Colour:
      case ItemForm::ColourBlocks:
        // Only the white item is looked up, as the first of its run. A run of the wrong length
        // shows up as a shifted id in the next row or in the final size.
        EXPECT_EQ(items->id_of("voxelmoor:white_" + row.name), next) << row.name;
        next += 16;
        break;
      case ItemForm::Copper:
        EXPECT_EQ(items->id_of(name), next) << row.name;
        next += 8;
        break;
      default:
        EXPECT_EQ(items->id_of(name), next++) << row.name;
        EXPECT_EQ(items->description_id(name),
                  (row.form == ItemForm::Block || row.block_description ? "block." : "item.") +
                      std::string("voxelmoor.") + row.name);
        // Rows that state a rarity are passed over here; golden_apple, added above with one, is
        // checked after the loop.
        if (!row.rarity) {
          EXPECT_EQ(items->default_rarity_of(name), kRarityCommon) << row.name;
        }
    }
  }
  EXPECT_EQ(items->size(), static_cast<std::size_t>(next));
  EXPECT_EQ(items->default_rarity_of("voxelmoor:golden_apple"), kRarityUncommon);

  auto blocks = BlockRegistry::from_archive(*archive);
  ASSERT_TRUE(blocks) << blocks.error().to_string();
  for (const testing::BlockRow& row : tables.blocks) {
    if (row.form == BlockForm::Colour || row.form == BlockForm::Copper) continue;
    // A row's name may already carry the namespace, so it is added only where it is missing.
    const std::string name = row.name.starts_with("voxelmoor:") ? row.name : "voxelmoor:" + row.name;
    ASSERT_TRUE(blocks->entity_blocks.contains(name)) << name;
    // Stays empty when the block should have no template at all. The forms named below have fixed
    // numbers; the others are looked up by class, and AirBlock falls back to 0 when that lookup
    // finds nothing.
    std::optional<StateTemplate> expected;
    switch (row.form) {
      case BlockForm::Plain: expected = StateTemplate{0}; break;
      case BlockForm::Slab: expected = StateTemplate{44}; break;
      case BlockForm::Stair: expected = StateTemplate{45}; break;
      case BlockForm::Wall: expected = StateTemplate{40}; break;
      default:
        expected = BlockRegistry::template_of_class("net/voxelmoor/world/level/block/" + row.block_class);
        if (!expected && row.block_class == "AirBlock") expected = StateTemplate{0};
    }
    const auto found = blocks->templates.find(name);
    // A name missing from the map is compared as nullopt, so a template that should not exist
    // fails just as a wrong one does.
    EXPECT_EQ(found == blocks->templates.end() ? std::nullopt : std::optional(found->second), expected) << name;
  }
  const auto states = BlockRegistry::default_states(blocks->templates);
  EXPECT_EQ(states.size(), blocks->templates.size());

  auto types = EntityTypes::from_archive(*archive);
  ASSERT_TRUE(types) << types.error().to_string();
  EXPECT_EQ(types->types().size(), tables.entity_types.size());
  for (const testing::EntityRow& row : tables.entity_types) {
    std::string name = "voxelmoor:" + row.field;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(types->flag_of(name), row.entity_class == "vehicle/Boat" ? 1 : 0) << name;
  }
}

}  // namespace
}  // namespace loam
