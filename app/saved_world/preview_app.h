#pragma once

// The world viewer: the play application of a saved world. It owns the opened game for one run on
// the driver's event loop and runs it in the shared play loop; what is its own is the game it drives
// (streamed from the world folder), the renderer's viewer state and the renderer's ports.

#include <functional>
#include <memory>
#include <optional>

#include "app/play/play_loop.h"
#include "app/play/play_services.h"
#include "app/saved_world/opening.h"
#include "app/shell/menu_handle.h"
#include "audio/audio_thread.h"
#include "core/error.h"
#include "core/shared.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"
#include "hud/key_state.h"
#include "menu/menu_screenshots.h"
#include "platform/window.h"
#include "render/chunks/mesh_worker.h"
#include "render/world/world_viewer.h"
#include "resources/game_resources.h"
#include "session/game/state/loaded_game.h"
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
    return mesh_worker::start_mesh_worker(std::move(r));
  };
  gpu::InstanceFactory backends = gpu::InstanceFactory::defaults();
  // Called after every frame step with the whole state; tests read and script the run there.
  std::function<void(WorldViewer&, platform::ActiveEventLoop&)> after_frame_step;
};

// The saved world's play: the shared play loop over the game, with the renderer's viewer state, the
// chunk stream and the renderer's ports.
struct WorldViewer final : PlayLoop {
  WorldViewer(const WorldViewerServices& services, const VideoSettings& video);

  // The opened game, held from the moment the viewer takes it over until the run ends: the play loop
  // drives it, the renderer's frame reads it. It goes after everything that reaches it.
  std::optional<LoadedGame> loaded;
  // The renderer's side: window, renderer, mesh worker, images, video copy, ports.
  WorldViewerState render;
  // The game's chunk source; it goes before the renderer's state, so its reader is joined before the
  // game is dropped.
  std::optional<ChunkStream> stream;

  std::optional<Shared<LockNotice>> lock_notice;    // the frame's, kept while the game's refusal stays
  std::unique_ptr<GuiRenderTarget> gui_target;      // over the renderer, once there is one
  std::unique_ptr<PlayWindowVideo> renderer_video;  // the pacer and, once there is one, the renderer
  std::optional<Shared<MenuScreenshotWriter>> screenshot_writer;

  bool summary_printed = false;
  std::function<void(WorldViewer&, platform::ActiveEventLoop&)> on_frame_step;

  LoadedGame& loaded_game() { return *loaded; }
  const LoadedGame& loaded_game() const { return *loaded; }

  // The interface's edits to the video settings, as far as they concern the viewer state: the renderer
  // reads its copy, and a new render distance makes the stream plan its area again.
  void sync_video();
  // The camera from the game's newest view and the look.
  void update_camera();

 protected:
  void open_window(platform::ActiveEventLoop& loop) override;
  void redraw(platform::ActiveEventLoop& loop) override;
  Result<void> render_frame() override;
  GuiRenderTarget* render_target() override { return gui_target.get(); }
  void resize_surface(std::uint32_t width, std::uint32_t height) override;
  PlayWindowVideo& window_video() override;
  void before_tick() override { sync_video(); }
  void after_drain() override { update_camera(); }
  void after_route() override;
  void look_turned() override;
  void after_frame_step(platform::ActiveEventLoop& loop) override;
  bool frame_would_wait() override;
  void between_frames(platform::ActiveEventLoop& loop) override;

 private:
  // A renderer error stored by the frame update ends the run.
  void end_run_with_error(platform::ActiveEventLoop& loop);
  // What the frame reads of the running game, read now and handed to the renderer beside the view.
  void publish_frame_values();
};

namespace world_viewer {

inline constexpr std::string_view kUnderwaterTexture = "assets/voxelmoor/textures/misc/underwater.png";
inline constexpr std::string_view kWeatherUnavailable = "Weather textures are unavailable: ";
inline constexpr std::string_view kUnderwaterUnavailable = "Underwater overlay is unavailable: ";
inline constexpr std::string_view kFireUnavailable = "Fire overlay is unavailable: ";
inline constexpr std::string_view kLoopFailed = "world viewer event loop failed";
inline constexpr std::string_view kStreamClosed = "chunk reader is closed";

// The underwater overlay image, or why it cannot be had.
Result<RgbaImage> load_underwater_overlay(const GameResources& resources);

}  // namespace world_viewer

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
