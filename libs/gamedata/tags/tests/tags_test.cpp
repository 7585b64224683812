/*
 * Checks tag parsing, layer merging and the expanders by their ids and error texts. Many cases
 * write small data packs, open them as GameResources and compare the joined result, while others
 * fill the maps or caches by hand to reach a bound directly. Limits are tried from both sides,
 * such as 127 levels below the root against 128, and 4096 tags against 4097. Where calls share a
 * cache, the later ones see what the earlier ones left in it.
 */
#include "gamedata/tags/tags.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using gamedata_test::text_of;
using testing::DataPackFixture;
using testing::error_of;
using testing::PackForm;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string block_tag(std::string_view path) { return fmt::format("data/voxelmoor/tags/block/{}.json", path); }

// A tag file whose values are the given JSON texts.
std::string values(std::initializer_list<std::string_view> entries) {
  std::string joined;
  for (std::string_view entry : entries) joined += (joined.empty() ? "" : ",") + std::string(entry);
  // Doubled braces are literal ones in fmt. An empty list gives a valid file without values.
  return fmt::format(R"({{"values":[{}]}})", joined);
}

// The only blocks known to block_tag_of; glass is absent, which the tests of unknown blocks rely
// on.
const IdTextSet kTagsBlocks = {"voxelmoor:dirt", "voxelmoor:sand", "voxelmoor:stone"};

// Loads and expands one block tag with fresh collections, as the single-tag resolvers do.
Result<IdTextSet> block_tag_of(const GameResources& resources, std::string_view tag) {
  LoadedTags loaded;
  TagIdSet unresolvable;
  // The resources convert to a temporary BlockTagFiles that does not outlive the call. That is
  // enough, because `loaded` holds copies of the entries. An absent tag is no error here and shows
  // only in the expansion.
  LOAM_TRY(tags::load_block_tag(resources, id(tag), loaded, unresolvable, 0));
  TagCache cache;
  TagIdSet in_progress;
  return tags::expand_block_tag(id(tag), loaded, kTagsBlocks, cache, in_progress);
}

TEST(TagFileTest, EntriesAndTheirErrors) {
  auto file = tags::parse_tag_file(
      bytes_of(R"({"values":["stone","#logs",{"id":"#v:x","required":false},{"id":"a:b"}],"other":1})"));
  ASSERT_TRUE(file) << file.error().to_string();
  EXPECT_FALSE(file->replace);
  ASSERT_EQ(file->entries.size(), 4u);
  EXPECT_EQ(file->entries[0], (TagEntry{false, "voxelmoor:stone", {}, true}));
  EXPECT_EQ(file->entries[1], (TagEntry{true, "", id("logs"), true}));
  EXPECT_EQ(file->entries[2], (TagEntry{true, "", id("v:x"), false}));
  EXPECT_EQ(file->entries[3], (TagEntry{false, "a:b", {}, true}));

  // The exact messages belong to parse_tag_file and parse_entry. A document that is an array has
  // no members, so it fails like one without "values".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"replace":1,"values":[]})", "replace must be a boolean"},
      {R"({"replace":true})", "values must be an array"},
      {R"([1,2])", "values must be an array"},
      {R"({"values":{}})", "values must be an array"},
      {R"({"values":[5]})", "tag entry must have an id"},
      {R"({"values":[[]]})", "tag entry must have an id"},
      {R"({"values":[{"required":true}]})", "tag entry must have an id"},
      {R"({"values":[{"id":"a","required":"yes"}]})", "required must be a boolean"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(error_of(tags::parse_tag_file(bytes_of(text))), message) << text;
  }
  // These messages come from the id and JSON parsers, so only the failure itself is checked.
  EXPECT_FALSE(tags::parse_tag_file(bytes_of(R"({"values":["Bad Id"]})")));
  EXPECT_FALSE(tags::parse_tag_file(bytes_of(R"({"values":[)")));
}

TEST(TagFileTest, AddAllMergesOverlappingSetsOfAnySize) {
  // Small into large takes single insertions, comparable sizes one ordered merge; both keep every id once.
  IdTextSet large;
  // 50 even numbers, zero-padded so that byte order follows the numbers.
  for (int i = 0; i < 100; i += 2) large.insert(fmt::format("v:{:03}", i));
  IdTextSet into = large;
  // 2 * 8 is below 50, so the ids are inserted singly. v:002 is already there and only v:001 is
  // new, hence 51.
  tags::add_all(into, {"v:001", "v:002"});
  EXPECT_EQ(into.size(), 51u);
  IdTextSet other;
  // 34 multiples of 3, of which 17 are even and overlap: 34 * 8 exceeds 50 and selects the ordered
  // merge.
  for (int i = 0; i < 100; i += 3) other.insert(fmt::format("v:{:03}", i));
  IdTextSet merged = large;
  tags::add_all(merged, other);
  IdTextSet expected = large;
  expected.insert(other.begin(), other.end());
  EXPECT_EQ(merged, expected);
  // Merging a set into itself must leave it whole.
  tags::add_all(merged, merged);
  EXPECT_EQ(merged, expected);
  IdTextSet empty;
  tags::add_all(empty, other);
  EXPECT_EQ(empty, other);
}

TEST(TagLayersTest, ReplaceDropsTheLayersBelow) {
  DataPackFixture data;
  data.blocks({"stone", "dirt", "sand"});
  data.file(block_tag("kept"), values({R"("stone")"})).file(block_tag("emptied"), values({R"("stone")"}));
  data.file(block_tag("empty"), values({}));
  data.pack("middle", PackForm::Zip).file(block_tag("kept"), values({R"("dirt")"}));
  data.file(block_tag("emptied"), R"({"replace":true,"values":["dirt"]})");
  data.pack("top").file(block_tag("kept"), R"({"replace":false,"values":[]})");
  data.file(block_tag("emptied"), R"({"replace":true,"values":[]})");
  const GameResources resources = data.open();

  // An empty list without replace at the top takes nothing away from the layers below.
  EXPECT_EQ(text_of(block_tag_of(resources, "kept")), "voxelmoor:dirt voxelmoor:stone");
  // A replacing layer without values leaves a tag that exists and is empty, just like a file with
  // an empty list. Only a tag found in no layer is an error.
  EXPECT_EQ(text_of(block_tag_of(resources, "emptied")), "");
  EXPECT_EQ(text_of(block_tag_of(resources, "empty")), "");
  EXPECT_EQ(text_of(block_tag_of(resources, "absent")), "required block tag is missing or invalid");
}

TEST(BlockTagTest, RequiredAndOptionalEntries) {
  DataPackFixture data;
  // Everything here must pass: an unknown block and a reference without a file, both optional, and
  // a child named twice, whose second use is answered from the cache.
  data.file(block_tag("root"), values({R"("stone")", R"({"id":"glass","required":false})", R"("#child")", R"("#child")",
                                       R"({"id":"#nowhere","required":false})"}));
  data.file(block_tag("child"), values({R"("dirt")", R"("stone")"}));
  // The same gaps as in root, now required, each in a tag of its own so that its message stands
  // alone.
  data.file(block_tag("needs_glass"), values({R"("glass")"}));
  data.file(block_tag("needs_nowhere"), values({R"("#nowhere")"}));
  data.file(block_tag("broken_child"), values({R"({"id":"#broken","required":false})"}));
  data.file(block_tag("broken"), "{");
  const GameResources resources = data.open();

  EXPECT_EQ(text_of(block_tag_of(resources, "root")), "voxelmoor:dirt voxelmoor:stone");
  EXPECT_EQ(text_of(block_tag_of(resources, "needs_glass")),
            "required block voxelmoor:glass is absent from the registry");
  EXPECT_EQ(text_of(block_tag_of(resources, "needs_nowhere")),
            "cannot resolve block tag voxelmoor:nowhere: required block tag is missing or invalid");
  // A broken file is given up on by the loader, so an optional reference to it is skipped.
  EXPECT_EQ(text_of(block_tag_of(resources, "broken_child")), "");
}

TEST(BlockTagTest, CyclesFailBlockTagsButNotOptionalRegistryReferences) {
  // A holds a required reference to B, B an optional one back to A.
  DataPackFixture data;
  data.file(block_tag("a"), values({R"("#b")", R"("stone")"}));
  data.file(block_tag("b"), values({R"({"id":"#a","required":false})", R"("dirt")"}));
  const GameResources resources = data.open();
  // Opening a, then b, then a again closes the cycle. The optional mark on b's entry does not
  // help, because a is loaded and a slot is free.
  EXPECT_EQ(text_of(block_tag_of(resources, "a")),
            "cannot resolve block tag voxelmoor:b: cannot resolve block tag voxelmoor:a: cyclic block tag reference");
  // Read as a registry tag, b drops its failed optional reference and gives dirt, to which a adds
  // stone.
  EXPECT_EQ(text_of(tags::expand_registry_tag(resources, "block", id("a"))), "voxelmoor:dirt voxelmoor:stone");
}

// A chain root -> t1 -> ... -> t{length}, the last tag holding stone.
DataPackFixture tags_chain(int length, std::string_view folder = "block", bool optional_last = false) {
  // A length of 2 gives t0 -> t1 -> t2, so length + 1 files.
  DataPackFixture data;
  data.blocks({"stone"});
  for (int i = 0; i < length; ++i) {
    // Only the link to the last tag can be optional, which lets a test lose the end without
    // failing the chain.
    const std::string next = i + 1 == length && optional_last
                                 ? fmt::format(R"({{"id":"#t{}","required":false}})", i + 1)
                                 : fmt::format(R"("#t{}")", i + 1);
    data.file(fmt::format("data/voxelmoor/tags/{}/t{}.json", folder, i), values({next}));
  }
  data.file(fmt::format("data/voxelmoor/tags/{}/t{}.json", folder, length), values({R"("stone")"}));
  return data;
}

TEST(BlockTagTest, NestingStopsBelow127Levels) {
  // t0 is the root: t127 is 127 levels below it and resolves, t128 is marked unresolvable.
  auto deep = tags_chain(127);
  const GameResources ok = deep.open();
  EXPECT_EQ(text_of(block_tag_of(ok, "t0")), "voxelmoor:stone");
  auto deeper = tags_chain(128);
  const GameResources too_deep = deeper.open();
  const std::string message = text_of(block_tag_of(too_deep, "t0"));
  // Each reference on the way puts its own text in front, so only the end is compared.
  EXPECT_TRUE(message.ends_with("cannot resolve block tag voxelmoor:t128: required block tag is missing or invalid"))
      << message;
  auto optional = tags_chain(128, "block", true);
  const GameResources optional_deep = optional.open();
  // The optional link to t128 is skipped. Stone was only there, so the result is an empty set.
  EXPECT_EQ(text_of(block_tag_of(optional_deep, "t0")), "");
}

TEST(BlockTagTest, TheFirstEncounterDecidesAndTheExpansionIsBounded) {
  // The root first reaches t127 through the chain, at depth 128, and then directly at depth 1: the
  // first encounter holds, so the direct required reference finds it unresolvable.
  DataPackFixture data = tags_chain(127, "block", true);
  // The order matters: #t0 is followed to its end before #t127 is looked at. The link inside the
  // chain is optional, so only the direct reference can fail.
  data.file(block_tag("root"), values({R"("#t0")", R"("#t127")"}));
  data.file(block_tag("direct"), values({R"("#t127")"}));
  const GameResources resources = data.open();
  EXPECT_EQ(text_of(block_tag_of(resources, "root")),
            "cannot resolve block tag voxelmoor:t127: required block tag is missing or invalid");
  EXPECT_EQ(text_of(block_tag_of(resources, "direct")), "voxelmoor:stone");

  // Cross references let the loader find every tag at depth 1 while the expansion nests 200 deep:
  // a tag is not started while 128 are open, and counts as unresolvable.
  DataPackFixture wide;
  wide.blocks({"stone"});
  std::string all;
  for (int i = 0; i < 200; ++i) all += fmt::format(R"({}"#c{}")", i ? "," : "", i);
  wide.file(block_tag("hub"), fmt::format(R"({{"values":[{}]}})", all));
  for (int i = 0; i < 200; ++i) {
    wide.file(block_tag(fmt::format("c{}", i)),
              i + 1 < 200 ? values({fmt::format(R"("#c{}")", i + 1)}) : values({R"("stone")"}));
  }
  const GameResources cross = wide.open();
  // The hub and c0 to c126 are the 128 open tags, so c127 is the first that cannot start.
  const std::string message = text_of(block_tag_of(cross, "hub"));
  EXPECT_TRUE(message.ends_with("cannot resolve block tag voxelmoor:c127: required block tag is missing or invalid"))
      << message;
}

TEST(RegistryTagTest, DepthAndCountLimits) {
  auto deep = tags_chain(127, "enchantment");
  EXPECT_EQ(text_of(tags::expand_registry_tag(deep.open(), "enchantment", id("t0"))), "voxelmoor:stone");
  auto deeper = tags_chain(128, "enchantment");
  // The loading loop refuses the depth before any expansion begins, so no text of a reference
  // stands in front of the message.
  EXPECT_EQ(text_of(tags::expand_registry_tag(deeper.open(), "enchantment", id("t0"))),
            "registry tag nesting is too deep");

  // The root and 4095 tags it lists are 4096 distinct tags; one more fails.
  for (int listed : {4095, 4096}) {
    DataPackFixture data;
    std::string all;
    for (int i = 0; i < listed; ++i) all += fmt::format(R"({}"#m{}")", i ? "," : "", i);
    data.file("data/voxelmoor/tags/item/root.json", fmt::format(R"({{"values":[{}]}})", all));
    // All listed tags hold the same element, so success shows as one id whatever their number.
    for (int i = 0; i < listed; ++i) data.file(fmt::format("data/voxelmoor/tags/item/m{}.json", i), values({R"("x")"}));
    auto result = tags::expand_registry_tag(data.open(), "item", id("root"));
    // The root counts too: 4095 listed tags make 4096, which is allowed, and 4096 make 4097.
    EXPECT_EQ(text_of(result), listed == 4095 ? "voxelmoor:x" : "too many nested registry tags") << listed;
  }
}

TEST(RegistryTagTest, ExpandTagBoundsMapsMergedByItsCaller) {
  // A map that no walk bounded: a chain of 300 tags fails at the 129th open tag, and a root reaching
  // more than 4096 distinct tags (here the root and 4096 others) fails even through optional references.
  LoadedTags loaded;
  for (int i = 0; i < 300; ++i)
    loaded[id(fmt::format("c{}", i))] = {TagEntry{true, "", id(fmt::format("c{}", i + 1)), true}};
  loaded[id("c300")] = {TagEntry{false, "voxelmoor:x", {}, true}};
  TagCache cache;
  TagIdSet in_progress;
  const std::string message = text_of(tags::expand_tag(id("c0"), loaded, cache, in_progress));
  EXPECT_TRUE(message.ends_with("registry tag nesting is too deep")) << message;
  // Each level removed its tag as the failure passed up, so the set can be used again below.
  EXPECT_TRUE(in_progress.empty());

  LoadedTags wide;
  // The reference stays valid while the loop adds to `wide`, because map nodes do not move.
  auto& root = wide[id("root")];
  for (int i = 0; i < 4096; ++i) {
    // Optional, to show that the count bound is not dropped like other failures.
    root.push_back(TagEntry{true, "", id(fmt::format("m{}", i)), false});
    wide[id(fmt::format("m{}", i))] = {TagEntry{false, "voxelmoor:x", {}, true}};
  }
  TagCache wide_cache;
  EXPECT_EQ(text_of(tags::expand_tag(id("root"), wide, wide_cache, in_progress)), "too many nested registry tags");
  // Leaves 4096 tags including the root. The next run needs a new cache: the failed one left its
  // finished tags in `wide_cache`, and cached tags do not count towards the bound.
  root.pop_back();
  TagCache fresh;
  EXPECT_EQ(text_of(tags::expand_tag(id("root"), wide, fresh, in_progress)), "voxelmoor:x");
}

TEST(SelfContainedTagTest, FluidAndGameEventMessages) {
  DataPackFixture data;
  data.file("data/voxelmoor/tags/fluid/water.json", values({R"("water")", R"("flowing_water")"}));
  data.file("data/voxelmoor/tags/fluid/odd.json", values({R"({"id":"milk","required":false})", R"("lava")"}));
  data.file("data/voxelmoor/tags/fluid/milk.json", values({R"("milk")"}));
  data.file("data/voxelmoor/tags/fluid/lost.json", values({R"("#gone")"}));
  // The tag refers to itself, and the optional mark does not hide the cycle.
  data.file("data/voxelmoor/tags/fluid/loop.json", values({R"({"id":"#loop","required":false})"}));
  data.file("data/voxelmoor/tags/fluid/bad.json", R"({"values":7})");
  data.file("data/voxelmoor/tags/game_event/v.json", values({R"("step")", R"({"id":"#none","required":false})"}));
  data.file("data/voxelmoor/tags/game_event/w.json", values({R"("fly")"}));
  const GameResources resources = data.open();

  // Each call gets a new cache and open set, so no result depends on another. An error, the ids in
  // byte order and a tag without a file all become text.
  auto fluid = [&](std::string_view tag) {
    MaybeTagCache cache;
    TagIdSet in_progress;
    auto result = tags::expand_fluid_tag(resources, id(tag), cache, in_progress);
    if (!result) return result.error().to_string();
    return *result ? fmt::format("{}", fmt::join(**result, " ")) : std::string("missing");
  };
  EXPECT_EQ(fluid("water"), "voxelmoor:flowing_water voxelmoor:water");
  EXPECT_EQ(fluid("odd"), "voxelmoor:lava");
  EXPECT_EQ(fluid("milk"), "required fluid voxelmoor:milk is absent from the 26.3 registry");
  EXPECT_EQ(fluid("lost"), "required fluid tag voxelmoor:gone is missing");
  EXPECT_EQ(fluid("loop"), "cyclic fluid tag reference");
  EXPECT_EQ(fluid("bad"), "invalid fluid tag data/voxelmoor/tags/fluid/bad.json: values must be an array");
  // Without a file the expander gives none and no error; require_fluid_tag turns that into an
  // error naming the text it was given.
  EXPECT_EQ(fluid("nothing"), "missing");
  EXPECT_EQ(error_of(tags::require_fluid_tag(resources, "voxelmoor:nothing")),
            "required voxelmoor:nothing fluid tag is missing");

  const IdTextSet events = {"voxelmoor:step"};
  MaybeTagCache cache;
  TagIdSet in_progress;
  EXPECT_EQ(text_of(tags::require_game_event_tag(resources, events, cache, in_progress, "v")), "voxelmoor:step");
  EXPECT_EQ(error_of(tags::require_game_event_tag(resources, events, cache, in_progress, "w")),
            "required game event voxelmoor:fly is absent from the registry");
  // The message repeats "x" as passed in, without the namespace added by parsing.
  EXPECT_EQ(error_of(tags::require_game_event_tag(resources, events, cache, in_progress, "x")),
            "required game-event tag x is missing");
  // The missing tags are cached as missing, the failed one not at all.
  EXPECT_TRUE(cache.contains(id("none")) && !cache.at(id("none")));
  EXPECT_FALSE(cache.contains(id("w")));
}

TEST(SelfContainedTagTest, LimitsOfOpenAndCachedTags) {
  auto deep = tags_chain(127, "fluid");
  // Replaces the chain's last file, as stone is no fluid and would fail for another reason.
  deep.file("data/voxelmoor/tags/fluid/t127.json", values({R"("water")"}));
  MaybeTagCache cache;
  TagIdSet in_progress;
  EXPECT_TRUE(tags::expand_fluid_tag(deep.open(), id("t0"), cache, in_progress));
  auto deeper = tags_chain(128, "fluid");
  MaybeTagCache fresh;
  EXPECT_EQ(error_of(tags::expand_fluid_tag(deeper.open(), id("t0"), fresh, in_progress)),
            "fluid tag nesting or count limit exceeded");

  // A full cache answers the tags it holds and refuses any other.
  DataPackFixture data;
  data.file("data/voxelmoor/tags/fluid/new.json", values({}));
  const GameResources resources = data.open();
  MaybeTagCache full;
  // Filled by hand to the limit. c7 has no file in the pack and is answered from the cache, while
  // new has a valid file and is refused all the same.
  for (int i = 0; i < 4096; ++i) full[id(fmt::format("c{}", i))] = IdTextSet{"voxelmoor:water"};
  EXPECT_TRUE(tags::expand_fluid_tag(resources, id("c7"), full, in_progress));
  EXPECT_EQ(error_of(tags::expand_fluid_tag(resources, id("new"), full, in_progress)),
            "fluid tag nesting or count limit exceeded");
}

TEST(SelfContainedTagTest, WorldPresetsKeepTheFirstAppearance) {
  DataPackFixture data;
  const std::string folder = "data/voxelmoor/tags/worldgen/world_preset/";
  data.file(folder + "list.json", values({R"("b")", R"("#pair")", R"({"id":"gone","required":false})"}));
  data.file(folder + "pair.json", values({R"("a")", R"("b")"}));
  data.file(folder + "lost.json", values({R"("gone")"}));
  data.file(folder + "hole.json", values({R"("#nothing")"}));
  const GameResources resources = data.open();
  const TagIdSet known = {id("a"), id("b")};
  PresetTagCache cache;
  TagIdSet in_progress;
  auto list = tags::expand_world_preset_tag(resources, id("list"), known, cache, in_progress);
  // Checks two things: no error, and a list rather than the none of a missing file.
  ASSERT_TRUE(list && *list) << error_of(list);
  // b keeps its place from the list itself and is not repeated after a; a sorted set would put a
  // first.
  EXPECT_EQ(**list, (std::vector<ResourceId>{id("b"), id("a")}));
  EXPECT_EQ(error_of(tags::expand_world_preset_tag(resources, id("lost"), known, cache, in_progress)),
            "required world preset voxelmoor:gone is missing");
  EXPECT_EQ(error_of(tags::expand_world_preset_tag(resources, id("hole"), known, cache, in_progress)),
            "required world preset tag voxelmoor:nothing is missing");
}

}  // namespace
}  // namespace loam
