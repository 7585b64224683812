#pragma once

// The software menu renderer: one "menu-software-renderer" worker that draws the panorama
// background, blurs it, lays the menu overlay over it at GUI scale and publishes the frame,
// while the UI thread only posts requests and takes finished frames.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "gui/canvas.h"
#include "gui/frame_bands.h"
#include "gui/menu_assets.h"

namespace loam {

struct MenuFrameRequest {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint64_t generation = 0;
  std::optional<Shared<GuiAssets>> assets;
  Shared<Canvas> overlay;
  std::uint32_t gui_scale = 1;
  float panorama_angle = 0.0f;
  std::uint8_t menu_blur = 0;
  bool panorama_still = false;
  bool blur_background = false;
};

struct MenuFrame {
  std::vector<std::uint32_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t generation = 0;
};

// Shared between the UI thread and the worker. `mutex` guards every field; `latest_generation`
// and `cancelled` are written under it and read without it by the drawing loops.
struct SoftwareRendererState {
  mutable std::mutex mutex;
  mutable std::condition_variable wake;
  mutable std::optional<std::uint64_t> posted_generation;
  mutable std::optional<MenuFrame> result;
  mutable std::optional<MenuFrameRequest> request;
  mutable bool stopped = false;
  mutable bool failed = false;
  mutable std::atomic<std::uint64_t> latest_generation{0};
  mutable std::atomic<bool> cancelled{false};
  // Set by the worker as its last step, so that stopping joins a finished worker and leaves a
  // busy one to end on its own.
  mutable std::atomic<bool> worker_finished{false};
};

// Called from any thread to have the UI thread redraw the menu window soon.
using RequestRedraw = std::function<void()>;

class SoftwareMenuRenderer {
 public:
  static Result<SoftwareMenuRenderer> start(RequestRedraw request_redraw);

  SoftwareMenuRenderer(SoftwareMenuRenderer&&) noexcept = default;
  SoftwareMenuRenderer& operator=(SoftwareMenuRenderer&& other) noexcept;
  SoftwareMenuRenderer(const SoftwareMenuRenderer&) = delete;
  SoftwareMenuRenderer& operator=(const SoftwareMenuRenderer&) = delete;
  ~SoftwareMenuRenderer();

  // "software menu renderer stopped" once stopped; the request is dropped then.
  Result<void> request_frame(MenuFrameRequest request);
  // The newest unseen frame, or "software menu renderer stopped unexpectedly" after a worker failure.
  Result<std::optional<MenuFrame>> take_frame();
  // Stops the worker without waiting for a frame in progress.
  void stop();

  const Shared<SoftwareRendererState>& state() const { return state_; }

 private:
  SoftwareMenuRenderer(Shared<SoftwareRendererState> state, std::jthread thread)
      : state_(std::move(state)), thread_(std::move(thread)) {}

  Shared<SoftwareRendererState> state_;
  std::jthread thread_;
};

// What the menu presents software frames through: a window-sized buffer of stored pixels.
class FramebufferPresenter {
 public:
  virtual ~FramebufferPresenter() = default;
  virtual std::uint32_t width() const = 0;
  virtual std::uint32_t height() const = 0;
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
  virtual std::span<std::uint32_t> buffer() = 0;
  virtual void present() = 0;
};

namespace software_menu_worker {

// The worker loop; returns when the renderer is stopped or has failed, its frames' helper threads
// joined.
void run(const Shared<SoftwareRendererState>& state, const RequestRedraw& request_redraw);

// Lays the overlay over `pixels` (width by height stored pixels), each overlay pixel covering
// gui_scale by gui_scale window pixels, in bands of rows on the threads of `crew`.
void composite_overlay(std::span<std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                       const Canvas& overlay, std::uint32_t gui_scale, frame_bands::Crew& crew);
// The same on a crew of this call's own, joined before it returns.
void composite_overlay(std::span<std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                       const Canvas& overlay, std::uint32_t gui_scale);

// Presents a frame only when it still matches the window size and layout generation; true when presented.
bool present_frame(FramebufferPresenter& presenter, const MenuFrame& frame, std::uint32_t window_width,
                   std::uint32_t window_height, std::uint64_t generation);

}  // namespace software_menu_worker
}  // namespace loam
