#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gpu/recording_backend.h"
#include "gpu/vk_backend.h"
#include "platform/testing/system.h"

namespace loam::testing {

// The validation messages of the instances a test makes, collected from any thread.
class ValidationLog {
 public:
  void note(std::string message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

// The program's factory without Direct3D 12, with Vulkan on lavapipe and its validation layer on, reporting into `log`,
// which must outlive every instance the factory makes.
inline gpu::InstanceFactory lavapipe_factory(ValidationLog& log) {
  testing::keep_loaded({"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"});
  gpu::InstanceFactory factory = gpu::factory_without_direct3d12();
  factory.set(gpu::Backend::Vulkan, [&log](const gpu::InstanceDescriptor& descriptor) {
    gpu::InstanceDescriptor captured = descriptor;
    captured.on_validation_error = [&log](const gpu::ValidationError& e) { log.note(e.to_string()); };
    gpu::VulkanOptions options{.validation = loam::testing::vulkan_validation_in_tests()};
    options.on_message = [&log](std::string message) { log.note("Vulkan validation: " + message); };
    return gpu::create_vulkan_instance(captured, options);
  });
  return factory;
}

}  // namespace loam::testing
