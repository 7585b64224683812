/*
 * Checks how find_transformation chooses among a transformer's definitions and how
 * predicate_matches reads a block beside the clicked one. The builders at the top make providers,
 * predicates and entries, so a test spells out only what matters to it. Searches that stay on the
 * clicked block run against kNowhere, while the offset test sets up a fixture world and a view of
 * it.
 */
#include "session/items/block_transformations.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

StateProvider simple(BlockState state) { return StateProvider{StateProvider::Kind::Simple, std::move(state), {}}; }

// With the default offset of zero the predicate looks at the clicked block itself, so it can be
// answered without a world.
BlockPredicate matching(std::vector<std::string> blocks, std::array<std::int32_t, 3> offset = {}) {
  BlockPredicate p;
  p.kind = BlockPredicate::Kind::MatchingBlocks;
  p.blocks = std::move(blocks);
  p.offset = offset;
  return p;
}

BlockPredicate all_of(std::vector<BlockPredicate> inner) {
  BlockPredicate p;
  p.kind = BlockPredicate::Kind::AllOf;
  p.predicates = std::move(inner);
  return p;
}

// An entry with a single rule. Without a fallback, a condition that fails makes the entry yield
// nothing, and the search moves on to the next definition.
TransformEntry ruled(BlockPredicate condition, StateProvider then, std::optional<StateProvider> fallback = {}) {
  TransformEntry entry;
  entry.provider = RuleBasedProvider{{TransformRule{std::move(condition), std::move(then)}}, std::move(fallback)};
  return entry;
}

// Gives the failing assertions a readable message, and the error cases a string to compare with.
std::string block_transformations_error_of(const Result<std::optional<TransformationResult>>& r) {
  return r ? std::string("no error") : r.error().to_string();
}

// The view has no world behind it, so a predicate with an offset ends in the "position is
// unavailable" error that one case below expects.
const block_transformers::SavedWorldContext kNowhere{SavedBlockView{}, {0, 64, 0}};

TEST(BlockTransformations, ChoosesTheFirstTransformerThatApplies) {
  const BlockState log = block("voxelmoor:oak_log", {{"axis", "x"}});
  BlockTransformer transformer;
  TransformEntry up_only = ruled(matching({"voxelmoor:oak_log"}), simple(block("voxelmoor:dirt")));
  // Clicked from the north this entry comes first and wins with dirt; clicked from above it is
  // skipped, which lets the third entry be reached.
  up_only.disallowed_faces = {"up"};
  TransformEntry unmatched = ruled(matching({"voxelmoor:birch_log"}), simple(block("voxelmoor:sand")));
  unmatched.unsupported_side_effect = true;  // passed over, so never reported
  // The name has no namespace here, while the state expected below has it in full.
  TransformEntry stripping = ruled(matching({"voxelmoor:oak_log"}), simple(block("stripped_oak_log")));
  stripping.loot = ResourceId{"voxelmoor", "strip"};
  stripping.drop_at_clicked_face = true;
  stripping.item_damage_per_use = 3;
  stripping.update_from_neighbors = false;
  transformer.definitions = {up_only, unmatched, stripping};

  const auto north = block_transformers::find_transformation(transformer, log, "north", kNowhere);
  ASSERT_TRUE(north && *north) << block_transformations_error_of(north);
  EXPECT_EQ((*north)->state, block("voxelmoor:dirt"));
  // The disallowed face passes the first over although its rule matches.
  const auto up = block_transformers::find_transformation(transformer, log, "up", kNowhere);
  ASSERT_TRUE(up && *up) << block_transformations_error_of(up);
  EXPECT_EQ(**up, (TransformationResult{block("voxelmoor:stripped_oak_log"), ResourceId{"voxelmoor", "strip"},
                                        DropStrategy::AtClickedFace, 3, false}));
  const auto stone = block_transformers::find_transformation(transformer, block("voxelmoor:stone"), "up", kNowhere);
  // Finding no transformer is a success without a value: the outer Result holds, the inner
  // optional is empty.
  ASSERT_TRUE(stone);
  EXPECT_FALSE(*stone);
}

// The provider's own axis y gives way to the clicked z. The clicked waterlogged is not carried
// over, because the provider's state has no such property.
TEST(BlockTransformations, CopiedPropertiesTakeTheClickedValues) {
  StateProvider copy{StateProvider::Kind::CopyProperties, block("voxelmoor:stripped_oak_log", {{"axis", "y"}}), {}};
  BlockTransformer transformer;
  transformer.definitions = {ruled(all_of({}), copy)};  // an empty all_of matches everything
  const BlockState clicked = block("voxelmoor:oak_log", {{"axis", "z"}, {"waterlogged", "true"}});
  const auto result = block_transformers::find_transformation(transformer, clicked, "east", kNowhere);
  ASSERT_TRUE(result && *result) << block_transformations_error_of(result);
  EXPECT_EQ((*result)->state, block("voxelmoor:stripped_oak_log", {{"axis", "z"}}));
}

TEST(BlockTransformations, ErrorsEndTheSearch) {
  const BlockState log = block("voxelmoor:oak_log");
  // Left as constructed, its kind is one that the search reports as unsupported.
  BlockPredicate unsupported;
  BlockPredicate tag;
  tag.kind = BlockPredicate::Kind::MatchingBlockTag;
  tag.tag = ResourceId{"voxelmoor", "logs"};
  TransformEntry flagged = ruled(all_of({}), simple(block("voxelmoor:dirt")));
  // The condition matches here, so the flag is reported; in the first test the same flag sits on
  // an entry that does not match and stays silent.
  flagged.unsupported_side_effect = true;
  struct Case {
    TransformEntry entry;
    std::string message;
  };
  // Each entry is the sole definition of its transformer and fails at its own point: the side
  // effect flag, the provider, the predicate kind, the tag, the offset lookup and the state's
  // name. Where the condition is the empty all_of, it matches, so the search gets as far as the
  // provider.
  const Case cases[] = {
      {flagged, "unsupported block transformation side effect"},
      {ruled(all_of({}), StateProvider{}), "unsupported block state provider"},
      {ruled(unsupported, simple(block("voxelmoor:dirt"))), "unsupported block transformation predicate"},
      {ruled(tag, simple(block("voxelmoor:dirt"))), "unresolved block predicate tag"},
      {ruled(matching({"voxelmoor:air"}, {0, 1, 0}), simple(block("voxelmoor:dirt"))),
       "block predicate position is unavailable"},
      {ruled(all_of({}), simple(block("Bad Name"))), "no error"},
  };
  for (const Case& c : cases) {
    BlockTransformer transformer;
    transformer.definitions = {c.entry};
    const auto result = block_transformers::find_transformation(transformer, log, "up", kNowhere);
    // "no error" is only a mark in the table: the search must still fail, but the wording of that
    // message is not pinned.
    if (c.message == "no error") {
      EXPECT_FALSE(result);  // the parser's own message
    } else {
      EXPECT_EQ(block_transformations_error_of(result), c.message);
    }
  }
}

TEST(BlockTransformations, OffsetsAreCheckedAndLookedUpPerWorld) {
  testing::WorldFixture fixture{testing::WorldSpec{{0, 0}, {0, 0}, 0, 32}};
  // The water lies at height 11, so the offset of 1 finds it from {2, 10, 2}. From {3, 10, 2} the
  // lookup works but meets another block, which is false and not an error.
  fixture.set({2, 11, 2}, "voxelmoor:water");
  const SavedBlockView view{&fixture.world(), {0, 0, 0}, 0, 32, fixture.id("voxelmoor:air"), {}, {}};
  const BlockPredicate water_above = matching({"voxelmoor:water"}, {0, 1, 0});
  const BlockState dirt = block("voxelmoor:dirt");
  EXPECT_EQ(block_transformers::predicate_matches(water_above, dirt, nullptr,
                                                  block_transformers::SavedWorldContext{view, {2, 10, 2}}),
            Result<bool>(true));
  EXPECT_EQ(block_transformers::predicate_matches(water_above, dirt, nullptr,
                                                  block_transformers::SavedWorldContext{view, {3, 10, 2}}),
            Result<bool>(false));
  // The top of the 32-bit range and the top of the build height have no block above.
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  // The third position has a valid height but x 17 lies outside the area the fixture holds. All
  // three must be errors: a plain false would mean that a block was looked up and did not match.
  for (const IVec3 clicked : {IVec3{2, top, 2}, IVec3{2, 31, 2}, IVec3{17, 10, 2}}) {
    const Result<bool> r = block_transformers::predicate_matches(water_above, dirt, nullptr,
                                                                 block_transformers::SavedWorldContext{view, clicked});
    ASSERT_FALSE(r) << clicked.y;
    EXPECT_EQ(r.error().to_string(), "block predicate position is unavailable");
  }
  // The demo world has a block everywhere: air above an empty world.
  const BlockWorld demo;
  const Result<bool> air = block_transformers::predicate_matches(
      matching({"voxelmoor:air"}, {0, 1, 0}), dirt, nullptr, block_transformers::DemoWorldContext{&demo, {0, 5, 0}});
  EXPECT_EQ(air, Result<bool>(true));
}

}  // namespace
}  // namespace loam
