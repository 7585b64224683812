// `sky_background::sample_sky` over a 5 by 5 chunk world of four biomes, with every group carrying two
// tracks and every biome an entry for it, against the 216 bare `LoadedWorld::biome_cell_at` calls of
// the same neighbourhood in the same run: the sample should stay within 3 times its biome queries.
// Allocations are counted in the timed loop: the weight list should be the only one, once per call.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "bench/counting_allocator.h"
#include "render/sky/sky_background.h"

using loam::bench::allocations;

namespace loam {
namespace {

// Two benchmarks walk the same sequence of camera positions, one through the full sky sampler and
// one through plain biome lookups, so their times per iteration compare directly. Each builds its
// own copy of the world before its loop. The names in this array tie the inputs together: the
// world builder interns them into the biome cells, and the environment builder uses the same
// strings as keys of its per-biome tables. A name present in only one of the two would leave cells
// without an entry.
constexpr std::array<std::string_view, 4> kBiomes{"voxelmoor:plains", "voxelmoor:forest", "voxelmoor:desert",
                                                  "voxelmoor:swamp"};

// Chunks -2 to 2 on both axes, y -64 to 319; the biome of a cell by its quadrant around (3, 5).
LoadedWorld four_biome_world() {
  LoadedWorld world("voxelmoor:overworld");
  for (std::int32_t cx = -2; cx <= 2; ++cx) {
    for (std::int32_t cz = -2; cz <= 2; ++cz) {
      Chunk chunk{std::nullopt, {cx, cz}, {}, true};
      for (std::int8_t sy = -4; sy < 20; ++sy) {
        Section section;
        // Bits 0-1 of the index give the cell's x and bits 2-3 its z; the height bits are ignored,
        // so a column has one biome from bottom to top.
        section.biomes = SharedArray<NameId, kSectionBiomeCells>::build([&](auto& cells) {
          for (std::size_t i = 0; i < kSectionBiomeCells; ++i) {
            // The sum is computed unsigned and wraps for negative chunks; the cast brings it back,
            // so cx = -2 with i = 1 gives -28.
            const auto x = static_cast<std::int32_t>(cx * 16 + (i & 3) * 4);
            const auto z = static_cast<std::int32_t>(cz * 16 + ((i >> 2) & 3) * 4);
            // Cells start at multiples of 4, so the split at 3 falls between x = 0 and x = 4, and
            // the one at 5 between z = 4 and z = 8. A cell at x = 4, z = 8 gets index 1 + 2 = 3.
            cells[i] = world.intern_name(std::string(kBiomes[(x < 3 ? 0 : 1) + (z < 5 ? 0 : 2)]));
          }
        });
        chunk.sections[sy] = Shared<Section>::make(std::move(section));
      }
      world.chunks[{cx, cz}] = Shared<Chunk>::make(std::move(chunk));
    }
  }
  return world;
}

const ResourceId kDay = *ResourceId::parse("day");

// Only the first component changes between the keyframes, halving by tick 1000; the other two stay
// at `value`.
TimelineTrack track(float value, bool float_values, TrackModifier modifier = TrackModifier::Override) {
  return TimelineTrack{.clock = kDay,
                       .keyframes = {{0, {value, value, value}}, {1000, {value * 0.5f, value, value}}},
                       .period = 2000,
                       .ease = {},
                       .float_values = float_values,
                       .modifier = modifier};
}

std::vector<FloatAttributeTrack> float_tracks(std::uint8_t slots) {
  std::vector<FloatAttributeTrack> tracks;
  // The modulo keeps both tracks within the target's slots: with 3 or 2 slots they land on 0 and
  // 1, with 1 slot both share slot 0. `slots` must not be zero.
  for (std::uint8_t i = 0; i < 2; ++i)
    tracks.push_back({track(2.0f + i, true), static_cast<std::uint8_t>(i % slots),
                      i == 0 ? FloatModifier::Add : FloatModifier::Multiply});
  return tracks;
}

EnvironmentData full_environment() {
  EnvironmentData e;
  e.min_y = -64;
  e.top_y = 320;
  const std::vector<TimelineTrack> rgb{track(0.5f, false), track(0.9f, false, TrackModifier::Multiply)};
  e.skybox_color_tracks = rgb;
  e.fog_color = RgbColor{0.5f, 0.6f, 0.7f};
  e.fog_color_tracks = rgb;
  e.sky_color_tracks = rgb;
  e.fog_distances = FogSlots{0, 1024, 512};
  e.fog_distance_tracks = float_tracks(3);
  e.water_fog_distances = FogSlots{-8, 96, 0};
  e.water_fog_distance_tracks = float_tracks(2);
  e.water_fog_color = RgbColor{0.02f, 0.02f, 0.2f};
  e.water_fog_color_tracks = rgb;
  // Must be filled before the track assignments below and the per-biome loop, which both write
  // through it.
  e.sunrise.emplace();
  e.sunrise->sun_angle_tracks = float_tracks(1);
  e.sunrise->sunrise_color_tracks = {
      SunriseColorTrack{ColorModifier::Kind::Override, track(1.0f, false), track(0.5f, true)},
      SunriseColorTrack{ColorModifier::Kind::BlendToGray, track(0.5f, true), track(0.25f, true)}};
  for (auto& celestial : e.celestial) {
    celestial.emplace();
    celestial->tracks = float_tracks(1);
  }
  e.moon_phase.emplace();
  float shade = 0.1f;
  for (std::string_view biome : kBiomes) {
    const std::string key(biome);
    // Gives the four biomes about 0.3, 0.5, 0.7 and 0.9, so no two entries are equal.
    shade += 0.2f;
    const BiomeEntry<RgbModifier> colour =
        BiomeEntry<RgbModifier>::of({RgbModifier::Mode::Override, {shade, shade, shade}});
    const BiomeEntry<FloatModification> angle = BiomeEntry<FloatModification>::of({FloatModifier::Add, shade});
    e.skybox_color_by_biome[key] = colour;
    e.fog_color_by_biome[key] = colour;
    e.sky_color_by_biome[key] = colour;
    e.water_fog_color_by_biome[key] = colour;
    e.fog_distances_by_biome[key] =
        BiomeEntry<FogDistances>::of({.start = FloatModification{FloatModifier::Add, shade},
                                      .end = std::nullopt,
                                      .sky_end = FloatModification{FloatModifier::Multiply, shade}});
    // Copies the entry written just above, so it has to follow that assignment.
    e.water_fog_distances_by_biome[key] = e.fog_distances_by_biome[key];
    e.sunrise->sun_angle_by_biome[key] = angle;
    e.sunrise->sunrise_color_by_biome[key] =
        BiomeEntry<ColorModifier>::of({.kind = ColorModifier::Kind::Multiply, .color = {shade, shade, shade, 1.0f}});
    for (auto& celestial : e.celestial) celestial->by_biome[key] = angle;
  }
  return e;
}

// Tick 777 lies between the tracks' keyframes at 0 and 1000, not on either.
const ClockStates kClocks{{*DimensionId::parse("day"), ClockState{.total_ticks = 777}}};

// Cameras around the corner where the four biomes meet, so every sample lists all four.
std::array<double, 3> camera_at(std::int64_t i) {
  // The remainders 7, 5 and 3 share no factor, so the positions repeat after 105 calls. x runs
  // from 3 to 5.22, y from 60 to 64 and z from 5 down to 4.18.
  return {3.0 + static_cast<double>(i % 7) * 0.37, 60.0 + static_cast<double>(i % 5),
          5.0 - static_cast<double>(i % 3) * 0.41};
}

void BM_SampleSky(benchmark::State& state) {
  const LoadedWorld world = four_biome_world();
  const EnvironmentData environment = full_environment();
  std::int64_t allocated = 0;
  std::int64_t i = 0;
  for (auto _ : state) {
    // Taking the difference around the call leaves out what building the world and environment
    // allocated.
    const std::int64_t before = allocations.load();
    benchmark::DoNotOptimize(sky_background::sample_sky(environment, world, camera_at(i++), kClocks));
    allocated += allocations.load() - before;
  }
  state.counters["allocs_per_call"] =
      static_cast<double>(allocated) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

// The same 216 cells asked bare, as the sampler visits them.
void BM_BiomeQueriesBaseline(benchmark::State& state) {
  const LoadedWorld world = four_biome_world();
  std::int64_t i = 0;
  for (auto _ : state) {
    const std::array<double, 3> camera = camera_at(i++);
    std::array<std::int32_t, 3> first{};
    // First cell of a 6-wide window on each axis: x = 3 gives floor(0.25) - 2 = -2, so cells -2 to
    // 3, which start at blocks -8 to 12.
    for (std::size_t a = 0; a < 3; ++a) first[a] = static_cast<std::int32_t>(std::floor(camera[a] * 0.25 - 0.5)) - 2;
    for (std::int32_t dz = 0; dz < 6; ++dz)
      for (std::int32_t dx = 0; dx < 6; ++dx)
        for (std::int32_t dy = 0; dy < 6; ++dy)
          benchmark::DoNotOptimize(world.biome_cell_at((first[0] + dx) * 4, (first[1] + dy) * 4, (first[2] + dz) * 4));
  }
}

BENCHMARK(BM_SampleSky);
BENCHMARK(BM_BiomeQueriesBaseline);

}  // namespace
}  // namespace loam
