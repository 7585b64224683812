#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "gpu/gpu.h"
#include "platform/window.h"
#include "resources/png.h"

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

// The enchanted-item glint texture with the two flags of its metadata.
struct GlintTexture {
  RgbaImage image;
  bool blur = false;
  bool clamp = false;
};

// What renderer creation is given; every back-end attempt gets the same.
struct RendererInputs {
  platform::WindowHandle window;
  RgbaImage block_atlas;
  std::optional<std::vector<RgbaImage>> breaking_images;
  std::optional<std::vector<RgbaImage>> dropped_item_textures;
  std::optional<RgbaImage> orb_image;
  std::optional<GlintTexture> glint;
  bool vsync = true;
};

// Set once by the device-lost callback, possibly on another thread; read at the start of each frame.
struct DeviceLostFlag {
  mutable std::atomic<bool> lost{false};
};

struct DepthBuffer {
  gpu::Texture texture;
  gpu::TextureView view;
};

// The GPU context of the world renderer. The adapter is used only while it is built.
struct Renderer {
  gpu::Instance instance;
  platform::WindowHandle window;
  gpu::Surface surface;
  gpu::SurfaceConfiguration surface_config;
  gpu::Device device;
  gpu::Queue queue;
  DepthBuffer depth_buffer;
  Shared<DeviceLostFlag> device_lost;
  bool can_capture = false;

  bool is_device_lost() const { return device_lost->lost.load(std::memory_order_acquire); }
  // A zero side (a minimised window) keeps the previous configuration.
  void resize_surface(std::uint32_t width, std::uint32_t height);
  // Switches between automatic present modes with and without vsync; nothing while the device is lost.
  void set_vsync(bool vsync);
};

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

// One transparent black RGBA pixel, in place of a missing glint texture.
RgbaImage blank_pixel_image();

}  // namespace loam
