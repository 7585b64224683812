/*
 * Creates the uniform behind a GUI scale binding and spares the queue writes that would change
 * nothing. The creation functions upload the values the struct's fields start with, and write then
 * changes buffer and fields together, so the fields can be compared in place of the buffer.
 */
#include "gpu/gui_scale_binding.h"

#include <cstring>

namespace loam::gpu {
namespace {

std::array<std::uint8_t, 16> contents(std::uint32_t scale, std::array<std::int32_t, 2> offset) {
  // The numbers are converted to floats, not copied bit for bit: scale 2 with offset (-3, 5)
  // becomes 2.0, -3.0, 5.0, 0.0.
  const std::array<float, 4> values{static_cast<float>(scale), static_cast<float>(offset[0]),
                                    static_cast<float>(offset[1]), 0.0f};
  std::array<std::uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

}  // namespace

void GuiScaleBinding::write(const Queue& queue, std::uint32_t new_scale, std::array<std::int32_t, 2> new_offset) {
  if (new_scale == scale && new_offset == offset) return;
  const std::array<std::uint8_t, 16> bytes = contents(new_scale, new_offset);
  queue.write_buffer(buffer, 0, bytes);
  scale = new_scale;
  offset = new_offset;
}

GuiScaleBinding create_gui_scale_binding(const Device& device) {
  BindGroupLayoutEntry entry{.binding = 0, .visibility = ShaderStage::Fragment};
  entry.buffer = BufferBindingLayout{};
  return create_gui_scale_binding_with_layout(device, device.create_bind_group_layout({"GUI scale layout", {entry}}));
}

GuiScaleBinding create_gui_scale_binding_with_layout(const Device& device, const BindGroupLayout& layout) {
  GuiScaleBinding binding;
  binding.layout = layout;
  // Has to equal the default scale and offset: a first write of 1 and (0, 0) returns early and
  // leaves these bytes in use.
  const std::array<std::uint8_t, 16> initial = contents(1, {0, 0});
  binding.buffer = device.create_buffer(
      BufferInitDescriptor{"GUI integer scale", initial, BufferUsage::Uniform | BufferUsage::CopyDst});
  binding.bind_group = device.create_bind_group({"GUI scale binding", layout, {{0, binding.buffer}}});
  return binding;
}

}  // namespace loam::gpu
