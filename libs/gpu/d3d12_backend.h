#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/error.h"
#include "gpu/gpu.h"
#include "gpu/shader_registry.h"

namespace loam::gpu {

// The Direct3D 12 back end (Windows builds only; elsewhere its instance fails at once with
// `kDirect3D12Unavailable`). Shaders arrive as DXBC made at build time: no shader is compiled while
// the program runs. Bindings follow one rule, so that a root signature is made from the bind group
// layouts alone: group g is register space g, binding b is register b of the resource's class
// (uniform buffer b, texture and read-only storage buffer t, sampler s, read-write storage u).
// Vertex attributes are TEXCOORD n, n the shader location; clip space is Direct3D's own, y up.

// The DXBC of one entry point of a registered shader; empty when there is none.
using DxbcSource = std::function<std::span<const std::uint8_t>(const RegisteredShader&, const ShaderEntryPoint&)>;

struct Direct3D12Options {
  // Empty, or empty for an entry point: the shader registry's own (`registered_dxbc`).
  DxbcSource dxbc{};
  // The lowest feature level a device must have (D3D_FEATURE_LEVEL_11_0); tests name one that no
  // device has to see a device that cannot be created.
  std::uint32_t feature_level = 0xb000;
  // Tests: while it answers true the device stands for a removed one, whose Present answers
  // DXGI_ERROR_DEVICE_REMOVED and whose fences read all ones. Empty: the runtime's answers alone, or
  // those of the file that LOAM_TEST_DIRECT3D12_REMOVAL names, for the whole program's tests.
  std::function<bool()> removed{};
};

// The DXBC the shader build embedded for the entry point.
std::span<const std::uint8_t> registered_dxbc(const RegisteredShader& shader, const ShaderEntryPoint& entry);

Result<Instance> create_direct3d12_instance(const InstanceDescriptor& descriptor, Direct3D12Options options = {});

}  // namespace loam::gpu
