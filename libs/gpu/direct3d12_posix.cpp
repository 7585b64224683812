#include "gpu/d3d12_backend.h"

namespace loam::gpu {

// Direct3D 12 exists on Windows alone.
Result<Instance> create_direct3d12_instance(const InstanceDescriptor&, Direct3D12Options) {
  return fail(std::string(kDirect3D12Unavailable));
}

}  // namespace loam::gpu
