/*
 * Pins what reading and evaluating damage documents yields: protection and immunity components,
 * damage predicates and damage type definitions. Most tests run a table that pairs a document with
 * the expected error text, where kSuccess stands for a document that is accepted. Small helpers
 * wrap a fragment into a full document, so that a case shows only the part it is about.
 */
#include "gamedata/enchantments/damage_types.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "enchantment_test_data.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::json;
using gamedata_test::id;
using testing::error_of;
using testing::kSuccess;

// Doubled braces are how fmt writes a literal brace. The entries land inside the list, so
// protection("3") is a protection list whose one element is the number 3.
std::string protection(std::string_view entries) {
  return fmt::format(R"({{"effects": {{"voxelmoor:damage_protection": [{}]}}}})", entries);
}

// Uses the name without a namespace, which the immunity reader accepts; the protection reader
// would find nothing under a short name.
std::string immunity(std::string_view entries) {
  return fmt::format(R"({{"effects": {{"damage_immunity": [{}]}}}})", entries);
}

// The operand's name depends on the effect type: "add" with a "factor" has no amount. A type may
// omit its namespace, but an empty one, as in ":multiply", is refused and not taken as the
// default.
TEST(DamageProtectionTest, ReadingOutcomes) {
  const std::pair<std::string, std::string_view> cases[] = {
      {R"({"effects": {"voxelmoor:damage_protection": {}}})", "damage protection is not a list"},
      {protection("3"), "damage protection has no effect"},
      {protection(R"({"effect": {}})"), "damage protection has no type"},
      {protection(R"({"effect": {"type": "voxelmoor:multiply", "factor": 0.5}})"), kSuccess},
      {protection(R"({"effect": {"type": "multiply", "factor": 0.5}})"), kSuccess},
      {protection(R"({"effect": {"type": ":multiply", "factor": 0.5}})"),
       "unsupported damage protection effect :multiply"},
      {protection(R"({"effect": {"type": "other:add", "value": 1}})"),
       "unsupported damage protection effect other:add"},
      {protection(R"({"effect": {"type": "add", "factor": 1}})"), "damage protection amount is missing"},
      {protection(R"({"effect": {"type": "set", "value": 1}, "requirements": {}})"), "damage predicate has no type"},
  };
  for (const auto& [text, expected] : cases) {
    // The document is printed on failure, because the expected message alone does not tell which
    // row failed.
    EXPECT_EQ(error_of(enchantment_json::parse_damage_protection(json(text))), expected) << text;
  }
  // Only the full spelling is a protection component.
  const auto short_name = enchantment_json::parse_damage_protection(
      json(R"({"effects": {"damage_protection": [{"effect": {"type": "add", "value": 1}}]}})"));
  // Must stop the test on an error, since the next line dereferences the result. A short name is
  // no error; it just yields an empty list.
  ASSERT_TRUE(short_name);
  EXPECT_TRUE(short_name->empty());
  const auto read =
      enchantment_json::parse_damage_protection(json(protection(R"({"effect": {"type": "multiply", "factor": 0.5}})")));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->front().operation, DamageProtectionEffect::Operation::Multiply);
  // A plain number is the same at every level, and 0.5 is exact in binary, so comparing for
  // equality is sound.
  EXPECT_EQ(read->front().amount.evaluate(1), 0.5f);
  // An entry without "requirements" gets a predicate that always holds.
  EXPECT_EQ(read->front().requirements.kind, DamagePredicate::Kind::Always);
}

// Both spellings name the same component, so a document with both is a duplicate even when the two
// lists are empty. The "effect" member is required but must be an empty object.
TEST(DamageImmunityTest, ReadingOutcomes) {
  const std::pair<std::string, std::string_view> cases[] = {
      {R"({"effects": 1})", "enchantment effects are not an object"},
      {R"({"effects": {"damage_immunity": [], "voxelmoor:damage_immunity": []}})", "duplicate damage immunity effect"},
      {R"({"effects": {"damage_immunity": {}}})", "damage immunity is not a list"},
      {immunity(R"({"effect": {}})"), kSuccess},
      {immunity(R"({"effect": {"x": 1}})"), "unsupported damage immunity effect"},
      {immunity("{}"), "invalid damage immunity effect"},
      {immunity("7"), "invalid damage immunity effect"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(error_of(enchantment_json::parse_damage_immunity(json(text))), expected) << text;
  }
}

// Builds from the inside out: two levels give an inverted around an inverted around an empty
// all_of, so the text has one predicate more than `levels`.
std::string nested_inverted(int levels) {
  std::string text = R"({"type": "all_of", "terms": []})";
  for (int i = 0; i < levels; ++i) text = fmt::format(R"({{"type": "inverted", "term": {}}})", text);
  return text;
}

// Reading starts at depth 0; 31 wrappers around the innermost predicate are accepted and 32 are
// not, one fewer than a location predicate allows. When "terms" and "predicates" are both present,
// "terms" is the one read, so a bad value there fails even beside a valid list.
TEST(DamagePredicateTest, ReadingOutcomes) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"3", "damage predicate has no type"},
      {R"({"type": "all_of"})", "damage predicate has no terms"},
      {R"({"type": "all_of", "terms": 5, "predicates": []})", "damage predicate has no terms"},
      {R"({"type": "inverted"})", "inverted predicate has no term"},
      {R"({"type": "damage_source_properties"})", "damage predicate is missing"},
      {R"({"type": "damage_source_properties", "predicate": {"is_fire": true}})",
       "unsupported damage source predicate"},
      {R"({"type": "damage_source_properties", "predicate": {"is_direct": false}})",
       "unsupported indirect damage source predicate"},
      {R"({"type": "damage_source_properties", "predicate": {"tags": {}}})", "damage tags are not a list"},
      {R"({"type": "damage_source_properties", "predicate": {"tags": [{}]}})", "damage tag id is missing"},
      {R"({"type": "damage_source_properties", "predicate": {"tags": [{"id": "voxelmoor:is_fire"}]}})",
       "damage tag reference must begin with #"},
      {R"({"type": "damage_source_properties", "predicate": {"tags": [{"id": ""}]}})",
       "damage tag reference must begin with #"},
      {R"({"type": "damage_source_properties", "predicate": {"tags": [{"id": "#is_fire"}]}})",
       "damage tag expectation is missing"},
      {R"({"type": "other:any_of", "terms": []})", "unsupported damage predicate other:any_of"},
      {nested_inverted(31), kSuccess},
      {nested_inverted(32), "damage predicate is too deeply nested"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(error_of(damage_predicate::parse(json(text), 0)), expected) << text;
  }
}

TEST(DamagePredicateTest, Evaluation) {
  StoredTagSets tags;
  tags[id("is_fire")] = IdTextSet{"voxelmoor:in_fire", "voxelmoor:lava"};
  tags[id("broken")] = std::unexpected(std::string("unknown tag x"));
  // Gives the outcome of an evaluation as text, with tag sets chosen by each case. EXPECT_TRUE
  // does not end the test, so the parse result is tested again before it is dereferenced.
  const auto check = [&](std::string_view text, std::string_view type, const StoredTagSets& with) {
    const auto parsed = damage_predicate::parse(json(text), 0);
    EXPECT_TRUE(parsed) << text;
    return parsed ? error_of(damage_predicate::matches(*parsed, type, with)) : std::string();
  };
  // Only for cases whose evaluation succeeds, because the result is dereferenced without a test;
  // expected failures go through `check`.
  const auto value_of = [&](std::string_view text, std::string_view type) {
    const auto parsed = damage_predicate::parse(json(text), 0);
    return parsed && *damage_predicate::matches(*parsed, type, tags);
  };
  constexpr std::string_view fire =
      R"({"type": "damage_source_properties", "predicate": {"tags": [{"id": "#is_fire", "expected": true}]}})";
  EXPECT_TRUE(value_of(fire, "voxelmoor:lava"));
  EXPECT_FALSE(value_of(fire, "voxelmoor:fall"));
  // With no terms, any_of is false and all_of is true. The all_of case also shows that
  // "predicates" is accepted as the name of the list.
  EXPECT_FALSE(value_of(R"({"type": "any_of", "terms": []})", "voxelmoor:fall"));
  EXPECT_TRUE(value_of(R"({"type": "all_of", "predicates": []})", "voxelmoor:fall"));
  EXPECT_TRUE(value_of(fmt::format(R"({{"type": "inverted", "term": {}}})", fire), "voxelmoor:fall"));
  // Without tags there is nothing to compare with the damage type, so even an unknown one matches.
  EXPECT_TRUE(value_of(R"({"type": "damage_source_properties", "predicate": {"is_direct": true}})", "a:b"));
  // The first disagreeing test decides: the broken tag after it is never consulted.
  EXPECT_FALSE(value_of(R"({"type": "damage_source_properties", "predicate": {"tags": [
      {"id": "#is_fire", "expected": true}, {"id": "#broken", "expected": true}]}})",
                        "voxelmoor:fall"));
  // A tag that is absent is a failure and not a mismatch. The broken tag below fails as well,
  // although the case expects the type not to be in it.
  EXPECT_EQ(check(fire, "voxelmoor:lava", {}), "damage type tag is missing");
  EXPECT_EQ(
      check(R"({"type": "damage_source_properties", "predicate": {"tags": [{"id": "#broken", "expected": false}]}})",
            "voxelmoor:lava", tags),
      "invalid damage type tag: unknown tag x");
}

// Passes the characters on as bytes without copying them, so the text has to outlive the call;
// string literals do.
Result<DamageTypeDefinition> definition(std::string_view text) {
  return damage_types::parse_definition(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// "effects" is optional and defaults to Hurt, its names are case-sensitive, and an unknown member
// such as "x" is ignored. An exhaustion of 1e39 is a valid JSON number but too large for a float.
TEST(DamageTypeDocumentTest, ReadingOutcomes) {
  const auto plain = definition(R"({"exhaustion": 0.1})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (DamageTypeDefinition{0.1f, DamageEffects::Hurt}));
  const auto freezing = definition(R"({"exhaustion": 0, "effects": "freezing", "x": 1})");
  ASSERT_TRUE(freezing);
  EXPECT_EQ(freezing->effects, DamageEffects::Freezing);
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"exhaustion": "0.1"})", "damage type exhaustion is missing or invalid"},
      {R"({})", "damage type exhaustion is missing or invalid"},
      {R"({"exhaustion": 1e39})", "damage type exhaustion is not finite"},
      {R"({"exhaustion": 1, "effects": 2})", "invalid damage effects"},
      {R"({"exhaustion": 1, "effects": "Hurt"})", "unsupported damage effects Hurt"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(definition(text)), expected) << text;
  // Only the start of the message is compared, so the test does not depend on the wording that
  // follows it.
  EXPECT_TRUE(error_of(definition("{")).starts_with("invalid damage type JSON: "));
}

}  // namespace
}  // namespace loam
