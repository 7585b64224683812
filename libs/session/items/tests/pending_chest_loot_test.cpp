/*
 * Tests turning a chest's pending loot into real stacks. One route creates the generator from the
 * seed saved with the chest; the other draws from a generator the caller passes in, which is how a
 * chest with seed zero gets its loot. Success fills the slots, clears the pending entry and
 * records what was applied. The failure cases check that the chest stays pending and the caller's
 * generator does not move.
 */
#include "session/items/pending_chest_loot.h"

#include <gtest/gtest.h>

#include <tuple>

#include "session/items/chest_loot.h"
#include "session/items/component_patch.h"
#include "session/items/tests/loot_test_support.h"
#include "session/items/weather_cycle.h"

namespace loam {
namespace {

using namespace loot_test;

const ResourceId kTable = id("chests/ruin");

// A seed of 0 marks a chest that cannot be rolled from its own seed and needs an outside
// generator.
SavedChest pending_chest_loot_pending(std::int64_t seed) {
  SavedChest chest;
  chest.pending_loot = PendingLoot{kTable, seed};
  return chest;
}

// Mixes damage, enchantment, potion and count modifiers in one pool, so a roll can reach several
// kinds of component. The weights are 3, 1, 1 and 2, so shears have 3 chances in 7 per roll. It is
// built anew for each call because tables cannot be copied.
ChestLootTable ruin() {
  ChestLootPool tools =
      pool(uniform(2, 4),
           with(with(item("shears", 3), set_damage(funiform(0.1f, 0.9f))), enchant(options({{"efficiency", 5, {}}}))),
           with(item("book"), enchant(options({{"mending", 1, {}}}))), with(item("potion"), set_potion("swiftness")),
           with(item("bread", 2), set_count(uniform(1, 40))));
  return table_of(std::move(tools));
}

TEST(PendingChestLoot, TheSameSeedGivesTheSameContents) {
  const ItemRegistry items = registry();
  SavedChest a = pending_chest_loot_pending(77);
  SavedChest b = pending_chest_loot_pending(77);
  ASSERT_TRUE(pending_chest_loot::take(a, kTable, ruin(), std::nullopt, items));
  ASSERT_TRUE(pending_chest_loot::take(b, kTable, ruin(), std::nullopt, items));
  EXPECT_EQ(a.items, b.items);
  // Guards against two empty chests passing the equality check above.
  EXPECT_NE(a.items, ChestSlots{});
  EXPECT_FALSE(a.pending_loot);
  EXPECT_TRUE(a.loot_generated);
  EXPECT_TRUE(saved_chest::is_changed(a));
  ASSERT_TRUE(a.applied_loot);
  EXPECT_EQ(a.applied_loot->items, a.items);
  EXPECT_EQ(a.applied_loot->seed, 77);
  EXPECT_EQ(a.loot_source, (std::optional<LootSource>{SeededLootSource{kTable, std::nullopt, 77}}));
  for (const auto& slot : a.items) {
    if (slot) {
      // The stack size stored on the slot must match the one worked out again from its id and
      // components.
      EXPECT_EQ(ComponentPatch::validate(slot->id, slot->components).max_stack_size, slot->max_stack_size);
    }
  }

  // The same table rolled by hand from the seeded generator gives these stacks.
  Lcg48Random seeded(77);
  LootPrototypeCache cache;
  LootPrototypeContext context{items, cache};
  const std::array<std::uint8_t, 27> flags{};
  // Luck of 0 stands in for the missing luck in the calls above.
  const auto rolled = generate_chest_loot(ruin(), flags, seeded, 0.0f, context);
  ASSERT_TRUE(rolled);
  for (std::size_t i = 0; i < 27; ++i) {
    // Must hold before the counts are compared, because the next step reads through both
    // optionals.
    ASSERT_EQ((*rolled)[i].has_value(), a.items[i].has_value()) << i;
    if (a.items[i]) {
      EXPECT_EQ(a.items[i]->count, (*rolled)[i]->count);
    }
  }

  // The first call cleared the pending entry, so a chest cannot be filled twice.
  EXPECT_EQ(pending_chest_loot::take(a, kTable, ruin(), std::nullopt, items).error().to_string(),
            "chest has no pending loot");
}

TEST(PendingChestLoot, WritesEnchantmentsAndDamageAsComponents) {
  const ItemRegistry items = registry();
  // Three pools with one roll each are built up, each offering a single entry, so the outcome is
  // three known stacks whatever the generator gives. Only their slots vary.
  auto table = table_of(pool(constant(1)));
  table.pools[0].entries.push_back(
      with(with(item("shears"), set_damage(fconstant(0.5f))), enchant(options({{"efficiency", 1, {}}}))));
  table.pools.push_back(pool(constant(1), with(item("book"), enchant(options({{"mending", 1, {}}})))));
  table.pools.push_back(pool(constant(1), with(item("shears"), set_damage(fconstant(1.0f)))));
  SavedChest chest = pending_chest_loot_pending(0);
  Lcg48Random random(5);
  ASSERT_TRUE(apply_pending_chest_loot(chest, kTable, table, random, std::nullopt, items));
  int found = 0;
  for (const auto& slot : chest.items) {
    if (!slot) continue;
    ++found;
    if (slot->id == "voxelmoor:enchanted_book") {
      // A book that gets enchanted turns into another item, and its enchantments are then kept
      // under the stored key instead of the usual one.
      EXPECT_TRUE(slot->components.compound_get("voxelmoor:stored_enchantments"));
      EXPECT_FALSE(slot->components.compound_get("voxelmoor:enchantments"));
    } else if (slot->components.compound_get("voxelmoor:enchantments")) {
      const NbtTag* levels = slot->components.compound_get("voxelmoor:enchantments");
      EXPECT_EQ(*levels->compound_get("voxelmoor:efficiency"), NbtTag(std::int32_t{1}));
      // The modifier's value is the share of durability left: half of 238 gives 119 damage, and a
      // value of 1.0 in the third pool gives 0.
      EXPECT_EQ(*slot->components.compound_get("voxelmoor:damage"), NbtTag(std::int32_t{119}));
    } else {
      // Damage 0 is present on the stack but not written.
      EXPECT_EQ(slot->components, NbtTag(NbtCompound{}));
    }
  }
  EXPECT_EQ(found, 3);
}

TEST(PendingChestLoot, FailuresLeaveTheChestPending) {
  const ItemRegistry items = registry();
  ChestLootPool lucky = pool(constant(1), item("apple"));
  // Bonus rolls depend on luck, so this table cannot be rolled while the luck is unknown.
  lucky.bonus_rolls = fconstant(1.0f);
  const ChestLootTable luck_table = table_of(std::move(lucky));

  SavedChest chest = pending_chest_loot_pending(12);
  const SavedChest before = chest;
  EXPECT_EQ(pending_chest_loot::take(chest, kTable, luck_table, std::nullopt, items).error().to_string(),
            "loot table requires verified player luck");
  EXPECT_EQ(chest.pending_loot, before.pending_loot);
  EXPECT_FALSE(chest.loot_generated || chest.applied_loot || chest.loot_source);
  // The same chest succeeds once a luck value is given, which shows that the failed attempt did no
  // lasting harm. The luck is recorded with the source.
  ASSERT_TRUE(pending_chest_loot::take(chest, kTable, luck_table, 2.0f, items));
  EXPECT_EQ(std::get<SeededLootSource>(*chest.loot_source).luck, 2.0f);

  SavedChest zero = pending_chest_loot_pending(0);
  EXPECT_EQ(pending_chest_loot::take(zero, kTable, ruin(), std::nullopt, items).error().to_string(),
            "zero loot seed needs a world random source");

  // A count of -1 has no valid stack size, so this table fails for its content, while the first
  // case below fails because its id differs from the chest's.
  const auto broken = table_of(pool(constant(1), with(item("apple"), set_count(constant(-1)))));
  for (const auto& [table_id, table, message] :
       {std::tuple{id("chests/other"), &luck_table, "loot table does not match the chest"},
        std::tuple{kTable, &broken, "number too small to fit in target type"}}) {
    SavedChest seedless = pending_chest_loot_pending(0);
    XoroshiroRandom random{1, 2};
    const auto result = apply_pending_chest_loot(seedless, table_id, *table, random, 0.0f, items);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), message);
    // The generator must be exactly where it started, so that a failed roll does not shift later
    // draws from the same source.
    EXPECT_EQ(random, (XoroshiroRandom{1, 2}));
    EXPECT_TRUE(seedless.pending_loot);
  }
  // A default chest has no pending entry at all, which is refused even with a valid table and
  // generator.
  SavedChest empty;
  XoroshiroRandom random{1, 2};
  EXPECT_EQ(apply_pending_chest_loot(empty, kTable, ruin(), random, 0.0f, items).error().to_string(),
            "chest has no pending loot");
}

TEST(PendingChestLoot, TheGameRollsChestsAndWeather) {
  const ItemRegistry items = registry();
  SavedChest seeded = pending_chest_loot_pending(77);
  SavedChest reference = pending_chest_loot_pending(77);
  ASSERT_TRUE(pending_chest_loot::take(seeded, kTable, ruin(), std::nullopt, items));
  ASSERT_TRUE(pending_chest_loot::take(reference, kTable, ruin(), std::nullopt, items));
  EXPECT_EQ(seeded.items, reference.items);

  SavedChest sequenced = pending_chest_loot_pending(0);
  XoroshiroRandom random{3, 4};
  ASSERT_TRUE(loam::apply_pending_chest_loot(sequenced, kTable, ruin(), random, std::nullopt, items));
  // Loot without its own seed uses up draws from the passed generator, so its state has to move.
  EXPECT_NE(random, (XoroshiroRandom{3, 4}));

  WeatherCycle weather{0, 1, 0, false, false};
  Lcg48Random world(1);
  // One step from this starting state is enough to switch the rain on.
  weather::advance_cycle(weather, world);
  EXPECT_TRUE(weather.raining);
}

}  // namespace
}  // namespace loam
