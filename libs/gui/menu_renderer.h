#pragma once

// The GPU menu renderer: on its own thread it owns the device, the menu window's surface and every
// texture and pipeline of the menu, and turns each posted job into one frame: the title panorama,
// optionally blurred, with the software-drawn overlay laid over it at integer GUI scale.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/shared.h"
#include "gpu/device_lost_flag.h"
#include "gpu/gpu.h"
#include "gpu/gui_scale_binding.h"
#include "gpu/menu_render_slot.h"
#include "gpu/screenshot.h"
#include "gpu/texture_blitter.h"
#include "gui/canvas.h"
#include "gui/menu_assets.h"

namespace loam {

inline constexpr std::string_view kMenuDeviceLabel = "Voxelmoor menu device";
inline constexpr std::uint8_t kMaxMenuBlurRadius = 10;
inline constexpr std::size_t kMenuScreenshotQueueCapacity = 4;
// Wait before asking for another frame when screenshots are pending and this one was not drawn.
inline constexpr std::chrono::milliseconds kScreenshotRetryDelay{100};
// One angle unit is 2 degrees.
inline constexpr float kPanoramaUnitRadians = 0.034906585f;

// One frame of the menu, built on the UI thread for each redraw.
struct MenuRenderJob {
  std::vector<gpu::FrameScreenshotRequest> screenshots;
  // Absent: the renderer keeps the overlay texture it has.
  std::optional<Canvas> overlay;
  std::optional<Shared<GuiAssets>> assets;
  std::chrono::steady_clock::time_point posted_at;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float panorama_angle = 0.0f;
  float panorama_speed = 0.0f;
  std::uint32_t gui_scale = 1;
  bool blur_background = false;
  bool vsync = true;
  std::uint8_t menu_blur = 0;
};

using MenuRenderJobSlot = gpu::MenuRenderJobSlot<MenuRenderJob>;

// What the renderer thread may do with the menu window, which belongs to the UI thread.
struct MenuRendererWindow {
  // A surface of the window on `instance`, made on the UI thread.
  std::function<Result<gpu::Surface>(const gpu::Instance& instance)> request_surface;
  std::function<void()> request_redraw;
  // The client area in pixels.
  std::function<std::pair<std::uint32_t, std::uint32_t>()> inner_size;
};

struct BlurPipelines {
  gpu::RenderPipeline horizontal;
  gpu::RenderPipeline vertical;
  gpu::RenderPipeline background;
};

class MenuRenderer {
 public:
  // Tries "DirectX 12", then "Vulkan"; the error names every back end's failure.
  static Result<MenuRenderer> create(MenuRendererWindow window, bool vsync,
                                     const gpu::InstanceFactory& factory = gpu::InstanceFactory::defaults());

  Result<void> upload_panorama(const std::optional<Shared<GuiAssets>>& assets);
  Result<void> update_overlay(const Canvas& overlay);
  void queue_screenshot(std::vector<gpu::FrameScreenshotRequest> requests);
  // The size, present mode and GUI scale of a job; each reconfigures or rewrites only on change.
  void apply_job_settings(const MenuRenderJob& job);
  // True when a frame was presented; false when there was nothing to draw into.
  Result<bool> render_frame(float panorama_angle, float panorama_speed, std::chrono::steady_clock::time_point posted_at,
                            bool blur_background, std::uint8_t menu_blur);
  Result<void> start_blur_pipeline_worker();

  bool has_queued_screenshots() const { return !screenshots_.empty(); }
  bool device_lost() const { return device_lost_->lost.load(); }
  const gpu::SurfaceConfiguration& configuration() const { return config_; }
  const gpu::Device& device() const { return device_; }
  const gpu::Queue& queue() const { return queue_; }
  bool has_blur_pipelines() const { return blur_pipelines_.has_value(); }

  MenuRenderer(MenuRenderer&&) noexcept = default;
  MenuRenderer& operator=(MenuRenderer&&) noexcept = default;
  ~MenuRenderer();

 private:
  MenuRenderer() = default;
  static Result<MenuRenderer> create_on(gpu::Backend backend, MenuRendererWindow& window, bool vsync,
                                        const gpu::InstanceFactory& factory);
  void configure();
  Result<void> prepare_blur_targets();
  // Drops the channel once its one message has come; an error there ends the renderer.
  Result<void> poll_blur_worker();

  MenuRendererWindow window_;
  gpu::Instance instance_;
  gpu::Adapter adapter_;
  gpu::Device device_;
  gpu::Queue queue_;
  Shared<DeviceLostFlag> device_lost_ = Shared<DeviceLostFlag>::make();
  gpu::Surface surface_;
  gpu::SurfaceConfiguration config_;
  bool surface_copyable_ = false;
  gpu::TextureFormat panorama_format_ = gpu::TextureFormat::Rgba8Unorm;
  gpu::TextureFormat overlay_format_ = gpu::TextureFormat::Bgra8Unorm;

  gpu::BindGroupLayout panorama_layout_;
  gpu::BindGroupLayout image_layout_;
  gpu::BindGroupLayout blur_layout_;
  gpu::Sampler nearest_sampler_;
  gpu::Sampler blur_sampler_;
  gpu::Sampler panorama_sampler_;
  gpu::Buffer blur_radius_;
  gpu::Buffer panorama_parameters_;
  gpu::GuiScaleBinding gui_scale_;
  std::optional<std::uint32_t> last_gui_scale_;
  gpu::RenderPipeline panorama_pipeline_;
  gpu::RenderPipeline widgets_pipeline_;

  gpu::Texture panorama_cube_;
  gpu::Texture panorama_overlay_;
  std::optional<gpu::BindGroup> panorama_group_;
  std::optional<Shared<GuiAssets>> panorama_assets_;
  bool fallback_panorama_ = false;

  gpu::Texture overlay_texture_;
  std::optional<gpu::BindGroup> overlay_group_;
  std::uint32_t overlay_width_ = 0;
  std::uint32_t overlay_height_ = 0;

  struct BlurTargets {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gpu::Texture backdrop;
    gpu::Texture intermediate;
    gpu::TextureView backdrop_view;
    gpu::TextureView intermediate_view;
    std::optional<gpu::BindGroup> backdrop_input;
    std::optional<gpu::BindGroup> intermediate_input;
    std::optional<gpu::BindGroup> backdrop_image;
  };
  std::optional<BlurTargets> blur_targets_;
  std::optional<BlurPipelines> blur_pipelines_;
  std::optional<Receiver<Result<BlurPipelines>>> blur_worker_;
  std::uint32_t last_radius_ = 5;
  // Joined when the renderer goes: a compilation never outlives the device's owner, nor the program.
  std::jthread blur_thread_;

  std::deque<gpu::FrameScreenshotRequest> screenshots_;
  std::optional<gpu::TextureBlitter> blitter_;
};

namespace menu_renderer {

// Answers every screenshot the GPU menu renderer still held when it was released, oldest first, so
// no requester waits for a frame that will never be drawn; the queue is left empty.
void fail_pending_menu_screenshots(std::deque<gpu::FrameScreenshotRequest>& queue);

// The "menu-renderer" thread's body: set-up, then one frame per job until the slot closes or an
// error ends it, which is sent on `errors`.
void thread_main(MenuRendererWindow window, Shared<MenuRenderJobSlot> slot, Sender<Error> errors, bool vsync,
                 const gpu::InstanceFactory& factory = gpu::InstanceFactory::defaults());

}  // namespace menu_renderer

namespace menu_blur {

// Builds the blur pipelines and sends them, or the failure, on `done`.
void compile_pipelines(gpu::Device device, gpu::BindGroupLayout blur_layout, gpu::BindGroupLayout image_layout,
                       gpu::TextureFormat format, Sender<Result<BlurPipelines>> done);

}  // namespace menu_blur
}  // namespace loam
