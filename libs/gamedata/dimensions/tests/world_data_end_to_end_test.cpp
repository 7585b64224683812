// One synthetic world's data fed through every reader of this library in the order the world opener
// calls them, then the menu's presets, the registry readers of the enchantment loader and the biomes.

#include <gtest/gtest.h>

#include "gamedata/blocks/block_transformer_files.h"
#include "gamedata/blocks/bubble_column_tags.h"
#include "gamedata/blocks/respawn_tags.h"
#include "gamedata/blocks/snow_tags.h"
#include "gamedata/blocks/vibration_tags.h"
#include "gamedata/dimensions/biomes.h"
#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/dimensions/world_presets.h"
#include "gamedata/documents/registry_ids.h"
#include "gamedata/enchantments/predicate_registry_set.h"
#include "gamedata/environment/timelines.h"
#include "gamedata/environment/world_clocks.h"
#include "gamedata/tags/block_tags.h"
#include "gamedata/tags/holder_set.h"
#include "gamedata/tags/mining_tags.h"
#include "gamedata/tags/single_tag.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using gamedata_test::ids_text;
using gamedata_test::joined;
using gamedata_test::tag_path;
using gamedata_test::values_of;
using testing::DataPackFixture;
using testing::error_of;
using testing::PackForm;

// Builds a small set of data packs and runs the library's readers over it in three ways. The first
// test writes each answer as a line of text and compares the whole list with a literal one, the
// second checks that resolvers sharing one BlockTagFiles answer as they do with files of their
// own, and the third puts broken documents on top and expects errors. All three start from
// world_data(), which writes this table into the bottom layer, and all take their block registry
// from the blockstate ids of the opened client archive. Entries marked required:false name blocks
// outside that registry.
const std::vector<std::pair<std::string_view, std::string>> kBlockTags = {
    {"blocks_motion_in_heightmap", values_of({"#solid", "oak_leaves"})},
    {"blocks_motion_in_heightmap_no_leaves", values_of({"#solid"})},
    {"solid", values_of({"stone", "dirt", "grass_block", "sand"})},
    {"climbable", R"({"values":["ladder","vine",{"id":"scaffolding","required":false}]})"},
    {"occludes_vibration_signals", values_of({"#wool_tag"})},
    {"dampens_vibrations", values_of({"#wool_tag"})},
    {"wool_tag", values_of({"wool"})},
    {"vibration_resonators", R"({"values":[{"id":"amethyst_block","required":false}]})"},
    {"washed_away_by_fluids", values_of({"vine", "fire"})},
    {"mineable/pickaxe", values_of({"stone", "ice"})},
    {"mineable/axe", values_of({"#logs", "ladder", "oak_fence"})},
    {"mineable/shovel", values_of({"dirt", "grass_block", "sand", "farmland", "snow", "soul_sand"})},
    {"mineable/hoe", values_of({"oak_leaves"})},
    {"incorrect_for_wooden_tool", values_of({"stone"})},
    {"sword_efficient", values_of({"vine"})},
    {"logs", values_of({"oak_log"})},
    {"fire", values_of({"fire"})},
    {"prevents_nearby_leaf_decay", values_of({"#logs"})},
    {"fences", values_of({"#wooden_fences"})},
    {"wooden_fences", values_of({"oak_fence"})},
    {"shulker_boxes", values_of({"shulker_box"})},
    {"suppresses_bounce", values_of({"wool"})},
    {"maintains_farmland", R"({"values":[{"id":"wheat","required":false}]})"},
    {"grows_crops", values_of({"farmland"})},
    {"supports_crops", values_of({"farmland"})},
    {"cannot_support_snow_layer", values_of({"ice"})},
    {"support_override_snow_layer", values_of({"soul_sand"})},
    {"snow", values_of({"snow"})},
    {"enables_bubble_column_drag_down", values_of({"magma_block"})},
    {"enables_bubble_column_push_up", values_of({"soul_sand"})},
    {"invalid_spawn_inside", values_of({"fire"})},
    {"default_immune_to", values_of({"#invalid_spawn_inside", "magma_block"})},
    {"strippable", values_of({"oak_log", "#logs"})},
    {"broken_listed", values_of({"glass"})},
};

// Vanilla data in the client archive, a folder pack that adds to it and a ZIP pack on top that replaces a
// tag and hides another.
DataPackFixture world_data() {
  // Files go to the layer opened last, so the order of calls here decides which pack overrides
  // which. Everything before the first pack() call belongs to the client archive.
  DataPackFixture data;
  // These names become the block registry of the tests. The table also mentions scaffolding,
  // amethyst_block, wheat and glass, which are left out here: the first three are optional entries
  // and must vanish from the answers, while glass is a required entry of broken_listed, which
  // therefore must not resolve.
  data.blocks({"dirt", "farmland", "fire", "grass_block", "ice", "ladder", "magma_block", "oak_fence", "oak_leaves",
               "oak_log", "sand", "shulker_box", "snow", "soul_sand", "stone", "vine", "wool"});
  for (const auto& [path, document] : kBlockTags) data.file(tag_path("block", path), document);
  // Gives each mining row a document. A row with no entry in the table, such as
  // incorrect_for_copper_tool, gets an empty tag, which still resolves and so still shows up among
  // the expected mining tags. The search skips rows the table has filled, because an empty
  // document would otherwise go to the same path.
  for (std::string_view row : mining_tags::kRows) {
    if (std::ranges::find(kBlockTags, row, &std::pair<std::string_view, std::string>::first) == kBlockTags.end()) {
      data.file(tag_path("block", row), values_of({}));
    }
  }
  data.file(tag_path("fluid", "water"), values_of({"water", "flowing_water"}));
  // Reaches both fluids through the nested tag, which is what makes the bubble column line list
  // water and flowing_water.
  data.file(tag_path("fluid", "bubble_column_can_occupy"), values_of({"#water"}));
  data.file(tag_path("game_event", "vibrations"), values_of({"step", "#shared"}));
  data.file(tag_path("game_event", "ignore_vibrations_sneaking"), values_of({"#shared"}));
  // Both event tags above include this one, so hit_ground must appear in the two answers, while
  // step stays in vibrations alone.
  data.file(tag_path("game_event", "shared"), values_of({"hit_ground"}));
  // Covers both spellings of a time marker: day is a bare tick count and night an object with a
  // ticks member.
  data.file("data/voxelmoor/timeline/day.json",
            R"({"clock":"overworld","period_ticks":24000,"time_markers":{"day":1000,"night":{"ticks":13000}}})");
  // Has neither a period nor markers, so it yields a timeline line with period 0 and no marker
  // line.
  data.file("data/voxelmoor/timeline/moon.json", R"({"clock":"moon","tracks":{}})");
  data.file("data/voxelmoor/world_clock/overworld.json", "{}");
  data.file("data/voxelmoor/world_clock/moon.json", "{}");
  data.file("data/voxelmoor/dimension_type/overworld.json", R"({"default_clock":"overworld","has_skylight":true})");
  // The rule's condition names a block tag, which the loader has to resolve along with the logs
  // tag nested inside it. The result copies from oak_log without giving an axis, so the axis=y in
  // the expected line is filled in by the loader.
  data.file("data/voxelmoor/block_transformer/axe.json", R"([{"block_state_provider":{"type":"voxelmoor:rule_based",
      "rules":[{"if_true":{"type":"voxelmoor:matching_block_tag","tag":"strippable"},
                "then":{"type":"voxelmoor:copy_properties","source":{"id":"oak_log"}}}]},
      "item_damage_per_use":1,"loot":"voxelmoor:strip","drop_strategy":"clicked_face"}])");
  // The dirt_path block is not in the registry above, yet this definition must load: the loader is
  // not handed the block set, and the expected line shows the name unchanged.
  data.file("data/voxelmoor/block_transformer/shovel.json",
            R"([{"block_state_provider":{"id":"dirt_path"},"disallowed_faces":["down"]}])");
  data.file("data/voxelmoor/block_transformer/hoe.json", R"([{"block_state_provider":{"id":"farmland"}}])");
  for (std::string_view preset : {"normal", "flat", "amplified"}) {
    data.file(fmt::format("data/voxelmoor/worldgen/world_preset/{}.json", preset), "{}");
  }
  // Lists two of the three presets, so amplified has a document but must not be offered. No other
  // preset tag is written, and the expected line then has the extended list equal to the normal
  // one.
  data.file(tag_path("worldgen/world_preset", "normal"), values_of({"normal", "flat"}));
  data.file("data/voxelmoor/enchantment/sharpness.json", "{}");
  data.file("data/voxelmoor/enchantment/smite.json", "{}");
  // A second namespace, to show that collecting a registry covers more than the built-in one.
  data.file("data/extra/enchantment/curse.json", "{}");
  // The repeated entry and the unsorted order are both deliberate: the expected answer is smite,
  // then sharpness, so the first occurrence fixes the position and the duplicate is dropped.
  data.file(tag_path("enchantment", "weapon"), values_of({"smite", "sharpness", "smite"}));
  // The water color is a decimal number here and a hex string in the next biome. 4159204 is 3F76E4
  // in hex, so both must print the same value. There is no grass color, so the parser has to
  // derive one.
  data.file("data/voxelmoor/worldgen/biome/plains.json",
            R"({"temperature":0.8,"downfall":0.4,"has_precipitation":true,"effects":{"water_color":4159204}})");
  data.file("data/voxelmoor/worldgen/biome/snowy_plains.json", R"({"temperature":0.0,"downfall":0.5,
      "has_precipitation":true,"temperature_modifier":"none","effects":{"water_color":"#3F76E4","grass_color":"#80B497"}})");

  data.pack("additions");
  // Without a replace flag the values are added to those below. The tag becomes ladder, vine and,
  // through the nested tag, oak_leaves.
  data.file(tag_path("block", "climbable"), values_of({"#extra_climbable"}));
  data.file(tag_path("block", "extra_climbable"), values_of({"oak_leaves"}));
  // Adds a marker to the clock that the day timeline also uses, but states no period. The expected
  // marker line shows 0 and not 24000, so a marker takes the period of its own timeline and not of
  // its clock.
  data.file("data/voxelmoor/timeline/dusk.json", R"({"clock":"overworld","time_markers":{"dusk":12000}})");

  // The filter hides matching files of the packs below, so suppresses_bounce no longer exists for
  // the readers although the archive holds it. The pattern is a regular expression inside JSON,
  // hence the escaped dot.
  data.pack("top.zip", PackForm::Zip,
            R"({"pack":{"description":""},"filter":{"block":[{"namespace":"voxelmoor",
                "path":"tags/block/suppresses_bounce\\.json"}]}})");
  // The replace flag discards the values below, so snow has to be listed again to stay in the tag.
  data.file(tag_path("block", "snow"), R"({"replace":true,"values":["snow","grass_block"]})");
  return data;
}

// Turns a failed result into its error text instead of stopping the test, so that an expected
// failure, like that of the hidden bounce tag, can be one of the compared lines.
std::string set_text(const auto& result) {
  if (!result) return result.error().to_string();
  return joined(*result);
}

// Each reader adds its answer under a label and nothing is compared until the end, so one run
// shows every line that differs. The ASSERT checks stand where the following code dereferences the
// result; without them a failed reader would be used as though it had a value.
TEST(WorldDataEndToEnd, EveryReaderInTheOpenersOrder) {
  DataPackFixture data = world_data();
  const GameResources resources = data.open();
  const auto archive_ids = resources.client_archive().blockstate_ids();
  ASSERT_TRUE(archive_ids);
  const IdTextSet blocks(archive_ids->begin(), archive_ids->end());
  // The event registry is written by hand. No tag names block_activate, so it must not turn up in
  // either event line: being registered is not enough.
  const IdTextSet events = {"voxelmoor:block_activate", "voxelmoor:hit_ground", "voxelmoor:step"};
  std::vector<std::string> lines;
  auto line = [&](std::string_view name, const std::string& text) {
    lines.push_back(fmt::format("{}: {}", name, text));
  };

  auto heightmaps = block_tags::check_registry_and_heightmaps(resources, blocks);
  ASSERT_TRUE(heightmaps) << heightmaps.error().to_string();
  line("motion", joined(heightmaps->blocks_motion));
  line("motion without leaves", joined(heightmaps->blocks_motion_no_leaves));
  auto clock = dimension_type::default_clock_of(resources, "overworld");
  // Two layers are checked, since the lookup can fail and can also succeed without a clock. The
  // dimension type says just "overworld", and the expected text has the namespace added.
  line("dimension clock", clock && *clock ? (*clock)->to_string() : error_of(clock));
  line("farmland water", set_text(tags::require_fluid_tag(resources, "voxelmoor:water")));
  auto clocks = world_clocks::load(resources);
  ASSERT_TRUE(clocks);
  line("world clocks", ids_text({clocks->begin(), clocks->end()}));
  auto markers = time_markers::load(resources);
  ASSERT_TRUE(markers) << markers.error().to_string();
  // The map is keyed by clock and marker name, so the markers of two timelines come out mixed by
  // name: day, dusk, night. A missing period prints as 0.
  for (const auto& [key, marker] : *markers) {
    line("marker", fmt::format("{} {} {} {}", key.first.to_string(), key.second.to_string(),
                               marker.period_ticks.value_or(0), marker.ticks));
  }
  auto timelines = timelines::load_definitions(resources);
  ASSERT_TRUE(timelines) << timelines.error().to_string();
  for (const auto& [timeline, on] : *timelines) {
    line("timeline", fmt::format("{} {} {}", timeline.to_string(), on.clock.to_string(), on.period_ticks.value_or(0)));
  }
  line("climbable", set_text(single_tag::resolve_climbable(resources, blocks)));
  auto event_tags = vibration_tags::resolve_game_events(resources, events);
  ASSERT_TRUE(event_tags) << event_tags.error().to_string();
  line("vibrations", joined(event_tags->vibrations));
  line("ignored sneaking", joined(event_tags->ignore_vibrations_sneaking));
  // The first two tags both reach wool through wool_tag. The resonators have a single optional
  // entry that is not registered, and the expected answer is an empty set, not an error.
  auto vibration_blocks = vibration_tags::resolve(resources, blocks);
  ASSERT_TRUE(vibration_blocks) << vibration_blocks.error().to_string();
  line("occludes", joined(vibration_blocks->occludes));
  line("dampens", joined(vibration_blocks->dampens));
  line("resonators", joined(vibration_blocks->resonators));
  line("washed away", set_text(fluid_tags::resolve_washed_away(resources, blocks)));
  auto mining = mining_tags::resolve(resources, blocks);
  ASSERT_TRUE(mining) << mining.error().to_string();
  // The flags hold one bit for each mining row a block belongs to. Stone is in mineable/pickaxe
  // (0001) and incorrect_for_wooden_tool (0010), which gives 0011; vine is only in
  // sword_efficient, which gives 1000. Oak_log gets 0002 through the nested logs tag. Blocks in no
  // row, such as wool, have flags 0 and are skipped.
  for (const auto& [block, flags] : mining->block_flags) {
    if (flags != 0) line("mining", fmt::format("{} {:04x}", block, flags));
  }
  std::string mining_tags;
  // This map covers the pack's other block tags as well as the mining rows. Two names must be
  // absent from it: suppresses_bounce, hidden by the filter, and broken_listed, whose required
  // block is not registered. The resolver still succeeds, so one bad tag that no row needs does
  // not spoil the rest.
  for (const auto& [tag, set] : mining->block_tags) mining_tags += (mining_tags.empty() ? "" : " ") + tag;
  line("mining tags", mining_tags);
  line("fire", set_text(fire_tags::resolve(resources, blocks)));
  auto leaves = block_tags::check_registry_ids(resources, blocks, {id("prevents_nearby_leaf_decay")});
  ASSERT_TRUE(leaves) << leaves.error().to_string();
  // The tag holds nothing but a reference to logs, so oak_log shows that the nested tag was
  // expanded. Calling at() throws if the requested tag is not in the answer.
  line("leaf support", joined(leaves->tags.at(id("prevents_nearby_leaf_decay"))));
  auto fences =
      block_tags::check_registry_ids(resources, blocks, {id("fences"), id("wooden_fences"), id("shulker_boxes")});
  ASSERT_TRUE(fences) << fences.error().to_string();
  // The lines follow the order of the map's keys, not of the request, so shulker_boxes comes
  // between the two fence tags.
  for (const auto& [tag, set] : fences->tags) line("fence tag", fmt::format("{} {}", tag.to_string(), joined(set)));
  // The one line here that is expected to be an error, because the top pack's filter removes the
  // tag.
  line("bounce", set_text(single_tag::resolve_suppresses_bounce(resources, blocks)));
  // Wheat is the tag's sole entry, optional and unregistered, so the text after the label is
  // empty. This differs from the bounce line above: a tag that exists but is empty is a valid
  // answer.
  line("farmland", set_text(single_tag::resolve_maintains_farmland(resources, blocks)));
  line("crop soil", set_text(single_tag::resolve_grows_crops(resources, blocks)));
  line("crop support", set_text(single_tag::resolve_supports_crops(resources, blocks)));
  auto snow = snow_tags::resolve(resources, blocks);
  ASSERT_TRUE(snow) << snow.error().to_string();
  // One block for each outcome: ice is in cannot_support_snow_layer and gives 0, soul_sand is in
  // support_override_snow_layer and gives 1, and stone is in neither and gives 2.
  line("snow support", fmt::format("{} {} {}", snow_support::classify(*snow, "voxelmoor:ice"),
                                   snow_support::classify(*snow, "voxelmoor:soul_sand"),
                                   snow_support::classify(*snow, "voxelmoor:stone")));
  // Reads the tag that the top pack replaced, which is why grass_block is in the answer.
  line("snowy", set_text(snow_tags::resolve_snowy(resources, blocks)));
  auto bubbles = BubbleColumnTags::resolve(resources, blocks);
  ASSERT_TRUE(bubbles) << bubbles.error().to_string();
  // The first two sets come from block tags and the third from a fluid tag, so this reader depends
  // on both kinds of tag file.
  line("bubble columns", fmt::format("{} / {} / {} / {}", joined(bubbles->drag_down), joined(bubbles->push_up),
                                     joined(bubbles->can_occupy), bubbles->can_occupy_water()));
  auto respawn = respawn_tags::resolve(resources, blocks);
  ASSERT_TRUE(respawn) << respawn.error().to_string();
  // Climbable repeats the merged answer from above, and default_immune_to gets fire through the
  // nested invalid_spawn_inside tag, next to its own magma_block.
  line("respawn", fmt::format("{} / {} / {} / {}", joined(respawn->climbable), joined(respawn->invalid_spawn_inside),
                              joined(respawn->default_immune_to), joined(respawn->fire)));
  for (BlockTransformerKind kind :
       {BlockTransformerKind::Axe, BlockTransformerKind::Shovel, BlockTransformerKind::Hoe}) {
    auto transformer = block_transformers::load(resources, kind);
    ASSERT_TRUE(transformer) << transformer.error().to_string();
    const TransformEntry& entry = transformer->definitions.at(0);
    // A definition holds one of two providers. The shovel and hoe documents give a plain state,
    // while the axe document gives rules, of which the first one's result is printed. The
    // references point into the transformer, so they are good for this iteration only.
    const BlockState& state = std::holds_alternative<StateProvider>(entry.provider)
                                  ? std::get<StateProvider>(entry.provider).state
                                  : std::get<RuleBasedProvider>(entry.provider).rules.at(0).then.state;
    std::string text = fmt::format("{} {}", block_transformers::kind_name(kind), state.name);
    for (const auto& [name, value] : state.properties) text += fmt::format(" {}={}", name, value);
    // For the axe this prints logs as well as strippable, so tags met during expansion are kept
    // and not just the one the rule names. The other two documents name no tag and add nothing.
    for (const auto& [tag, set] : transformer->block_tags)
      text += fmt::format(" {}:[{}]", tag.to_string(), joined(set));
    line("transformer", text);
  }

  auto presets = world_presets::load(resources);
  ASSERT_TRUE(presets);
  line("presets", fmt::format("{} / {}", ids_text(presets->normal), ids_text(presets->extended)));
  auto enchantments = registry_ids::collect(resources, "enchantment");
  ASSERT_TRUE(enchantments);
  line("enchantments", ids_text(*enchantments));
  // The memo belongs to the caller and is handed to the parser, which also needs the registry ids
  // collected above to resolve the tag's entries.
  HolderTagMemo memo;
  auto weapon =
      holder_set::parse(resources, "enchantment", {enchantments->begin(), enchantments->end()}, memo, "#weapon");
  ASSERT_TRUE(weapon) << weapon.error().to_string();
  line("weapon", ids_text(*weapon));
  // Unlike the block tag resolvers, this reader is given no block set. Its value is itself a
  // handle to the set, hence the two dereferences when printing.
  auto logs = predicate_registry_set::parse(resources, "block", "#logs");
  ASSERT_TRUE(logs);
  line("logs", joined(**logs));
  const auto biomes = resources.list_data("worldgen/biome");
  ASSERT_TRUE(biomes);
  for (const ResourceId& biome : *biomes) {
    const auto bytes = resources.read_data(fmt::format("data/{}/worldgen/biome/{}.json", biome.ns, biome.path));
    // Checks the read and the presence of the file separately, since a read can succeed without
    // finding one. A listed id has to have bytes behind it.
    ASSERT_TRUE(bytes && *bytes) << biome.to_string();
    const std::string text((*bytes)->begin(), (*bytes)->end());
    auto colors = biome_json::parse(text, {});
    // The same text goes through two parsers, one for colors and one for climate. The two biomes
    // differ in temperature, 0.8 and 0.0, and must give different precipitation values at the same
    // position.
    auto climate = biome_json::parse_precipitation(text);
    ASSERT_TRUE(colors && climate) << biome.to_string();
    line("biome", fmt::format("{} {:06X} {:06X} {}", biome.to_string(), colors->grass, colors->water,
                              static_cast<int>(Biome::precipitation_at(*climate, 0, 64, 0, 63))));
  }

  // The order matters as much as the text, since whole vectors are compared. A reader call added
  // or moved above needs its line at the matching place here. Ids within a line are mostly sorted;
  // the preset and weapon lines keep the order of their tags.
  const std::vector<std::string> expected = {
      "motion: voxelmoor:dirt voxelmoor:grass_block voxelmoor:oak_leaves voxelmoor:sand voxelmoor:stone",
      "motion without leaves: voxelmoor:dirt voxelmoor:grass_block voxelmoor:sand voxelmoor:stone",
      "dimension clock: voxelmoor:overworld",
      "farmland water: voxelmoor:flowing_water voxelmoor:water",
      "world clocks: voxelmoor:moon voxelmoor:overworld",
      "marker: voxelmoor:overworld voxelmoor:day 24000 1000",
      "marker: voxelmoor:overworld voxelmoor:dusk 0 12000",
      "marker: voxelmoor:overworld voxelmoor:night 24000 13000",
      "timeline: voxelmoor:day voxelmoor:overworld 24000",
      "timeline: voxelmoor:dusk voxelmoor:overworld 0",
      "timeline: voxelmoor:moon voxelmoor:moon 0",
      "climbable: voxelmoor:ladder voxelmoor:oak_leaves voxelmoor:vine",
      "vibrations: voxelmoor:hit_ground voxelmoor:step",
      "ignored sneaking: voxelmoor:hit_ground",
      "occludes: voxelmoor:wool",
      "dampens: voxelmoor:wool",
      "resonators: ",
      "washed away: voxelmoor:fire voxelmoor:vine",
      "mining: voxelmoor:dirt 0004",
      "mining: voxelmoor:farmland 0004",
      "mining: voxelmoor:grass_block 0004",
      "mining: voxelmoor:ice 0001",
      "mining: voxelmoor:ladder 0002",
      "mining: voxelmoor:oak_fence 0002",
      "mining: voxelmoor:oak_leaves 0008",
      "mining: voxelmoor:oak_log 0002",
      "mining: voxelmoor:sand 0004",
      "mining: voxelmoor:snow 0004",
      "mining: voxelmoor:soul_sand 0004",
      "mining: voxelmoor:stone 0011",
      "mining: voxelmoor:vine 1000",
      "mining tags: voxelmoor:blocks_motion_in_heightmap voxelmoor:blocks_motion_in_heightmap_no_leaves "
      "voxelmoor:cannot_support_snow_layer voxelmoor:climbable voxelmoor:dampens_vibrations "
      "voxelmoor:default_immune_to voxelmoor:enables_bubble_column_drag_down "
      "voxelmoor:enables_bubble_column_push_up voxelmoor:extra_climbable voxelmoor:fences voxelmoor:fire "
      "voxelmoor:grows_crops voxelmoor:incorrect_for_copper_tool voxelmoor:incorrect_for_diamond_tool "
      "voxelmoor:incorrect_for_gold_tool voxelmoor:incorrect_for_iron_tool voxelmoor:incorrect_for_netherite_tool "
      "voxelmoor:incorrect_for_stone_tool voxelmoor:incorrect_for_wooden_tool voxelmoor:invalid_spawn_inside "
      "voxelmoor:logs voxelmoor:maintains_farmland voxelmoor:mineable/axe voxelmoor:mineable/hoe "
      "voxelmoor:mineable/pickaxe voxelmoor:mineable/shovel voxelmoor:occludes_vibration_signals "
      "voxelmoor:prevents_nearby_leaf_decay voxelmoor:shears_extreme_breaking_speed "
      "voxelmoor:shears_major_breaking_speed voxelmoor:shears_minor_breaking_speed voxelmoor:shulker_boxes "
      "voxelmoor:snow voxelmoor:solid voxelmoor:strippable voxelmoor:support_override_snow_layer "
      "voxelmoor:supports_crops voxelmoor:sword_efficient voxelmoor:sword_instantly_mines "
      "voxelmoor:vibration_resonators voxelmoor:washed_away_by_fluids voxelmoor:wooden_fences voxelmoor:wool_tag",
      "fire: voxelmoor:fire",
      "leaf support: voxelmoor:oak_log",
      "fence tag: voxelmoor:fences voxelmoor:oak_fence",
      "fence tag: voxelmoor:shulker_boxes voxelmoor:shulker_box",
      "fence tag: voxelmoor:wooden_fences voxelmoor:oak_fence",
      "bounce: cannot resolve bounce suppression tag: required block tag is missing or invalid",
      "farmland: ",
      "crop soil: voxelmoor:farmland",
      "crop support: voxelmoor:farmland",
      "snow support: 0 1 2",
      "snowy: voxelmoor:grass_block voxelmoor:snow",
      "bubble columns: voxelmoor:magma_block / voxelmoor:soul_sand / voxelmoor:flowing_water voxelmoor:water / true",
      "respawn: voxelmoor:ladder voxelmoor:oak_leaves voxelmoor:vine / voxelmoor:fire / voxelmoor:fire "
      "voxelmoor:magma_block / voxelmoor:fire",
      "transformer: axe voxelmoor:oak_log axis=y voxelmoor:logs:[voxelmoor:oak_log] "
      "voxelmoor:strippable:[voxelmoor:oak_log]",
      "transformer: shovel voxelmoor:dirt_path",
      "transformer: hoe voxelmoor:farmland moisture=0",
      "presets: voxelmoor:normal voxelmoor:flat / voxelmoor:normal voxelmoor:flat",
      "enchantments: extra:curse voxelmoor:sharpness voxelmoor:smite",
      "weapon: voxelmoor:smite voxelmoor:sharpness",
      "logs: voxelmoor:oak_log",
      "biome: voxelmoor:plains 91BD5A 3F76E4 1",
      "biome: voxelmoor:snowy_plains 80B497 3F76E4 2",
  };
  EXPECT_EQ(lines, expected);
}

// Every block tag resolver's answer as one line, each reading through `shared` or, without it, through
// files of its own.
std::vector<std::string> block_tag_answers(const GameResources& resources, const IdTextSet& blocks,
                                           const BlockTagFiles* shared) {
  std::vector<std::string> answers;
  // Takes a resolver and a function that prints its value. A failure becomes its error text, so
  // the comparison covers messages as well as sets.
  auto add = [&](const auto& resolve, const auto& text_of) {
    // Built anew for each resolver, so nothing read for one can help the next. With shared files
    // given it stays unused.
    const BlockTagFiles fresh(resources);
    const auto result = resolve(shared != nullptr ? *shared : fresh);
    answers.push_back(result ? text_of(*result) : result.error().to_string());
  };
  auto set = [](const IdTextSet& ids) { return joined(ids); };
  add([&](const BlockTagFiles& f) { return block_tags::check_registry_and_heightmaps(f, blocks); },
      [](const HeightmapBlockTags& t) { return joined(t.blocks_motion) + " / " + joined(t.blocks_motion_no_leaves); });
  add([&](const BlockTagFiles& f) { return single_tag::resolve_climbable(f, blocks); }, set);
  add([&](const BlockTagFiles& f) { return vibration_tags::resolve(f, blocks); },
      [](const VibrationTags& t) {
        return joined(t.occludes) + " / " + joined(t.dampens) + " / " + joined(t.resonators);
      });
  add([&](const BlockTagFiles& f) { return fluid_tags::resolve_washed_away(f, blocks); }, set);
  // Prints every block's flags, zeros included, and every tag with its contents, so a wrong set in
  // any tag shows up even if no mining flag changes.
  add([&](const BlockTagFiles& f) { return mining_tags::resolve(f, blocks); },
      [](const MiningTags& t) {
        std::string text;
        for (const auto& [block, flags] : t.block_flags) text += fmt::format("{} {:04x} ", block, flags);
        for (const auto& [tag, ids] : t.block_tags) text += fmt::format("{}:[{}] ", tag, joined(ids));
        return text;
      });
  add([&](const BlockTagFiles& f) { return fire_tags::resolve(f, blocks); }, set);
  add(
      [&](const BlockTagFiles& f) {
        return block_tags::check_registry_ids(f, blocks, {id("fences"), id("wooden_fences"), id("shulker_boxes")});
      },
      [](const BlockTagSet& t) {
        std::string text;
        for (const auto& [tag, ids] : t.tags) text += fmt::format("{}:[{}] ", tag.to_string(), joined(ids));
        return text;
      });
  // The filter hides this tag in world_data(), so what gets compared here is an error message.
  add([&](const BlockTagFiles& f) { return single_tag::resolve_suppresses_bounce(f, blocks); }, set);
  add([&](const BlockTagFiles& f) { return single_tag::resolve_grows_crops(f, blocks); }, set);
  add([&](const BlockTagFiles& f) { return snow_tags::resolve(f, blocks); },
      [](const SnowTags& t) { return joined(t.cannot_support) + " / " + joined(t.support_override); });
  add([&](const BlockTagFiles& f) { return snow_tags::resolve_snowy(f, blocks); }, set);
  // Leaves out can_occupy, which comes from a fluid tag and not from the block tag files under
  // test.
  add([&](const BlockTagFiles& f) { return BubbleColumnTags::resolve(f, blocks); },
      [](const BubbleColumnTags& t) { return joined(t.drag_down) + " / " + joined(t.push_up); });
  add([&](const BlockTagFiles& f) { return respawn_tags::resolve(f, blocks); },
      [](const RespawnBlockTags& t) { return joined(t.invalid_spawn_inside) + " / " + joined(t.default_immune_to); });
  // Only the axe is loaded, because its document is the one that names a block tag.
  add([&](const BlockTagFiles& f) { return block_transformers::load(f, BlockTransformerKind::Axe); },
      [](const BlockTransformer& t) {
        std::string text;
        for (const auto& [tag, ids] : t.block_tags) text += fmt::format("{}:[{}] ", tag.to_string(), joined(ids));
        return text;
      });
  return answers;
}

TEST(WorldDataEndToEnd, ResolversSharingTheirTagFilesAnswerAsThoughReadingAlone) {
  // Sound data; a broken file and a cycle; chains past the open-tag bound, one of them optional.
  for (const int variant : {0, 1, 2}) {
    DataPackFixture data = world_data();
    // Opened last, so it lies above the other packs. Variant 0 leaves it empty and tests the plain
    // data.
    data.pack("changed");
    if (variant == 1) {
      // This pack does not replace, so its values join those below. Cut-off JSON breaks solid and
      // with it the heightmap tags that refer to it. Wool_tag now draws in climbable, which other
      // resolvers read too. Logs refers to mineable/axe, which already refers to logs, and that
      // closes a cycle.
      data.file(tag_path("block", "solid"), "{");
      data.file(tag_path("block", "wool_tag"), values_of({"#climbable"}));
      data.file(tag_path("block", "logs"), values_of({"#mineable/axe"}));
    } else if (variant == 2) {
      // A required reference, so the overlong chain counts against the fire tag; the references in
      // snow below are optional.
      data.file(tag_path("block", "fire"), values_of({"fire", "#deep/0"}));
      data.file(tag_path("block", "snow"),
                R"({"values":["snow",{"id":"#deep/0","required":false},{"id":"#deep/60","required":false}]})");
      // Each tag names the next, up to deep/139, which holds dirt. Entering at deep/0 opens 140
      // tags and at deep/60 only 80. How deep a tag lies thus depends on where expansion began,
      // and a result held from one start must not change the answer for another.
      for (int i = 0; i < 140; ++i) {
        data.file(tag_path("block", fmt::format("deep/{}", i)),
                  i + 1 < 140 ? values_of({"stone", fmt::format("#deep/{}", i + 1)}) : values_of({"dirt"}));
      }
    }
    const GameResources resources = data.open();
    const auto archive_ids = resources.client_archive().blockstate_ids();
    ASSERT_TRUE(archive_ids);
    const IdTextSet blocks(archive_ids->begin(), archive_ids->end());
    const BlockTagFiles shared(resources);
    // Taken first as the reference. The passes below reuse one BlockTagFiles through the whole
    // list of resolvers, so later ones meet what earlier ones have loaded, including failures.
    const std::vector<std::string> alone = block_tag_answers(resources, blocks, nullptr);
    EXPECT_EQ(block_tag_answers(resources, blocks, &shared), alone) << variant;
    // The second pass reads nothing and expands little: what it needs is already held.
    EXPECT_EQ(block_tag_answers(resources, blocks, &shared), alone) << variant;
  }
}

TEST(WorldDataEndToEnd, MalformedDocumentsGiveErrorValues) {
  // A top pack replaces every document with a broken one: truncated JSON, the wrong kinds, nesting far
  // beyond the reader's bound. Every reader answers with an error value (the block tag loader records
  // the tags as unresolvable, so their resolvers fail on expansion).
  DataPackFixture data = world_data();
  data.pack("broken.zip", PackForm::Zip);
  // The brackets balance, so this is well-formed JSON and can be rejected for its depth alone.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::array<std::string, 4> garbage = {"{", "[1,2", R"({"values":"stone","replace":7})", deep};
  std::size_t next = 0;
  // Hands out the four broken texts in turn, so which document gets which depends on its position:
  // the first table entry gets the lone brace, the fourth the deep nesting, the fifth the lone
  // brace again. Adding a table row shifts all that follow, so no check below relies on the
  // message of a document filled this way.
  auto bad = [&] { return garbage[next++ % garbage.size()]; };
  for (const auto& [path, document] : kBlockTags) data.file(tag_path("block", path), bad());
  for (std::string_view row : mining_tags::kRows) data.file(tag_path("block", row), bad());
  for (std::string_view path : {"water", "bubble_column_can_occupy"}) data.file(tag_path("fluid", path), bad());
  for (std::string_view path : {"vibrations", "shared"}) data.file(tag_path("game_event", path), bad());
  // These get the deep text directly and not by turns, because checks below compare the exact
  // message.
  for (std::string_view path : {"day", "moon"}) data.file(fmt::format("data/voxelmoor/timeline/{}.json", path), deep);
  // The overworld clock stays sound, so the check below also shows that one broken file fails the
  // whole load.
  data.file("data/voxelmoor/world_clock/moon.json", deep);
  data.file("data/voxelmoor/dimension_type/overworld.json", deep);
  for (std::string_view kind : {"axe", "shovel", "hoe"}) {
    data.file(fmt::format("data/voxelmoor/block_transformer/{}.json", kind), bad());
  }
  data.file(tag_path("worldgen/world_preset", "normal"), deep);
  data.file(tag_path("enchantment", "weapon"), deep);
  data.file("data/voxelmoor/worldgen/biome/plains.json", deep);
  const GameResources resources = data.open();
  const auto archive_ids = resources.client_archive().blockstate_ids();
  const IdTextSet blocks(archive_ids->begin(), archive_ids->end());
  // The readers put their own context and path before this text, while expanding a tag directly
  // returns it bare. Both forms are checked below.
  constexpr std::string_view kTooDeep = "JSON nesting is deeper than 512 levels";

  EXPECT_FALSE(block_tags::check_registry_and_heightmaps(resources, blocks));
  EXPECT_FALSE(dimension_type::default_clock_of(resources, "overworld"));
  EXPECT_FALSE(tags::require_fluid_tag(resources, "voxelmoor:water"));
  EXPECT_EQ(error_of(world_clocks::load(resources)),
            fmt::format("invalid world clock data/voxelmoor/world_clock/moon.json: {}", kTooDeep));
  // Both day and moon are broken, and the message has to name day.
  EXPECT_EQ(error_of(time_markers::load(resources)),
            fmt::format("invalid timeline data/voxelmoor/timeline/day.json: {}", kTooDeep));
  EXPECT_FALSE(timelines::load_definitions(resources));
  EXPECT_FALSE(single_tag::resolve_climbable(resources, blocks));
  EXPECT_FALSE(vibration_tags::resolve_game_events(resources, {"voxelmoor:step"}));
  EXPECT_FALSE(vibration_tags::resolve(resources, blocks));
  EXPECT_FALSE(fluid_tags::resolve_washed_away(resources, blocks));
  EXPECT_FALSE(mining_tags::resolve(resources, blocks));
  EXPECT_FALSE(fire_tags::resolve(resources, blocks));
  EXPECT_FALSE(block_tags::check_registry_ids(resources, blocks, {id("fences")}));
  EXPECT_FALSE(snow_tags::resolve(resources, blocks));
  EXPECT_FALSE(BubbleColumnTags::resolve(resources, blocks));
  EXPECT_FALSE(respawn_tags::resolve(resources, blocks));
  for (BlockTransformerKind kind :
       {BlockTransformerKind::Axe, BlockTransformerKind::Shovel, BlockTransformerKind::Hoe}) {
    EXPECT_FALSE(block_transformers::load(resources, kind));
  }
  EXPECT_FALSE(world_presets::load(resources));
  HolderTagMemo memo;
  // The registry is passed by hand and does contain an id the tag names, so the failure comes from
  // the tag document and not from an empty registry.
  EXPECT_FALSE(holder_set::parse(resources, "enchantment", {id("sharpness")}, memo, "#weapon"));
  EXPECT_EQ(error_of(tags::expand_registry_tag(resources, "enchantment", id("weapon"))), kTooDeep);
  const auto biome = resources.read_data("data/voxelmoor/worldgen/biome/plains.json");
  // Reading returns raw bytes without parsing them, so it must succeed even for the broken biome.
  // The error belongs to the parse below.
  ASSERT_TRUE(biome && *biome);
  EXPECT_EQ(error_of(biome_json::parse(std::string((*biome)->begin(), (*biome)->end()), {})),
            fmt::format("invalid biome JSON: {}", kTooDeep));
}

}  // namespace
}  // namespace loam
