#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "gpu/gpu.h"

namespace loam::gpu {

// A 2D texture (one mip level, one sample, one layer) created only once its size is known to fit the
// device: a zero side or one above the device's maximum 2D dimension fails with
// "{label} size exceeds GPU limits" and creates nothing, where `create_texture` would report a broken
// rule instead.
Result<Texture> create_checked_texture(const Device& device, std::uint32_t width, std::uint32_t height,
                                       TextureFormat format, TextureUsage usage, std::string_view label);

}  // namespace loam::gpu
