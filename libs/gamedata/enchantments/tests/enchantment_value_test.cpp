/*
 * Checks the readers for numeric enchantment effects and for the tool predicates attached to them.
 * Nearly all of it is table-driven: a JSON text goes in, and its error text, or `kSuccess`, must
 * come out. No data pack is involved; where tags matter, the last test fills a `StoredTagSets` by
 * hand, then parses predicates, matches them against items and collects the tags they name.
 */
#include "gamedata/enchantments/enchantment_value.h"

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

// Wraps one add effect in the given number of all_of layers. Parsing starts at depth 0, so the add
// itself sits at depth `levels`: 32 is still accepted and 33 is not.
std::string nested_all_of(int levels) {
  std::string text = R"({"type": "add", "value": 1})";
  for (int i = 0; i < levels; ++i) text = fmt::format(R"({{"type": "all_of", "effects": [{}]}})", text);
  return text;
}

// Takes the members of the effects object as raw JSON, such as "item_damage": []. Of the braces
// around the placeholder, each doubled pair prints one literal brace and the innermost pair is the
// argument.
std::string with_effects(std::string_view effects) { return fmt::format(R"({{"effects": {{{}}}}})", effects); }

TEST(ValueEffectTest, ReadingOutcomes) {
  // 257 entries, none of them an object. The error about the count shows that the size is checked
  // before the entries are read; otherwise the first 5 would be reported.
  std::string many = R"({"type": "all_of", "effects": [)";
  for (int i = 0; i < 257; ++i) many += std::string(i == 0 ? "" : ",") + "5";
  many += "]}";
  // Fields that an effect does not use are ignored, as the extra "value" of multiply shows, while
  // a field that it needs is reported by name.
  const std::pair<std::string, std::string_view> cases[] = {
      {"3", "repair effect is not an object"},
      {"{}", "repair effect type is missing"},
      {R"({"type": "other:add", "value": 1})", "unknown repair effect namespace"},
      {R"({"type": "voxelmoor:multiply"})", "missing factor"},
      {R"({"type": "multiply", "factor": 2, "value": 5})", kSuccess},
      {R"({"type": "exponential", "base": 2})", "missing exponent"},
      {R"({"type": "all_of"})", "repair effects are not a list"},
      {many, "too many nested repair effects"},
      {R"({"type": "remove_binomal"})", "unsupported repair effect remove_binomal"},
      {nested_all_of(32), kSuccess},
      {nested_all_of(33), "repair effect nesting is too deep"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(ValueEffect::parse(json(text), 0)), expected) << text;
}

TEST(ValueEffectTest, ReadsKindsInOrder) {
  // The set discards whatever the first two effects made, and the last add gives 1 + 1 = 2 for any
  // starting value. Applied from back to front, the same list would give 1 * 3 + 2 = 5, so the
  // result proves the order.
  const auto effect = ValueEffect::parse(json(R"({"type": "all_of", "effects": [{"type": "add", "value": 2},
          {"type": "multiply", "factor": 3}, {"type": "set", "value": 1}, {"type": "add", "value": 1}]})"),
                                         0);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->effects.size(), 4u);
  EXPECT_EQ(effect->effects[1].kind, ValueEffect::Kind::Multiply);
  EXPECT_EQ(effect->apply(1, 5), 2.0f);
}

TEST(RepairWithXpTest, AbsentEmptyAndErrors) {
  // Three outcomes are kept apart: an error, a component that is absent, and one that is present
  // with an empty list. That is why an optional sits inside the result.
  const auto absent = enchantment_json::parse_repair_with_xp(json(R"({"effects": {}})"));
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  const auto empty = enchantment_json::parse_repair_with_xp(json(with_effects(R"("voxelmoor:repair_with_xp": [])")));
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->has_value());
  EXPECT_TRUE((*empty)->empty());

  // The mere presence of "requirements" is refused here, even as an empty object, whereas another
  // unknown field such as "x" is ignored. The keys with no namespace and with an empty one mean
  // the same effect and therefore clash.
  const std::pair<std::string, std::string_view> cases[] = {
      {R"({"effects": []})", "enchantment effects are not an object"},
      {with_effects(R"("repair_with_xp": [], ":repair_with_xp": [])"), "duplicate repair-with-XP effect"},
      {with_effects(R"("repair_with_xp": {})"), "repair-with-XP effects are not a list"},
      {with_effects(R"("repair_with_xp": [1])"), "conditional repair effect is not an object"},
      {with_effects(R"("repair_with_xp": [{"effect": {"type": "add", "value": 1}, "requirements": {}}])"),
       "conditional repair effects are not supported yet"},
      {with_effects(R"("repair_with_xp": [{}])"), "repair effect is missing"},
      {with_effects(R"("repair_with_xp": [{"effect": {"type": "add", "value": 1}, "x": 2}])"), kSuccess},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(error_of(enchantment_json::parse_repair_with_xp(json(text))), expected) << text;
  }
}

TEST(ItemDamageEffectTest, ReadingOutcomes) {
  // The numbers are not valid entries either, so this again shows the count being checked first.
  std::string many = R"("item_damage": [)";
  for (int i = 0; i < 257; ++i) many += std::string(i == 0 ? "" : ",") + "1";
  many += "]";
  // This reader does accept requirements and hands them to the item damage predicate parser. A
  // null there is allowed, but a number is refused. Types that it does not know are passed on to
  // the repair effect reader, whose message appears for them.
  const std::pair<std::string, std::string_view> cases[] = {
      {with_effects(R"("item_damage": [], "voxelmoor:item_damage": [])"), "duplicate item_damage effect"},
      {with_effects(R"("item_damage": 1)"), "item damage effects are not a list"},
      {with_effects(many), "too many item damage effects"},
      {with_effects(R"("item_damage": [2])"), "item damage effect is not an object"},
      {with_effects(R"("item_damage": [{}])"), "missing item damage effect"},
      {with_effects(R"("item_damage": [{"effect": 3}])"), "missing item damage effect type"},
      {with_effects(R"("item_damage": [{"effect": {"type": "remove_binomial"}}])"), "missing binomial chance"},
      {with_effects(R"("item_damage": [{"effect": {"type": "remove_binomial", "chance": 0.5, "value": "x"}}])"),
       kSuccess},
      {with_effects(R"("item_damage": [{"effect": {"type": "voxelmoor:remove_binomal", "chance": 0.5}}])"),
       "unsupported repair effect remove_binomal"},
      {with_effects(R"("item_damage": [{"effect": {"type": "add", "value": 1}, "requirements": null}])"), kSuccess},
      {with_effects(R"("item_damage": [{"effect": {"type": "add", "value": 1}, "requirements": 4}])"),
       "item damage predicate is not an object"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(error_of(enchantment_json::parse_effect_map(json(text), "item_damage")), expected) << text;
  }
  // The key passed in selects the component, but the messages keep speaking of item damage
  // whichever key is read.
  EXPECT_EQ(
      error_of(enchantment_json::parse_effect_map(json(with_effects(R"("block_experience": {})")), "block_experience")),
      "item damage effects are not a list");
  // A document without any effects is no error and gives an empty list.
  const auto absent = enchantment_json::parse_effect_map(json(R"({})"), "item_damage");
  ASSERT_TRUE(absent);
  EXPECT_TRUE(absent->empty());
}

// The parser takes a pointer so that null can stand for an absent predicate. The JSON is a local
// that ends with this call, and the returned predicate is used after that.
Result<ItemDamagePredicate> predicate(std::string_view text) {
  const nlohmann::json value = json(text);
  return item_damage_predicate::parse(&value, 0);
}

TEST(ItemDamagePredicateTest, ReadingOutcomes) {
  std::string deep = R"({"type": "match_tool", "predicate": {"items": "voxelmoor:shears"}})";
  // 33 inverted layers place the match_tool at depth 33, one level past the 32 that nested value
  // effects may reach.
  for (int i = 0; i < 33; ++i) deep = fmt::format(R"({{"type": "inverted", "term": {}}})", deep);
  // A missing part is reported ahead of an unknown field: match_tool with only "x" lacks its
  // predicate. For inverted, a null term counts as present, so there the extra field is what gets
  // reported. Only a single string is taken as item selector; a list is refused.
  const std::pair<std::string, std::string_view> cases[] = {
      {"[]", "item damage predicate is not an object"},
      {R"({"type": 1})", "missing predicate type"},
      {R"({"type": "other:match_tool"})", "unsupported item damage predicate"},
      {R"({"type": "match_tool", "predicate": {"items": "a"}, "x": 1})", "unsupported tool predicate fields"},
      {R"({"type": "match_tool", "x": 1})", "missing tool predicate"},
      {R"({"type": "match_tool", "predicate": {}})", "unsupported item predicate fields"},
      {R"({"type": "match_tool", "predicate": {"items": ["voxelmoor:shears"]}})", "unsupported item selector"},
      {R"({"type": "inverted", "term": null, "x": 1})", "unsupported inverted predicate fields"},
      {R"({"type": "inverted", "x": 1})", "missing predicate term"},
      {R"({"type": "survives_explosion"})", "unsupported item damage predicate survives_explosion"},
      {deep, "item damage predicate is too deeply nested"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(predicate(text)), expected) << text;
  // No requirements means no condition, so a null pointer parses to the kind that holds for any
  // item.
  const auto always = item_damage_predicate::parse(nullptr, 0);
  ASSERT_TRUE(always);
  EXPECT_EQ(always->kind, ItemDamagePredicate::Kind::Always);
}

TEST(ItemDamagePredicateTest, MatchesItemsAndTags) {
  // Each tag maps either to its expanded item ids or to the error met while expanding it. Storing
  // the error delays the failure until a predicate really asks for that tag.
  StoredTagSets tags;
  tags[id("axes")] = IdTextSet{"voxelmoor:iron_axe"};
  tags[id("broken")] = std::unexpected(std::string("cyclic tag"));
  const auto axes = predicate(R"({"type": "match_tool", "predicate": {"items": "#voxelmoor:axes"}})");
  // The tag is written without a namespace here and must still find the same set as
  // #voxelmoor:axes above.
  const auto not_axes =
      predicate(R"({"type": "inverted", "term": {"type": "match_tool", "predicate": {"items": "#axes"}}})");
  const auto shears = predicate(R"({"type": "match_tool", "predicate": {"items": "shears"}})");
  ASSERT_TRUE(axes && not_axes && shears);
  EXPECT_EQ(item_damage_predicate::matches(*axes, id("iron_axe"), tags), true);
  EXPECT_EQ(item_damage_predicate::matches(*axes, id("shears"), tags), false);
  EXPECT_EQ(item_damage_predicate::matches(*not_axes, id("shears"), tags), true);
  EXPECT_EQ(item_damage_predicate::matches(*shears, id("shears"), tags), true);
  // A tag with no stored set is an error and not a mismatch. Answering false would make an
  // inverted predicate hold by accident.
  EXPECT_EQ(error_of(item_damage_predicate::matches(*axes, id("iron_axe"), {})), "damage type tag is missing");
  const auto broken = predicate(R"({"type": "match_tool", "predicate": {"items": "#broken"}})");
  // The stored error is passed on with a prefix, so the original cause stays readable.
  EXPECT_EQ(error_of(item_damage_predicate::matches(*broken, id("a"), tags)), "invalid damage type tag: cyclic tag");

  std::set<ResourceId> collected;
  // Collecting looks through inverted to the term inside. The shears predicate names an item
  // directly and adds nothing, which leaves axes as the only tag.
  item_damage_predicate::collect_tag(*not_axes, collected);
  item_damage_predicate::collect_tag(*shears, collected);
  EXPECT_EQ(collected, std::set<ResourceId>{id("axes")});
}

}  // namespace
}  // namespace loam
