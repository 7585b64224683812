/*
 * Copies a texture by drawing it over the whole target. The constructor builds the pipeline once
 * for a single target format, and each copy binds its source and records one render pass;
 * submitting the encoder is left to the caller.
 */
#include "gpu/texture_blitter.h"

#include "texture_blitter_wgsl.h"

namespace loam::gpu {

TextureBlitter::TextureBlitter(const Device& device, TextureFormat format) : device_(device), format_(format) {
  BindGroupLayoutEntry source{.binding = 0, .visibility = ShaderStage::Fragment};
  source.texture = TextureBindingLayout{};
  // The layout has a texture but no sampler, so the shader reads texels directly, without
  // filtering.
  layout_ = device.create_bind_group_layout({"texture blitter layout", {source}});
  const PipelineLayout pipeline_layout = device.create_pipeline_layout({"texture blitter pipeline layout", {layout_}});
  const ShaderModule module = device.create_shader_module("texture blitter shader", shaders::texture_blitter_wgsl());
  RenderPipelineDescriptor pipeline;
  pipeline.label = "texture blitter pipeline";
  pipeline.layout = pipeline_layout;
  pipeline.vertex = {module, "vertex", {}};
  pipeline.fragment = FragmentState{module, "fragment", {ColorTargetState{.format = format}}};
  pipeline_ = device.create_render_pipeline(pipeline);
}

void TextureBlitter::copy(const CommandEncoder& encoder, const TextureView& source, const TextureView& target) const {
  const BindGroup group = device_.create_bind_group({"texture blitter binding", layout_, {{0, source}}});
  RenderPassDescriptor pass;
  pass.label = "texture blitter pass";
  pass.color_attachments = {{.view = target, .load_op = LoadOp::Clear, .store_op = StoreOp::Store}};
  const RenderPass render = encoder.begin_render_pass(pass);
  render.set_pipeline(pipeline_);
  render.set_bind_group(0, group);
  // Six vertices with no vertex buffer: the shader has to derive their positions from the vertex
  // index.
  render.draw({0, 6}, {0, 1});
  render.end();
}

}  // namespace loam::gpu
