#include <fmt/format.h>

#include "gpu/gpu.h"

namespace loam::gpu {

// The back ends of this build. Direct3D 12 fails at once so that callers keep trying their next back
// end; the Vulkan entry is replaced when the Vulkan back end is built in.
InstanceFactory InstanceFactory::defaults() {
  InstanceFactory factory;
  factory.set(Backend::Direct3D12,
              [](const InstanceDescriptor&) -> Result<Instance> { return fail(std::string(kDirect3D12Unavailable)); });
  factory.set(Backend::Vulkan,
              [](const InstanceDescriptor&) -> Result<Instance> { return fail(std::string(kVulkanUnavailable)); });
  return factory;
}

Result<Instance> InstanceFactory::create(const InstanceDescriptor& descriptor) const {
  const auto it = entries_.find(descriptor.backend);
  if (it == entries_.end()) return fail(fmt::format("{} back end is not available", backend_name(descriptor.backend)));
  return it->second(descriptor);
}

}  // namespace loam::gpu
