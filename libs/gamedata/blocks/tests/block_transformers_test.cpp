/*
 * Exercises the parser for block transformer documents and the loader built around it. Two tests
 * hand JSON text straight to block_transformer::parse: one pins the error for malformed documents,
 * the other how valid entries are stored. The third writes tool and tag files into a data pack and
 * goes through block_transformers::load, which adds the expanded tags that the rules test.
 */
#include <gtest/gtest.h>

#include "gamedata/blocks/block_transformer_files.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using gamedata_test::tag_path;
using gamedata_test::values_of;
using testing::DataPackFixture;
using testing::error_of;

// Wraps extra fields into a one-entry array whose provider is valid, so an error can only come
// from those fields. The text must start with a comma because it is pasted right after the
// provider object. Doubled braces are fmt escapes for single ones; the lone pair takes the fields.
std::string one_entry(std::string_view fields) {
  return fmt::format(R"([{{"block_state_provider":{{"id":"stone"}}{}}}])", fields);
}

TEST(BlockTransformerTest, DocumentErrors) {
  std::string many = "[";
  // The entries are valid one by one, so only their count, 201, can be refused. The first gets no
  // leading comma, and the closing bracket is added in the table, where an empty array expects the
  // same message.
  for (int i = 0; i < 201; ++i) many += fmt::format(R"({}{{"block_state_provider":{{"id":"stone"}}}})", i ? "," : "");
  // Each row pairs a document with its whole error text. For the item damage, 4294967296 is 2^32,
  // which would wrap to 0 in 32 bits and so has to be refused before narrowing; 1.0 is refused as
  // well, since JSON parsing keeps it a floating-point number even though its value is whole.
  const std::pair<std::string, std::string_view> cases[] = {
      {"{}", "axe transformer must be an array"},
      {"[]", "invalid number of axe transforms"},
      {many + "]", "invalid number of axe transforms"},
      {"[{}]", "missing state provider"},
      {"[5]", "missing state provider"},
      {R"([{"block_state_provider":{"type":"voxelmoor:rule_based"}}])", "missing state provider rules"},
      {R"([{"block_state_provider":{"type":"voxelmoor:rule_based","rules":[{"then":{}}]}}])", "missing rule predicate"},
      {R"([{"block_state_provider":{"type":"voxelmoor:rule_based","rules":[{"if_true":{}}]}}])",
       "missing rule provider"},
      {R"([{"block_state_provider":{"id":5}}])", "missing block state id"},
      {R"([{"block_state_provider":{"id":"stone","properties":[]}}])", "invalid block state properties"},
      {R"([{"block_state_provider":{"id":"stone","properties":{"a":1}}}])", "invalid block state property value"},
      {R"([{"block_state_provider":{"type":"voxelmoor:copy_properties"}}])", "missing copied state"},
      {one_entry(R"(,"disallowed_faces":"up")"), "invalid disallowed faces"},
      {one_entry(R"(,"disallowed_faces":["up","sideways"])"), "invalid face"},
      {one_entry(R"(,"item_damage_per_use":-1)"), "invalid item damage"},
      {one_entry(R"(,"item_damage_per_use":4294967296)"), "invalid item damage"},
      {one_entry(R"(,"item_damage_per_use":1.0)"), "invalid item damage"},
      {one_entry(R"(,"update_from_neighbors":1)"), "invalid neighbor update flag"},
      {one_entry(R"(,"consume_on_use":"no")"), "invalid consume flag"},
      {one_entry(R"(,"loot":5)"), "invalid interaction loot table"},
      {R"([{"block_state_provider":{"type":"voxelmoor:rule_based","rules":[{"if_true":{"type":"voxelmoor:not"},"then":{}}]}}])",
       "missing negated block predicate"},
      {R"([{"block_state_provider":{"type":"voxelmoor:rule_based","rules":[{"if_true":{"type":"voxelmoor:any_of"},"then":{}}]}}])",
       "missing nested block predicates"},
      {R"([{"block_state_provider":{"type":"voxelmoor:rule_based","rules":[{"if_true":{"type":"voxelmoor:matching_blocks"},"then":{}}]}}])",
       "missing block predicate"},
      {R"([{"block_state_provider":{"type":"voxelmoor:rule_based","rules":[{"if_true":{"type":"voxelmoor:matching_blocks","blocks":[1]},"then":{}}]}}])",
       "invalid block predicate"},
      {R"([{"block_state_provider":{"type":"voxelmoor:rule_based","rules":[{"if_true":{"type":"voxelmoor:matching_block_tag"},"then":{}}]}}])",
       "missing block tag"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(block_transformer::parse(text)), message) << text;
  // Only the start is pinned, which leaves the wording after the colon free to change.
  EXPECT_TRUE(error_of(block_transformer::parse("[")).starts_with("invalid axe transformer JSON: "));
}

TEST(BlockTransformerTest, ProvidersPredicatesAndSideEffectsAreStored) {
  // Ids are written here without a namespace and expected back with "voxelmoor:". The first entry
  // covers rules, nesting and a fallback, the second the plain side-effect fields, the third
  // values that are flagged as unsupported.
  auto parsed = block_transformer::parse(R"([
    {"block_state_provider":{"type":"voxelmoor:rule_based","rules":[
       {"if_true":{"type":"voxelmoor:matching_blocks","blocks":"#logs"},"then":{"id":"grass_block"}},
       {"if_true":{"type":"voxelmoor:matching_blocks","blocks":["#logs"]},"then":{"type":"voxelmoor:copy_properties","source":{"id":"oak_log"}}},
       {"if_true":{"type":"voxelmoor:not","predicate":{"type":"voxelmoor:all_of","predicates":[
           {"type":"voxelmoor:matching_block_tag","tag":"dirt","offset":[0,-1,0]},
           {"type":"voxelmoor:matching_blocks","blocks":"stone","offset":[0,1]}]}},
        "then":{"type":"voxelmoor:copy_properties","source":{}}}],
     "fallback":{"id":"grass_block","properties":{"snow":"true"}}},
     "loot":"voxelmoor:strip","drop_strategy":"clicked_face","transform_type":"single_block"},
    {"block_state_provider":{"type":"rule_based"},"drop_strategy":"clicked_face","item_damage_per_use":3,
     "update_from_neighbors":false,"disallowed_faces":["down"],"consume_on_use":true},
    {"block_state_provider":{"id":"farmland"},"loot":"l","drop_strategy":"sideways","transform_type":"area"}])");
  ASSERT_TRUE(parsed) << parsed.error().to_string();
  ASSERT_EQ(parsed->definitions.size(), 3u);
  const TransformEntry& first = parsed->definitions[0];
  const auto& rules = std::get<RuleBasedProvider>(first.provider);
  ASSERT_EQ(rules.rules.size(), 3u);
  // A "#logs" string under matching_blocks is stored as a tag test, just like matching_block_tag.
  // The same text inside an array, in the next rule, gives Unsupported instead of an error.
  EXPECT_EQ(rules.rules[0].if_true.kind, BlockPredicate::Kind::MatchingBlockTag);
  EXPECT_EQ(rules.rules[0].if_true.tag, id("logs"));
  // Properties that the document leaves out are filled in: snow becomes "false" here, axis "y" for
  // the oak log and moisture "0" for the farmland below. The fallback names snow itself, and its
  // "true" is kept.
  EXPECT_EQ(rules.rules[0].then.state, (BlockState{"voxelmoor:grass_block", {{"snow", "false"}}}));
  EXPECT_EQ(rules.rules[1].if_true.kind, BlockPredicate::Kind::Unsupported);
  EXPECT_EQ(rules.rules[1].then.kind, StateProvider::Kind::CopyProperties);
  EXPECT_EQ(rules.rules[1].then.state, (BlockState{"voxelmoor:oak_log", {{"axis", "y"}}}));
  const BlockPredicate& negated = rules.rules[2].if_true;
  ASSERT_EQ(negated.kind, BlockPredicate::Kind::Not);
  const BlockPredicate& all = negated.predicates.at(0);
  ASSERT_EQ(all.predicates.size(), 2u);
  EXPECT_EQ(all.predicates[0].offset, (std::array<std::int32_t, 3>{0, -1, 0}));
  // The predicate with a two-number offset stays in the list as Unsupported, so its all_of still
  // has two children and the parse succeeds.
  EXPECT_EQ(all.predicates[1].kind, BlockPredicate::Kind::Unsupported);
  // An empty source object is tolerated as Unsupported, while a copy_properties provider with no
  // source at all is an error in the test above.
  EXPECT_EQ(rules.rules[2].then.kind, StateProvider::Kind::Unsupported);
  EXPECT_EQ(rules.fallback->state, (BlockState{"voxelmoor:grass_block", {{"snow", "true"}}}));
  EXPECT_EQ(first.loot, id("strip"));
  EXPECT_TRUE(first.drop_at_clicked_face);
  EXPECT_FALSE(first.unsupported_side_effect);
  TagIdSet tags;
  // dirt is found only by descending through the not and the all_of. logs comes from the first
  // rule; the Unsupported predicates add nothing.
  for (const TransformRule& rule : rules.rules) block_predicate::collect_tags(rule.if_true, tags);
  EXPECT_EQ(tags, (TagIdSet{id("dirt"), id("logs")}));

  const TransformEntry& second = parsed->definitions[1];
  // Without its namespace "rule_based" does not select the rule-based provider: the entry holds a
  // plain StateProvider, needs no rules, and keeps its raw JSON in source.
  const auto& plain = std::get<StateProvider>(second.provider);
  EXPECT_EQ(plain.kind, StateProvider::Kind::Unsupported);
  EXPECT_EQ(plain.source, nlohmann::json({{"type", "rule_based"}}));
  EXPECT_FALSE(second.drop_at_clicked_face);  // without loot the strategy is not looked at
  EXPECT_EQ(second.item_damage_per_use, 3u);
  EXPECT_FALSE(second.update_from_neighbors);
  EXPECT_EQ(second.disallowed_faces, (std::vector<std::string>{"down"}));

  const TransformEntry& third = parsed->definitions[2];
  EXPECT_EQ(std::get<StateProvider>(third.provider).state, (BlockState{"voxelmoor:farmland", {{"moisture", "0"}}}));
  // An unfamiliar drop strategy and transform type do not fail the parse; the entry is flagged and
  // its loot left empty.
  EXPECT_TRUE(third.unsupported_side_effect);
  EXPECT_FALSE(third.loot);
}

TEST(BlockTransformersTest, LoadResolvesTheTestedTagsLeniently) {
  const std::string path = "data/voxelmoor/block_transformer/axe.json";
  // The rules test three tags: logs, which resolves, gone, which has no file, and cyclic, which
  // refers to itself. logs is tested in both entries.
  const std::string rules = R"([
    {"block_state_provider":{"type":"voxelmoor:rule_based","rules":[
      {"if_true":{"type":"voxelmoor:matching_block_tag","tag":"logs"},"then":{"id":"stone"}},
      {"if_true":{"type":"voxelmoor:matching_block_tag","tag":"gone"},"then":{"id":"stone"}},
      {"if_true":{"type":"voxelmoor:matching_block_tag","tag":"cyclic"},"then":{"id":"stone"}}]}},
    {"block_state_provider":{"type":"voxelmoor:rule_based","rules":[
      {"if_true":{"type":"voxelmoor:matching_block_tag","tag":"logs"},"then":{"id":"stone"}}]}}])";
  DataPackFixture data;
  data.file(path, rules);
  data.file(tag_path("block", "logs"), values_of({"oak_log", "#more", "not_a_block_at_all"}));
  data.file(tag_path("block", "more"), values_of({"birch_log"}));
  data.file(tag_path("block", "cyclic"), values_of({"#cyclic"}));
  const GameResources resources = data.open();
  auto axe = block_transformers::load(resources, BlockTransformerKind::Axe);
  ASSERT_TRUE(axe) << axe.error().to_string();
  EXPECT_EQ(axe->definitions.size(), 2u);
  // The two entries are logs and more; the latter is present because logs refers to it. gone and
  // cyclic are left out without failing the load.
  ASSERT_EQ(axe->block_tags.size(), 2u);
  // load receives no block registry, so the made-up block name stays in the set.
  EXPECT_EQ(gamedata_test::joined(axe->block_tags.at(id("logs"))),
            "voxelmoor:birch_log voxelmoor:not_a_block_at_all voxelmoor:oak_log");
  EXPECT_TRUE(axe->block_tags.contains(id("more")));
  EXPECT_EQ(error_of(block_transformers::load(resources, BlockTransformerKind::Hoe)),
            "missing block transformer data/voxelmoor/block_transformer/hoe.json");

  // A tag file that cannot be read (a folder pack's entry that is a folder) fails the whole load.
  DataPackFixture unreadable;
  unreadable.file(path, rules);
  unreadable.pack("top").file(tag_path("block", "logs") + "/inner", "x");
  // error_of gives "<success>" when there is no error, so this asks for a failure without fixing
  // its text.
  EXPECT_NE(error_of(block_transformers::load(unreadable.open(), BlockTransformerKind::Axe)), "<success>");
}

}  // namespace
}  // namespace loam
