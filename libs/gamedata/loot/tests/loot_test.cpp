/*
 * Feeds short JSON texts to the loot parsers and checks either the parsed fields or the exact
 * error text. Helper functions build the repeated JSON around the part a case varies, and
 * table-driven loops run the rows. Two outcomes are kept apart: malformed data fails the parse,
 * while well-formed data the parser does not support parses and carries a reason in a text field.
 * A test that needs its own predicate or tag files adds them to its fixture before opening the
 * resources. Limits are mostly checked from both sides, with the last accepted value next to the
 * first refused one.
 */
#include "gamedata/loot/loot.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "gamedata/documents/data_document.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using testing::DataPackFixture;
using testing::error_of;
using testing::kSuccess;

// The context expected unless a case passes another one. The pool cases leave out "type"
// altogether and still parse, so a table without a type is accepted.
constexpr std::string_view kBlock = "voxelmoor:block";

// The parse result is dereferenced without a check, so every text passed here must be well-formed
// JSON. Errors that reach a case then come from LootTable::parse.
Result<LootTable> loot_read(const GameResources& resources, std::string_view text, std::string_view expected = kBlock) {
  const nlohmann::json document = *data_document::parse(text);
  return LootTable::parse(document, resources, expected);
}

// One pool of one roll around the given entry.
std::string pool_of(std::string_view entry, std::string_view rolls = "1") {
  // Doubled braces are literal braces to fmt, and a single pair takes an argument. Rolls are
  // pasted in as raw JSON, so a case can pass 1.0 or a whole object as easily as 1.
  return fmt::format(R"({{"pools":[{{"rolls":{},"entries":[{}]}}]}})", rolls, entry);
}

// The fields are pasted straight after the name, so a non-empty argument has to begin with a
// comma: ,"weight":7 gives an item whose last member is the weight.
std::string item_with(std::string_view fields) {
  return fmt::format(R"({{"type":"voxelmoor:item","name":"stone"{}}})", fields);
}

// Wraps from the inside out, starting with a plain item, so the result is levels + 1 entries deep:
// 31 levels make 32 nested entries.
std::string nested_alternatives(int levels) {
  std::string entry = item_with("");
  for (int i = 0; i < levels; ++i) entry = fmt::format(R"({{"type":"voxelmoor:alternatives","children":[{}]}})", entry);
  return entry;
}

// Counts as nested_alternatives does: the innermost condition comes on top of the levels, so 31
// gives 32 nested conditions.
std::string loot_nested_inverted(int levels) {
  std::string condition = R"({"type":"voxelmoor:survives_explosion"})";
  for (int i = 0; i < levels; ++i) condition = fmt::format(R"({{"type":"voxelmoor:inverted","term":{}}})", condition);
  return condition;
}

// Covers the table, pool and entry fields that can end a parse, each against its exact message.
TEST(LootTableParse, TablesAndPools) {
  DataPackFixture data;
  const GameResources resources = data.open();
  // The strings are owned because many rows are built at run time by pool_of; views of those
  // temporaries would dangle before the loop reads them.
  struct Case {
    std::string text;
    std::string expected;
  };
  // Several rows sit on an edge. Rolls of 1.0 are refused although they equal 1, and 64 is the
  // last accepted count. A bonus of 0.0 or -0.0 counts as no bonus. The weights 2147483648 and
  // -2147483649 are one step outside a signed 32-bit integer. A quality of 1e3 is refused for its
  // floating-point form, 3000000000 for its size.
  const Case cases[] = {
      {R"({"type":"voxelmoor:block_interact"})", "loot table has an unsupported context"},
      {R"({"type":"voxelmoor:block","pools":{}})", "invalid loot pools"},
      {pool_of(item_with(""), "1.0"), "non-constant loot rolls are unsupported"},
      {pool_of(item_with(""), R"({"type":"voxelmoor:uniform","min":1,"max":2})"),
       "non-constant loot rolls are unsupported"},
      {pool_of(item_with(""), "-1"), "non-constant loot rolls are unsupported"},
      {pool_of(item_with(""), "65"), "too many loot rolls"},
      {pool_of(item_with(""), "64"), kSuccess},
      {pool_of(item_with(""), "0"), kSuccess},
      {R"({"pools":[{"rolls":1,"bonus_rolls":0.0,"entries":[]}]})", kSuccess},
      {R"({"pools":[{"rolls":1,"bonus_rolls":-0.0,"entries":[]}]})", kSuccess},
      {R"({"pools":[{"rolls":1,"bonus_rolls":1,"entries":[]}]})", "bonus loot rolls are unsupported"},
      {R"({"pools":[{"rolls":1}]})", "loot pool has no entries"},
      {R"({"random_sequence":5})", "invalid loot random sequence"},
      {R"({"random_sequence":"Bad Id"})", error_of(ResourceId::parse("Bad Id"))},
      {pool_of(R"({"type":"item","name":"stone"})"), kSuccess},
      {pool_of(R"({"name":"stone"})"), "loot entry has no type"},
      {pool_of(R"({"type":"voxelmoor:item"})"), "item loot entry has no name"},
      {pool_of(R"({"type":"voxelmoor:alternatives"})"), "alternatives have no children"},
      {pool_of(item_with(R"(,"weight":3.5)")), "invalid loot weight"},
      {pool_of(item_with(R"(,"weight":2147483648)")), "loot weight out of range"},
      {pool_of(item_with(R"(,"weight":-2147483649)")), "loot weight out of range"},
      {pool_of(item_with(R"(,"quality":5)")), kSuccess},
      {pool_of(item_with(R"(,"quality":1e3)")), "invalid loot quality"},
      {pool_of(item_with(R"(,"quality":3000000000)")), "loot quality out of range"},
      {pool_of(nested_alternatives(31)), kSuccess},
      {pool_of(nested_alternatives(32)), "loot entry nesting is too deep"},
  };
  // error_of gives kSuccess for a parsed table, so good and bad rows share one comparison. The
  // streamed text names the row that failed.
  for (const Case& c : cases) EXPECT_EQ(error_of(loot_read(resources, c.text)), c.expected) << c.text;

  // The pools have no entries, so their number is the one thing that can be refused. The closing
  // brackets are added at the call.
  std::string many_pools = R"({"pools":[)";
  for (int i = 0; i < 129; ++i) many_pools += std::string(i ? "," : "") + R"({"rolls":1,"entries":[]})";
  EXPECT_EQ(error_of(loot_read(resources, many_pools + "]}")), "too many loot pools");
  // The first row of the cases again, now parsed with its own context as the expected one: the
  // type is compared with the argument, not with a fixed list.
  EXPECT_EQ(error_of(loot_read(resources, R"({"type":"voxelmoor:block_interact"})", "voxelmoor:block_interact")), kSuccess);
}

TEST(LootTableParse, WeightsAreRoundedThroughFloats) {
  DataPackFixture data;
  const GameResources resources = data.open();
  // A float has 24 bits of precision, so 16777217 (2^24 + 1) becomes 16777216. 2147483647 rounds
  // up to 2147483648 as a float and must still come back as 2147483647, so the way back has to
  // stop at the integer maximum. Negative weights end as 0.
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"-5", 0}, {"0", 0}, {"16777217", 16777216}, {"2147483647", 2147483647}, {"-2147483648", 0}, {"7", 7},
  };
  for (const auto& [written, effective] : cases) {
    auto table = loot_read(resources, pool_of(item_with(fmt::format(R"(,"weight":{})", written))));
    // ASSERT rather than EXPECT, because the next line dereferences the table.
    ASSERT_TRUE(table) << table.error().to_string();
    EXPECT_EQ(table->pools[0].entries[0].weight, effective) << written;
  }
  // A type without its namespace is not taken for voxelmoor:item. The table still parses, and the
  // entry keeps the written type as its text, so code using entries has to check the kind.
  auto unknown = loot_read(resources, pool_of(R"({"type":"item","name":"stone"})"));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->pools[0].entries[0].kind, LootEntry::Kind::unsupported);
  EXPECT_EQ(unknown->pools[0].entries[0].text, "item");
}

TEST(LootConditionParse, FormsAndUnsupportedTexts) {
  DataPackFixture data;
  const GameResources resources = data.open();
  // A new PredicateReferences for each call keeps one case's references from counting against the
  // next. The 0 is the starting depth, which the nesting limits below are measured from.
  auto condition = [&](std::string_view text) {
    PredicateReferences references;
    return LootCondition::parse(*data_document::parse(text), resources, references, 0);
  };
  struct Case {
    std::string_view text;
    std::string_view unsupported;  // empty: supported
  };
  // These all parse, and the reason for lacking support is in the text. 1e39 is above the largest
  // float (about 3.4e38) and so unsupported, while 2.5 is accepted although it is more than a
  // certain chance. An entity predicate is supported when empty and not once it has a field.
  const Case cases[] = {
      {R"({"type":"all_of","terms":[]})", "all_of"},
      {R"({"type":"voxelmoor:match_block","blocks":"#voxelmoor:logs"})", "unsupported block selector"},
      {R"({"type":"voxelmoor:match_block","blocks":[]})", "unsupported block selector"},
      {R"({"type":"voxelmoor:match_block","blocks":"stone","extra":1})", "unknown match_block field"},
      {R"({"type":"voxelmoor:match_block","blocks":"stone","state":{"lit":true}})",
       "unsupported block property predicate"},
      {R"({"type":"voxelmoor:random_chance","chance":{"type":"voxelmoor:uniform"}})",
       "unsupported random chance provider"},
      {R"({"type":"voxelmoor:random_chance","chance":1e39})", "unsupported random chance provider"},
      {R"({"type":"voxelmoor:entity_properties","entity":"this","predicate":{"flags":{}}})",
       "voxelmoor:entity_properties"},
      {R"({"type":"voxelmoor:entity_properties","entity":"this","predicate":{}})", ""},
      {R"({"type":"voxelmoor:random_chance","chance":2.5})", ""},
  };
  for (const Case& c : cases) {
    auto parsed = condition(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().to_string();
    // The text is read just for the unsupported kind, so a supported row compares as empty.
    EXPECT_EQ(parsed->kind == LootCondition::Kind::unsupported ? parsed->text : "", c.unsupported) << c.text;
  }
  // Here a required member is absent or has the wrong JSON type, which fails the parse instead of
  // giving an unsupported condition.
  const std::pair<std::string_view, std::string_view> failures[] = {
      {"[]", "loot condition has no type"},
      {R"({"type":"voxelmoor:any_of"})", "condition has no terms"},
      {R"({"type":"voxelmoor:inverted"})", "inverted condition has no term"},
      {R"({"type":"voxelmoor:table_bonus","enchantment":"fortune","chances":[]})", "invalid table bonus chances"},
      {R"({"type":"voxelmoor:table_bonus","enchantment":"fortune","chances":["x"]})", "invalid table bonus chance"},
      {R"({"type":"voxelmoor:table_bonus","chances":[0.5]})", "table bonus has no enchantment"},
      {R"({"type":"voxelmoor:match_block"})", "block predicate has no blocks"},
      {R"({"type":"voxelmoor:match_block","blocks":"stone","state":[]})", "invalid block state predicate"},
  };
  for (const auto& [text, message] : failures) EXPECT_EQ(error_of(condition(text)), message) << text;

  // With the innermost condition included, 32 nested conditions pass and 33 fail.
  EXPECT_EQ(error_of(condition(loot_nested_inverted(31))), kSuccess);
  EXPECT_EQ(error_of(condition(loot_nested_inverted(32))), "loot predicate nesting is too deep");
  // Pool and entry conditions start at depth 0, however deep the entry itself is.
  const std::string deep_entry = item_with(fmt::format(R"(,"condition":{})", loot_nested_inverted(31)));
  EXPECT_EQ(error_of(loot_read(resources, pool_of(deep_entry))), kSuccess);
  // The condition's error comes out of the table parse with its text unchanged.
  EXPECT_EQ(error_of(loot_read(resources, fmt::format(R"({{"pools":[{{"rolls":1,"condition":{},"entries":[]}}]}})",
                                                 loot_nested_inverted(32)))),
            "loot predicate nesting is too deep");
}

TEST(LootConditionParse, PredicateFiles) {
  DataPackFixture data;
  // The file names itself from inside an inverted term, so the cycle has to be noticed through a
  // nested condition and not just in a direct reference.
  data.file("data/voxelmoor/predicate/self.json", R"({"type":"voxelmoor:inverted","term":"voxelmoor:self"})");
  data.file("data/voxelmoor/predicate/chance.json", R"({"type":"voxelmoor:random_chance","chance":0.5})");
  // Each level names the one below twice, so the reads double with every level.
  for (int level = 0; level < 12; ++level) {
    // wide0 names the chance file twice and so costs 1 + 2 = 3 reads. Each level costs 1 + 2 * the
    // level below: 3, 7, 15 and so on, or 2^(n+2) - 1 for level n.
    const std::string below = level == 0 ? "voxelmoor:chance" : fmt::format("voxelmoor:wide{}", level - 1);
    data.file(fmt::format("data/voxelmoor/predicate/wide{}.json", level),
              fmt::format(R"({{"type":"voxelmoor:all_of","terms":["{}","{}"]}})", below, below));
  }
  const GameResources resources = data.open();
  auto condition = [&](std::string_view text) {
    PredicateReferences references;
    return LootCondition::parse(*data_document::parse(text), resources, references, 0);
  };
  // A condition written as a bare JSON string is a reference to a predicate file.
  EXPECT_EQ(error_of(condition(R"("voxelmoor:self")")), "cyclic loot predicate reference");
  EXPECT_EQ(error_of(condition(R"("voxelmoor:nothing")")), "missing predicate data/voxelmoor/predicate/nothing.json");
  // Naming a file twice side by side is no cycle, so a reference must stop counting as open once
  // it has been read. The short name "chance" finds the file in the voxelmoor namespace.
  auto twice = condition(R"({"type":"voxelmoor:all_of","terms":["chance","chance"]})");
  ASSERT_TRUE(twice) << twice.error().to_string();
  EXPECT_EQ(twice->terms[1].kind, LootCondition::Kind::random_chance);
  // wide10 reads 4095 files, wide11 8191.
  EXPECT_EQ(error_of(condition(R"("voxelmoor:wide10")")), kSuccess);
  // The chain is just 13 files deep, far below the nesting limit, so it is the total number of
  // reads that is refused here.
  EXPECT_EQ(error_of(condition(R"("voxelmoor:wide11")")), "too many loot predicate references");
}

TEST(ToolPredicateParse, ReasonsAndLevels) {
  DataPackFixture data;
  data.file("data/voxelmoor/tags/enchantment/mining.json", R"({"values":["fortune","efficiency"]})");
  const GameResources resources = data.open();
  auto tool = [&](std::string_view text) {
    // The document lives in a temporary that is destroyed when the return statement ends, so the
    // predicate must not keep a pointer into it.
    return ToolPredicate::parse(&*std::make_unique<nlohmann::json>(*data_document::parse(text)), resources);
  };
  // A tag under items is not expanded. The list comes out empty and the reason is in
  // unsupported_field, so a reader has to look at both.
  auto items = tool(R"({"items":"#voxelmoor:pickaxes"})");
  ASSERT_TRUE(items);
  EXPECT_EQ(items->items, std::vector<ResourceId>{});
  EXPECT_EQ(items->unsupported_field, "item tag");
  // The known bound is kept even though the unknown key marks the predicate unsupported.
  auto count = tool(R"({"count":{"min":1,"other":2}})");
  ASSERT_TRUE(count);
  EXPECT_EQ(count->count_min, 1u);
  EXPECT_EQ(count->unsupported_field, "count predicate");
  // A bare negative count is merely unsupported, while a negative "min" inside an object fails the
  // parse, as the failures below show.
  EXPECT_EQ(tool(R"({"count":-1})")->unsupported_field, "count predicate");
  // Keys are read first, then items, count and predicates: the last reason stays.
  EXPECT_EQ(tool(R"({"zzz":1,"count":-1})")->unsupported_field, "count predicate");
  // Unlike an item tag, an enchantment tag is expanded into its members, which come from the
  // mining file added above.
  auto tagged = tool(R"({"predicates":{"voxelmoor:enchantments":[{"enchantments":"#mining","levels":{"min":2}}]}})");
  ASSERT_TRUE(tagged) << tagged.error().to_string();
  EXPECT_EQ(tagged->enchantments[0].enchantments, (std::set<ResourceId>{id("efficiency"), id("fortune")}));
  EXPECT_EQ(tagged->enchantments[0].min_level, 2u);
  // A bare level of 3 sets the upper bound to 3. The unknown field gives a reason but does not
  // drop the entry.
  auto extra = tool(R"({"predicates":{"voxelmoor:enchantments":[{"enchantments":"fortune","levels":3,"x":1}]}})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->unsupported_field, "enchantment predicate field");
  EXPECT_EQ(extra->enchantments.at(0).max_level, 3u);

  // 4294967296 is 2^32, one more than an unsigned 32-bit integer holds. A level of 2.0 is refused
  // because levels must be written as integers.
  const std::pair<std::string_view, std::string_view> failures[] = {
      {"[]", "tool predicate must be an object"},
      {R"({"items":[5]})", "invalid tool item"},
      {R"({"count":{"min":-1}})", "invalid minimum tool count"},
      {R"({"count":{"max":4294967296}})", "invalid maximum tool count"},
      {R"({"predicates":[]})", "tool predicates must be an object"},
      {R"({"predicates":{"voxelmoor:enchantments":{}}})", "enchantment predicate must be an array"},
      {R"({"predicates":{"voxelmoor:enchantments":[1]}})", "enchantment predicate is not an object"},
      {R"({"predicates":{"voxelmoor:enchantments":[{"enchantments":[1]}]}})", "invalid enchantment selector"},
      {R"({"predicates":{"voxelmoor:enchantments":[{"levels":{"min":1,"mid":2}}]}})",
       "unknown enchantment level bound"},
      {R"({"predicates":{"voxelmoor:enchantments":[{"levels":"2"}]}})", "invalid enchantment level bounds"},
      {R"({"predicates":{"voxelmoor:enchantments":[{"levels":2.0}]}})", "invalid enchantment level"},
      {R"({"predicates":{"voxelmoor:enchantments":[{"levels":-1}]}})", "invalid enchantment level"},
      {R"({"predicates":{"voxelmoor:enchantments":[{"levels":{"max":4294967296}}]}})", "invalid enchantment level"},
  };
  for (const auto& [text, message] : failures) EXPECT_EQ(error_of(tool(text)), message) << text;
}

TEST(LootModifierParse, KindsAndUnsupportedTexts) {
  DataPackFixture data;
  const GameResources resources = data.open();
  // The texts below are single objects, which parse_list accepts as a list of one; the last check
  // of this test passes a real array.
  auto modifiers = [&](std::string_view text) {
    PredicateReferences references;
    const nlohmann::json value = *data_document::parse(text);
    return LootModifier::parse_list(&value, resources, references);
  };
  using Kind = LootModifier::Kind;
  struct Case {
    std::string_view text;
    Kind kind;
    std::string_view unsupported_text;
  };
  // A constant count may go up to 1024, yet a uniform range may be negative when it is added. A
  // formula without its namespace is unsupported. Copying custom_name alone has a kind of its own,
  // while a longer list of known components gives the general kind.
  const Case cases[] = {
      {R"({"type":"voxelmoor:set_count","count":1024})", Kind::set_count, ""},
      {R"({"type":"voxelmoor:set_count","count":1025})", Kind::unsupported, "non-constant set_count"},
      {R"({"type":"voxelmoor:set_count","count":-1})", Kind::unsupported, "non-constant set_count"},
      {R"({"type":"voxelmoor:set_count","count":{"type":"voxelmoor:uniform","min":-3,"max":-1},"add":true})",
       Kind::set_count_uniform, ""},
      {R"({"type":"voxelmoor:apply_bonus","enchantment":"fortune","formula":"voxelmoor:ore_drops"})", Kind::ore_drops,
       ""},
      {R"({"type":"voxelmoor:apply_bonus","enchantment":"fortune","formula":"ore_drops"})", Kind::unsupported,
       "unsupported apply_bonus formula"},
      {R"({"type":"voxelmoor:apply_bonus","enchantment":"fortune","formula":"voxelmoor:binomial_with_bonus_count",
          "parameters":{"extra":3,"probability":0.5714286}})",
       Kind::binomial_with_bonus_count, ""},
      {R"({"type":"voxelmoor:copy_components","source":"block_entity","include":["voxelmoor:custom_name"]})",
       Kind::copy_custom_name, ""},
      {R"({"type":"voxelmoor:copy_components","source":"block_entity","include":["voxelmoor:lore","custom_name"]})",
       Kind::copy_components, ""},
      {R"({"type":"voxelmoor:copy_components","source":"block_entity","include":["voxelmoor:enchantments"]})",
       Kind::unsupported, "unsupported copy_components: component ID is not yet verified"},
      {R"({"type":"voxelmoor:copy_components","source":"this"})", Kind::unsupported, "unsupported copy_components"},
      {R"({"type":"set_count","count":1})", Kind::unsupported, "set_count"},
  };
  for (const Case& c : cases) {
    auto parsed = modifiers(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().to_string();
    EXPECT_EQ(parsed->at(0).kind, c.kind) << c.text;
    EXPECT_EQ(parsed->at(0).text, c.unsupported_text) << c.text;
  }
  // 2147483648 is one past the signed 32-bit maximum. The probability 1e39 does not fit a float
  // and fails the parse here, whereas a random_chance of the same size is only unsupported.
  const std::pair<std::string_view, std::string_view> failures[] = {
      {R"({"count":1})", "loot modifier has no type"},
      {R"({"type":"voxelmoor:set_count","count":1,"add":1})", "invalid set_count add flag"},
      {R"({"type":"voxelmoor:set_count"})", "missing set_count value"},
      {R"({"type":"voxelmoor:set_count","count":{"type":"voxelmoor:uniform","min":1.5,"max":2}})",
       "invalid uniform minimum"},
      {R"({"type":"voxelmoor:set_count","count":{"type":"voxelmoor:uniform","min":1,"max":2147483648}})",
       "number too large to fit in target type"},
      {R"({"type":"voxelmoor:apply_bonus","formula":"voxelmoor:ore_drops"})", "missing bonus enchantment"},
      {R"({"type":"voxelmoor:apply_bonus","enchantment":"f","formula":"voxelmoor:uniform_bonus_count","parameters":{}})",
       "missing bonus multiplier"},
      {R"({"type":"voxelmoor:apply_bonus","enchantment":"f","formula":"voxelmoor:binomial_with_bonus_count",
          "parameters":{"extra":1,"probability":1e39}})",
       "invalid binomial bonus probability"},
  };
  for (const auto& [text, message] : failures) EXPECT_EQ(error_of(modifiers(text)), message) << text;

  // One array of 129 modifiers, each valid alone, so the refusal can only be about their number.
  std::string many = "[";
  for (int i = 0; i < 129; ++i) many += std::string(i ? "," : "") + R"({"type":"voxelmoor:explosion_decay"})";
  EXPECT_EQ(error_of(modifiers(many + "]")), "too many loot modifiers");
}

TEST(ComponentFilter, AllowsByIncludeAndExclude) {
  auto filter = [](std::string_view text) { return *ComponentFilter::parse(*data_document::parse(text)); };
  // A missing include list allows everything, but an empty one allows nothing, so the filter has
  // to keep the two apart.
  EXPECT_TRUE(filter("{}").allows(id("lore")));
  EXPECT_FALSE(filter(R"({"include":[]})").allows(id("lore")));
  EXPECT_TRUE(filter(R"({"include":["lore","lore"]})").allows(id("lore")));
  // Exclusion wins when an ID is in both lists.
  EXPECT_FALSE(filter(R"({"include":["lore"],"exclude":["lore"]})").allows(id("lore")));
  EXPECT_TRUE(filter(R"({"exclude":["rarity"]})").allows(id("lore")));
  EXPECT_EQ(error_of(ComponentFilter::parse(*data_document::parse(R"({"include":"lore"})"))),
            "component filter must be a list");
  EXPECT_EQ(error_of(ComponentFilter::parse(*data_document::parse(R"({"exclude":[1]})"))),
            "component ID is not a string");
}

}  // namespace
}  // namespace loam
