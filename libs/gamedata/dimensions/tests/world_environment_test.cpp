/*
 * Checks the readers that turn a data pack's dimension types, biomes and timelines into
 * environment values such as light, respawn rules and weather. Apart from the celestial constants,
 * which need only a dimension object, a test writes JSON files into a DataPackFixture, opens it as
 * GameResources, and gives a reader either a dimension object built in place or an id. The result
 * is compared directly, evaluated at kDay, or turned into text by error_of. The timeline helpers
 * and kDay must name the same clock.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/dimensions/biome_light.h"
#include "gamedata/dimensions/dimension_attributes.h"
#include "gamedata/dimensions/dimension_timelines.h"
#include "gamedata/dimensions/weather_topology.h"
#include "gamedata/environment/sky_background_values.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::json_of;
using gamedata_test::tag_path;
using gamedata_test::timeline_file;
using testing::DataPackFixture;
using testing::error_of;

std::string biome_file(std::string_view path) { return fmt::format("data/voxelmoor/worldgen/biome/{}.json", path); }

// A timeline on the day clock whose tracks are `tracks` (the members of the "tracks" object).
std::string world_environment_timeline_of(std::string_view tracks) {
  // Doubled braces are fmt's escape for one brace, so an argument X gives
  // {"clock":"day","period_ticks":100,"tracks":{X}}. The caller passes members without outer
  // braces and puts the commas between them.
  return fmt::format(R"({{"clock":"day","period_ticks":100,"tracks":{{{}}}}})", tracks);
}
// The only keyframe sits at tick 0, so the value is the same over the whole period and a test can
// work out its result without interpolation. The default modifier replaces what came before;
// "multiply" and "add" combine with it.
std::string world_environment_float_track(double value, std::string_view modifier = "override") {
  return fmt::format(R"({{"modifier":"{}","keyframes":[{{"ticks":0,"value":{}}}]}})", modifier, value);
}
constexpr std::string_view kBoolTrack = R"({"keyframes":[{"ticks":0,"value":true}]})";
constexpr std::string_view kBedTrack = R"({"keyframes":[{"ticks":0,"value":{"can_sleep":"never","can_set_spawn":"never"}}]})";

// rest lands in front of "timelines", so a non-empty one must end in its own comma, or the text is
// not valid JSON. For example "has_fixed_time":true, with ["sky"] gives
// {"has_fixed_time":true,"timelines":["sky"]}.
nlohmann::json dimension_with(std::string_view timelines, std::string_view rest = "") {
  return json_of(fmt::format(R"({{{}"timelines":{}}})", rest, timelines));
}

// The key must equal the "clock" of the built timelines, or their tracks cannot be evaluated. Five
// ticks lie inside the period of 100 and after the keyframe at 0.
const ClockStates kDay{{*DimensionId::parse("day"), ClockState{.total_ticks = 5}}};

TEST(BiomeLightTest, LoadsAndEvaluatesLightmapTracks) {
  DataPackFixture data;
  // Biomes are read along with the timelines, so the pack has one with an attribute that does not
  // concern the lightmap and one with no attributes at all; neither may stop the load.
  data.file(biome_file("plains"), R"({"attributes":{"visual/sky_color":1}})")
      .file(biome_file("bare"), "{}")
      .file(timeline_file("half"), world_environment_timeline_of(fmt::format(R"("visual/sky_light_factor":{},"visual/fog":{{}})",
                                                           world_environment_float_track(0.5))))
      .file(timeline_file("halve"), world_environment_timeline_of(fmt::format(R"("voxelmoor:visual/sky_light_factor":{})",
                                                            world_environment_float_track(0.5, "multiply"))))
      .file(timeline_file("red"), world_environment_timeline_of(R"("visual/sky_light_color":{"keyframes":[{"ticks":0,"value":"#FF0000"}]})"))
      .file(timeline_file("bright"), world_environment_timeline_of(fmt::format(R"("visual/sky_light_factor":{})", world_environment_float_track(1.5))))
      .file(timeline_file("tint"), world_environment_timeline_of(R"("visual/block_light_tint":{})"))
      .file(timeline_file("twice"), world_environment_timeline_of(R"("visual/sky_light_color":{"keyframes":[{"ticks":0,"value":1}]},"voxelmoor:visual/sky_light_color":{})"))
      .file("data/voxelmoor/dimension_type/lit.json", R"({"timelines":["half","halve","red"]})");
  const GameResources resources = data.open();
  // The timeline half also has a visual/fog member, which is passed over although its body is
  // empty, so three timelines give three tracks and not four.
  const LightmapTracks tracks = *biome_light::load(resources, dimension_with(R"(["half","halve","red"])"));
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(biome_light::load_for_dimension(resources, "lit"), tracks);
  const DimensionLighting base;
  const DimensionLighting lit = *biome_light::evaluate(tracks, base, kDay);
  // half overrides the factor with 0.5 and halve then multiplies by 0.5, which gives 0.25. Both
  // tracks target one attribute, since a key without a namespace and one with voxelmoor: mean the
  // same id.
  EXPECT_EQ(lit.sky_light_factor, 0.25f);
  EXPECT_EQ(lit.sky_light_color, (RgbColor{1, 0, 0}));
  EXPECT_EQ(lit.block_light_tint, base.block_light_tint);
  // An evaluated factor is held to at most 1, so the track's 1.5 comes out as 1.
  EXPECT_EQ(biome_light::evaluate(*biome_light::load(resources, dimension_with(R"(["bright"])")), base, kDay)
                ->sky_light_factor,
            1.0f);
  DimensionLighting over = base;
  over.sky_light_factor = 2.0f;
  over.sky_light_color = {2, 3, 4};
  // The limit also applies with no tracks at all: the base factor 2 becomes 1. The colour is not
  // limited and keeps its 2, 3, 4.
  EXPECT_EQ(*biome_light::evaluate({}, over, kDay), (DimensionLighting{.sky_light_factor = 1.0f, .sky_light_color = {2, 3, 4}}));
  // Without a state for the day clock the tracks have no time to be read at, so the whole
  // evaluation gives nothing instead of falling back to the base.
  EXPECT_EQ(biome_light::evaluate(tracks, base, ClockStates{}), std::nullopt);

  EXPECT_EQ(error_of(biome_light::load(resources, dimension_with(R"(["tint"])"))),
            "unsupported lightmap timeline visual/block_light_tint");
  // Both spellings resolve to one id within a single timeline. That is refused, while half and
  // halve may target one attribute because they are separate timelines.
  EXPECT_EQ(error_of(biome_light::load(resources, dimension_with(R"(["twice"])"))),
            "duplicate timeline attribute voxelmoor:visual/sky_light_color");
  EXPECT_EQ(error_of(biome_light::load(resources, json_of("[]"))), "dimension type must be an object");
  EXPECT_EQ(error_of(biome_light::load_for_dimension(resources, "absent")),
            "missing data/voxelmoor/dimension_type/absent.json");
}

TEST(BiomeLightTest, RefusesLightmapAttributesInBiomes) {
  // Each case pairs the full text of a biome file with the start of the expected error. The third
  // case is accepted because another namespace makes it a different attribute; the last is cut off
  // in the middle, so it fails as JSON.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"attributes":{"visual/sky_light_factor":1}})", "biome-dependent lightmap attributes are not yet supported"},
      {R"({"attributes":{"voxelmoor:visual/night_vision_color":1}})", "biome-dependent lightmap attributes are not yet supported"},
      {R"({"attributes":{"other:visual/sky_light_factor":1}})", "<success>"},
      {R"({"attributes":[]})", "invalid biome attributes"},
      {R"({"attributes":{"Bad":1}})", "invalid resource path: Bad"},
      {R"({"attributes":)", "invalid data/voxelmoor/worldgen/biome/b.json: "},
  };
  for (const auto& [biome, expected] : cases) {
    DataPackFixture data;
    data.file(biome_file("b"), biome);
    const GameResources resources = data.open();
    // The dimension object is empty, so a failure can only come from the biome. Only the start is
    // compared, because after the file name the JSON case goes on with the parser's own message.
    EXPECT_TRUE(error_of(biome_light::load(resources, json_of("{}"))).starts_with(expected)) << biome;
  }
}

// A boolean attribute is a base value plus at most one track: unlike the lightmap, two tracks for
// the same attribute are an error even when they come from different timelines.
TEST(DimensionAttributesTest, BaseAndOneTrack) {
  DataPackFixture data;
  data.file(biome_file("plains"), R"({"attributes":{"visual/sky_color":1}})")
      .file(timeline_file("lava"), world_environment_timeline_of(fmt::format(R"("gameplay/fast_lava":{},"other:gameplay/water_evaporates":{{}})", kBoolTrack)))
      .file(timeline_file("lava2"), world_environment_timeline_of(fmt::format(R"("voxelmoor:gameplay/fast_lava":{})", kBoolTrack)))
      .file(timeline_file("both"), world_environment_timeline_of(fmt::format(R"("gameplay/fast_lava":{0},"voxelmoor:gameplay/fast_lava":{0})", kBoolTrack)))
      .file("data/voxelmoor/dimension_type/list.json", "[]")
      .file("data/voxelmoor/dimension_type/nether.json", R"({"attributes":{"gameplay/fast_lava":true}})");
  const GameResources resources = data.open();
  const BooleanAttribute plain = *dimension_attributes::parse(resources, json_of("{}"), "gameplay/fast_lava");
  EXPECT_EQ(plain, BooleanAttribute{});
  const BooleanAttribute lava = *dimension_attributes::parse(
      resources, dimension_with(R"(["lava"])", R"("attributes":{"gameplay/fast_lava":true},)"), "gameplay/fast_lava");
  EXPECT_TRUE(lava.base);
  ASSERT_EQ(lava.tracks.size(), 1u);
  EXPECT_EQ(environment::bool_attribute_at(lava, kDay), true);
  EXPECT_TRUE(dimension_attributes::load(resources, "nether", "gameplay/fast_lava")->base);
  EXPECT_EQ(error_of(dimension_attributes::parse(resources, dimension_with(R"(["lava","lava2"])"), "gameplay/fast_lava")),
            "duplicate environment attribute gameplay/fast_lava");
  EXPECT_EQ(error_of(dimension_attributes::parse(resources, dimension_with(R"(["both"])"), "gameplay/fast_lava")),
            "duplicate environment attribute gameplay/fast_lava");
  EXPECT_TRUE(error_of(dimension_attributes::parse(resources, json_of(R"({"attributes":{"gameplay/fast_lava":3}})"),
                                                   "gameplay/fast_lava"))
                  .starts_with("invalid dimension attributes: "));
  EXPECT_EQ(error_of(dimension_attributes::load(resources, "list", "gameplay/fast_lava")),
            "dimension type data/voxelmoor/dimension_type/list.json is not an object");
  EXPECT_EQ(error_of(dimension_attributes::load(resources, "absent", "gameplay/fast_lava")),
            "missing dimension type data/voxelmoor/dimension_type/absent.json");

  // Water evaporation: every biome is checked first.
  EXPECT_EQ(biome_water_evaporation::parse(resources, json_of(R"({"attributes":{"gameplay/water_evaporates":true}})"))
                ->base,
            true);
  // One biome that sets the attribute is enough to fail, even though the dimension itself is
  // empty: a single value per dimension cannot stand for it.
  DataPackFixture varying;
  varying.file(biome_file("desert"), R"({"attributes":{"gameplay/water_evaporates":true}})");
  const GameResources varying_resources = varying.open();
  EXPECT_EQ(error_of(biome_water_evaporation::parse(varying_resources, json_of("{}"))), "water evaporation varies by biome");
  DataPackFixture empty;
  const GameResources no_biomes = empty.open();
  // The dimension given is an array, yet the error is about the biomes, which shows that they are
  // looked at before the dimension is read.
  EXPECT_EQ(error_of(biome_water_evaporation::parse(no_biomes, json_of("[]"))), "biome registry is empty");
}

TEST(DimensionTimelinesTest, SkyLightLevel) {
  DataPackFixture data;
  data.file(timeline_file("a"), world_environment_timeline_of(fmt::format(R"("gameplay/sky_light_level":{},"visual/moon_phase":{{}})", world_environment_float_track(4))))
      .file(timeline_file("b"), world_environment_timeline_of(fmt::format(R"("voxelmoor:gameplay/sky_light_level":{})", world_environment_float_track(2, "add"))))
      .file(timeline_file("moon"), world_environment_timeline_of(R"("visual/moon_phase":{})"))
      .file(timeline_file("twice"), world_environment_timeline_of(fmt::format(R"("gameplay/sky_light_level":{0},"voxelmoor:gameplay/sky_light_level":{0})", world_environment_float_track(1))))
      .file(timeline_file("untracked"), R"({"clock":"day"})")
      .file(timeline_file("bad_key"), world_environment_timeline_of(R"("Bad":{})"));
  const GameResources resources = data.open();
  const SkyLightLevel none = *dimension_timelines::parse(resources, json_of("{}"));
  EXPECT_EQ(none, SkyLightLevel{});
  const SkyLightLevel level = *dimension_timelines::parse(
      resources, dimension_with(R"(["a","b","moon"])", R"("attributes":{"gameplay/sky_light_level":10},)"));
  EXPECT_EQ(level.base, 10.0f);
  EXPECT_EQ(level.tracks.size(), 2u);
  // The base of 10 is overridden to 4 by a, then b adds 2, giving 6. In the other order 10 + 2
  // would be overridden to 4, so the result depends on the order of the list.
  EXPECT_EQ(sky_light::level_at(level, kDay), 6.0f);
  EXPECT_EQ(error_of(dimension_timelines::parse(resources, json_of("[]"))), "dimension type must be an object");
  // The timeline list already refuses a timeline without tracks.
  EXPECT_EQ(error_of(dimension_timelines::parse(resources, dimension_with(R"(["a","untracked"])"))),
            "invalid timeline tracks in data/voxelmoor/timeline/untracked.json");
  EXPECT_EQ(error_of(dimension_timelines::parse(resources, dimension_with(R"(["twice"])"))), "duplicate sky light track");
  // A malformed key is an error and is not passed over like the unrelated moon phase, since a
  // resource path may not hold uppercase letters.
  EXPECT_EQ(error_of(dimension_timelines::parse(resources, dimension_with(R"(["bad_key"])"))), "invalid resource path: Bad");
}

TEST(DimensionTimelinesTest, RespawnEnvironment) {
  DataPackFixture data;
  data.file(biome_file("plains"), R"({"attributes":{"gameplay/respawn_anchor_works":true}})")
      .file(biome_file("bare"), "{}")
      .file(timeline_file("sky"), world_environment_timeline_of(fmt::format(R"("gameplay/sky_light_level":{})", world_environment_float_track(4))))
      .file(timeline_file("broken_sky"), world_environment_timeline_of(R"("gameplay/sky_light_level":{"keyframes":[]})"))
      .file(timeline_file("bed"), world_environment_timeline_of(fmt::format(R"("gameplay/bed_rule":{},"gameplay/fast_lava":{{}})", kBedTrack)))
      .file(timeline_file("bed2"), world_environment_timeline_of(fmt::format(R"("voxelmoor:gameplay/bed_rule":{})", kBedTrack)))
      .file(timeline_file("bed_twice"), world_environment_timeline_of(fmt::format(R"("gameplay/bed_rule":{0},"voxelmoor:gameplay/bed_rule":{0})", kBedTrack)))
      .file(timeline_file("broken_bed"), world_environment_timeline_of(R"("gameplay/bed_rule":{"keyframes":[]})"))
      .file("data/voxelmoor/dimension_type/broken.json", "{")
      .file("data/voxelmoor/dimension_type/fixed.json", R"({"has_fixed_time":1})");
  const GameResources resources = data.open();
  const RespawnEnvironment environment = *dimension_timelines::load(
      resources, dimension_with(R"(["sky","bed","bed2"])", R"("attributes":{"gameplay/respawn_anchor_works":false},)"));
  EXPECT_FALSE(environment.fixed_time);
  ASSERT_TRUE(environment.sky_light);
  // One list of timelines feeds two readers: sky goes to the sky light, bed and bed2 to the
  // respawn tracks. Bed rules may come from several timelines, and the fast_lava member of bed
  // counts for neither.
  EXPECT_EQ(environment.sky_light->tracks.size(), 1u);
  EXPECT_EQ(environment.respawn_tracks.size(), 2u);
  // A plain boolean is stored as an override, so a false in the dimension remains distinct from an
  // attribute that is not given.
  EXPECT_EQ(environment.dimension_rules.respawn_anchor_works, (BooleanModification{BooleanModifier::Override, false}));
  // A biome without attributes still gets an entry, with default rules; at would throw if it were
  // left out.
  EXPECT_EQ(environment.biome_rules.at(gamedata_test::id("bare")), RespawnRules{});
  EXPECT_EQ(environment.biome_rules.at(gamedata_test::id("plains")).respawn_anchor_works,
            (BooleanModification{BooleanModifier::Override, true}));

  // With a fixed time the sky light is dropped even though sky is valid and listed, while the bed
  // tracks are still read.
  const RespawnEnvironment fixed =
      *dimension_timelines::load(resources, dimension_with(R"(["sky","bed"])", R"("has_fixed_time":true,)"));
  EXPECT_TRUE(fixed.fixed_time);
  EXPECT_EQ(fixed.sky_light, std::nullopt);
  EXPECT_EQ(fixed.respawn_tracks.size(), 1u);
  // Only the sky light reader's failure is dropped.
  EXPECT_EQ(dimension_timelines::load(resources, dimension_with(R"(["broken_sky"])"))->sky_light, std::nullopt);
  EXPECT_EQ(error_of(dimension_timelines::load(resources, dimension_with(R"(["broken_bed"])"))), "empty keyframes");
  EXPECT_EQ(error_of(dimension_timelines::load(resources, dimension_with(R"(["bed_twice"])"))),
            "duplicate timeline attribute voxelmoor:gameplay/bed_rule");
  EXPECT_EQ(error_of(dimension_timelines::load(resources, json_of(R"({"has_fixed_time":1})"))), "invalid fixed-time flag");
  EXPECT_EQ(error_of(dimension_timelines::load_for_dimension(resources, "fixed")),
            "invalid environment in data/voxelmoor/dimension_type/fixed.json: invalid fixed-time flag");
  EXPECT_TRUE(error_of(dimension_timelines::load_for_dimension(resources, "broken"))
                  .starts_with("invalid environment definition data/voxelmoor/dimension_type/broken.json: "));

  DataPackFixture odd;
  odd.file(biome_file("list"), "[]");
  const GameResources odd_resources = odd.open();
  EXPECT_EQ(error_of(dimension_timelines::load(odd_resources, json_of("{}"))),
            "environment definition data/voxelmoor/worldgen/biome/list.json is not an object");
  DataPackFixture empty;
  const GameResources no_biomes = empty.open();
  EXPECT_EQ(error_of(dimension_timelines::load(no_biomes, json_of("{}"))), "biome registry is empty");
}

TEST(CelestialConstantsTest, FourOptionalConstants) {
  const nlohmann::json dimension = json_of(
      R"({"attributes":{"visual/moon_angle":0.5,"visual/star_angle":{"modifier":"minimum","argument":3},)"
      R"("visual/star_brightness":{"modifier":"divide","argument":3}}})");
  const sky_background::CelestialConstants constants = sky_background::collect_celestial_constants(
      {"visual/sun_angle", "visual/moon_angle", "visual/star_angle", "visual/star_brightness"}, dimension);
  // An absent attribute gives the default, and so does the star angle's minimum of the default and
  // 3, since the default is not above 3.
  EXPECT_EQ(constants[0], FloatAttribute{});
  EXPECT_EQ(constants[1], (FloatAttribute{.value = 0.5f, .tracks = {}}));
  EXPECT_EQ(constants[2], FloatAttribute{});
  // divide is not an accepted modifier, so this slot is empty while its neighbours keep their
  // values.
  EXPECT_EQ(constants[3], std::nullopt);
  EXPECT_EQ(sky_background::constant_float_attribute("visual/sun_angle", json_of(R"({"attributes":[]})")), std::nullopt);
}

TEST(WeatherTopologyTest, SkyLitDimensionsWithoutCeiling) {
  const auto dim = [](std::string_view text) { return *DimensionId::parse(text); };
  DataPackFixture data;
  data.file("data/voxelmoor/dimension_type/overworld.json", R"({"has_skylight":true,"has_ceiling":false})")
      .file("data/voxelmoor/dimension_type/the_nether.json", R"({"has_skylight":false})")
      .file("data/custom/dimension/sky.json", R"({"type":{"has_skylight":true,"has_ceiling":false},"generator":{}})")
      .file("data/custom/dimension/cave.json", R"({"type":{"has_skylight":true,"has_ceiling":true},"generator":{}})");
  const GameResources resources = data.open();
  std::map<DimensionId, SavedDimensionType> saved;
  saved.emplace(dim("overworld"), dim("overworld"));
  saved.emplace(dim("the_nether"), dim("the_nether"));
  saved.emplace(dim("the_end"), dim("missing_end_type"));  // never loaded
  // Folds the three outcomes into one string: the error's text, "none" for an empty optional, or
  // the ids with a space between them. An empty list would read as an empty string, distinct from
  // "none".
  const auto topology = [&](std::string_view current, const std::map<DimensionId, SavedDimensionType>* definitions) {
    Result<std::optional<WeatherTopology>> result = weather_topology::load(resources, dim(current), definitions);
    if (!result) return result.error().to_string();
    if (!*result) return std::string("none");
    std::string names;
    for (const DimensionId& id : **result) names += (names.empty() ? "" : " ") + id.to_string();
    return names;
  };
  // the_nether is out for having no sky light and cave for its ceiling. The overworld has been
  // moved in front of sky.
  EXPECT_EQ(topology("overworld", &saved), "voxelmoor:overworld custom:sky");
  EXPECT_EQ(topology("overworld", nullptr), "none");
  EXPECT_EQ(topology("custom:unknown", &saved), "none");

  DataPackFixture unset;
  unset.file("data/voxelmoor/dimension_type/overworld.json", R"({"has_skylight":true,"has_ceiling":false})")
      .file("data/voxelmoor/dimension_type/the_nether.json", R"({"has_skylight":true})")
      .file("data/custom/dimension/broken.json", R"({"type":5,"generator":{}})");
  const GameResources unset_resources = unset.open();
  std::map<DimensionId, SavedDimensionType> two;
  two.emplace(dim("overworld"), dim("overworld"));
  two.emplace(dim("the_nether"), dim("the_nether"));
  EXPECT_EQ(weather_topology::load(unset_resources, dim("overworld"), &two)->has_value(), false);
  std::map<DimensionId, SavedDimensionType> with_broken = two;
  with_broken.erase(dim("the_nether"));
  // custom:broken is known only through the pack's dimension files, not the saved map, and its
  // type 5 still fails the whole load.
  DataPackFixture broken;
  broken.file("data/voxelmoor/dimension_type/overworld.json", R"({"has_skylight":true,"has_ceiling":false})")
      .file("data/custom/dimension/broken.json", R"({"type":5,"generator":{}})");
  const GameResources broken_resources = broken.open();
  EXPECT_EQ(error_of(weather_topology::load(broken_resources, dim("overworld"), &with_broken)),
            "inline dimension type must be an object");
}

}  // namespace
}  // namespace loam
