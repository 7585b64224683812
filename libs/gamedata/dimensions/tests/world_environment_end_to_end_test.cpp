// One synthetic game folder and saved world fed through every environment reader the world opener calls.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

#include "gamedata/dimensions/biome_light.h"
#include "gamedata/dimensions/biome_list.h"
#include "gamedata/dimensions/dimension_attributes.h"
#include "gamedata/dimensions/dimension_preset.h"
#include "gamedata/dimensions/dimension_timelines.h"
#include "gamedata/dimensions/inline_dimension.h"
#include "gamedata/dimensions/weather_topology.h"
#include "gamedata/tags/tests/test_data.h"
#include "saved_world.h"
#include "testing/data_pack_fixture.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using gamedata_test::id;
using gamedata_test::tag_path;
using testing::Compound;
using testing::DataPackFixture;
using testing::error_of;
using testing::str;
using testing::WorldBuilder;

// Writes a data pack and a saved world, reads the world's dimension definitions back and passes
// them, with the opened pack, to the environment readers. A Game keeps the pack, the world folder
// and those definitions together for one case; build() has to fill it before the pack is opened or
// the definitions are used. The first test checks the values from sound data, the second the
// messages when a biome, a timeline tag or the skylight flag is broken.
struct Game {
  DataPackFixture data;
  testing::TempDir world_dir;
  gamedata_test::SavedDefinitions saved;
};

// The pack: the three built-in types, a custom dimension, two biomes, a timeline tag naming two
// timelines, a noise settings document. The world gives the overworld an inline type and a noise generator.
void build(Game& game, std::string_view tag_values, NbtTag has_skylight, std::string_view plains) {
  // The tag values are spliced in as raw JSON list items and the plains text is a whole document,
  // so a test can break either one alone. The loop tag refers back to overworld and does harm only
  // when the caller's values name it.
  game.data.pack("world")
      .file("data/voxelmoor/dimension_type/overworld.json", R"({"has_skylight":true,"has_ceiling":false})")
      .file("data/voxelmoor/dimension_type/the_nether.json", R"({"has_skylight":false,"has_ceiling":true})")
      .file("data/voxelmoor/dimension_type/the_end.json", R"({"has_skylight":false})")
      .file("data/custom/dimension/sky.json",
            R"({"type":{"has_skylight":true,"has_ceiling":false,"min_y":0,"height":256},"generator":{"type":"flat"}})")
      .file("data/voxelmoor/worldgen/biome/plains.json", plains)
      .file("data/voxelmoor/worldgen/biome/desert.json", R"({"has_precipitation":false,"temperature":2})")
      .file(tag_path("timeline", "overworld"), fmt::format(R"({{"values":[{}]}})", tag_values))
      .file(tag_path("timeline", "loop"), R"({"values":["#overworld"]})")
      .file("data/voxelmoor/timeline/day.json",
            R"({"clock":"day","period_ticks":24000,"tracks":{"visual/sky_light_factor":)"
            R"({"keyframes":[{"ticks":0,"value":1},{"ticks":12000,"value":0.5}]}}})")
      .file("data/voxelmoor/timeline/lava.json",
            R"({"clock":"day","tracks":{"gameplay/fast_lava":{"keyframes":[{"ticks":0,"value":true}]}}})")
      .file("data/voxelmoor/worldgen/noise_settings/overworld.json", R"({"sea_level":63})");
  // The skylight flag is any NBT tag the caller likes, so a test can pass a float where the others
  // pass a byte. The timelines member names a tag, which links this saved type to the pack's
  // timelines.
  const Compound inline_type{{"has_skylight", std::move(has_skylight)},
                             {"has_ceiling", std::int8_t{0}},
                             {"min_y", std::int32_t{-64}},
                             {"height", std::int32_t{384}},
                             {"timelines", str("#voxelmoor:overworld")},
                             {"attributes", Compound{{"gameplay/fast_lava", std::int8_t{1}}}}};
  const Compound noise{{"type", str("voxelmoor:noise")}, {"settings", str("voxelmoor:overworld")}};
  WorldBuilder builder(game.world_dir.path());
  builder.level(WorldBuilder::level_data());
  builder.document("data/voxelmoor/world_gen_settings.dat",
                   WorldBuilder::document_root(Compound{
                       {"seed", std::int64_t{1}},
                       {"dimensions", Compound{{"voxelmoor:overworld", Compound{{"type", inline_type}, {"generator", noise}}},
                                               {"voxelmoor:the_nether",
                                                Compound{{"type", str("voxelmoor:the_nether")}, {"generator", noise}}}}}}));
  // Has to come last, since it reads the files written just above.
  game.saved = gamedata_test::read_saved_definitions(game.world_dir.path());
}

constexpr std::string_view kPlains = R"({"has_precipitation":true,"temperature":0.8})";

TEST(WorldEnvironmentEndToEndTest, EveryReaderOfASavedWorld) {
  Game game;
  build(game, R"("day","lava")", std::int8_t{1}, kPlains);
  const GameResources resources = game.data.open();
  const auto& types = game.saved.types;
  const auto& generators = game.saved.generators;
  ASSERT_TRUE(types && generators);
  const DimensionId overworld{"voxelmoor", "overworld"};

  const DimensionTypeSource source = *dimension_preset::inline_dimension_type(resources, overworld, &*types);
  ASSERT_TRUE(std::holds_alternative<InlineDocument>(source));
  // Refers to bytes held by the source, which must therefore outlive it.
  const Bytes& bytes = *std::get<InlineDocument>(source).bytes;
  const DimensionType type = *dimension_type::from_source(resources, source, overworld);
  // The top is the lowest level plus the height: -64 + 384 = 320.
  EXPECT_EQ(type, (DimensionType{.bounds_present = true, .min_y = -64, .top_y = 320, .has_skylight = true, .has_ceiling = false}));
  const nlohmann::json document = *data_document::parse(bytes);

  const LightmapTracks lightmap = *biome_light::load(resources, document);
  // Two timelines are tagged, but only day has a track for the light; the lava one drives a
  // gameplay attribute.
  ASSERT_EQ(lightmap.size(), 1u);
  // Tick 6000 is halfway between the keyframes at 0 (value 1) and 12000 (value 0.5), which gives
  // 0.75. Floats hold that number exactly, so comparing for equality works.
  const ClockStates clocks{{DimensionId{"voxelmoor", "day"}, ClockState{.total_ticks = 6000}}};
  EXPECT_EQ(biome_light::evaluate(lightmap, type.lighting, clocks)->sky_light_factor, 0.75f);

  const BooleanAttribute fast_lava = *dimension_attributes::parse(resources, document, "gameplay/fast_lava");
  // The base comes from the byte in the saved type's attributes and the single track from the lava
  // timeline.
  EXPECT_TRUE(fast_lava.base);
  EXPECT_EQ(fast_lava.tracks.size(), 1u);
  // Nothing in the type or its timelines sets this attribute, so the default is expected.
  EXPECT_EQ(*biome_water_evaporation::parse(resources, document), BooleanAttribute{});

  const RespawnEnvironment respawn = *dimension_timelines::load(resources, document);
  ASSERT_TRUE(respawn.sky_light);
  EXPECT_EQ(respawn.sky_light->base, 15.0f);
  EXPECT_EQ(respawn.biome_rules.size(), 2u);

  EXPECT_EQ(dimension_preset::load_overworld(resources, &*generators), GeneratorKind::Normal);
  // The generator in the save names the noise settings document, whose sea level is 63.
  EXPECT_EQ(dimension_preset::generator_settings(resources, overworld, &*generators), 63);
  // This dimension is not in the save. It is found in the pack, where its flat generator gives the
  // fixed level.
  EXPECT_EQ(dimension_preset::generator_settings(resources, DimensionId{"custom", "sky"}, &*generators),
            dimension_preset::kFlatSeaLevel);
  EXPECT_EQ(biome_list::load(resources)->size(), 2u);

  const auto topology = *weather_topology::load(resources, overworld, &*types);
  // Both members have skylight and no ceiling. The nether fails on both counts and the end has no
  // skylight, so neither belongs to the result.
  EXPECT_EQ(topology, (WeatherTopology{overworld, DimensionId{"custom", "sky"}}));
}

TEST(WorldEnvironmentEndToEndTest, BrokenInputsGiveTheirMessages) {
  {
    Game game;
    build(game, R"("day","lava")", std::int8_t{1}, R"({"has_precipitation":)");
    const GameResources resources = game.data.open();
    const auto& types = game.saved.types;
    ASSERT_TRUE(types);
    const nlohmann::json document = *data_document::parse(
        *std::get<InlineDocument>(*dimension_preset::inline_dimension_type(resources, {"voxelmoor", "overworld"}, &*types)).bytes);
    // Only the prefix is compared, because the rest is the JSON parser's own wording. The same
    // broken biome gets a different prefix from each of the two readers.
    EXPECT_TRUE(error_of(biome_light::load(resources, document))
                    .starts_with("invalid data/voxelmoor/worldgen/biome/plains.json: "));
    EXPECT_TRUE(error_of(dimension_timelines::load(resources, document))
                    .starts_with("invalid environment definition data/voxelmoor/worldgen/biome/plains.json: "));
    EXPECT_EQ(biome_list::load(resources)->size(), 1u);  // the broken biome is left out
  }
  {
    Game game;
    // Overworld now names loop, which names overworld again. Each reader that follows the type's
    // timelines must stop with the same message.
    build(game, R"("day","#loop")", std::int8_t{1}, kPlains);
    const GameResources resources = game.data.open();
    const auto& types = game.saved.types;
    ASSERT_TRUE(types);
    const nlohmann::json document = *data_document::parse(
        *std::get<InlineDocument>(*dimension_preset::inline_dimension_type(resources, {"voxelmoor", "overworld"}, &*types)).bytes);
    EXPECT_EQ(error_of(biome_light::load(resources, document)), "cyclic timeline tag");
    EXPECT_EQ(error_of(dimension_attributes::parse(resources, document, "gameplay/fast_lava")), "cyclic timeline tag");
    EXPECT_EQ(error_of(dimension_timelines::load(resources, document)), "cyclic timeline tag");
  }
  {
    Game game;
    // NaN is neither true nor false. Reading the save still succeeds, and the error appears when
    // the saved type is turned into a document.
    build(game, R"("day","lava")", std::numeric_limits<float>::quiet_NaN(), kPlains);
    const GameResources resources = game.data.open();
    const auto& types = game.saved.types;
    ASSERT_TRUE(types);
    EXPECT_EQ(error_of(dimension_preset::inline_dimension_type(resources, {"voxelmoor", "overworld"}, &*types)),
              "non-finite dimension boolean");
    // The weather reader looks at the same saved type and must pass the error on instead of
    // leaving the dimension out.
    EXPECT_EQ(error_of(weather_topology::load(resources, {"voxelmoor", "overworld"}, &*types)),
              "non-finite dimension boolean");
  }
}

}  // namespace
}  // namespace loam
