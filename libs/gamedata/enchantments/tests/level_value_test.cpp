/*
 * Checks how level-based values, value effects, float providers, attribute operations and particle
 * positions are read from JSON and what they then compute. Reading is tested through tables that
 * pair an input with its error text, so rewording a message or reordering the checks in a reader
 * can break a row. Evaluation tests parse a small document or build the value in memory, then
 * compare floats exactly, without a tolerance. Sampling tests run two equally seeded generators
 * side by side and compare their states, which pins how much randomness a provider consumes.
 */
#include "gamedata/enchantments/level_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include "enchantment_test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::json;
using enchantment_test::nested;
using testing::error_of;

// A failed parse is recorded without ending the test, and a default value is returned so that the
// caller's remaining expectations still run.
LevelBasedValue value_of(std::string_view text) {
  auto parsed = LevelBasedValue::parse(json(text), 0);
  EXPECT_TRUE(parsed) << text << ": " << error_of(parsed);
  return parsed ? *parsed : LevelBasedValue{};
}

TEST(LevelBasedValueTest, ReadingErrorsInMemberOrder) {
  // 1e39 fits a 64-bit double but exceeds the largest 32-bit float, about 3.4e38, so it is refused
  // while 1e38 passes. The last row shows that an unknown member is ignored here, whereas the
  // float provider and particle position readers refuse one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1e39", "level value is not finite"},
      {"1e38", testing::kSuccess},
      {"\"2\"", "level value is not an object"},
      {"{}", "missing type"},
      {R"({"type": 3})", "invalid level value type"},
      {R"({"type": "Bad Id"})", ""},  // the id parser's own message
      {R"({"type": "other:linear"})", "unknown level value namespace"},
      {R"({"type": "cubic"})", "unsupported level value type cubic"},
      {R"({"type": "linear", "per_level_above_first": 1})", "missing base"},
      {R"({"type": "linear", "base": "1", "per_level_above_first": 1})", "level value is not a number"},
      {R"({"type": "linear", "base": -1e39, "per_level_above_first": 1})", "level value is not finite"},
      {R"({"type": "levels_squared"})", "missing added"},
      {R"({"type": "fraction", "denominator": 1})", "missing numerator"},
      {R"({"type": "exponent", "base": 2, "power": []})", "level value is not an object"},
      // The bounds are checked before "value" is read.
      {R"({"type": "clamped", "value": 5, "min": 3, "max": 1})", "invalid level value bounds"},
      {R"({"type": "clamped", "min": 3, "max": 1})", "invalid level value bounds"},
      {R"({"type": "clamped", "min": 1, "max": 1})", "missing value"},
      {R"({"type": "lookup", "fallback": 1})", "missing values"},
      {R"({"type": "lookup", "values": 1, "fallback": 1})", "lookup values are not a list"},
      {R"({"type": "lookup", "values": [1, "2"], "fallback": 1})", "level value is not a number"},
      {R"({"type": "lookup", "values": []})", "missing fallback"},
      {R"({"type": "lookup", "values": [], "fallback": 1, "extra": true})", testing::kSuccess},
  };
  for (const auto& [text, expected] : cases) {
    enchantment_test::expect_outcome(LevelBasedValue::parse(json(text), 0), expected, text);
  }
}

TEST(LevelBasedValueTest, NestingIsBoundedAtDepth32) {
  // 33 values: the top at depth 0, the innermost at depth 32.
  const std::string accepted = nested(R"({"type": "clamped", "min": 0, "max": 9, "value": )", "1", "}", 32);
  // One more wrapper puts the innermost value at depth 33, just past the limit.
  const std::string refused = nested(R"({"type": "clamped", "min": 0, "max": 9, "value": )", "1", "}", 33);
  EXPECT_EQ(error_of(LevelBasedValue::parse(json(accepted), 0)), testing::kSuccess);
  EXPECT_EQ(error_of(LevelBasedValue::parse(json(refused), 0)), "enchantment level value is too deeply nested");
  // The member is read one level below the depth passed in, so a plain number under a parent at
  // depth 32 is already refused.
  EXPECT_EQ(error_of(level_value::read_nested(json(R"({"x": 1})"), "x", 32)),
            "enchantment level value is too deeply nested");
  EXPECT_EQ(error_of(level_value::read_field(json(R"({"x": 1})"), "y")), "missing y");
}

TEST(LevelBasedValueTest, EvaluatesInThirtyTwoBitFloats) {
  // The base belongs to level 1 and each further level adds the step: level 2 gives 2 + 3 = 5.
  // Level 0 is not clamped, so it goes one step below the base: 2 - 3 = -1.
  const LevelBasedValue linear = value_of(R"({"type": "linear", "base": 2, "per_level_above_first": 3})");
  EXPECT_EQ(linear.evaluate(1), 2.0f);
  EXPECT_EQ(linear.evaluate(2), 5.0f);
  EXPECT_EQ(linear.evaluate(0), -1.0f);

  // Levels index the list from 1. Level 0 and level 3 both lie outside the two entries and take
  // the fallback.
  const LevelBasedValue lookup = value_of(R"({"type": "lookup", "values": [1, 2], "fallback": 7})");
  EXPECT_EQ(lookup.evaluate(0), 7.0f);
  EXPECT_EQ(lookup.evaluate(1), 1.0f);
  EXPECT_EQ(lookup.evaluate(2), 2.0f);
  EXPECT_EQ(lookup.evaluate(3), 7.0f);

  const LevelBasedValue squared = value_of(R"({"type": "levels_squared", "added": 0.5})");
  // 3 * 3 + 0.5.
  EXPECT_EQ(squared.evaluate(3), 9.5f);
  // The product wraps in 32 bits: 65536² is 0.
  EXPECT_EQ(squared.evaluate(65536), 0.5f);

  // 0.1 is stored as a 32-bit float, so the sum is not the 64-bit 0.1 + 0.2.
  const LevelBasedValue tenth = value_of(R"({"type": "linear", "base": 0.1, "per_level_above_first": 0.2})");
  EXPECT_EQ(tenth.evaluate(2), 0.2f + 0.1f);

  // The power is itself evaluated at the same level: at level 1 it is 0.5, so the result is the
  // square root of 2. The expected value is computed in doubles and narrowed only at the end.
  const LevelBasedValue exponent = value_of(R"({"type": "exponent", "base": 2, "power": {"type": "linear",
      "base": 0.5, "per_level_above_first": 1}})");
  EXPECT_EQ(exponent.evaluate(1), static_cast<float>(std::pow(2.0, 0.5)));

  // The nested line gives -3, -1 and 1 at levels 1 to 3. Only the first is changed by the clamp;
  // the other two sit exactly on a bound and must pass through.
  const LevelBasedValue clamped = value_of(R"({"type": "clamped", "min": -1, "max": 1,
      "value": {"type": "linear", "base": -3, "per_level_above_first": 2}})");
  EXPECT_EQ(clamped.evaluate(1), -1.0f);
  EXPECT_EQ(clamped.evaluate(2), -1.0f);
  EXPECT_EQ(clamped.evaluate(3), 1.0f);
  // 0/0 in the nested value stays NaN through the clamp.
  const LevelBasedValue nan = value_of(R"({"type": "clamped", "min": 0, "max": 1, "value": {"type": "exponent",
      "base": -1, "power": 0.5}})");
  // NaN compares unequal even to itself, so an equality check could not express this.
  EXPECT_TRUE(std::isnan(nan.evaluate(1)));
}

TEST(LevelBasedValueTest, ZeroDenominatorSkipsTheNumerator) {
  // The denominator is 0 + 0 at level 1. The numerator, 10 to the power 400, overflows to infinity
  // even in doubles, so a plain division could not produce the expected 0.
  const LevelBasedValue zero = value_of(R"({"type": "fraction", "denominator": {"type": "linear", "base": 0,
      "per_level_above_first": 0}, "numerator": {"type": "exponent", "base": 10, "power": 400}})");
  EXPECT_EQ(zero.evaluate(1), 0.0f);
  // Negative zero compares equal to zero and must take the same path; dividing by it would give
  // negative infinity.
  const LevelBasedValue negative_zero = value_of(R"({"type": "fraction", "numerator": 1, "denominator": -0.0})");
  EXPECT_EQ(negative_zero.evaluate(1), 0.0f);
  const LevelBasedValue half = value_of(R"({"type": "fraction", "numerator": 1, "denominator": 2})");
  EXPECT_EQ(half.evaluate(1), 0.5f);
}

TEST(LevelBasedValueTest, LongLookupChainsAreWalkedWithoutRecursion) {
  // Built in memory: readers bound the depth, but evaluation must not depend on it.
  LevelBasedValue chain = LevelBasedValue::constant(9);
  // Each round wraps the previous chain as the fallback of a new one-entry table, leaving 100000
  // tables above the constant 9.
  for (int i = 0; i < 100000; ++i) {
    LevelBasedValue outer;
    outer.kind = LevelBasedValue::Kind::Lookup;
    outer.values = {1};
    outer.nested.push_back(std::move(chain));
    // Moving keeps each round cheap; a copy would duplicate the whole chain built so far.
    chain = std::move(outer);
  }
  // Level 1 is answered by the outermost table. Level 2 is past the end of each table, so it falls
  // through all of them to the constant.
  EXPECT_EQ(chain.evaluate(1), 1.0f);
  EXPECT_EQ(chain.evaluate(2), 9.0f);
  // Destroying the chain recurses; unwind it from the top.
  while (!chain.nested.empty()) {
    // The child goes through a local because chain owns the vector that holds it; assigning it
    // directly would replace that vector while its element is still the source.
    LevelBasedValue next = std::move(chain.nested[0]);
    chain = std::move(next);
  }
}

TEST(ValueEffectTest, AppliesEachKind) {
  ValueEffect add{ValueEffect::Kind::Add, LevelBasedValue::constant(2), {}, {}};
  ValueEffect multiply{ValueEffect::Kind::Multiply, LevelBasedValue::constant(3), {}, {}};
  ValueEffect set{ValueEffect::Kind::Set, LevelBasedValue::constant(7), {}, {}};
  // Exponential is the one kind here that uses the second value, as the power: 0.5 * 2^3 = 4. The
  // other kinds leave it at its default.
  ValueEffect exponential{
      ValueEffect::Kind::Exponential, LevelBasedValue::constant(2), LevelBasedValue::constant(3), {}};
  EXPECT_EQ(add.apply(1, 1), 3.0f);
  EXPECT_EQ(multiply.apply(1, 2), 6.0f);
  EXPECT_EQ(set.apply(1, 100), 7.0f);
  EXPECT_EQ(exponential.apply(1, 0.5f), 4.0f);
  // The effects run in list order, each on the previous result: 1 + 2 = 3, 3 * 3 = 9, set to 7, 7
  // + 2 = 9. Another order would give another number.
  ValueEffect all{ValueEffect::Kind::AllOf, {}, {}, {add, multiply, set, add}};
  EXPECT_EQ(all.apply(1, 1), 9.0f);
  // With no effects the input comes back unchanged.
  ValueEffect none{ValueEffect::Kind::AllOf, {}, {}, {}};
  EXPECT_EQ(none.apply(1, 1.5f), 1.5f);
}

TEST(FloatProviderTest, ReadingErrors) {
  // An equal minimum and maximum is accepted; only a minimum above the maximum is an invalid
  // range.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1e39", "non-finite location value"},
      {"\"1\"", "float provider is not an object"},
      {R"({"type": "uniform", "min": 1})", "unsupported location predicate field"},
      {R"({"min_inclusive": 1, "max_exclusive": 2})", "float provider type is missing"},
      {R"({"type": 1})", "float provider is not an identifier"},
      {R"({"type": "constant", "min_inclusive": 1, "max_exclusive": 2})", "unsupported float provider"},
      {R"({"type": "other:uniform", "min_inclusive": 1, "max_exclusive": 2})", "unsupported float provider"},
      {R"({"type": "uniform", "max_exclusive": 2})", "minimum is missing"},
      {R"({"type": "uniform", "min_inclusive": 1})", "maximum is missing"},
      {R"({"type": "uniform", "min_inclusive": true, "max_exclusive": 2})", "expected a number"},
      {R"({"type": "uniform", "min_inclusive": 3, "max_exclusive": 2})", "invalid uniform range"},
      {R"({"type": "uniform", "min_inclusive": 2, "max_exclusive": 2})", testing::kSuccess},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(FloatProvider::parse(json(text))), expected) << text;
}

TEST(FloatProviderTest, UniformTakesOneStepEvenWithEqualBounds) {
  const auto equal = FloatProvider::parse(json(R"({"type": "uniform", "min_inclusive": 2, "max_exclusive": 2})"));
  ASSERT_TRUE(equal);
  // Both generators start from the same seed, so equal states afterwards mean that sample()
  // advanced its own by exactly the one step taken below. Skipping the draw for equal bounds would
  // shift every later number from the same generator.
  Lcg48Random random(42);
  Lcg48Random expected(42);
  EXPECT_EQ(equal->sample(random), 2.0f);
  expected.next(24);
  EXPECT_EQ(random.state(), expected.state());

  const auto uniform = FloatProvider::parse(json(R"({"type": "uniform", "min_inclusive": -1, "max_exclusive": 3})"));
  ASSERT_TRUE(uniform);
  Lcg48Random twin(7);
  // 24 random bits times 2^-24 give a fraction from 0 up to but not including 1. The sample scales
  // it by the width, 3 - (-1) = 4, and adds the minimum.
  const float f = static_cast<float>(Lcg48Random(7).next(24)) * 0x1.0p-24f;
  EXPECT_EQ(uniform->sample(twin), 4.0f * f + -1.0f);

  const auto constant = FloatProvider::parse(json("0.25"));
  ASSERT_TRUE(constant);
  // A constant must leave the generator where it was.
  Lcg48Random untouched(3);
  EXPECT_EQ(constant->sample(untouched), 0.25f);
  EXPECT_EQ(untouched.state(), Lcg48Random(3).state());
}

TEST(AttributeOperationTest, OnlyTheExactPrefixIsRemoved) {
  // The namespace is stripped once and matched by case, so a doubled, capitalised or empty
  // namespace stays in the name and appears in the error.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"add_value", testing::kSuccess},
      {"voxelmoor:add_value", testing::kSuccess},
      {"voxelmoor:add_multiplied_total", testing::kSuccess},
      {"Voxelmoor:add_value", "unsupported attribute operation Voxelmoor:add_value"},
      {"voxelmoor:voxelmoor:add_value", "unsupported attribute operation voxelmoor:voxelmoor:add_value"},
      {":add_value", "unsupported attribute operation :add_value"},
      {"Add_value", "unsupported attribute operation Add_value"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(attribute_ops::parse(text)), expected) << text;
  EXPECT_EQ(*attribute_ops::parse("add_multiplied_base"), AttributeOperation::AddMultipliedBase);
  // Pins the numeric value of the enumerator, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(*attribute_ops::parse("add_multiplied_total")), 2);
}

TEST(ParticlePositionTest, ReadingAndDefaults) {
  // An entity position accepts a scale only when it is 1, which changes nothing; a bounding box
  // accepts other scales too.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[]", "particle position source is not an object"},
      {R"({"type": "in_bounding_box", "spread": 1})", "unsupported location predicate field"},
      {R"({"offset": 1})", "particle position type is missing"},
      {R"({"type": 1})", "particle position type is not an identifier"},
      {R"({"type": "other:in_bounding_box"})", "unsupported particle position namespace"},
      {R"({"type": "somewhere"})", "unsupported particle position type"},
      {R"({"type": "entity_position", "offset": "1"})", "expected a number"},
      {R"({"type": "entity_position", "scale": 2})", "entity position cannot be scaled"},
      {R"({"type": "entity_position", "scale": 1.0})", testing::kSuccess},
      {R"({"type": "in_bounding_box", "scale": 2})", testing::kSuccess},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(error_of(ParticlePosition::parse(json(text))), expected) << text;
  }
  const auto box = ParticlePosition::parse(json(R"({"type": "in_bounding_box", "offset": 0.5})"));
  ASSERT_TRUE(box);
  // The scale was left out of the input and defaults to 1.
  EXPECT_EQ(*box, (ParticlePosition{ParticlePosition::Kind::InBoundingBox, 0.5f, 1.0f}));
}

}  // namespace
}  // namespace loam
