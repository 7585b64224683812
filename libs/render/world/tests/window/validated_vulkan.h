#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gpu/recording_backend.h"
#include "gpu/vk_backend.h"
#include "platform/testing/system.h"

namespace loam::testing {

// Vulkan with its validation layer on, Direct3D 12 refused; every message of the layer and of the GPU
// layer's own checks is collected, and a test ends with none.
class ValidatedVulkan {
 public:
  ValidatedVulkan() {
    factory.set(gpu::Backend::Vulkan, [this](const gpu::InstanceDescriptor& descriptor) {
      gpu::InstanceDescriptor captured = descriptor;
      captured.on_validation_error = [this](const gpu::ValidationError& e) { note(e.to_string()); };
      gpu::VulkanOptions options{.validation = loam::testing::vulkan_validation_in_tests()};
      options.on_message = [this](std::string message) { note("Vulkan validation: " + message); };
      return gpu::create_vulkan_instance(captured, options);
    });
  }
  std::vector<std::string> take_messages() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
  }
  gpu::InstanceFactory factory = gpu::factory_without_direct3d12();

 private:
  void note(std::string message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
  }
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

}  // namespace loam::testing
