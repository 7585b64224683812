/*
 * Chooses a random enchantment for an item: the options are filtered by item, one draw picks the
 * index, and a second picks the level when the maximum is above one. A scripted generator serves
 * prepared integers and logs the bounds asked for, so the tests pin the draws as well as the
 * outcome. A choice that fails must leave the caller's generator where it was.
 */
#include "session/items/random_enchantment.h"

#include <gtest/gtest.h>

#include "loot_test_support.h"

namespace loam {
namespace {

using namespace loot_test;

// The log is declared before the generator because the generator's initializer takes its address.
// A copied Choice would still write to the first one's log.
struct Choice {
  std::vector<std::string> log;
  ScriptedGenerator random{&log};

  Result<std::optional<ChosenEnchantment>> choose(const Shared<EnchantmentOptions>& set, std::string_view item) {
    return random_enchantment::choose(*set, id(item), random);
  }
};

TEST(RandomEnchantment, EligibilityFollowsBooksAndCompatibility) {
  // Only "mending" supports shears; a book may take either, and without the flag anything takes any.
  const auto strict = options({{"sharpness", 1, {"stick"}}, {"mending", 1, {"shears"}}}, true);
  Choice book;
  book.random.integers = {0};
  EXPECT_EQ(*book.choose(strict, "book"), (ChosenEnchantment{id("sharpness"), 1}));
  // Both options are open to a book, so the index is drawn below 2.
  EXPECT_EQ(book.log, (std::vector<std::string>{"bounded 2"}));

  Choice shears;
  EXPECT_EQ(*shears.choose(strict, "shears"), (ChosenEnchantment{id("mending"), 1}));
  // Filtering happens before the draw: one candidate is left and the bound is 1, but the draw is
  // still made.
  EXPECT_EQ(shears.log, (std::vector<std::string>{"bounded 1"}));

  Choice apple;
  // No candidate is a success without a value, and it costs no draw.
  EXPECT_EQ(*apple.choose(strict, "apple"), std::nullopt);
  EXPECT_TRUE(apple.log.empty());

  Choice loose;
  loose.random.integers = {1};
  EXPECT_EQ(*loose.choose(options({{"sharpness", 1, {}}, {"mending", 1, {}}}), "apple"),
            (ChosenEnchantment{id("mending"), 1}));
}

TEST(RandomEnchantment, LevelsAboveOneTakeASecondDraw) {
  Choice five;
  five.random.integers = {0, 4};
  // The level draw counts from zero, so 4 below a bound of 5 becomes level 5.
  EXPECT_EQ(*five.choose(options({{"sharpness", 5, {}}}), "stick"), (ChosenEnchantment{id("sharpness"), 5}));
  EXPECT_EQ(five.log, (std::vector<std::string>{"bounded 1", "bounded 5"}));
  EXPECT_EQ(five.random.served, 2u);
}

TEST(RandomEnchantment, RefusalsLeaveTheGeneratorAlone) {
  auto unregistered = options({{"sharpness", 1, {}}});
  {
    EnchantmentOptions copy = *unregistered;
    copy.item_ids = Shared<ItemIdSet>::make(ItemIdSet{id("stick")});
    Choice book;
    const auto result = random_enchantment::choose(copy, id("book"), book.random);
    EXPECT_EQ(result.error().to_string(), "item is not registered");
    // The registration check comes before any draw, even for a book.
    EXPECT_TRUE(book.log.empty());
  }
  Choice rejecting;
  rejecting.random.reject = true;
  EXPECT_EQ(rejecting.choose(unregistered, "stick").error().to_string(), "random source rejected enchantment count");
  Choice wild;
  wild.random.out_of_range = true;
  EXPECT_EQ(wild.choose(unregistered, "stick").error().to_string(), "invalid random enchantment index");
  EXPECT_EQ(wild.random.served, 0u);

  Choice level;
  level.random.integers = {0};
  // The index draw succeeded, the level draw fails: the generator still does not move.
  struct LevelOutOfRange {
    ScriptedGenerator inner;
    int calls = 0;
    float next_float() { return inner.next_float(); }
    bool next_boolean() { return inner.next_boolean(); }
    std::optional<std::int32_t> next_bounded(std::int32_t bound) {
      // The first call passes through and the second returns the bound itself, 3 where 0 to 2 is
      // valid.
      return ++calls == 1 ? inner.next_bounded(bound) : std::optional<std::int32_t>(bound);
    }
  } generator{level.random, 0};
  const auto result = random_enchantment::choose(*options({{"sharpness", 3, {}}}), id("stick"), generator);
  EXPECT_EQ(result.error().to_string(), "invalid random enchantment level");
  // The counter in this object stayed at 0 although draws were made, so they ran on a copy that is
  // not written back on failure.
  EXPECT_EQ(generator.calls, 0);
}

}  // namespace
}  // namespace loam
