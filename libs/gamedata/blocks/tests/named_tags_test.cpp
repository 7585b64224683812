/*
 * Exercises the resolvers that turn named block, fluid and game event tags into sets of ids. Each
 * test writes tag files into a data pack fixture, opens it, and passes the resources to a resolver
 * together with a registry of known ids, often kBlocks. The smaller tests pin members, error
 * chains and the order of checks. The last one compares the mining sets with a separate text
 * expansion over a larger registry.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/blocks/bubble_column_tags.h"
#include "gamedata/blocks/respawn_tags.h"
#include "gamedata/blocks/snow_tags.h"
#include "gamedata/blocks/vibration_tags.h"
#include "gamedata/tags/block_tags.h"
#include "gamedata/tags/mining_tags.h"
#include "gamedata/tags/single_tag.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using gamedata_test::tag_path;
using gamedata_test::text_of;
using gamedata_test::values_of;
using testing::DataPackFixture;
using testing::error_of;

// The ids carry their namespace because several resolvers refuse a registry that holds a bare
// "stone". Blocks left out of it, such as glass and scaffolding, serve as unknown blocks in the
// tests below.
const IdTextSet kBlocks = {"voxelmoor:dirt", "voxelmoor:ladder", "voxelmoor:stone", "voxelmoor:vine"};

TEST(SingleTagTest, EachResolverNamesItsTag) {
  using Resolver = Result<IdTextSet> (*)(const BlockTagFiles&, const IdTextSet&);
  // The resolvers share one signature, so they fit a table of function pointers. Each row gives
  // the tag path and the context expected in front of the error. A pass writes only that row's tag
  // file, so a resolver reading a different tag would fail.
  const std::tuple<Resolver, std::string_view, std::string_view> rows[] = {
      {fluid_tags::resolve_washed_away, "washed_away_by_fluids", "cannot resolve blocks washed away by fluids"},
      {fire_tags::resolve, "fire", "cannot resolve falling-block fire tag"},
      {snow_tags::resolve_snowy, "snow", "cannot resolve snowy block tag"},
      {single_tag::resolve_grows_crops, "grows_crops", "cannot resolve crop growth soil tag"},
      {single_tag::resolve_climbable, "climbable", "cannot resolve movement climbable tag"},
      {single_tag::resolve_supports_crops, "supports_crops", "cannot resolve crop support tag"},
      {single_tag::resolve_maintains_farmland, "maintains_farmland", "cannot resolve farmland maintenance tag"},
      {single_tag::resolve_suppresses_bounce, "suppresses_bounce", "cannot resolve bounce suppression tag"},
  };
  DataPackFixture empty;
  const GameResources none = empty.open();
  for (const auto& [resolve, path, context] : rows) {
    DataPackFixture data;
    data.file(tag_path("block", path), values_of({"ladder", "vine"}));
    EXPECT_EQ(text_of(resolve(data.open(), kBlocks)), "voxelmoor:ladder voxelmoor:vine") << path;
    // With an empty pack the shared error text is the same for each row, and only the context
    // tells which resolver failed.
    EXPECT_EQ(error_of(resolve(none, kBlocks)), std::string(context) + ": required block tag is missing or invalid");
  }
  DataPackFixture optional;
  // An entry marked as not required is dropped when the registry lacks its block, leaving just the
  // ladder. The same scaffolding entry in plain form is required, and below it fails the whole
  // tag.
  optional.file(tag_path("block", "climbable"), R"({"values":["ladder",{"id":"scaffolding","required":false}]})");
  EXPECT_EQ(text_of(single_tag::resolve_climbable(optional.open(), kBlocks)), "voxelmoor:ladder");
  DataPackFixture required;
  required.file(tag_path("block", "climbable"), values_of({"ladder", "scaffolding"}));
  EXPECT_EQ(error_of(single_tag::resolve_climbable(required.open(), kBlocks)),
            "cannot resolve movement climbable tag: required block voxelmoor:scaffolding is absent from the registry");
}

TEST(RespawnTagsTest, SharedLoadsAndTheCanonicalCheckFirst) {
  DataPackFixture data;
  // climbable and fire both refer to shared, so one referenced tag has to serve two of the four
  // results: vine must show up in each, beside the ladder in climbable and alone in fire.
  data.file(tag_path("block", "climbable"), values_of({"ladder", "#shared"}));
  // A tag file with no values is valid and gives an empty set; only a missing or invalid file is
  // an error.
  data.file(tag_path("block", "invalid_spawn_inside"), values_of({}));
  data.file(tag_path("block", "default_immune_to"), values_of({"stone"}));
  data.file(tag_path("block", "fire"), values_of({"#shared"}));
  data.file(tag_path("block", "shared"), values_of({"vine"}));
  const GameResources resources = data.open();
  auto tags = respawn_tags::resolve(resources, kBlocks);
  ASSERT_TRUE(tags) << tags.error().to_string();
  EXPECT_EQ(tags->block_ids, kBlocks);
  EXPECT_EQ(gamedata_test::joined(tags->climbable), "voxelmoor:ladder voxelmoor:vine");
  EXPECT_TRUE(tags->invalid_spawn_inside.empty());
  EXPECT_EQ(gamedata_test::joined(tags->default_immune_to), "voxelmoor:stone");
  EXPECT_EQ(gamedata_test::joined(tags->fire), "voxelmoor:vine");

  // The tag files in these resources are good, so the registry alone causes both errors. A bare
  // "stone" and an empty registry have separate messages.
  EXPECT_EQ(error_of(respawn_tags::resolve(resources, {"stone"})), "block registry identifiers must be canonical");
  EXPECT_EQ(error_of(respawn_tags::resolve(resources, {})), "block registry is empty");
  DataPackFixture broken;
  broken.file(tag_path("block", "climbable"), values_of({"ladder"}));
  // climbable resolves, and invalid_spawn_inside is the next tag in the resolver's list, so it is
  // the one named although three are missing. Reordering that list would change this text.
  EXPECT_EQ(error_of(respawn_tags::resolve(broken.open(), kBlocks)),
            "cannot resolve respawn block tag invalid_spawn_inside: required block tag is missing or invalid");
}

TEST(BlockTagSetTest, RegistryChecksAndMembership) {
  DataPackFixture data;
  data.file(tag_path("block", "fences"), values_of({"#wooden_fences", "stone"}));
  data.file(tag_path("block", "wooden_fences"), values_of({"dirt"}));
  // This reference has no file behind it. It does no harm to the lookups that leave shulker_boxes
  // out, and is there for the error chain below.
  data.file(tag_path("block", "shulker_boxes"), values_of({"#missing"}));
  data.file(tag_path("block", "prevents_nearby_leaf_decay"), values_of({"vine"}));
  data.file(tag_path("block", "blocks_motion_in_heightmap"), values_of({"stone", "vine"}));
  data.file(tag_path("block", "blocks_motion_in_heightmap_no_leaves"), values_of({"stone"}));
  const GameResources resources = data.open();

  auto heightmaps = block_tags::check_registry_and_heightmaps(resources, kBlocks);
  ASSERT_TRUE(heightmaps) << heightmaps.error().to_string();
  EXPECT_EQ(gamedata_test::joined(heightmaps->blocks_motion), "voxelmoor:stone voxelmoor:vine");
  EXPECT_EQ(gamedata_test::joined(heightmaps->blocks_motion_no_leaves), "voxelmoor:stone");
  EXPECT_EQ(error_of(block_tags::check_registry_and_heightmaps(resources, {"stone"})),
            "block registry identifiers must be canonical");
  // "stone" parses, but its canonical text is "voxelmoor:stone", so it is refused even though the
  // other id is good. This function words the error differently from
  // check_registry_and_heightmaps.
  EXPECT_EQ(error_of(block_tags::check_registry_ids(resources, {"voxelmoor:stone", "stone"}, {id("fences")})),
            "noncanonical block registry ID");
  EXPECT_EQ(error_of(block_tags::check_registry_ids(resources, {}, {id("fences")})), "block registry is empty");
  // A text that does not parse fails with the parser's error.
  EXPECT_NE(error_of(block_tags::check_registry_ids(resources, {"a:b:c"}, {})), "noncanonical block registry ID");

  // The two tags that resolve do not save the call. The error reads from the outside in: the
  // requested tag first, then the reference that failed, then the reason.
  EXPECT_EQ(error_of(block_tags::check_registry_ids(resources, kBlocks,
                                                    {id("fences"), id("wooden_fences"), id("shulker_boxes")})),
            "cannot resolve ore tag voxelmoor:shulker_boxes: cannot resolve block tag voxelmoor:missing: required "
            "block tag is missing or invalid");
  auto fences = block_tags::check_registry_ids(resources, kBlocks, {id("fences"), id("wooden_fences")});
  ASSERT_TRUE(fences) << fences.error().to_string();
  // contains returns a Result, hence the dereference. dirt is listed only in wooden_fences and
  // reaches fences through the reference; stone, listed in fences, does not travel the other way.
  EXPECT_EQ(*block_tags::contains(*fences, id("fences"), "voxelmoor:dirt"), true);
  EXPECT_EQ(*block_tags::contains(*fences, id("wooden_fences"), "voxelmoor:stone"), false);
  // Any tag of the set: stone is in `fences` only, dirt in both, vine in neither; the text is not parsed.
  EXPECT_TRUE(block_tags::in_any_tag(*fences, "voxelmoor:stone"));
  EXPECT_TRUE(block_tags::in_any_tag(*fences, "voxelmoor:dirt"));
  EXPECT_FALSE(block_tags::in_any_tag(*fences, "voxelmoor:vine"));
  EXPECT_FALSE(block_tags::in_any_tag(*fences, "stone"));

  auto leaves = block_tags::check_registry_ids(resources, kBlocks, {id("prevents_nearby_leaf_decay")});
  ASSERT_TRUE(leaves);
  // The id is compared as written, so "vine" without its namespace counts as absent although
  // "voxelmoor:vine" is in both the registry and the tag.
  EXPECT_EQ(error_of(block_tags::contains(*leaves, id("prevents_nearby_leaf_decay"), "vine")),
            "block vine is absent from registry");
  EXPECT_EQ(error_of(block_tags::contains(*leaves, id("fences"), "voxelmoor:stone")), "ore tag not loaded");
  // fences was not loaded here either, yet the error is about the block: the registry check comes
  // before the tag check.
  EXPECT_EQ(error_of(block_tags::contains(*leaves, id("fences"), "voxelmoor:glass")),
            "block voxelmoor:glass is absent from registry");
}

TEST(NamedSetsTest, BubbleColumnsSnowAndVibrations) {
  DataPackFixture data;
  // stone is only in drag-down, vine only in push-up and dirt in both, so the source check is
  // tried from either side and with both at once. ladder is in neither.
  data.file(tag_path("block", "enables_bubble_column_drag_down"), values_of({"stone", "dirt"}));
  data.file(tag_path("block", "enables_bubble_column_push_up"), values_of({"dirt", "vine"}));
  // Only the flowing fluid is listed. can_occupy_water asks for "voxelmoor:water", a separate id,
  // and must therefore be false below.
  data.file(tag_path("fluid", "bubble_column_can_occupy"), values_of({"flowing_water"}));
  data.file(tag_path("block", "cannot_support_snow_layer"), values_of({"ladder"}));
  data.file(tag_path("block", "support_override_snow_layer"), values_of({"vine"}));
  data.file(tag_path("block", "occludes_vibration_signals"), values_of({"stone"}));
  data.file(tag_path("block", "dampens_vibrations"), values_of({}));
  // The resonators are defined through another tag of the same group, so stone arrives there by
  // reference.
  data.file(tag_path("block", "vibration_resonators"), values_of({"#occludes_vibration_signals"}));
  data.file(tag_path("game_event", "vibrations"), values_of({"step", "#shared"}));
  data.file(tag_path("game_event", "ignore_vibrations_sneaking"), values_of({"#shared"}));
  data.file(tag_path("game_event", "shared"), values_of({"hit_ground"}));
  const GameResources resources = data.open();

  auto bubbles = BubbleColumnTags::resolve(resources, kBlocks);
  ASSERT_TRUE(bubbles) << bubbles.error().to_string();
  EXPECT_TRUE(bubbles->drags_down("voxelmoor:stone") && !bubbles->pushes_up("voxelmoor:stone"));
  for (std::string_view block : {"voxelmoor:stone", "voxelmoor:dirt", "voxelmoor:vine"}) {
    EXPECT_TRUE(bubbles->is_column_source(block)) << block;
  }
  EXPECT_FALSE(bubbles->is_column_source("voxelmoor:ladder"));
  EXPECT_TRUE(bubbles->can_occupy_fluid("voxelmoor:flowing_water"));
  EXPECT_FALSE(bubbles->can_occupy_water());

  auto snow = snow_tags::resolve(resources, kBlocks);
  ASSERT_TRUE(snow);
  EXPECT_EQ(snow_support::classify(*snow, "voxelmoor:ladder"), 0);
  EXPECT_EQ(snow_support::classify(*snow, "voxelmoor:vine"), 1);
  EXPECT_EQ(snow_support::classify(*snow, "voxelmoor:stone"), 2);

  auto vibrations = vibration_tags::resolve(resources, kBlocks);
  ASSERT_TRUE(vibrations) << vibrations.error().to_string();
  EXPECT_EQ(vibrations->all_blocks, kBlocks);
  EXPECT_EQ(gamedata_test::joined(vibrations->resonators), "voxelmoor:stone");
  EXPECT_EQ(error_of(vibration_tags::resolve(resources, {})), "block registry is empty");
  // Game events are checked against a registry of their own, so the two event ids are passed here
  // and not kBlocks.
  auto events = vibration_tags::resolve_game_events(resources, {"voxelmoor:hit_ground", "voxelmoor:step"});
  ASSERT_TRUE(events) << events.error().to_string();
  // hit_ground comes from the shared tag in both sets, while step is listed directly and only in
  // vibrations.
  EXPECT_EQ(gamedata_test::joined(events->vibrations), "voxelmoor:hit_ground voxelmoor:step");
  EXPECT_EQ(gamedata_test::joined(events->ignore_vibrations_sneaking), "voxelmoor:hit_ground");

  // An empty registry does not stop the snow resolver; a required block it lacks does.
  EXPECT_EQ(error_of(snow_tags::resolve(resources, {})),
            "cannot resolve snow exclusion tag: required block voxelmoor:ladder is absent from the registry");
  DataPackFixture cyclic;
  cyclic.file(tag_path("block", "enables_bubble_column_drag_down"), values_of({}));
  // push_up refers to back, and back refers to push_up again. Expansion enters push_up, then back,
  // and meets push_up while it is still in progress; the error gains one "cannot resolve" layer
  // for each step. drag_down is empty but valid, so the outer context names the push-up tag.
  cyclic.file(tag_path("block", "enables_bubble_column_push_up"), values_of({"#back"}));
  cyclic.file(tag_path("block", "back"), values_of({"#enables_bubble_column_push_up"}));
  EXPECT_EQ(error_of(BubbleColumnTags::resolve(cyclic.open(), kBlocks)),
            "cannot resolve bubble-column push-up tag: cannot resolve block tag voxelmoor:back: cannot resolve block "
            "tag voxelmoor:enables_bubble_column_push_up: cyclic block tag reference");
  DataPackFixture no_fluid;
  // Both block tags exist and are empty, which lets the resolver get as far as the fluid tag and
  // fail there.
  no_fluid.file(tag_path("block", "enables_bubble_column_drag_down"), values_of({}));
  no_fluid.file(tag_path("block", "enables_bubble_column_push_up"), values_of({}));
  EXPECT_EQ(error_of(BubbleColumnTags::resolve(no_fluid.open(), kBlocks)),
            "required voxelmoor:bubble_column_can_occupy fluid tag is missing");
}

TEST(MiningTagsTest, MasksAndListedTags) {
  DataPackFixture data;
  // Each row needs a file, since a missing one fails the resolution, as the end of this test
  // shows. The later calls give two of the rows their members.
  for (std::string_view row : mining_tags::kRows) data.file(tag_path("block", row), values_of({}));
  data.file(tag_path("block", "mineable/axe"), values_of({"ladder", "#logs"}));
  data.file(tag_path("block", "incorrect_for_wooden_tool"), values_of({"ladder", "stone"}));
  data.file(tag_path("block", "logs"), values_of({"vine"}));
  data.file(tag_path("block", "broken_listed"), values_of({"glass"}));
  const GameResources resources = data.open();
  auto mining = mining_tags::resolve(resources, kBlocks);
  ASSERT_TRUE(mining) << mining.error().to_string();
  // mineable/axe stands for 0x0002 and incorrect_for_wooden_tool for 0x0010. ladder is in both, so
  // its mask is 0x0012; stone has only the second. vine gets 0x0002 through logs, and dirt has an
  // entry with mask 0 although no tag holds it.
  EXPECT_EQ(mining->block_flags.at("voxelmoor:ladder"), 0x0012);
  EXPECT_EQ(mining->block_flags.at("voxelmoor:stone"), 0x0010);
  EXPECT_EQ(mining->block_flags.at("voxelmoor:vine"), 0x0002);
  EXPECT_EQ(mining->block_flags.at("voxelmoor:dirt"), 0);
  EXPECT_TRUE(mining->block_tags.contains("voxelmoor:logs"));
  // A tag without members still has an entry. broken_listed has none because glass is not in the
  // registry, and that failure does not stop the resolution.
  EXPECT_TRUE(mining->block_tags.contains("voxelmoor:mineable/hoe"));
  EXPECT_FALSE(mining->block_tags.contains("voxelmoor:broken_listed"));
  EXPECT_EQ(error_of(mining_tags::resolve(resources, {})), "block registry is empty");

  DataPackFixture missing;
  // Unlike a listed tag that fails, a missing row fails the whole call.
  EXPECT_EQ(error_of(mining_tags::resolve(missing.open(), kBlocks)),
            "cannot resolve mining block tag voxelmoor:mineable/pickaxe: required block tag is missing or invalid");
}

// The resolution keeps its sets as bits; they must hold what the text expansion over one shared memo
// gives, tag for tag, with the tags that fail left out alike.
TEST(MiningTagsTest, BitSetsHoldTheTextExpansion) {
  // 130 blocks fill two 64-bit words and leave two bits, 128 and 129, for a third, so mistakes at
  // word borders or in a partly used last word can show. Padding to three digits makes text order
  // agree with number order.
  IdTextSet blocks;
  for (int b = 0; b < 130; ++b) blocks.insert(fmt::format("voxelmoor:b{:03}", b));
  auto block = [](int b) { return fmt::format("b{:03}", b); };
  DataPackFixture data;
  for (std::string_view row : mining_tags::kRows) data.file(tag_path("block", row), values_of({}));
  // Members at both ends of each 64-bit word, nested, shared and optional references.
  data.file(tag_path("block", "mineable/pickaxe"), values_of({block(0), block(63), "#edges", "#shared"}));
  data.file(tag_path("block", "mineable/axe"), values_of({"#shared", block(129)}));
  data.file(tag_path("block", "edges"), values_of({block(64), block(127), block(128)}));
  data.file(tag_path("block", "shared"), values_of({block(5), block(64)}));
  // Both optional entries point at something absent, a tag and a block. They are dropped and b001
  // remains, so this tag resolves.
  data.file(tag_path("block", "optional_refs"),
            R"({"values":[{"id":"#absent","required":false},{"id":"voxelmoor:glass","required":false},"b001"]})");
  // glass is required but unknown, so this tag fails, and needs_broken fails through it. The two
  // loop tags fail by referring to each other, even though loop_a also lists a good block.
  data.file(tag_path("block", "unknown_block"), values_of({"glass", block(2)}));
  data.file(tag_path("block", "loop_a"), values_of({"#loop_b", block(3)}));
  data.file(tag_path("block", "loop_b"), values_of({"#loop_a"}));
  data.file(tag_path("block", "needs_broken"), values_of({"#unknown_block"}));
  data.file(tag_path("block", "empty"), values_of({}));
  const GameResources resources = data.open();
  auto mining = mining_tags::resolve(resources, blocks);
  ASSERT_TRUE(mining) << mining.error().to_string();

  std::vector<ResourceId> roots;
  for (std::string_view row : mining_tags::kRows) roots.push_back(id(row));
  const auto listed = resources.list_data("tags/block");
  ASSERT_TRUE(listed);
  // The roots are the fixed rows followed by the tags found in the pack. A tag may occur twice,
  // but the results are keyed by tag and hold it once.
  roots.insert(roots.end(), listed->begin(), listed->end());
  LoadedTags loaded;
  TagIdSet unresolvable;
  // Loading for the roots is finished before expansion starts, because expand_block_tag gets no
  // resources and works from what loaded holds.
  for (const ResourceId& tag : roots) ASSERT_TRUE(tags::load_block_tag(resources, tag, loaded, unresolvable, 0));
  TagCache texts;
  // Failures are ignored on purpose: a tag that cannot be expanded is simply missing from texts,
  // which is what the bit sets are compared with. in_progress starts empty for each root, so one
  // root's walk cannot look like a cycle to the next.
  for (const ResourceId& tag : roots) {
    TagIdSet in_progress;
    (void)tags::expand_block_tag(tag, loaded, blocks, texts, in_progress);
  }
  // Equal counts, together with finding each text tag in the mining result, rule out extra tags on
  // either side.
  ASSERT_EQ(mining->block_tags.size(), texts.size());
  for (const auto& [tag, ids] : texts) {
    const auto bits = mining->block_tags.find(tag.to_string());
    ASSERT_NE(bits, mining->block_tags.end()) << tag.to_string();
    // Members, size, emptiness and single lookups are compared separately, since a bit set could
    // get one right and another wrong, for example by listing its members correctly but
    // miscounting them.
    EXPECT_EQ(gamedata_test::joined(bits->second), gamedata_test::joined(ids)) << tag.to_string();
    EXPECT_EQ(bits->second.size(), ids.size()) << tag.to_string();
    EXPECT_EQ(bits->second.empty(), ids.empty()) << tag.to_string();
    for (const std::string& name : blocks) EXPECT_EQ(bits->second.contains(name), ids.contains(name)) << name;
    EXPECT_FALSE(bits->second.contains("voxelmoor:glass"));
  }
  for (std::string_view gone : {"voxelmoor:unknown_block", "voxelmoor:loop_a", "voxelmoor:needs_broken"}) {
    EXPECT_FALSE(mining->block_tags.contains(gone)) << gone;
  }
  // b000 and b063 are listed directly, edges adds b064, b127 and b128, and shared adds b005 and
  // b064 again. The block that arrives twice appears once.
  EXPECT_EQ(gamedata_test::joined(mining->block_tags.at("voxelmoor:mineable/pickaxe")),
            "voxelmoor:b000 voxelmoor:b005 voxelmoor:b063 voxelmoor:b064 voxelmoor:b127 voxelmoor:b128");
  // b064 is in mineable/pickaxe, 0x0001, and through shared in mineable/axe, 0x0002, which gives
  // 0x0003. b129 is only in the axe row. b001 is only in optional_refs, which sets no flag.
  EXPECT_EQ(mining->block_flags.at("voxelmoor:b064"), 0x0003);
  EXPECT_EQ(mining->block_flags.at("voxelmoor:b129"), 0x0002);
  EXPECT_EQ(mining->block_flags.at("voxelmoor:b001"), 0);
}

}  // namespace
}  // namespace loam
