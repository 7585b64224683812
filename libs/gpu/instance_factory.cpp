#include <fmt/format.h>

#include "gpu/d3d12_backend.h"
#include "gpu/gpu.h"
#include "gpu/vk_backend.h"

namespace loam::gpu {

// The shader build makes SPIR-V alone so far: no entry point has DXBC to give.
std::span<const std::uint8_t> registered_dxbc(const RegisteredShader&, const ShaderEntryPoint&) { return {}; }
bool registered_shaders_have_dxbc() { return false; }

// The back ends of this build. Direct3D 12 is tried only once every shader has its DXBC; until then
// (and on systems without it) it fails at once so that callers keep trying their next back end.
InstanceFactory InstanceFactory::defaults() {
  InstanceFactory factory;
  factory.set(Backend::Direct3D12, [](const InstanceDescriptor& descriptor) -> Result<Instance> {
    if (!registered_shaders_have_dxbc()) return fail(std::string(kDirect3D12Unavailable));
    return create_direct3d12_instance(descriptor);
  });
  factory.set(Backend::Vulkan, [](const InstanceDescriptor& descriptor) { return create_vulkan_instance(descriptor); });
  return factory;
}

Result<Instance> InstanceFactory::create(const InstanceDescriptor& descriptor) const {
  const auto it = entries_.find(descriptor.backend);
  if (it == entries_.end()) return fail(fmt::format("{} back end is not available", backend_name(descriptor.backend)));
  return it->second(descriptor);
}

}  // namespace loam::gpu
