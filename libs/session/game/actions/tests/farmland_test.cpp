/*
 * Checks what one cell of farmland decides on a single step: to change its moisture, to stay as it
 * is, to turn to dirt, or to report that it cannot tell. Each case builds a small world and a set
 * of tables, reads both through farmland_reads and compares the returned step, which is not
 * applied to the world here. Rain is switched off when a field is built and turned on by the cases
 * that need it, so water, crops and rain can be judged apart. The last test asks whether a list of
 * cells in one section holds farmland with something to do.
 */
#include "session/blocks/growth/farmland.h"

#include <gtest/gtest.h>

#include "session/game/actions/tests/use_support.h"
#include "session/game/state/game_reads.h"
#include "session/game/state/restore.h"

namespace loam {
namespace {

using testing::block;
using testing::UseFixture;

// One block above the stone floor at y 39. In chunk terms it lies in chunk 0, 0 and section 2,
// since 40 / 16 rounds down to 2; the heightmap and cell index used further down depend on that.
constexpr IVec3 kFarmland{0, 40, 0};

BlockState farmland(std::string_view moisture) { return block("voxelmoor:farmland", {{"moisture", moisture}}); }

// Farmland on a stone floor under clear skies, with the hydration mask and the maintenance tag
// holding wheat installed, and then `change` made to the tables.
struct Field {
  UseFixture fx;
  explicit Field(std::string_view moisture, const std::function<void(testing::WorldFixture&)>& more = {},
                 std::uint8_t mask = kFarmlandWater | kFarmlandFlowingWater,
                 const std::function<void(WorldTables&)>& change = {})
      : fx(
            [&](testing::WorldFixture& w) {
              // The floor reaches six blocks out, two past the four-block search square, and stays
              // below the farmland so that it blocks nothing beside or above it.
              w.fill(IVec3{-6, 39, -6}, IVec3{6, 39, 6}, "voxelmoor:stone");
              w.set(kFarmland, farmland(moisture));
              // Runs after the floor and the farmland are placed, so a case can add to them or
              // overwrite them.
              if (more) more(w);
            },
            testing::use_data([&](WorldTables& t) {
              t.farmland_water_mask = mask;
              BlockTagSet tag;
              tag.tags[ResourceId{"voxelmoor", "maintains_farmland"}] = IdTextSet{"voxelmoor:wheat"};
              t.farmland_maintenance_tag = Shared<BlockTagSet>::make(std::move(tag));
              // Runs last, so a case can take away the mask or the tag that was just installed.
              if (change) change(t);
            })) {
    // With participation 0 the step counts the weather as dry rather than unknown, so a field
    // without water gets a definite answer even though no heightmap is installed.
    fx.game().restores.weather_participation = 0;
  }
  // Takes fresh reads on each call, so changes a test makes to the game after construction are
  // seen.
  FarmlandStep step() { return farmland::moisture_step(farmland_reads(fx.game()), kFarmland); }
};

TEST(FarmlandMoistureStep, WaterWithinFourBlocksAtItsLevelOrOneUp) {
  const BlockState water = block("voxelmoor:water", {{"level", "0"}});
  // The first two are opposite corners of the square, one at the farmland's level and one a block
  // higher. The others each miss by one: five blocks out, one below, and two above.
  const struct {
    IVec3 water;
    bool hydrated;
  } cases[] = {
      {{4, 40, 4}, true}, {{-4, 41, -4}, true}, {{5, 40, 0}, false}, {{0, 39, 1}, false}, {{0, 42, 0}, false},
  };
  for (const auto& c : cases) {
    Field f("3", [&](testing::WorldFixture& w) { w.set(c.water, water); });
    // Hydration jumps straight to 7, while drying takes off one at a time, so 3 becomes 2.
    EXPECT_EQ(f.step(), c.hydrated ? (FarmlandStep{FarmlandChange::SetMoisture, 7})
                                   : (FarmlandStep{FarmlandChange::SetMoisture, 2}))
        << c.water.x << " " << c.water.y << " " << c.water.z;
  }
  // Farmland already at 7 has nothing to gain from water, and a Leave step carries moisture 0.
  Field wet("7", [&](testing::WorldFixture& w) { w.set(IVec3{1, 40, 0}, water); });
  EXPECT_EQ(wet.step(), (FarmlandStep{FarmlandChange::Leave, 0}));
}

TEST(FarmlandMoistureStep, DryFarmlandTurnsToDirtUnlessACropKeepsIt) {
  // At moisture 0 with no water there is nothing left to lose, so the step falls through to dirt.
  Field bare("0");
  EXPECT_EQ(bare.step().change, FarmlandChange::ToDirt);
  Field planted("0", [](testing::WorldFixture& w) {
    w.set(IVec3{0, 41, 0}, block("voxelmoor:wheat", {{"age", "0"}}));
  });
  EXPECT_EQ(planted.step().change, FarmlandChange::Leave);
  // Without the tag nobody can say whether a crop would keep the farmland, so the answer is
  // Unknown, not ToDirt, even with only air above.
  Field without_tag("0", {}, kFarmlandWater | kFarmlandFlowingWater,
                    [](WorldTables& t) { t.farmland_maintenance_tag.reset(); });
  EXPECT_EQ(without_tag.step().change, FarmlandChange::Unknown);
}

TEST(FarmlandMoistureStep, UndecidedWhenTheSearchOrTheWeatherCannotTell) {
  {
    // The square reaches into chunk -2, which the world does not hold.
    UseFixture fx(
        [](testing::WorldFixture& w) {
          // Four blocks west of -14 is -18, and chunk -1 ends at -16, so part of the search cannot
          // be read. A missing chunk must not count as "no water", or this dry cell would turn to
          // dirt.
          w.set(IVec3{-14, 40, 0}, farmland("0"));
        },
        testing::use_data([](WorldTables& t) { t.farmland_water_mask = kFarmlandWater; }));
    fx.game().restores.weather_participation = 0;
    EXPECT_EQ(farmland::moisture_step(farmland_reads(fx.game()), IVec3{-14, 40, 0}).change, FarmlandChange::Unknown);
  }
  {
    Field f("7");
    // No water is in reach, so the outcome rests on rain, and this participation value leaves rain
    // undecided.
    f.fx.game().restores.weather_participation = 2;
    EXPECT_EQ(f.step().change, FarmlandChange::Unknown);
  }
  {
    // Without the mask no block can be classed as hydrating or not, so the search has no result.
    Field f("3", {}, kFarmlandWater | kFarmlandFlowingWater, [](WorldTables& t) { t.farmland_water_mask.reset(); });
    EXPECT_EQ(f.step().change, FarmlandChange::Unknown);
  }
  {
    Field f("3");
    // Moisture 8 is above the 7 that hydration sets; such a state gives Unknown instead of being
    // clamped.
    f.fx.set(kFarmland, block("voxelmoor:farmland", {{"moisture", "8"}}));
    EXPECT_EQ(f.step().change, FarmlandChange::Unknown);
  }
}

TEST(FarmlandMoistureStep, AnEmptyOnlyTagHydratesAmongKnownBlocks) {
  // No water is placed, yet 2 rises to 7: the mask alone decides what hydrates, and here blocks
  // without fluid match it.
  Field f("2", {}, kFarmlandEmpty);
  EXPECT_EQ(f.step(), (FarmlandStep{FarmlandChange::SetMoisture, 7}));
}

// Rain on the block above the farmland: sky-lit, open to the sky by the motion-blocking heightmap
// (`top` is the y of the highest block of chunk 0's columns) and in a biome where it rains.
void rain_on(Field& f, std::int32_t top = kFarmland.y, bool biome_rains = true) {
  LoadedGame& g = f.fx.game();
  g.opening_rules.has_skylight = true;
  g.restores.weather_participation = 1;
  g.restores.weather_levels = WeatherLevels{1.0f, 0.0f, 1.0f, 0.0f};
  Heightmaps column;
  column.min_y = 0;
  column.max_y = 64;
  for (auto& c : column.columns) {
    c = std::array<std::uint32_t, kHeightmapColumns>{};
    // Columns store the first free y above the highest block, counted from min_y, which is 0 here:
    // a top of 40 is stored as 41. Every map of the chunk gets the same height, so it does not
    // matter which one the rain check reads.
    c->fill(static_cast<std::uint32_t>(top + 1));
  }
  g.heightmaps_mut()[ChunkPos{0, 0}] = Shared<Heightmaps>::make(column);
  PrecipitationBiomes biomes;
  biomes["voxelmoor:plains"] = BiomeClimate{0.8f, biome_rains, BiomeClimate::TemperatureModifier::None};
  restore::set_precipitation_environment(g.setup, Shared<PrecipitationBiomes>::make(std::move(biomes)), 1, 63);
}

TEST(FarmlandMoistureStep, RainWetsOpenFarmland) {
  const BlockState water = block("voxelmoor:water", {{"level", "0"}});
  const auto with_water = [&](testing::WorldFixture& w) { w.set(IVec3{2, 40, 0}, water); };
  const struct {
    const char* what;
    std::string_view moisture;
    std::function<void(testing::WorldFixture&)> world;
    std::int32_t top;
    bool biome_rains;
    bool heightmap;
    FarmlandStep expected;
  } cases[] = {
      {"rain on dry farmland", "3", {}, kFarmland.y, true, true, {FarmlandChange::SetMoisture, 7}},
      {"rain on wet farmland", "7", {}, kFarmland.y, true, true, {FarmlandChange::Leave, 0}},
      {"a roof above",
       "3",
       [](testing::WorldFixture& w) {
         // The stone and the `top` of 45 go together: rain_on writes the heightmap itself and does
         // not work it out from the blocks.
         w.set(IVec3{0, 45, 0}, "voxelmoor:stone");
       },
       45,
       true,
       true,
       {FarmlandChange::SetMoisture, 2}},
      {"a biome without rain", "3", {}, kFarmland.y, false, true, {FarmlandChange::SetMoisture, 2}},
      {"wet farmland where rain cannot be told",
       "7",
       with_water,
       kFarmland.y,
       true,
       false,
       {FarmlandChange::Unknown, 0}},
      {"water nearby where rain cannot be told",
       "3",
       with_water,
       kFarmland.y,
       true,
       false,
       {FarmlandChange::SetMoisture, 7}},
      {"dry farmland where rain cannot be told", "3", {}, kFarmland.y, true, false, {FarmlandChange::Unknown, 0}},
  };
  for (const auto& c : cases) {
    Field f(c.moisture, c.world);
    rain_on(f, c.top, c.biome_rains);
    // It still rains, but without heights the step cannot tell whether the sky is open. Moisture 3
    // beside water rises to 7 regardless, whereas 7 beside water and 3 without water both give
    // Unknown.
    if (!c.heightmap) f.fx.game().heightmaps_mut().clear();
    EXPECT_EQ(f.step(), c.expected) << c.what;
  }
  // The same open farmland under a clear sky only dries.
  Field clear("3");
  rain_on(clear);
  // A rain level of 0.1 is too low to count as rain, so the answer is a definite drying from 3 to
  // 2.
  clear.fx.game().restores.weather_levels->rain = 0.1f;
  EXPECT_EQ(clear.step(), (FarmlandStep{FarmlandChange::SetMoisture, 2}));
}

TEST(FarmlandNeedsTick, AsksTheListedFarmland) {
  Field f("3");
  // 40 & 15 is 8, the height within the section, and 8 << 8 gives cell 2048. The next index is a
  // neighbour at the same height, which is air.
  const std::uint64_t farmland_cell = (40 & 15) << 8;  // x 0, z 0 in section 2
  const std::uint64_t air_cell = farmland_cell + 1;
  // The farmland comes second in the list, so the search has to go on past a cell that is not
  // farmland.
  EXPECT_TRUE(
      farmland::needs_tick(farmland_reads(f.fx.game()), 0, 0, 2, std::vector<std::uint64_t>{air_cell, farmland_cell}));
  // A section has 16 * 16 * 16 = 4096 cells, so 5000 lies outside it and must be passed over.
  EXPECT_FALSE(farmland::needs_tick(farmland_reads(f.fx.game()), 0, 0, 2, std::vector<std::uint64_t>{air_cell, 5000}));
  EXPECT_FALSE(farmland::needs_tick(farmland_reads(f.fx.game()), 0, 0, 2, std::vector<std::uint64_t>{}));
  // Chunk 1 << 27 would start at block 2^31, one past the largest signed 32-bit coordinate; the
  // answer is false.
  EXPECT_FALSE(
      farmland::needs_tick(farmland_reads(f.fx.game()), 1 << 27, 0, 2, std::vector<std::uint64_t>{farmland_cell}));
  // Being farmland is not enough: at moisture 7 beside water the step would be Leave, so no tick
  // is wanted.
  Field wet("7", [](testing::WorldFixture& w) { w.set(IVec3{1, 40, 0}, block("voxelmoor:water", {{"level", "0"}})); });
  EXPECT_FALSE(farmland::needs_tick(farmland_reads(wet.fx.game()), 0, 0, 2, std::vector<std::uint64_t>{farmland_cell}));
}

}  // namespace
}  // namespace loam
