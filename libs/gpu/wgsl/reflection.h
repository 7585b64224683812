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

struct EntryPoint {
  std::string name{};
  Stage stage = Stage::Vertex;
  std::vector<ReflectedBinding> bindings{};  // sorted by group, then binding
  std::vector<ReflectedValue> vertex_inputs{};
  std::vector<ReflectedValue> fragment_outputs{};
  std::string glsl{};  // one GLSL 450 `main` for Vulkan
};

}  // namespace loam::wgsl
