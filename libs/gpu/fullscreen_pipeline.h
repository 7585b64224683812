#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "gpu/gpu.h"

namespace loam::gpu {

// A pipeline that draws over the whole target from its vertex index alone: vertex entry "vertex"
// without buffers, `fragment_entry` writing every channel of one `format` target with `blend`, no
// depth, no culling, one sample. Its pipeline layout holds `layouts` in order.
RenderPipeline create_fullscreen_pipeline(const Device& device, std::span<const BindGroupLayout> layouts,
                                          const ShaderModule& module, TextureFormat format,
                                          std::optional<BlendState> blend, std::string_view fragment_entry,
                                          std::string_view label);

}  // namespace loam::gpu
