#pragma once

#include <vulkan/vulkan_core.h>

#include "core/error.h"

namespace loam::platform {

// The system Vulkan loader's entry point. Through SDL when its video system is running (SDL then
// knows the loader it creates window surfaces with); otherwise the loader library is opened
// directly, because SDL's loader needs a video driver that display-less runs do not have. The
// program never links the loader, so a machine without one still starts and falls back.
// Fails with "Vulkan loader is not available" and the cause.
Result<PFN_vkGetInstanceProcAddr> vulkan_loader();

inline constexpr std::string_view kVulkanLoaderUnavailable = "Vulkan loader is not available";

}  // namespace loam::platform
