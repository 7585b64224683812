#pragma once

// The world viewer: the play application of a saved world. It owns the opened game for one run on
// the driver's event loop and wires the game, the renderer's viewer state, the chunk stream, the
// in-game interface and the audio together; each frame step streams, ticks, drains the game's
// outgoing queues into particles and sounds and paces the frames.

#include <functional>
#include <memory>
#include <optional>

#include "app/app_driver.h"
#include "app/viewer_game_port.h"
#include "app/viewer_sounds.h"
#include "audio/audio_thread.h"
#include "core/error.h"
#include "core/shared.h"
#include "gpu/screenshot.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"
#include "platform/window.h"
#include "render/chunks/chunk_stream.h"
#include "render/chunks/preview_worker.h"
#include "render/world/world_viewer.h"
#include "resources/game_resources.h"
#include "session/game/loaded_game.h"

namespace loam {

// What the driver hands the viewer of an opened saved world.
struct WorldViewerStart {
  LoadedGame game;
  ChunkStream stream;
  // The first meshes; their origin is the renderer's.
  std::shared_ptr<WorldMesh> first_mesh;
  Shared<GameResources> resources;
  std::optional<EnvironmentData> environment;
  std::optional<SkyEnvironment> sky;
  std::optional<EndSkyTexture> end_sky;
  std::optional<CelestialAtlas> sun;
  std::optional<CelestialAtlas> moon;
  std::optional<Shared<GuiAssets>> gui_assets;
  std::optional<AudioHandle> audio;
  VideoSettings video;
  bool hud_hidden = false;
  std::optional<gpu::ScreenshotWriter> screenshot_writer;
};

// What tests replace; the defaults are the real clock, mesh worker and graphics back ends.
struct WorldViewerServices {
  std::function<platform::Instant()> clock = [] { return std::chrono::steady_clock::now(); };
  std::function<Result<MeshWorker>(Shared<GameResources>)> start_mesh_worker = [](Shared<GameResources> r) {
    return preview::start_mesh_worker(std::move(r));
  };
  gpu::InstanceFactory backends = gpu::InstanceFactory::defaults();
};

// The look angles the camera uses between ticks: mouse motion adds to them, a new snapshot tick
// starts them again from the game's.
struct LookCache {
  bool valid = false;
  std::uint64_t tick = 0;
  float yaw = 0.0f;
  float pitch = 0.0f;
};

// The listener last handed to the audio thread, or last refused for not being finite.
struct PublishedListener {
  bool valid = false;
  ListenerPosition position;
};

struct WorldViewer {
  // The renderer's side: window, renderer, mesh worker, stream, images, pacer, video copy, ports.
  WorldViewerState render;
  LoadedGamePort* game = nullptr;  // owned by `render.game`

  std::optional<AudioHandle> audio;
  PublishedListener listener;
  LookCache look;
  bool hud_hidden = false;
  std::optional<gpu::ScreenshotWriter> screenshot_writer;

  std::function<platform::Instant()> clock;
  platform::Instant last_frame{};
  std::optional<platform::Instant> focus_lost_at;
  bool occluded = false;
  bool quit_requested = false;
  std::optional<Error> exit_error;

  LoadedGame& loaded_game() { return game->game(); }
  const LoadedGame& loaded_game() const { return game->game(); }
};

namespace world_viewer {

inline constexpr std::string_view kUnderwaterTexture = "assets/voxelmoor/textures/misc/underwater.png";
inline constexpr std::string_view kWeatherUnavailable = "Weather textures are unavailable: ";
inline constexpr std::string_view kUnderwaterUnavailable = "Underwater overlay is unavailable: ";
inline constexpr std::string_view kFireUnavailable = "Fire overlay is unavailable: ";
inline constexpr std::string_view kLoopFailed = "world viewer event loop failed";
// The longest a frame step waits, so streaming, ticks and sounds run at least 20 times a second.
inline constexpr std::chrono::milliseconds kLongestWait{50};
inline constexpr std::chrono::milliseconds kFocusPauseDelay{500};

// The underwater overlay image, or why it cannot be had.
Result<RgbaImage> load_underwater_overlay(const GameResources& resources);

// The camera and, with audio, the listener from the game's newest view.
void update_camera(WorldViewer& viewer);
void publish_listener(WorldViewer& viewer);

// Takes every outgoing queue of the game and hands the sounds to the audio thread when there is one.
void drain_queues(WorldViewer& viewer);

// One frame step, one window event, raw mouse motion.
void about_to_wait(WorldViewer& viewer, platform::ActiveEventLoop& loop);
void window_event(WorldViewer& viewer, platform::ActiveEventLoop& loop, platform::WindowId window,
                  const platform::WindowEvent& event);
void device_event(WorldViewer& viewer, platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion);

// Stores the error that ends the run (dropping an earlier one) and asks the loop to exit.
void end_with_error(WorldViewer& viewer, platform::ActiveEventLoop& loop, Error error);

}  // namespace world_viewer

// The handler the event loop runs the viewer with.
class WorldViewerHandler final : public platform::ApplicationHandler {
 public:
  explicit WorldViewerHandler(WorldViewer& viewer) : viewer_(viewer) {}

  void resumed(platform::ActiveEventLoop& loop) override;
  void window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                    const platform::WindowEvent& event) override;
  void device_event(platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion) override;
  void about_to_wait(platform::ActiveEventLoop& loop) override;

 private:
  WorldViewer& viewer_;
};

// Sets the viewer up, runs it on `loop` until it ends and builds the outcome; the game, the stream,
// the mesh worker and the renderer are gone when it returns.
ViewerOutcome run_world_viewer(platform::EventLoop& loop, WorldViewerStart start,
                               const WorldViewerServices& services = {});

}  // namespace loam
