/*
 * Softens a rendered image by passing it back and forth between two textures, then composites the
 * result onto a target chosen by the caller. create_world_blur makes the parts that do not depend
 * on size, prepare_world_blur_targets makes those that do and keeps the radius uniform current,
 * and draw_world_blur records the passes. The scene goes into the source texture after preparing
 * and before drawing. The blur overwrites that source, so the scene must be drawn anew for the
 * next blur.
 */
#include "render/world/world_blur.h"

#include <array>
#include <cstring>

#include "box_blur_shader_wgsl.h"
#include "gpu/checked_texture.h"
#include "gpu/fullscreen_pipeline.h"
#include "world_blur_composite_wgsl.h"

namespace loam {
namespace {

constexpr gpu::Color kOpaqueBlack{0, 0, 0, 1};

gpu::BindGroupLayoutEntry fragment_entry(std::uint32_t binding) {
  return {.binding = binding, .visibility = gpu::ShaderStage::Fragment};
}

// Records one complete render pass that reads its input through group 0. The target is cleared
// first, so whatever it held is lost; this holds for the final target of the composite too.
void blur_pass(const gpu::CommandEncoder& encoder, const gpu::TextureView& target, const gpu::RenderPipeline& pipeline,
               const gpu::BindGroup& group, std::uint32_t vertices, std::string_view label) {
  gpu::RenderPassDescriptor pass;
  pass.label = std::string(label);
  pass.color_attachments = {{.view = target, .load_op = gpu::LoadOp::Clear, .clear_value = kOpaqueBlack}};
  const gpu::RenderPass render = encoder.begin_render_pass(pass);
  render.set_pipeline(pipeline);
  render.set_bind_group(0, group);
  render.draw({0, vertices}, {0, 1});
  render.end();
}

}  // namespace

WorldBlur create_world_blur(const gpu::Device& device, gpu::TextureFormat format) {
  WorldBlur blur;
  blur.format = format;
  // Starts the uniform at zero to agree with WorldBlur::radius, which also starts at 0. A first
  // prepare with radius 0 therefore rightly skips the write.
  const std::array<std::uint8_t, 16> zero{};
  blur.radius_buffer = device.create_buffer(
      gpu::BufferInitDescriptor{"world blur radius", zero, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  gpu::BindGroupLayoutEntry texture = fragment_entry(0);
  texture.texture = gpu::TextureBindingLayout{};
  gpu::BindGroupLayoutEntry sampler = fragment_entry(1);
  sampler.sampler = gpu::SamplerBindingLayout{};
  gpu::BindGroupLayoutEntry radius = fragment_entry(2);
  radius.buffer = gpu::BufferBindingLayout{};
  blur.blur_layout = device.create_bind_group_layout({"menu blur bindings", {texture, sampler, radius}});
  blur.composite_layout = device.create_bind_group_layout({"world blur composite layout", {texture, sampler}});
  gpu::SamplerDescriptor s;
  s.label = "world blur sampler";
  s.mag_filter = gpu::FilterMode::Linear;
  s.min_filter = gpu::FilterMode::Linear;
  blur.sampler = device.create_sampler(s);
  blur.blur_shader = device.create_shader_module("world blur shader", shaders::box_blur_shader_wgsl());
  blur.composite_shader = device.create_shader_module("world blur composite", shaders::world_blur_composite_wgsl());
  // Both blur directions share one layout and one shader module and differ only in the entry
  // point, so a single bind group works with either pipeline.
  const std::array<gpu::BindGroupLayout, 1> blur_layouts{blur.blur_layout};
  const std::array<gpu::BindGroupLayout, 1> composite_layouts{blur.composite_layout};
  blur.horizontal = gpu::create_fullscreen_pipeline(device, blur_layouts, blur.blur_shader, format, std::nullopt,
                                                    "horizontal", "world blur horizontal");
  blur.vertical = gpu::create_fullscreen_pipeline(device, blur_layouts, blur.blur_shader, format, std::nullopt,
                                                  "vertical", "world blur vertical");
  blur.composite = gpu::create_fullscreen_pipeline(device, composite_layouts, blur.composite_shader, format,
                                                   std::nullopt, "fragment", "world blur composite");
  return blur;
}

Result<void> prepare_world_blur_targets(WorldBlur& blur, const gpu::Device& device, const gpu::Queue& queue,
                                        std::uint32_t width, std::uint32_t height, std::uint8_t radius) {
  // A requested radius of 25 becomes 10. Comparing the clamped value means that going from 25 to
  // 30 writes nothing.
  const std::uint8_t r = std::min(radius, kMaxBlurRadius);
  if (r != blur.radius) {
    // The uniform is 16 bytes, four 32-bit words with the radius in the first.
    const std::array<std::uint32_t, 4> values{r, 0, 0, 0};
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), values.data(), bytes.size());
    queue.write_buffer(blur.radius_buffer, 0, bytes);
    blur.radius = r;
  }
  // This test comes after the radius update, so a changed radius takes effect even when the
  // textures are kept.
  if (blur.targets && blur.targets->width == width && blur.targets->height == height) return {};
  constexpr gpu::TextureUsage kUsage =
      gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
  // The new set is built in a local value and moved in at the end. If either texture fails,
  // blur.targets is untouched, though the new radius has already been written.
  WorldBlurTargets targets;
  targets.source =
      LOAM_TRY(gpu::create_checked_texture(device, width, height, blur.format, kUsage, "world blur source"));
  targets.temporary =
      LOAM_TRY(gpu::create_checked_texture(device, width, height, blur.format, kUsage, "world blur temporary"));
  targets.source_view = targets.source.create_view();
  targets.temporary_view = targets.temporary.create_view();
  targets.source_group = device.create_bind_group(
      {"menu blur input", blur.blur_layout, {{0, targets.source_view}, {1, blur.sampler}, {2, blur.radius_buffer}}});
  targets.temporary_group = device.create_bind_group(
      {"menu blur input", blur.blur_layout, {{0, targets.temporary_view}, {1, blur.sampler}, {2, blur.radius_buffer}}});
  // The composite reads the source texture because the vertical pass, the last of a round, writes
  // there.
  targets.composite_group =
      device.create_bind_group({"menu image", blur.composite_layout, {{0, targets.source_view}, {1, blur.sampler}}});
  targets.width = width;
  targets.height = height;
  blur.targets = std::move(targets);
  return {};
}

void draw_world_blur(const WorldBlur& blur, const gpu::CommandEncoder& encoder, const gpu::TextureView& final_target) {
  if (!blur.targets) fatal("the world blur was drawn before its targets were prepared");
  const WorldBlurTargets& t = *blur.targets;
  for (int round = 0; round < 3; ++round) {
    // A pass cannot sample the texture it renders to, so the horizontal pass goes from source to
    // temporary and the vertical one back again. After a round the image is in the source, ready
    // for the next round or the composite.
    blur_pass(encoder, t.temporary_view, blur.horizontal, t.source_group, 3, "world blur pass");
    blur_pass(encoder, t.source_view, blur.vertical, t.temporary_group, 3, "world blur pass");
  }
  blur_pass(encoder, final_target, blur.composite, t.composite_group, 6, "world blur composite");
}

}  // namespace loam
