#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared.h"
#include "gpu/gpu_types.h"

namespace loam::gpu {

// What the shader build knows of each WGSL text, as far as validation reads it. The build fills the
// registry from generated accessors, tests with hand-written records; `create_shader_module` finds
// a text's record by its contents, so callers keep passing the WGSL text itself.

enum class ShaderBindingKind : std::uint8_t { Uniform, Texture, Sampler };

// Direct3D 12 (shader model 5.1) places every resource by this rule, and root signatures are built on
// it: @group(g) is register space g, @binding(b) is register b of the resource's class. A uniform
// buffer is a constant buffer (b class), a sampled texture a shader resource (t), a sampler s; a
// read-write storage resource would be u. Each resource is declared as a range of one register with a
// range ID of its own. A vertex input @location(n) has semantic "TEXCOORD" index n; values between
// the stages are "TEXCOORD" index = location, the position "SV_Position"; fragment outputs
// "SV_Target" index = location; built-ins "SV_VertexID" and "SV_InstanceID".
enum class ShaderRegisterClass : std::uint8_t { B, T, S, U };

struct ShaderBinding {
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
  ShaderBindingKind kind = ShaderBindingKind::Uniform;
  // Textures: the component type (f32 textures read Float, u32 ones Uint) and the dimension.
  TextureSampleType sample_type = TextureSampleType::Float;
  TextureViewDimension view_dimension = TextureViewDimension::D2;
  // Uniforms: the size of the declared type in bytes.
  std::uint64_t uniform_size = 0;
  // Direct3D 12: the register class, register (the binding) and register space (the group).
  ShaderRegisterClass register_class = ShaderRegisterClass::B;
  std::uint32_t register_index = 0;
  std::uint32_t register_space = 0;
};

// A value crossing the pipeline's edge: `components` scalars of one type (vec3<f32>: F32, 3).
struct ShaderValue {
  std::uint32_t location = 0;
  ScalarType type = ScalarType::F32;
  std::uint32_t components = 4;
};

enum class ShaderEntryStage : std::uint8_t { Vertex, Fragment };

struct ShaderEntryPoint {
  std::string name{};
  ShaderEntryStage stage = ShaderEntryStage::Vertex;
  std::vector<ShaderBinding> bindings{};        // only those the entry point reaches
  std::vector<ShaderValue> vertex_inputs{};     // vertex entry points
  std::vector<ShaderValue> fragment_outputs{};  // fragment entry points
  std::span<const std::uint32_t> spirv{};       // compiled code, for back ends that need it
  std::span<const std::uint8_t> dxbc{};         // shader model 5.1 bytecode in its DXBC container
};

struct ShaderReflection {
  std::vector<ShaderEntryPoint> entry_points{};
  const ShaderEntryPoint* find(std::string_view name) const;
};

struct RegisteredShader {
  std::string_view wgsl{};  // the embedded text; it outlives the registry
  ShaderReflection reflection{};
};

// Registers a text and its reflection. Registering the same text again keeps the first record;
// two different texts with one hash are a build fault and stop the program.
void register_shader(std::string_view wgsl, ShaderReflection reflection);

// The record of a registered text, or an empty handle.
Shared<RegisteredShader> find_shader(std::string_view wgsl);

}  // namespace loam::gpu
