// What the benchmarks that play a saved world through the world viewer share: the session prepared as
// the menu prepares it, the viewer's services over the recording machine or the software Vulkan
// driver with one 50 ms tick a frame, the software driver chosen for a run and the GPU back end.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/driver/world_tasks.h"
#include "app/play/tests/play_fakes.h"
#include "app/saved_world/preview_app.h"
#include "bench/gpu_backends.h"
#include "gpu/offscreen_surface.h"
#include "platform/heap.h"
#include "platform/time_zone.h"
#include "render/world/tests/recording_machine.h"
#include "testing/play_installation.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam::bench {

inline constexpr std::string_view kLavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";

// Points the Vulkan loader at the software driver for as long as `driver` lives; false, with the run
// skipped, when the driver is not installed. Under Wine the driver is the one the runner named before
// Wine started (scripts/bench-windows): the Linux path is not in this file system.
inline bool use_software_vulkan(benchmark::State& state, std::optional<testing::ScopedEnv>& driver) {
  if (!std::filesystem::exists(kLavapipe)) {
    if (std::getenv("VK_ICD_FILENAMES") != nullptr) return true;
    state.SkipWithError("the software Vulkan driver is not installed");
    return false;
  }
  driver.emplace("VK_ICD_FILENAMES", std::string(kLavapipe));
  return true;
}

// The saved world's play session as the menu hands it to the viewer, with the fixture's interface
// assets written under `gui_dir`; null when the world did not open.
inline std::unique_ptr<PreparedPlaySession> prepare_saved_world(const std::filesystem::path& world,
                                                          const std::filesystem::path& game,
                                                          const PlaySessionRequest& request,
                                                          const testing::TempDir& gui_dir) {
  Receiver<PreparationResult> prepared =
      world_tasks::start_saved_world_preparation(world, game, {}, request, std::nullopt);
  std::optional<PreparationResult> answer = prepared.recv();
  if (!answer || !std::holds_alternative<SavedWorldLaunch>(*answer)) return nullptr;
  std::unique_ptr<PreparedPlaySession> session =
      world_tasks::unbox_session(std::move(std::get<SavedWorldLaunch>(*answer).session));
  session->gui_assets = testing::fixture_gui_assets(gui_dir);
  return session;
}

// A play world of `options`' chunks over the rich installation, both written under `dir`, prepared at
// render distance (and preload radius) `render_distance`; null when the world did not open.
inline std::unique_ptr<PreparedPlaySession> prepare_play_world(const testing::TempDir& dir,
                                                         const testing::PlayWorldOptions& options,
                                                         std::uint32_t render_distance,
                                                         const testing::TempDir& gui_dir) {
  const std::filesystem::path world = testing::write_play_world(dir / "world", options);
  const std::filesystem::path game = testing::rich_play_installation().write(dir / "game");
  PlaySessionRequest request;
  request.video.render_distance = render_distance;
  request.preload_radius = render_distance;
  return prepare_saved_world(world, game, request, gui_dir);
}

// Whether the viewer has shown everything it was given: the summary printed, a mesh synced and every
// posted revision applied.
inline bool caught_up(const WorldViewer& viewer) {
  const FrameUpdateState& frame = viewer.render.frame;
  return viewer.summary_printed && frame.mesh && frame.mesh_synced && frame.posted_revision == frame.applied_revision;
}

// The world viewer's machine and services: a wake-up and a redraw each frame, the game's clock moved
// one tick a frame, the sounds and the interface recorded. Set `services.after_frame_step`, then `run`.
struct ViewerBench {
  render_testing::Machine machine;
  testing::SteppedClock clock;
  std::shared_ptr<testing::RecordingPlayAudio> audio = std::make_shared<testing::RecordingPlayAudio>();
  std::shared_ptr<testing::GuiLog> gui_log = std::make_shared<testing::GuiLog>();
  WorldViewerServices services;

  // Without `lavapipe` the GPU is the recording back end; with it, `backend` alone when given, else the
  // program's own order. `max_frames` bounds the run, with room to spare.
  ViewerBench(bool lavapipe, int max_frames, std::optional<gpu::Backend> backend = std::nullopt) {
    using namespace std::chrono_literals;
    platform::keep_heap_between_frames();  // as the program does first thing
    platform::keep_time_zone_loaded();
    machine.loop.max_batches = 4 * max_frames + 1000;
    if (lavapipe) machine.loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{};
    machine.loop.on_idle = [this](testing::FakeEventLoop& loop) {
      clock.advance(50ms);
      loop.push_wake();
    };
    services.play.create_renderer = nullptr;
    services.play.clock = clock.clock();
    services.play.audio = audio;
    services.play.create_gui = [log = gui_log](Shared<GuiAssets> assets) -> std::unique_ptr<PlayGui> {
      return std::make_unique<testing::ScriptedPlayGui>(testing::fixture_game_gui(std::move(assets)), log);
    };
    services.backends = !lavapipe ? machine.factory
                        : backend ? only_backend(*backend)
                                  : gpu::InstanceFactory::defaults();
  }
  ViewerBench(const ViewerBench&) = delete;
  ViewerBench& operator=(const ViewerBench&) = delete;

  // Drops what only the test doubles keep, which would otherwise grow with every frame: the sounds and
  // listeners sent and the interface's particle ticks. Returns the back end's call trace so far.
  std::vector<std::string> take_doubles() {
    audio->sent.clear();
    audio->listeners.clear();
    gui_log->viewer_particle_ticks.clear();
    return machine.backend.take_trace();
  }

  void run(std::unique_ptr<PreparedPlaySession> session) {
    (void)start_world_from_menu(machine.loop, std::move(session), std::nullopt, false, std::nullopt, services);
  }
};

}  // namespace loam::bench
