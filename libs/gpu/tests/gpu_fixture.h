#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/recording_backend.h"
#include "gpu/shader_registry.h"

namespace loam::gpu::testing {

// A device on the recording back end whose validation errors are collected, not fatal.
struct Gpu {
  explicit Gpu(RecordingOptions options = {});

  // The captured errors as their printed lines, which then start again empty.
  std::vector<std::string> take_errors();

  RecordingBackend backend;
  std::mutex mutex;
  std::vector<ValidationError> errors;
  Instance instance;
  Adapter adapter;
  Device device;
  Queue queue;
};

// A hand-written stand-in for a shader the build would register: a world shader whose vertex entry
// reads a 40-byte chunk vertex (locations 0 to 3) and a camera uniform, and whose fragment entry
// samples an atlas at group 0 bindings 1 and 2 and writes one f32 colour.
inline constexpr std::string_view kWorldShader = "// test world shader\n@vertex fn world_vertex() {}\n";
// The same as a full-screen shader: no vertex inputs, group 0 binding 0 an f32 texture, binding 1 a
// sampler.
inline constexpr std::string_view kOverlayShader = "// test overlay shader\n@vertex fn vertex() {}\n";
void register_test_shaders();

// The objects of a small terrain-like set-up, all labelled after what they play.
struct WorldObjects {
  BindGroupLayout layout;  // "terrain bindings"
  PipelineLayout pipeline_layout;
  ShaderModule shader;
  RenderPipeline pipeline;  // "terrain pipeline", bgra8unorm-srgb with depth32float
  Buffer camera;            // "camera uniform", 80 bytes
  Texture atlas;            // "demo texture atlas", 16 x 16 rgba8unorm-srgb
  Sampler sampler;
  BindGroup bind_group;  // "terrain bind group"
  Buffer vertices;       // "block breaking vertices", 1440 bytes
  Texture depth;         // "depth buffer"
  Texture target;        // "frame target", 64 x 32 bgra8unorm-srgb
};

inline constexpr TextureFormat kTargetFormat = TextureFormat::Bgra8UnormSrgb;

BindGroupLayoutDescriptor terrain_layout_descriptor();
VertexBufferLayout chunk_vertex_layout();
RenderPipelineDescriptor world_pipeline_descriptor(const WorldObjects& objects);
WorldObjects make_world_objects(const Device& device);

// A pass "terrain pass" into the frame target with the depth buffer.
RenderPass begin_world_pass(const CommandEncoder& encoder, const WorldObjects& objects);

}  // namespace loam::gpu::testing
