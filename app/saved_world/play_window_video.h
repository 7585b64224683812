#pragma once

// What applying the in-game video settings writes to a play window: its frame pacer and, once the
// window has one, its renderer.

#include <chrono>
#include <functional>
#include <utility>

#include "gui/frame_pacer.h"
#include "hud/option_pages.h"

namespace loam {

// Only the source file sees the renderer: its records share names with the GUI canvas.
struct Renderer;

class RendererWindowVideo final : public PlayWindowVideo {
 public:
  using Clock = std::function<platform::Instant()>;
  // `renderer` may be null while the window has none; both must outlive this object. The pacer restarts
  // from `clock`'s time, the window's own clock unless a test sets one.
  RendererWindowVideo(
      FramePacer& pacer, Renderer* renderer, Clock clock = [] { return std::chrono::steady_clock::now(); })
      : pacer_(pacer), renderer_(renderer), clock_(std::move(clock)) {}

  bool has_renderer() const override { return renderer_ != nullptr; }
  void restart_pacer(std::uint16_t max_fps) override;
  void set_vsync(bool vsync) override;
  void set_fov(std::uint16_t degrees) override;
  void set_view_bobbing(bool enabled) override;

 private:
  FramePacer& pacer_;
  Renderer* renderer_;
  Clock clock_;
};

}  // namespace loam
