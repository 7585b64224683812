// The heap a saved world holds while the player stands still in it: the world viewer plays a small
// saved world frame by frame, one tick a frame, with the real mesh worker, chunk reader and
// interface, and the heap in use and the resident size are read at even steps: 6,000 frames on the
// recording GPU back end, read every 600, and 600 frames on the software Vulkan driver through an
// off-screen surface, read every 60. Once the first step has settled the world in, both must stay
// flat: what grows per frame would grow without end in an evening of play.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/preview_app.h"
#include "app/tests/play_fakes.h"
#include "app/tests/saved_player.h"
#include "app/world_tasks.h"
#include "bench/peak_heap.h"
#include "gpu/offscreen_surface.h"
#include "render/world/tests/recording_machine.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";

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
  Receiver<PreparationResult> prepared =
      world_tasks::start_saved_world_preparation(world, game, {}, request, std::nullopt);
  std::optional<PreparationResult> answer = prepared.recv();
  if (!answer || !std::holds_alternative<SavedWorldLaunch>(*answer)) return {};
  std::unique_ptr<PreparedPlaySession> session =
      world_tasks::unbox_session(std::move(std::get<SavedWorldLaunch>(*answer).session));
  testing::TempDir gui_dir;
  session->gui_assets = testing::fixture_gui_assets(gui_dir);

  render_testing::Machine machine;
  // A wake-up and a redraw each frame, with room to spare.
  machine.loop.max_batches = 4 * frames_to_play + 1000;
  if (lavapipe) machine.loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{};
  testing::SteppedClock clock;
  auto audio = std::make_shared<testing::RecordingPlayAudio>();
  auto gui_log = std::make_shared<testing::GuiLog>();
  machine.loop.on_idle = [&](testing::FakeEventLoop& loop) {
    clock.advance(50ms);
    loop.push_wake();
  };
  std::vector<Sample> samples;
  int frames = 0;
  WorldViewerServices services;
  services.play.create_renderer = nullptr;
  services.play.clock = clock.clock();
  services.play.audio = audio;
  services.play.create_gui = [log = gui_log](Shared<GuiAssets> assets) -> std::unique_ptr<PlayGui> {
    return std::make_unique<testing::ScriptedPlayGui>(testing::fixture_game_gui(std::move(assets)), log);
  };
  services.backends = lavapipe ? gpu::InstanceFactory::defaults() : machine.factory;
  services.after_frame_step = [&](WorldViewer&, platform::ActiveEventLoop& loop) {
    if (++frames % every != 0) return;
    // What only the test doubles keep: the back end's call trace and the sounds and listeners sent.
    (void)machine.backend.take_trace();
    audio->sent.clear();
    audio->listeners.clear();
    gui_log->viewer_particle_ticks.clear();
    samples.push_back({bench::live_bytes.load(), resident_bytes()});
    if (frames >= frames_to_play) loop.exit();
  };
  (void)start_world_from_menu(machine.loop, std::move(session), std::nullopt, false, std::nullopt, services);
  return samples;
}

// Arguments: frames, frames between samples, 1 for the software Vulkan driver.
void BM_SavedWorldHeapWhileStandingStill(benchmark::State& state) {
  const bool lavapipe = state.range(2) != 0;
  std::optional<testing::ScopedEnv> driver;
  if (lavapipe) {
    if (!std::filesystem::exists(kLavapipe)) {
      state.SkipWithError("the software Vulkan driver is not installed");
      return;
    }
    driver.emplace("VK_ICD_FILENAMES", std::string(kLavapipe));
  }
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
