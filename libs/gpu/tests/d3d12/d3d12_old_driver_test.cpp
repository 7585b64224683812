// Run by a test entry of its own on Debian 12's own lavapipe, whose Vulkan device lacks descriptor
// indexing: Wine's Direct3D 12 takes every call there and binds nothing through a descriptor table.
#include <gtest/gtest.h>

#include "gpu/d3d12_backend.h"
#include "gpu/gpu.h"

namespace loam::gpu::testing {
namespace {

// The device would draw every frame black: it is refused with what the check drew and read back,
// so that the program's next back end is tried.
TEST(Direct3D12WithoutDescriptorIndexing, TheDeviceIsRefusedWithTheTexelItReadBack) {
  auto made = InstanceFactory::defaults().create({.backend = Backend::Direct3D12});
  ASSERT_TRUE(made) << made.error().to_string();
  const auto found = made->request_adapter({});
  ASSERT_TRUE(found);
  const auto refused = found->request_device({.label = "device without tables"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "the device draws nothing through a descriptor table (a texel drawn as 2080E0FF read back as 00000000)");
}

}  // namespace
}  // namespace loam::gpu::testing
