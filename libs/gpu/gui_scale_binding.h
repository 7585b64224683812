#pragma once

#include <array>
#include <cstdint>

#include "gpu/gpu.h"

namespace loam::gpu {

// The "GUI integer scale" uniform of an overlay draw: (integer scale, pixel offset x, y, unused) as
// f32, bound at group 1 of the GUI overlay pipelines. The values last written are kept so that a
// frame rewrites the buffer only when one changes.
struct GuiScaleBinding {
  BindGroupLayout layout;  // "GUI scale layout", shared between bindings
  BindGroup bind_group;
  Buffer buffer;
  std::uint32_t scale = 1;
  std::array<std::int32_t, 2> offset{0, 0};

  // Writes (scale, x, y, 0) when any differs from what the buffer holds.
  void write(const Queue& queue, std::uint32_t new_scale, std::array<std::int32_t, 2> new_offset);
};

// A binding with a "GUI scale layout" of its own.
GuiScaleBinding create_gui_scale_binding(const Device& device);
// A binding on an existing "GUI scale layout".
GuiScaleBinding create_gui_scale_binding_with_layout(const Device& device, const BindGroupLayout& layout);

}  // namespace loam::gpu
