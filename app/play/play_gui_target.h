#pragma once

// The world renderer as the in-game GUI frame drives it: overlays, the GUI scale and glint uniforms,
// frame screenshots with their outcomes, the particle billboards, the item passes and the hands.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gpu/screenshot.h"
#include "hud/frame_view.h"

namespace loam {

// Only the source file sees the renderer: its records share names with the GUI canvas.
struct Renderer;

class RendererGuiTarget final : public GuiRenderTarget {
 public:
  // `renderer` must outlive this object.
  explicit RendererGuiTarget(Renderer& renderer) : renderer_(renderer) {}

  void set_hide_gui(bool hidden) override;
  void set_screen_blur(std::uint32_t strength) override;
  Result<void> update_gui_scale_uniform(std::uint32_t scale) override;
  Result<void> upload_hud_before_blur(const Canvas& backdrop) override;
  Result<void> upload_attack_indicators(const std::optional<std::pair<Canvas, Canvas>>& images,
                                        std::uint32_t canvas_width, std::uint32_t canvas_height) override;
  Result<void> upload_overlay(const Canvas& canvas, bool screen_open) override;
  void queue_frame_screenshot(const std::filesystem::path& game_folder) override;
  std::vector<ScreenshotOutcome> take_screenshot_outcomes() override;
  void set_particle_billboards(std::vector<ParticleBillboard> billboards, IVec3 origin, float partial_tick) override;
  Result<void> prepare_item_passes(const ItemPassInput& input) override;
  void prepare_first_person(const FirstPersonRecord& record) override;
  void update_glint_uniform(double speed, float strength) override;

 private:
  Renderer& renderer_;
  gpu::ScreenshotResultQueue results_;
};

namespace play_gui_target {

// A writer result's age as the chat stamps it.
FrameDuration duration_of(std::chrono::steady_clock::duration age);

}  // namespace play_gui_target
}  // namespace loam
