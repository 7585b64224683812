/*
 * Pins down how an item definition's JSON tree is reduced to one model leaf for a given key, and
 * how that leaf's tints become colours. The helpers build small trees, and walk turns either
 * outcome, a leaf's model name or an error message, into text, so each table row needs a single
 * expected string. The tree tests run twice over: once as a plain walk that reads the JSON afresh,
 * and again through shared WalkTables, which must change no answer and no error. Key equality and
 * hashing are checked as well, since keys are used in hashed containers.
 */
#include "render/items/held_items.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "render/items/item_models.h"

namespace loam {
namespace {

using nlohmann::json;

ItemModelKey key_of(std::string item) {
  ItemModelKey key;
  key.item = std::move(item);
  return key;
}

// The `model` text of the leaf reached, or the error message.
std::string walk(const json& root, const ItemModelKey& key, held_items::WalkTables* tables = nullptr) {
  // Null tables select the plain walk. A caller that passes tables must keep using the same object
  // for the reuse path to be exercised.
  const auto leaf = held_items::eval_conditions(root, key, tables);
  if (!leaf) return leaf.error().message();
  return (**leaf).at("model").get<std::string>();
}

json leaf(std::string_view name) { return {{"type", "model"}, {"model", name}}; }

json range(json entries, float scale = 1.0f) {
  return {{"type", "range_dispatch"}, {"property", "compass"},         {"target", "spawn"},
          {"scale", scale},           {"entries", std::move(entries)}, {"fallback", leaf("fallback")}};
}

// A compass definition's shape: the needle range below a lodestone condition.
json nested_range_in_condition(json entries) {
  return {{"type", "condition"},
          {"property", "has_component"},
          {"component", "lodestone_tracker"},
          {"on_true", leaf("needle")},
          {"on_false", range(std::move(entries))}};
}

// Builds from the leaf outwards, so the result holds `depth` conditions around one leaf. A key
// without a lodestone takes on_false at each level and reaches "deep"; "other" would reveal a
// wrong turn.
json nested_conditions(int depth) {
  json node = leaf("deep");
  for (int i = 0; i < depth; ++i) {
    node = {{"type", "voxelmoor:condition"},
            {"property", "has_component"},
            {"component", "lodestone_tracker"},
            {"on_true", leaf("other")},
            {"on_false", node}};
  }
  return node;
}

TEST(ItemModelKey, EqualityAndHashAgree) {
  ItemModelKey a = key_of("voxelmoor:stick");
  ItemModelKey b = a;
  EXPECT_EQ(a, b);
  // Negative zero compares equal to zero, so the hash has to map both to one value; hashing the
  // raw bits would break lookups for equal keys.
  b.property = -0.0f;
  EXPECT_EQ(a, b);
  EXPECT_EQ(ItemModelKeyHash{}(a), ItemModelKeyHash{}(b));
  b.dyed = 0x123456;
  EXPECT_NE(a, b);
  a.dyed = 0x123456;
  EXPECT_EQ(a, b);
  // A fresh key holds a pattern value, and having none at all is a different state, so the reset
  // separates two otherwise equal keys.
  b.banner_patterns.reset();
  EXPECT_NE(a, b);
  ItemModelKey nan = key_of("voxelmoor:compass");
  // A not-a-number property makes a key unequal even to itself, so a lookup by such a key cannot
  // find an entry stored under it.
  nan.property = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(nan, nan);
  std::unordered_set<ItemModelKey, ItemModelKeyHash> set{a, b};
  EXPECT_EQ(set.size(), 2u);
}

TEST(EvalConditions, NestingTypesAndDispatchTable) {
  ItemModelKey trimmed = key_of("voxelmoor:iron_chestplate");
  trimmed.trim_material = "voxelmoor:quartz";
  ItemModelKey lodestone = key_of("voxelmoor:compass");
  lodestone.lodestone = true;
  // The second case matches quartz but has no model. The walk must then go to the fallback, not on
  // to the third case, which matches quartz too and would give "late".
  const json select = {{"type", "select"},
                       {"property", "voxelmoor:trim_material"},
                       {"cases",
                        {{{"when", "gold"}, {"model", leaf("gold")}},
                         {{"when", {"iron", "quartz"}}},
                         {{"when", "quartz"}, {"model", leaf("late")}}}},
                       {"fallback", leaf("plain")}};
  const json condition = {{"type", "condition"},
                          {"property", "has_component"},
                          {"component", "lodestone_tracker"},
                          {"on_true", leaf("needle")},
                          {"on_false", leaf("spin")}};
  struct Case {
    const char* name;
    json root;
    ItemModelKey key;
    std::string expected;
  };
  // The depth limit counts the leaf: 31 conditions and a leaf make 32 nodes and pass, while one
  // more condition fails. Type names may carry the voxelmoor prefix but are case-sensitive, and a
  // bad property or component is reported even where the branches are absent.
  const Case cases[] = {
      {"31 conditions and a leaf", nested_conditions(31), key_of("a"), "deep"},
      {"32 conditions and a leaf", nested_conditions(32), key_of("a"), "item model nesting is too deep"},
      {"wrong case", {{"type", "Model"}, {"model", "x"}}, key_of("a"), "unsupported item model type"},
      {"unknown prefixed", {{"type", "voxelmoor:range"}}, key_of("a"), "unsupported item model type"},
      {"no type", {{"model", "x"}}, key_of("a"), "unsupported item model type"},
      {"prefixed leaf", {{"type", "voxelmoor:model"}, {"model", "x"}}, key_of("a"), "x"},
      {"case without model stops", select, trimmed, "plain"},
      {"no trim takes fallback", select, key_of("a"), "plain"},
      {"no fallback",
       {{"type", "select"}, {"property", "trim_material"}},
       key_of("a"),
       "item select has no matching model"},
      {"bad select property",
       {{"type", "select"}, {"property", "dye"}},
       key_of("a"),
       "unsupported item select property"},
      {"lodestone", condition, lodestone, "needle"},
      {"no lodestone", condition, key_of("a"), "spin"},
      {"bad component",
       {{"type", "condition"}, {"property", "has_component"}, {"component", "dyed_color"}},
       key_of("a"),
       "unsupported item condition component"},
      {"ignore_default off compass",
       [&] {
         json c = condition;
         // The flag needs to know the item's default components. The compass is accepted and,
         // without a lodestone, takes on_false, while the clock is refused. A value that is not a
         // boolean is an error of its own.
         c["ignore_default"] = true;
         return c;
       }(),
       key_of("voxelmoor:clock"), "unknown component prototype"},
      {"ignore_default on compass",
       [&] {
         json c = condition;
         c["ignore_default"] = true;
         return c;
       }(),
       key_of("voxelmoor:compass"), "spin"},
      {"ignore_default as text",
       [&] {
         json c = condition;
         c["ignore_default"] = "yes";
         return c;
       }(),
       key_of("voxelmoor:compass"), "invalid ignore_default"},
      {"missing on_false",
       {{"type", "condition"}, {"property", "has_component"}, {"component", "lodestone_tracker"}},
       key_of("a"),
       "item condition has no selected model"},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.root, c.key), c.expected) << c.name;
  // Read once and kept, each node answers as the plain walk does, on first use and after.
  held_items::WalkTables tables;
  // The first pass fills the tables and the second reads from them. The cases stay in place
  // between passes, so both walk the very same nodes.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) EXPECT_EQ(walk(c.root, c.key, &tables), c.expected) << c.name << ", pass " << pass;
  }
  // One kept condition serves keys that take either branch or fail on the prototype rule.
  json ignoring = condition;
  ignoring["ignore_default"] = true;
  for (int pass = 0; pass < 2; ++pass) {
    // The three keys are a compass with a lodestone, a compass without one, and a clock. Whatever
    // is kept for a node therefore must not include the answer given to an earlier key.
    for (const ItemModelKey& key : {lodestone, key_of("voxelmoor:compass"), key_of("voxelmoor:clock")}) {
      EXPECT_EQ(walk(ignoring, key, &tables), walk(ignoring, key)) << key.item << key.lodestone;
      EXPECT_EQ(walk(condition, key, &tables), walk(condition, key)) << key.item << key.lodestone;
    }
  }
}

TEST(EvalConditions, RangeDispatchTable) {
  auto entry = [](double threshold, std::string_view name) {
    return json{{"threshold", threshold}, {"model", leaf(name)}};
  };
  // The thresholds are out of order and 0.5 occurs twice, so the walk cannot rely on the order of
  // the file. The entry with the greatest threshold not above the scaled property wins, and among
  // equals the later one.
  const json three = json::array({entry(0.5, "half"), entry(0.0, "zero"), entry(0.5, "half-late")});
  json many = json::array();
  // Twenty entries at steps of 0.05. Property 0.35 must give e7, whose threshold is 7 / 20. The
  // float 0.35 lies slightly below the double 0.35, so the thresholds have to be narrowed to float
  // before comparing, or e6 would win.
  for (int i = 0; i < 20; ++i) many.push_back(entry(i / 20.0, fmt::format("e{}", i)));
  json too_many = json::array();
  for (int i = 0; i < 4097; ++i) too_many.push_back(entry(i, "x"));
  json just_enough = too_many;
  // Dropping one of the 4097 entries leaves 4096, the largest count accepted.
  just_enough.erase(just_enough.size() - 1);

  auto with_property = [](float property) {
    ItemModelKey key = key_of("voxelmoor:compass");
    key.property = property;
    return key;
  };
  struct Case {
    const char* name;
    json root;
    float property;
    std::string expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The property is multiplied by the scale before the search, so scale 0 turns 0.9 into 0 and
  // picks "zero". Not-a-number is not at or above any threshold and falls to the fallback. A
  // threshold of 1e39 is valid JSON but exceeds the range of a float, so it is refused instead of
  // becoming infinite.
  const Case cases[] = {
      {"equal threshold, last of equals", range(three), 0.5f, "half-late"},
      {"between thresholds", range(three), 0.25f, "zero"},
      {"below every threshold", range(three), -0.1f, "fallback"},
      {"nan", range(three), nan, "fallback"},
      {"empty entries", range(json::array()), 0.3f, "fallback"},
      {"scale zero", range(three, 0.0f), 0.9f, "zero"},
      {"binary search equal", range(many), 0.35f, "e7"},
      {"binary search between", range(many), 0.37f, "e7"},
      {"binary search above all", range(many), 7.0f, "e19"},
      {"binary search below all", range(many), -1.0f, "fallback"},
      {"4096 entries", range(just_enough), 5.0f, "x"},
      {"4097 entries", range(too_many), 5.0f, "too many item range entries"},
      {"threshold 1e39", range(json::array({entry(1e39, "x")})), 0.0f, "invalid item range threshold"},
      {"threshold text", range(json::array({json{{"threshold", "1"}, {"model", leaf("x")}}})), 0.0f,
       "invalid item range threshold"},
      {"entry without model", range(json::array({json{{"threshold", 1}}})), 0.0f, "missing item range model"},
      {"bad target",
       [&] {
         json r = range(three);
         // The target must be the bare word: a prefix that is accepted on type names is refused
         // here.
         r["target"] = "voxelmoor:spawn";
         return r;
       }(),
       0.0f, "unsupported compass target"},
      {"bad scale",
       [&] {
         json r = range(three);
         r["scale"] = 1e39;
         return r;
       }(),
       0.0f, "invalid item range scale"},
      {"no fallback",
       [&] {
         json r = range(three);
         // Property -1 lies below all three thresholds, so the missing fallback is actually
         // needed. With 0.25 the walk would still end at "zero".
         r.erase("fallback");
         return r;
       }(),
       -1.0f, "item range has no matching model"},
      {"bad property",
       [&] {
         json r = range(three);
         r["property"] = "time";
         return r;
       }(),
       0.0f, "unsupported numeric item property"},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.root, with_property(c.property)), c.expected) << c.name;

  // Kept tables answer as the plain walk does, when first read and when reused, errors included, with one
  // set of tables serving every node.
  held_items::WalkTables tables;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      EXPECT_EQ(walk(c.root, with_property(c.property), &tables), c.expected) << c.name << ", pass " << pass;
    }
  }
  // The scale of -2 reverses the order of the properties: -0.25 becomes 0.5 and lands on a
  // threshold. The last node checks a range reached through a condition.
  const json nodes[] = {range(three), range(many), range(three, -2.0f), nested_range_in_condition(many)};
  for (int step = -30; step <= 130; ++step) {
    // Steps of a hundredth cover values on and between thresholds, their negatives serve the
    // reversed scale, and steps of a twentieth hit the thresholds of `many` exactly and run past
    // them up to 6.5.
    for (const float property : {step / 100.0f, -step / 100.0f, step / 20.0f}) {
      for (const json& node : nodes) {
        EXPECT_EQ(walk(node, with_property(property), &tables), walk(node, with_property(property)))
            << property << " over " << node.dump();
      }
    }
  }
}

// A bare name gets the voxelmoor namespace before it is compared. A number or text that is not a
// valid name simply fails to match; it does not raise an error.
TEST(SelectCaseMatches, ParsesTheWhenText) {
  EXPECT_TRUE(held_items::select_case_matches("voxelmoor:quartz", "quartz"));
  EXPECT_TRUE(held_items::select_case_matches("voxelmoor:quartz", "voxelmoor:quartz"));
  EXPECT_FALSE(held_items::select_case_matches("voxelmoor:quartz", "other:quartz"));
  EXPECT_FALSE(held_items::select_case_matches("voxelmoor:quartz", 7));
  EXPECT_FALSE(held_items::select_case_matches("voxelmoor:quartz", "Not Valid!"));
}

TEST(TintColor, SourcesTable) {
  ItemModelKey plain = key_of("voxelmoor:leather_helmet");
  ItemModelKey dyed = plain;
  dyed.dyed = 0x00FF00;
  ItemModelKey potion = key_of("voxelmoor:potion");
  potion.potion = 0x0000FF;
  struct Case {
    const char* name;
    json tints;
    std::uint32_t index;
    ItemModelKey key;
    std::string expected;  // "RRGGBB" or the error
  };
  // An index past the array means no tint, which is white. Constants keep their low 24 bits, so
  // 0x7F112233 gives 112233 and -1 gives ffffff. Defaults are checked even if the stack has its
  // own colour: the dyed key still fails on a default of 1.5, and the potion key on a missing one.
  const Case cases[] = {
      {"beyond the array", json::array({{{"type", "constant"}, {"value", 1}}}), 1, plain, "ffffff"},
      {"constant high bits", json::array({{{"type", "constant"}, {"value", 0x7F112233}}}), 0, plain, "112233"},
      {"negative constant", json::array({{{"type", "voxelmoor:constant"}, {"value", -1}}}), 0, plain, "ffffff"},
      {"constant too large", json::array({{{"type", "constant"}, {"value", 18446744073709551615ull}}}), 0, plain,
       "unsupported constant tint"},
      {"dye default", json::array({{{"type", "dye"}, {"default", 0xFF0000}}}), 0, plain, "ff0000"},
      {"dyed stack", json::array({{{"type", "dye"}, {"default", 0xFF0000}}}), 0, dyed, "00ff00"},
      {"dye default 1.5", json::array({{{"type", "dye"}, {"default", 1.5}}}), 0, dyed, "missing dye default"},
      {"potion", json::array({{{"type", "potion"}, {"default", 0}}}), 0, potion, "0000ff"},
      {"potion no default", json::array({{{"type", "potion"}}}), 0, potion, "missing potion tint default"},
      {"grass without colormap", json::array({{{"type", "grass"}, {"temperature", 0.5}, {"downfall", 1}}}), 0, plain,
       "91bd5a"},
      {"grass infinite", json::array({{{"type", "grass"}, {"temperature", 1e39}, {"downfall", 1}}}), 0, plain,
       "invalid grass tint"},
      {"grass no downfall", json::array({{{"type", "grass"}, {"temperature", 0.5}}}), 0, plain,
       "missing grass downfall"},
      {"unknown", json::array({{{"type", "Constant"}, {"value", 1}}}), 0, plain, "unsupported item tint"},
  };
  for (const auto& c : cases) {
    const auto tint = item_models::tint_color(&c.tints, c.index, c.key, nullptr);
    std::string got;
    if (!tint) {
      got = tint.error().message();
    } else {
      // Channels come back as fractions of 1. Rounding, not cutting, restores the byte when the
      // product lands just under a whole number.
      auto channel = [](float f) { return static_cast<unsigned>(std::lround(f * 255.0f)); };
      got = fmt::format("{:02x}{:02x}{:02x}", channel(tint->red), channel(tint->green), channel(tint->blue));
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
  // A model without a tint list is drawn untinted, the same as an index past the end.
  const auto none = item_models::tint_color(nullptr, 0, plain, nullptr);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->red, 1.0f);
}

}  // namespace
}  // namespace loam
