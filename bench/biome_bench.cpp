// Per-block biome calls as the meshers and the weather make them: temperature (plain and frozen), the
// colour map lookup and the swamp grass colour, each beside a bare loop over the same positions, with
// every allocation counted: a call must allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/counting_allocator.h"
#include "gamedata/dimensions/biomes.h"

namespace loam {
namespace {

constexpr std::int32_t kSide = 64;  // one call per column of a 64 x 64 area per iteration
constexpr std::int32_t kSeaLevel = 63;

Colormap& gradient_map() {
  static Colormap map = *colormap::check_size(RgbaImage::blank(256, 256));
  return map;
}

// Runs `call` over the area, with the calls per second and the allocations per call as counters.
template <typename Call>
void per_column(benchmark::State& state, Call call) {
  call(0, 0);  // the noises are built on first use, outside the measured calls
  const std::uint64_t before = loam::bench::allocations.load();
  for (auto _ : state) {
    for (std::int32_t z = 0; z < kSide; ++z) {
      for (std::int32_t x = 0; x < kSide; ++x) benchmark::DoNotOptimize(call(x, z));
    }
  }
  const std::uint64_t allocations = loam::bench::allocations.load() - before;
  const double calls = static_cast<double>(state.iterations()) * kSide * kSide;
  state.counters["calls_per_second"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
  state.counters["allocations_per_call"] = static_cast<double>(allocations) / calls;
  if (allocations != 0) state.SkipWithError("a per-block biome call allocated");
}

void BM_BareColumnLoop(benchmark::State& state) {
  per_column(state, [](std::int32_t x, std::int32_t z) { return static_cast<float>(x * 3 + z); });
}

void BM_TemperaturePlain(benchmark::State& state) {
  const BiomeClimate climate{0.8f, true, BiomeClimate::TemperatureModifier::None};
  per_column(state,
             [&](std::int32_t x, std::int32_t z) { return Biome::temperature_at(climate, x, 100, z, kSeaLevel); });
}

void BM_TemperatureFrozen(benchmark::State& state) {
  const BiomeClimate climate{0.5f, true, BiomeClimate::TemperatureModifier::Frozen};
  per_column(state,
             [&](std::int32_t x, std::int32_t z) { return Biome::temperature_at(climate, x, 100, z, kSeaLevel); });
}

void BM_ColormapIndex(benchmark::State& state) {
  const Colormap& map = gradient_map();
  per_column(state, [&](std::int32_t x, std::int32_t z) {
    return Biome::colormap_index(map, static_cast<float>(x) / kSide, static_cast<float>(z) / kSide);
  });
}

void BM_SwampGrass(benchmark::State& state) {
  const GrassColorModifier swamp{GrassColorModifier::Kind::Swamp};
  per_column(state, [&](std::int32_t x, std::int32_t z) { return swamp.apply(0x91BD5A, x, z); });
}

BENCHMARK(BM_BareColumnLoop);
BENCHMARK(BM_TemperaturePlain);
BENCHMARK(BM_TemperatureFrozen);
BENCHMARK(BM_ColormapIndex);
BENCHMARK(BM_SwampGrass);

}  // namespace
}  // namespace loam
