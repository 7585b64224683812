#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "gpu/gpu.h"
#include "render/world/renderer.h"

namespace loam {

// A back end the renderer may be built on, with the name its failure lines use.
struct GraphicsBackendChoice {
  std::string_view display_name;
  gpu::Backend backend = gpu::Backend::Vulkan;
};

// Tried in this order; the first renderer that can be built wins.
inline constexpr std::array<GraphicsBackendChoice, 2> kGraphicsBackends{{
    {"DirectX 12", gpu::Backend::Direct3D12},
    {"Vulkan", gpu::Backend::Vulkan},
}};

inline constexpr std::string_view kDeviceLabel = "Voxelmoor Loam device";
inline constexpr std::string_view kDepthBufferLabel = "depth buffer";
inline constexpr gpu::TextureFormat kDepthFormat = gpu::TextureFormat::Depth32Float;

// Tries each back end of `kGraphicsBackends` in order. Each failed attempt writes one line
// "{display name} initialization failed: {error}" to standard error; when all fail, the error lists
// them. `factory` builds the instances (tests put the recording back end in it).
Result<Renderer> init_graphics_backend(const RendererInputs& inputs,
                                       const gpu::InstanceFactory& factory = gpu::InstanceFactory::defaults());

// Builds the renderer on one back end, blocking until its adapter and device exist.
Result<Renderer> create_renderer_for_backend(gpu::Backend backend, const RendererInputs& inputs,
                                             const gpu::InstanceFactory& factory = gpu::InstanceFactory::defaults());

// A render-attachment-only depth32float texture "depth buffer" of that size, with its default view.
DepthBuffer create_depth_buffer(const gpu::Device& device, std::uint32_t width, std::uint32_t height);

}  // namespace loam
