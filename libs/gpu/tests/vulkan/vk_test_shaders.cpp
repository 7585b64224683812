/*
 * Registers precompiled SPIR-V for the test shaders under the two texts that stand for them,
 * together with the reflection a shader build would otherwise supply. The words come from included
 * files, and each entry point pairs one such array with a description of its inputs, outputs and
 * bindings. Nothing here compares the two, so a change to a shader's interface has to be repeated
 * in its description.
 */
#include "vk_test_shaders.h"

#include <cstdint>
#include <span>
#include <string>

#include "gpu/shader_registry.h"

namespace loam::gpu::testing {
namespace {

// The included file supplies the initialiser's words. Static storage keeps a span over this array
// valid for the whole run; the same goes for the arrays below.
constexpr std::uint32_t kColourVertex[] = {
#include "colour.vert.inc"
};
constexpr std::uint32_t kInstancedVertex[] = {
#include "instanced.vert.inc"
};
constexpr std::uint32_t kColourUnorm[] = {
#include "colour_unorm.frag.inc"
};
constexpr std::uint32_t kColourSrgb[] = {
#include "colour_srgb.frag.inc"
};
constexpr std::uint32_t kPosition[] = {
#include "position.frag.inc"
};
constexpr std::uint32_t kFullscreen[] = {
#include "fullscreen.vert.inc"
};
constexpr std::uint32_t kLoad[] = {
#include "load.frag.inc"
};
constexpr std::uint32_t kCube[] = {
#include "cube.frag.inc"
};

// Describes one output at location 0 with four components; only the scalar type varies.
ShaderEntryPoint fragment(std::string name, std::span<const std::uint32_t> spirv, ScalarType output = ScalarType::F32) {
  ShaderEntryPoint e{.name = std::move(name), .stage = ShaderEntryStage::Fragment};
  e.fragment_outputs = {{0, output, 4}};
  e.spirv = spirv;
  return e;
}

}  // namespace

void register_vulkan_test_shaders() {
  ShaderEntryPoint vertex{.name = "vertex", .stage = ShaderEntryStage::Vertex};
  vertex.vertex_inputs = {{0, ScalarType::F32, 3}, {1, ScalarType::F32, 4}};
  vertex.spirv = kColourVertex;
  ShaderEntryPoint instanced{.name = "instanced_vertex", .stage = ShaderEntryStage::Vertex};
  // Locations 2 to 5 are the four columns of the per-instance matrix, four floats each.
  instanced.vertex_inputs = {{0, ScalarType::F32, 3}, {1, ScalarType::F32, 4}, {2, ScalarType::F32, 4},
                             {3, ScalarType::F32, 4}, {4, ScalarType::F32, 4}, {5, ScalarType::F32, 4}};
  instanced.spirv = kInstancedVertex;
  ShaderEntryPoint position = fragment("fragment_position", kPosition);
  position.bindings = {{.group = 0, .binding = 0, .kind = ShaderBindingKind::Uniform, .uniform_size = 16}};
  register_shader(kColourShader, {{vertex, instanced, fragment("fragment_unorm", kColourUnorm),
                                   fragment("fragment_srgb", kColourSrgb), position}});

  // No vertex inputs are listed, so this stage draws without a vertex buffer.
  ShaderEntryPoint fullscreen{.name = "fullscreen_vertex", .stage = ShaderEntryStage::Vertex};
  fullscreen.spirv = kFullscreen;
  // The U32 output needs an unsigned integer render target, not a unorm one.
  ShaderEntryPoint load = fragment("load_fragment", kLoad, ScalarType::U32);
  load.bindings = {
      {.group = 0, .binding = 0, .kind = ShaderBindingKind::Texture, .sample_type = TextureSampleType::Uint}};
  ShaderEntryPoint cube = fragment("cube_fragment", kCube);
  cube.bindings = {
      {.group = 0, .binding = 0, .kind = ShaderBindingKind::Texture, .view_dimension = TextureViewDimension::Cube},
      {.group = 0, .binding = 1, .kind = ShaderBindingKind::Sampler}};
  register_shader(kTextureShader, {{fullscreen, load, cube}});
}

}  // namespace loam::gpu::testing
