/*
 * Lists the Vulkan functions by name in macros, and builds from those lists the tables that the
 * rest of the back end calls through. Each list takes a macro X and applies it to every name; it
 * is expanded once here to declare the fields and once in a loader to fill them. Adding a name to
 * a list therefore both declares and loads it. The lists are split by the handle a lookup needs,
 * none, an instance or a device, and by the extension that must be on.
 */
#pragma once

#include <vulkan/vulkan_core.h>

#include "core/error.h"

namespace loam::gpu::vk {

// Every Vulkan call the back end makes, loaded from the loader's entry point: the program links no
// loader, so each function comes through `vkGetInstanceProcAddr` or `vkGetDeviceProcAddr`.

#define LOAM_VK_GLOBAL_FUNCTIONS(X)     \
  X(vkCreateInstance)                   \
  X(vkEnumerateInstanceVersion)         \
  X(vkEnumerateInstanceLayerProperties) \
  X(vkEnumerateInstanceExtensionProperties)

// All of these are required: load_instance fails if one is null. vkGetDeviceProcAddr is among them
// because load_device looks up everything through it.
#define LOAM_VK_INSTANCE_FUNCTIONS(X)         \
  X(vkDestroyInstance)                        \
  X(vkEnumeratePhysicalDevices)               \
  X(vkGetPhysicalDeviceProperties)            \
  X(vkGetPhysicalDeviceProperties2)           \
  X(vkGetPhysicalDeviceFeatures2)             \
  X(vkGetPhysicalDeviceQueueFamilyProperties) \
  X(vkGetPhysicalDeviceMemoryProperties)      \
  X(vkGetPhysicalDeviceFormatProperties)      \
  X(vkCreateDevice)                           \
  X(vkGetDeviceProcAddr)                      \
  X(vkEnumerateDeviceExtensionProperties)

// Present only with VK_KHR_surface, which the instance enables whenever the loader offers it.
#define LOAM_VK_SURFACE_FUNCTIONS(X)           \
  X(vkDestroySurfaceKHR)                       \
  X(vkGetPhysicalDeviceSurfaceSupportKHR)      \
  X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
  X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
  X(vkGetPhysicalDeviceSurfacePresentModesKHR)

// Present only with the debug-utils extension, which the instance enables for validation.
#define LOAM_VK_DEBUG_FUNCTIONS(X)   \
  X(vkCreateDebugUtilsMessengerEXT)  \
  X(vkDestroyDebugUtilsMessengerEXT) \
  X(vkSetDebugUtilsObjectNameEXT)

// The names without a suffix are the core ones, so vkQueueSubmit2, vkCmdPipelineBarrier2 and
// vkCmdBeginRendering need a device of Vulkan 1.3, and vkWaitSemaphores one of 1.2. A name added
// here becomes a requirement for every device, since load_device fails on the first null.
#define LOAM_VK_DEVICE_FUNCTIONS(X) \
  X(vkDestroyDevice)                \
  X(vkGetDeviceQueue)               \
  X(vkDeviceWaitIdle)               \
  X(vkQueueSubmit2)                 \
  X(vkQueueWaitIdle)                \
  X(vkCreateSemaphore)              \
  X(vkDestroySemaphore)             \
  X(vkWaitSemaphores)               \
  X(vkGetSemaphoreCounterValue)     \
  X(vkAllocateMemory)               \
  X(vkFreeMemory)                   \
  X(vkMapMemory)                    \
  X(vkInvalidateMappedMemoryRanges) \
  X(vkFlushMappedMemoryRanges)      \
  X(vkCreateBuffer)                 \
  X(vkDestroyBuffer)                \
  X(vkGetBufferMemoryRequirements)  \
  X(vkBindBufferMemory)             \
  X(vkCreateImage)                  \
  X(vkDestroyImage)                 \
  X(vkGetImageMemoryRequirements)   \
  X(vkBindImageMemory)              \
  X(vkCreateImageView)              \
  X(vkDestroyImageView)             \
  X(vkCreateSampler)                \
  X(vkDestroySampler)               \
  X(vkCreateDescriptorSetLayout)    \
  X(vkDestroyDescriptorSetLayout)   \
  X(vkCreateDescriptorPool)         \
  X(vkDestroyDescriptorPool)        \
  X(vkAllocateDescriptorSets)       \
  X(vkFreeDescriptorSets)           \
  X(vkUpdateDescriptorSets)         \
  X(vkCreatePipelineLayout)         \
  X(vkDestroyPipelineLayout)        \
  X(vkCreateShaderModule)           \
  X(vkDestroyShaderModule)          \
  X(vkCreateGraphicsPipelines)      \
  X(vkDestroyPipeline)              \
  X(vkCreateCommandPool)            \
  X(vkDestroyCommandPool)           \
  X(vkResetCommandPool)             \
  X(vkAllocateCommandBuffers)       \
  X(vkFreeCommandBuffers)           \
  X(vkBeginCommandBuffer)           \
  X(vkEndCommandBuffer)             \
  X(vkCmdPipelineBarrier2)          \
  X(vkCmdBeginRendering)            \
  X(vkCmdEndRendering)              \
  X(vkCmdBindPipeline)              \
  X(vkCmdBindDescriptorSets)        \
  X(vkCmdBindVertexBuffers)         \
  X(vkCmdBindIndexBuffer)           \
  X(vkCmdDraw)                      \
  X(vkCmdDrawIndexed)               \
  X(vkCmdSetViewport)               \
  X(vkCmdSetScissor)                \
  X(vkCmdCopyBufferToImage)         \
  X(vkCmdCopyImageToBuffer)         \
  X(vkCmdCopyBuffer)                \
  X(vkCreateFence)                  \
  X(vkDestroyFence)                 \
  X(vkWaitForFences)                \
  X(vkResetFences)

// Present only with VK_KHR_swapchain, which devices enable whenever the hardware offers it.
#define LOAM_VK_SWAPCHAIN_FUNCTIONS(X) \
  X(vkCreateSwapchainKHR)              \
  X(vkDestroySwapchainKHR)             \
  X(vkGetSwapchainImagesKHR)           \
  X(vkAcquireNextImageKHR)             \
  X(vkQueuePresentKHR)

// For vkCreateFence this gives `PFN_vkCreateFence vkCreateFence = nullptr;`. The field must keep
// the exact Vulkan name, because the loaders use it as the lookup string too.
#define LOAM_VK_DECLARE(name) PFN_##name name = nullptr;

// These can be called before an instance exists; they are looked up with a null instance.
struct GlobalFunctions {
  // Declared by hand, as it is the entry point the caller passes in and not something to look up.
  // load_instance uses it for its own lookups.
  PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
  LOAM_VK_GLOBAL_FUNCTIONS(LOAM_VK_DECLARE)
};

// The pointers belong to the instance they were loaded for. The debug and surface fields exist in
// every table, so check that the extension is on before calling through them.
struct InstanceFunctions {
  LOAM_VK_INSTANCE_FUNCTIONS(LOAM_VK_DECLARE)
  LOAM_VK_DEBUG_FUNCTIONS(LOAM_VK_DECLARE)
  LOAM_VK_SURFACE_FUNCTIONS(LOAM_VK_DECLARE)
};

// The pointers come from vkGetDeviceProcAddr and are valid only for that device and its queues and
// command buffers, so each device needs a table of its own.
struct DeviceFunctions {
  LOAM_VK_DEVICE_FUNCTIONS(LOAM_VK_DECLARE)
  LOAM_VK_SWAPCHAIN_FUNCTIONS(LOAM_VK_DECLARE)
};

#undef LOAM_VK_DECLARE

// `entry` must not be null, as it is called at once. The errors of all three loaders name the
// first function that was not found.
Result<GlobalFunctions> load_global(PFN_vkGetInstanceProcAddr entry);
// Debug and surface functions stay null when their extension is off.
Result<InstanceFunctions> load_instance(const GlobalFunctions& global, VkInstance instance, bool debug_utils,
                                        bool surfaces);
// Swapchain functions stay null when the extension is off.
Result<DeviceFunctions> load_device(const InstanceFunctions& functions, VkDevice device, bool swapchain);

// "vkCreateImage failed: VK_ERROR_OUT_OF_DEVICE_MEMORY".
Error vk_error(std::string_view call, VkResult result);
// Empty for a code without a name here.
std::string_view vk_result_name(VkResult result);

}  // namespace loam::gpu::vk
