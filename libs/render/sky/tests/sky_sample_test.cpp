/*
 * Tests how a camera position, a loaded world and clock states turn an EnvironmentData into
 * SkyValues. The tests build a world whose biomes follow a function of block coordinates, alter
 * the groups of plain_environment they are about, and call sky_background::sample_sky. The sampler
 * weighs the biomes of six cells on each axis around the camera, blends each group's modified
 * values by those weights and then applies the timeline tracks. Missing or invalid input withholds
 * either one group or the entire result, and many cases settle which.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "render/sky/sky_background.h"
#include "render/sky/tests/plain_environment.h"

namespace loam {
namespace {

constexpr std::string_view kA = "voxelmoor:a";
constexpr std::string_view kB = "voxelmoor:b";

// Chosen from the block coordinates of a biome cell's lowest corner.
using CellBiome = std::function<std::string_view(std::int32_t x, std::int32_t y, std::int32_t z)>;

// Chunks -2 to 2 on both axes, sections from y -64 to 319, minus the chunks in `missing`.
LoadedWorld world_of(const CellBiome& biome, std::initializer_list<ChunkPos> missing = {}) {
  LoadedWorld world("voxelmoor:overworld");
  for (std::int32_t cx = -2; cx <= 2; ++cx) {
    for (std::int32_t cz = -2; cz <= 2; ++cz) {
      // A chunk listed as missing gets no entry in the world's map, which the sampler treats as
      // not loaded.
      if (std::ranges::find(missing, ChunkPos{cx, cz}) != missing.end()) continue;
      Chunk chunk{std::nullopt, {cx, cz}, {}, true};
      for (std::int8_t sy = -4; sy < 20; ++sy) {
        Section section;
        section.biomes = SharedArray<NameId, kSectionBiomeCells>::build([&](auto& cells) {
          for (std::size_t i = 0; i < kSectionBiomeCells; ++i) {
            // In the cell index, bits 0 and 1 select x, bits 2 and 3 z, and bits 4 and 5 y: i = 27
            // lies at x 12, z 8, y 4 within its section. As i is unsigned, a negative chunk wraps
            // in the sum and the cast brings it back, so chunk -1 with i = 3 gives -16 + 12 = -4.
            const auto x = static_cast<std::int32_t>(cx * 16 + (i & 3) * 4);
            const auto z = static_cast<std::int32_t>(cz * 16 + ((i >> 2) & 3) * 4);
            const auto y = static_cast<std::int32_t>(sy * 16 + ((i >> 4) & 3) * 4);
            // A cell stores an id instead of text, so the name has to be interned in the very
            // world that is returned.
            cells[i] = world.intern_name(std::string(biome(x, y, z)));
          }
        });
        chunk.sections[sy] = Shared<Section>::make(std::move(section));
      }
      world.chunks[{cx, cz}] = Shared<Chunk>::make(std::move(chunk));
    }
  }
  return world;
}

LoadedWorld uniform_world(std::string_view biome) {
  // The lambda can hold the parameter by reference because world_of finishes calling it before it
  // returns.
  return world_of([&](std::int32_t, std::int32_t, std::int32_t) { return biome; });
}

BiomeEntry<RgbModifier> override_rgb(RgbColor color) {
  return BiomeEntry<RgbModifier>::of({RgbModifier::Mode::Override, color});
}

const ResourceId kDayClock = *ResourceId::parse("day");
// Holds the one clock that constant_track names. Tests pass an empty ClockStates instead to make
// timed groups unavailable.
const ClockStates kClocks{{*DimensionId::parse("day"), ClockState{.total_ticks = 5}}};

// With one keyframe and no period the value does not depend on the tick, so results depend on the
// clock being there and not on its 5 ticks.
TimelineTrack constant_track(Vec3 value, bool float_values, TrackModifier modifier = TrackModifier::Override) {
  return TimelineTrack{.clock = kDayClock,
                       .keyframes = {{0, value}},
                       .period = std::nullopt,
                       .ease = {},
                       .float_values = float_values,
                       .modifier = modifier};
}

// The value fills all three components. The modifier goes into kind and the track stays an
// override, the same shape that parse_float_track produces.
FloatAttributeTrack sky_sample_float_track(float value, std::uint8_t slot, FloatModifier kind) {
  return {constant_track({value, value, value}, true), slot, kind};
}

constexpr std::array<double, 3> kCamera{9.0, 64.0, 8.0};

// With one biome everywhere the weights cancel out, so each value is the base with that biome's
// modifier applied, whatever the camera's position.
TEST(SkySample, OneBiomeGivesItsOwnValues) {
  EnvironmentData e = testing::plain_environment({kA});
  e.skybox_color_by_biome[std::string(kA)] = override_rgb({0.7f, 0.6f, 0.5f});
  e.fog_color_by_biome[std::string(kA)] = BiomeEntry<RgbModifier>::of({RgbModifier::Mode::Multiply, {0.5f, 1, 2}});
  e.fog_distances_by_biome[std::string(kA)] = BiomeEntry<FogDistances>::of(
      {.start = FloatModification{FloatModifier::Add, 3}, .end = std::nullopt, .sky_end = FloatModification{}});
  e.celestial[1]->by_biome[std::string(kA)] = BiomeEntry<FloatModification>::of({FloatModifier::Override, 0.25f});
  const SkyValues values = *sky_background::sample_sky(e, uniform_world(kA), {0.3, 70.1, -5.7}, kClocks);
  EXPECT_EQ(values.skybox_color, (RgbColor{0.7f, 0.6f, 0.5f}));
  // The base is 0.5 in each channel, multiplied by 0.5, 1 and 2.
  EXPECT_EQ(values.fog_color, (RgbColor{0.25f, 0.5f, 1.0f}));
  // The start is 0 + 3. The biome does not set the end, so the base 1024 stays.
  EXPECT_EQ(values.fog, (FogValues{3, 1024}));
  // A default FloatModification overrides with 0, which takes the sky end from 512 to 0. The
  // colour is that of the skybox.
  EXPECT_EQ(values.sky_fog, (SkyFogValues{values.skybox_color, 0}));
  EXPECT_EQ(values.water_fog, (WaterFogValues{-8, 96, {0.02f, 0.02f, 0.2f}}));
  EXPECT_EQ(values.sun_angle, 0.0f);
  EXPECT_EQ(values.moon_angle, 0.25f);
  EXPECT_EQ(values.star_brightness, 0.5f);
  EXPECT_EQ(values.sunrise, (SunriseValues{0, ArgbColor{}}));
  EXPECT_EQ(values.moon_phase, 3);
  EXPECT_FALSE(values.skybox_none);
}

TEST(SkySample, TwoBiomesBlendByTheKernel) {
  EnvironmentData e = testing::plain_environment({kA, kB});
  e.fog_color_by_biome[std::string(kA)] = override_rgb({1, 0, 0});
  e.fog_color_by_biome[std::string(kB)] = override_rgb({0, 0, 1});
  e.celestial[2]->by_biome[std::string(kB)] = BiomeEntry<FloatModification>::of({FloatModifier::Override, 8});
  const LoadedWorld world = world_of([](std::int32_t x, std::int32_t, std::int32_t) { return x < 8 ? kA : kB; });
  const std::array<double, 3> camera{9.0, 64.3, 7.1};

  // The weights the sampler should sum, cell by cell in its own order.
  const std::array<double, 7> kernel{0, 1, 4, 6, 4, 1, 0};
  // For x 9, q is 9 / 4 - 0.5 = 1.75, so frac is 0.75 and the first cell is 1 - 2 = -1. The
  // weights come out as 0.25, 1.75, 4.5, 5.5, 3.25 and 0.75, which add up to 16.
  const auto axis = [&](double c) {
    const double q = c * 0.25 - 0.5;
    const double frac = q - std::floor(q);
    std::array<double, 6> w{};
    for (std::size_t i = 0; i < 6; ++i) w[i] = kernel[i + 1] + frac * (kernel[i] - kernel[i + 1]);
    return std::pair{w, static_cast<std::int32_t>(std::floor(q)) - 2};
  };
  const auto [wx, first_x] = axis(camera[0]);
  const auto [wy, first_y] = axis(camera[1]);
  const auto [wz, first_z] = axis(camera[2]);
  double a = 0, b = 0;
  // On x, cells -1 to 1 start below block 8 and give a 6.5 of 16, and cells 2 to 4 give b the
  // other 9.5, so t is about 0.594. The nesting z, x, y must stay as it is, because a
  // floating-point sum depends on its order and the results below are compared exactly.
  for (std::size_t dz = 0; dz < 6; ++dz)
    for (std::size_t dx = 0; dx < 6; ++dx)
      for (std::size_t dy = 0; dy < 6; ++dy)
        ((first_x + static_cast<int>(dx)) * 4 < 8 ? a : b) += wx[dx] * wy[dy] * wz[dz];
  EXPECT_NEAR(a + b, 4096.0, 1e-9);  // 16 on each axis
  const float t = static_cast<float>(b / (a + b));
  ASSERT_GT(t, 0.0f);
  ASSERT_LT(t, 1.0f);

  const SkyValues values = *sky_background::sample_sky(e, world, camera, kClocks);
  // Spelled as from + t * (to - from) in float, since a rearranged formula could round differently
  // and fail the exact comparison. Red is about 0.406 and blue about 0.594.
  EXPECT_EQ(values.fog_color, (RgbColor{1.0f + t * (0.0f - 1.0f), 0, 0.0f + t * (1.0f - 0.0f)}));
  EXPECT_EQ(values.star_angle, 0.0f + t * (8.0f - 0.0f));

  // A biome missing from one group's map withholds that group only; from the skybox map, everything.
  e.fog_color_by_biome.erase(std::string(kB));
  const SkyValues partial = *sky_background::sample_sky(e, world, camera, kClocks);
  EXPECT_FALSE(partial.fog_color);
  EXPECT_TRUE(partial.fog && partial.star_angle);
  e.skybox_color_by_biome.erase(std::string(kB));
  EXPECT_FALSE(sky_background::sample_sky(e, world, camera, kClocks));
}

TEST(SkySample, ZeroWeightCellsMustStillBeLoaded) {
  // x 6 lies on a cell boundary: the last cell on x (block 16, chunk 1) has weight 0.
  EnvironmentData e = testing::plain_environment({kA, kB});
  e.fog_color_by_biome[std::string(kA)] = override_rgb({1, 0, 0});
  e.fog_color_by_biome[std::string(kB)] = override_rgb({0, 0, 1});
  const CellBiome split = [](std::int32_t x, std::int32_t, std::int32_t) { return x < 16 ? kA : kB; };
  const std::array<double, 3> camera{6.0, 64.5, 8.5};
  // At x 6, q is exactly 1 and frac is 0, so the window is cells -1 to 4 and the last weight is 0.
  // Biome b occurs in that last cell alone, and the colour is purely that of a.
  EXPECT_EQ(sky_background::sample_sky(e, world_of(split), camera, kClocks)->fog_color, (RgbColor{1, 0, 0}));
  // On z the window covers blocks -4 to 19, in chunks -1, 0 and 1. These three missing chunks are
  // therefore the ones that hold the zero-weight cells.
  EXPECT_FALSE(sky_background::sample_sky(e, world_of(split, {{1, -1}, {1, 0}, {1, 1}}), camera, kClocks));
  EnvironmentData without_b = e;
  without_b.skybox_color_by_biome.erase(std::string(kB));
  // Biome b adds nothing to the colour, yet its missing skybox entry withholds the result: a biome
  // counts as met even at weight 0.
  EXPECT_FALSE(sky_background::sample_sky(without_b, world_of(split), camera, kClocks));
  // A step further in, the zero-weight cell is in chunk 0 and chunk 1 is not needed.
  EXPECT_TRUE(sky_background::sample_sky(e, world_of(split, {{1, -1}, {1, 0}, {1, 1}}), {2.0, 64.5, 8.5}, kClocks));
}

TEST(SkySample, WholeResultWithheld) {
  const EnvironmentData e = testing::plain_environment({kA});
  const LoadedWorld world = uniform_world(kA);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // 8589934590 / 4 - 0.5 is 2147483647, the largest 32-bit integer, so the cells after it cannot
  // be numbered; the negative value lands on the smallest one in the same way. For 3e9 the cell,
  // 749999999, still fits, but four times that does not.
  const std::array<std::array<double, 3>, 5> cameras{{
      {nan, 64, 0},
      {0, infinity, 0},
      {0, 64, 8589934590.0},  // beyond the last cell coordinate
      {0, 64, -8589934590.0},
      {0, 64, 3e9},  // cells whose blocks would not fit 32 bits
  }};
  for (const auto& camera : cameras) EXPECT_FALSE(sky_background::sample_sky(e, world, camera, kClocks)) << camera[2];
  // An unloaded chunk within two cells of the camera.
  EXPECT_FALSE(sky_background::sample_sky(e, world_of([](auto...) { return kA; }, {{-1, 0}}), {1.0, 64, 8}, kClocks));
  // At x 12 the window starts at cell 0, so chunk -1 is not read. At x 1 it starts at cell -3,
  // which is block -12 in the missing chunk.
  EXPECT_TRUE(sky_background::sample_sky(e, world_of([](auto...) { return kA; }, {{-1, 0}}), {12.0, 64, 8}, kClocks));
  // A skybox colour track on a clock the world lacks.
  EnvironmentData timed = e;
  timed.skybox_color_tracks.push_back(constant_track({1, 1, 1}, false));
  EXPECT_TRUE(sky_background::sample_sky(timed, world, kCamera, kClocks));
  // The skybox colour is required, so a missing clock for its track withholds everything and not
  // just one group.
  EXPECT_FALSE(sky_background::sample_sky(timed, world, kCamera, ClockStates{}));
}

TEST(SkySample, TracksApplyInOrder) {
  EnvironmentData e = testing::plain_environment({kA});
  // The override sets 0.5 and the multiply then gives 0.25, 0.5 and 1. In the opposite order the
  // override would win and leave 0.5 in each channel.
  e.skybox_color_tracks = {constant_track({0.5f, 0.5f, 0.5f}, false),
                           constant_track({0.5f, 1, 2}, false, TrackModifier::Multiply)};
  e.fog_distance_tracks = {{sky_sample_float_track(10, 0, FloatModifier::Add), sky_sample_float_track(100, 1, FloatModifier::Minimum),
                            sky_sample_float_track(-4, 2, FloatModifier::Maximum)}};
  e.celestial[0]->tracks = {sky_sample_float_track(2, 0, FloatModifier::Subtract)};
  e.sunrise->sunrise_color_tracks = {SunriseColorTrack{ColorModifier::Kind::Override, constant_track({1, 0, 0}, false),
                                                       constant_track({0.5f, 0.5f, 0.5f}, true)}};
  const SkyValues values = *sky_background::sample_sky(e, uniform_world(kA), kCamera, kClocks);
  EXPECT_EQ(values.skybox_color, (RgbColor{0.25f, 0.5f, 1.0f}));
  // The start is 0 + 10 and the end the smaller of 1024 and 100. The sky end below is the larger
  // of 512 and -4.
  EXPECT_EQ(values.fog, (FogValues{10, 100}));
  EXPECT_EQ(values.sky_fog->end, 512.0f);
  EXPECT_EQ(values.sun_angle, -2.0f);
  EXPECT_EQ(values.sunrise->color, (ArgbColor{1, 0, 0, 0.5f}));
  // A missing clock withholds each timed group on its own.
  e.skybox_color_tracks.clear();
  // The skybox tracks had to go first, or the missing clock would withhold the entire result. The
  // sunrise is lost through its colour track alone, as its own sun angle has no tracks here.
  const SkyValues clockless = *sky_background::sample_sky(e, uniform_world(kA), kCamera, ClockStates{});
  EXPECT_FALSE(clockless.fog || clockless.sky_fog || clockless.sun_angle || clockless.sunrise);
  EXPECT_TRUE(clockless.moon_angle && clockless.fog_color && clockless.water_fog);
}

TEST(SkySample, NonFiniteFogDistances) {
  // An infinite distance multiplied by a track's 0 comes out NaN.
  EnvironmentData e = testing::plain_environment({kA});
  e.fog_distances = FogSlots{0, std::numeric_limits<float>::infinity(), 512};
  e.fog_distance_tracks = {{sky_sample_float_track(0, 1, FloatModifier::Multiply)}};
  const SkyValues nan_end = *sky_background::sample_sky(e, uniform_world(kA), kCamera, kClocks);
  // A NaN end comes out as 0, and the fog is still given.
  EXPECT_EQ(nan_end.fog, (FogValues{0, 0}));
  e.fog_distances = FogSlots{std::numeric_limits<float>::infinity(), 1024, 512};
  e.fog_distance_tracks = {{sky_sample_float_track(0, 0, FloatModifier::Multiply)}};
  const SkyValues nan_start = *sky_background::sample_sky(e, uniform_world(kA), kCamera, kClocks);
  // A NaN start is treated differently from a NaN end: it withholds both the fog and the sky fog,
  // and leaves the other groups alone.
  EXPECT_FALSE(nan_start.fog || nan_start.sky_fog);
  EXPECT_TRUE(nan_start.water_fog && nan_start.fog_color);
  e.fog_distances = FogSlots{0, std::numeric_limits<float>::infinity(), 512};
  // This leaves a list that is present but empty, so no track touches the infinite end, and the
  // fog is withheld for it.
  e.fog_distance_tracks.emplace();
  EXPECT_FALSE(sky_background::sample_sky(e, uniform_world(kA), kCamera, kClocks)->fog);
}

TEST(SkySample, InvalidEntryWithholdsOnlyItsGroup) {
  EnvironmentData e = testing::plain_environment({kA, kB});
  e.fog_color_by_biome[std::string(kB)] = BiomeEntry<RgbModifier>::invalid();
  e.celestial[1]->by_biome[std::string(kB)] = BiomeEntry<FloatModification>::invalid();
  // At z 8 the window is cells -1 to 4, and the last two start at blocks 12 and 16, inside biome
  // b. At z -12 it is cells -6 to -1, which do not meet b at all.
  const LoadedWorld world = world_of([](std::int32_t, std::int32_t, std::int32_t z) { return z < 12 ? kA : kB; });
  const SkyValues values = *sky_background::sample_sky(e, world, kCamera, kClocks);
  EXPECT_FALSE(values.fog_color || values.moon_angle);
  EXPECT_TRUE(values.fog && values.sky_fog && values.water_fog && values.sunrise && values.sun_angle &&
              values.star_brightness);
  // Away from biome b, the groups come back.
  EXPECT_TRUE(sky_background::sample_sky(e, world, {9.0, 64.0, -12.0}, kClocks)->fog_color);
}

TEST(SkySample, NoneSkyboxFogsTheSkyWithTheSkyColour) {
  EnvironmentData e = testing::plain_environment({kA});
  e.skybox_none = true;
  e.skybox_color = {0.9f, 0.9f, 0.9f};
  e.sky_color = RgbColor{0.1f, 0.1f, 0.1f};
  // Empties all four celestial entries, the state in which the loader leaves them for this skybox.
  // The angles and the star brightness are then withheld without failing the sample.
  e.celestial = {};
  e.moon_phase.reset();
  const SkyValues values = *sky_background::sample_sky(e, uniform_world(kA), kCamera, kClocks);
  EXPECT_TRUE(values.skybox_none);
  EXPECT_EQ(values.skybox_color, (RgbColor{0.9f, 0.9f, 0.9f}));
  // The 0.1 comes from sky_color and not from the skybox's 0.9. For other skyboxes, as in the
  // first test, the sky fog takes the skybox colour.
  EXPECT_EQ(values.sky_fog->color, (RgbColor{0.1f, 0.1f, 0.1f}));
  EXPECT_EQ(values.moon_phase, moon_phase::kNoPhase);
  EXPECT_FALSE(values.sun_angle || values.star_brightness);
  e.sky_color.reset();
  // Without a sky colour there is no substitute from the skybox: the sky fog is withheld, and the
  // rest of the result still comes back.
  EXPECT_FALSE(sky_background::sample_sky(e, uniform_world(kA), kCamera, kClocks)->sky_fog);
}

TEST(SkySample, MoonPhaseByBiome) {
  EnvironmentData e = testing::plain_environment({kA, kB});
  const LoadedWorld world = world_of([](std::int32_t x, std::int32_t, std::int32_t) { return x < 0 ? kA : kB; });
  // Without per-biome phases the camera's block is never asked, even far above the world.
  EXPECT_EQ(sky_background::sample_sky(e, world, {9.0, 1e8, 8.0}, kClocks)->moon_phase, 3);
  e.moon_phase->biome_sets_phase = true;
  e.moon_phase->by_biome = {{std::string(kA), moon_phase::kBiomeUsesBase}, {std::string(kB), 6}};
  // The window around x 9 reaches back to block -4 and so meets both biomes, but a phase is never
  // blended: b, the biome at the camera, decides it alone.
  EXPECT_EQ(sky_background::sample_sky(e, world, {9.0, 64.0, 8.0}, kClocks)->moon_phase, 6);
  // Biome a defers to the base 3, and a camera far above the top section still gets its answer.
  EXPECT_EQ(sky_background::sample_sky(e, world, {-3.0, 1e8, 8.0}, kClocks)->moon_phase, 3);
  e.moon_phase->by_biome[std::string(kB)] = moon_phase::kBiomeHasNoPhase;
  // kBiomeHasNoPhase is an answer of its own and does not fall back to the base.
  EXPECT_EQ(sky_background::sample_sky(e, world, {9.0, 64.0, 8.0}, kClocks)->moon_phase, moon_phase::kNoPhase);
}

TEST(SkySample, EvaluatorsRefuseGaps) {
  const std::vector<BiomeWeight> weights{{kA, 1.0}, {kB, 3.0}};
  BiomeMap<RgbModifier> colors{{std::string(kA), override_rgb({1, 1, 1})},
                               {std::string(kB), BiomeEntry<RgbModifier>::absent()}};
  // Weights need not add up to 1, as the sum is divided by their total: (1 * 1 + 3 * 0) / 4 =
  // 0.25. The absent entry of b contributes the base 0.
  EXPECT_EQ(sky_background::eval_color_attribute(weights, colors, {0, 0, 0}), (RgbColor{0.25f, 0.25f, 0.25f}));
  // No weights at all, an empty map, and a map lacking one weighted biome each give no value
  // instead of a blend of what is there.
  EXPECT_FALSE(sky_background::eval_color_attribute({}, colors, {}));
  EXPECT_FALSE(sky_background::eval_color_attribute(weights, {}, {}));
  colors.erase(std::string(kB));
  EXPECT_FALSE(sky_background::eval_color_attribute(weights, colors, {}));
  BiomeMap<FogDistances> fog{
      {std::string(kA), BiomeEntry<FogDistances>::absent()},
      {std::string(kB),
       BiomeEntry<FogDistances>::of(
           {.start = std::nullopt, .end = FloatModification{FloatModifier::Override, 0}, .sky_end = std::nullopt})}};
  // Each slot is blended on its own. In the end slot a keeps the base 8 at weight 1 and b
  // overrides with 0 at weight 3, which gives 8 / 4 = 2.
  EXPECT_EQ(sky_background::eval_float_attribute(weights, fog, {4, 8, 12}), (FogSlots{4, 2, 12}));
  fog[std::string(kB)] = BiomeEntry<FogDistances>::invalid();
  // One invalid entry voids all three slots, even those that b had not set.
  EXPECT_FALSE(sky_background::eval_float_attribute(weights, fog, {4, 8, 12}));
}

}  // namespace
}  // namespace loam
