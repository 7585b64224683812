// The GPU back ends the benchmarks set beside each other, each a factory of its own.
#pragma once

#include <array>
#include <string_view>

#include "gpu/d3d12_backend.h"
#include "gpu/gpu.h"
#include "gpu/vk_backend.h"

namespace loam::bench {

// The back ends, with the prefixes of their figures.
struct GpuBackendRun {
  gpu::Backend backend;
  std::string_view prefix;
};
inline constexpr std::array<GpuBackendRun, 2> kGpuBackends = {{
    {gpu::Backend::Vulkan, "vulkan_"},
    {gpu::Backend::Direct3D12, "d3d12_"},
}};

// The factory of `backend` alone, so that a run draws through it or fails, never through the other.
inline gpu::InstanceFactory only_backend(gpu::Backend backend) {
  gpu::InstanceFactory factory;
  if (backend == gpu::Backend::Direct3D12) {
    factory.set(backend, [](const gpu::InstanceDescriptor& d) { return gpu::create_direct3d12_instance(d); });
  } else {
    factory.set(backend, [](const gpu::InstanceDescriptor& d) { return gpu::create_vulkan_instance(d); });
  }
  return factory;
}

}  // namespace loam::bench
