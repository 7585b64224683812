#include <fmt/format.h>

#include "gpu/d3d12_backend.h"
#include "gpu/gpu.h"
#include "gpu/vk_backend.h"

namespace loam::gpu {

std::span<const std::uint8_t> registered_dxbc(const RegisteredShader&, const ShaderEntryPoint& entry) {
  return entry.dxbc;
}

// The back ends of this build; where Direct3D 12 does not exist, its instance fails at once and
// callers go on to their next back end.
InstanceFactory InstanceFactory::defaults() {
  InstanceFactory factory;
  factory.set(Backend::Direct3D12,
              [](const InstanceDescriptor& descriptor) { return create_direct3d12_instance(descriptor); });
  factory.set(Backend::Vulkan, [](const InstanceDescriptor& descriptor) { return create_vulkan_instance(descriptor); });
  return factory;
}

Result<Instance> InstanceFactory::create(const InstanceDescriptor& descriptor) const {
  const auto it = entries_.find(descriptor.backend);
  if (it == entries_.end()) return fail(fmt::format("{} back end is not available", backend_name(descriptor.backend)));
  return it->second(descriptor);
}

}  // namespace loam::gpu
