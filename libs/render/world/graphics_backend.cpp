/*
 * Builds the renderer's GPU foundation by trying each graphics backend in turn until one passes
 * the whole creation sequence. It also keeps the surface and its depth buffer in step when the
 * window size or the vsync setting changes. The stored surface configuration is the shared state:
 * creation fills it, and later changes edit it and apply it to the surface again. A device that is
 * lost later is reported through a flag the renderer shares with the device's callback.
 */
#include "render/world/graphics_backend.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdio>
#include <string>

#include "gpu/texture_format.h"

namespace loam {
namespace {

// The Auto modes let the GPU library fall back to a mode the surface supports, so neither setting
// needs a capability check here.
gpu::PresentMode present_mode_for(bool vsync) {
  return vsync ? gpu::PresentMode::AutoVsync : gpu::PresentMode::AutoNoVsync;
}

// The first stage of renderer creation: instance, surface, adapter, device, the surface configuration
// and the depth buffer. The steps run in this order; a failure drops whatever was built before it.
Result<Renderer> create_renderer(gpu::Backend backend, const RendererInputs& inputs,
                                 const gpu::InstanceFactory& factory) {
  Renderer renderer;
  renderer.window = inputs.window;
  renderer.instance = LOAM_TRY(factory.create(gpu::InstanceDescriptor{.backend = backend}));
  renderer.surface =
      LOAM_TRY(with_context(renderer.instance.create_surface(inputs.window), "cannot create window surface"));

  // The adapter is chosen for this surface, so the surface has to exist first.
  const std::optional<gpu::Adapter> adapter =
      renderer.instance.request_adapter({.power_preference = gpu::PowerPreference::HighPerformance,
                                         .force_fallback_adapter = false,
                                         .compatible_surface = renderer.surface});
  if (!adapter) return fail("no compatible GPU adapter");

  gpu::DeviceDescriptor device_descriptor;
  device_descriptor.label = std::string(kDeviceLabel);
  device_descriptor.required_limits = gpu::Limits::webgpu_defaults();
  device_descriptor.memory_hints = gpu::MemoryHints::Performance;
  renderer.device = LOAM_TRY(with_context(adapter->request_device(device_descriptor), "cannot create GPU device"));
  renderer.queue = renderer.device.queue();

  // Checked against the limits of the device just created, before any texture is made from the
  // atlas.
  const std::uint32_t maximum = renderer.device.limits().max_texture_dimension_2d;
  if (inputs.block_atlas.width > maximum || inputs.block_atlas.height > maximum) {
    return fail(fmt::format("texture atlas {}x{} exceeds GPU limit {}", inputs.block_atlas.width,
                            inputs.block_atlas.height, maximum));
  }

  renderer.device_lost = Shared<DeviceLostFlag>::make();
  renderer.device.set_device_lost_callback(
      [flag = renderer.device_lost](gpu::DeviceLostReason reason, std::string_view message) {
        fmt::print(stderr, "GPU device lost ({}): {}\n", gpu::device_lost_reason_name(reason), message);
        std::fflush(stderr);
        flag->lost.store(true, std::memory_order_release);
      });

  platform::PhysicalSize size = inputs.window->inner_size();
  // A minimised window can report 0x0, which a surface can't be configured with, so each side is
  // at least 1.
  if (size.width == 0) size.width = 1;
  if (size.height == 0) size.height = 1;

  std::optional<gpu::SurfaceConfiguration> config =
      renderer.surface.default_configuration(*adapter, size.width, size.height);
  if (!config) return fail("surface has no compatible configuration");

  const gpu::SurfaceCapabilities capabilities = renderer.surface.capabilities(*adapter);
  // Reading back the surface is optional: without CopySrc the renderer still works, but
  // can_capture stays as it was.
  if (gpu::contains(capabilities.usages, gpu::TextureUsage::CopySrc)) {
    config->usage = config->usage | gpu::TextureUsage::CopySrc;
    renderer.can_capture = true;
  }
  // Takes the first sRGB format in the surface's own order. If there is none, the default
  // configuration's format stays.
  for (const gpu::TextureFormat format : capabilities.formats) {
    if (gpu::texture_format_is_srgb(format)) {
      config->format = format;
      break;
    }
  }
  config->present_mode = present_mode_for(inputs.vsync);
  // Usage, format and present mode must all be set by now, because the surface takes the
  // configuration as it stands at this call.
  renderer.surface.configure(renderer.device, *config);
  renderer.surface_config = std::move(*config);

  renderer.depth_buffer =
      create_depth_buffer(renderer.device, renderer.surface_config.width, renderer.surface_config.height);
  LOAM_TRY(create_renderer_resources(renderer, inputs));
  return renderer;
}

}  // namespace

void Renderer::resize_surface(std::uint32_t width, std::uint32_t height) {
  // A side of zero, as when minimised, keeps the last valid configuration and depth buffer.
  if (width == 0 || height == 0) return;
  surface_config.width = width;
  surface_config.height = height;
  surface.configure(device, surface_config);
  // Colour and depth attachments of one pass must have equal sizes, so the depth buffer is
  // replaced with every resize.
  depth_buffer = create_depth_buffer(device, width, height);
}

void Renderer::set_vsync(bool vsync) {
  // After a device loss nothing is configured, and the stored mode stays unchanged too.
  if (is_device_lost()) return;
  // Game menu and option pages: a surface already in that mode is not reconfigured.
  if (surface_config.present_mode == present_mode_for(vsync)) return;
  surface_config.present_mode = present_mode_for(vsync);
  surface.configure(device, surface_config);
}

Result<Renderer> create_renderer_for_backend(gpu::Backend backend, const RendererInputs& inputs,
                                             const gpu::InstanceFactory& factory) {
  return create_renderer(backend, inputs, factory);
}

// The order of kGraphicsBackends is the order of preference, and the first success wins. Each
// attempt starts from a new instance, so nothing carries over from a failed one. If all fail, the
// error lists every backend with its own reason, one per line.
Result<Renderer> init_graphics_backend(const RendererInputs& inputs, const gpu::InstanceFactory& factory) {
  std::vector<std::string> failures;
  for (const GraphicsBackendChoice& choice : kGraphicsBackends) {
    Result<Renderer> renderer = create_renderer_for_backend(choice.backend, inputs, factory);
    if (renderer) return renderer;
    const std::string text = renderer.error().to_string();
    fmt::print(stderr, "{} initialization failed: {}\n", choice.display_name, text);
    std::fflush(stderr);
    failures.push_back(fmt::format("{}: {}", choice.display_name, text));
  }
  return fail(fmt::format("could not initialize a graphics backend:\n{}", fmt::join(failures, "\n")));
}

DepthBuffer create_depth_buffer(const gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  gpu::TextureDescriptor descriptor;
  descriptor.label = std::string(kDepthBufferLabel);
  descriptor.size = {width, height, 1};
  descriptor.format = kDepthFormat;
  // Usable only as an attachment: shaders can't sample it and it can't be copied from.
  descriptor.usage = gpu::TextureUsage::RenderAttachment;
  DepthBuffer buffer;
  buffer.texture = device.create_texture(descriptor);
  buffer.view = buffer.texture.create_view();
  return buffer;
}

}  // namespace loam
