#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gpu/gpu.h"
#include "resources/png.h"

namespace loam::testing {

// The RGBA bytes of a texture of 4-byte texels, rows packed. A copy that cannot be mapped within
// `wait` fails the test and leaves the image zeroed.
inline RgbaImage read_texture(const gpu::Device& device, const gpu::Queue& queue, const gpu::Texture& texture,
                              gpu::Timeout wait) {
  const gpu::Extent3d size = texture.size();
  const std::uint32_t row = size.width * 4;
  const std::uint32_t padded = (row + 255) / 256 * 256;
  const gpu::Buffer buffer = device.create_buffer(
      {"readback", std::uint64_t{padded} * size.height, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  const gpu::CommandEncoder encoder = device.create_command_encoder("readback");
  encoder.copy_texture_to_buffer({.texture = texture}, {buffer, {0, padded, size.height}}, {size.width, size.height, 1});
  const gpu::SubmissionIndex index = queue.submit({encoder.finish()});
  bool mapped = false;
  buffer.map_async(gpu::MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
  EXPECT_TRUE(device.poll(index, wait));
  RgbaImage image{size.width, size.height, std::vector<std::uint8_t>(std::size_t{row} * size.height)};
  if (!mapped) return image;
  const auto bytes = buffer.get_mapped_range();
  for (std::uint32_t y = 0; y < size.height; ++y) std::memcpy(&image.pixels[y * row], &bytes[y * padded], row);
  buffer.unmap();
  return image;
}

}  // namespace loam::testing
