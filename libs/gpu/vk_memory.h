#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "gpu/vk_dispatch.h"

namespace loam::gpu::vk {

// What memory an allocation is for, which decides the memory type.
enum class MemoryUse : std::uint8_t {
  Device,    // buffers and images the GPU reads and writes; mapped when the type allows it
  Readback,  // map-read buffers: host-visible, cached where possible
  Upload,    // staging: host-visible and coherent
};

struct Allocation {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  VkDeviceSize size = 0;
  std::uint8_t* mapped = nullptr;  // null when the memory is not host-visible
  std::uint32_t type = 0;
  bool coherent = true;
  bool dedicated = false;
};

// Sub-allocates large blocks per memory type: drivers allow only a few thousand allocations (4096
// is a common cap), far fewer than the buffers and textures a world needs. Large resources get a
// memory object of their own so that a block never holds one giant resource and much waste.
class Allocator {
 public:
  Allocator(const DeviceFunctions& functions, VkDevice device, const VkPhysicalDeviceMemoryProperties& properties,
            VkDeviceSize granularity);
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;
  ~Allocator();

  Result<Allocation> allocate(const VkMemoryRequirements& requirements, MemoryUse use);
  void release(const Allocation& allocation);
  // Makes the GPU's writes visible to a mapped read.
  void invalidate(const Allocation& allocation);

 private:
  struct Block {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    std::uint8_t* mapped = nullptr;
    std::map<VkDeviceSize, VkDeviceSize> free;  // offset -> size, never adjacent
  };

  std::optional<std::uint32_t> choose_type(std::uint32_t allowed, MemoryUse use) const;
  Result<VkDeviceMemory> allocate_memory(std::uint32_t type, VkDeviceSize size, std::uint8_t** mapped);
  bool host_visible(std::uint32_t type) const;

  const DeviceFunctions& fn_;
  VkDevice device_;
  VkPhysicalDeviceMemoryProperties properties_;
  VkDeviceSize granularity_;
  std::mutex mutex_;
  std::vector<std::vector<std::unique_ptr<Block>>> blocks_;  // by memory type
};

}  // namespace loam::gpu::vk
