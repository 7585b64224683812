/*
 * Hands out GPU memory by cutting ranges from 64 MiB blocks kept per memory type, and gives large
 * resources a memory object of their own. allocate picks a type, searches that type's blocks for a
 * hole and adds one block when none fits; release puts the range back and merges it with its free
 * neighbours. The mutex guards the block lists, so dedicated memory is allocated and freed without
 * it. Blocks go back to the driver in the destructor, which must run after the resources bound to
 * them are gone.
 */
#include "gpu/vk_memory.h"

#include <fmt/format.h>

#include <algorithm>

namespace loam::gpu::vk {
namespace {

// Each block holds many resources; a resource of a quarter block or more gets its own memory.
constexpr VkDeviceSize kBlockSize = VkDeviceSize{64} << 20;
constexpr VkDeviceSize kDedicatedSize = kBlockSize / 4;

// Rounds up to a multiple of a nonzero alignment, power of two or not: 100 with alignment 256
// gives 256, and 256 stays 256.
VkDeviceSize align_up(VkDeviceSize value, VkDeviceSize alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

Allocator::Allocator(const DeviceFunctions& functions, VkDevice device,
                     const VkPhysicalDeviceMemoryProperties& properties, VkDeviceSize granularity)
    : fn_(functions), device_(device), properties_(properties), granularity_(std::max<VkDeviceSize>(granularity, 1)) {
  blocks_.resize(properties.memoryTypeCount);
}

// Freeing a memory object also unmaps it. Dedicated allocations are not tracked here, so their
// owners must release them before this runs.
Allocator::~Allocator() {
  for (auto& type : blocks_) {
    for (auto& block : type) fn_.vkFreeMemory(device_, block->memory, nullptr);
  }
}

bool Allocator::host_visible(std::uint32_t type) const {
  return (properties_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
}

// Walks the types in index order and takes the first that has the required and the preferred
// flags, else the first with the required ones. Device requires nothing, so any allowed type will
// do as a fallback; Upload prefers nothing, so its first match returns at once.
std::optional<std::uint32_t> Allocator::choose_type(std::uint32_t allowed, MemoryUse use) const {
  VkMemoryPropertyFlags required = 0;
  VkMemoryPropertyFlags preferred = 0;
  switch (use) {
    case MemoryUse::Device: preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case MemoryUse::Readback:
      required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
      preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
      break;
    case MemoryUse::Upload:
      required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
      break;
  }
  std::optional<std::uint32_t> fallback;
  for (std::uint32_t i = 0; i < properties_.memoryTypeCount; ++i) {
    const VkMemoryPropertyFlags flags = properties_.memoryTypes[i].propertyFlags;
    if ((allowed & (1u << i)) == 0 || (flags & required) != required) continue;
    if ((flags & preferred) == preferred) return i;
    if (!fallback) fallback = i;
  }
  return fallback;
}

Result<VkDeviceMemory> Allocator::allocate_memory(std::uint32_t type, VkDeviceSize size, std::uint8_t** mapped) {
  VkMemoryAllocateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  info.allocationSize = size;
  info.memoryTypeIndex = type;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  if (VkResult r = fn_.vkAllocateMemory(device_, &info, nullptr, &memory); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkAllocateMemory", r));
  }
  *mapped = nullptr;
  // Host-visible memory stays mapped for its whole life: mapping is per memory object, not per
  // resource, and blocks are shared.
  if (host_visible(type)) {
    void* pointer = nullptr;
    if (VkResult r = fn_.vkMapMemory(device_, memory, 0, VK_WHOLE_SIZE, 0, &pointer); r != VK_SUCCESS) {
      fn_.vkFreeMemory(device_, memory, nullptr);
      return std::unexpected(vk_error("vkMapMemory", r));
    }
    *mapped = static_cast<std::uint8_t*>(pointer);
  }
  return memory;
}

Result<Allocation> Allocator::allocate(const VkMemoryRequirements& requirements, MemoryUse use) {
  const auto type = choose_type(requirements.memoryTypeBits, use);
  if (!type) return fail("no memory type fits the resource");
  Allocation a;
  a.type = *type;
  a.size = requirements.size;
  a.coherent = (properties_.memoryTypes[*type].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
  if (requirements.size >= kDedicatedSize) {
    a.memory = LOAM_TRY(allocate_memory(*type, requirements.size, &a.mapped));
    a.dedicated = true;
    return a;
  }
  // Aligning every sub-allocation to the buffer-image granularity keeps linear and optimal
  // resources apart without tracking which is which.
  const VkDeviceSize alignment = std::max(requirements.alignment, granularity_);
  const VkDeviceSize size = align_up(requirements.size, granularity_);
  std::lock_guard lock(mutex_);
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (auto& block : blocks_[*type]) {
      for (auto it = block->free.begin(); it != block->free.end(); ++it) {
        const VkDeviceSize start = align_up(it->first, alignment);
        const VkDeviceSize end = it->first + it->second;
        if (start + size > end) continue;
        // A hole of 1000 bytes at 100, asked for 256 bytes at alignment 256, gives start 256; the
        // holes {100, 156} and {512, 588} go back.
        const VkDeviceSize before = start - it->first;
        const VkDeviceSize free_start = it->first;
        block->free.erase(it);
        if (before > 0) block->free.emplace(free_start, before);
        if (start + size < end) block->free.emplace(start + size, end - start - size);
        a.memory = block->memory;
        a.offset = start;
        // The rounded size is stored, since release must give back exactly what was cut out.
        a.size = size;
        a.mapped = block->mapped != nullptr ? block->mapped + start : nullptr;
        return a;
      }
    }
    // The second pass finds the fresh block, whose offset 0 meets any alignment.
    if (attempt == 0) {
      auto block = std::make_unique<Block>();
      block->memory = LOAM_TRY(allocate_memory(*type, kBlockSize, &block->mapped));
      block->size = kBlockSize;
      block->free.emplace(0, kBlockSize);
      blocks_[*type].push_back(std::move(block));
    }
  }
  return fail(fmt::format("a resource of {} bytes does not fit a fresh memory block", requirements.size));
}

void Allocator::release(const Allocation& a) {
  // A resource whose creation failed before it got memory ends up here with a null handle.
  if (a.memory == VK_NULL_HANDLE) return;
  if (a.dedicated) {
    fn_.vkFreeMemory(device_, a.memory, nullptr);
    return;
  }
  std::lock_guard lock(mutex_);
  for (auto& block : blocks_[a.type]) {
    if (block->memory != a.memory) continue;
    // With holes {0, 256} and {768, 256}, releasing 512 bytes at 256 first absorbs the later hole,
    // then the earlier one, and leaves {0, 1024}. Without the merge, free space would split into
    // pieces too small to reuse.
    VkDeviceSize start = a.offset;
    VkDeviceSize size = a.size;
    auto next = block->free.lower_bound(start);
    if (next != block->free.end() && start + size == next->first) {
      size += next->second;
      next = block->free.erase(next);
    }
    if (next != block->free.begin()) {
      auto previous = std::prev(next);
      if (previous->first + previous->second == start) {
        start = previous->first;
        size += previous->second;
        block->free.erase(previous);
      }
    }
    block->free.emplace(start, size);
    return;
  }
}

void Allocator::invalidate(const Allocation& a) {
  if (a.coherent || a.mapped == nullptr) return;
  // The whole memory object: ranges would have to be rounded to the device's atom size.
  VkMappedMemoryRange range{};
  range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
  range.memory = a.memory;
  range.offset = 0;
  range.size = VK_WHOLE_SIZE;
  fn_.vkInvalidateMappedMemoryRanges(device_, 1, &range);
}

}  // namespace loam::gpu::vk
