#pragma once

// The world viewer: the play application of a saved world. It owns the opened game for one run on
// the driver's event loop and wires the game, the renderer's viewer state, the chunk stream, the
// in-game interface and the audio together; each frame step streams, ticks, drains the game's
// outgoing queues into particles and sounds and paces the frames.

#include <functional>
#include <memory>
#include <optional>

#include "app/app_driver.h"
#include "app/play_input.h"
#include "app/play_services.h"
#include "app/play_session.h"
#include "app/viewer_game_port.h"
#include "app/viewer_sounds.h"
#include "audio/audio_thread.h"
#include "core/error.h"
#include "core/shared.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"
#include "menu/menu_screenshots.h"
#include "platform/window.h"
#include "render/chunks/preview_worker.h"
#include "render/world/world_viewer.h"
#include "resources/game_resources.h"
#include "session/game/loaded_game.h"
#include "session/residency/chunk_stream.h"

namespace loam {

// What the driver hands the viewer of an opened saved world.
struct WorldViewerStart {
  LoadedGame game;
  // None when the reader could not hand one over; the first frame step then ends the run.
  std::optional<ChunkStream> stream;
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
  std::optional<Shared<MenuScreenshotWriter>> screenshot_writer;
};

struct WorldViewer;

// What tests replace: the interface factory, the audio senders and the clock of the play seams (their
// renderer factory is the demo window's), the mesh worker and the graphics back ends.
struct WorldViewerServices {
  PlayServices play = play_services::real();
  std::function<Result<MeshWorker>(Shared<GameResources>)> start_mesh_worker = [](Shared<GameResources> r) {
    return preview::start_mesh_worker(std::move(r));
  };
  gpu::InstanceFactory backends = gpu::InstanceFactory::defaults();
  // Called after every frame step with the whole state; tests read and script the run there.
  std::function<void(WorldViewer&, platform::ActiveEventLoop&)> after_frame_step;
};

// The listener last handed to the audio thread, or last refused for not being finite.
struct PublishedListener {
  bool valid = false;
  ListenerPosition position;
};

struct WorldViewer;

// The routing's window for the viewer: the game is the saved game, the snapshot its newest, the
// renderer the viewer state's.
class ViewerHost final : public PlayHost {
 public:
  ViewerHost(WorldViewer& viewer, PlayClock clock);

  void push_input(PlayerInput input) override;
  const FrameView& frame() const override;
  void set_fov_effect_scale(float scale) override;
  void set_sprint_window(std::uint8_t ticks) override;
  void end_loop() override;
  Result<void> render_frame() override;
  GuiRenderTarget* renderer() override;
  void resize_surface(std::uint32_t width, std::uint32_t height) override;
  PlayWindowVideo& video() override;

 private:
  WorldViewer& viewer_;
};

struct WorldViewer {
  // The renderer's side: window, renderer, mesh worker, images, video copy, ports.
  WorldViewerState render;
  LoadedGamePort* game = nullptr;  // owned by `render.game`
  // The game's chunk source; it goes first, so its reader is joined before the game is dropped.
  std::optional<ChunkStream> stream;

  std::unique_ptr<PlayGui> gui;  // none without the driver's asset set
  PlayInput input;
  std::unique_ptr<ViewerHost> host;
  // The newest snapshot as the interface and the routing read it.
  FrameView frame;
  std::optional<Shared<LockNotice>> lock_notice;  // the frame's, kept while the game's refusal stays
  std::unique_ptr<GuiRenderTarget> gui_target;    // over the renderer, once there is one
  std::unique_ptr<PlayWindowVideo> window_video;  // the pacer and, once there is one, the renderer

  std::shared_ptr<PlayAudio> audio_senders;
  std::optional<AudioHandle> audio;  // without an interface; with one the interface holds it
  PublishedListener listener;
  bool hud_hidden = false;
  std::optional<Shared<MenuScreenshotWriter>> screenshot_writer;

  PlayClock clock;
  bool summary_printed = false;
  bool quit_requested = false;
  std::optional<Error> exit_error;
  platform::ActiveEventLoop* loop = nullptr;  // while a callback runs
  std::function<void(WorldViewer&, platform::ActiveEventLoop&)> after_frame_step;

  LoadedGame& loaded_game() { return game->game(); }
  const LoadedGame& loaded_game() const { return game->game(); }
  GameGui* game_gui() { return gui ? &gui->gui() : nullptr; }
  AudioHandle* audio_handle();
};

namespace world_viewer {

inline constexpr std::string_view kUnderwaterTexture = "assets/voxelmoor/textures/misc/underwater.png";
inline constexpr std::string_view kWeatherUnavailable = "Weather textures are unavailable: ";
inline constexpr std::string_view kUnderwaterUnavailable = "Underwater overlay is unavailable: ";
inline constexpr std::string_view kFireUnavailable = "Fire overlay is unavailable: ";
inline constexpr std::string_view kLoopFailed = "world viewer event loop failed";
inline constexpr std::string_view kStreamClosed = "chunk reader is closed";
// The longest a frame step waits, so streaming, ticks and sounds run at least 20 times a second.
inline constexpr std::chrono::milliseconds kLongestWait{50};
inline constexpr std::chrono::milliseconds kFocusPauseDelay{500};

// The underwater overlay image, or why it cannot be had.
Result<RgbaImage> load_underwater_overlay(const GameResources& resources);

// The camera and, with audio, the listener from the game's newest view.
void update_camera(WorldViewer& viewer);
void publish_listener(WorldViewer& viewer);

// Takes every outgoing queue of the game; the particles go to the interface, the sounds to the audio
// thread, each only when there is one.
void drain_queues(WorldViewer& viewer);

// The game menu or the death screen's quit confirmation is up: the game does not run.
bool paused(WorldViewer& viewer);

// One frame step, one window event, raw mouse motion.
void about_to_wait(WorldViewer& viewer, platform::ActiveEventLoop& loop);
void window_event(WorldViewer& viewer, platform::ActiveEventLoop& loop, platform::WindowId window,
                  const platform::WindowEvent& event);
void device_event(WorldViewer& viewer, platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion);

// Stores the error that ends the run (dropping an earlier one) and asks the loop to exit.
void end_with_error(WorldViewer& viewer, platform::ActiveEventLoop& loop, Error error);

}  // namespace world_viewer

// The handler the event loop runs the viewer with (`world_viewer_handler`).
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

// The menu's saved-world launch: the prepared session taken apart into the viewer's start, and the
// viewer's outcome as it is.
ViewerOutcome start_world_from_menu(platform::EventLoop& loop, std::unique_ptr<PreparedPlaySession> session,
                                    std::optional<AudioHandle> audio, bool hud_hidden,
                                    std::optional<Shared<MenuScreenshotWriter>> screenshot_writer,
                                    const WorldViewerServices& services = {});

}  // namespace loam
