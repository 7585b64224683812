/*
 * Sets up a GPU device over a recording backend and builds the objects for one small terrain scene
 * that tests can draw with. Constructing a Gpu registers the shader interfaces, then walks from
 * instance to adapter to device to queue, while validation errors collect in a mutex-guarded list
 * that take_errors drains. make_world_objects then uses the device to create the scene, and
 * begin_world_pass opens a render pass on its target and depth textures. The shader entry points,
 * bind group layout, vertex layout and pipeline descriptor describe the same interface from
 * different sides, so a change to one usually needs a matching change in the others.
 */
#include "gpu_fixture.h"

#include <gtest/gtest.h>

namespace loam::gpu::testing {

Gpu::Gpu(RecordingOptions options) : backend(std::move(options)) {
  register_test_shaders();
  InstanceDescriptor descriptor;
  // The callback captures this, so the Gpu must stay at the same address for as long as the
  // instance can report errors.
  descriptor.on_validation_error = [this](const ValidationError& e) {
    std::lock_guard lock(mutex);
    errors.push_back(e);
  };
  instance = backend.create_instance(descriptor);
  // A failed adapter or device request does not throw here; the later handles just keep their
  // default values, so a test has to check device before using it.
  if (auto a = instance.request_adapter({})) adapter = *a;
  if (adapter) {
    if (auto d = adapter.request_device({.label = "test device"})) {
      device = *d;
      queue = device.queue();
    }
  }
}

// Copies out the text of the errors gathered so far and empties the list under the same lock, so
// an error is returned by one call only and none can slip in between the copy and the clear.
std::vector<std::string> Gpu::take_errors() {
  std::lock_guard lock(mutex);
  std::vector<std::string> out;
  for (const ValidationError& e : errors) out.push_back(e.to_string());
  errors.clear();
  return out;
}

void register_test_shaders() {
  ShaderEntryPoint vertex{.name = "world_vertex", .stage = ShaderEntryStage::Vertex};
  // The 80 bytes match the size of the camera buffer that make_world_objects binds here.
  vertex.bindings = {{.group = 0, .binding = 0, .kind = ShaderBindingKind::Uniform, .uniform_size = 80}};
  vertex.vertex_inputs = {
      {0, ScalarType::F32, 3}, {1, ScalarType::F32, 2}, {2, ScalarType::F32, 1}, {3, ScalarType::F32, 3}};
  ShaderEntryPoint fragment{.name = "world_fragment", .stage = ShaderEntryStage::Fragment};
  fragment.bindings = {{.group = 0, .binding = 1, .kind = ShaderBindingKind::Texture},
                       {.group = 0, .binding = 2, .kind = ShaderBindingKind::Sampler}};
  fragment.fragment_outputs = {{0, ScalarType::F32, 4}};
  register_shader(kWorldShader, {{vertex, fragment}});

  // This vertex stage declares no bindings and no vertex inputs, so the overlay needs no vertex
  // buffer.
  ShaderEntryPoint fullscreen{.name = "vertex", .stage = ShaderEntryStage::Vertex};
  ShaderEntryPoint overlay{.name = "fragment", .stage = ShaderEntryStage::Fragment};
  overlay.bindings = {{.group = 0, .binding = 0, .kind = ShaderBindingKind::Texture},
                      {.group = 0, .binding = 1, .kind = ShaderBindingKind::Sampler}};
  overlay.fragment_outputs = {{0, ScalarType::F32, 4}};
  register_shader(kOverlayShader, {{fullscreen, overlay}});
}

BindGroupLayoutDescriptor terrain_layout_descriptor() {
  BindGroupLayoutDescriptor d{"terrain bindings", {}};
  d.entries.push_back({.binding = 0, .visibility = ShaderStage::Vertex, .buffer = BufferBindingLayout{}});
  d.entries.push_back({.binding = 1, .visibility = ShaderStage::Fragment, .texture = TextureBindingLayout{}});
  d.entries.push_back({.binding = 2, .visibility = ShaderStage::Fragment, .sampler = SamplerBindingLayout{}});
  return d;
}

VertexBufferLayout chunk_vertex_layout() {
  // Offsets are packed with no gaps: 12 + 8 + 4 + 12 + 4 bytes gives the stride of 40. Location 4
  // has no counterpart among the inputs registered for world_vertex, which stop at 3.
  return {40,
          VertexStepMode::Vertex,
          {{VertexFormat::Float32x3, 0, 0},
           {VertexFormat::Float32x2, 12, 1},
           {VertexFormat::Float32, 20, 2},
           {VertexFormat::Float32x3, 24, 3},
           {VertexFormat::Uint32, 36, 4}}};
}

RenderPipelineDescriptor world_pipeline_descriptor(const WorldObjects& o) {
  RenderPipelineDescriptor d;
  d.label = "terrain pipeline";
  d.layout = o.pipeline_layout;
  d.vertex = {o.shader, "world_vertex", {chunk_vertex_layout()}};
  d.depth_stencil = DepthStencilState{TextureFormat::Depth32Float, true, CompareFunction::LessEqual};
  d.fragment = FragmentState{o.shader, "world_fragment", {{kTargetFormat, BlendState::alpha_blending()}}};
  return d;
}

WorldObjects make_world_objects(const Device& device) {
  WorldObjects o;
  o.layout = device.create_bind_group_layout(terrain_layout_descriptor());
  o.pipeline_layout = device.create_pipeline_layout({"terrain pipeline layout", {o.layout}});
  o.shader = device.create_shader_module("terrain shader", kWorldShader);
  // The descriptor reads o.pipeline_layout and o.shader, so both must be assigned before this
  // call.
  o.pipeline = device.create_render_pipeline(world_pipeline_descriptor(o));
  o.camera = device.create_buffer({"camera uniform", 80, BufferUsage::Uniform | BufferUsage::CopyDst});
  o.atlas = device.create_texture({.label = "demo texture atlas",
                                   .size = {16, 16, 1},
                                   .format = TextureFormat::Rgba8UnormSrgb,
                                   .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  o.sampler = device.create_sampler({.label = "nearest block sampler"});
  o.bind_group = device.create_bind_group(
      {"terrain bind group", o.layout, {{0, o.camera}, {1, o.atlas.create_view()}, {2, o.sampler}}});
  // 1440 bytes hold 36 vertices at the 40-byte stride.
  o.vertices = device.create_buffer({"block breaking vertices", 1440, BufferUsage::Vertex | BufferUsage::CopyDst});
  o.depth = device.create_texture({.label = "depth buffer",
                                   .size = {64, 32, 1},
                                   .format = TextureFormat::Depth32Float,
                                   .usage = TextureUsage::RenderAttachment});
  // Shares the 64 by 32 size of the depth texture, as attachments of one pass must agree, and
  // kTargetFormat with the pipeline's color target. CopySrc lets a test copy the rendered image
  // out.
  o.target = device.create_texture({.label = "frame target",
                                    .size = {64, 32, 1},
                                    .format = kTargetFormat,
                                    .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  return o;
}

RenderPass begin_world_pass(const CommandEncoder& encoder, const WorldObjects& o) {
  RenderPassDescriptor d;
  d.label = "terrain pass";
  d.color_attachments.push_back({.view = o.target.create_view(), .clear_value = {0.35, 0.58, 0.85, 1.0}});
  d.depth_stencil_attachment = RenderPassDepthStencilAttachment{.view = o.depth.create_view()};
  return encoder.begin_render_pass(d);
}

}  // namespace loam::gpu::testing
