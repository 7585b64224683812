/*
 * Parses small loot tables and rolls them with a scripted random source, checking the drops and
 * also the exact draws made. A fixture turns JSON into tables, and a text helper turns a roll into
 * one string holding either its drops or its error, so most checks are a single comparison. The
 * first tests roll tables directly and cover weights, modifiers, conditions and the check whether
 * a modifier fits a tool. The last one goes through the block and interaction entry points, which
 * differ in the context they give to the same kind of table.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "gamedata/documents/data_document.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/loot/interaction_loot.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using testing::DataPackFixture;
using testing::error_of;
using testing::kSuccess;

// Gives scripted draws and records the calls, so a test states exactly what a roll draws.
class ScriptedRandom final : public RandomSource {
 public:
  // Values are taken from the front, in the order the test lists them.
  std::deque<float> floats;
  std::deque<std::int32_t> ints;
  std::vector<std::string> calls;

  // An empty script gives 0.0 and does not fail, so a draw the test did not expect shows up only
  // in `calls`.
  float next_float() override {
    calls.push_back("float");
    float value = floats.empty() ? 0.0f : floats.front();
    if (!floats.empty()) floats.pop_front();
    return value;
  }
  // The call is recorded before the bound is checked, so a refused bound is visible too. The
  // scripted value is not compared with the bound; a test must script values in range.
  std::optional<std::int32_t> next_bounded(std::int32_t bound) override {
    calls.push_back(fmt::format("bounded {}", bound));
    if (bound <= 0) return std::nullopt;
    std::int32_t value = ints.empty() ? 0 : ints.front();
    if (!ints.empty()) ints.pop_front();
    return value;
  }
};

// Gives each test an opened set of resources to parse against, since the table parser takes them
// as an argument.
class LootRoll : public ::testing::Test {
 protected:
  // The texts may omit the type, as the block context is passed in. A failed parse marks the test
  // as failed but returns an empty table, so the test runs on and callers that index into pools
  // need a text that parses.
  LootTable table(std::string_view text) {
    auto parsed = LootTable::parse(*data_document::parse(text), resources_, "voxelmoor:block");
    EXPECT_TRUE(parsed) << parsed.error().to_string();
    return parsed ? std::move(*parsed) : LootTable{};
  }
  // One pool with one roll. `extra` follows the entries array and therefore starts with a comma
  // when it is not empty.
  LootTable pool(std::string_view entries, std::string_view extra = "") {
    return table(fmt::format(R"({{"pools":[{{"rolls":1,"entries":[{}]{}}}]}})", entries, extra));
  }

  DataPackFixture data_;
  // Declared after `data_` because members are initialised in order of declaration and this one is
  // opened from the fixture.
  GameResources resources_ = data_.open();
};

// `fields` follows the name directly, so it needs a leading comma.
std::string item(std::string_view name, std::string_view fields = "") {
  return fmt::format(R"({{"type":"voxelmoor:item","name":"{}"{}}})", name, fields);
}

// An empty string means that the roll succeeded and dropped nothing; a failure gives the error
// text instead. Several drops read like "voxelmoor:a x1, voxelmoor:b x2".
std::string drops_text(const Result<std::vector<LootDrop>>& drops) {
  if (!drops) return drops.error().to_string();
  std::string text;
  for (const LootDrop& drop : *drops)
    text += fmt::format("{}{} x{}", text.empty() ? "" : ", ", drop.item.to_string(), drop.count);
  return text;
}

TEST_F(LootRoll, WeightedChoiceDrawsOnlyBetweenSeveralCandidates) {
  ScriptedRandom random;
  // A weight of 0 removes an entry from the choice. With no candidate left nothing drops, and with
  // one left it is taken without a draw, so the second roll can pass a null source.
  EXPECT_EQ(drops_text(pool(item("stone", R"(,"weight":0)")).roll({}, &random, {})), "");
  EXPECT_EQ(drops_text(pool(item("stone") + "," + item("dirt", R"(,"weight":0)")).roll({}, nullptr, {})),
            "voxelmoor:stone x1");
  EXPECT_TRUE(random.calls.empty());

  // The weights 3 and 1 add up to 4, hence the bound. Draws 0 to 2 choose stone and 3 chooses
  // dirt.
  random.ints = {3};
  EXPECT_EQ(drops_text(pool(item("stone", R"(,"weight":3)") + "," + item("dirt")).roll({}, &random, {})),
            "voxelmoor:dirt x1");
  EXPECT_EQ(random.calls, std::vector<std::string>{"bounded 4"});
  EXPECT_EQ(drops_text(pool(item("stone") + "," + item("dirt")).roll({}, nullptr, {})),
            "random loot requires a random source");

  // The alternatives' weight is not used: the chosen child keeps its own.
  LootTable alternatives =
      pool(R"({"type":"voxelmoor:alternatives","weight":50,"children":[)" +
           item("gold", R"(,"condition":{"type":"voxelmoor:entity_properties","entity":"this","predicate":{}})") + "," +
           item("coal", R"(,"weight":2)") + "]}," + item("dirt"));
  // Assigning a fresh source clears both the script and the recorded calls.
  random = {};
  // With the entity known to be absent, gold is passed over and coal takes its place. The total is
  // coal's 2 plus dirt's 1, so the bound is 3, and draw 1 falls within coal's 0 to 1.
  random.ints = {1};
  EXPECT_EQ(drops_text(alternatives.roll({}, &random, LootContext{std::nullopt, false, false})), "voxelmoor:coal x1");
  EXPECT_EQ(random.calls, std::vector<std::string>{"bounded 3"});
  // A default context does not say whether there is an entity. The condition then fails the roll
  // and is not taken as false.
  EXPECT_EQ(drops_text(alternatives.roll({}, &random, {})), "loot entity context is unavailable");
  // An entry type that is not supported gets through parsing and is reported when the table is
  // rolled.
  EXPECT_EQ(drops_text(pool(R"({"type":"voxelmoor:tag","name":"x"})").roll({}, &random, {})),
            "unsupported loot entry: voxelmoor:tag");
}

TEST_F(LootRoll, ModifiersDrawAsWritten) {
  const std::string ore =
      R"("modifier":{"type":"voxelmoor:apply_bonus","enchantment":"fortune","formula":"voxelmoor:ore_drops"})";
  const LootTable ores = pool(item("diamond", "," + ore));
  ToolContext fortune{"voxelmoor:iron_pickaxe", 1, {{id("fortune"), 1}}};
  // Fortune 1 draws below 1 + 2 = 3. One less than the draw, but at least 0, is added to the
  // single item: draws 0 and 1 give 1, draw 2 gives 2.
  for (const auto& [drawn, count] : {std::pair{0, 1u}, {1, 1u}, {2, 2u}}) {
    ScriptedRandom random;
    random.ints = {drawn};
    auto drops = ores.roll(fortune, &random, {});
    ASSERT_TRUE(drops);
    EXPECT_EQ(drops->at(0).count, count);
    EXPECT_EQ(random.calls, std::vector<std::string>{"bounded 3"});
  }
  // Without fortune the ore formula makes no draw at all, which keeps later draws of the same
  // source in place.
  ScriptedRandom none;
  EXPECT_EQ(drops_text(ores.roll({}, &none, {})), "voxelmoor:diamond x1");
  EXPECT_TRUE(none.calls.empty());
  // The bound would be 2147483646 + 2, which does not fit a signed 32-bit integer, so the roll
  // reports an error before drawing.
  fortune.enchantments[0].level = 2147483646;
  EXPECT_EQ(drops_text(ores.roll(fortune, &none, {})), "fortune level overflow");
  fortune.enchantments[0].level = -1;
  EXPECT_EQ(drops_text(ores.roll(fortune, &none, {})), "loot enchantment level is negative");

  auto uniform = [&](int min, int max) {
    return pool(item(
        "stick",
        fmt::format(
            R"(,"modifier":{{"type":"voxelmoor:set_count","count":{{"type":"voxelmoor:uniform","min":{},"max":{}}}}})",
            min, max)));
  };
  ScriptedRandom random;
  // A range of one value needs no random source.
  EXPECT_EQ(drops_text(uniform(5, 5).roll({}, nullptr, {})), "voxelmoor:stick x5");
  // From -3 to -1 there are three values, and draw 1 gives -2. A count below one leaves no drop,
  // but the draw has still been made.
  random.ints = {1};
  EXPECT_EQ(drops_text(uniform(-3, -1).roll({}, &random, {})), "");
  EXPECT_EQ(random.calls, std::vector<std::string>{"bounded 3"});
  // This range holds 2147483649 values, more than a signed 32-bit bound can express.
  EXPECT_EQ(drops_text(uniform(-2147483648, 0).roll({}, &random, {})), "invalid uniform loot count");

  random = {};
  // Without fortune there are 0 + 3 rounds. 0.5 and 0.1 are below the probability and 0.6 is not,
  // so two are added to the single item, giving 3.
  random.floats = {0.5f, 0.6f, 0.1f};
  const LootTable binomial =
      pool(item("wheat_seeds", R"(,"modifier":{"type":"voxelmoor:apply_bonus","enchantment":"fortune",
      "formula":"voxelmoor:binomial_with_bonus_count","parameters":{"extra":3,"probability":0.5714286}})"));
  EXPECT_EQ(drops_text(binomial.roll({}, &random, {})), "voxelmoor:wheat_seeds x3");
  EXPECT_EQ(random.calls, (std::vector<std::string>{"float", "float", "float"}));
  // 65534 + 3 is 65537 rounds, one too many; level 65533 gives exactly the permitted 65536.
  // `fits_tool` must agree with the roll on this limit, since it answers without rolling.
  const ToolContext huge{"voxelmoor:hoe", 1, {{id("fortune"), 65534}}};
  EXPECT_EQ(drops_text(binomial.roll(huge, &random, {})), "binomial bonus has more than 65536 rounds");
  EXPECT_FALSE(binomial.pools[0].entries[0].modifiers[0].fits_tool(huge.enchantments));
  EXPECT_TRUE(binomial.pools[0].entries[0].modifiers[0].fits_tool({{id("fortune"), 65533}}));

  random = {};
  // At level 0 the bound is 0 * 1 + 1 = 1, so the result can only be 0. Unlike the ore formula,
  // this one makes its draw all the same.
  random.ints = {0};
  const LootTable bonus = pool(item("apple", R"(,"modifier":{"type":"voxelmoor:apply_bonus","enchantment":"fortune",
      "formula":"voxelmoor:uniform_bonus_count","parameters":{"bonusMultiplier":1}})"));
  EXPECT_EQ(drops_text(bonus.roll({}, &random, {})), "voxelmoor:apple x1");
  EXPECT_EQ(random.calls, std::vector<std::string>{"bounded 1"});
}

TEST_F(LootRoll, ConditionsDrawAndFail) {
  ScriptedRandom random;
  const LootTable bonus = pool(
      item("apple"), R"(,"condition":{"type":"voxelmoor:table_bonus","enchantment":"fortune","chances":[0.0, 0.5]})");
  // The enchantment level picks the chance. Level 0 gives 0.0, which 0.25 is not below, so nothing
  // drops, though the draw is made.
  random.floats = {0.25f};
  EXPECT_EQ(drops_text(bonus.roll({}, &random, {})), "");
  EXPECT_EQ(random.calls, std::vector<std::string>{"float"});
  // Level 9 is past the end of the list and uses the last chance, 0.5, so the same 0.25 now
  // passes.
  random.floats = {0.25f};
  EXPECT_EQ(drops_text(bonus.roll({std::nullopt, 0, {{id("fortune"), 9}}}, &random, {})), "voxelmoor:apple x1");
  EXPECT_EQ(drops_text(bonus.roll({std::nullopt, 0, {{id("fortune"), -4}}}, &random, {})),
            "loot enchantment level is negative");

  // An empty item list matches no tool; it is not treated as a missing restriction.
  const LootTable tool =
      pool(item("apple", R"(,"condition":{"type":"voxelmoor:match_tool","predicate":{"items":[]}})"));
  EXPECT_EQ(drops_text(tool.roll({"voxelmoor:shears", 1, {}}, nullptr, {})), "");
  // The count of the tool stack is tested along with its item, so a stack of 0 shears does not
  // match.
  const LootTable shears = pool(item(
      "apple", R"(,"condition":{"type":"voxelmoor:match_tool","predicate":{"items":"shears","count":{"min":1}}})"));
  EXPECT_EQ(drops_text(shears.roll({"voxelmoor:shears", 1, {}}, nullptr, {})), "voxelmoor:apple x1");
  EXPECT_EQ(drops_text(shears.roll({"voxelmoor:shears", 0, {}}, nullptr, {})), "");
  // The tag predicate gets through parsing and is reported on the roll, even when no tool is
  // given.
  const LootTable tagged =
      pool(item("apple", R"(,"condition":{"type":"voxelmoor:match_tool","predicate":{"items":"#axes"}})"));
  EXPECT_EQ(drops_text(tagged.roll({}, nullptr, {})), "unsupported tool predicate: item tag");

  const LootTable block =
      pool(item("wheat", R"(,"condition":{"type":"voxelmoor:match_block","blocks":"wheat","state":{"age":"7"}})"));
  // Block properties are compared as text, so the expected age is the string "7".
  LootContext context{LootBlockState{"wheat", {{"age", "7"}}}, std::nullopt, false};
  EXPECT_EQ(drops_text(block.roll({}, nullptr, context)), "voxelmoor:wheat x1");
  context.block_state->properties["age"] = "6";
  EXPECT_EQ(drops_text(block.roll({}, nullptr, context)), "");
  // Without a block state the condition cannot be decided, so the roll fails. A state that merely
  // differs, as above, gives an empty result.
  EXPECT_EQ(drops_text(block.roll({}, nullptr, {})), "loot block state is unavailable");
  EXPECT_EQ(drops_text(pool(item("a", R"(,"condition":{"type":"all_of"})")).roll({}, nullptr, {})),
            "unsupported loot condition: all_of");
}

TEST_F(LootRoll, ModifiersFitTheTool) {
  // Returns a copy of the modifier, because the table it is taken from is gone once the call ends.
  auto modifier = [&](std::string_view text) {
    return pool(item("a", fmt::format(R"(,"modifier":{})", text))).pools[0].entries[0].modifiers.at(0);
  };
  const std::string bonus = R"({"type":"voxelmoor:apply_bonus","enchantment":"fortune",)";
  const LootModifier ore = modifier(bonus + R"("formula":"voxelmoor:ore_drops"})");
  const LootModifier uniform =
      modifier(bonus + R"("formula":"voxelmoor:uniform_bonus_count","parameters":{"bonusMultiplier":2}})");
  // From -1 to 2147483646 there are 2147483648 values, one more than fits a signed 32-bit bound,
  // so no tool level can make this modifier usable.
  const LootModifier wide =
      modifier(R"({"type":"voxelmoor:set_count","count":{"type":"voxelmoor:uniform","min":-1,"max":2147483646}})");
  const LootModifier copy =
      modifier(R"({"type":"voxelmoor:copy_components","source":"block_entity","include":["voxelmoor:custom_name"]})");
  struct Case {
    // Refers to the modifiers declared above, which outlive the case array.
    const LootModifier& modifier;
    std::int32_t level;
    bool fits;
  };
  // The ore formula needs level + 2 to fit: 2147483645 + 2 is exactly 2147483647. The uniform
  // formula needs level * 2 + 1: 1073741823 gives 2147483647, and one level more overflows.
  const Case cases[] = {
      {ore, 2147483645, true},      {ore, 2147483646, false}, {ore, -1, false}, {uniform, 1073741823, true},
      {uniform, 1073741824, false}, {uniform, -1, false},     {wide, 0, false}, {copy, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.modifier.fits_tool({{id("fortune"), c.level}}), c.fits) << c.level;
  }
  // Copying from a block entity is accepted for a block's own drops but refused for an
  // interaction.
  EXPECT_FALSE(copy.fits_tool_for_interaction({}));
  EXPECT_TRUE(ore.fits_tool_for_interaction({}));
}

// Both maps are created even when they stay empty, so a failed lookup is about the missing table
// and not about a set that was not loaded. The arguments are taken by value so that the tables can
// be moved out of them.
BlockLootTables tables_of(std::map<std::string, LootTable> blocks, std::map<std::string, LootTable> interactions = {}) {
  BlockLootTables tables;
  tables.blocks.emplace();
  tables.interactions.emplace();
  for (auto& [name, table] : blocks) tables.blocks->emplace(id(name), std::move(table));
  for (auto& [name, table] : interactions) tables.interactions->emplace(id(name), std::move(table));
  return tables;
}

TEST_F(LootRoll, EntryPointsBuildTheirContexts) {
  // The copy has a condition of its own, so it takes part only when the tool is a stick.
  const std::string copy =
      R"("modifier":{"type":"voxelmoor:copy_components","source":"block_entity","include":["voxelmoor:lore"],
      "condition":{"type":"voxelmoor:match_tool","predicate":{"items":"stick"}}})";
  BlockLootTables tables = tables_of(
      {
          {"blocks/stone", table(R"({"random_sequence":"blocks/stone","pools":[{"rolls":1,"entries":[)" +
                                 item("cobblestone") + "]}]}")},
          {"blocks/mob",
           pool(item("bone", R"(,"condition":{"type":"voxelmoor:entity_properties","entity":"this","predicate":{}})"))},
          {"blocks/banner", pool(item("banner", "," + copy))},
          {"blocks/odd", pool(R"({"type":"voxelmoor:loot_table","name":"x"})")},
      },
      {
          {"harvest", pool(item("honeycomb") + "," + item("wax"))},
          {"shear", pool(item("string"))},
      });
  // The entry point adds "blocks/" to the name, and a name with or without the namespace finds the
  // same table.
  EXPECT_EQ(drops_text(block_loot::roll_table_of_block(tables, "voxelmoor:stone", {}, nullptr)),
            "voxelmoor:cobblestone x1");
  EXPECT_EQ(drops_text(block_loot::roll_table_of_block(tables, "stone", {}, nullptr)), "voxelmoor:cobblestone x1");
  EXPECT_EQ(drops_text(block_loot::roll_table_of_block(tables, "dirt", {}, nullptr)),
            "block loot table is not supported or was not loaded");
  // The same mob table gives three results. Rolling the table directly leaves the entity unknown
  // and fails; the roll with a tool treats it as present and drops a bone; the roll without a tool
  // treats it as absent and drops nothing.
  EXPECT_EQ(drops_text(block_loot::roll_table_of_block(tables, "mob", {}, nullptr)),
            "loot entity context is unavailable");
  EXPECT_TRUE(block_loot::is_supported(tables, "mob", false));
  EXPECT_EQ(drops_text(block_loot::roll_drops_with_tool(tables, "mob", std::nullopt, {}, nullptr)),
            "voxelmoor:bone x1");
  EXPECT_EQ(drops_text(block_loot::roll_drops_without_tool(tables, "mob", std::nullopt, nullptr)), "");

  // The banner is accepted where component copying is available and refused where it is not,
  // without regard to whether the copy's condition would hold.
  EXPECT_TRUE(block_loot::test_entries_with_components(tables, id("banner"), {}));
  EXPECT_FALSE(block_loot::test_entries_without_components(tables, id("banner"), {}));
  // With no tool the copy's condition is false, so the banner drops unchanged. With a stick the
  // copy applies, and this entry point has no component context for it.
  EXPECT_EQ(drops_text(block_loot::roll_drops_with_tool(tables, "banner", std::nullopt, {}, nullptr)),
            "voxelmoor:banner x1");
  EXPECT_EQ(
      drops_text(block_loot::roll_drops_with_tool(tables, "banner", std::nullopt, {"voxelmoor:stick", 1, {}}, nullptr)),
      "block entity component copy context is unavailable");
  // Here the component context is declared available, so the drop carries the filter that says
  // which components to copy.
  auto copied = block_loot::roll_with_state(tables, "banner", {"voxelmoor:stick", 1, {}}, nullptr, true, std::nullopt);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->at(0).filters.size(), 1u);

  EXPECT_FALSE(block_loot::is_supported(tables, "odd", true));
  // An unsupported entry makes the whole table unsupported, even with component copying allowed.
  EXPECT_FALSE(block_loot::test_entries_with_components(tables, id("odd"), {}));
  EXPECT_EQ(error_of(block_loot::possible_drops(tables, "odd")), "unsupported block loot table");
  // Possible drops are listed without a tool or a random source, so the conditional copy's filter
  // is included.
  EXPECT_EQ(drops_text(block_loot::possible_drops(tables, "banner")), "voxelmoor:banner x1");
  EXPECT_EQ(block_loot::possible_drops(tables, "banner")->at(0).filters.size(), 1u);

  // Three outcomes are kept apart: a table that names a sequence, a loaded table that names none,
  // which is an empty value, and a table that is not there, which is an error. A name that is no
  // valid id passes on the id parser's own error.
  EXPECT_EQ(block_loot::random_sequence_of(tables, "stone").value(), id("blocks/stone"));
  EXPECT_EQ(block_loot::random_sequence_of(tables, "mob").value(), std::nullopt);
  EXPECT_EQ(error_of(block_loot::random_sequence_of(tables, "dirt")), "block loot table unavailable");
  EXPECT_EQ(error_of(block_loot::random_sequence_of(tables, "Dirt")), error_of(ResourceId::parse("Dirt")));

  // These calls pass no random source. One candidate needs none, while the two in harvest do.
  EXPECT_EQ(drops_text(interaction_loot::roll(tables, id("shear"), {})), "voxelmoor:string x1");
  EXPECT_EQ(drops_text(interaction_loot::roll(tables, id("harvest"), {})), "random loot requires a random source");
  EXPECT_EQ(drops_text(interaction_loot::roll(tables, id("none"), {})),
            "interaction loot table is not supported or was not loaded");
  EXPECT_EQ(error_of(interaction_loot::random_sequence_of(tables, id("none"))), "interaction loot table unavailable");
  EXPECT_TRUE(interaction_loot::is_supported(tables, id("shear"), {}));
  EXPECT_FALSE(interaction_loot::is_supported(tables, id("none"), {}));
  ScriptedRandom random;
  // Both weights are 1, so the draw is below 2, and 1 selects the second entry, wax.
  random.ints = {1};
  EXPECT_EQ(drops_text(interaction_loot::roll_for_block(tables, id("harvest"), std::nullopt, {}, &random)),
            "voxelmoor:wax x1");
}

}  // namespace
}  // namespace loam
