/*
 * Runs chest loot generation on small hand-built tables and checks both the stacks that come out
 * and the random draws behind them. A Generation bundles the registry, prototype cache, log and
 * scripted generator of one run, and its generate call hands them to generate_chest_loot. The
 * scripted generator answers from a queue and logs its draws, so a change in their order or number
 * fails a test even where the loot looks right. The last test asks for an item prototype directly,
 * without a table.
 */
#include "session/items/chest_loot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "loot_test_support.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using namespace loot_test;

// A fresh one per run keeps scripts, logs and served counts apart. The generator holds the address
// of `log`, so `log` is declared before it and outlives it; a copied Generation would go on
// writing to the log of its source.
struct Generation {
  ItemRegistry items = registry();
  LootPrototypeCache cache;
  std::vector<std::string> log;
  ScriptedGenerator random{&log};

  // A flag of zero marks a free slot, so every slot can take loot here. With zero slots there is
  // no slot shuffle, which leaves only the draws for rolls, modifiers and stacks in the log.
  Result<ChestLootSlots> generate(const ChestLootTable& table, std::size_t slots, float luck = 0.0f) {
    LootPrototypeContext context{items, cache};
    const std::vector<std::uint8_t> flags(slots, 0);
    return generate_chest_loot(table, flags, random, luck, context);
  }
};

// Keeps slot order, which depends on the shuffles, so callers sort the result or look only at its
// size.
std::vector<LootStack> filled(const ChestLootSlots& slots) {
  std::vector<LootStack> out;
  for (const auto& slot : slots) {
    if (slot) out.push_back(*slot);
  }
  return out;
}

// With `to` at 2 these are the draws of one shuffle of `from` elements: 4 gives the bounds 4, 3,
// 2. The last element left has nowhere to go and takes no draw.
std::vector<std::string> bounded_down(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i >= to; --i) out.push_back(fmt::format("bounded {}", i));
  return out;
}

TEST(ChestLoot, DrawsInTheOrderOfTheRollsModifiersAndDistribution) {
  auto sharp = options({{"sharpness", 3, {}}, {"mending", 1, {}}});
  ChestLootPool first = pool(uniform(1, 2), with(item("stick", 1), set_count(uniform(2, 5))),
                             with(item("shears", 2), set_damage(funiform(0.0f, 1.0f))), item("apple", 3));
  first.bonus_rolls = funiform(0.0f, 1.0f);
  ChestLootTable table = table_of(std::move(first));
  table.pools.push_back(pool(constant(1), with(item("book"), enchant(sharp))));

  Generation run;
  // The first 0 makes one base roll, and the unscripted float of 0.5 times luck 2 adds another.
  // Then 0 picks the stick and 3 makes its count 2 + 3 = 5; 1 lies past the stick's weight of 1
  // and picks the shears. The last two zeros pick sharpness and level 1.
  run.random.integers = {0, 0, 3, 1, 0, 0};
  const auto slots = run.generate(table, 27, 2.0f);
  ASSERT_TRUE(slots) << slots.error().to_string();

  // A bound is the number of possible values: 2 for uniform(1, 2), 4 for uniform(2, 5), 6 for the
  // weights 1 + 2 + 3. The book is alone in its pool and takes no selection draw; its two draws
  // are enchantment and level.
  std::vector<std::string> expected = {"bounded 2", "float", "bounded 6", "bounded 4",
                                       "bounded 6", "float", "bounded 2", "bounded 3"};
  // The slots are shuffled before a stack is split, and the four finished stacks are shuffled
  // last.
  for (const auto& draw : bounded_down(27, 2)) expected.push_back(draw);
  // The stick of 5 splits into 4 and 1; the 4 may split again and draws its boolean.
  expected.push_back("bounded 2");
  expected.push_back("boolean");
  for (const auto& draw : bounded_down(4, 2)) expected.push_back(draw);
  EXPECT_EQ(run.log, expected);
  // On success the caller's generator has advanced by the full number of logged draws.
  EXPECT_EQ(run.random.served, expected.size());

  auto stacks = filled(*slots);
  ASSERT_EQ(stacks.size(), 4u);
  std::ranges::sort(stacks, {}, [](const LootStack& s) { return std::pair(s.item.path, s.count); });
  EXPECT_EQ(stacks[0], (LootStack{id("enchanted_book"), {{id("sharpness"), 1}}, std::nullopt, std::nullopt, 1}));
  EXPECT_EQ(stacks[1], (LootStack{id("shears"), {}, std::nullopt, 119u, 1}));
  EXPECT_EQ(stacks[2].count + stacks[3].count, 5);

  // A modifier that fails after the first draws leaves the caller's generator as it was.
  table.pools[1].entries[0].modifiers.insert(table.pools[1].entries[0].modifiers.begin(), set_count(constant(0)));
  Generation failing;
  failing.random.integers = {0, 0, 3, 1};
  const auto refused = failing.generate(table, 27, 2.0f);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "randomly enchanting an empty stack is unsupported");
  // Draws are made on a copy of the generator that still points at the same log. So the log shows
  // the draws, while the count and the queue of the caller's generator are untouched.
  EXPECT_FALSE(failing.log.empty());
  EXPECT_EQ(failing.random.served, 0u);
  EXPECT_EQ(failing.random.integers, (std::deque<std::int32_t>{0, 0, 3, 1}));
}

TEST(ChestLoot, StacksAboveTheLimitSplitInOrder) {
  Generation run;
  // With a limit of 64, 150 becomes 64 + 64 + 22. These fill the three slots, so no room is left
  // for random splitting, which would change the counts.
  const auto slots = run.generate(table_of(pool(constant(1), with(item("stick"), set_count(constant(150))))), 3);
  ASSERT_TRUE(slots);
  std::vector<std::int32_t> counts;
  for (const auto& stack : filled(*slots)) counts.push_back(stack.count);
  std::ranges::sort(counts);
  EXPECT_EQ(counts, (std::vector<std::int32_t>{22, 64, 64}));
}

TEST(ChestLoot, WeightsAndLuckDecideTheCandidates) {
  // Weight 1 with quality -2 at luck 1 is -1: the apple is the only candidate and takes no selection
  // draw; only the shuffle of the three apples draws.
  Generation single;
  const auto apples = single.generate(table_of(pool(constant(3), item("stick", 1, -2), item("apple", 5))), 0, 1.0f);
  ASSERT_TRUE(apples);
  EXPECT_TRUE(apples->empty());
  EXPECT_EQ(single.log, bounded_down(3, 2));

  // At luck 0 the bonus provider still draws but adds no roll.
  ChestLootPool bonus = pool(constant(0), item("apple"));
  bonus.bonus_rolls = funiform(5.0f, 10.0f);
  Generation lucky;
  ASSERT_TRUE(lucky.generate(table_of(std::move(bonus)), 0, 0.0f));
  EXPECT_EQ(lucky.log, (std::vector<std::string>{"float"}));

  // No positive weight: the rolls are still evaluated, nothing is chosen.
  Generation none;
  const auto nothing = none.generate(table_of(pool(uniform(1, 3), item("apple", 0), item("stick", -3))), 27);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(filled(*nothing).empty());
  std::vector<std::string> expected = {"bounded 3"};
  // The slots are shuffled even when there is no stack to place.
  for (const auto& draw : bounded_down(27, 2)) expected.push_back(draw);
  EXPECT_EQ(none.log, expected);
}

TEST(ChestLoot, ACountOfZeroEmptiesTheStack) {
  // The inner modifier runs first, so the stack is already empty when the damage comes. The empty
  // log shows that no float is drawn for it.
  Generation skipped;
  const auto table =
      table_of(pool(constant(1), with(with(item("shears"), set_count(constant(0))), set_damage(funiform(0.0f, 1.0f)))));
  const auto slots = skipped.generate(table, 0);
  ASSERT_TRUE(slots);
  EXPECT_TRUE(skipped.log.empty());

  auto enchanting = table_of(pool(constant(1)));
  enchanting.pools[0].entries.push_back(
      with(with(item("shears"), set_count(constant(0))), enchant(options({{"sharpness", 1, {}}}))));
  // Enchanting, unlike damage, treats an empty stack as an error, and one such entry fails the
  // whole generation.
  Generation failing;
  const auto refused = failing.generate(enchanting, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "randomly enchanting an empty stack is unsupported");
}

TEST(ChestLoot, ABookEnchantedTwiceIsOneEnchantedBook) {
  // Starting from five books shows that enchanting leaves a single enchanted book, which the
  // second pass then adds to.
  const auto twice = [](Shared<EnchantmentOptions> set) {
    return table_of(
        pool(constant(1), with(with(with(item("book"), set_count(constant(5))), enchant(set)), enchant(set))));
  };
  Generation two;
  // 0 picks sharpness, 1 picks mending. A maximum level of 1 leaves nothing to choose, so the
  // script holds no numbers for levels.
  two.random.integers = {0, 1};
  const auto both = two.generate(twice(options({{"sharpness", 1, {}}, {"mending", 1, {}}})), 1);
  ASSERT_TRUE(both);
  EXPECT_EQ(
      (*both)[0],
      (LootStack{id("enchanted_book"), {{id("sharpness"), 1}, {id("mending"), 1}}, std::nullopt, std::nullopt, 1}));

  Generation same;
  // The first pass picks sharpness at level 1 + 3 = 4, the second picks it again at 1 + 1 = 2. The
  // higher level stays; levels are neither added up nor overwritten.
  same.random.integers = {0, 3, 0, 1};
  const auto higher = same.generate(twice(options({{"sharpness", 5, {}}, {"mending", 1, {}}})), 1);
  ASSERT_TRUE(higher);
  EXPECT_EQ((*higher)[0]->enchantments, (std::vector<LootEnchantment>{{id("sharpness"), 4}}));
}

TEST(ChestLoot, SetDamageMapsTheValueOntoTheDurability) {
  // The value is the share of durability left, clamped to 0 to 1, and the damage is the rest,
  // rounded down. For 0.25 that is 0.75 * 238 = 178.5, so 178.
  const struct {
    float value;
    bool add;
    std::uint32_t damage;
  } kCases[] = {{1.0f, false, 0}, {0.0f, false, 238}, {-3.0f, false, 238}, {0.25f, false, 178}, {2.0f, false, 0}};
  for (const auto& c : kCases) {
    Generation run;
    const auto slots =
        run.generate(table_of(pool(constant(1), with(item("shears"), set_damage(fconstant(c.value))))), 1);
    ASSERT_TRUE(slots);
    EXPECT_EQ((*slots)[0]->damage, c.damage) << c.value;
  }
  // With `add` the value adds to what is left: 119 of 238 lost, half more gone leaves nothing.
  Generation added;
  const auto slots = added.generate(table_of(pool(constant(1), with(with(item("shears"), set_damage(fconstant(0.5f))),
                                                                    set_damage(fconstant(-0.5f), true)))),
                                    1);
  ASSERT_TRUE(slots);
  EXPECT_EQ((*slots)[0]->damage, 238u);
  // An item without durability is not damaged.
  Generation stick;
  const auto plain = stick.generate(table_of(pool(constant(1), with(item("stick"), set_damage(fconstant(0.5f))))), 1);
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)[0]->damage, std::nullopt);
}

TEST(ChestLoot, StacksBeyondTheFreeSlotsAreLost) {
  ItemRegistry items = registry();
  LootPrototypeCache cache;
  LootPrototypeContext context{items, cache};
  // The seed does not matter: thirty rolls of single items make thirty stacks for 26 free slots,
  // whatever is drawn.
  Lcg48Random random(99);
  std::vector<std::uint8_t> flags(27, 0);
  flags[4] = 1;
  const auto slots =
      generate_chest_loot(table_of(pool(constant(30), item("stick"), item("apple"))), flags, random, 0.0f, context);
  ASSERT_TRUE(slots);
  EXPECT_EQ(filled(*slots).size(), 26u);
  EXPECT_FALSE((*slots)[4]);
}

TEST(ChestLoot, RefusesBadArgumentsAndTablesBeforeDrawing) {
  const auto table = table_of(pool(constant(1), item("apple")));
  Generation big;
  EXPECT_EQ(big.generate(table, 4097).error().to_string(), "container is too large");
  // NaN compares false with both limits, so two plain "outside the range" comparisons would let it
  // pass.
  for (const float luck : {std::nanf(""), 1024.5f, -std::numeric_limits<float>::infinity()}) {
    Generation run;
    EXPECT_EQ(run.generate(table, 27, luck).error().to_string(), "invalid player luck") << luck;
  }
  Generation edge;
  EXPECT_TRUE(edge.generate(table, 27, -1024.0f));

  ChestLootPool overflow = pool(constant(1));
  // Luck multiplies the bonus. At the luck of 1024 used below, 1e9 becomes about 1.02e12, too much
  // for a 32-bit integer, while 97 becomes 99328, which with 4000 base rolls still fits but is
  // over the roll limit.
  overflow.bonus_rolls = fconstant(1e9f);
  ChestLootPool many = pool(constant(4000), item("apple"));
  many.bonus_rolls = fconstant(97.0f);
  ChestLootModifier unbound = enchant(options({}));
  unbound.enchantment_options = {};
  // The largest weight plus 1 passes the 32-bit maximum, and a range from the 32-bit minimum to 0
  // has 2147483649 values, more than a signed 32-bit bound can hold.
  const struct {
    ChestLootTable table;
    std::string message;
  } kCases[] = {
      {table_of(pool(constant(1), item("stick", std::numeric_limits<std::int32_t>::max()), item("apple", 1))),
       "loot weight overflow"},
      {table_of(std::move(overflow)), "loot rolls overflow"},
      {table_of(std::move(many)), "too many loot rolls"},
      {table_of(pool(constant(1), with(item("apple"), set_count(constant(-1))))),
       "number too small to fit in target type"},
      {table_of(
           pool(constant(1), with(item("apple"), set_count(uniform(std::numeric_limits<std::int32_t>::min(), 0))))),
       "invalid random bound"},
      {table_of(pool(constant(1), with(item("apple"), std::move(unbound)))),
       "random enchantment registry is unavailable"},
      {table_of(pool(constant(1), item("air"))), "unknown loot item"},
  };
  for (const auto& c : kCases) {
    Generation run;
    const auto result = run.generate(c.table, 27, 1024.0f);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().to_string(), c.message);
    EXPECT_EQ(run.random.served, 0u);
  }
}

TEST(ChestLoot, CheckedDrawsReportABrokenGenerator) {
  // A constant roll count takes no draw, so the first request is the choice between the two
  // entries.
  const auto table = table_of(pool(constant(1), item("apple"), item("stick")));
  Generation rejecting;
  rejecting.random.reject = true;
  EXPECT_EQ(rejecting.generate(table, 27).error().to_string(), "random source rejected bound");
  Generation wild;
  wild.random.out_of_range = true;
  EXPECT_EQ(wild.generate(table, 27).error().to_string(), "random source returned an out-of-range value");
}

TEST(LootItemPrototype, GivesACountOneStackOfTheItemsOwnPrototype) {
  // The qualification is needed: within its own initializer, `registry` already names the
  // variable.
  const ItemRegistry registry = loot_test::registry();
  const Result<ItemStack> apple = chest_loot::loot_item_prototype({id("apple"), std::nullopt}, registry);
  ASSERT_TRUE(apple) << testing::error_of(apple);
  EXPECT_EQ(apple->id, "voxelmoor:apple");
  EXPECT_EQ(apple->count, 1);
  EXPECT_TRUE(apple->resolved());
  const Result<ItemStack> potion = chest_loot::loot_item_prototype({id("potion"), id("swiftness")}, registry);
  ASSERT_TRUE(potion) << testing::error_of(potion);
  EXPECT_NE(potion->components.compound_get("voxelmoor:potion_contents"), nullptr);
  EXPECT_EQ(testing::error_of(chest_loot::loot_item_prototype({id("stick"), id("swiftness")}, registry)),
            "unsupported potion loot prototype");
  EXPECT_EQ(testing::error_of(chest_loot::loot_item_prototype({id("air"), std::nullopt}, registry)),
            "unknown loot item");
}

}  // namespace
}  // namespace loam
