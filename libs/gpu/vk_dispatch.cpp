/*
 * Fills the Vulkan function tables by asking the loader for each name, and turns VkResult codes
 * into error text. The three loaders run in order, since each one needs a pointer from the table
 * before it: the entry point gives the global table, that table gives the instance table, and that
 * one the device table. Each loader stops at the first null pointer and returns an error naming
 * the function, so a returned table has every function that was asked for.
 */
#include "gpu/vk_dispatch.h"

#include <fmt/format.h>

namespace loam::gpu::vk {
namespace {

template <typename F>
bool load(F& slot, PFN_vkVoidFunction function) {
  slot = reinterpret_cast<F>(function);
  return slot != nullptr;
}

Error missing(std::string_view name) { return Error::msg(fmt::format("the Vulkan loader lacks {}", name)); }

}  // namespace

Result<GlobalFunctions> load_global(PFN_vkGetInstanceProcAddr entry) {
  GlobalFunctions f;
  f.vkGetInstanceProcAddr = entry;
// The macro returns from the enclosing function, and `#name` makes the field name and the
// looked-up string one and the same.
#define LOAM_VK_LOAD(name) \
  if (!load(f.name, entry(VK_NULL_HANDLE, #name))) return std::unexpected(missing(#name));
  // A Vulkan 1.0 loader has no vkEnumerateInstanceVersion, so it fails here, before any version is
  // read.
  LOAM_VK_GLOBAL_FUNCTIONS(LOAM_VK_LOAD)
#undef LOAM_VK_LOAD
  return f;
}

Result<InstanceFunctions> load_instance(const GlobalFunctions& global, VkInstance instance, bool debug_utils,
                                        bool surfaces) {
  InstanceFunctions f;
#define LOAM_VK_LOAD(name) \
  if (!load(f.name, global.vkGetInstanceProcAddr(instance, #name))) return std::unexpected(missing(#name));
  LOAM_VK_INSTANCE_FUNCTIONS(LOAM_VK_LOAD)
  if (debug_utils) {
    LOAM_VK_DEBUG_FUNCTIONS(LOAM_VK_LOAD)
  }
  // The lookup may give null for functions of an extension that was not enabled, and null is an
  // error here, so the flags must match what the instance was created with.
  if (surfaces) {
    LOAM_VK_SURFACE_FUNCTIONS(LOAM_VK_LOAD)
  }
#undef LOAM_VK_LOAD
  return f;
}

Result<DeviceFunctions> load_device(const InstanceFunctions& functions, VkDevice device, bool swapchain) {
  DeviceFunctions f;
#define LOAM_VK_LOAD(name) \
  if (!load(f.name, functions.vkGetDeviceProcAddr(device, #name))) return std::unexpected(missing(#name));
  LOAM_VK_DEVICE_FUNCTIONS(LOAM_VK_LOAD)
  if (swapchain) {
    LOAM_VK_SWAPCHAIN_FUNCTIONS(LOAM_VK_LOAD)
  }
#undef LOAM_VK_LOAD
  return f;
}

std::string_view vk_result_name(VkResult result) {
  switch (result) {
    case VK_SUCCESS: return "VK_SUCCESS";
    case VK_NOT_READY: return "VK_NOT_READY";
    case VK_TIMEOUT: return "VK_TIMEOUT";
    case VK_INCOMPLETE: return "VK_INCOMPLETE";
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_MEMORY_MAP_FAILED: return "VK_ERROR_MEMORY_MAP_FAILED";
    case VK_ERROR_LAYER_NOT_PRESENT: return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_TOO_MANY_OBJECTS: return "VK_ERROR_TOO_MANY_OBJECTS";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case VK_ERROR_FRAGMENTED_POOL: return "VK_ERROR_FRAGMENTED_POOL";
    case VK_ERROR_SURFACE_LOST_KHR: return "VK_ERROR_SURFACE_LOST_KHR";
    case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR: return "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR";
    case VK_SUBOPTIMAL_KHR: return "VK_SUBOPTIMAL_KHR";
    case VK_ERROR_OUT_OF_DATE_KHR: return "VK_ERROR_OUT_OF_DATE_KHR";
    case VK_ERROR_OUT_OF_POOL_MEMORY: return "VK_ERROR_OUT_OF_POOL_MEMORY";
    // An empty view makes vk_error print the number: VK_EVENT_SET gives "failed: VkResult 3".
    default: return {};
  }
}

Error vk_error(std::string_view call, VkResult result) {
  const std::string_view name = vk_result_name(result);
  if (name.empty()) return Error::msg(fmt::format("{} failed: VkResult {}", call, static_cast<int>(result)));
  return Error::msg(fmt::format("{} failed: {}", call, name));
}

}  // namespace loam::gpu::vk
