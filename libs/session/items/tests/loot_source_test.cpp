/*
 * Covers the bookkeeping around rolled chest loot: whether a chest's saved data allows its random
 * source to be recorded, and what gets recorded. It also checks how a component patch affects the
 * damage limit of an item, and the filters that drop selected components. Chests are built from
 * entity text in an already rolled state, and failures are compared by message, with a fixed text
 * standing for success.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/items/loot_prototype.h"
#include "session/items/saved_chest.h"
#include "session/items/tests/item_test_support.h"
#include "session/residency/components.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;
using testing::snbt;

const ResourceId kLootSourceTable{"voxelmoor", "chests/ruin"};

// A chest whose pending loot was rolled, saved as `entity`.
SavedChest rolled(const std::string& entity) {
  SavedChest chest;
  chest.block_entity = Shared<NbtTag>::make(snbt(entity));
  chest.loot_generated = true;
  // Recording needs both the generated flag and this applied result. The seed of 0 matches loot
  // drawn from a world generator.
  chest.applied_loot = AppliedLoot{kLootSourceTable, 0, {}};
  return chest;
}

TEST(LootSource, Check) {
  // The table id may omit its namespace, but the seed is strict: it may be absent or a long zero,
  // while an int zero is refused just like 5L. A table tag that is not a string counts as missing,
  // and an item list conflicts even when empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{LootTable:'chests/ruin'}", testing::kSuccess},
      {"{LootTable:'voxelmoor:chests/ruin',LootTableSeed:0L}", testing::kSuccess},
      {"{LootTable:'chests/ruin',LootTableSeed:5L}", "world-stream loot must have a zero seed"},
      {"{LootTable:'chests/ruin',LootTableSeed:0}", "world-stream loot must have a zero seed"},
      {"{LootTable:'chests/other'}", "loot trace table differs from source"},
      {"{LootTable:'chests/ruin',Items:[]}", "pending loot source contains conflicting items"},
      {"{LootTable:5}", "loot source is missing its table"},
      {"{}", "loot source is missing its table"},
      {"{LootTable:'Bad Id'}", "invalid resource path: Bad Id"},
  };
  for (const auto& [entity, expected] : cases) {
    EXPECT_EQ(error_of(saved_chest::check_loot_source(rolled(entity), kLootSourceTable)), expected) << entity;
  }
  // Clearing the generated flag here, and the applied result below, shows that each is required on
  // its own.
  SavedChest fresh = rolled("{LootTable:'chests/ruin'}");
  fresh.loot_generated = false;
  EXPECT_EQ(error_of(saved_chest::check_loot_source(fresh, kLootSourceTable)), "loot trace cannot be recorded");
  SavedChest unapplied = rolled("{LootTable:'chests/ruin'}");
  unapplied.applied_loot.reset();
  EXPECT_EQ(error_of(saved_chest::check_loot_source(unapplied, kLootSourceTable)), "loot trace cannot be recorded");
}

TEST(LootSource, Record) {
  // The largest value that fits in 48 bits. One more is refused in the check below, and this value
  // itself is accepted.
  constexpr std::uint64_t kTop = (std::uint64_t{1} << 48) - 1;
  SavedChest chest = rolled("{LootTable:'chests/ruin'}");
  EXPECT_EQ(error_of(saved_chest::record_level_loot_source(chest, kLootSourceTable, {kTop + 1, 0}, std::nullopt)),
            "invalid level random state");
  // The refused state left no source behind, so the next call can still record one.
  EXPECT_FALSE(chest.loot_source);
  ASSERT_TRUE(saved_chest::record_level_loot_source(chest, kLootSourceTable, {kTop, 7}, 1.5f));
  EXPECT_EQ(chest.loot_source, (LootSource{LevelLootSource{kLootSourceTable, 1.5f, {kTop, 7}}}));
  // A second trace is refused and the first kept.
  EXPECT_EQ(error_of(saved_chest::record_level_loot_source(chest, kLootSourceTable, {1, 2}, std::nullopt)),
            "loot trace cannot be recorded");
  // The second word is still 7 from the first trace, not 2 from the refused one.
  EXPECT_EQ(std::get<LevelLootSource>(*chest.loot_source).state[1], 7u);

  SavedChest sequenced = rolled("{LootTable:'chests/ruin'}");
  const ResourceId sequence{"voxelmoor", "chests/ruin"};
  // A sequence source stores the sequence id and both state pairs, in the order they are passed.
  ASSERT_TRUE(saved_chest::record_sequence_loot_source(sequenced, kLootSourceTable, sequence, {1, 2}, {3, 4}, std::nullopt));
  EXPECT_EQ(sequenced.loot_source, (LootSource{SequenceLootSource{kLootSourceTable, sequence, {1, 2}, {3, 4}, std::nullopt}}));
}

TEST(LootPrototype, DamageProfile) {
  using Kind = DamageProfile::Kind;
  struct Case {
    std::string id;
    std::string patch;
    DamageProfile expected;
  };
  // The trailing 3 is the count passed in and comes back unchanged. A plain pickaxe reports its
  // durability of 250 and plain stone its stack size of 64. Patches that touch damage, maximum
  // damage or unbreakable give ByPatch with a limit of 0, and so does an unknown item, which is
  // not an error here.
  const std::vector<Case> cases = {
      {"voxelmoor:iron_pickaxe", "{}", {Kind::DefaultDurability, 250, 3}},
      {"voxelmoor:iron_pickaxe", "{'voxelmoor:damage':5}", {Kind::ByPatch, 0, 3}},
      {"voxelmoor:iron_pickaxe", "{'!voxelmoor:max_damage':{}}", {Kind::ByPatch, 0, 3}},
      {"voxelmoor:stone", "{}", {Kind::Stacks, 64, 3}},
      {"voxelmoor:stone", "{'voxelmoor:unbreakable':{}}", {Kind::ByPatch, 0, 3}},
      {"voxelmoor:no_such_item", "{}", {Kind::ByPatch, 0, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loot_prototype::max_damage_of(c.id, snbt(c.patch), true, 3), c.expected) << c.id << c.patch;
  }
  // With the flag false the call fails even for a known item and an empty patch.
  EXPECT_EQ(error_of(loot_prototype::max_damage_of("voxelmoor:stone", snbt("{}"), false, 1)),
            "unresolved loot item prototype");
}

// Reduces entries to their names in stored order, so the comparisons below check order as well as
// content.
std::vector<std::string> names(const NbtEntries& entries) {
  std::vector<std::string> out;
  for (const NbtEntry& e : entries) out.push_back(tarn::to_string_lossy(e.name));
  return out;
}

TEST(ComponentFilters, KeepOrderAndDropTheirComponents) {
  using V = std::vector<std::string>;
  // The pattern list is empty on purpose, so the first filter drops it. The unrelated last entry
  // must survive all three filters.
  const NbtTag empty_patterns = testing::Compound{{"voxelmoor:banner_patterns", testing::list(TagId::End, {})},
                                                  {"voxelmoor:custom_name", testing::str("x")},
                                                  {"voxelmoor:potion_contents", snbt("{}")},
                                                  {"a:b", NbtTag(1)}};
  EXPECT_EQ(names(components::without_empty_banner_patterns(empty_patterns)),
            (V{"voxelmoor:custom_name", "voxelmoor:potion_contents", "a:b"}));
  EXPECT_EQ(names(components::without_potion_contents(empty_patterns)),
            (V{"voxelmoor:banner_patterns", "voxelmoor:custom_name", "a:b"}));
  EXPECT_EQ(names(components::without_banner_patterns_and_name(empty_patterns)),
            (V{"voxelmoor:potion_contents", "a:b"}));
  // Here the pattern list has an element and is kept. The potion contents are a bare number, yet
  // that filter still drops them, so it goes by name and not by value.
  const NbtTag patterns = snbt("{'voxelmoor:banner_patterns':[{pattern:'stripe'}],'voxelmoor:potion_contents':5}");
  EXPECT_EQ(names(components::without_empty_banner_patterns(patterns)),
            (V{"voxelmoor:banner_patterns", "voxelmoor:potion_contents"}));
  EXPECT_EQ(names(components::without_potion_contents(patterns)), (V{"voxelmoor:banner_patterns"}));
  // Kept entries are deep copies.
  EXPECT_EQ(components::without_potion_contents(patterns)[0].value,
            *patterns.compound_get("voxelmoor:banner_patterns"));
}

}  // namespace
}  // namespace loam
