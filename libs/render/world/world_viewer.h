#pragma once

// The rendering side of the world viewer, the play window of a saved world: the window and renderer
// slots, the frame update's and the sky stage's state, the mesh worker, the images
// loaded before the window opens and the frame clocks. The world viewer application holds it, wires
// its ports and forwards its window callbacks here.

#include <memory>
#include <optional>
#include <utility>

#include "core/error.h"
#include "core/shared.h"
#include "gpu/gpu.h"
#include "gui/frame_pacer.h"
#include "gui/settings.h"
#include "platform/window.h"
#include "render/chunks/mesh_worker.h"
#include "render/sky/end_sky_texture.h"
#include "render/sky/sky_background.h"
#include "render/world/fire_overlay.h"
#include "render/world/frame_sky.h"
#include "render/world/frame_update.h"
#include "render/world/game_view.h"
#include "render/world/renderer.h"
#include "render/world/sun_render.h"
#include "render/world/viewer_ports.h"
#include "render/world/viewer_screenshots.h"

namespace loam {

// Each absent when it could not be loaded; play goes on without its pass.
struct WorldViewerImages {
  std::optional<EndSkyTexture> end_sky;
  std::optional<std::pair<RgbaImage, RgbaImage>> weather;  // rain, snow
  std::optional<CelestialAtlas> sun;
  std::optional<CelestialAtlas> moon;
  std::optional<RgbaImage> underwater;
  std::optional<FireSprite> fire;
};

struct WorldViewerState {
  // Out of line: compiled once rather than in every file that holds one.
  WorldViewerState();
  ~WorldViewerState();
  WorldViewerState(WorldViewerState&&) noexcept;
  WorldViewerState& operator=(WorldViewerState&&) noexcept;

  std::optional<platform::WindowHandle> window;
  std::optional<Renderer> renderer;
  std::optional<Error> error;  // ends the viewer
  VideoSettings video;

  // What the running game published: its newest view, and what the game's owner read of it for this
  // frame (absent without a game), beside the interface; any may be absent. The frame reads only these
  // records; what it sends the game goes through `input`.
  std::optional<GameFrameValues> game;
  std::optional<GameView> view;
  std::unique_ptr<GameGuiPort> gui;
  std::unique_ptr<ViewerInputPort> input;
  float yaw = 0.0f;  // radians, moved by the mouse between ticks
  float pitch = 0.0f;

  FrameUpdateState frame;
  std::optional<FrameSkyState> sky = FrameSkyState{};  // absent: no sky, weather or overlay pass
  std::optional<MeshWorker> mesh_worker;

  WorldViewerImages images;
  Shared<Atlas> block_atlas;  // the opened world's, given to the renderer
  std::optional<EnvironmentData> environment;
  std::optional<SkyEnvironment> sky_environment;

  platform::Instant last_step{};
  platform::Instant render_start{};
  platform::Instant last_input{};
  FramePacer pacer;

  // The back ends the renderer may be built on.
  gpu::InstanceFactory backends = gpu::InstanceFactory::defaults();
  // program (the viewer screenshot service)
  // Absent unless the viewer application starts one.
  std::optional<ViewerScreenshotService> screenshots;
};

namespace world_viewer {

inline constexpr const char* kWindowTitle = "Voxelmoor 26.3";
inline constexpr platform::LogicalSize kWindowSize{1280, 720};
inline constexpr platform::LogicalSize kMinimumWindowSize{320, 240};
inline constexpr std::uint16_t kMinFov = 30;
inline constexpr std::uint16_t kMaxFov = 110;

platform::WindowAttributes window_attributes(const VideoSettings& video);

// The first resume opens the window and builds the renderer with every optional pass whose inputs
// were loaded; a later one does nothing. Failures end the viewer through its error slot.
void resumed(WorldViewerState& viewer, platform::ActiveEventLoop& loop);

// The passes of the sky, the celestial bodies, the weather and the screen overlays; a pass that
// cannot be made costs one line on standard error.
void create_optional_passes(Renderer& renderer, const WorldViewerState& viewer);

}  // namespace world_viewer
}  // namespace loam
