#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/wgsl/ast.h"
#include "gpu/wgsl/types.h"

namespace loam::wgsl {

// What one entry point reaches, in the terms the GPU layer's validation checks pipelines against.
enum class BindingKind : std::uint8_t { Uniform, Texture, Sampler };

struct ReflectedBinding {
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
  BindingKind kind = BindingKind::Uniform;
  Scalar sample_type = Scalar::F32;  // textures: F32 or U32
  TextureShape shape = TextureShape::D2;
  std::uint64_t uniform_size = 0;  // uniforms: WGSL's size of the type, equal to std140's
  friend bool operator==(const ReflectedBinding&, const ReflectedBinding&) = default;
};

struct ReflectedValue {
  std::uint32_t location = 0;
  Scalar type = Scalar::F32;
  std::uint32_t components = 1;
  friend bool operator==(const ReflectedValue&, const ReflectedValue&) = default;
};

// Direct3D 12 binding of one resource, shader model 5.1: @group(g) is register space g and @binding(b)
// register b of the resource's class: a uniform buffer is constant buffer b (the `b` class), a
// sampled texture is shader resource t, a sampler is s (read-write storage would be u). Each resource
// is declared as a range of one register with a range ID of its own, so a root signature gives each a
// descriptor range of one in its group's table.
// Stage values: a vertex input @location(n) is semantic "TEXCOORD" index n; values between stages
// are "TEXCOORD" index = location and the position "SV_Position"; fragment outputs are "SV_Target"
// index = location; built-ins go by their system value names ("SV_VertexID", "SV_InstanceID").
enum class RegisterClass : std::uint8_t { B, T, S, U };

struct D3dBinding {
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
  RegisterClass register_class = RegisterClass::B;
  std::uint32_t reg = 0;    // equal to binding
  std::uint32_t space = 0;  // equal to group
  BindingKind kind = BindingKind::Uniform;
  friend bool operator==(const D3dBinding&, const D3dBinding&) = default;
};

struct EntryPoint {
  std::string name{};
  Stage stage = Stage::Vertex;
  std::vector<ReflectedBinding> bindings{};  // sorted by group, then binding
  std::vector<ReflectedValue> vertex_inputs{};
  std::vector<ReflectedValue> fragment_outputs{};
  std::string glsl{};  // one GLSL 450 `main` for Vulkan
  std::vector<std::uint8_t> dxbc{};        // shader model 5.1 container for Direct3D 12
  std::vector<D3dBinding> d3d_bindings{};  // in the order of `bindings`
};

}  // namespace loam::wgsl
