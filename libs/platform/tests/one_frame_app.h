#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <variant>

#include "platform/window.h"

namespace loam::platform {

// Draws one frame into a software surface on the first redraw, then ends the run.
class OneFrameApp : public ApplicationHandler {
 public:
  void resumed(ActiveEventLoop& loop) override {
    WindowAttributes attributes;
    attributes.title = "Voxelmoor 26.3";
    attributes.inner_size = {320, 240};
    auto created = loop.create_window(attributes);
    ASSERT_TRUE(created) << created.error().to_string();
    window = std::move(*created);
    auto surface_or = create_software_surface(window);
    ASSERT_TRUE(surface_or) << surface_or.error().to_string();
    surface = std::move(*surface_or);
  }
  void window_event(ActiveEventLoop& loop, WindowId id, const WindowEvent& event) override {
    // A start that failed has said so; there is nothing to draw on.
    if (!window || surface == nullptr) {
      loop.exit();
      return;
    }
    if (id != window->id() || !std::holds_alternative<event::RedrawRequested>(event)) return;
    const PhysicalSize size = window->inner_size();
    ASSERT_TRUE(surface->resize(size.width, size.height));
    std::ranges::fill(surface->pixels(), 0x00FF8000u);
    ASSERT_TRUE(surface->present());
    ++frames;
    loop.exit();
  }
  void about_to_wait(ActiveEventLoop&) override { ++waits; }

  WindowHandle window;
  std::unique_ptr<SoftwareSurface> surface;
  int frames = 0;
  int waits = 0;
};

}  // namespace loam::platform
