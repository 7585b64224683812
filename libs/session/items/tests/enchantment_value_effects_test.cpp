/*
 * Applies one enchantment's list of effects to a value and checks the new value, the has_effects
 * flag, the error text and the number of random draws. Each test builds a small table for a single
 * enchantment id and sends it through a shared runner, which counts the draws by stepping a second
 * generator with the same seed until the two states meet.
 */
#include "session/items/enchantment_value_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace loam {
namespace {

const ResourceId kUnbreaking{"voxelmoor", "unbreaking"};

// Only the chance is set. Such an entry takes one point off the value for each trial that
// succeeds: with 3 and a chance of 1, three trials leave 0.
ItemDamageEffect chance_entry(float p) {
  ItemDamageEffect entry;
  entry.binomial_chance = LevelBasedValue::constant(p);
  return entry;
}

ItemDamageEffect multiply_entry(float factor) {
  ItemDamageEffect entry;
  entry.effect.kind = ValueEffect::Kind::Multiply;
  entry.effect.value = LevelBasedValue::constant(factor);
  return entry;
}

ValueEffectTable enchantment_value_effects_table_of(std::vector<ItemDamageEffect> entries) {
  ValueEffectTable table;
  table.emplace(kUnbreaking, std::move(entries));
  return table;
}

struct Applied {
  Result<ValueEffectOutcome> outcome;
  std::uint64_t draws = 0;
};

Applied run(const ValueEffectTable& table, float value, std::uint32_t level = 1) {
  Lcg48Random random(42);
  Lcg48Random counter(42);
  Applied applied{
      apply_enchantment_value_effect({}, &table, kUnbreaking, level, "voxelmoor:iron_pickaxe", value, random), 0};
  // The count holds as long as the effect advances the generator in the same steps as next(24).
  // The cap ends the loop if the states do not meet.
  while (counter.state() != random.state() && applied.draws < 100000) {
    counter.next(24);
    ++applied.draws;
  }
  return applied;
}

TEST(EnchantmentValueEffects, BinomialTrials) {
  struct Case {
    float value;
    float p;
    std::optional<float> expected;  // none: random, between 0 and the value
    std::uint64_t draws;
  };
  // The number of trials is the value rounded up, so 2.5 takes three draws, and draws happen even
  // at a chance of 0 or 1. Zero and negative values get no trials and pass through unchanged.
  const Case cases[] = {
      {3.0f, 1.0f, 0.0f, 3}, {3.0f, 0.0f, 3.0f, 3},   {2.5f, 0.0f, 2.5f, 3},
      {0.0f, 1.0f, 0.0f, 0}, {-2.0f, 1.0f, -2.0f, 0}, {200.0f, 0.05f, std::nullopt, 200},
  };
  for (const Case& c : cases) {
    const Applied applied = run(enchantment_value_effects_table_of({chance_entry(c.p)}), c.value);
    ASSERT_TRUE(applied.outcome) << c.value << " " << c.p;
    if (c.expected) {
      EXPECT_EQ(applied.outcome->value, *c.expected) << c.value;
    } else {
      EXPECT_GE(applied.outcome->value, 0.0f);
      EXPECT_LT(applied.outcome->value, c.value);
    }
    EXPECT_TRUE(applied.outcome->has_effects);
    EXPECT_EQ(applied.draws, c.draws) << c.value << " " << c.p;
  }
}

TEST(EnchantmentValueEffects, Refusals) {
  const auto message = [](const Applied& a) { return a.outcome ? std::string("ok") : a.outcome.error().to_string(); };
  // The table above accepts the same 200 trials at 0.05, about 10 expected removals. At 0.5 it is
  // about 100, and the call refuses instead of approximating.
  EXPECT_EQ(message(run(enchantment_value_effects_table_of({chance_entry(0.5f)}), 200.0f)), "Gaussian item damage effects are not supported yet");
  // The size check guards the trial count, so it applies to chance entries only; a multiply entry
  // accepts even infinity and NaN.
  for (float v : {1'000'001.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(message(run(enchantment_value_effects_table_of({chance_entry(0.5f)}), v)), "item damage value is too large");
    EXPECT_EQ(message(run(enchantment_value_effects_table_of({multiply_entry(2.0f)}), v)), "ok");
  }
  // 0 and 256 lie just outside the range that fits an unsigned byte without zero.
  EXPECT_EQ(message(run(enchantment_value_effects_table_of({chance_entry(0.5f)}), 3.0f, 0)), "invalid enchantment level");
  EXPECT_EQ(message(run(enchantment_value_effects_table_of({chance_entry(0.5f)}), 3.0f, 256)), "invalid enchantment level");

  ValueEffectTable unsupported;
  // The table can hold the name of an effect it could not represent; the error surfaces only when
  // that enchantment is applied.
  unsupported.emplace(kUnbreaking, std::unexpected(std::string("remove_gaussian")));
  EXPECT_EQ(message(run(unsupported, 3.0f)), "unsupported item damage effect: remove_gaussian");
  EXPECT_EQ(message(run(ValueEffectTable{}, 3.0f)), "enchantment is absent from the active registry");
  Lcg48Random random(1);
  const auto missing = apply_enchantment_value_effect({}, nullptr, kUnbreaking, 1, "voxelmoor:stick", 1.0f, random);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "enchantment is absent from the active registry");
}

TEST(EnchantmentValueEffects, ConditionsAndEmptyLists) {
  ItemDamageEffect other_item = multiply_entry(10.0f);
  other_item.requirements.kind = ItemDamagePredicate::Kind::Item;
  other_item.requirements.id = ResourceId{"voxelmoor", "stick"};
  const Applied unmatched = run(enchantment_value_effects_table_of({other_item}), 4.0f);
  ASSERT_TRUE(unmatched.outcome);
  // The runner uses an iron pickaxe, so the condition fails and 4 is kept. has_effects is still
  // true: it tells whether the list has entries, not whether one applied.
  EXPECT_EQ(*unmatched.outcome, (ValueEffectOutcome{4.0f, true}));

  const Applied empty = run(enchantment_value_effects_table_of({}), 4.0f);
  ASSERT_TRUE(empty.outcome);
  // An enchantment listed with no effects is a success, unlike one missing from the table.
  EXPECT_EQ(*empty.outcome, (ValueEffectOutcome{4.0f, false}));

  const Applied scaled = run(enchantment_value_effects_table_of({multiply_entry(2.0f), multiply_entry(3.0f)}), 4.0f);
  ASSERT_TRUE(scaled.outcome);
  // Each entry works on the result of the one before: 4 * 2 * 3 = 24.
  EXPECT_EQ(scaled.outcome->value, 24.0f);
}

}  // namespace
}  // namespace loam
