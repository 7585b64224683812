#pragma once

#include <functional>
#include <string>

#include "core/error.h"
#include "gpu/gpu.h"

namespace loam::gpu {

// The Vulkan 1.3 back end: the build's real one (vendor drivers on Windows, lavapipe here).
struct VulkanOptions {
  // Turns on the Khronos validation layer; each message it reports goes to `on_message`.
  bool validation = false;
  std::function<void(std::string message)> on_message{};
};

Result<Instance> create_vulkan_instance(const InstanceDescriptor& descriptor, VulkanOptions options = {});

}  // namespace loam::gpu
