/*
 * Compares both sides with the device's own limit before asking it for anything, so a bad size
 * comes back as an error result. A side equal to the limit passes, and descriptor fields not set
 * here keep their defaults.
 */
#include "gpu/checked_texture.h"

#include <fmt/format.h>

namespace loam::gpu {

Result<Texture> create_checked_texture(const Device& device, std::uint32_t width, std::uint32_t height,
                                       TextureFormat format, TextureUsage usage, std::string_view label) {
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  if (width == 0 || height == 0 || width > maximum || height > maximum) {
    return fail(fmt::format("{} size exceeds GPU limits", label));
  }
  TextureDescriptor descriptor;
  descriptor.label = std::string(label);
  descriptor.size = {width, height, 1};
  descriptor.format = format;
  descriptor.usage = usage;
  return device.create_texture(descriptor);
}

}  // namespace loam::gpu
