// The heap a saved world holds while the player stands still in it: the world viewer plays a small
// saved world frame by frame, one tick a frame, with the real mesh worker, chunk reader and
// interface, and the heap in use and the resident size are read at even steps: 6,000 frames on the
// recording GPU back end, read every 600, and 600 frames on the software Vulkan driver through an
// off-screen surface, read every 60. Once the first step has settled the world in, both must stay
// flat: what grows per frame would grow without end in an evening of play.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/saved_world/tests/saved_player.h"
#include "bench/peak_heap.h"
#include "bench/viewer_bench.h"

namespace loam {
namespace {

struct Sample {
  std::int64_t heap = 0;      // bytes
  std::int64_t resident = 0;  // bytes
};

std::int64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

// The heap and resident size after every `every` frames; empty when the world did not open. Without
// `lavapipe` the GPU is the recording back end.
std::vector<Sample> play_standing_still(const testing::TempDir& dir, bool lavapipe, int frames_to_play, int every) {
  const std::filesystem::path world = dir / "world";
  const std::filesystem::path game = testing::write_play_game(dir / "game");
  testing::write_saved_world_on_stone(world);
  PlaySessionRequest request;
  request.preload_radius = 2;
  testing::TempDir gui_dir;
  std::unique_ptr<PreparedPlaySession> session = bench::prepare_saved_world(world, game, request, gui_dir);
  if (!session) return {};

  bench::ViewerBench viewer(lavapipe, frames_to_play);
  std::vector<Sample> samples;
  int frames = 0;
  viewer.services.after_frame_step = [&](WorldViewer&, platform::ActiveEventLoop& loop) {
    if (++frames % every != 0) return;
    (void)viewer.take_doubles();
    samples.push_back({bench::live_bytes.load(), resident_bytes()});
    if (frames >= frames_to_play) loop.exit();
  };
  viewer.run(std::move(session));
  return samples;
}

// Arguments: frames, frames between samples, 1 for the software Vulkan driver.
void BM_SavedWorldHeapWhileStandingStill(benchmark::State& state) {
  const bool lavapipe = state.range(2) != 0;
  std::optional<testing::ScopedEnv> driver;
  if (lavapipe && !bench::use_software_vulkan(state, driver)) return;
  const auto frames = static_cast<int>(state.range(0));
  const auto every = static_cast<int>(state.range(1));
  std::vector<Sample> samples;
  for (auto _ : state) {
    testing::TempDir dir;
    samples = play_standing_still(dir, lavapipe, frames, every);
  }
  if (samples.size() < 2) {
    state.SkipWithError("the saved world did not play");
    return;
  }
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::string at = fmt::format("{:04}", (i + 1) * static_cast<std::size_t>(every));
    state.counters["heap_MB_at_" + at] = static_cast<double>(samples[i].heap) / 1e6;
    state.counters["rss_MB_at_" + at] = static_cast<double>(samples[i].resident) / 1e6;
  }
  state.counters["heap_growth_after_first_kB"] = static_cast<double>(samples.back().heap - samples.front().heap) / 1e3;
  state.counters["rss_growth_after_first_kB"] =
      static_cast<double>(samples.back().resident - samples.front().resident) / 1e3;
}
BENCHMARK(BM_SavedWorldHeapWhileStandingStill)
    ->Args({6000, 600, 0})
    ->Args({600, 60, 1})
    ->ArgNames({"frames", "every", "lavapipe"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace loam
