/*
 * Opens the viewer's window, builds its renderer and fills in the optional sky, weather and
 * overlay passes. resumed works on local values and stores the window and renderer only once both
 * exist, so a failure leaves those slots as they were, puts the reason in viewer.error and tells
 * the loop to exit. A failed optional pass is milder: it is reported and its slot stays as it was.
 */
#include "render/world/world_viewer.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "platform/parallel.h"
#include "render/world/graphics_backend.h"

namespace loam::world_viewer {
namespace {

constexpr std::size_t kPassPipelineThreads = 8;

// A pass that cannot be made costs its effect and one line; the viewer plays on without it.
template <typename Pass>
void keep_or_report(std::optional<Pass>& slot, Result<Pass> made, std::string_view message) {
  if (made) {
    slot = std::move(*made);
    return;
  }
  std::fputs(fmt::format("{}{}\n", message, made.error().to_string()).c_str(), stderr);
}

// Without an atlas the renderer still gets an image, a blank one of 1 by 1, so its inputs need no
// special case.
RgbaImage atlas_image(const Shared<Atlas>& atlas) {
  if (!atlas) return RgbaImage::blank(1, 1);
  return RgbaImage{atlas->width, atlas->height, atlas->pixels};
}

}  // namespace

platform::WindowAttributes window_attributes(const VideoSettings& video) {
  platform::WindowAttributes attributes;
  attributes.title = kWindowTitle;
  attributes.inner_size = kWindowSize;
  attributes.min_inner_size = kMinimumWindowSize;
  attributes.fullscreen = video.fullscreen ? platform::FullscreenMode::Borderless : platform::FullscreenMode::None;
  attributes.gpu = true;
  return attributes;
}

// A pass is attempted only when its image was loaded, so a missing image is passed over in silence
// here and only a failed creation prints a line. The slots written belong to the given renderer,
// which must already have its surface format, terrain layout and camera buffer.
void create_optional_passes(Renderer& renderer, const WorldViewerState& viewer) {
  const gpu::Device& device = renderer.device;
  const gpu::Queue& queue = renderer.queue;
  const gpu::TextureFormat format = renderer.surface_config.format;
  SkyPasses& passes = renderer.sky_passes;
  const WorldViewerImages& images = viewer.images;
  // The passes' pipelines are built together when this returns, as the renderer's own are.
  gpu::PipelineBatch pipelines(device, platform::worker_count(kPassPipelineThreads));
  // The star renderer is made only when the environment is known and is neither the End's skybox
  // nor one without a sky.
  if (viewer.environment && !viewer.environment->skybox_end && !viewer.environment->skybox_none) {
    passes.sky = star_render::create_star_renderer(device, format);
  }
  if (images.end_sky) {
    keep_or_report(passes.end_sky, end_sky::create_end_sky_pass(device, queue, format, kDepthFormat, *images.end_sky),
                   "End sky rendering is unavailable: ");
  }
  if (images.sun) {
    keep_or_report(passes.sun, sun_render::create_sun_pass(device, queue, *images.sun),
                   "Sun rendering is unavailable: ");
  }
  if (images.moon) {
    keep_or_report(passes.moon, sun_render::create_sun_pass(device, queue, *images.moon),
                   "Moon rendering is unavailable: ");
  }
  // The pair holds rain first and snow second, the order create_weather_sampler expects. It shares
  // the terrain layout and camera buffer, so the weather draws use the same camera as the terrain.
  if (images.weather) {
    keep_or_report(passes.weather,
                   weather_gpu::create_weather_sampler(device, queue, renderer.terrain_layout, renderer.camera_buffer,
                                                       images.weather->first, images.weather->second),
                   "Weather rendering is unavailable: ");
  }
  if (images.underwater) {
    const RgbaImage& image = *images.underwater;
    keep_or_report(
        passes.underwater,
        fire_overlay::create_underwater_overlay(device, queue, format, image.pixels, image.width, image.height),
        "Underwater overlay rendering is unavailable: ");
  }
  if (images.fire) {
    keep_or_report(passes.fire, fire_overlay::create_fire_overlay_pass(device, queue, format, *images.fire),
                   "Fire overlay rendering is unavailable: ");
  }
}

// The stored window marks that setup is complete. It is set only after the renderer was built, so
// a resume after a failed attempt would start over rather than return early.
void resumed(WorldViewerState& viewer, platform::ActiveEventLoop& loop) {
  if (viewer.window) return;
  Result<platform::WindowHandle> window = loop.create_window(window_attributes(viewer.video));
  if (!window) {
    viewer.error = std::move(window.error());
    loop.exit();
    return;
  }

  // The handle is still needed here and for the renderer inputs, so it is moved into the viewer
  // only at the end.
  if (viewer.screenshots) viewer_screenshots::set_window(*viewer.screenshots, *window);

  RendererInputs inputs;
  inputs.window = *window;
  inputs.block_atlas = atlas_image(viewer.block_atlas);
  if (viewer.gui) {
    inputs.breaking_images = viewer.gui->breaking_images();
    inputs.dropped_item_textures = viewer.gui->images_for_upload();
    inputs.orb_image = viewer.gui->orb_image();
    inputs.glint = viewer.gui->glint();
  }
  inputs.vsync = viewer.video.vsync;
  Result<Renderer> created = init_graphics_backend(inputs, viewer.backends);
  if (!created) {
    viewer.error = std::move(created.error());
    loop.exit();
    return;
  }
  Renderer& renderer = *created;
  // The setting is held between 30 and 110, so a stored value of 120 gives 110.
  renderer.fov = static_cast<float>(std::clamp(viewer.video.fov, kMinFov, kMaxFov));
  renderer.view_bob = viewer.video.view_bobbing;
  if (viewer.sky) create_optional_passes(renderer, viewer);

  viewer.window = std::move(*window);
  viewer.renderer.reset();
  viewer.renderer.emplace(std::move(renderer));
  // Records the size of the atlas actually handed to the renderer, which is 1 by 1 when no atlas
  // was loaded.
  viewer.frame.gpu_atlas_size = {inputs.block_atlas.width, inputs.block_atlas.height};

  // One reading serves the three clocks and the pacer, so the first frame does not count the time
  // spent building the renderer.
  const platform::Instant now = std::chrono::steady_clock::now();
  viewer.last_step = viewer.render_start = viewer.last_input = now;
  viewer.pacer.reset(viewer.video.max_fps, now);
}

}  // namespace loam::world_viewer

namespace loam {

WorldViewerState::WorldViewerState() = default;
WorldViewerState::~WorldViewerState() = default;
WorldViewerState::WorldViewerState(WorldViewerState&&) noexcept = default;
WorldViewerState& WorldViewerState::operator=(WorldViewerState&&) noexcept = default;

}  // namespace loam
