/*
 * Passes video settings on to a play window: the pacer restarts from the clock's current time,
 * while the other setters do nothing as long as there is no renderer.
 */
#include "app/saved_world/play_window_video.h"

#include "render/world/renderer.h"

namespace loam {

void RendererWindowVideo::restart_pacer(std::uint16_t max_fps) { pacer_.reset(max_fps, clock_()); }

void RendererWindowVideo::set_vsync(bool vsync) {
  if (renderer_ != nullptr) renderer_->set_vsync(vsync);
}

void RendererWindowVideo::set_fov(std::uint16_t degrees) {
  if (renderer_ != nullptr) renderer_->fov = static_cast<float>(degrees);
}

void RendererWindowVideo::set_view_bobbing(bool enabled) {
  if (renderer_ != nullptr) renderer_->view_bob = enabled;
}

}  // namespace loam
