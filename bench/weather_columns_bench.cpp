// The weather columns at radius 10 (441 columns): a call whose key matches the cached columns, which
// only rebuilds the vertices, beside one that works every column out again from the world. The
// cached call should cost under a tenth of the full one.

#include <benchmark/benchmark.h>

#include "render/world/weather_columns.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

struct Scene {
  Scene() {
    fixture.world().zoom_seed = 0;
    HeightmapMap maps;
    Heightmaps ground;
    ground.min_y = -64;
    ground.max_y = 320;
    ground.columns[static_cast<std::size_t>(HeightmapKind::MotionBlocking)].emplace();
    ground.columns[static_cast<std::size_t>(HeightmapKind::MotionBlocking)]->fill(63 + 65);
    for (std::int32_t cx = -1; cx <= 0; ++cx) {
      for (std::int32_t cz = -1; cz <= 0; ++cz) maps[{cx, cz}] = Shared<SpawnHeightmaps>::make(ground);
    }
    view.world = Shared<LoadedWorld>::make(fixture.world());
    view.heightmaps = Shared<HeightmapMap>::make(std::move(maps));
    view.biomes =
        Shared<PrecipitationBiomes>::make(PrecipitationBiomes{{"voxelmoor:plains", BiomeClimate{0.8f, true}}});
    view.weather = WeatherLevels{1.0f, 0.0f, 1.0f, 0.0f};
    view.weather_topology = 1;
    view.min_y = -64;
    view.max_y = 320;
  }

  void prepare() { prepare_weather_columns(rain, snow, cache, view, {}, {0.5, 70.5, 0.5}, 0.5f, 10); }

  testing::WorldFixture fixture{{.min_chunk = {-1, -1}, .max_chunk = {0, 0}}};
  SkyFrameView view;
  WeatherColumnCache cache;
  std::vector<WeatherVertex> rain;
  std::vector<WeatherVertex> snow;
};

void BM_WeatherColumnsCached(benchmark::State& state) {
  Scene scene;
  scene.prepare();
  for (auto _ : state) {
    ++scene.view.game_time;
    scene.prepare();
    benchmark::DoNotOptimize(scene.rain.data());
  }
  state.counters["vertices"] = static_cast<double>(scene.rain.size());
}
BENCHMARK(BM_WeatherColumnsCached);

void BM_WeatherColumnsRecomputed(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    ++scene.view.revision;
    scene.prepare();
    benchmark::DoNotOptimize(scene.rain.data());
  }
  state.counters["vertices"] = static_cast<double>(scene.rain.size());
}
BENCHMARK(BM_WeatherColumnsRecomputed);

}  // namespace
}  // namespace loam
