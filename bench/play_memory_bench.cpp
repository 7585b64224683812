// The heap a saved world holds while the player stands still in it: the world viewer plays a small
// saved world frame by frame on the recording GPU back end, one tick a frame, with the real mesh
// worker, chunk reader and interface, and the heap in use is read every 600 frames. Once the first
// 600 frames have settled the world in, the heap must stay flat: what grows per frame would grow
// without end in an evening of play.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/preview_app.h"
#include "app/tests/play_fakes.h"
#include "app/tests/saved_player.h"
#include "app/world_tasks.h"
#include "bench/peak_heap.h"
#include "render/world/tests/recording_machine.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

constexpr int kFrames = 6000;
constexpr int kEvery = 600;

// The heap in use after every `kEvery` frames, in bytes; empty when the world did not open.
std::vector<std::int64_t> play_standing_still(const testing::TempDir& dir) {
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
  testing::SteppedClock clock;
  auto audio = std::make_shared<testing::RecordingPlayAudio>();
  auto gui_log = std::make_shared<testing::GuiLog>();
  machine.loop.on_idle = [&](testing::FakeEventLoop& loop) {
    clock.advance(50ms);
    loop.push_wake();
  };
  std::vector<std::int64_t> heap;
  int frames = 0;
  WorldViewerServices services;
  services.play.create_renderer = nullptr;
  services.play.clock = clock.clock();
  services.play.audio = audio;
  services.play.create_gui = [log = gui_log](Shared<GuiAssets> assets) -> std::unique_ptr<PlayGui> {
    return std::make_unique<testing::ScriptedPlayGui>(testing::fixture_game_gui(std::move(assets)), log);
  };
  services.backends = machine.factory;
  services.after_frame_step = [&](WorldViewer&, platform::ActiveEventLoop& loop) {
    if (++frames % kEvery != 0) return;
    // What only the test doubles keep: the back end's call trace and the sounds and listeners sent.
    (void)machine.backend.take_trace();
    audio->sent.clear();
    audio->listeners.clear();
    gui_log->viewer_particle_ticks.clear();
    heap.push_back(bench::live_bytes.load());
    if (frames >= kFrames) loop.exit();
  };
  (void)start_world_from_menu(machine.loop, std::move(session), std::nullopt, false, std::nullopt, services);
  return heap;
}

void BM_SavedWorldHeapWhileStandingStill(benchmark::State& state) {
  std::vector<std::int64_t> heap;
  for (auto _ : state) {
    testing::TempDir dir;
    heap = play_standing_still(dir);
  }
  if (heap.size() < 2) {
    state.SkipWithError("the saved world did not play");
    return;
  }
  for (std::size_t i = 0; i < heap.size(); ++i)
    state.counters[fmt::format("heap_MB_at_{:04}", (i + 1) * kEvery)] = static_cast<double>(heap[i]) / 1e6;
  state.counters["growth_after_600_kB"] = static_cast<double>(heap.back() - heap.front()) / 1e3;
}
BENCHMARK(BM_SavedWorldHeapWhileStandingStill)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace loam
